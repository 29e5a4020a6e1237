#include "spreadsheet/readers/ODSReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "platform/xml/Parser.h"
#include "platform/zip/UnzipToStream.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

using platform::xml::Node;
using platform::xml::NodeType;

int32_t sfidOpenDocument = sfidUnknown;

namespace {

// A repeat or span attribute: absent or malformed counts as def; huge values are cut to what
// 64-bit position arithmetic can take without wrapping.
uint64_t CountAttr(const Node* node, std::string_view name, uint64_t def) {
  const auto* a = node->FindAttribute(name);
  if (!a) return def;
  int64_t v = 0;
  if (!platform::rtl::TryStrToInt64(a->value, v)) return def;
  if (v < 0) return 0;
  return std::min<uint64_t>(static_cast<uint64_t>(v), uint64_t(1) << 40);
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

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

// The paragraphs of a cell or comment, joined with CR LF.
std::string ParagraphsText(const Node* node, std::string* href) {
  std::string text;
  bool first = true;
  for (const Node* p = node->FirstChild(); p; p = p->NextSibling()) {
    if (!p->IsElement() || p->Name() != "text:p") continue;
    if (!first) text += "\r\n";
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

  void OnContainerStart(const Node& table) override {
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

  void OnItem(const Node&, const Node& item, std::size_t) override {
    if (R.FWorksheet) R.ReadTableItem(item);
  }

  void OnContainerEnd(const Node& table) override {
    if (R.FWorksheet) R.EndTable(table, contentStyles);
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
  FLimitations.MaxRowCount = 1048576;
  FLimitations.MaxColCount = 1024;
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
  NumFormatList.Add("N0:");
}

void TsSpreadOpenDocReader::ReadBooleanStyles(const Node* styles) {
  if (!styles) return;
  std::unordered_set<std::string> dataStyles;
  for (const Node* c = styles->FirstChild(); c; c = c->NextSibling())
    if (c->IsElement() && c->Name() == "number:boolean-style")
      dataStyles.emplace(c->AttributeValue("style:name"));
  for (const Node* c = styles->FirstChild(); c; c = c->NextSibling())
    if (c->IsElement() && c->Name() == "style:style" &&
        dataStyles.count(std::string(c->AttributeValue("style:data-style-name"))))
      FBoolStyles.emplace(c->AttributeValue("style:name"));
}

void TsSpreadOpenDocReader::ReadDateMode(const Node* spreadsheet) {
  std::string nullDate = "1899-12-30";
  if (const Node* calc = spreadsheet->FindChild("table:calculation-settings"))
    if (const Node* nd = calc->FindChild("table:null-date"))
      nullDate = std::string(nd->AttributeValue("table:date-value"));
  if (nullDate == "1899-12-30")
    FDateOffset = 0;
  else if (nullDate == "1900-01-01")
    FDateOffset = 2;
  else if (nullDate == "1904-01-01")
    FDateOffset = 1462;
  else
    throw ESpreadsheetReader("Spreadsheet file corrupt: cannot handle null-date format " + nullDate);
}

double TsSpreadOpenDocReader::DateValue(const std::string& raw) const {
  std::string text = raw;
  for (char& c : text)
    if (c == 'T' || c == 't') c = ' ';
  size_t dot = text.find('.', 1);
  if (dot != std::string::npos) text.resize(dot);
  TFormatSettings fs = DefaultFormatSettings();
  fs.ShortDateFormat = "yyyy-mm-dd";
  fs.DateSeparator = '-';
  fs.LongTimeFormat = "hh:nn:ss";
  fs.TimeSeparator = ':';
  double value = StrToDateTime(text, fs) + FDateOffset;
  if (value - FDateOffset < 1) value -= FDateOffset;
  return value;
}

double TsSpreadOpenDocReader::TimeValue(const std::string& text, bool addOffset) const {
  if (text.compare(0, 2, "PT") != 0) return 0;
  size_t h = text.find('H'), m = text.find('M'), s = text.find('S');
  int64_t hours = 0, minutes = 0;
  double seconds = 0;
  if (h != std::string::npos) platform::rtl::TryStrToInt64(text.substr(2, h - 2), hours);
  size_t afterH = h == std::string::npos ? 2 : h + 1;
  if (m != std::string::npos && (h == std::string::npos || m > h))
    platform::rtl::TryStrToInt64(text.substr(afterH, m - afterH), minutes);
  size_t afterM = m == std::string::npos ? afterH : m + 1;
  if (s != std::string::npos && s >= afterM)
    TryStrToFloat(text.substr(afterM, s - afterM), seconds, FPointFormatSettings);
  int64_t days = hours / 24;
  hours %= 24;
  double value = static_cast<double>(days) +
                 (static_cast<double>(hours) + (static_cast<double>(minutes) + seconds / 60) / 60) / 24;
  if (addOffset && days != 0) value += FDateOffset;
  return value;
}

void TsSpreadOpenDocReader::WriteValue(TCell* cell, const Node* node) {
  TsWorksheet* sheet = FWorksheet;
  std::string type(node->AttributeValue("office:value-type"));
  bool formula = !node->AttributeValue("table:formula").empty();
  if (formula && node->AttributeValue("calcext:value-type") == "error") {
    // A formula that failed keeps its error text as the stored result.
    TsErrorValue err{};
    std::string text = ParagraphsText(node, nullptr);
    if (TryStrToErrorValue(text, err) && !text.empty())
      sheet->WriteErrorValue(cell, err);
    else
      sheet->WriteText(cell, text);
    return;
  }
  std::string_view formulaText = node->AttributeValue("table:formula");
  if (formula && (node->AttributeValue("calcext:value-type") == "boolean" || formulaText == "of:=TRUE()" ||
                  formulaText == "of:=FALSE()")) {
    // Logical results are stored as numbers (LibreOffice writes a typed-in TRUE as =TRUE()).
    std::string v(node->AttributeValue("office:value"));
    double d = 0;
    sheet->WriteBoolValue(cell, LowerAscii(node->AttributeValue("office:boolean-value")) == "true" ||
                                    (TryStrToFloat(v, d, FPointFormatSettings) && d != 0));
    return;
  }
  if (type == "string") {
    std::string href;
    std::string text;
    const auto* sv = node->FindAttribute("office:string-value");
    if (sv && formula)
      text = std::string(sv->value);
    else
      text = ParagraphsText(node, &href);
    sheet->WriteText(cell, text);
    if (!href.empty()) {
      if (href.compare(0, 3, "../") == 0) href.erase(0, 3);
      sheet->WriteHyperlink(cell, href);
    }
  } else if (type == "float" || type == "percentage" || type == "currency") {
    std::string v(node->AttributeValue("office:value"));
    double d = 0;
    if (!FBoolStyles.empty() && FBoolStyles.count(std::string(node->AttributeValue("table:style-name"))) &&
        TryStrToFloat(v, d, FPointFormatSettings))
      sheet->WriteBoolValue(cell, d != 0); // a number shown as TRUE or FALSE
    else if (LowerAscii(v) == "1.#inf")
      sheet->WriteNumber(cell, std::numeric_limits<double>::infinity());
    else
      sheet->WriteNumber(cell, StrToFloat(v, FPointFormatSettings));
  } else if (type == "date") {
    sheet->WriteDateTimeWithFormat(cell, DateValue(std::string(node->AttributeValue("office:date-value"))),
                                   nfGeneral);
  } else if (type == "time") {
    sheet->WriteDateTimeWithFormat(
        cell, TimeValue(std::string(node->AttributeValue("office:time-value")), true), nfGeneral);
  } else if (type == "boolean") {
    sheet->WriteBoolValue(cell, LowerAscii(node->AttributeValue("office:boolean-value")) == "true");
  }
}

uint32_t TsSpreadOpenDocReader::ReadCell(const Node* node, uint32_t, uint32_t col, int) {
  uint64_t k = CountAttr(node, "table:number-columns-repeated", 1);
  if (node->Name() == "table:covered-table-cell")
    return static_cast<uint32_t>(std::min<uint64_t>(k, 1u << 30));
  TsWorksheet* sheet = FWorksheet;
  TsWorkbook* book = Book();
  bool hasValue = node->FindAttribute("office:value-type") != nullptr;
  const Node* annotation = node->FindChild("office:annotation");
  uint64_t spanCols = CountAttr(node, "table:number-columns-spanned", 1);
  uint64_t spanRows = CountAttr(node, "table:number-rows-spanned", 1);
  bool merged = spanCols > 1 || spanRows > 1;
  if (!hasValue && !annotation && !merged) return static_cast<uint32_t>(std::min<uint64_t>(k, 1u << 30));
  if (FRow > RowLimit() || col > ColLimit()) {
    if (!FLoggedOutside) book->AddErrorMsg("Cells beyond the format's row or column limit were skipped.");
    FLoggedOutside = true;
    return static_cast<uint32_t>(std::min<uint64_t>(k, 1u << 30));
  }
  uint32_t row = static_cast<uint32_t>(FRow);
  TCell* cell;
  if (FIsVirtualMode) {
    InitCell(sheet, row, col, VirtualCell);
    cell = &VirtualCell;
  } else {
    cell = sheet->AddCell(row, col);
  }
  if (hasValue) WriteValue(cell, node);
  if (FIsVirtualMode) {
    if (book->OnReadCellData) book->OnReadCellData(book, row, col, cell);
    return static_cast<uint32_t>(std::min<uint64_t>(k, 1u << 30));
  }
  if (annotation) {
    std::string comment;
    bool first = true;
    for (const Node* p = annotation->FirstChild(); p; p = p->NextSibling()) {
      if (!p->IsElement() || p->Name() != "text:p") continue;
      if (!first) comment += "\n";
      first = false;
      AppendParagraphText(p, comment, nullptr);
    }
    sheet->WriteComment(cell, comment);
  }
  if (merged) {
    uint64_t r2 = std::min<uint64_t>(FRow + spanRows - 1, FLimitations.MaxRowCount - 1);
    uint64_t c2 = std::min<uint64_t>(uint64_t(col) + spanCols - 1, FLimitations.MaxColCount - 1);
    sheet->MergeCells(row, col, static_cast<uint32_t>(r2), static_cast<uint32_t>(c2));
  }
  // A repeated cell stands for equal neighbours; copies stop at the column limit and the budget.
  if (k > 1 && !merged && cell->ContentType != cctEmpty) {
    uint64_t copies = std::min<uint64_t>(k - 1, uint64_t(ColLimit()) - col);
    if (!book->TakeCellBudget(copies)) {
      book->AddErrorMsg("Repeated cells beyond the cell budget were skipped.");
      copies = 0;
    }
    for (uint64_t i = 1; i <= copies; ++i)
      sheet->CopyCell(cell, sheet->AddCell(row, col + static_cast<uint32_t>(i)));
  }
  return static_cast<uint32_t>(std::min<uint64_t>(k, 1u << 30));
}

void TsSpreadOpenDocReader::ReadRow(const Node* row, bool) {
  TsWorksheet* sheet = FWorksheet;
  TsWorkbook* book = Book();
  uint64_t col = 0;
  bool any = false;
  for (const Node* c = row->FirstChild(); c; c = c->NextSibling()) {
    if (!c->IsElement()) continue;
    if (c->Name() != "table:table-cell" && c->Name() != "table:covered-table-cell") continue;
    if (col > ColLimit()) {
      // Only empty filler can follow; anything else is reported once.
      if (c->FindAttribute("office:value-type") && !FLoggedOutside) {
        book->AddErrorMsg("Cells beyond the format's row or column limit were skipped.");
        FLoggedOutside = true;
      }
      continue;
    }
    uint32_t before = static_cast<uint32_t>(sheet->Cells.Count());
    col += ReadCell(c, static_cast<uint32_t>(std::min<uint64_t>(FRow, 0xFFFFFFFFu)),
                    static_cast<uint32_t>(col), 0);
    any = any || sheet->Cells.Count() != before;
  }
  uint64_t m = CountAttr(row, "table:number-rows-repeated", 1);
  bool hidden = row->AttributeValue("table:visibility") == "collapse";
  if (FRow <= RowLimit()) {
    uint32_t r = static_cast<uint32_t>(FRow);
    if (hidden && FRow + m < RowLimit())
      for (uint64_t i = 0; i < m; ++i)
        sheet->HideRow(r + static_cast<uint32_t>(i));
    // Equal rows are stored once with a repeat count; their cells stand for every copy.
    if (any && m > 1 && !FIsVirtualMode) {
      uint64_t copies = std::min<uint64_t>(m - 1, uint64_t(RowLimit()) - FRow);
      std::vector<TCell*> source;
      // Merged cells are not repeated: their range already covers the rows below.
      for (TCell* cell = sheet->FindNextCellInRow(r, 0); cell;
           cell = sheet->FindNextCellInRow(r, cell->Col)) {
        if (!(cell->Flags & cfMerged)) source.push_back(cell);
        if (cell->Col == 0xFFFFFFFFu) break;
      }
      if (TCell* first = sheet->FindCell(r, 0); first && !(first->Flags & cfMerged))
        source.insert(source.begin(), first);
      if (!book->TakeCellBudget(copies * source.size())) {
        book->AddErrorMsg("Repeated cells beyond the cell budget were skipped.");
        copies = 0;
      }
      for (uint64_t i = 1; i <= copies; ++i)
        for (TCell* cell : source)
          sheet->CopyCell(cell, sheet->AddCell(r + static_cast<uint32_t>(i), cell->Col));
    }
  }
  FRow += m;
}

void TsSpreadOpenDocReader::ReadColumns(const Node*) {}

void TsSpreadOpenDocReader::ApplyTableStyle(TsWorksheet*, const std::string&) {}

void TsSpreadOpenDocReader::ApplyColWidths() {}

void TsSpreadOpenDocReader::ReadDocumentStart(const Node* root, const Node* spreadsheet) {
  const Node* styles = root ? root->FindChild("office:automatic-styles") : nullptr;
  if (root) ReadFontFaces(root->FindChild("office:font-face-decls"));
  ReadNumFormats(styles);
  ReadStyles(styles);
  ReadBooleanStyles(styles);
  ReadDocumentProtection(spreadsheet);
  ReadDateMode(spreadsheet);
}

void TsSpreadOpenDocReader::BeginTable(const Node& table, const std::string& name) {
  // Each table gets its own sheet, also when two tables share a name.
  FWorksheet = Book()->AddWorksheet(name, true);
  FTableStyleName = std::string(table.AttributeValue("table:style-name"));
  FRow = 0;
  FLoggedOutside = false;
  FFirstBodyRow = true;
  FHasHeaderRows = false;
  FColumnFormats.clear();
  FColumnList.clear();
  FColumnByCol.clear();
  FColumnCounter = 0;
  FRepeatedColFirst = FRepeatedColLast = FRepeatedRowFirst = FRepeatedRowLast = -1;
  ReadSheetProtection(&table, FWorksheet);
}

void TsSpreadOpenDocReader::ReadTableItem(const Node& item) {
  std::string_view n = item.Name();
  if (n == "table:table-source") {
    // A table linked from another document keeps its sheet but none of its cached rows.
    FWorksheet = nullptr;
  } else if (n == "table:shapes") {
    ReadShapes(&item);
  } else if (n == "table:table-column" || n == "table:table-header-columns" || n == "table:table-columns" ||
             n == "table:table-column-group") {
    ReadColumns(&item);
  } else if (n == "table:table-row") {
    ReadRow(&item, true);
  } else if (n == "table:table-header-rows" || n == "table:table-row-group" || n == "table:table-rows") {
    bool header = n == "table:table-header-rows";
    for (const Node* c = item.FirstChild(); c; c = c->NextSibling())
      if (c->IsElement()) ReadTableItem(*c);
    (void)header;
  }
}

void TsSpreadOpenDocReader::EndTable(const Node& table, const Node* contentStyles) {
  TsWorksheet* sheet = FWorksheet;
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
}

void TsSpreadOpenDocReader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  std::string package;
  stream.SetPosition(0);
  char buf[65536];
  for (;;) {
    int64_t n = stream.Read(buf, sizeof buf);
    if (n <= 0) break;
    package.append(buf, static_cast<size_t>(n));
  }
  ReadPictures(package);

  std::string part;
  if (UnzipToStream(package, "styles.xml", part)) {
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

  if (!UnzipToStream(package, "content.xml", part))
    throw ESpreadsheetReader("Defective internal structure of ods file.");
  {
    OdsTableHandler handler(*this);
    platform::xml::ParseOptions options;
    options.streamContainers = {"table:table"};
    platform::xml::Parser parser(options, &handler);
    // Fed in pieces: the parser's buffer then stays small however large the part is.
    constexpr size_t piece = 1 << 16;
    for (size_t at = 0; at < part.size(); at += piece)
      parser.Feed(std::string_view(part).substr(at, piece));
    std::string().swap(part);
    platform::xml::Document doc = parser.Finish();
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

  if (UnzipToStream(package, "settings.xml", part)) {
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
