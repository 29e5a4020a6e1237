#pragma once
// The one place where an import reads a workbook: it opens the file through the workbook model,
// keeps the sheet names, the row count and the texts of the first row of every sheet, keeps one
// sheet current and hands out the display texts of its cells by 1-based row and column.
//
// Only cells with a value are data: a sheet whose cells hold formatting only (or that has no
// cells) has no rows and is left out of SheetNames, and the row count and the row width end at
// the last cell with a value, so the padding that writers add after the data reads as nothing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TsWorkbook;
class TsWorksheet;
struct TCell;

class TExcelObject {
public:
  TExcelObject() = default;
  TExcelObject(const TExcelObject&) = delete;
  TExcelObject& operator=(const TExcelObject&) = delete;
  virtual ~TExcelObject() = default;

  std::string FileName;
  int CurrentSheet = 0;                // index into SheetNames; Open leaves it unchanged
  std::vector<std::string> SheetNames; // workbook order, sheets with data only
  int TotalRows = 0;
  std::unordered_map<std::string, int> RowCounts;
  std::unordered_map<std::string, std::vector<std::string>> FirstRows;

  // Reads the file again and rebuilds the sheet bookkeeping; the model's errors propagate.
  void Open(const std::string& AFileName);
  void NextSheet() { SetCurrentSheet(CurrentSheet + 1); }
  // These three raise EListError when CurrentSheet is outside SheetNames.
  std::string GetCurrentSheetName() const;
  const std::vector<std::string>& GetCurrentFirstRow() const;
  int GetCurrentRowCount() const;
  // True when a first-row text of the current sheet ends with "ID", "NAME" or "DATE".
  bool HasHeaderRow() const;
  // Position of Name in SheetNames ignoring ASCII letter case, -1 when absent.
  int IndexOfSheet(const std::string& Name) const;

  virtual void OpenFile() = 0;
  virtual bool IsSheetEmpty(int Index);
  virtual void LoadSheetNames() = 0;
  virtual void AfterLoadSheetNames() {}
  virtual int GetRowCount(int Index) = 0;
  virtual std::vector<std::string> ReadFirstRow(int Index) = 0;
  virtual void SetCurrentSheet(int Index) { CurrentSheet = Index; }
  virtual void BeginRead() {}
  virtual void EndRead() {}
  virtual std::string GetCellValue(int Row, int Col) { return GetCellText(Row, Col); }
  // Row and Col are 1-based; '' where there is no cell.
  virtual std::string GetCellText(int Row, int Col) = 0;
  virtual std::string ReadCell(int Row, int Col) { return GetCellText(Row, Col); }

protected:
  void LoadSheetInfo();
  void FillRowCounts();
  void FillFirstRows();
  void RemoveEmptySheets();
  void CountTotalRows();
  // Called for every removed sheet, so that subclasses keep their per-sheet lists in step.
  virtual void SheetRemoved(int /*Index*/) {}
  const std::string& NameAt(int Index) const;
};

class TWorkbookExcelObject : public TExcelObject {
public:
  TWorkbookExcelObject();
  ~TWorkbookExcelObject() override;

  std::unique_ptr<TsWorkbook> Workbook;

  void OpenFile() override;
  void LoadSheetNames() override;
  int GetRowCount(int Index) override;
  std::vector<std::string> ReadFirstRow(int Index) override;
  void SetCurrentSheet(int Index) override;
  std::string GetCellText(int Row, int Col) override;

  // The worksheet of an index into SheetNames (none when out of range).
  TsWorksheet* SheetAt(int Index) const;

protected:
  void SheetRemoved(int Index) override;
  // Fills Workbook from FileName (the workbook model detects the format).
  virtual void ReadWorkbook();

private:
  struct TExtent {
    int Rows = 0;    // last row with a value + 1, 0 without values
    int Columns = 0; // last column with a value + 1
  };
  TExtent ExtentOf(int Index);
  void LoadRow(int Row);

  // What the loaded Workbook was read from: a session opens its source several times (to show
  // the first rows, to prepare, to convert), and the same unchanged file is read only once.
  struct TFileStamp {
    std::string Path; // canonical
    std::uintmax_t Size = 0;
    std::filesystem::file_time_type Modified{};
    bool operator==(const TFileStamp&) const = default;
  };
  static std::optional<TFileStamp> StampOf(const std::string& Name);
  std::optional<TFileStamp> LoadedFrom;

  std::vector<int> WorkbookIndexes;         // parallel to SheetNames
  std::unordered_map<int, TExtent> Extents; // by workbook index, filled once per Open
  // The cells of the row last read, by column, so that a row's values cost one walk of the
  // cell tree instead of a search per value.
  TsWorksheet* RowSheet = nullptr;
  int CachedRow = -1;
  std::vector<const TCell*> RowCells;
};
