/*
 * Keeps the file destination's session options. TDestFileOptions holds the destination file and
 * its encoding. TFileDestOptions holds those, the per-column "Fields" text and the options of a
 * concrete file type, which may be absent. Saving and loading both go file options, then type
 * options, then fields, and the type options learn the destination file before they load.
 * PrepareDataWriter has the type options create a writer, configures it and exposes it as
 * DataWriter, and FreeDataWriter clears that pointer before the type options free the writer.
 * ParseFieldsMapItemInfos reads the Map Fields dialog's text.
 */
#include "source/FileDestOptions.h"

#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/StrUtils.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/SessionIni.h"
#include "source/FileWriter.h"

void TDestFileOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "DestFile", DestFile);
  Ini.WriteString(Section, "Encoding", Encoding);
  Ini.UpdateFile();
}

void TDestFileOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  TSessionIni Ini(FileName);
  DestFile = Ini.ReadString(Section, "DestFile");
  if (DestFile.empty()) DestFile = Ini.ReadString(Section, "DataFile");
  Encoding = Ini.ReadString(Section, "Encoding");
  // With no Encoding key, the older Boolean picks the name: true gives "Unicode", false or a
  // missing key gives "ANSI".
  if (Encoding.empty()) Encoding = Ini.ReadBool(Section, "UseUnicode", false) ? "Unicode" : "ANSI";
}

bool TDestFileOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TDestFileOptions&>(Other);
  return DestFile == O.DestFile && Encoding == O.Encoding;
}

namespace {

// Takes over the factory's model: when it is a TDestTypeOptions, release hands ownership to the
// returned pointer so the object is not freed twice; otherwise, or when the factory gave none, the
// model is freed on return and null comes back.
std::unique_ptr<TDestTypeOptions> TypeOptionsFrom(std::unique_ptr<TDataConvertModel> Model) {
  if (auto* T = dynamic_cast<TDestTypeOptions*>(Model.get())) {
    Model.release();
    return std::unique_ptr<TDestTypeOptions>(T);
  }
  return nullptr;
}

} // namespace

TFileDestOptions::TFileDestOptions(TConvertSessionObjectFactory& Factory, const std::string& FileType)
    : TFileDestOptions(TypeOptionsFrom(Factory.NewDestTypeOptions(FileType))) {}

TFileDestOptions::TFileDestOptions(std::unique_ptr<TDestTypeOptions> Type)
    : FileOptions(std::make_unique<TDestFileOptions>()), TypeOptions(std::move(Type)) {
  // The type options also serve as the date-format matcher; without type options it stays null.
  DateFormatMatcher = TypeOptions.get();
}

TFileDestOptions::~TFileDestOptions() {
  // Both pointers lead into TypeOptions, which is destroyed right after this body and before the
  // base part, so they are cleared first and no pointer into it is left.
  DateFormatMatcher = nullptr;
  DataWriter = nullptr;
}

std::string TFileDestOptions::GetFieldsText() const {
  std::string Text;
  for (size_t I = 0; I < FieldNames.size(); ++I) {
    const std::string& Name = FieldNames[I];
    if (I) Text += "|";
    // Example: field A with date format dd/mm and field B with neither setting give
    // "A**dd/mm*|B***"; the empty cell after the name is the one LoadFromFile skips as Cells[1].
    Text += Name + "**" + DateFormats.Values(Name) + "*" + NullIfs.Values(Name);
  }
  return Text;
}

void TFileDestOptions::SaveToFile(const std::string& FileName, const std::string& Section) {
  FileOptions->SaveToFile(FileName, Section);
  // Without type options only the file options and the fields are saved.
  if (TypeOptions) TypeOptions->SaveToFile(FileName, Section);
  TSessionIni Ini(FileName);
  Ini.WriteString(Section, "Fields", GetFieldsText());
  Ini.UpdateFile();
}

