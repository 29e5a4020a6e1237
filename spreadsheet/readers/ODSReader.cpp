#include "spreadsheet/readers/ODSReader.h"
#include "spreadsheet/readers/ODSCommon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "platform/xml/Parser.h"
#include "platform/xml/QuickScan.h"
#include "platform/zip/Archive.h"
#include "platform/zip/ReadAhead.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/CellValueError.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

using ods::CountAttr;
using ods::SaturatedAdd;
using platform::xml::Node;
using platform::xml::NodeType;

int32_t sfidOpenDocument = sfidUnknown;

namespace {

// The text of a paragraph as the user typed it: runs of spaces and tabs are stored as
// elements, which add their characters back.
void AppendParagraphText(const Node* node, std::string& out, std::string* href) {
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling()) {
    if (c->Type() == NodeType::Text || c->Type() == NodeType::CData) {
      out += c->Value();
      continue;
    }
    if (!c->IsElement()) continue;
    std::string_view n = c->Name();
    if (n == "text:s") {
      uint64_t count = std::min<uint64_t>(CountAttr(c, "text:c", 1), 65535);
      out.append(static_cast<size_t>(count), ' ');
    } else if (n == "text:tab") {
      out += '\t';
    } else if (n == "text:line-break") {
      out += '\n';
    } else if (n == "office:annotation" || n == "office:annotation-end") {
      // comments are read on their own
    } else {
      if (n == "text:a" && href) *href = std::string(c->AttributeValue("xlink:href"));
      AppendParagraphText(c, out, href);
    }
  }
}

// The paragraphs of a cell, joined with LF as in every reader.
std::string ParagraphsText(const Node* node, std::string* href) {
  std::string text;
  bool first = true;
  for (const Node* p = node->FirstChild(); p; p = p->NextSibling()) {
    if (!p->IsElement() || p->Name() != "text:p") continue;
    if (!first) text += "\n";
    first = false;
    AppendParagraphText(p, text, href);
  }
  return text;
}

} // namespace

// Hands the children of each table to the reader as they are parsed: columns, shapes and rows
// one subtree at a time. What must wait for the whole table (page layout, print ranges, table
// style, column widths) is done at its end tag.
class OdsTableHandler : public platform::xml::StreamHandler {
public:
  explicit OdsTableHandler(TsSpreadOpenDocReader& reader) : R(reader) {}

  // A reading observer gets the model back for each table item, and lets it go again while the
  // next one is parsed (see ReadObserver.h).
  void OnContainerStart(const Node& node) override {
    TsModelHeld held(R.Book()->ReadObserver);
    if (node.Name() != "table:table") {
      // A group of rows inside a table, streamed row by row like the table itself.
      if (R.FWorksheet) R.BeginRowGroup(node);
      return;
    }
    const Node& table = node;
    R.FWorksheet = nullptr;
    const Node* spreadsheet = table.Parent();
    if (!spreadsheet || spreadsheet->Name() != "office:spreadsheet") return;
    if (!documentRead) {
      // Everything before the first table (automatic styles, calculation settings, the
      // spreadsheet's own attributes) is in the tree by now.
      const Node* root = spreadsheet->Parent() ? spreadsheet->Parent()->Parent() : nullptr;
      R.ReadDocumentStart(root, spreadsheet);
      contentStyles = root ? root->FindChild("office:automatic-styles") : nullptr;
      documentRead = true;
    }
    std::string name(table.AttributeValue("table:name"));
    if (name.empty()) return;
    R.BeginTable(table, name);
  }

  void OnItem(const Node& container, const Node& item, std::size_t) override {
    if (!R.FWorksheet) return;
    TsModelHeld held(R.Book()->ReadObserver);
    if (container.Name() == "table:table-header-rows") {
      if (item.IsElement() && item.Name() == "table:table-row") R.ReadRow(&item, false);
    } else {
      R.ReadTableItem(item);
    }
  }

  void OnContainerEnd(const Node& node) override {
    TsModelHeld held(R.Book()->ReadObserver);
    if (node.Name() != "table:table") {
      if (R.FWorksheet) R.EndRowGroup(node);
      return;
    }
    if (R.FWorksheet) R.EndTable(node, contentStyles);
    R.FWorksheet = nullptr;
  }

  bool documentRead = false;
  const Node* contentStyles = nullptr; // content.xml's office:automatic-styles

private:
  TsSpreadOpenDocReader& R;
};

TsSpreadOpenDocReader::TsSpreadOpenDocReader(TsBasicWorkbook* workbook) : TsSpreadXMLReader(workbook) {
  CellFormatList = std::make_unique<TsCellFormatList>(true);
  FPointFormatSettings = DefaultFormatSettings();
  FPointFormatSettings.DecimalSeparator = '.';
  FPointFormatSettings.ListSeparator = ';';
  FIsoFormatSettings = DefaultFormatSettings();
  FIsoFormatSettings.ShortDateFormat = "yyyy-mm-dd";
  FIsoFormatSettings.DateSeparator = '-';
  FIsoFormatSettings.LongTimeFormat = "hh:nn:ss";
  FIsoFormatSettings.TimeSeparator = ':';
  FLimitations.MaxRowCount = ods::MaxRows;
  FLimitations.MaxColCount = ods::MaxCols;
  FLimitations.MaxCharsInTextCell = 65535;
}

TsSpreadOpenDocReader::~TsSpreadOpenDocReader() = default;

TPageLayoutData::TPageLayoutData(std::string name)
    : Name(std::move(name)), PageLayout(std::make_unique<TsPageLayout>(nullptr)) {}

TsWorkbook* TsSpreadOpenDocReader::Book() const {
  return static_cast<TsWorkbook*>(FWorkbook);
}

bool TsSpreadOpenDocReader::CheckFileFormat(TStream& stream) {
  return HasZipHeader(stream);
}

void TsSpreadOpenDocReader::AddBuiltinNumFormats() {
  NumFormatList.Clear();
  FNumFormatByName.clear();
  AddNumFormatEntry("N0", "");
}

void TsSpreadOpenDocReader::ReadDateMode(const Node* spreadsheet) {
  std::string nullDate = "1899-12-30";
  if (const Node* calc = spreadsheet->FindChild("table:calculation-settings"))
    if (const Node* nd = calc->FindChild("table:null-date"))
      nullDate = std::string(nd->AttributeValue("table:date-value"));
  if (nullDate == "1899-12-30")
    FDateMode = 0;
  else if (nullDate == "1900-01-01")
    FDateMode = 1;
  else if (nullDate == "1904-01-01")
    FDateMode = 2;
  else
    throw ESpreadsheetReader("Spreadsheet file corrupt: cannot handle null-date format " + nullDate);
}

