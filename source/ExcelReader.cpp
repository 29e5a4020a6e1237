#include "source/ExcelReader.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/SheetLookup.h"

#include <cmath>

TExcelReader::TExcelReader() : ExcelObject(std::make_unique<TWorkbookExcelObject>()) {}

TExcelReader::~TExcelReader() = default;

void TExcelReader::LoadWorkbook(const std::string& AFileName) {
  ExcelObject->OnlyStreamSheet = false;
  LoadSheetsOf(AFileName);
}

void TExcelReader::LoadSheetsOf(const std::string& AFileName) {
  ExcelObject->Open(AFileName);
  // A workbook re-read with fewer sheets (or none with data) has no sheet at the old index.
  if (ExcelObject->CurrentSheet >= static_cast<int>(ExcelObject->SheetNames.size()))
    ExcelObject->CurrentSheet = 0;
  if (ExcelObject->SheetNames.empty())
    FieldNames.clear();
  else
    FieldNames = ExcelObject->GetCurrentFirstRow();
}

bool TExcelReader::HasSheet(const std::string& Name) {
  // Asked by a run before it imports the sheet: the other sheets are not read for it.
  ExcelObject->StreamSheet = Name;
  ExcelObject->OnlyStreamSheet = true;
  LoadSheetsOf(FileName);
  return ExcelObject->IndexOfSheet(Name) >= 0;
}

void TExcelReader::SelectFirstSheet() {
  ExcelObject->StreamSheet.clear();
  LoadWorkbook(FileName);
  SheetName = ExcelObject->SheetNames.empty() ? std::string() : ExcelObject->SheetNames.front();
}

void TExcelReader::SelectSheet(const std::string& Name) {
  EmptySheet = false;
  const bool Named = !Name.empty() && !platform::rtl::SameText(Name, "ALL");
  if (ExcelObject->SheetNames.empty() && !Named) {
    // Sheets without a value (an empty text file, a workbook of empty sheets) are read as they
    // are: no rows. A file without any sheet cannot be read at all.
    if (ExcelObject->AllSheetNames.empty()) throw Exception("No sheet in " + FileName);
    SheetColumns.clear();
    SheetNotes.clear();
    AllSheets = false;
    SelectEmptySheet(ExcelObject->AllSheetNames.front());
    return;
  }
  if (platform::rtl::SameText(Name, "ALL")) {
    AllSheets = true;
    SetSheetIndex(0);
    MapSheetColumns();
    return;
  }
  SheetColumns.clear();
  SheetNotes.clear();
  AllSheets = false;
  int Index = 0;
  if (Named) {
    // The first name the workbook has a sheet of, with values or without: a sheet named exactly
    // as requested wins over one that another spelling of the name finds.
    Index = -1;
    for (const std::string& Candidate : SheetNameCandidates(Name)) {
      const int Any = ExcelObject->IndexOfAnySheet(Candidate);
      if (Any < 0) continue;
      Index = ExcelObject->IndexOfSheet(Candidate);
      if (Index < 0) {
        // A sheet that exists but holds no values is read as it is: no rows.
        SelectEmptySheet(ExcelObject->AllSheetNames[static_cast<size_t>(Any)]);
        return;
      }
      break;
    }
    if (Index < 0) {
      // A file whose sheets are named by the file or by their place (a folder's CSV files, each
      // sheet named after its own file) is read from its first sheet whatever the session's name.
      if (ExcelObject->NamesItsOwnSheets() && !ExcelObject->AllSheetNames.empty()) {
        if (ExcelObject->SheetNames.empty()) {
          SelectEmptySheet(ExcelObject->AllSheetNames.front());
          return;
        }
        if (ExcelObject->AllSheetNames.size() > 1)
          SheetNotes.push_back("No sheet \"" + Name + "\" in " + FileName + ": its first sheet \"" +
                               ExcelObject->SheetNames.front() + "\" is read");
        SetSheetIndex(0);
        return;
      }
      // The names it does have tell a typing slip from a wrong workbook.
      std::string Names;
      for (const auto& Sheet : ExcelObject->AllSheetNames)
        Names += (Names.empty() ? "\"" : ", \"") + Sheet + "\"";
      throw Exception("No Sheet \"" + Name + "\" in " + FileName + "; its sheets are " + Names);
    }
  }
  SetSheetIndex(Index);
}

