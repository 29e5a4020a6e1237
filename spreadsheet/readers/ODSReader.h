#pragma once
// Reader of OpenDocument spreadsheets (".ods"): a zip package whose styles.xml holds the common
// styles, page layouts and master pages, whose content.xml holds the automatic styles and the
// tables, and whose settings.xml holds the view settings. The rows of each table are streamed
// one subtree at a time, so memory does not grow with the rows, and repeats are expanded only up
// to the format's limits and the workbook's cell budget. Formulas are never parsed: a formula
// cell keeps the value stored with it.
//
// The code is split by topic: ODSReader.cpp (package order, tables, rows, cells), ODSStyles.cpp
// (data styles, cell/text/table/column/row styles), ODSPageLayout.cpp (page layouts, master
// pages, headers, footers, print ranges), ODSPictures.cpp (pictures and drawing frames),
// ODSSettings.cpp (view settings, document protection).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/format/FormatSettings.h"
#include "platform/zip/Archive.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/HeaderFooterParser.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/readers/SpreadXMLReader.h"

namespace platform::xml {
class Node;
}
namespace platform::zip {
class Archive;
}

// A table style: writing direction, visibility and tab colour of the sheets that use it.
struct TTableStyleData {
  std::string Name;
  TsBiDiMode BiDiMode = bdDefault;
  bool Hidden = false;
  TsColor TabColor = scNotDefined;
};

// A column style; ColWidth is in the workbook's units, -1 when the style gives none.
struct TColumnStyleData {
  std::string Name;
  double ColWidth = -1;
  bool PageBreak = false;
};

// A row style; RowHeight is in the workbook's units, 0 when the style gives none.
struct TRowStyleData {
  std::string Name;
  double RowHeight = 0;
  TsRowHeightType RowHeightType = rhtCustom;
  bool PageBreak = false;
};

// One recorded column of the table being read.
struct TColumnData {
  uint32_t Col = 0;
  int32_t ColStyleIndex = -1;
  int32_t DefaultCellStyleIndex = -1; // index in the reader's cell-format list, -1 = none
  bool Hidden = false;
  bool PageBreak = false;
};

// A page layout of styles.xml; the layout has no sheet and is copied into the sheets that use it.
struct TPageLayoutData {
  explicit TPageLayoutData(std::string name);
  std::string Name;
  std::unique_ptr<TsPageLayout> PageLayout;
};

struct TMasterPageData {
  std::string Name;
  std::string PageLayoutName;
};

// A header/footer font that remembers the text style it came from.
class TXMLHeaderFooterFont : public TsHeaderFooterFont {
public:
  using TsHeaderFooterFont::TsHeaderFooterFont;
  std::string StyleName;
};

class TsSpreadOpenDocReader : public TsSpreadXMLReader {
public:
  explicit TsSpreadOpenDocReader(TsBasicWorkbook* workbook);
  ~TsSpreadOpenDocReader() override;

  static bool CheckFileFormat(TStream& stream);
  void AddBuiltinNumFormats() override;
  void ReadFromFile(const std::string& fileName, const std::string& password, TsStreamParams params) override;
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  // The record readers of the binary formats stay visible beside this reader's cell readers.
  using TsSpreadXMLReader::ReadBlank;
  using TsSpreadXMLReader::ReadFormula;
  using TsSpreadXMLReader::ReadLabel;
  using TsSpreadXMLReader::ReadNumber;

  // content.xml's tables through the quick scan of platform/xml (the parser alone when false,
  // or when the file lies outside what the scan takes); both give the same workbook.
  bool QuickScan = true;

  // The last row and column index that is read: today's writers' limits, 1,048,576 rows and
  // 16,384 columns.
  uint32_t RowLimit() const { return FLimitations.MaxRowCount - 1; }
  uint32_t ColLimit() const { return FLimitations.MaxColCount - 1; }