double TsSpreadOpenDocReader::DateModeOffset() const {
  switch (FDateMode) {
  case 1:
    return 2;
  case 2:
    return 1462;
  default:
    return 0;
  }
}

// ---- style look-ups of cells and columns --------------------------------------------------------

int TsSpreadOpenDocReader::FindColumnByCol(uint32_t col) const {
  return col < FColumnIndexByCol.size() ? FColumnIndexByCol[col] : -1;
}

int TsSpreadOpenDocReader::GetCellStyleIndex(int namedStyle, uint32_t col) const {
  if (namedStyle >= 0) return namedStyle;
  int column = FindColumnByCol(col);
  if (column >= 0) {
    int index = FColumnList[static_cast<size_t>(column)]->DefaultCellStyleIndex;
    if (index >= 0) return index;
  }
  // A cell without a style of its own or of its column has the "Default" style, when the file
  // has one; else the workbook's default format (never merely the first style of the file).
  return FDefaultCellStyle;
}

int TsSpreadOpenDocReader::WorkbookFormatOfStyle(int styleIndex) {
  // A package without cell styles: the workbook's default format.
  if (styleIndex < 0 || styleIndex >= CellFormatList->Count()) return 0;
  if (FWorkbookFormatByStyle.size() != static_cast<size_t>(CellFormatList->Count()))
    FWorkbookFormatByStyle.assign(static_cast<size_t>(CellFormatList->Count()), -1);
  int32_t& cached = FWorkbookFormatByStyle[static_cast<size_t>(styleIndex)];
  if (cached < 0) {
    TsCellFormat fmt = *CellFormatList->Items(styleIndex);
    // A text style's font indexes the rich-text fonts, not the workbook's.
    if (FTextStyleIndex[static_cast<size_t>(styleIndex)] || fmt.FontIndex >= Book()->GetFontCount()) {
      fmt.FontIndex = 0;
      fmt.Exclude(uffFont);
    }
    cached = Book()->AddCellFormat(fmt);
  }
  return cached;
}

void TsSpreadOpenDocReader::ApplyStyleToCell(TCell* cell, int styleIndex) {
  if (!cell) return;
  if (IsDefaultCellStyle(styleIndex) && FWorksheet && FWorksheet->HasHyperlink(cell)) {
    TsCellFormat fmt =
        styleIndex >= 0 ? *CellFormatList->Items(styleIndex) : *Book()->GetPointerToCellFormat(0);
    fmt.FontIndex = 1;
    fmt.Include(uffFont);
    cell->FormatIndex = Book()->AddCellFormat(fmt);
    return;
  }
  cell->FormatIndex = WorkbookFormatOfStyle(styleIndex);
}

void TsSpreadOpenDocReader::ApplyTableStyle(TsWorksheet* sheet, const std::string& styleName) {
  if (styleName.empty() || !sheet) return;
  int index = FindTableStyleByName(styleName);
  if (index < 0) return;
  const TTableStyleData& style = *FTableStyleList[static_cast<size_t>(index)];
  if (style.BiDiMode == bdLTR || style.BiDiMode == bdRTL) sheet->SetBiDiMode(style.BiDiMode);
  if (style.Hidden) sheet->Options |= soHidden;
  sheet->SetTabColor(style.TabColor);
}

void TsSpreadOpenDocReader::ApplyColWidths() {
  TsWorksheet* sheet = FWorksheet;
  TsWorkbook* book = Book();
  const float defaultWidth = sheet->ReadDefaultColWidth(book->Units);
  uint32_t last = sheet->GetLastOccupiedColIndex();
  for (const auto& data : FColumnList)
    if (data->Hidden || data->PageBreak) last = std::max(last, data->Col);
  for (const auto& data : FColumnList) {
    if (data->Col > last) continue;
    const TColumnStyleData& style = *FColumnStyleList[static_cast<size_t>(data->ColStyleIndex)];
    // A style without a width leaves the column at the default width.
    if (style.ColWidth >= 0 && std::fabs(static_cast<float>(style.ColWidth) - defaultWidth) > 0.001f)
      sheet->WriteColWidth(data->Col, static_cast<float>(style.ColWidth), book->Units, cwtCustom);
    if (data->Hidden) sheet->HideCol(data->Col);
    if (data->PageBreak) sheet->AddPageBreakToCol(data->Col);
  }
}

// ---- columns -----------------------------------------------------------------------------------

void TsSpreadOpenDocReader::ReadColumns(const Node* item) {
  std::string_view n = item->Name();
  if (n == "table:table-column") {
    ReadColumn(item);
  } else if (n == "table:table-header-columns") {
    if (FRepeatedColFirst < 0)
      FRepeatedColFirst = static_cast<int32_t>(std::min<uint64_t>(FColumnCounter, INT32_MAX));
    for (const Node* c = item->FirstChild(); c; c = c->NextSibling())
      if (c->IsElement()) ReadColumns(c);
    FRepeatedColLast = static_cast<int32_t>(std::min<uint64_t>(FColumnCounter, uint64_t(INT32_MAX) + 1)) - 1;
  } else if (n == "table:table-column-group" || n == "table:table-columns") {
    // Grouped (outlined) columns are columns like any other.
    for (const Node* c = item->FirstChild(); c; c = c->NextSibling())
      if (c->IsElement()) ReadColumns(c);
  }
}

void TsSpreadOpenDocReader::ReadColumn(const Node* column) {
  // Every column element covers its repeat count, whatever its style, so that the columns after
  // it keep their positions.
  const uint64_t n = std::max<uint64_t>(CountAttr(column, "table:number-columns-repeated", 1), 1);
  const uint64_t first = FColumnCounter;
  FColumnCounter = SaturatedAdd(FColumnCounter, n);
  int styleIndex = FindColStyleByName(std::string(column->AttributeValue("table:style-name")));
  if (styleIndex < 0) return;
  TColumnData data;
  data.ColStyleIndex = styleIndex;
  data.Hidden = column->AttributeValue("table:visibility") == "collapse";
  data.PageBreak = FColumnStyleList[static_cast<size_t>(styleIndex)]->PageBreak;
  std::string defaultName(column->AttributeValue("table:default-cell-style-name"));
  if (defaultName.empty() && !data.Hidden && !data.PageBreak) return;
  data.DefaultCellStyleIndex = defaultName.empty() ? -1 : FindCellStyleByName(defaultName);
  uint64_t count = data.DefaultCellStyleIndex >= 0 || data.Hidden ? n : 1;
  // Columns beyond the format's last column cannot hold anything.
  const uint64_t end = std::min<uint64_t>(first + count, FLimitations.MaxColCount);
  if (FColumnIndexByCol.size() < FLimitations.MaxColCount)
    FColumnIndexByCol.assign(FLimitations.MaxColCount, -1);
  for (uint64_t col = first; col < end; ++col) {
    data.Col = static_cast<uint32_t>(col);
    if (FColumnIndexByCol[col] < 0) FColumnIndexByCol[col] = static_cast<int32_t>(FColumnList.size());
    FColumnList.push_back(std::make_unique<TColumnData>(data));
  }
}

