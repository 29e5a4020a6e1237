#include "source/ExcelReader.h"

#include "platform/rtl/Exception.h"

namespace {
std::string AsciiUpper(std::string S) {
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  return S;
}
} // namespace

TExcelReader::TExcelReader() : ExcelObject(std::make_unique<TWorkbookExcelObject>()) {}

TExcelReader::~TExcelReader() = default;

void TExcelReader::LoadWorkbook(const std::string& AFileName) {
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
  ExcelObject->StreamSheet = Name;
  LoadWorkbook(FileName);
  return ExcelObject->IndexOfSheet(Name) >= 0;
}

void TExcelReader::SelectFirstSheet() {
  ExcelObject->StreamSheet.clear();
  LoadWorkbook(FileName);
  SheetName = ExcelObject->SheetNames.empty() ? std::string() : ExcelObject->SheetNames.front();
}

void TExcelReader::SelectSheet(const std::string& Name) {
  EmptySheet = false;
  const bool Named = !Name.empty() && AsciiUpper(Name) != "ALL";
  if (ExcelObject->SheetNames.empty() && !Named) throw Exception("No sheet in " + FileName);
  if (AsciiUpper(Name) == "ALL") {
    AllSheets = true;
    SetSheetIndex(0);
    return;
  }
  AllSheets = false;
  int Index = 0;
  if (Named) {
    size_t Dollar = Name.find('$');
    std::string Other = Dollar == std::string::npos ? Name + "$" : std::string(Name).erase(Dollar, 1);
    Index = ExcelObject->IndexOfSheet(Name);
    if (Index < 0) Index = ExcelObject->IndexOfSheet(Other);
    if (Index < 0) {
      // A sheet that exists but holds no values is read as it is: no rows.
      int Any = ExcelObject->IndexOfAnySheet(Name);
      if (Any < 0) Any = ExcelObject->IndexOfAnySheet(Other);
      if (Any >= 0) {
        SelectEmptySheet(ExcelObject->AllSheetNames[static_cast<size_t>(Any)]);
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
  LogFileInfo();
  // One named sheet can be read while its rows are imported; all sheets or the first sheet
  // with data need the whole workbook.
  ExcelObject->StreamSheet = AsciiUpper(SheetName) == "ALL" ? std::string() : SheetName;
  LoadWorkbook(FileName);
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
  return Streaming && ExcelObject->IsRowCountEstimated();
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
  return ExcelObject->ReadCell(GetSheetRow(), I + 1);
}

void TExcelReader::ReadFilteredValue(int I, std::string& Out) {
  if (FileNameAsColumn && I == static_cast<int>(FieldNames.size())) {
    Out = GetValue(I);
    return;
  }
  ExcelObject->ReadCellInto(GetSheetRow(), I + 1, Out);
}

const std::string& TExcelReader::FilteredValueRef(int I, std::string& Buffer) {
  if (FileNameAsColumn && I == static_cast<int>(FieldNames.size())) {
    Buffer = GetValue(I);
    return Buffer;
  }
  return ExcelObject->CellTextRef(GetSheetRow(), I + 1, Buffer);
}

std::string TExcelReader::GetPositionText() {
  std::string Name = EmptySheet ? SheetName : ExcelObject->GetCurrentSheetName();
  size_t Dollar = Name.find('$');
  if (Dollar != std::string::npos) Name.erase(Dollar, 1);
  return " Sheet " + Name + " Row " + std::to_string(GetSheetRow());
}

std::vector<std::string> TExcelReader::TakeMessages() {
  std::vector<std::string> Out = ExcelObject->TakeReadMessages();
  if (SheetChosen) {
    Out.insert(Out.begin(), "No sheet is named: the sheet \"" + SheetName + "\" is read (" + FileName + ")");
    SheetChosen = false;
  }
  return Out;
}

std::string TExcelReader::GetSourceDesc() {
  return "From File: " + FileName + " Sheet " + SheetName;
}
