#pragma once
// Reader of Excel 2007+ workbooks (.xlsx, .xlsm): a zip package of XML parts. Small parts are
// parsed whole; the rows of a sheet and the shared-string items are handed over one at a time
// so that memory does not grow with the size of a sheet.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/format/FormatSettings.h"
#include "platform/xml/Node.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/biff/Palette.h"
#include "spreadsheet/readers/SpreadXMLReader.h"

namespace platform::zip {
class Archive;
}
class TsWorkbook;
class TsNumFormatParams;

struct TSheetData {
  std::string Name;
  bool Hidden = false;
  std::string RelId; // r:id of the sheet element
};

struct TFillListData {
  std::string PatternType;
  TsColor FgColor = 0xFFFFFF;
  TsColor BgColor = 0;
};

struct TBorderListData {
  TsCellBorders Borders = 0;
  TsCellBorderStyle BorderStyles[6];
};

struct THyperlinkListData {
  std::string ID;
  std::string CellRef;
  std::string Target;
  std::string TextMark;
  std::string Display;
  std::string ToolTip;
  TsWorksheet* Worksheet = nullptr;
};

// Registers the format (kind sfOOXML) and keeps its id in sfidOOXML.
void RegisterOOXMLFormat();
extern TsSpreadFormatID sfidOOXML;

class TsSpreadOOXMLReader : public TsSpreadXMLReader {
public:
  explicit TsSpreadOOXMLReader(TsBasicWorkbook* workbook);
  ~TsSpreadOOXMLReader() override;

  static bool CheckFileFormat(TStream& stream);
  void ReadFromFile(const std::string& fileName, const std::string& password, TsStreamParams params) override;
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  void AddBuiltinNumFormats() override;

  // Bounds on values from the file that would otherwise size lists or loops.
  static constexpr int kMaxNumFmtId = 65535;
  static constexpr uint32_t kMaxRows = 1048576;
  static constexpr uint32_t kMaxCols = 16384;
  static constexpr int kMaxRuns = 65535;

  // Reading from a package held in memory (ReadFromStream loads the stream and calls this).
  void ReadFromPackage(std::string_view package);
  void ReadFromArchive(platform::zip::Archive& archive);

  // The pieces below are public so that tests can drive them on hand-made elements.
  TsColor ReadColor(const platform::xml::Node* node);
  int ReadFont(const platform::xml::Node* node);
  void ReadPalette(const platform::xml::Node* node);
  void ReadFonts(const platform::xml::Node* node);
  void ReadFills(const platform::xml::Node* node);
  void ReadBorders(const platform::xml::Node* node);
  void ReadNumFormats(const platform::xml::Node* node);
  void ReadCellXfs(const platform::xml::Node* node);
  void ReadThemeElements(const platform::xml::Node* node);
  void ReadThemeColors(const platform::xml::Node* node);

  const platform::rtl::StringList& NumFormats() const { return NumFormatList; }
  const TsPalette& Palette() const { return FPalette; }
  const std::vector<TsColor>& ThemeColors() const { return FThemeColors; }
  int DateMode() const { return FDateMode; }

private:
  // A shared string is its handle in the workbook's pool, taken as the string is read: the
  // table holds no second copy of a text, which for a sheet of distinct texts is most of the
  // memory a read needs beyond the cells. The runs of formatted strings are kept apart.
  struct PooledString {
    uint32_t TextId = 0;
    bool HasRuns = false;
  };
  // Per cell format of the styles part, derived once on first use.
  struct XfCache {
    int FormatIndex = -1; // workbook cell format
    const TsNumFormatParams* Params = nullptr;
    int Kind = 0;           // 0 number, 1 date/time, 2 time interval, 3 text
    bool ShowsDate = false; // a date/time format with a date part
  };
  // What the row and cell readers take from a row or a cell element's attributes; absent
  // attributes are empty (the row's are told apart from empty ones).
  struct RowAttributes {
    std::optional<std::string_view> R, Ht, CustomFormat, S, Hidden, CustomHeight;
  };
  // A cell's type attribute, told apart once. No type and "n" differ: an empty value
  // without a type is a blank cell.
  enum class CellType : uint8_t { None, Number, Shared, Text, Boolean, Error, Date, Unknown };
  // A cell's attributes, parsed as they are met so that a reader of events keeps no copy of
  // them. A reference or style that does not parse keeps its text (Ref, Style) for the
  // message, or the slower conversion, it gets when the cell is stored.
  struct CellAttributes {
    CellType Type = CellType::None;
    bool HasRef = false;
    bool RefParsed = false;
    bool HasStyle = false;
    bool StyleParsed = false;
    bool HasFormula = false; // an "f" child
    uint32_t Row = 0, Col = 0;
    int StyleIndex = 0;
    std::string_view Ref, Style;
  };
  // Takes in the attribute of a one-letter name ("r", "t", "s"; others are ignored).
  static void SetCellAttribute(CellAttributes& attributes, char name, std::string_view value);
  class SheetStreamer;
  class SharedTable;
  class StringStreamer;
  class StringEvents;
  class RowEvents;