void TFileDestOptions::LoadFromFile(const std::string& FileName, const std::string& Section) {
  FileOptions->LoadFromFile(FileName, Section);
  if (TypeOptions) {
    // The type options get the destination file before they read their own keys.
    TypeOptions->SetFileName(FileOptions->DestFile);
    TypeOptions->LoadFromFile(FileName, Section);
  }
  std::string Fields = TSessionIni(FileName).ReadString(Section, "Fields");
  if (Fields.empty()) return;
  for (const std::string& Entry : SplitText(Fields, "|")) {
    std::vector<std::string> Cells = SplitText(Entry, "*");
    // "A**dd/mm*N/A" splits into A, an empty cell, dd/mm and N/A, so the name, date format and
    // NULLIF are cells 0, 2 and 3.
    if (Cells.size() < 4) throw Exception("TFileDestOptions.LoadFromFile, Parse Fields Error.");
    LoadItemInfo(TDestItemInfo{Cells[0], Cells[2], Cells[3], false});
  }
}

bool TFileDestOptions::IsEqual(const TDataConvertModel& Other) const {
  const auto& O = dynamic_cast<const TFileDestOptions&>(Other);
  if (!FileOptions->IsEqual(*O.FileOptions)) return false;
  // Two destinations match only when both lack type options or both have equal ones, and then the
  // base comparison decides.
  if (TypeOptions && O.TypeOptions) {
    if (!TypeOptions->IsEqual(*O.TypeOptions)) return false;
  } else if (TypeOptions || O.TypeOptions) {
    return false;
  }
  return TDestOptions::IsEqual(Other);
}

void TFileDestOptions::FreeDataWriter() {
  // The pointer is cleared before the type options free the writer it points at.
  DataWriter = nullptr;
  if (TypeOptions) TypeOptions->FreeWriter();
}

void TFileDestOptions::PrepareDataWriter() {
  // Writing needs type options, so a destination without them raises here.
  if (!TypeOptions) throw Exception("No file writer is available for this destination.");
  const std::string& Dest = FileOptions->DestFile;
  TypeOptions->SetFileName(Dest);
  TypeOptions->CreateWriter();
  TFileWriter* Writer = TypeOptions->GetWriter();
  Writer->SetFileName(Dest);
  Writer->SetEncoding(FileOptions->Encoding);
  TypeOptions->SetFileName(Dest);
  // The writer gets its name and encoding before the column lists go to the type options, and
  // DataWriter is set last, so it points at the writer only after every step above has succeeded.
  TypeOptions->AssignFieldLists(FieldNames, DateFormats, NullIfs, NumericFields);
  TypeOptions->SetFlag(IsNTo1);
  DataWriter = Writer;
}

bool TFileDestOptions::NeedRefreshAfterNTo1First() {
  return TypeOptions && TypeOptions->NeedRefreshAfterNTo1First();
}

void TFileDestOptions::RefreshAfterNTo1First(const std::vector<std::string>& ColumnNames) {
  // In an N-to-1 run the columns of the first source replace the field names, both here and in the
  // type options.
  FieldNames = ColumnNames;
  if (TypeOptions) TypeOptions->AssignFieldNames(ColumnNames);
}

std::string TFileDestOptions::GetTargetDesc() {
  // Without type options the text ends with the file name and a space.
  return "File: " + FileOptions->DestFile + " " + (TypeOptions ? TypeOptions->GetDescription() : "");
}

std::string TFileDestOptions::GetTargetName() {
  return platform::rtl::ExtractFileName(FileOptions->DestFile);
}

namespace {

bool CellToBool(const std::string& Cell) {
  bool Value = false;
  if (!platform::rtl::TryStrToBool(Cell, Value))
    throw EConvertError("\"" + Cell + "\" is not a valid boolean.");
  return Value;
}

} // namespace

TFieldsMapItemInfos ParseFieldsMapItemInfos(const std::string& Text) {
  TFieldsMapItemInfos Infos;
  if (Text.empty()) return Infos;
  for (const std::string& Row : SplitText(Text, "|")) {
    std::vector<std::string> Cells = SplitText(Row, "*");
    if (Cells.size() < 3) throw EListError("List index out of bounds (2)");
    TFieldsMapItemInfo Info;
    Info.Include = CellToBool(Cells[0]);
    Info.SourceField = Cells[1];
    Info.DestField = Cells[2];
    // Example: "True*Date*D*yyyy-mm-dd*False" gives Include true, source Date, destination D, that
    // date format and IsNumeric false; "True*Id*Key" leaves the date format empty and IsNumeric
    // false.
    if (Cells.size() >= 4) Info.DateFormat = Cells[3];
    if (Cells.size() >= 5) Info.IsNumeric = CellToBool(Cells[4]);
    Infos.push_back(std::move(Info));
  }
  return Infos;
}