// ---- rows and cells ----------------------------------------------------------------------------

TCell* TsSpreadOpenDocReader::CellFor(uint32_t row, uint32_t col) {
  if (FIsVirtualMode) {
    InitCell(FWorksheet, row, col, VirtualCell);
    return &VirtualCell;
  }
  TCell* cell = FWorksheet->FindCell(row, col);
  if (!cell) {
    cell = FWorksheet->AddCell(row, col);
    FRowCells.push_back(cell);
  }
  return cell;
}

void TsSpreadOpenDocReader::ReadRow(const Node* row, bool bodyRow) {
  TsWorksheet* sheet = FWorksheet;
  TsWorkbook* book = Book();
  const uint64_t r = FRow;
  FRowCells.clear();

  // 1. Row style.
  double height = 0;
  TsRowHeightType heightType = rhtDefault;
  bool pageBreak = false;
  int rowStyle = FindRowStyleByName(std::string(row->AttributeValue("table:style-name")));
  if (rowStyle >= 0) {
    const TRowStyleData& style = *FRowStyleList[static_cast<size_t>(rowStyle)];
    height = style.RowHeight;
    heightType = style.RowHeightType;
    pageBreak = style.PageBreak;
  } else {
    height = sheet->ReadDefaultRowHeight(book->Units);
  }
  if (pageBreak && r <= RowLimit()) sheet->AddPageBreakToRow(static_cast<uint32_t>(r));

  // 2. Cells.
  uint64_t c = 0;
  int firstStyle = -1, lastStyle = -1;
  bool oneStyle = true, haveFirstStyle = false;
  // Neighbouring cells mostly name the same style: its look-up is kept while the name stays.
  std::string lastName;
  int lastNameIndex = -1; // the named style, -1 when the name is empty or unknown
  for (const Node* child = row->FirstChild(); child; child = child->NextSibling()) {
    uint64_t k = 0;
    if (!child->IsElement()) continue;
    std::string_view n = child->Name();
    if (n == "table:table-cell") {
      std::string_view name = child->AttributeValue("table:style-name");
      const uint32_t col32 = static_cast<uint32_t>(std::min<uint64_t>(c, UINT32_MAX));
      if (name != lastName) {
        lastName.assign(name);
        lastNameIndex = name.empty() ? -1 : FindCellStyleByName(lastName);
      }
      const int styleIndex = GetCellStyleIndex(lastNameIndex, col32);
      k = ReadCell(child, r, c, styleIndex);
      lastStyle = styleIndex;
      if (!haveFirstStyle)
        firstStyle = styleIndex, haveFirstStyle = true;
      else if (styleIndex != firstStyle && name != "Default")
        oneStyle = false;
      if (bodyRow && oneStyle && c + k >= ColLimit() && r < RowLimit()) {
        // The row's cells run to the end of the row in one style: that is the row's format.
        const uint32_t r32 = static_cast<uint32_t>(r);
        const TCell* first = FIsVirtualMode ? nullptr : sheet->FindNextCellInRow(r32, 0);
        // An empty row in the default style (LibreOffice pads its tables with them) has no format.
        int format = first                            ? first->FormatIndex
                     : IsDefaultCellStyle(styleIndex) ? 0
                                                      : WorkbookFormatOfStyle(styleIndex);
        if (format != 0 || sheet->FindRow(r32)) sheet->GetRow(r32)->FormatIndex = format;
      }
      TCell* repeated = k > 1 && !FIsVirtualMode && c <= ColLimit()
                            ? sheet->FindCell(static_cast<uint32_t>(r), col32)
                            : nullptr;
      // A run of formatted blanks to the row's end is the row's format, not cells; a value is
      // repeated up to the last column, and what lies beyond is logged.
      const bool value = repeated && repeated->ContentType != cctEmpty;
      if (repeated && (c + k < ColLimit() || value)) {
        TCell* cell = repeated;
        uint64_t kept = k;
        if (c + k > uint64_t(ColLimit()) + 1) {
          kept = uint64_t(ColLimit()) + 1 - c;
          if (!FLoggedOutside) {
            book->AddErrorMsg("Cells beyond the format's row or column limit were skipped.");
            FLoggedOutside = true;
          }
        }
        // A merged cell's range already covers its neighbours.
        if (kept > 1 && !(cell->Flags & cfMerged)) {
          if (!book->TakeCellBudget(kept - 1)) {
            book->AddErrorMsg("Repeated cells beyond the cell budget were skipped.");
          } else {
            for (uint64_t i = 1; i < kept; ++i) {
              const uint32_t ci = col32 + static_cast<uint32_t>(i);
              TCell* copy = sheet->GetCell(static_cast<uint32_t>(r), ci);
              sheet->CopyCell(cell, copy);
              ApplyStyleToCell(copy, GetCellStyleIndex(lastNameIndex, ci));
              FRowCells.push_back(copy);
            }
          }
        }
      }
    } else if (n == "table:covered-table-cell") {
      k = std::max<uint64_t>(CountAttr(child, "table:number-columns-repeated", 1), 1);
    }
    c = SaturatedAdd(c, k);
  }

  // 3./4. Visibility and repeated rows. Heights go first: a hidden row takes no height.
  const bool hidden = row->AttributeValue("table:visibility") == "collapse";
  const uint64_t m = std::max<uint64_t>(CountAttr(row, "table:number-rows-repeated", 1), 1);
  if (r + m < RowLimit()) {
    // A row without a style of its own keeps the sheet's default height: no record needed.
    const bool writeHeight = rowStyle >= 0;
    for (uint64_t i = r; i < r + m; ++i) {
      if (writeHeight)
        sheet->WriteRowHeight(static_cast<uint32_t>(i), static_cast<float>(height), book->Units, heightType);
      if (hidden) sheet->HideRow(static_cast<uint32_t>(i));
    }
  }
  if (hidden && r <= RowLimit()) sheet->HideRow(static_cast<uint32_t>(r));
  uint64_t repeatedValues = 0; // rows after r that copy its values
  // Equal rows are stored once with a repeat count: their cells stand for every copy. Copies stop
  // at the row limit and the cell budget; merged cells and blanks are not repeated.
  if (m > 1 && r < RowLimit() && !FIsVirtualMode && !FRowCells.empty()) {
    std::vector<TCell*> source;
    for (TCell* cell : FRowCells)
      if (!(cell->Flags & cfMerged) && cell->ContentType != cctEmpty) source.push_back(cell);
    uint64_t copies = std::min<uint64_t>(m - 1, RowLimit() - r);
    // Copies of values past the last row are cut, and the log says so as it does for columns.
    if (!source.empty() && copies < m - 1 && !FLoggedOutside) {
      book->AddErrorMsg("Cells beyond the format's row or column limit were skipped.");
      FLoggedOutside = true;
    }
    if (!source.empty() && !book->TakeCellBudget(copies * source.size())) {
      book->AddErrorMsg("Repeated cells beyond the cell budget were skipped.");
      copies = 0;
    }
    if (source.empty()) copies = 0;
    for (uint64_t i = 1; i <= copies; ++i)
      for (TCell* cell : source)
        sheet->CopyCell(cell, sheet->GetCell(static_cast<uint32_t>(r + i), cell->Col));
    repeatedValues = copies;
  }
  // 5. Candidate column formats, from the first body row on.
  if (bodyRow && !FIsVirtualMode) {
    if (FFirstBodyRow) {
      const size_t width = static_cast<size_t>(std::min<uint64_t>(c, FLimitations.MaxColCount));
      const int fallback = lastStyle >= 0 ? WorkbookFormatOfStyle(lastStyle) : 0;
      FColumnFormats.assign(width, fallback);
      if (r <= RowLimit())
        for (TCell* cell : FRowCells)
          if (cell->Row == r && cell->Col < width) FColumnFormats[cell->Col] = cell->FormatIndex;
      FLiveColumnFormats = width;
    } else if (FLiveColumnFormats > 0) {
      for (TCell* cell : FRowCells) {
        if (cell->Row != r || cell->Col >= FColumnFormats.size()) continue;
        int32_t& candidate = FColumnFormats[cell->Col];
        if (candidate >= 0 && candidate != cell->FormatIndex) {
          candidate = -1;
          --FLiveColumnFormats;
        }
      }
    }
  }

  // The row and its copies are final now: nothing later in the table changes them. This comes
  // after the last look at the row's cells, since handing rows over may let the import take and
  // drop them (a long run of copies waits for the import on the way).
  if (TsReadObserver* observer = book->ReadObserver; observer && r <= RowLimit())
    for (uint64_t i = 0; i <= repeatedValues; ++i)
      observer->RowRead(*sheet, static_cast<uint32_t>(r + i), static_cast<uint32_t>(r + i));
  else
    TsCheckStillWanted(book->ReadObserver); // rows past the limit are still gone through

  // 6.
  FRow = SaturatedAdd(r, m);
  FFirstBodyRow = false;
}