void TExcelReader::SelectEmptySheet(const std::string& Name) {
  EmptySheet = true;
  EmptySheetTold = false;
  SheetName = Name;
  SheetIndex = 0;
  RowIndex = 0;
  RowOffset = 0;
  SheetRowTotal = 0;
  RowCount = 0;
  FieldNames.clear();
  ColumnCount = 0;
}

void TExcelReader::SetSheetIndex(int Index) {
  SheetIndex = Index;
  ExcelObject->SetCurrentSheet(Index);
  RowIndex = 0;
  RowOffset = 0;
  SheetRowTotal = AllSheets ? ExcelObject->TotalRows : ExcelObject->GetCurrentRowCount();
  RowCount = std::max(SheetRowTotal - GetHeaderRowCount(), 0);
  if (!AllSheets || Index == 0) {
    FieldNames = ExcelObject->GetCurrentFirstRow();
    ColumnCount = static_cast<int>(FieldNames.size());
  }
}

void TExcelReader::MapSheetColumns() {
  SheetColumns.clear();
  SheetNotes.clear();
  if (!HasHeader) return; // without names the sheets can only be read by position
  auto Same = [](const std::string& A, const std::string& B) {
    return platform::rtl::SameText(platform::rtl::Trim(A), platform::rtl::Trim(B));
  };
  auto Listed = [](const std::vector<std::string>& Names) {
    std::string Text = Names.size() == 1 ? "the column " : "the columns ";
    for (size_t I = 0; I < Names.size(); ++I)
      Text += (I ? ", \"" : "\"") + Names[I] + "\"";
    return Text;
  };
  const auto& Sheets = ExcelObject->SheetNames;
  for (size_t S = 0; S < Sheets.size(); ++S) {
    const std::vector<std::string>& Header = ExcelObject->FirstRows.at(Sheets[S]);
    std::vector<int> Columns(FieldNames.size(), -1);
    std::vector<bool> Used(Header.size(), false);
    std::vector<std::string> Lacked, Extra;
    for (size_t F = 0; F < FieldNames.size(); ++F) {
      for (size_t C = 0; C < Header.size(); ++C)
        if (!Used[C] && Same(Header[C], FieldNames[F])) {
          Columns[F] = static_cast<int>(C);
          Used[C] = true;
          break;
        }
      if (Columns[F] < 0) Lacked.push_back(FieldNames[F]);
    }
    for (size_t C = 0; C < Header.size(); ++C)
      if (!Used[C] && !platform::rtl::Trim(Header[C]).empty()) Extra.push_back(Header[C]);
    if (!Lacked.empty())
      SheetNotes.push_back("Warning: Sheet \"" + Sheets[S] + "\" lacks " + Listed(Lacked) +
                           ": it reads as empty there (" + FileName + ")");
    if (!Extra.empty())
      SheetNotes.push_back("Warning: Sheet \"" + Sheets[S] + "\" has " + Listed(Extra) +
                           ", which is not mapped: it is not imported (" + FileName + ")");
    SheetColumns.push_back(std::move(Columns));
  }
}

int TExcelReader::SheetColumn(int I) const {
  if (SheetColumns.empty()) return I;
  const size_t Sheet = static_cast<size_t>(ExcelObject->CurrentSheet);
  if (Sheet >= SheetColumns.size() || I < 0 || static_cast<size_t>(I) >= SheetColumns[Sheet].size()) return I;
  return SheetColumns[Sheet][static_cast<size_t>(I)];
}

int TExcelReader::GetHeaderRowCount() const {
  if (!HasHeader) return 0;
  return AllSheets ? static_cast<int>(ExcelObject->SheetNames.size()) : 1;
}

int TExcelReader::GetHeaderRowsToCurrent() const {
  if (!HasHeader) return 0;
  return AllSheets ? ExcelObject->CurrentSheet + 1 : 1;
}

bool TExcelReader::NeedNextSheet() const {
  return AllSheets && ExcelObject->CurrentSheet < static_cast<int>(ExcelObject->SheetNames.size()) - 1 &&
         ExcelObject->GetCurrentRowCount() <= GetSheetRow();
}