  // package and workbook
  bool ReadPart(std::string_view name, platform::xml::Document& doc);
  const platform::xml::Node* FindRootChild(const platform::xml::Document& doc, std::string_view name) const;
  void ReadWorkbookRels();
  void ReadDateMode(const platform::xml::Node* node);
  void ReadWorkbookProtection(const platform::xml::Node* node);
  void ReadSheetList(const platform::xml::Node* node);
  int ReadActiveSheet(const platform::xml::Node* node);
  std::string ReadCommentsFileName(const platform::xml::Node* node);
  void ReadDefinedNames(const platform::xml::Node* node);
  // The shared-string table is read on a thread of its own from here ...
  void StartSharedStrings();
  // ... until here, where the sheet's thread waits for its end (or, abandoning the read, stops
  // it) and raises its error. Called once the first sheet's rows have been read, and on every
  // way out of the read.
  void EndSharedStrings(bool abandon);
  // At the end of a row: the fonts of the runs read so far are made, and once the table has
  // been read a failure in it ends the read, or the observer is told.
  void CheckSharedStrings();
  void TakeSharedRuns();
  // The item of a shared-string index, waiting for the table's thread to read it; raises the
  // table's error, or an index beyond the table.
  // The item at index for the cell at row, col (named in the error of an index past the table).
  const PooledString& SharedString(uint32_t index, uint32_t row, uint32_t col);
  const TsRichTextParams& SharedRuns(uint32_t index);
  void ReadSheet(int index);
  // The part that holds the rows of sheet index: its relationship's target, else the usual name.
  std::string SheetPartName(int index) const;

  // styles
  bool ReadBorderStyle(const platform::xml::Node* node, TsCellBorderStyle& style);
  const XfCache& XfInfo(int xfIndex);
  int WorkbookFormatOfXf(int xfIndex);

  // cells, rows, columns
  void ReadDimension(const platform::xml::Node* node);
  void ReadSheetFormatPr(const platform::xml::Node* node);
  void ReadCols(const platform::xml::Node* node);
  void ReadRow(const platform::xml::Node* node);
  void ReadCell(const platform::xml::Node* node);
  void BeginRow(const RowAttributes& attributes);
  void StoreCell(const CellAttributes& attributes, std::string_view value);
  void ReadMergedCells(const platform::xml::Node* node);
  void BeginSheetData();
  void EndSheetData();

  // views, protection, page setup, hyperlinks, comments
  void ReadSheetPr(const platform::xml::Node* node);
  void ReadSheetViews(const platform::xml::Node* node);
  void ReadSheetProtection(const platform::xml::Node* node);
  void ReadHyperlinks(const platform::xml::Node* node);
  void ApplyHyperlinks();
  size_t SheetHyperlinksStart() const;
  void ReadPrintOptions(const platform::xml::Node* node);
  void ReadPageMargins(const platform::xml::Node* node);
  void ReadPageSetup(const platform::xml::Node* node);
  void ReadColRowBreaks(const platform::xml::Node* node);
  void ReadHeaderFooter(const platform::xml::Node* node);
  void ReadComments(const platform::xml::Node* node);

  TsWorkbook* Book() const;

  platform::zip::Archive* FArchive = nullptr;
  int32_t FDateMode = 0;
  TFormatSettings FPointFormatSettings;
  std::unique_ptr<SharedTable> FShared;                       // the shared strings, if any
  size_t FSharedKnown = 0;                                    // items seen published
  bool FSharedEndTold = false;                                // the table's end was told
  std::exception_ptr FSharedRunsError;                        // a run's font could not be read
  std::unordered_map<uint32_t, TsRichTextParams> FSharedRuns; // by shared string index
  std::vector<TSheetData> FSheetList;
  std::unordered_map<std::string, std::string> FSheetTargets; // relationship id -> part name
  std::vector<TFillListData> FFillList;
  std::vector<TBorderListData> FBorderList;
  std::vector<THyperlinkListData> FHyperlinkList;
  TsPalette FPalette;
  std::vector<TsColor> FThemeColors;
  uint32_t FLastRow = 2147483647;
  uint32_t FLastCol = 2147483647;
  int FFirstNumFormatIndexInFile = 164;
  std::vector<XfCache> FXfCache;
  std::vector<int> FFontToWorkbook; // font list entry -> workbook font, -1 not looked up yet
  // Number formats under ids past kMaxNumFmtId, which would only grow the list of the others.
  std::unordered_map<int, std::string> FLargeNumFormats;

  // state of the sheetData being read
  uint32_t FRowCounter = 0;
  uint32_t FCurrentRow = 0;
  uint32_t FColCounter = 0;
  // The rows that the cells of the row element being read landed in (for a reading observer).
  uint32_t FRowSpanFirst = 0;
  uint32_t FRowSpanLast = 0;
  uint64_t FSkippedCells = 0;
  std::string FValueText;
};