uint64_t TsSpreadOpenDocReader::ReadCell(const Node* node, uint64_t r, uint64_t c, int styleIndex) {
  const uint64_t k = std::max<uint64_t>(CountAttr(node, "table:number-columns-repeated", 1), 1);
  if (r > RowLimit() || c > ColLimit()) {
    if (!FLoggedOutside &&
        (node->FindAttribute("office:value-type") || node->FindChild("office:annotation"))) {
      Book()->AddErrorMsg("Cells beyond the format's row or column limit were skipped.");
      FLoggedOutside = true;
    }
    return k;
  }
  const uint32_t row = static_cast<uint32_t>(r), col = static_cast<uint32_t>(c);
  std::string_view valueType = node->AttributeValue("office:value-type");
  bool wrote = true;
  try {
    if (!node->AttributeValue("table:formula").empty())
      ReadFormula(row, col, styleIndex, node);
    else if (valueType == "string")
      ReadLabel(row, col, styleIndex, node);
    else if (valueType == "float" || valueType == "percentage" || valueType == "currency")
      ReadNumber(row, col, styleIndex, node);
    else if (valueType == "date" || valueType == "time")
      ReadDateTime(row, col, styleIndex, node);
    else if (valueType == "boolean")
      ReadBoolean(row, col, styleIndex, node);
    else if (valueType.empty() && !IsDefaultCellStyle(styleIndex) && r < RowLimit() && c < ColLimit())
      ReadBlank(row, col, styleIndex, node);
    else
      wrote = false;
  } catch (const EConvertError& e) {
    // A value the file spells wrongly (a duration such as "PT840H0-1M59.999999999S"): the user
    // learns which cell holds it.
    throw ECellValueError(e.what(), "sheet \"" + (FWorksheet ? FWorksheet->Name : std::string()) +
                                        "\", cell " + GetCellString(row, col));
  }
  if (FIsVirtualMode) {
    if (wrote && Book()->OnReadCellData) Book()->OnReadCellData(Book(), row, col, &VirtualCell);
  } else {
    ReadComment(row, col, node);
    ReadCellImages(node, row, col);
  }
  const uint64_t colsSpanned = CountAttr(node, "table:number-columns-spanned", 1);
  const uint64_t rowsSpanned = CountAttr(node, "table:number-rows-spanned", 1);
  if ((colsSpanned > 1 || rowsSpanned > 1) && !FIsVirtualMode) {
    const uint64_t r2 = std::min<uint64_t>(r + rowsSpanned - 1, FLimitations.MaxRowCount - 1);
    const uint64_t c2 = std::min<uint64_t>(c + colsSpanned - 1, FLimitations.MaxColCount - 1);
    FWorksheet->MergeCells(row, col, static_cast<uint32_t>(r2), static_cast<uint32_t>(c2));
  }
  return k;
}

namespace {

double ParseValue(std::string_view text, const TFormatSettings& fs) {
  double value = 0;
  if (TryNonFiniteNumber(text, value)) return value;
  return StrToFloat(text, fs);
}

} // namespace

