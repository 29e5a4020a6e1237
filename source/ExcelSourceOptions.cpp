/*
 * Stores a spreadsheet source's sheet choice and header flag in a session file, and sets up the
 * spreadsheet row reader from them. SaveToFile and LoadFromFile round-trip the sheet key, so a
 * name in apostrophes, or a value that loading dequoted, is written back as it was read.
 * CreateDataReader keeps a pointer to the reader it makes, and InitDataReader sets that reader up
 * only after CreateDataReader has run. SheetForEveryFile decides, across a set of files, whether a
 * requested sheet name holds for all of them or each file's first sheet is read instead.
 */
#include "source/ExcelSourceOptions.h"

#include "core/Log.h"
#include "core/StrHelpers.h"
#include "platform/http/HttpClient.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "session/SessionIni.h"

void TExcelSourceOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TFileSourceOptions::SaveToFile(FileName, Section);
  TSessionIni Ini(FileName);
  // A name in apostrophes keeps them through the dequoting on load; a key that loading dequoted
  // is written back as it was.
  bool Quoted = Sheet.size() >= 2 && Sheet.front() == '\'' && Sheet.back() == '\'';
  Ini.WriteString(Section, "Sheet",
                  !SheetAsWritten.empty() ? SheetAsWritten
                  : Quoted                ? "'" + Sheet + "'"
                                          : Sheet);
  Ini.WriteBool(Section, "Header", Header);
  Ini.UpdateFile();
}

void TExcelSourceOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TFileSourceOptions::LoadFromFile(FileName, Section);
  TSessionIni Ini(FileName);
  std::string Value = Ini.ReadString(Section, "Sheet");
  // The extra pair that SaveToFile adds around a name in apostrophes goes; other values are
  // dequoted as older session files need.
  SheetAsWritten.clear();
  // Example: the stored value ''Q1'' loads as 'Q1', with one apostrophe kept at each end, so
  // SaveToFile sees it as quoted and writes ''Q1'' again.
  if (Value.size() >= 4 && Value.compare(0, 2, "''") == 0 && Value.compare(Value.size() - 2, 2, "''") == 0) {
    Sheet = Value.substr(1, Value.size() - 2);
  } else {
    // Example: 'Q1' dequotes to Q1, and SheetAsWritten keeps 'Q1' so the key is saved unchanged
    // and InitDataReader knows a quoted spelling was used.
    Sheet = platform::rtl::DequoteStr(Value, '\'');
    if (Sheet != Value) SheetAsWritten = Value;
  }
  Header = Ini.ReadBool(Section, "Header", false);
}

bool TExcelSourceOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TExcelSourceOptions&>(Other);
  // SheetAsWritten is compared too, so two options that differ only in how the sheet key was
  // spelled are not equal.
  if (Sheet != O.Sheet || SheetAsWritten != O.SheetAsWritten || Header != O.Header) return false;
  return TFileSourceOptions::IsEqual(Other);
}

std::unique_ptr<TDataReader> TExcelSourceOptions::CreateDataReader() {
  auto Reader = std::make_unique<TExcelReader>();
  ExcelReader = Reader.get();
  return Reader;
}

void TExcelSourceOptions::InitDataReader() {
  TFileSourceOptions::InitDataReader();
  if (!ExcelReader) return;
  ExcelReader->SetFileName(GetSourceFile());
  // In this set type a file lacking the sheet falls back to its first sheet instead of failing on
  // Open; HasSheet reads the file to learn this.
  if (SetType == "SetTypeNToN") {
    bool Has = platform::rtl::SameText(Sheet, "ALL") || ExcelReader->HasSheet(SheetRequested());
    // A name written in apostrophes also takes the sheet named without them.
    if (!Has && !SheetAsWritten.empty())
      for (const std::string& Name : ExcelReader->GetSheetNames())
        Has = Has || platform::rtl::SameText(Name, Sheet);
    if (Has)
      ExcelReader->SetSheetName(SheetRequested());
    else
      ExcelReader->SelectFirstSheet();
  } else
    ExcelReader->SetSheetName(SheetRequested());
  ExcelReader->SetHasHeader(HasHeader());
  // After SelectFirstSheet the reader holds the workbook's first sheet name, so ItemName follows
  // the sheet actually read.
  if (!platform::rtl::SameText(ExcelReader->SheetName, "ALL")) ItemName = ExcelReader->SheetName;
}

std::string TExcelSourceOptions::GetSourceDesc() {
  if (!SourceUrl.empty()) return platform::http::UrlForDisplay(SourceUrl);
  return Sheet.empty() ? SourceFile : SourceFile + " sheet: " + SheetRequested();
}

std::string TExcelSourceOptions::GetItemPartDesc() {
  if (Sheet.empty()) return "the first sheet of each file";
  if (platform::rtl::SameText(Sheet, "ALL")) return "every sheet of each file";
  return "the sheet " + Sheet + " of each workbook";
}

void TExcelSourceOptions::SetSheet(const std::string& Name) {
  Sheet = Name;
  SheetAsWritten.clear();
  if (!platform::rtl::SameText(Name, "ALL")) {
    std::string Item = Name;
    // Only the item name loses the '$'; Sheet keeps the name as given.
    std::erase(Item, '$');
    ItemName = Item;
  }
}

namespace {

// The sheet names of a file as an import finds them, read for Sheet alone (the other sheets'
// cells are skipped where the format allows); false when the file cannot be read.
bool ListSheets(const std::string& File, const std::string& Sheet, TExcelReader& Reader) {
  try {
    Reader.SetFileName(File);
    Reader.HasSheet(Sheet);
    return true;
  } catch (const std::exception& E) {
    RethrowIfOutOfMemory(E);
    TLog::GetGlobalLogger()->Debug("SheetForEveryFile " + File + ": " + E.what());
    return false;
  }
}

} // namespace

// Returns "" when each file's first sheet should be read instead, and Sheet otherwise; a file that
// cannot be read is skipped, and an unreadable first file keeps Sheet.
std::string SheetForEveryFile(const std::string& Sheet, const std::vector<std::string>& Files) {
  if (Sheet.empty() || platform::rtl::SameText(Sheet, "ALL") || Files.empty()) return Sheet;
  {
    TExcelReader First;
    if (!ListSheets(Files.front(), Sheet, First)) return Sheet;
    const TExcelObject& Book = *First.ExcelObject;
    if (Book.NamesItsOwnSheets()) return "";
    // A sheet that is not the first file's first sheet with values is kept as a real choice.
    if (Book.SheetNames.empty() || Book.IndexOfSheet(Sheet) != 0) return Sheet;
  }
  for (size_t I = 1; I < Files.size(); ++I) {
    TExcelReader Other;
    if (!ListSheets(Files[I], Sheet, Other)) continue;
    // IndexOfAnySheet also counts sheets without values, so only a file lacking the name entirely
    // turns the choice into each file's first sheet.
    if (!Other.ExcelObject->NamesItsOwnSheets() && Other.ExcelObject->IndexOfAnySheet(Sheet) < 0) return "";
  }
  return Sheet;
}

void RegisterExcelSourceOptions() {
  TRowvaneSessionObjectFactory::RegisterSourceOptions("Excel",
                                                      [] { return std::make_unique<TExcelSourceOptions>(); });
}
