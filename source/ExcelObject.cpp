#include "source/ExcelObject.h"

#include "platform/rtl/Exception.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

#include <algorithm>

namespace {

char AsciiUpper(char C) {
  return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C;
}

bool SameIgnoringAsciiCase(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (AsciiUpper(A[I]) != AsciiUpper(B[I])) return false;
  return true;
}

bool EndsWithUpper(const std::string& Upper, const char* Tail) {
  size_t N = std::char_traits<char>::length(Tail);
  return Upper.size() >= N && Upper.compare(Upper.size() - N, N, Tail) == 0;
}

// A cell is data when it shows something: a value, or a hyperlink that an empty cell shows.
bool HoldsValue(const TCell& Cell) {
  return Cell.ContentType != cctEmpty || (Cell.Flags & cfHyperlink) != 0;
}

} // namespace

// ---- TExcelObject ----

void TExcelObject::Open(const std::string& AFileName) {
  RowCounts.clear();
  FirstRows.clear();
  SheetNames.clear();
  TotalRows = 0;
  FileName = AFileName;
  OpenFile();
  LoadSheetInfo();
}

void TExcelObject::LoadSheetInfo() {
  LoadSheetNames();
  AfterLoadSheetNames();
  FillRowCounts();
  FillFirstRows();
  RemoveEmptySheets();
  CountTotalRows();
}

void TExcelObject::FillRowCounts() {
  for (int I = 0; I < static_cast<int>(SheetNames.size()); ++I)
    RowCounts[SheetNames[I]] = GetRowCount(I);
}

void TExcelObject::FillFirstRows() {
  for (int I = 0; I < static_cast<int>(SheetNames.size()); ++I)
    FirstRows[SheetNames[I]] = ReadFirstRow(I);
}

void TExcelObject::RemoveEmptySheets() {
  for (int I = static_cast<int>(SheetNames.size()) - 1; I >= 0; --I)
    if (IsSheetEmpty(I)) {
      RowCounts.erase(SheetNames[I]);
      FirstRows.erase(SheetNames[I]);
      SheetNames.erase(SheetNames.begin() + I);
      SheetRemoved(I);
    }
}

void TExcelObject::CountTotalRows() {
  long long Sum = 0;
  for (const auto& Name : SheetNames)
    Sum += RowCounts[Name];
  TotalRows = static_cast<int>(std::min<long long>(Sum, 0x7FFFFFFF));
}

bool TExcelObject::IsSheetEmpty(int Index) {
  auto It = RowCounts.find(NameAt(Index));
  return It == RowCounts.end() || It->second == 0;
}

const std::string& TExcelObject::NameAt(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(SheetNames.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return SheetNames[Index];
}

std::string TExcelObject::GetCurrentSheetName() const {
  return NameAt(CurrentSheet);
}

const std::vector<std::string>& TExcelObject::GetCurrentFirstRow() const {
  return FirstRows.at(NameAt(CurrentSheet));
}

int TExcelObject::GetCurrentRowCount() const {
  return RowCounts.at(NameAt(CurrentSheet));
}

bool TExcelObject::HasHeaderRow() const {
  for (const auto& Text : GetCurrentFirstRow()) {
    std::string Upper = Text;
    for (char& C : Upper)
      C = AsciiUpper(C);
    if (EndsWithUpper(Upper, "ID") || EndsWithUpper(Upper, "NAME") || EndsWithUpper(Upper, "DATE"))
      return true;
  }
  return false;
}

int TExcelObject::IndexOfSheet(const std::string& Name) const {
  for (size_t I = 0; I < SheetNames.size(); ++I)
    if (SameIgnoringAsciiCase(SheetNames[I], Name)) return static_cast<int>(I);
  return -1;
}

// ---- TWorkbookExcelObject ----

TWorkbookExcelObject::TWorkbookExcelObject() : Workbook(std::make_unique<TsWorkbook>()) {}

TWorkbookExcelObject::~TWorkbookExcelObject() = default;

void TWorkbookExcelObject::OpenFile() {
  WorkbookIndexes.clear();
  RowSheet = nullptr;
  CachedRow = -1;
  RowCells.clear();
  std::optional<TFileStamp> Stamp = StampOf(FileName);
  if (Stamp && LoadedFrom == Stamp) return;
  LoadedFrom.reset();
  Extents.clear();
  ReadWorkbook();
  LoadedFrom = Stamp;
}

std::optional<TWorkbookExcelObject::TFileStamp> TWorkbookExcelObject::StampOf(const std::string& Name) {
  // No stamp (and so a fresh read every time) for what cannot be looked at, such as a name
  // that is no file: the reader itself then reports why.
  std::error_code Error;
  TFileStamp Stamp;
  Stamp.Path = std::filesystem::canonical(Name, Error).string();
  if (Error) return std::nullopt;
  Stamp.Size = std::filesystem::file_size(Stamp.Path, Error);
  if (Error) return std::nullopt;
  Stamp.Modified = std::filesystem::last_write_time(Stamp.Path, Error);
  if (Error) return std::nullopt;
  return Stamp;
}

void TWorkbookExcelObject::ReadWorkbook() {
  Workbook->ReadFromFile(FileName);
}

void TWorkbookExcelObject::LoadSheetNames() {
  int Count = Workbook->GetWorksheetCount();
  for (int I = 0; I < Count; ++I) {
    SheetNames.push_back(Workbook->GetWorksheetByIndex(I)->Name);
    WorkbookIndexes.push_back(I);
  }
}

void TWorkbookExcelObject::SheetRemoved(int Index) {
  WorkbookIndexes.erase(WorkbookIndexes.begin() + Index);
}

TsWorksheet* TWorkbookExcelObject::SheetAt(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(WorkbookIndexes.size())) return nullptr;
  return Workbook->GetWorksheetByIndex(WorkbookIndexes[Index]);
}