void TsSpreadOpenDocReader::ReadLabel(uint32_t row, uint32_t col, int styleIndex, const Node* node) {
  TsWorksheet* sheet = FWorksheet;
  TsWorkbook* book = Book();
  TCell* cell = CellFor(row, col);
  ApplyStyleToCell(cell, styleIndex);
  const TsCellFormat* format = book->GetPointerToCellFormat(cell->FormatIndex);
  const int cellFontIndex = format ? format->FontIndex : 0;
  const TsFont* cellFont = book->GetFont(cellFontIndex);
  std::string text, href;
  TsRichTextParams runs;
  // A run starts at the character after the text so far; characters are counted as the text
  // grows, so that many runs in a long text do not count it again and again.
  int32_t chars = 0;
  size_t counted = 0;
  auto nextCharPos = [&] {
    for (; counted < text.size(); ++counted)
      if ((static_cast<unsigned char>(text[counted]) & 0xC0) != 0x80) ++chars;
    return chars + 1;
  };
  bool firstParagraph = true;
  for (const Node* p = node->FirstChild(); p; p = p->NextSibling()) {
    if (!p->IsElement() || p->Name() != "text:p") continue;
    // Every paragraph after the first starts a line, an empty one too: it is an empty line.
    if (!firstParagraph) text += "\n";
    firstParagraph = false;
    for (const Node* c = p->FirstChild(); c; c = c->NextSibling()) {
      if (c->Type() == NodeType::Text || c->Type() == NodeType::CData) {
        if (!runs.empty()) runs.push_back({nextCharPos(), cellFontIndex, -1});
        text += c->Value();
        continue;
      }
      if (!c->IsElement()) continue;
      std::string_view n = c->Name();
      if (n == "text:a") {
        href = std::string(c->AttributeValue("xlink:href"));
        AppendParagraphText(c, text, &href);
      } else if (n == "text:span") {
        std::string styleName(c->AttributeValue("text:style-name"));
        int style = styleName.empty() ? -1 : FindCellStyleByName(styleName);
        if (style >= 0 && FTextStyleIndex[static_cast<size_t>(style)]) {
          int fi = CellFormatList->Items(style)->FontIndex;
          if (fi >= 0 && static_cast<size_t>(fi) < FRichTextFontList.size()) {
            TsFont& font = *FRichTextFontList[static_cast<size_t>(fi)];
            if (cellFont) {
              if (font.FontName.empty()) font.FontName = cellFont->FontName;
              if (font.Size == -1) font.Size = cellFont->Size;
              if (font.Style == 0) font.Style = cellFont->Style;
              if (font.Color == 0) font.Color = cellFont->Color;
              if (font.Position == fpNormal) font.Position = cellFont->Position;
            }
            int wbFont = book->FindOrAddFont(font.FontName, font.Size, font.Style, font.Color, font.Position);
            runs.push_back({nextCharPos(), wbFont, -1});
          }
        }
        AppendParagraphText(c, text, &href);
      } else if (n == "text:line-break") {
        text += '\n';
      } else if (n == "text:s") {
        // Runs of spaces are stored as an element with a count.
        text.append(static_cast<size_t>(std::min<uint64_t>(CountAttr(c, "text:c", 1), 65535)), ' ');
      } else if (n == "text:tab") {
        text += '\t';
      }
    }
  }
  // A producer may keep the text in the attribute only, without paragraphs.
  if (text.empty() && !node->FindChild("text:p"))
    if (const auto* sv = node->FindAttribute("office:string-value")) text = std::string(sv->value);
  sheet->WriteText(cell, text, runs);
  if (!href.empty()) {
    if (href.compare(0, 3, "../") == 0) href.erase(0, 3);
    if (!FIsVirtualMode) {
      sheet->WriteHyperlink(cell, href);
      sheet->WriteFontIndex(cell, 1);
    }
  }
}

void TsSpreadOpenDocReader::ReadNumber(uint32_t row, uint32_t col, int styleIndex, const Node* node) {
  TsWorksheet* sheet = FWorksheet;
  TCell* cell = CellFor(row, col);
  double value = ParseValue(node->AttributeValue("office:value"), FPointFormatSettings);
  if (styleIndex >= 0 && static_cast<size_t>(styleIndex) < FBoolStyleIndex.size() &&
      FBoolStyleIndex[static_cast<size_t>(styleIndex)]) {
    // A number shown as TRUE or FALSE is a Boolean.
    sheet->WriteBoolValue(cell, value != 0);
    ApplyStyleToCell(cell, styleIndex);
    return;
  }
  sheet->WriteNumber(cell, value);
  ApplyStyleToCell(cell, styleIndex);
  const TsCellFormat* format = Book()->GetPointerToCellFormat(cell->FormatIndex);
  const TsNumFormatParams* params = format ? Book()->GetNumberFormat(format->NumberFormatIndex) : nullptr;
  if (IsDateTimeParams(params)) {
    cell->ContentType = cctDateTime;
    if (params->GetNumFormat() != nfTimeInterval && (value >= 1 || (value >= 0 && !IsTimeParams(params))))
      cell->DateTimeValue = value + DateModeOffset();
  } else if (IsTextParams(params)) {
    const Node* first = node->FirstChild();
    while (first && !first->IsElement())
      first = first->NextSibling();
    if (first && first->Name() == "text:p") sheet->WriteText(cell, GetNodeValue(first));
  }
}

void TsSpreadOpenDocReader::ReadDateTime(uint32_t row, uint32_t col, int styleIndex, const Node* node) {
  TCell* cell = CellFor(row, col);
  ApplyStyleToCell(cell, styleIndex);
  const int32_t from = cell->FormatIndex;
  // Formats are held by pointer: this one stays where it is while the cell is written.
  const TsCellFormat& format = *Book()->GetPointerToCellFormat(from);
  double value = ExtractDateTimeFromNode(node, format);
  // The dates of one style all end in the same format: what writing a date makes of the cell's
  // format (its format string checked, its number format added) is worked out once per format,
  // and for a general format once per kind of value (time of day, whole day, both), which
  // decides the format it gets.
  int kind = 0;
  if (format.NumberFormat == nfGeneral)
    kind = std::trunc(value) == 0 ? 1 : value - std::trunc(value) == 0 ? 2 : 3;
  // A time of a day or more, or a negative one, without a format is elapsed time (PT25H30M00S is
  // 25:30:00, -PT2H is -2:00:00), never a time of a day around the null date.
  if (kind != 0 && (kind > 1 || value < 0) && node->FindAttribute("office:time-value")) kind = 4;
  const int64_t key = int64_t(from) * 8 + kind;
  if (auto known = FDateFormatOf.find(key); known != FDateFormatOf.end()) {
    FWorksheet->DeleteFormula(cell);
    cell->ContentType = cctDateTime;
    cell->DateTimeValue = value;
    cell->FormatIndex = known->second;
    FWorksheet->ChangedCell(row, col);
    return;
  }
  if (kind == 4)
    FWorksheet->WriteDateTimeWithFormat(cell, value, nfTimeInterval, "");
  else
    FWorksheet->WriteDateTimeWithFormat(cell, value, format.NumberFormat, format.NumberFormatStr);
  FDateFormatOf.emplace(key, cell->FormatIndex);
}

void TsSpreadOpenDocReader::ReadBoolean(uint32_t row, uint32_t col, int styleIndex, const Node* node) {
  TCell* cell = CellFor(row, col);
  FWorksheet->WriteBoolValue(cell, ExtractBoolFromNode(node));
  ApplyStyleToCell(cell, styleIndex);
}

void TsSpreadOpenDocReader::ReadBlank(uint32_t row, uint32_t col, int styleIndex, const Node*) {
  if (IsDefaultCellStyle(styleIndex)) return;
  TCell* cell = CellFor(row, col);
  FWorksheet->WriteBlank(cell, false);
  ApplyStyleToCell(cell, styleIndex);
}