void TExcelReader::MoveToNextSheet() {
  RowOffset += ExcelObject->GetCurrentRowCount();
  ExcelObject->NextSheet();
}

void TExcelReader::CheckNextSheet() {
  while (NeedNextSheet())
    MoveToNextSheet();
}

void TExcelReader::Open() {
  Close();
  Cut = false;
  LogFileInfo();
  // One named sheet (or a text file's one sheet) can be read while its rows are imported, and
  // the other sheets are not read for it; all sheets or a workbook's first sheet with data need
  // the whole workbook.
  ExcelObject->StreamSheet = SheetName;
  ExcelObject->OnlyStreamSheet = true;
  LoadSheetsOf(FileName);
  SheetChosen = SheetName.empty();
  SelectSheet(SheetName);
  if (!EmptySheet) SheetName = ExcelObject->SheetNames[SheetIndex];
  Streaming = !AllSheets && !EmptySheet && ExcelObject->IsRowCountEstimated();
  StopOnClose = true;
  ExcelObject->BeginRead();
}

void TExcelReader::OpenFirst(int /*N*/) {
  // The first rows of a big sheet are shown without waiting for the look over all its rows;
  // the import's own Open waits for it.
  ExcelObject->FirstRowsOnly = true;
  try {
    Open();
  } catch (...) {
    ExcelObject->FirstRowsOnly = false;
    throw;
  }
  ExcelObject->FirstRowsOnly = false;
  StopOnClose = false;
}

void TExcelReader::Close() {
  ExcelObject->EndRead();
  // An import that ends early (stopped, or its writer failed) ends the read with it.
  if (StopOnClose) ExcelObject->StopReading();
  StopOnClose = false;
}

void TExcelReader::SyncRowCount() {
  Streaming = false;
  SheetRowTotal = ExcelObject->GetCurrentRowCount();
  RowCount = std::max(SheetRowTotal - GetHeaderRowCount(), 0);
}

int TExcelReader::GetRowCount() {
  if (Streaming && !ExcelObject->IsRowCountEstimated()) SyncRowCount();
  return RowCount;
}

bool TExcelReader::IsRowCountUnknown() {
  return Cut || (Streaming && ExcelObject->IsRowCountEstimated());
}

void TExcelReader::GotoIndex(int I) {
  // Beyond the first row, an estimated count is made sure of before it is relied on.
  if (Streaming && I > 0) {
    bool Exists = ExcelObject->WaitRow(GetHeaderRowCount() + I);
    if (!ExcelObject->IsRowCountEstimated())
      SyncRowCount();
    else if (Exists && I >= RowCount)
      RowCount = I + 1;
  }
  if (I < 0 || I >= RowCount)
    throw Exception("Index out range. Index: " + std::to_string(I) + ", Total: " + std::to_string(RowCount));
  RowIndex = I;
  RowOffset = 0;
  if (AllSheets) {
    SheetIndex = 0;
    ExcelObject->SetCurrentSheet(0);
  }
  CheckNextSheet();
}

bool TExcelReader::HasNext() {
  if (Cut) return RowIndex == CutAt;
  if (Streaming) {
    // The next row's 0-based index is the current row's 1-based one.
    bool More = ExcelObject->WaitRow(GetSheetRow());
    if (ExcelObject->IsRowCountEstimated()) return More;
    SyncRowCount();
  }
  // A later sheet narrower than the first is read too: its missing columns read as ''.
  return RowIndex < RowCount;
}

void TExcelReader::Next() {
  CheckNextSheet();
  ++RowIndex;
}

std::string TExcelReader::GetFileValue(int I) {
  const int Column = SheetColumn(I);
  return Column < 0 ? std::string() : ExcelObject->ReadCell(GetSheetRow(), Column + 1);
}

void TExcelReader::ReadFilteredValue(int I, std::string& Out) {
  if (FileNameAsColumn && I == static_cast<int>(FieldNames.size())) {
    Out = GetValue(I);
    return;
  }
  const int Column = SheetColumn(I);
  if (Column < 0)
    Out.clear();
  else
    ExcelObject->ReadCellInto(GetSheetRow(), Column + 1, Out);
}