TWorkbookExcelObject::TExtent TWorkbookExcelObject::ExtentOf(int Index) {
  int WorkbookIndex =
      Index >= 0 && Index < static_cast<int>(WorkbookIndexes.size()) ? WorkbookIndexes[Index] : -1;
  auto It = Extents.find(WorkbookIndex);
  if (It != Extents.end()) return It->second;
  TExtent Extent;
  if (TsWorksheet* Sheet = SheetAt(Index)) {
    // One walk over the sheet's cells, once per open.
    long long LastRow = -1, LastCol = -1;
    const auto& Map = Sheet->Cells.Map();
    for (auto P = Map.First(); P.Valid(); P = std::remove_reference_t<decltype(Map)>::Next(P)) {
      const TCell* Cell = P.Value();
      if (!HoldsValue(*Cell)) continue;
      LastRow = std::max<long long>(LastRow, Cell->Row);
      LastCol = std::max<long long>(LastCol, Cell->Col);
    }
    Extent.Rows = static_cast<int>(std::min<long long>(LastRow + 1, 0x7FFFFFFF));
    Extent.Columns = static_cast<int>(std::min<long long>(LastCol + 1, 0x7FFFFFFF));
  }
  Extents[WorkbookIndex] = Extent;
  return Extent;
}

int TWorkbookExcelObject::GetRowCount(int Index) {
  return ExtentOf(Index).Rows;
}

std::vector<std::string> TWorkbookExcelObject::ReadFirstRow(int Index) {
  std::vector<std::string> Texts;
  TsWorksheet* Sheet = SheetAt(Index);
  if (!Sheet) return Texts;
  int Width = ExtentOf(Index).Columns;
  if (Width <= 0) return Texts;
  Texts.resize(static_cast<size_t>(Width));
  for (TCell* Cell : Sheet->Cells.GetRowEnumerator(0, 0, static_cast<uint32_t>(Width - 1)))
    if (static_cast<int>(Cell->Col) < Width) Texts[Cell->Col] = Sheet->ReadAsText(Cell);
  return Texts;
}

void TWorkbookExcelObject::SetCurrentSheet(int Index) {
  TExcelObject::SetCurrentSheet(Index);
  RowSheet = nullptr;
  CachedRow = -1;
}

void TWorkbookExcelObject::LoadRow(int Row) {
  RowSheet = SheetAt(CurrentSheet);
  CachedRow = Row;
  std::fill(RowCells.begin(), RowCells.end(), nullptr);
  if (!RowSheet) return;
  auto It = FirstRows.find(SheetNames[CurrentSheet]);
  size_t Width = It == FirstRows.end() ? 0 : It->second.size();
  RowCells.resize(Width);
  if (Width == 0) return;
  for (TCell* Cell :
       RowSheet->Cells.GetRowEnumerator(static_cast<uint32_t>(Row - 1), 0, static_cast<uint32_t>(Width - 1)))
    RowCells[Cell->Col] = Cell;
}

std::string TWorkbookExcelObject::GetCellText(int Row, int Col) {
  if (Row < 1 || Col < 1) return "";
  TsWorksheet* Sheet = SheetAt(CurrentSheet);
  if (!Sheet) return "";
  if (Row != CachedRow || Sheet != RowSheet) LoadRow(Row);
  if (static_cast<size_t>(Col - 1) < RowCells.size()) return Sheet->ReadAsText(RowCells[Col - 1]);
  return Sheet->ReadAsText(Sheet->FindCell(static_cast<uint32_t>(Row - 1), static_cast<uint32_t>(Col - 1)));
}