void TsSpreadOpenDocReader::ReadFormula(uint32_t row, uint32_t col, int styleIndex, const Node* node) {
  TsWorksheet* sheet = FWorksheet;
  TsWorkbook* book = Book();
  TCell* cell = CellFor(row, col);
  ApplyStyleToCell(cell, styleIndex);
  const TsCellFormat& format = *book->GetPointerToCellFormat(cell->FormatIndex);
  struct FormulaLock {
    TsWorkbook* b;
    explicit FormulaLock(TsWorkbook* book) : b(book) { b->LockFormulas(); }
    ~FormulaLock() { b->UnlockFormulas(); }
  } lock(book);
  std::string_view valueType = node->AttributeValue("office:value-type");
  std::string_view value = node->AttributeValue("office:value");
  std::string_view calcType = node->AttributeValue("calcext:value-type");
  std::string_view formula = node->AttributeValue("table:formula");
  cell->NumberValue = 0;
  const bool booleanStyle = styleIndex >= 0 && static_cast<size_t>(styleIndex) < FBoolStyleIndex.size() &&
                            FBoolStyleIndex[static_cast<size_t>(styleIndex)];
  // A comparison's result (=A1=B1) is stored as a plain number that the sheet shows as TRUE or
  // FALSE: what it shows tells it from a number.
  auto shownAsLogical = [&] {
    if (value != "0" && value != "1") return false;
    const Node* p = node->FindChild("text:p");
    if (!p) return false;
    const std::string shown = GetNodeValue(p);
    return platform::rtl::SameText(shown, value == "1" ? "TRUE" : "FALSE");
  };
  if (valueType == "float" && (calcType == "boolean" || booleanStyle || formula == "of:=TRUE()" ||
                               formula == "of:=FALSE()" || shownAsLogical())) {
    // Logical results are stored as numbers (a typed-in TRUE is kept as =TRUE()).
    const auto* b = node->FindAttribute("office:boolean-value");
    sheet->WriteBoolValue(cell, b ? platform::rtl::SameText(b->value, "true")
                                  : ParseValue(value, FPointFormatSettings) != 0);
  } else if (valueType == "float" || valueType == "percentage" || valueType == "currency") {
    double v = ParseValue(value, FPointFormatSettings);
    sheet->WriteNumber(cell, v);
    // Judged by the format's sections, as for number cells: a custom date format has no date kind.
    const TsNumFormatParams* params = book->GetNumberFormat(format.NumberFormatIndex);
    if (IsDateTimeFormat(format.NumberFormat) || IsDateTimeParams(params)) {
      cell->ContentType = cctDateTime;
      const bool interval =
          format.NumberFormat == nfTimeInterval || (params && params->GetNumFormat() == nfTimeInterval);
      if (!interval && (v >= 1 || (v >= 0 && ShowsDate(format)))) cell->DateTimeValue = v + DateModeOffset();
    }
  } else if (valueType == "date" || valueType == "time") {
    sheet->WriteDateTime(cell, ExtractDateTimeFromNode(node, format));
  } else if (valueType == "string" && calcType != "error") {
    // The result as shown, with its runs of spaces.
    if (const auto* sv = node->FindAttribute("office:string-value"))
      sheet->WriteText(cell, sv->value);
    else if (node->FindChild("text:p"))
      sheet->WriteText(cell, ParagraphsText(node, nullptr));
  } else if (valueType == "boolean") {
    sheet->WriteBoolValue(cell, ExtractBoolFromNode(node));
  } else if (calcType == "error") {
    TsErrorValue err = errOK;
    if (ExtractErrorFromNode(node, err))
      sheet->WriteErrorValue(cell, err);
    else if (node->FindChild("text:p"))
      sheet->WriteText(cell, ParagraphsText(node, nullptr)); // as the sheet shows it ("Err:502")
    else
      sheet->WriteText(cell, "ERROR");
  } else if (!value.empty()) {
    sheet->WriteText(cell, value);
  } else if (valueType.empty()) {
    NoteFormulaWithoutValue(row, col);
  }
}

bool TsSpreadOpenDocReader::ExtractBoolFromNode(const Node* node) const {
  return platform::rtl::SameText(node->AttributeValue("office:boolean-value"), "true");
}

bool TsSpreadOpenDocReader::ExtractErrorFromNode(const Node* node, TsErrorValue& value) const {
  std::string text(node->AttributeValue("table:formula"));
  if (text.compare(0, 3, "of:") == 0) text.erase(0, 3);
  if (!text.empty()) text.erase(0, 1);
  if (text.empty()) {
    value = errOK;
    return true;
  }
  if (TryStrToErrorValue(text, value)) return true;
  const Node* p = node->FindChild("text:p");
  if (!p) return false;
  return TryStrToErrorValue(GetNodeValue(p), value);
}

bool TsSpreadOpenDocReader::ShowsDate(const TsCellFormat& format) const {
  switch (format.NumberFormat) {
  case nfShortDateTime:
  case nfShortDate:
  case nfLongDate:
  case nfDayMonth:
  case nfMonthYear:
    return true;
  default:
    break;
  }
  const TsNumFormatParams* params = Book()->GetNumberFormat(format.NumberFormatIndex);
  return IsDateTimeParams(params) && !IsTimeParams(params) && !IsTimeIntervalParams(params);
}

