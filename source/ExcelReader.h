#pragma once
// The row reader of every spreadsheet import: one sheet of a workbook, or all its sheets in turn
// ("ALL"), as rows of display texts, with the header row, position texts for messages and the
// bad-row file name. Values are the workbook model's display texts; typing happens on the
// writer's side.
#include "source/ExcelObject.h"
#include "source/FileReader.h"

#include <memory>

class TExcelReader : public TFileReader {
public:
  TExcelReader();
  ~TExcelReader() override;

  std::unique_ptr<TWorkbookExcelObject> ExcelObject;
  // The requested sheet: a name, '' for the first sheet, "ALL" for all sheets; after Open the
  // chosen sheet's name as the workbook spells it (in all-sheets mode the first sheet's).
  std::string SheetName;
  int SheetIndex = 0;
  bool AllSheets = false;
  int ColumnCount = 0;   // first-row texts of the chosen (or first) sheet
  int RowCount = 0;      // data rows offered
  int SheetRowTotal = 0; // sheet rows, header rows included
  int RowOffset = 0;     // all-sheets mode: sheet rows of the sheets before the current one

  void SetSheetName(const std::string& Name) { SheetName = Name; }
  // Opens the workbook, every sheet of it; the field names are the first row of the sheet
  // current from before.
  void LoadWorkbook(const std::string& AFileName);
  bool HasSheet(const std::string& Name);
  void SelectFirstSheet();
  const std::vector<std::string>& GetSheetNames() const { return ExcelObject->SheetNames; }
  bool HasHeaderRow() const { return ExcelObject->HasHeaderRow(); }
  // Raises "No sheet in <file>" or "No Sheet "<name>" in <file>".
  void SelectSheet(const std::string& Name);
  void SetSheetIndex(int Index);
  void SelectEmptySheet(const std::string& Name);

  std::string GetPositionText() override;
  int GetSourceRow() override { return GetSheetRow(); }
  std::string GetSheetName() override;
  void Open() override;
  // Open for the first rows only: Close leaves the workbook's read running for the next Open.
  void OpenFirst(int N) override;
  void Close() override;
  void GotoIndex(int I) override;
  bool HasNext() override;
  void Next() override;
  // While the sheet's rows are still being read: the row count the sheet declares.
  int GetRowCount() override;
  bool IsRowCountUnknown() override;
  std::string GetSourceDesc() override;
  bool NeedLogFileText() override { return false; }
  bool NeedLineCount() override { return false; }
  std::string GetFileValue(int I) override;
  void ReadFilteredValue(int I, std::string& Out) override;
  const std::string& FilteredValueRef(int I, std::string& Buffer) override;
  bool GetCellValue(int I, TCellValue& Out) override;
  int GetCellDecimals(int I) override;
  std::vector<std::string> TakeMessages() override;
  bool GetRowFault(std::string& Reason, std::vector<std::string>& Extra) override;
  void SetStopRequest(TStopRequest* Stop) override;
  void EndEarly() override;

  // 1-based row of the current row inside its sheet, the header row counted.
  int GetSheetRow() const { return GetAbsoluteRow() - RowOffset; }

private:
  bool Streaming = false;  // the rows arrive while the workbook is read
  bool EmptySheet = false; // the chosen sheet exists but holds no values: no fields, no rows
  bool EmptySheetTold = false;
  bool StopOnClose = false; // Close ends a read still running
  // EndEarly ended the streamed sheet's read before its end: the row after the current one is
  // taken as there (its read had not come to the file's end), no later one.
  bool Cut = false;
  int CutAt = 0; // RowIndex when the read was ended
  // Open took the first sheet with data since the session names none: the log is told which.
  bool SheetChosen = false;
  // All sheets with a header: per sheet, the column of each field found by its header name
  // (-1: the sheet lacks it), and what the log is told of the sheets that differ.
  std::vector<std::vector<int>> SheetColumns;
  std::vector<std::string> SheetNotes;
  // LoadWorkbook as the workbook object is set up: all sheets, or the one StreamSheet names.
  void LoadSheetsOf(const std::string& AFileName);
  void MapSheetColumns();
  // The current sheet's column of field I; -1 when it has none.
  int SheetColumn(int I) const;
  void SyncRowCount();
  int GetHeaderRowsToCurrent() const;
  int GetAbsoluteRow() const { return GetHeaderRowsToCurrent() + RowIndex; }
  int GetHeaderRowCount() const;
  bool NeedNextSheet() const;
  void MoveToNextSheet();
  void CheckNextSheet();
};