  // Read-only views for tests and tools.
  const std::vector<std::unique_ptr<TTableStyleData>>& TableStyles() const { return FTableStyleList; }
  const std::vector<std::unique_ptr<TColumnStyleData>>& ColumnStyles() const { return FColumnStyleList; }
  const std::vector<std::unique_ptr<TRowStyleData>>& RowStyles() const { return FRowStyleList; }
  const std::vector<std::unique_ptr<TPageLayoutData>>& PageLayouts() const { return FPageLayoutList; }
  const std::vector<std::unique_ptr<TMasterPageData>>& MasterPages() const { return FMasterPageList; }
  const TsCellFormatList& CellFormats() const { return *CellFormatList; }
  const platform::rtl::StringList& NumFormats() const { return NumFormatList; }
  int FindNumFormatByName(const std::string& name) const;

private:
  friend class OdsTableHandler;
  friend class TsSpreadOpenDocHeaderFooterParser;
  TsWorkbook* Book() const;
  // Reads the package that open gives (again when the quick scan refuses it; see ReadArchive).
  void ReadArchive(const std::function<std::unique_ptr<platform::zip::Archive>()>& open);
  // Reads every part of the package; quick: content.xml through the quick scan.
  void ReadPackage(platform::zip::Archive& archive, bool quick);

  // ---- package order, tables, rows and cells (ODSReader.cpp) ----
  // content.xml is streamed: ReadDocumentStart runs at the first table's start tag (or at the
  // end when there is none) with the document element and office:spreadsheet; each table is
  // BeginTable, ReadTableItem for every child, EndTable. BeginTable adds the table's sheet, so
  // that each table fills its own sheet also when two tables share a name; a table the read is
  // not for (TsWorkbook::OnlySheet) gets its sheet without cells, and FWorksheet stays null.
  void ReadDocumentStart(const platform::xml::Node* root, const platform::xml::Node* spreadsheet);
  void BeginTable(const platform::xml::Node& table, const std::string& name);
  void ReadTableItem(const platform::xml::Node& item);
  // Row groups (header rows, outline groups) are streamed too: their rows arrive between these.
  void BeginRowGroup(const platform::xml::Node& group);
  void EndRowGroup(const platform::xml::Node& group);
  void EndTable(const platform::xml::Node& table, const platform::xml::Node* contentStyles);
  void ReadDateMode(const platform::xml::Node* spreadsheet);
  void ReadSheetProtection(const platform::xml::Node* table, TsWorksheet* sheet);
  // One column-level child of a table: table:table-column, table:table-header-columns or a
  // column group.
  void ReadColumns(const platform::xml::Node* item);
  void ReadColumn(const platform::xml::Node* column);
  void ReadRow(const platform::xml::Node* row, bool bodyRow);
  // Returns the number of columns the element covers (its repeat count).
  uint64_t ReadCell(const platform::xml::Node* cell, uint64_t row, uint64_t col, int styleIndex);
  void ReadFormula(uint32_t row, uint32_t col, int styleIndex, const platform::xml::Node* cell);
  void ReadLabel(uint32_t row, uint32_t col, int styleIndex, const platform::xml::Node* cell);
  void ReadNumber(uint32_t row, uint32_t col, int styleIndex, const platform::xml::Node* cell);
  void ReadDateTime(uint32_t row, uint32_t col, int styleIndex, const platform::xml::Node* cell);
  void ReadBoolean(uint32_t row, uint32_t col, int styleIndex, const platform::xml::Node* cell);
  void ReadBlank(uint32_t row, uint32_t col, int styleIndex, const platform::xml::Node* cell);
  void ReadComment(uint32_t row, uint32_t col, const platform::xml::Node* cell);
  double ExtractDateTimeFromNode(const platform::xml::Node* cell, const TsCellFormat& format) const;
  // Whether a cell of this format shows a date (not only a time of day or a duration): then
  // every value counts from the document's null date, its first day included.
  bool ShowsDate(const TsCellFormat& format) const;
  bool ExtractBoolFromNode(const platform::xml::Node* cell) const;
  bool ExtractErrorFromNode(const platform::xml::Node* cell, TsErrorValue& value) const;
  // The cell's style: namedStyle (the index of the style it names) when that is found (>= 0),
  // else the column's default cell style, else 0.
  int GetCellStyleIndex(int namedStyle, uint32_t col) const;
  int FindColumnByCol(uint32_t col) const;
  void ApplyStyleToCell(TCell* cell, int styleIndex);
  // The workbook format that ApplyStyleToCell gives a cell without hyperlink.
  int WorkbookFormatOfStyle(int styleIndex);
  void ApplyTableStyle(TsWorksheet* sheet, const std::string& styleName);
  void ApplyColWidths();
  // The cell a value reader writes: the sheet's cell, or the virtual-mode cell.
  TCell* CellFor(uint32_t row, uint32_t col);
  // Days between the null date of the document and the workbook's (date mode 0).
  double DateModeOffset() const;