double TsSpreadOpenDocReader::ExtractDateTimeFromNode(const Node* node, const TsCellFormat& format) const {
  const double offset = DateModeOffset();
  if (const auto* a = node->FindAttribute("office:date-value")) {
    std::string text(a->value);
    for (char& ch : text)
      if (ch == 'T' || ch == 't') ch = ' ';
    size_t dot = text.find('.', 1);
    if (dot != std::string::npos) text.resize(dot);
    double value = StrToDateTime(text, FIsoFormatSettings);
    // A value within the first day after the null date is a time of day, unless the cell
    // shows a date or holds the null date itself: that is a day like any other.
    const double day = value - offset;
    if (day > 0 && day < 1 && !ShowsDate(format)) value -= offset;
    return value;
  }
  const auto* attr = node->FindAttribute("office:time-value");
  if (!attr) return 0;
  // A duration of XML Schema: [-]P[nD][T[nH][nM][n[.n]S]], every part optional (PT30M is half an
  // hour, PT none). Years and months have no length of their own in time, and a text that is no
  // duration is no time: both fail, naming the cell, rather than become 0.
  const std::string text(attr->value);
  auto malformed = [&]() -> EConvertError {
    return EConvertError("\"" + text + "\" is not a duration of days, hours, minutes and seconds");
  };
  auto integer = [&](const std::string& digits) {
    int64_t v = 0;
    if (digits.empty() || !platform::rtl::TryStrToInt64(digits, v) || v < 0)
      throw EConvertError("\"" + digits + "\" is an invalid integer");
    return v;
  };
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) at = 1;
  if (at >= text.size() || text[at] != 'P') throw malformed();
  ++at;
  int64_t days = 0, hours = 0, minutes = 0;
  double seconds = 0;
  bool timePart = false;
  // Each part is its number and its letter, in the order of the letters.
  const std::string_view order = "DHMS";
  size_t last = 0; // the letters before this one in order are taken
  while (at < text.size()) {
    if (text[at] == 'T' && !timePart) {
      timePart = true;
      ++at;
      last = std::max<size_t>(last, 1);
      continue;
    }
    // The number runs to the next letter that names a part (a stray character is the number's).
    const size_t end = text.find_first_of("YMWDTHS", at);
    if (end == std::string::npos) throw malformed();
    const char letter = text[end];
    const size_t place = order.find(letter);
    // D before T; H, M and S after it.
    if (place == std::string_view::npos || place < last || (place == 0) == timePart) throw malformed();
    const std::string number = text.substr(at, end - at);
    if (letter == 'D')
      days = integer(number);
    else if (letter == 'H')
      hours = integer(number);
    else if (letter == 'M')
      minutes = integer(number);
    else if (number.empty() || number[0] == '-' || number[0] == '+')
      throw EConvertError("\"" + number + "\" is an invalid floating point value");
    else
      seconds = StrToFloat(number, FPointFormatSettings);
    last = place + 1;
    at = end + 1;
  }
  // The hours of the days and the hours given, as whole days and the hours left.
  const double allHours = static_cast<double>(days) * 24 + static_cast<double>(hours);
  const double wholeDays = std::trunc(allHours / 24);
  double value =
      wholeDays + (allHours - wholeDays * 24 + (static_cast<double>(minutes) + seconds / 60) / 60) / 24;
  if (negative) value = -value;
  // Elapsed time (a duration format, or no format at all) counts from zero; under a time or date
  // format a time past a day is a moment after the null date.
  if (format.NumberFormat != nfTimeInterval && format.NumberFormat != nfGeneral && wholeDays != 0)
    value += offset;
  return value;
}

void TsSpreadOpenDocReader::ReadComment(uint32_t row, uint32_t col, const Node* node) {
  std::string text;
  bool any = false, firstParagraph = true;
  for (const Node* a = node->FirstChild(); a; a = a->NextSibling()) {
    if (!a->IsElement() || a->Name() != "office:annotation") continue;
    for (const Node* p = a->FirstChild(); p; p = p->NextSibling()) {
      if (!p->IsElement() || p->Name() != "text:p") continue;
      if (!firstParagraph) text += "\r\n";
      firstParagraph = false;
      for (const Node* c = p->FirstChild(); c; c = c->NextSibling())
        if (c->Type() == NodeType::Text || (c->IsElement() && c->Name() == "text:span")) any = true;
      AppendParagraphText(p, text, nullptr);
    }
  }
  if (any) FWorksheet->WriteCommentAt(row, col, text);
}

// ---- package order -----------------------------------------------------------------------------

void TsSpreadOpenDocReader::ReadDocumentStart(const Node* root, const Node* spreadsheet) {
  const Node* styles = root ? root->FindChild("office:automatic-styles") : nullptr;
  if (root) ReadFontFaces(root->FindChild("office:font-face-decls"));
  ReadNumFormats(styles);
  ReadStyles(styles);
  ReadDocumentProtection(spreadsheet);
  ReadDateMode(spreadsheet);
}

void TsSpreadOpenDocReader::BeginTable(const Node& table, const std::string& name) {
  // Each table gets its own sheet, also when two tables share a name.
  FWorksheet = Book()->AddWorksheetAsNamed(name);
  // A table the read is not for keeps its sheet, without its cells (its rows begin and end at
  // once for whoever follows the read).
  if (!Book()->SheetWanted(FWorksheet->Name)) {
    FWorksheet->CellsNotRead = true;
    if (TsReadObserver* observer = Book()->ReadObserver)
      observer->RowsBegin(*FWorksheet, -1, -1, "content.xml");
    FWorksheet = nullptr;
    return;
  }
  FTableStyleName = std::string(table.AttributeValue("table:style-name"));
  FRow = 0;
  FLoggedOutside = false;
  FFirstBodyRow = true;
  FHasHeaderRows = false;
  FColumnFormats.clear();
  FLiveColumnFormats = 0;
  FColumnList.clear();
  FColumnIndexByCol.assign(FLimitations.MaxColCount, -1);
  FColumnCounter = 0;
  FDateFormatOf.clear();
  FRepeatedColFirst = FRepeatedColLast = FRepeatedRowFirst = FRepeatedRowLast = -1;
  ReadSheetProtection(&table, FWorksheet);
  // The file declares no used range before the rows.
  if (TsReadObserver* observer = Book()->ReadObserver)
    observer->RowsBegin(*FWorksheet, -1, -1, "content.xml");
}

void TsSpreadOpenDocReader::ReadTableItem(const Node& item) {
  if (!item.IsElement()) return;
  std::string_view n = item.Name();
  if (n == "table:table-source") {
    // A table linked from another document keeps its sheet but none of its cached rows.
    FWorksheet = nullptr;
  } else if (n == "loext:table-protection") {
    ReadSheetProtection(&item, FWorksheet);
  } else if (n == "table:shapes") {
    ReadShapes(&item);
  } else if (n == "table:table-column" || n == "table:table-header-columns" || n == "table:table-columns" ||
             n == "table:table-column-group") {
    ReadColumns(&item);
  } else if (n == "table:table-row") {
    ReadRow(&item, true);
  }
}

void TsSpreadOpenDocReader::BeginRowGroup(const Node& group) {
  if (group.Name() != "table:table-header-rows") return; // other groups hold plain body rows
  FHasHeaderRows = true;
  if (FRepeatedRowFirst < 0) FRepeatedRowFirst = static_cast<int32_t>(std::min<uint64_t>(FRow, INT32_MAX));
}

void TsSpreadOpenDocReader::EndRowGroup(const Node& group) {
  if (group.Name() != "table:table-header-rows") return;
  FRepeatedRowLast = static_cast<int32_t>(std::min<uint64_t>(FRow, uint64_t(INT32_MAX) + 1)) - 1;
}

