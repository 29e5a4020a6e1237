#pragma once
// The in-memory model of one spreadsheet file: its sheets, the shared tables that cells refer to
// by index (fonts, cell formats, number formats), embedded pictures, an error log and the locale
// settings with which values are recognised and rendered.
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/CellFormatList.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/NumFormatList.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/StringPool.h"

class TsWorkbook;
class TsWorksheet;
class TsEmbeddedObj;
class TsReadObserver;
class TStream;

// Flags handed through the open operation to a reader unchanged.
using TsStreamParams = uint32_t;

// The settings of a new workbook: the process defaults, already UTF-8.
TFormatSettings InitUTF8FormatSettings();

class TsBasicWorkbook {
public:
  TsBasicWorkbook();
  virtual ~TsBasicWorkbook();
  TsBasicWorkbook(const TsBasicWorkbook&) = delete;
  TsBasicWorkbook& operator=(const TsBasicWorkbook&) = delete;

  void AddErrorMsg(const std::string& text) { ErrorLog.push_back(text); }
  // printf-style: %s takes a const char* (pass std::string through c_str()).
  void AddErrorMsgFmt(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool IsProtected() const { return Protection != 0; }

  std::vector<std::string> ErrorLog;
  // What a read decided on its own that the user should know (the CSV delimiter found).
  std::vector<std::string> NoteLog;
  std::string FileName;
  int32_t FormatID = -1;
  // The format whose reader fills the workbook, from the start of its read (FormatID is set once
  // the read has ended): a sheet read row by row tells by it where its values come from.
  int32_t ReadingFormatID = -1;
  // The reader of ReadingFormatID reads a text format (TsSpreadReaderClassInfo::ReadsText).
  bool ReadingText = false;
  TsWorkbookOptions Options = 0;
  uint32_t Protection = 0;
  TsSizeUnits Units = suMillimeters;
  TFormatSettings FormatSettings;
};

class TsWorkbook : public TsBasicWorkbook {
public:
  TsWorkbook();
  ~TsWorkbook() override;

  // ---- sheets ----
  TsWorksheet* AddWorksheet(const std::string& name, bool makeUnique = false);
  // A sheet of a workbook file under the name the file gives it, also one that Excel forbids
  // (other programs write them); a sheet without a name gets one, which the notes tell.
  TsWorksheet* AddWorksheetAsNamed(const std::string& name);
  int GetWorksheetCount() const { return static_cast<int>(Worksheets.size()); }
  TsWorksheet* GetWorksheetByIndex(int index) const;
  TsWorksheet* GetWorksheetByName(const std::string& name) const;
  int GetWorksheetIndex(const TsWorksheet* sheet) const;
  // Compares ignoring the case of ASCII letters only (formula references).
  int GetWorksheetIndex(const std::string& name) const;
  void SelectSheet(TsWorksheet* sheet);
  TsWorksheet* GetActiveWorksheet() const { return ActiveWorksheet; }
  void RemoveAllWorksheets();
  bool ValidWorksheetName(std::string& name, bool makeUnique = false) const;

  void DisableNotifications() { ++NotificationLock; }
  void EnableNotifications() {
    if (NotificationLock > 0) --NotificationLock;
  }
  bool NotificationsEnabled() const { return NotificationLock == 0; }
  void LockFormulas() { ++FormulaLock; }
  void UnlockFormulas() {
    if (FormulaLock > 0) --FormulaLock;
  }
  void ChangedWorksheet(TsWorksheet* sheet);

  // ---- reading (the open operation and its steps live with the format registry) ----
  void ReadFromFile(const std::string& fileName, const std::string& password = "", TsStreamParams params = 0);
  void ReadFromFileFormat(const std::string& fileName, int32_t formatID, const std::string& password = "",
                          TsStreamParams params = 0);
  void PrepareBeforeReading();
  void PrepareAfterReading();
  void ResetContents();

  // ---- cell formats ----
  int AddCellFormat(const TsCellFormat& format) { return CellFormatList.Add(format); }
  // A copy of the format; an index outside the list gives the default format.
  TsCellFormat GetCellFormat(int index) const { return *GetPointerToCellFormat(index); }
  // The stored format; an index outside the list gives item 0.
  const TsCellFormat* GetPointerToCellFormat(int index) const;
  int GetNumCellFormats() const { return CellFormatList.Count(); }
  void RemoveAllCellFormats(bool keepDefault);

  // ---- fonts ----
  int AddFont(const std::string& name, float size, TsFontStyles style, TsColor color,
              TsFontPosition position = fpNormal);
  int AddFont(std::unique_ptr<TsFont> font);
  // The index of an equal font, after adding one when there is none.
  int FindOrAddFont(const std::string& name, float size, TsFontStyles style, TsColor color,
                    TsFontPosition position = fpNormal);
  int FindFont(const std::string& name, float size, TsFontStyles style, TsColor color,
               TsFontPosition position = fpNormal) const;
  void ReplaceFont(int index, const std::string& name, float size, TsFontStyles style, TsColor color,
                   TsFontPosition position = fpNormal);
  void SetDefaultFont(const std::string& name, float size);
  TsFont* GetDefaultFont() const { return GetFont(0); }
  TsFont* GetFont(int index) const;
  int GetFontCount() const { return static_cast<int>(FontList.size()); }
  void InitFonts();
  void RemoveAllFonts();