  // ---- styles (ODSStyles.cpp) ----
  void ReadFontFaces(const platform::xml::Node* node);
  void ReadNumFormats(const platform::xml::Node* styles);
  void ReadNumberStyle(const platform::xml::Node* node, const std::string& styleName);
  void ReadDateTimeStyle(const platform::xml::Node* node, const std::string& styleName);
  void ReadTextStyle(const platform::xml::Node* node, const std::string& styleName);
  void ReadStyleMap(const platform::xml::Node* styleMap, std::string& formatStr);
  void ReadStyles(const platform::xml::Node* styles);
  void ReadFont(const platform::xml::Node* node, std::string& fontName, float& fontSize,
                TsFontStyles& fontStyle, TsColor& fontColor, TsFontPosition& fontPosition);
  void ReadBorderStyle(TsCellBorder border, const std::string& text, TsCellFormat& format);
  void ReadTableStyle(const platform::xml::Node* node);
  void ReadColumnStyle(const platform::xml::Node* node);
  void ReadRowStyle(const platform::xml::Node* node);
  int FindTableStyleByName(const std::string& name) const;
  int FindColStyleByName(const std::string& name) const;
  int FindRowStyleByName(const std::string& name) const;
  // The first entry of the reader's cell-format list with this name, -1 when none.
  int FindCellStyleByName(const std::string& name) const;
  // Whether a cell with this style looks like one without any: the "Default" style, or none
  // (-1). An empty cell with such a style holds nothing.
  bool IsDefaultCellStyle(int styleIndex) const { return styleIndex < 0 || styleIndex == FDefaultCellStyle; }
  // A font size in points from a length, or from a percentage of the size it inherits (legal in
  // the format); a percentage of an unknown size (0 or less) leaves that size.
  double FontSizeToPts(const std::string& text, double inheritedSize) const;
  void ReadCellStyle(const platform::xml::Node* node, int n0Index);
  void ReadCellProperties(const platform::xml::Node* node, TsCellFormat& format);
  void ReadTextStyleFont(const platform::xml::Node* node);
  void AddNumFormatEntry(const std::string& styleName, const std::string& formatStr);
  // The format string of a number-format entry (the text after its first ":").
  std::string NumFormatStrAt(int index) const;
  // Appends a cell or text style to the reader's cell-format list and its name index.
  int AddCellStyle(const TsCellFormat& format, bool booleanStyle, bool textStyle);

  // ---- page layouts, headers, footers, print ranges (ODSPageLayout.cpp) ----
  void ReadAutomaticStyles(const platform::xml::Node* styles);
  void ReadHeaderFooterFont(const platform::xml::Node* node, std::string& fontName, double& fontSize,
                            TsHeaderFooterFontStyles& fontStyle, uint32_t& fontColor);
  void ReadMasterStyles(const platform::xml::Node* styles);
  std::string ReadHeaderFooterText(const platform::xml::Node* node);
  // contentStyles: content.xml's office:automatic-styles (may be null).
  void ApplyMasterPage(const platform::xml::Node* contentStyles, const std::string& tableStyleName,
                       TsPageLayout& pageLayout);
  void ReadPrintRanges(const platform::xml::Node* table, TsWorksheet* sheet);
  // Look-ups by name (the first entry of a name wins), so that many styles, master pages and
  // tables cost linear time.
  std::unordered_map<std::string, int> FHeaderFooterFontByStyle; // text style name in lower case
  std::unordered_map<std::string, const TPageLayoutData*> FLayoutOfMasterPage;
  std::unordered_map<std::string, std::string> FMasterPageOfTableStyle; // of FTableStylesNode
  const platform::xml::Node* FTableStylesNode = nullptr;