void TsSpreadOpenDocReader::EndTable(const Node& table, const Node* contentStyles) {
  TsWorksheet* sheet = FWorksheet;
  // The table's last row element repeated down to the end of the sheet: the formats its first
  // body row shares with every row become column formats.
  if (!FHasHeaderRows && FRow > RowLimit())
    for (size_t col = 0; col < FColumnFormats.size(); ++col)
      if (FColumnFormats[col] > 0)
        sheet->WriteColFormatIndex(static_cast<uint32_t>(col), FColumnFormats[col]);
  if (sheet->PageLayout) {
    ApplyMasterPage(contentStyles, FTableStyleName, *sheet->PageLayout);
    if (FRepeatedRowFirst >= 0)
      sheet->PageLayout->SetRepeatedRows(static_cast<uint32_t>(FRepeatedRowFirst),
                                         static_cast<uint32_t>(FRepeatedRowLast));
    if (FRepeatedColFirst >= 0)
      sheet->PageLayout->SetRepeatedCols(static_cast<uint32_t>(FRepeatedColFirst),
                                         static_cast<uint32_t>(FRepeatedColLast));
  }
  ReadPrintRanges(&table, sheet);
  ApplyTableStyle(sheet, FTableStyleName);
  ApplyColWidths();
  FixCols(sheet);
  FixRows(sheet);
  TellFormulasWithoutValue(sheet->Name);
}

void TsSpreadOpenDocReader::ReadFromFile(const std::string& fileName, const std::string& password,
                                         TsStreamParams params) {
  if (FWorkbook && (FWorkbook->Options & (boFileStream | boBufStream))) {
    TsSpreadXMLReader::ReadFromFile(fileName, password, params);
    return;
  }
  // The package is read from the file as its parts are inflated, never held whole: a large
  // package held in memory weighed as much as the rows an import holds at once.
  int64_t size = 0;
  {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    size = file.GetSize();
  }
  ReadArchive([&] {
    return std::make_unique<platform::zip::Archive>(
        platform::zip::Archive::File{fileName, static_cast<uint64_t>(std::max<int64_t>(size, 0))},
        PackageLimits);
  });
}

void TsSpreadOpenDocReader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  // A package already in memory is read where it is.
  std::string copy;
  std::string_view package = StreamBytes(stream, copy);
  ReadArchive([&] { return std::make_unique<platform::zip::Archive>(package, PackageLimits); });
}

void TsSpreadOpenDocReader::ReadArchive(
    const std::function<std::unique_ptr<platform::zip::Archive>()>& open) {
  // The tables are scanned quickly where the file allows it, and the parser reads on in place
  // from what the quick scan does not take; a damaged file (or one the parser cannot take over
  // in place) is read again from the start with the parser alone, which gives exactly its values
  // and messages. Cells handed on one by one cannot be taken back: virtual
  // mode always takes the parser.
  if (FIsVirtualMode || !QuickScan) {
    ReadPackage(*open(), false);
    return;
  }
  const uint64_t budget = Book()->CellBudgetLeft();
  try {
    ReadPackage(*open(), true);
    return;
  } catch (const platform::xml::QuickScanRefused&) {
  }
  Book()->PrepareBeforeReading();
  Book()->SetCellBudget(budget);
  TsSpreadOpenDocReader again(FWorkbook);
  again.PackageLimits = PackageLimits;
  again.AddBuiltinNumFormats();
  again.ReadPackage(*open(), false);
}

void TsSpreadOpenDocReader::ReadPackage(platform::zip::Archive& archive, bool quick) {
  // One archive serves every part, so its inflation budget bounds the package as a whole.
  ReadPictures(archive);

  std::string part;
  if (archive.Extract("styles.xml", part)) {
    platform::xml::Document doc = platform::xml::Parse(part);
    std::string().swap(part);
    if (const Node* root = doc.DocumentElement()) {
      ReadFontFaces(root->FindChild("office:font-face-decls"));
      const Node* styles = root->FindChild("office:styles");
      ReadNumFormats(styles);
      ReadStyles(styles);
      ReadAutomaticStyles(root->FindChild("office:automatic-styles"));
      ReadMasterStyles(root->FindChild("office:master-styles"));
    }
  }

  {
    // content.xml goes from the archive to the parser piece by piece: neither the part nor its
    // tree is ever held whole, however many rows it has.
    std::unique_ptr<platform::zip::EntryReader> entry =
        archive.Open("content.xml", platform::zip::EntryUse::Streamed);
    if (!entry) throw ESpreadsheetReader("Defective internal structure of ods file.");
    // Parsed and inflated without the model: the table handler takes it for every item.
    std::optional<TsModelReleased> released(std::in_place, Book()->ReadObserver);
    OdsTableHandler handler(*this);
    const platform::xml::ParseOptions options = ods::ContentParseOptions(PackageLimits);
    platform::xml::Document doc;
    if (quick) {
      // What the scan cannot take the parser reads on in place: the rows handed on so far stay.
      // The part is inflated on a thread of its own meanwhile (a read error makes the scan refuse
      // the file, which is then read again by the parser alone).
      platform::zip::ReadAhead pieces(*entry);
      doc = platform::xml::ParseQuick(
          options, handler, [&](char* to, size_t size) { return pieces.Read(to, size); }, true);
    } else {
      platform::xml::Parser parser(options, &handler);
      // Larger pieces measured faster for this part.
      FeedXML(parser, *entry, size_t(1) << 18, Book()->ReadObserver);
      doc = parser.Finish();
    }
    released.reset();
    entry.reset();
    const Node* root = doc.DocumentElement();
    const Node* body = root ? root->FindChild("office:body") : nullptr;
    if (!body)
      throw ESpreadsheetReader("[TsSpreadOpenDocReader.ReadFromStream] Node \"office:body\" not found.");
    const Node* spreadsheet = body->FindChild("office:spreadsheet");
    if (!spreadsheet)
      throw ESpreadsheetReader(
          "[TsSpreadOpenDocReader.ReadFromStream] Node \"office:spreadsheet\" not found.");
    if (!handler.documentRead) ReadDocumentStart(root, spreadsheet);
  }

  part.clear();
  if (archive.Extract("settings.xml", part)) {
    platform::xml::Document doc = platform::xml::Parse(part);
    const Node* root = doc.DocumentElement();
    ReadSettings(root ? root->FindChild("office:settings") : nullptr);
  }
  TsWorkbook* book = Book();
  TsWorksheet* active =
      FActiveSheetName.empty() ? book->GetWorksheetByIndex(0) : book->GetWorksheetByName(FActiveSheetName);
  book->SelectSheet(active);
}

void RegisterOpenDocFormat() {
  static const TsSpreadWriterClassInfo writer{"TsSpreadOpenDocWriter"};
  sfidOpenDocument =
      RegisterSpreadFormat(sfOpenDocument, SpreadReaderClass<TsSpreadOpenDocReader>("TsSpreadOpenDocReader"),
                           &writer, "OpenDocument", "ODS", {".ods"});
}