  // ---- number formats ----
  // -1 for the empty text; otherwise the list's index for the text (parsed once per distinct text).
  int AddNumberFormat(const std::string& formatString);
  TsNumFormatParams* GetNumberFormat(int index) const;
  int GetNumberFormatCount() const { return NumFormatList->Count(); }
  void RemoveAllNumberFormats();

  // ---- units ----
  double ConvertUnits(double value, TsSizeUnits fromUnits, TsSizeUnits toUnits) const;

  // ---- embedded objects ----
  int AddEmbeddedObj(TStream& stream, const std::string& fileName = "", int64_t size = -1);
  int FindEmbeddedObj(const std::string& fileName) const;
  TsEmbeddedObj* GetEmbeddedObj(int index) const;
  int GetEmbeddedObjCount() const { return static_cast<int>(EmbeddedObjList.size()); }
  void RemoveAllEmbeddedObj();

  // ---- cell budget ----
  // Cells that one read may create beyond those the file lists (merged ranges, hyperlink ranges,
  // repeated rows or columns). Renewed whenever the sheets are removed, i.e. before every read.
  static constexpr uint64_t DefaultCellBudget = 4'000'000;
  // True when count more such cells fit, and takes them; false leaves the budget unchanged.
  bool TakeCellBudget(uint64_t count);
  uint64_t CellBudgetLeft() const { return CellBudget; }
  void SetCellBudget(uint64_t count) { CellBudget = count; }

  // The texts of all cells of the workbook.
  TsStringPool& Strings() { return StringPool; }
  const TsStringPool& Strings() const { return StringPool; }

  // ---- fields ----
  std::vector<std::unique_ptr<TsWorksheet>> Worksheets;
  int32_t BuiltinFontCount = 0;
  int32_t ReadingFlag = 0;
  int32_t CalcLock = 0;
  int32_t FormulaLock = 0;
  int32_t NotificationLock = 0;
  int32_t RenameLock = 0;
  TsWorksheet* ActiveWorksheet = nullptr;

  std::function<void(TsWorkbook*)> OnOpenWorkbook;
  std::function<void(TsWorkbook*, TsWorksheet*)> OnChangeWorksheet;
  std::function<void(TsWorkbook*, TsWorksheet*)> OnRenameWorksheet;
  std::function<void(TsWorkbook*, TsWorksheet*)> OnAddWorksheet;
  std::function<void(TsWorkbook*, int)> OnRemoveWorksheet;
  std::function<void(TsWorkbook*, TsWorksheet*)> OnSelectWorksheet;
  std::function<void(TsWorkbook*, uint32_t, uint32_t, const TCell*)> OnReadCellData;
  std::function<void(TsWorkbook*, TsWorksheet*)> OnCalcWorksheet;
  // Follows a read from another thread (see ReadObserver.h); none by default.
  TsReadObserver* ReadObserver = nullptr;
  // A read for one sheet ('' for all): the readers that can skip a sheet's cells list every
  // sheet but read the cells of the sheets SheetWanted takes only, so that a workbook of many
  // sheets opens in the time of the one a run imports. Set before reading.
  std::string OnlySheet;
  // Whether the cells of the sheet named Name are read: every sheet without OnlySheet; else a
  // sheet that one of SheetNameCandidates(OnlySheet) names, ignoring ASCII letter case (the names
  // an import finds a sheet by, spreadsheet/SheetLookup.h).
  bool SheetWanted(const std::string& name) const;

  TsCryptoInfo CryptoInfo;
  TsFontList FontList;
  std::unique_ptr<TsNumFormatList> NumFormatList;
  TsCellFormatList CellFormatList{false};
  std::vector<std::unique_ptr<TsEmbeddedObj>> EmbeddedObjList;

  // A sheet's name changed: the look-up of names forgets what it knew.
  void SheetRenamed(const TsWorksheet* sheet);

private:
  // Sheet names by their case-folded form (the first sheet of each), for the sheets
  // Worksheets[0 .. FNamesIndexed); and the next number to try per name made unique.
  mutable std::unordered_map<std::u32string, size_t> FSheetByFoldedName;
  mutable size_t FNamesIndexed = 0;
  mutable std::unordered_map<std::u32string, uint64_t> FNextUniqueNumber;
  bool FNamesAsWritten = false; // AddWorksheetAsNamed: names Excel forbids are taken
  void ForgetSheetNames() const;
  TsStringPool StringPool;
  // format text -> index in NumFormatList, so each distinct text is parsed once
  std::unordered_map<std::string, int> NumFormatIndexByText;
  uint64_t CellBudget = DefaultCellBudget;
};