  // ---- pictures and drawings (ODSPictures.cpp) ----
  void ReadPictures(platform::zip::Archive& archive);
  void ReadShapes(const platform::xml::Node* shapes);
  void ReadShape(const platform::xml::Node* node, int64_t row, int64_t col);
  void ReadFrame(const platform::xml::Node* frame, int64_t row, int64_t col, const std::string& target);
  void ReadCellImages(const platform::xml::Node* cell, uint32_t row, uint32_t col);
  // Rows and columns walked so far to place drawings that are not in a cell; bounded per read.
  uint64_t FShapePlacementSteps = 0;

  // ---- view settings and document protection (ODSSettings.cpp) ----
  void ReadSettings(const platform::xml::Node* settings);
  void ReadDocumentProtection(const platform::xml::Node* spreadsheet);

  std::vector<std::unique_ptr<TTableStyleData>> FTableStyleList;
  std::vector<std::unique_ptr<TColumnStyleData>> FColumnStyleList;
  std::vector<std::unique_ptr<TColumnData>> FColumnList;
  std::vector<std::unique_ptr<TRowStyleData>> FRowStyleList;
  std::vector<std::unique_ptr<TPageLayoutData>> FPageLayoutList;
  std::vector<std::unique_ptr<TMasterPageData>> FMasterPageList;
  TsHeaderFooterFontList FHeaderFooterFontList; // holds TXMLHeaderFooterFont objects
  std::string FActiveSheetName;
  int32_t FDateMode = 0; // 0: null date 1899-12-30, 1: 1900-01-01, 2: 1904-01-01
  TsFontList FRichTextFontList;
  int32_t FRepeatedColFirst = -1, FRepeatedColLast = -1;
  int32_t FRepeatedRowFirst = -1, FRepeatedRowLast = -1;
  TFormatSettings FPointFormatSettings;
  TFormatSettings FIsoFormatSettings; // date values: "yyyy-mm-dd hh:nn:ss"

  // Look-up indexes that keep the first entry of a name, so per-cell work does not grow with
  // the number of styles or columns.
  std::unordered_map<std::string, int> FCellStyleByName;
  int FDefaultCellStyle = -1; // the cell style named "Default", -1 without one
  std::unordered_map<std::string, int> FNumFormatByName;
  std::unordered_map<std::string, int> FTableStyleByName, FColStyleByName, FRowStyleByName;
  std::unordered_map<std::string, std::string> FFontFaceByName; // face name -> first family
  std::unordered_set<std::string> FBoolDataStyles;              // number:boolean-style names
  std::vector<bool> FBoolStyleIndex;                            // cell styles showing numbers as TRUE/FALSE
  std::vector<bool> FTextStyleIndex;                            // entries made from text styles
  std::vector<int32_t> FWorkbookFormatByStyle; // style index -> workbook format, -1 = not yet
  // (workbook format of a date cell * 4 + kind of value) -> its format once the date is written
  std::unordered_map<int64_t, int32_t> FDateFormatOf;

  // State of the table being read.
  std::string FTableStyleName;
  uint64_t FRow = 0;
  bool FFirstBodyRow = true;
  bool FHasHeaderRows = false;
  std::vector<int32_t> FColumnFormats; // candidate column formats of the first body row
  size_t FLiveColumnFormats = 0;       // candidates not yet given up (-1)
  uint64_t FColumnCounter = 0;
  std::vector<int32_t> FColumnIndexByCol; // column -> first TColumnData, -1 = none
  std::vector<TCell*> FRowCells;          // cells the row being read created
  bool FLoggedOutside = false;
};

// Registers the format (kind sfOpenDocument, extension ".ods").
void RegisterOpenDocFormat();
extern int32_t sfidOpenDocument;