const std::string& TExcelReader::FilteredValueRef(int I, std::string& Buffer) {
  if (FileNameAsColumn && I == static_cast<int>(FieldNames.size())) {
    Buffer = GetValue(I);
    return Buffer;
  }
  const int Column = SheetColumn(I);
  if (Column < 0) {
    Buffer.clear();
    return Buffer;
  }
  return ExcelObject->CellTextRef(GetSheetRow(), Column + 1, Buffer);
}

bool TExcelReader::GetCellValue(int I, TCellValue& Out) {
  if (EmptySheet || (FileNameAsColumn && I == static_cast<int>(FieldNames.size()))) return false;
  const int Column = SheetColumn(I);
  if (Column < 0 || !ExcelObject->CellValue(GetSheetRow(), Column + 1, Out)) return false;
  Out.Refusal.clear();
  if (Out.Unstorable()) {
    // Stored as anything else (NULL, 0, another day) it would be a changed value: the column that
    // would store it fails its row, and the user learns which cell to mend.
    const std::string Where =
        ": sheet \"" + GetSheetName() + "\", cell " +
        GetCellString(static_cast<uint32_t>(GetSheetRow() - 1), static_cast<uint32_t>(Column));
    if (Out.IsNumber())
      Out.Refusal = (std::isnan(Out.Value) ? std::string("NaN")
                     : Out.Value < 0       ? "-INF"
                                           : "INF") +
                    " is not a finite number, which no number or date column can store" + Where;
    else
      Out.Refusal = "29 February 1900 (Excel's serial 60) is a day the calendar never had, which no date "
                    "column can store" +
                    Where;
  }
  return true;
}

int TExcelReader::GetCellDecimals(int I) {
  if (EmptySheet || (FileNameAsColumn && I == static_cast<int>(FieldNames.size()))) return -1;
  const int Column = SheetColumn(I);
  return Column >= 0 ? ExcelObject->CellDecimals(GetSheetRow(), Column + 1) : -1;
}

std::string TExcelReader::GetPositionText() {
  std::string Name = EmptySheet ? SheetName : ExcelObject->GetCurrentSheetName();
  size_t Dollar = Name.find('$');
  if (Dollar != std::string::npos) Name.erase(Dollar, 1);
  return " Sheet " + Name + " Row " + std::to_string(GetSheetRow());
}

std::string TExcelReader::GetSheetName() {
  return EmptySheet ? SheetName : ExcelObject->GetCurrentSheetName();
}

bool TExcelReader::GetRowFault(std::string& Reason, std::vector<std::string>& Extra) {
  return !EmptySheet && ExcelObject->RowFault(GetSheetRow(), Reason, Extra);
}

void TExcelReader::SetStopRequest(TStopRequest* Stop) {
  TFileReader::SetStopRequest(Stop);
  ExcelObject->FollowStop(Stop);
}

void TExcelReader::EndEarly() {
  // A sheet read whole, or one whose read has come to its end, has nothing left to end: its
  // rows are known to their last.
  if (!Streaming || Cut || !ExcelObject->ReadUnderWay()) return;
  ExcelObject->StopReading();
  Cut = true;
  CutAt = RowIndex;
}

std::vector<std::string> TExcelReader::TakeMessages() {
  std::vector<std::string> Out = ExcelObject->TakeReadMessages();
  Out.insert(Out.begin(), SheetNotes.begin(), SheetNotes.end());
  SheetNotes.clear();
  if (SheetChosen) {
    Out.insert(Out.begin(), "No sheet is named: the sheet \"" + SheetName + "\" is read (" + FileName + ")");
    SheetChosen = false;
  }
  // Once per open: an empty month's sheet is not a fault, yet a run of no rows must say why.
  if (EmptySheet && !EmptySheetTold) {
    Out.push_back("The sheet \"" + SheetName + "\" holds no values: no rows to import (" + FileName + ")");
    EmptySheetTold = true;
  }
  return Out;
}

std::string TExcelReader::GetSourceDesc() {
  return "From File: " + FileName + " Sheet " + SheetName;
}
