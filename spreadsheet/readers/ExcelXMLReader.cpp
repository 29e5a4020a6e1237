/*
 * Reads an Excel 2003 XML workbook into the workbook's sheets, cells, styles and page layout.
 * ReadFromStream parses the document with a parser that streams the children of each Table to
 * TableStreamer, so the rows of a sheet are stored while the rest is still being parsed;
 * everything before that table (styles, sheets named so far, the sheet's earlier elements) is read
 * from the partial tree first. FWalk holds how far sheet creation and worksheet reading have got,
 * so the streamed pass and the later walk over the finished tree resume where the other stopped
 * instead of reading anything twice. Styles are read once into FStyles, found by ID through
 * FStyleByName, and turned into workbook formats only when a column, row or cell uses them. Text
 * of tables whose children were streamed away is kept in FStrayText so that TextOf still sees the
 * whole element text.
 */
#include "spreadsheet/readers/ExcelXMLReader.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/Stream.h"
#include "platform/xml/Document.h"
#include "platform/xml/Parser.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/HTMLAnalyzer.h"
#include "spreadsheet/NumFormatList.h"
#include "spreadsheet/NumFormatRender.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/PaperSize.h"
#include "spreadsheet/ReadObserver.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadRecords.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/ExcelFormats.h"

using platform::xml::Node;

// Holds sfidUnknown until RegisterExcelXMLFormat stores the id the format registry hands out.
int32_t sfidExcelXML = sfidUnknown;

namespace {

// Cuts at the first colon only: "ss:Index" gives "Index", "Index" comes back whole, and "a:b:c"
// gives "b:c".
std::string_view LocalName(std::string_view name) {
  size_t p = name.find(':');
  return p == std::string_view::npos ? name : name.substr(p + 1);
}

// A null node or a non-element is never a match, so callers can pass the result of Child or Parent
// without checking it first.
bool Is(const Node* node, std::string_view local) {
  return node && node->IsElement() && LocalName(node->Name()) == local;
}

// Attribute by local name: "ss:Index", "x:Index" and "Index" are the same attribute.
const platform::xml::Attribute* FindAttr(const Node* node, std::string_view local) {
  if (!node) return nullptr;
  // The first attribute in document order whose local name matches wins, so of "ss:Index" and
  // "Index" on one element only the earlier one is seen.
  for (const auto& a : node->Attributes())
    if (LocalName(a.name) == local) return &a;
  return nullptr;
}

// A missing attribute and an empty one both give an empty string; callers that must tell them
// apart use HasAttr.
std::string Attr(const Node* node, std::string_view local) {
  const auto* a = FindAttr(node, local);
  return a ? std::string(a->value) : std::string();
}

bool HasAttr(const Node* node, std::string_view local) {
  return FindAttr(node, local) != nullptr;
}

// Only the first element child with that local name is returned; text and comment children are
// passed over, and a null parent gives null.
const Node* Child(const Node* node, std::string_view local) {
  if (!node) return nullptr;
  for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
    if (Is(c, local)) return c;
  return nullptr;
}

// Empty text is refused before conversion, and infinities and NaN are refused after it, so the
// range checks at the call sites only ever see finite numbers.
bool FloatOf(const std::string& text, double& v, const TFormatSettings& fs) {
  return !text.empty() && TryStrToFloat(text, v, fs) && std::isfinite(v);
}

// A 1-based index attribute as a 0-based position, raising on a non-integer; positions below 0
// stay at 0 so that later arithmetic never wraps.
uint32_t IndexAttr(const std::string& text) {
  int v = platform::rtl::StrToInt(text);
  // For example "1" gives 0 and "3" gives 2, while "0" and "-5" both give 0.
  return v < 1 ? 0u : static_cast<uint32_t>(v - 1);
}

void SetBorder(TsCellFormat& fmt, const Node* border) {
  // The side's position in this table is both the bit set in Border and the index into
  // BorderStyles, so the order must match the format record's sides.
  static const char* const positions[] = {"Top", "Left", "Right", "Bottom", "DiagonalRight", "DiagonalLeft"};
  std::string pos = Attr(border, "Position");
  int b = -1;
  for (int i = 0; i < 6; ++i)
    if (pos == positions[i]) b = i;
  if (b < 0) return; // no known side: nothing to draw
  // The side is marked as drawn before its style is decided, so an unknown LineStyle or weight
  // keeps the style the record already held (from the parent style or the initial record).
  fmt.Include(uffBorder);
  fmt.Border |= Bit(static_cast<uint32_t>(b));
  std::string color = Attr(border, "Color");
  fmt.BorderStyles[b].Color = color.empty() ? 0 : HTMLColorStrToColor(color);
  std::string ls = Attr(border, "LineStyle");
  std::string w = Attr(border, "Weight");
  TsLineStyle& style = fmt.BorderStyles[b].LineStyle;
  // A continuous line picks thin, medium or thick from the weights "1", "2" and "3", and hair when
  // no weight is given; any other weight leaves the style untouched. Dashed kinds switch to their
  // medium variant only for weight "2".
  if (ls == "Continuous") {
    if (w == "1")
      style = lsThin;
    else if (w == "2")
      style = lsMedium;
    else if (w == "3")
      style = lsThick;
    else if (w.empty())
      style = lsHair;
  } else if (ls == "Double")
    style = lsDouble;
  else if (ls == "Dot")
    style = lsDotted;
  else if (ls == "Dash")
    style = w == "2" ? lsMediumDash : lsDashed;
  else if (ls == "DashDot")
    style = w == "2" ? lsMediumDashDot : lsDashDot;
  else if (ls == "DashDotDot")
    style = w == "2" ? lsMediumDashDotDot : lsDashDotDot;
  else if (ls == "SlantDashDot")
    style = lsSlantDashDot;
}

void SetFill(TsCellFormat& fmt, const Node* interior) {
  // Without a Pattern attribute the fill inherited from the parent style stays as it was.
  if (!HasAttr(interior, "Pattern")) return;
  // The matched position is cast straight to TsFillStyle, so this table follows the order of that
  // enumeration.
  static const char* const patterns[] = {"",
                                         "Solid",
                                         "Gray75",
                                         "Gray50",
                                         "Gray25",
                                         "Gray125",
                                         "Gray0625",
                                         "HorzStripe",
                                         "VertStripe",
                                         "DiagStripe",
                                         "ReverseDiagStripe",
                                         "ThinHorzStripe",
                                         "ThinVertStripe",
                                         "ThinDiagStripe",
                                         "ThinReverseDiagStripe",
                                         "DiagCross",
                                         "ThinDiagCross",
                                         "ThickDiagCross",
                                         "ThinHorzCross"};
  std::string name = Attr(interior, "Pattern");
  int found = -1;
  for (int i = 0; i < 19; ++i)
    if (name == patterns[i]) found = i;
  if (found < 0) return;
  // Missing colours fall back to black for the pattern and white for the background.
  bool hasFg = HasAttr(interior, "PatternColor"), hasBg = HasAttr(interior, "Color");
  fmt.Background.Style = static_cast<TsFillStyle>(found);
  fmt.Background.FgColor = hasFg ? HTMLColorStrToColor(Attr(interior, "PatternColor")) : 0;
  fmt.Background.BgColor = hasBg ? HTMLColorStrToColor(Attr(interior, "Color")) : 0xFFFFFF;
  // A solid fill shows one colour, so both are made equal: PatternColor wins when both are
  // present, and Color is copied into the pattern colour when it stands alone.
  if (found == fsSolidFill) {
    if (hasFg)
      fmt.Background.BgColor = fmt.Background.FgColor;
    else if (hasBg)
      fmt.Background.FgColor = fmt.Background.BgColor;
  }
  fmt.Include(uffBackground);
}

// The element and everything after it at its level, written back as markup for the rich-text
// parser.
void RebuildHTML(const Node* node, std::string& out) {
  for (; node; node = node->NextSibling()) {
    // Text is appended as the tree holds it, and attribute names keep their prefixes, so the
    // rich-text parser sees tags such as "html:B" as written.
    if (node->Type() == platform::xml::NodeType::Text) {
      out += node->Value();
    } else if (node->IsElement()) {
      out += '<';
      out += node->Name();
      for (const auto& a : node->Attributes()) {
        out += ' ';
        out += a.name;
        out += "=\"";
        out += a.value;
        out += '"';
      }
      out += '>';
      // An element with no children is written as an opening tag only; one with children gets its
      // content and a closing tag, so the nesting of the formatted runs is kept.
      if (node->FirstChild()) {
        RebuildHTML(node->FirstChild(), out);
        out += "</";
        out += node->Name();
        out += '>';
      }
    }
  }
}

// The restriction that an Allow... element of the sheet options lifts; 0 for other names.
TsWorksheetProtections AllowedAction(std::string_view name) {
  // The whole table is searched for each name; a result of 0 makes the caller's else-if chain fall
  // through to the other option names.
  static constexpr std::pair<std::string_view, TsWorksheetProtections> actions[] = {
      {"AllowFormatCells", spFormatCells},
      {"AllowSizeCols", spFormatColumns},
      {"AllowSizeRows", spFormatRows},
      {"AllowInsertCols", spInsertColumns},
      {"AllowInsertRows", spInsertRows},
      {"AllowInsertHyperlinks", spInsertHyperlinks},
      {"AllowDeleteCols", spDeleteColumns},
      {"AllowDeleteRows", spDeleteRows},
      {"AllowSort", spSort}};
  for (const auto& [n, bit] : actions)
    if (n == name) return bit;
  return 0;
}

} // namespace

// An Excel 2003 XML workbook names its namespace, or at least its Workbook root, near the start.
// Recognising it claims the file for this reader, so that a damaged workbook fails with this
// reader's message instead of being imported line by line as text. UTF-16 text is probed with
// its zero bytes dropped.
bool TsSpreadExcelXMLReader::CheckFileFormat(TStream& stream) {
  // Only the first 64 KiB are probed; the markers are expected near the start.
  std::string block = ReadStreamHead(stream, 65536);
  // A byte-order mark in either byte order marks UTF-16, whose ASCII characters match the markers
  // once the zero bytes are removed.
  bool utf16 = block.size() >= 2 &&
               ((block[0] == '\xFF' && block[1] == '\xFE') || (block[0] == '\xFE' && block[1] == '\xFF'));
  if (utf16)
    block.erase(std::remove(block.begin(), block.end(), '\0'), block.end());
  else if (block.find('\0') != std::string::npos)
    return false;
  // Any one of the namespace, an unprefixed Workbook tag or a prefixed one is enough.
  return block.find("urn:schemas-microsoft-com:office:spreadsheet") != std::string::npos ||
         block.find("<Workbook") != std::string::npos || block.find(":Workbook") != std::string::npos;
}

// Numbers in attributes are written with a point and a comma whatever the workbook's locale, so
// they are converted with these fixed settings and not with the workbook's.
TsSpreadExcelXMLReader::TsSpreadExcelXMLReader(TsBasicWorkbook* workbook) : TsSpreadXMLReader(workbook) {
  FPointSettings = DefaultFormatSettings();
  FPointSettings.DecimalSeparator = '.';
  FPointSettings.ThousandSeparator = ',';
  // The sheet limits of the format: positions at or beyond them are skipped or clipped by the
  // reading code.
  FLimitations.MaxRowCount = 1048576;
  FLimitations.MaxColCount = 16384;
}

// The reader is only used with a full workbook, whose sheet, style and font calls the reading code
// needs.
TsWorkbook* TsSpreadExcelXMLReader::Book() const {
  return static_cast<TsWorkbook*>(FWorkbook);
}

void TsSpreadExcelXMLReader::AddBuiltinNumFormats() {
  // The cells of this format use the workbook's number-format list; file formats would follow
  // the built-in ones at 164.
  AddBuiltinBiffFormats(NumFormatList, FWorkbook->FormatSettings, 163);
}

namespace {

// The sibling after the last one handled, or the parent's first child.
const Node* After(const Node* last, const Node* parent) {
  // The parent is only dereferenced when nothing has been handled yet, and must not be null then.
  return last ? last->NextSibling() : parent->FirstChild();
}

// A Table whose rows make a sheet: a child of a Worksheet that is a child of the document
// element.
bool IsSheetTable(const Node& table) {
  const Node* ws = table.Parent();
  const Node* root = ws ? ws->Parent() : nullptr;
  // The Worksheet's parent must itself be the document element, i.e. a direct child of the
  // Document node; a Table nested anywhere else does not count.
  return Is(ws, "Worksheet") && root && root->Parent() &&
         root->Parent()->Type() == platform::xml::NodeType::Document;
}

} // namespace

// Hands the rows and columns of each sheet's Table to the reader as they are parsed. At the
// start of a table everything before it is complete in the tree: the styles, the sheets named
// so far and the elements of the sheet that precede the table, which are read first so that
// the workbook changes in document order.
class TsSpreadExcelXMLReader::TableStreamer : public platform::xml::StreamHandler {
public:
  explicit TableStreamer(TsSpreadExcelXMLReader& reader) : R(reader) {}

  // The current table is cleared first, so items of a table that is refused below are never taken
  // as rows of an earlier one.
  void OnContainerStart(const Node& table) override {
    current = nullptr;
    if (stop) return;
    const Node* parent = table.Parent();
    if (parent && parent->Type() == platform::xml::NodeType::Document) {
      // The document element itself is a Table: nothing here can be streamed.
      stop = domNeeded = true;
      return;
    }
    if (!IsSheetTable(table)) return; // its text is kept for the elements around it
    // The styles are read at most once per pass, from the document element (the Worksheet's
    // parent), before any sheet table needs them.
    if (!R.FStylesRead) {
      const Node* styles = Child(parent->Parent(), "Styles");
      if (!styles) {
        // The styles come later (or never): this pass only looks for them.
        stop = stylesNeeded = true;
        return;
      }
      R.ReadStyles(styles);
      R.FStylesRead = true;
    }
    // Sheets named up to and including this Worksheet are created, then the elements of this and
    // earlier worksheets that precede the table are read, so the workbook changes in document
    // order.
    R.CreateSheets(parent);
    R.ReadWorksheets(&table);
    // The row and column counters start afresh for each table; the Sheet is null for a nameless
    // worksheet, and its rows are then passed over.
    state = TTableState{R.FWalk.Sheet};
    current = &table;
  }

  // Items of the sheet table go to ReadTableItem one by one; items of any other streamed Table
  // keep only their text, for TextOf, since the tree loses them.
  void OnItem(const Node& table, const Node& item, std::size_t) override {
    if (stop) return;
    if (&table == current) {
      if (state.Sheet) R.ReadTableItem(&item, state);
    } else if (item.Type() != platform::xml::NodeType::Comment) {
      R.AppendText(&item, R.FStrayText[&table]);
    }
  }

  // Items that arrive after the end belong to no table being read.
  void OnContainerEnd(const Node&) override { current = nullptr; }

  // Once set, later tables and items are ignored, while the parser still builds the tree that
  // ReadPass returns.
  bool stop = false;
  // Set when the document element is a Table: the caller parses the whole document into a tree
  // instead.
  bool domNeeded = false;
  // Set when a sheet table comes before any Styles element: ReadPass takes the styles from the
  // finished tree and parses again.
  bool stylesNeeded = false;

private:
  TsSpreadExcelXMLReader& R;
  const Node* current = nullptr; // the sheet table being read
  // The counters of the table being streamed, carried from one OnItem call to the next.
  TTableState state;
};

bool TsSpreadExcelXMLReader::ReadPass(TStream& stream, platform::xml::Document& doc) {
  stream.SetPosition(0);
  // Each pass starts with an empty walk and no stray text, so a second pass does not resume where
  // the first stopped.
  FWalk = TWalk{};
  FStrayText.clear();
  TableStreamer streamer(*this);
  platform::xml::ParseOptions options;
  // Only Table elements written with no prefix or with "ss" are streamed; a Table with another
  // prefix stays in the tree and is read later by ReadTable.
  options.streamContainers = {"Table", "ss:Table"};
  platform::xml::Parser parser(options, &streamer);
  FeedXML(parser, stream, Book()->ReadObserver);
  // The returned tree lacks the children of the streamed tables; their text survives only in
  // FStrayText.
  doc = parser.Finish();
  if (streamer.domNeeded) return false;
  // The recursion runs at most once: with FStylesRead set, OnContainerStart no longer looks for
  // styles and cannot ask for them again.
  if (streamer.stylesNeeded) {
    // Nothing has been read yet: take the styles from this tree and read the sheets anew.
    const Node* root = doc.DocumentElement();
    ReadStyles(root ? Child(root, "Styles") : nullptr);
    FStylesRead = true;
    return ReadPass(stream, doc);
  }
  return true;
}

void TsSpreadExcelXMLReader::ReadFromStream(TStream& stream, const std::string&, TsStreamParams) {
  // Styles are per read: a reader used twice reads the second file's styles anew.
  FStylesRead = false;
  platform::xml::Document doc;
  // The fallback parses the whole document into a tree with the walk reset, so every sheet is
  // created and read from the tree below.
  if (!ReadPass(stream, doc)) {
    FWalk = TWalk{};
    FStrayText.clear();
    stream.SetPosition(0);
    ReadXMLStream(doc, stream, Book()->ReadObserver);
  }
  // Whichever path ran, the rest is read from the tree: the sheets not created yet, the worksheet
  // elements after the last streamed table, and the workbook settings last, once every sheet the
  // ActiveSheet index can point at exists.
  const Node* root = doc.DocumentElement();
  if (!root) return;
  FWalk.Root = root;
  if (!FStylesRead) ReadStyles(Child(root, "Styles"));
  FStylesRead = true;
  CreateSheets(nullptr);
  ReadWorksheets(nullptr);
  ReadExcelWorkbook(Child(root, "ExcelWorkbook"));
}

// Each Style starts from the initial record or from a copy of its parent; the parent must be
// defined earlier, since a later one is not found yet and the initial record is used.
void TsSpreadExcelXMLReader::ReadStyles(const Node* styles) {
  if (!styles) return;
  TsWorkbook* book = Book();
  for (const Node* s = styles->FirstChild(); s; s = s->NextSibling()) {
    if (!Is(s, "Style")) continue;
    TsCellFormat fmt;
    InitFormatRecord(fmt);
    int parent = StyleIndex(s, "Parent");
    if (parent >= 0) fmt = *std::as_const(FStyles).Items(parent);
    // The name is set after the parent is copied so that the copy does not keep the parent's ID.
    fmt.Name = Attr(s, "ID");
    for (const Node* e = s->FirstChild(); e; e = e->NextSibling()) {
      if (!e->IsElement()) continue;
      std::string_view n = LocalName(e->Name());
      // A known Vertical or Horizontal value replaces the inherited alignment; an unknown
      // non-empty one, for example "Justify", removes it, and an absent one keeps it.
      if (n == "Alignment") {
        std::string v = Attr(e, "Vertical");
        if (v == "Top" || v == "Center" || v == "Bottom") {
          fmt.VertAlignment = v == "Top" ? vaTop : v == "Center" ? vaCenter : vaBottom;
          fmt.Include(uffVertAlign);
        } else if (!v.empty()) {
          fmt.Exclude(uffVertAlign);
        }
        std::string h = Attr(e, "Horizontal");
        if (h == "Left" || h == "Center" || h == "Right") {
          fmt.HorAlignment = h == "Left" ? haLeft : h == "Center" ? haCenter : haRight;
          fmt.Include(uffHorAlign);
        } else if (!h.empty()) {
          fmt.Exclude(uffHorAlign);
        }
        std::string r = Attr(e, "Rotate");
        // Only "90" and "-90" are taken; VerticalText is checked afterwards, so stacked text wins
        // when both are given.
        if (r == "90" || r == "-90") {
          fmt.TextRotation = r == "90" ? rt90DegreeCounterClockwiseRotation : rt90DegreeClockwiseRotation;
          fmt.Include(uffTextRotation);
        }
        if (HasAttr(e, "VerticalText")) {
          fmt.TextRotation = rtStacked;
          fmt.Include(uffTextRotation);
        }
        // Word wrap can only be switched on here; an inherited wrap stays when WrapText is "0".
        if (Attr(e, "WrapText") == "1") fmt.Include(uffWordWrap);
        // Any ReadingOrder marks the direction as set, but only the two known values change
        // BiDiMode; others keep the inherited one.
        if (HasAttr(e, "ReadingOrder")) {
          std::string ro = Attr(e, "ReadingOrder");
          if (ro == "RightToLeft")
            fmt.BiDiMode = bdRTL;
          else if (ro == "LeftToRight")
            fmt.BiDiMode = bdLTR;
          fmt.Include(uffBiDi);
        }
      } else if (n == "Borders") {
        // Each Border sets only its own side; sides not listed keep what the parent style gave
        // them.
        for (const Node* b = e->FirstChild(); b; b = b->NextSibling())
          if (Is(b, "Border")) SetBorder(fmt, b);
      } else if (n == "Interior") {
        SetFill(fmt, e);
      } else if (n == "Font") {
        // Missing font attributes come from the workbook's default font, not from the parent
        // style's font; sizes outside (0, 10000) points fall back to the default size.
        const TsFont* def = book->GetDefaultFont();
        std::string name = HasAttr(e, "FontName") ? Attr(e, "FontName") : def->FontName;
        double size = def->Size;
        double v = 0;
        if (FloatOf(Attr(e, "Size"), v, FPointSettings) && v > 0 && v < 1e4) size = v;
        TsColor color = HasAttr(e, "Color") ? HTMLColorStrToColor(Attr(e, "Color")) : def->Color;
        TsFontStyles st = 0;
        if (Attr(e, "Bold") == "1") st |= fssBold;
        if (Attr(e, "Italic") == "1") st |= fssItalic;
        if (Attr(e, "StrikeThrough") == "1") st |= fssStrikeOut;
        // Any Underline value, whatever its text, gives an underlined font.
        if (HasAttr(e, "Underline")) st |= fssUnderline;
        fmt.FontIndex = book->AddFont(name, static_cast<float>(size), st, color, fpNormal);
        fmt.Include(uffFont);
      } else if (n == "NumberFormat") {
        std::string f = Attr(e, "Format");
        // An empty or General format keeps whatever number format the parent gave, and `continue`
        // moves on to the next child element of the style.
        if (f.empty() || f == "General") continue;
        std::string str;
        TsNumberFormat kind = nfGeneral;
        // The named formats are built from the workbook's own format settings, with two decimals
        // except Scientific; any other text is used as the format string, with its kind left as
        // general.
        if (f == "Standard")
          kind = nfFixedTh, str = BuildNumberFormatString(kind, book->FormatSettings, 2);
        else if (f == "Fixed")
          kind = nfFixed, str = BuildNumberFormatString(kind, book->FormatSettings, 2);
        else if (f == "Percent")
          kind = nfPercentage, str = BuildNumberFormatString(kind, book->FormatSettings, 2);
        else if (f == "Scientific")
          kind = nfExp, str = BuildNumberFormatString(kind, book->FormatSettings, -1);
        else if (f == "Short Date")
          kind = nfShortDate, str = BuildDateTimeFormatString(kind, book->FormatSettings);
        else if (f == "Short Time")
          kind = nfShortTime, str = BuildDateTimeFormatString(kind, book->FormatSettings);
        else
          str = f;
        if (str.empty()) continue;
        fmt.NumberFormatIndex = book->AddNumberFormat(str);
        fmt.NumberFormatStr = str;
        fmt.NumberFormat = kind;
        fmt.Include(uffNumberFormat);
      } else if (n == "Protection") {
        // Only a record whose protection differs from the plain locked state counts as a
        // protection format; for example Protected="0" alone clears the lock and is included.
        if (Attr(e, "Protected") == "0") fmt.Protection &= ~Bit(cpLockCell);
        if (Attr(e, "HideFormula") == "1") fmt.Protection |= Bit(cpHideFormulas);
        if (fmt.Protection != Bit(cpLockCell)) fmt.Include(uffProtection);
      }
    }
    // The first style of a name is the one found by it.
    FStyleByName.emplace(fmt.Name, FStyles.Add(fmt));
  }
}

// Gives -1 both for a missing attribute and for an ID that no style read so far carries; callers
// then leave the format alone.
int TsSpreadExcelXMLReader::StyleIndex(const Node* node, std::string_view attr) const {
  const auto* a = FindAttr(node, attr);
  if (!a) return -1;
  auto it = FStyleByName.find(std::string(a->value));
  return it == FStyleByName.end() ? -1 : it->second;
}

// Sheets are created in document order up to the Worksheet `upTo` (all of them for nullptr).
// A duplicate or invalid name fails the read.
void TsSpreadExcelXMLReader::CreateSheets(const Node* upTo) {
  TsWorkbook* book = Book();
  // During streaming the root is taken from the Worksheet's parent; after the pass, ReadFromStream
  // has already set it.
  if (!FWalk.Root && upTo) FWalk.Root = upTo->Parent();
  // Resuming after LastCreated adds each Worksheet exactly once across the streamed calls and the
  // final one; a nameless Worksheet creates no sheet.
  for (const Node* w = After(FWalk.LastCreated, FWalk.Root); w; w = w->NextSibling()) {
    FWalk.LastCreated = w;
    if (Is(w, "Worksheet")) {
      std::string name = Attr(w, "Name");
      if (!name.empty()) book->AddWorksheet(name, false);
    }
    // The Worksheet `upTo` itself is created before the loop stops.
    if (w == upTo) break;
  }
}

// Reads the Worksheet elements from where the last call stopped up to the sheet table
// `stopTable`, whose rows are then streamed (to the end of the document for nullptr).
void TsSpreadExcelXMLReader::ReadWorksheets(const Node* stopTable) {
  TsWorkbook* book = Book();
  for (;;) {
    if (!FWalk.Worksheet) {
      const Node* w = After(FWalk.LastRead, FWalk.Root);
      // Siblings that are not Worksheet elements, such as Styles or ExcelWorkbook, are passed over
      // and recorded as read.
      while (w && !Is(w, "Worksheet")) {
        FWalk.LastRead = w;
        w = w->NextSibling();
      }
      if (!w) return;
      FWalk.Worksheet = w;
      FWalk.LastChild = nullptr;
      std::string name = Attr(w, "Name");
      // Without a name there is no sheet to fill.
      FWalk.Sheet = name.empty() ? nullptr : book->GetWorksheetByName(name);
      if (FWalk.Sheet) {
        FWorksheet = FWalk.Sheet;
        // Only the value "1" protects the sheet; the details of the protection come from its
        // options.
        if (Attr(w, "Protected") == "1") FWalk.Sheet->Protect(true);
      }
    }
    for (const Node* c = After(FWalk.LastChild, FWalk.Worksheet); c; c = c->NextSibling()) {
      // LastChild is recorded before the stop check, so the next call resumes after the streamed
      // table instead of reading it again from the tree.
      FWalk.LastChild = c;
      if (c == stopTable) return;
      // The children of a nameless worksheet are still walked, so LastChild advances and the walk
      // can continue past it.
      if (!FWalk.Sheet || !c->IsElement()) continue;
      std::string_view n = LocalName(c->Name());
      if (n == "Table")
        ReadTable(c, FWalk.Sheet);
      else if (n == "WorksheetOptions")
        ReadWorksheetOptions(c, FWalk.Sheet);
      else if (n == "Names")
        ReadNames(c, FWalk.Sheet);
      else if (n == "PageBreaks")
        ReadPageBreaks(c, FWalk.Sheet);
    }
    // The worksheet is finished; the next pass of the outer loop looks for the Worksheet after it.
    FWalk.LastRead = FWalk.Worksheet;
    FWalk.Worksheet = nullptr;
  }
}

// A table that was not streamed (its rows are in the tree): the same steps, child by child.
void TsSpreadExcelXMLReader::ReadTable(const Node* table, TsWorksheet* sheet) {
  // A table read from the tree gets its own counters, as a streamed one does.
  TTableState state{sheet};
  for (const Node* e = table->FirstChild(); e; e = e->NextSibling())
    ReadTableItem(e, state);
}

// One child of a Table, in document order: a Column moves the column counter, a Row the row
// counter and its cells.
void TsSpreadExcelXMLReader::ReadTableItem(const Node* e, TTableState& t) {
  TsWorkbook* book = Book();
  TsCheckStillWanted(book->ReadObserver);
  TsWorksheet* sheet = t.Sheet;
  const uint32_t maxRow = FLimitations.MaxRowCount, maxCol = FLimitations.MaxColCount;
  uint64_t& row = t.Row;
  uint64_t& col = t.Col;
  double v = 0;
  // Reports a position at or beyond the limits; the message is added once per table, however many
  // cells are skipped.
  auto outside = [&](uint64_t r, uint64_t c) {
    if (r < maxRow && c < maxCol) return false;
    if (!t.LoggedOutside) book->AddErrorMsg("Cells beyond the format's row or column limit were skipped.");
    t.LoggedOutside = true;
    return true;
  };
  if (Is(e, "Column")) {
    // Any Column carrying DefaultColumnWidth sets the sheet-wide default, in points, within [0,
    // 100000).
    if (FloatOf(Attr(e, "DefaultColumnWidth"), v, FPointSettings) && v >= 0 && v < 1e5)
      sheet->WriteDefaultColWidth(static_cast<float>(v), suPoints);
    int idx = 0;
    // A missing or non-integer Index keeps the running counter, so a Column without Index
    // describes the column after the previous one; Index="1" gives column 0.
    if (platform::rtl::TryStrToInt(Attr(e, "Index"), idx)) col = idx < 1 ? 0 : static_cast<uint64_t>(idx - 1);
    // A column beyond the limit writes nothing but still moves the counter.
    if (col < maxCol) {
      uint32_t c32 = static_cast<uint32_t>(col);
      if (FloatOf(Attr(e, "Width"), v, FPointSettings) && v >= 0 && v < 1e5)
        sheet->WriteColWidth(c32, static_cast<float>(v), suPoints, cwtCustom);
      if (int st = StyleIndex(e, "StyleID"); st >= 0)
        sheet->WriteColFormatIndex(c32, book->AddCellFormat(*std::as_const(FStyles).Items(st)));
      if (Attr(e, "Hidden") == "1") sheet->HideCol(c32);
    }
    ++col;
  } else if (Is(e, "Row")) {
    if (FloatOf(Attr(e, "DefaultRowHeight"), v, FPointSettings) && v >= 0 && v < 1e5)
      sheet->WriteDefaultRowHeight(static_cast<float>(v), suPoints);
    // Unlike the Column index, a non-integer Row or Cell index raises through IndexAttr; for
    // example Index="5" gives row 4.
    if (const auto* a = FindAttr(e, "Index")) row = IndexAttr(std::string(a->value));
    // The row's height, hiding and style are only written inside the limit, but its cells are
    // still checked one by one so that the limit message is reported.
    bool rowInside = row < maxRow;
    if (rowInside) {
      uint32_t r32 = static_cast<uint32_t>(row);
      if (FloatOf(Attr(e, "Height"), v, FPointSettings) && v >= 0 && v < 1e5)
        sheet->WriteRowHeight(r32, static_cast<float>(v), suPoints,
                              Attr(e, "AutoFitHeight") == "1" ? rhtAuto : rhtCustom);
      if (Attr(e, "Hidden") == "1") sheet->HideRow(r32);
      if (int st = StyleIndex(e, "StyleID"); st >= 0)
        sheet->WriteRowFormatIndex(r32, book->AddCellFormat(*std::as_const(FStyles).Items(st)));
    }
    // Each row starts at column 0; a Cell without Index takes the column after the previous cell
    // and its merge.
    col = 0;
    for (const Node* c = e->FirstChild(); c; c = c->NextSibling()) {
      if (!Is(c, "Cell")) continue;
      if (const auto* a = FindAttr(c, "Index")) col = IndexAttr(std::string(a->value));
      if (!outside(row, col)) ReadCell(c, sheet, static_cast<uint32_t>(row), static_cast<uint32_t>(col));
      // The next cell follows a merged range, not its first column.
      int across = platform::rtl::StrToIntDef(Attr(c, "MergeAcross"), 0);
      // For example a cell at column 0 with MergeAcross="2" moves the counter to 3, so the next
      // cell without an Index lands in column D; a negative MergeAcross counts as 0.
      col += 1 + static_cast<uint64_t>(std::max(across, 0));
    }
    // The counters are 64-bit, so stepping past the limits never wraps back into the sheet.
    ++row;
  }
}

// The text is a calendar date and time, not an Excel serial: it needs none of the serial
// corrections for Excel's phantom 29 February 1900 (applying one would move 1 March 1900 to
// 28 February), so the cell's format does not change the value.
double TsSpreadExcelXMLReader::ConvertDateTime(const std::string& text) const {
  // The first ten characters are read as the date and, after the separator at position 10, the
  // rest as the time of day, which is added as a fraction of a day; text of eleven characters or
  // less gives the date alone. Both use the default format settings, not the workbook's.
  double value = ScanDateTime("yyyy-mm-dd", text.substr(0, 10), DefaultFormatSettings());
  if (text.size() > 11) value += ScanDateTime("hh:nn:ss.zzz", text.substr(11), DefaultFormatSettings());
  return value;
}

// The element's text as the whole document held it, including that of Table elements whose
// children were streamed away.
std::string TsSpreadExcelXMLReader::TextOf(const Node* node) const {
  // With no table streamed, the tree is complete and its own text content is the answer.
  if (FStrayText.empty()) return node->TextContent();
  std::string out;
  AppendText(node, out);
  return out;
}

// A node with recorded stray text contributes that text in place of its missing children; text and
// CDATA nodes give their value, other nodes the text of their children.
void TsSpreadExcelXMLReader::AppendText(const Node* node, std::string& out) const {
  auto stray = FStrayText.find(node);
  if (stray != FStrayText.end()) {
    out += stray->second;
  } else if (node->Type() == platform::xml::NodeType::Text ||
             node->Type() == platform::xml::NodeType::CData) {
    out += node->Value();
  } else {
    for (const Node* c = node->FirstChild(); c; c = c->NextSibling())
      AppendText(c, out);
  }
}

void TsSpreadExcelXMLReader::ReadCell(const Node* node, TsWorksheet* sheet, uint32_t row, uint32_t col) {
  if (!Is(node, "Cell")) throw ESpreadsheetReader("[ReadCell] \"Cell\" node expected.");
  TsWorkbook* book = Book();
  TCell* cell;
  // In virtual mode the data goes into the one reusable VirtualCell and reaches the workbook only
  // through OnReadCellData; without that handler the cell is skipped entirely, and merges,
  // hyperlinks and comments are never written.
  if (FIsVirtualMode) {
    if (!book->OnReadCellData) return;
    InitCell(sheet, row, col, VirtualCell);
    cell = &VirtualCell;
  } else {
    cell = sheet->AddCell(row, col);
  }
  // The font of the cell's style, or the default, is the base for the rich-text runs below.
  const TsFont* font = book->GetDefaultFont();
  // A cell without StyleID gets format 0; an unknown StyleID leaves the format that AddCell gave
  // the cell.
  if (!HasAttr(node, "StyleID")) {
    cell->FormatIndex = 0;
  } else if (int st = StyleIndex(node, "StyleID"); st >= 0) {
    const TsCellFormat& style = *std::as_const(FStyles).Items(st);
    cell->FormatIndex = book->AddCellFormat(style);
    if (style.Uses(uffFont)) font = book->GetFont(style.FontIndex);
  }
  int across = std::max(platform::rtl::StrToIntDef(Attr(node, "MergeAcross"), 0), 0);
  int down = std::max(platform::rtl::StrToIntDef(Attr(node, "MergeDown"), 0), 0);
  if ((across >= 1 || down >= 1) && !FIsVirtualMode) {
    // The merged range is clipped at the sheet's last row and column; for example MergeDown="10"
    // on row 1048570 ends the range at row 1048575.
    uint64_t r2 = std::min<uint64_t>(uint64_t(row) + uint64_t(down), FLimitations.MaxRowCount - 1);
    uint64_t c2 = std::min<uint64_t>(uint64_t(col) + uint64_t(across), FLimitations.MaxColCount - 1);
    sheet->MergeCells(row, col, static_cast<uint32_t>(r2), static_cast<uint32_t>(c2));
  }
  // A formula that fails becomes a workbook message and the cell still receives its value; running
  // out of memory is passed on.
  if (const auto* formula = FindAttr(node, "Formula")) {
    try {
      sheet->WriteFormula(cell, std::string(formula->value), false, true);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const Exception& ex) {
      book->AddErrorMsg(ex.what());
    }
  }
  if (const auto* href = FindAttr(node, "HRef"); href && !FIsVirtualMode)
    sheet->WriteHyperlink(cell, std::string(href->value), Attr(node, "HRefScreenTip"));
  // A cell with no child content is written as a blank.
  if (!node->FirstChild()) {
    sheet->WriteBlank(cell);
  } else {
    // Formulas stay locked while the values are written and are unlocked on both the normal path
    // and the exception path.
    book->LockFormulas();
    try {
      for (const Node* d = node->FirstChild(); d; d = d->NextSibling()) {
        if (!d->IsElement()) continue;
        std::string_view n = LocalName(d->Name());
        if (n == "Data") {
          std::string value = TextOf(d);
          std::string type = Attr(d, "Type");
          if (type == "String") {
            sheet->WriteText(cell, value);
          } else if (type == "Number") {
            double number = 0;
            // Named non-finite values are tried first; every other number is converted with the
            // point-separator settings.
            if (!TryNonFiniteNumber(value, number)) number = StrToFloat(value, FPointSettings);
            sheet->WriteNumber(cell, number);
          } else if (type == "DateTime") {
            sheet->WriteDateTime(cell, ConvertDateTime(value));
          } else if (type == "Boolean") {
            // Only "1" and "0" are booleans; other texts leave the cell without a value.
            if (value == "1")
              sheet->WriteBoolValue(cell, true);
            else if (value == "0")
              sheet->WriteBoolValue(cell, false);
          } else if (type == "Error") {
            TsErrorValue err{};
            // Only an error text the library recognises is stored; others leave the cell without a
            // value.
            if (!value.empty() && TryStrToErrorValue(value, err)) sheet->WriteErrorValue(cell, err);
          }
          // Formatted text: the data element holds html: markup.
          if (d->Name() == "ss:Data" && type == "String" && d->FirstChild() &&
              (d->FirstChild()->IsElement() || d->FirstChild()->NextSibling())) {
            std::string html, plain;
            RebuildHTML(d, html);
            TsRichTextParams runs;
            HTMLToRichText(book, font, html, plain, runs, "html:");
            if (!runs.empty()) sheet->WriteText(cell, value, runs);
          }
        } else if (n == "Comment" && !FIsVirtualMode) {
          // The note holds the whole text of the Comment element, including that of all its
          // children.
          sheet->WriteComment(cell, TextOf(d));
        }
      }
    } catch (...) {
      book->UnlockFormulas();
      throw;
    }
    book->UnlockFormulas();
  }
  // The handler sees the cell only after every write above has been made to it.
  if (FIsVirtualMode) book->OnReadCellData(book, row, col, cell);
}

void TsSpreadExcelXMLReader::ReadWorksheetOptions(const Node* node, TsWorksheet* sheet) {
  TsWorkbook* book = Book();
  TsPageLayout* pl = sheet->PageLayout.get();
  bool fit = false;
  double v = 0;
  for (const Node* e = node->FirstChild(); e; e = e->NextSibling()) {
    if (!e->IsElement()) continue;
    std::string_view n = LocalName(e->Name());
    // The element's whole text is computed once and used by the options whose value is their
    // content.
    std::string text = TextOf(e);
    if (n == "PageSetup" && pl) {
      for (const Node* p = e->FirstChild(); p; p = p->NextSibling()) {
        if (Is(p, "Layout")) {
          if (Attr(p, "Orientation") == "Landscape") pl->Orientation = spoLandscape;
          if (Attr(p, "CenterHorizontal") == "1") pl->Options |= 1u << poHorCentered;
          if (Attr(p, "CenterVertical") == "1") pl->Options |= 1u << poVertCentered;
          int start = 0;
          if (platform::rtl::TryStrToInt(Attr(p, "StartPageNumber"), start)) pl->SetStartPageNumber(start);
        } else if (Is(p, "Header") || Is(p, "Footer")) {
          bool header = Is(p, "Header");
          // Margins are given in inches and stored in millimetres: 0.75 gives 19.05.
          if (FloatOf(Attr(p, "Margin"), v, FPointSettings))
            (header ? pl->HeaderMargin : pl->FooterMargin) = v * 25.4;
          std::string data = Attr(p, "Data");
          // The same Data text is stored at each of the three indices of the header or footer.
          for (int i = 0; i < 3; ++i)
            header ? pl->SetHeaders(i, data) : pl->SetFooters(i, data);
        } else if (Is(p, "PageMargins")) {
          if (FloatOf(Attr(p, "Bottom"), v, FPointSettings)) pl->BottomMargin = v * 25.4;
          if (FloatOf(Attr(p, "Top"), v, FPointSettings)) pl->TopMargin = v * 25.4;
          if (FloatOf(Attr(p, "Left"), v, FPointSettings)) pl->LeftMargin = v * 25.4;
          if (FloatOf(Attr(p, "Right"), v, FPointSettings)) pl->RightMargin = v * 25.4;
        }
      }
    } else if (n == "FitToPage" && pl) {
      fit = true;
      pl->Options |= 1u << poFitPages;
    } else if (n == "Print" && pl) {
      for (const Node* p = e->FirstChild(); p; p = p->NextSibling()) {
        if (!p->IsElement()) continue;
        std::string_view pn = LocalName(p->Name());
        std::string ptext = TextOf(p);
        int iv = 0;
        // Only the sizes, scale and fit counts need an integer; the flags are set by their mere
        // presence, and CommentsLayout by its text.
        bool isInt = platform::rtl::TryStrToInt(ptext, iv);
        if (pn == "PaperSizeIndex" && isInt)
          PaperSizeOfCode(iv, pl->PageWidth, pl->PageHeight);
        else if (pn == "FitHeight" && isInt)
          pl->FitHeightToPages = iv;
        else if (pn == "FitWidth" && isInt)
          pl->FitWidthToPages = iv;
        else if (pn == "Scale" && isInt)
          pl->ScalingFactor = iv;
        else if (pn == "Gridlines")
          pl->Options |= 1u << poPrintGridLines;
        else if (pn == "RowColHeadings")
          pl->Options |= 1u << poPrintHeaders;
        else if (pn == "LeftToRight")
          pl->Options |= 1u << poPrintPagesByRows;
        else if (pn == "BlackAndWhite")
          pl->Options |= 1u << poMonochrome;
        else if (pn == "DraftQuality")
          pl->Options |= 1u << poDraftQuality;
        else if (pn == "CommentsLayout" && ptext == "SheetEnd")
          pl->Options |= 1u << poCommentsAtEnd;
        else if (pn == "CommentsLayout" && ptext == "InPlace")
          pl->Options |= 1u << poPrintCellComments;
      }
    } else if (n == "Selected") {
      book->SelectSheet(sheet);
    } else if (n == "Panes") {
      // The pane settings start from the current active cell, treating the value meaning none as
      // 0; when there are several Pane elements the last one given wins.
      uint32_t r = sheet->ActiveCellRow == 0xFFFFFFFFu ? 0 : sheet->ActiveCellRow;
      uint32_t c = sheet->ActiveCellCol == 0xFFFFFFFFu ? 0 : sheet->ActiveCellCol;
      for (const Node* p = e->FirstChild(); p; p = p->NextSibling()) {
        if (!Is(p, "Pane")) continue;
        int iv = 0;
        if (platform::rtl::TryStrToInt(Child(p, "ActiveRow") ? TextOf(Child(p, "ActiveRow")) : "", iv) &&
            iv >= 0)
          r = static_cast<uint32_t>(iv);
        if (platform::rtl::TryStrToInt(Child(p, "ActiveCol") ? TextOf(Child(p, "ActiveCol")) : "", iv) &&
            iv >= 0)
          c = static_cast<uint32_t>(iv);
      }
      sheet->SelectCell(r, c);
    } else if (n == "FreezePanes") {
      // Only the flag is set here; the split positions come from TopRowBottomPane and
      // LeftColumnRightPane.
      sheet->Options |= soHasFrozenPanes;
    } else if (n == "TopRowBottomPane" || n == "LeftColumnRightPane") {
      int iv = 0;
      if (platform::rtl::TryStrToInt(text, iv) && iv >= 0)
        (n == "TopRowBottomPane" ? sheet->TopPaneHeight : sheet->LeftPaneWidth) = static_cast<uint32_t>(iv);
    } else if (n == "DoNotDisplayGridlines") {
      sheet->Options &= ~soShowGridLines;
    } else if (n == "DoNotDisplayHeadings") {
      sheet->Options &= ~soShowHeaders;
    } else if (n == "Zoom") {
      // The zoom is a percentage: "150" gives a factor of 1.5; zero or negative values are
      // ignored.
      if (FloatOf(text, v, FPointSettings) && v > 0) sheet->SetZoomFactor(v / 100.0);
    } else if (n == "Visible") {
      if (text == "SheetHidden") sheet->Options |= soHidden;
    } else if (TsWorksheetProtections allowed = AllowedAction(n)) {
      sheet->Protection &= ~allowed;
    } else if (n == "ProtectObjects") {
      // Excel writes this element to say that objects stay editable.
      if (text == "False")
        sheet->Protection &= ~spObjects;
      else
        sheet->Protection |= spObjects;
    } else if (n == "EnableSelection") {
      // NoSelection forbids selecting any cell and Unlocked forbids locked cells only; other
      // values change nothing.
      if (text == "NoSelection")
        sheet->Protection |= spSelectLockedCells | spSelectUnlockedCells;
      else if (text == "Unlocked")
        sheet->Protection |= spSelectLockedCells;
    }
  }
  // Applied after the loop so that FitWidth and FitHeight from Print are seen whatever their
  // order; a count left at 0 becomes one page.
  if (fit && pl) {
    pl->ScalingFactor = 100;
    pl->Options |= 1u << poFitPages;
    if (pl->FitWidthToPages == 0) pl->FitWidthToPages = 1;
    if (pl->FitHeightToPages == 0) pl->FitHeightToPages = 1;
  }
}

void TsSpreadExcelXMLReader::ReadNames(const Node* node, TsWorksheet* sheet) {
  TsPageLayout* pl = sheet->PageLayout.get();
  // Both names handled here set page-layout values, so a sheet without a page layout skips them.
  if (!pl) return;
  for (const Node* e = node->FirstChild(); e; e = e->NextSibling()) {
    if (!Is(e, "NamedRange")) continue;
    std::string name = Attr(e, "Name"), refers = Attr(e, "RefersTo");
    if (name == "Print_Area") {
      size_t start = 0;
      while (start <= refers.size()) {
        size_t comma = refers.find(',', start);
        std::string part =
            refers.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Each comma-separated part may start with "=", which is dropped before parsing.
        if (!part.empty() && part[0] == '=') part.erase(0, 1);
        std::string sheet1, sheet2;
        uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        TsRelFlags flags = 0;
        size_t bang = part.rfind('!');
        std::string local = bang == std::string::npos ? part : part.substr(bang + 1);
        // Excel writes these ranges in R1C1 notation; A1 is accepted as well.
        if (!ParseSheetCellRangeString_R1C1(part, 0, 0, sheet1, sheet2, r1, c1, r2, c2, flags) &&
            !ParseCellRangeString(local, r1, c1, r2, c2)) {
          Book()->AddErrorMsg("Invalid print range.");
          // An invalid part stops the rest of the list; ranges added before it are kept.
          break;
        }
        pl->AddPrintRange(r1, c1, r2, c2);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (name == "Print_Titles") {
      size_t comma = refers.find(',');
      // Up to two parts are taken, split at the first comma; each may name rows ("R") or columns
      // ("C").
      std::string parts[2] = {refers.substr(0, comma),
                              comma == std::string::npos ? "" : refers.substr(comma + 1)};
      for (std::string part : parts) {
        size_t bang = part.rfind('!');
        if (bang != std::string::npos) part.erase(0, bang + 1);
        if (part.empty() || (part[0] != 'R' && part[0] != 'C')) continue;
        char kind = part[0];
        size_t colon = part.find(':');
        std::string a = part.substr(1, colon == std::string::npos ? std::string::npos : colon - 1);
        std::string b = a;
        // "R1:R3" gives rows 0 to 2, and "R2" alone, or a second half starting with the other
        // letter, gives the single row 1.
        if (colon != std::string::npos && colon + 1 < part.size() && part[colon + 1] == kind)
          b = part.substr(colon + 2);
        int first = 0, last = 0;
        // Non-integer or non-positive numbers, such as "$1", skip the part without a message.
        if (!platform::rtl::TryStrToInt(a, first) || !platform::rtl::TryStrToInt(b, last) || first < 1 ||
            last < 1)
          continue;
        if (kind == 'R')
          pl->SetRepeatedRows(uint32_t(first - 1), uint32_t(last - 1));
        else
          pl->SetRepeatedCols(uint32_t(first - 1), uint32_t(last - 1));
      }
    }
  }
}

// Break numbers are used as given, without the 1-based shift of the Index attributes; negative,
// non-integer and out-of-limit ones are skipped.
void TsSpreadExcelXMLReader::ReadPageBreaks(const Node* node, TsWorksheet* sheet) {
  for (const Node* group = node->FirstChild(); group; group = group->NextSibling()) {
    bool rows = Is(group, "RowBreaks");
    if (!rows && !Is(group, "ColBreaks")) continue;
    for (const Node* br = group->FirstChild(); br; br = br->NextSibling()) {
      if (!Is(br, rows ? "RowBreak" : "ColBreak")) continue;
      const Node* at = Child(br, rows ? "Row" : "Column");
      int n = 0;
      if (!at || !platform::rtl::TryStrToInt(TextOf(at), n) || n < 0) continue;
      if (rows && uint32_t(n) < FLimitations.MaxRowCount) sheet->AddPageBreakToRow(uint32_t(n));
      if (!rows && uint32_t(n) < FLimitations.MaxColCount) sheet->AddPageBreakToCol(uint32_t(n));
    }
  }
}

// Read after every sheet exists, so that ActiveSheet can select any of them.
void TsSpreadExcelXMLReader::ReadExcelWorkbook(const Node* node) {
  if (!node) return;
  TsWorkbook* book = Book();
  for (const Node* e = node->FirstChild(); e; e = e->NextSibling()) {
    if (!e->IsElement()) continue;
    std::string_view n = LocalName(e->Name());
    std::string text = TextOf(e);
    int iv = 0;
    if (n == "ActiveSheet" && platform::rtl::TryStrToInt(text, iv)) {
      book->SelectSheet(book->GetWorksheetByIndex(iv));
    } else if (n == "ProtectStructure" && text == "True") {
      book->Protection |= 1u << 1;
    } else if (n == "ProtectWindows" && text == "True") {
      book->Protection |= 1u << 2;
    }
  }
}

// The writer is registered by class name only, with ".xml" as the extension; the id returned is
// kept in sfidExcelXML.
void RegisterExcelXMLFormat() {
  static const TsSpreadWriterClassInfo writer{"TsSpreadExcelXMLWriter"};
  sfidExcelXML =
      RegisterSpreadFormat(sfExcelXML, SpreadReaderClass<TsSpreadExcelXMLReader>("TsSpreadExcelXMLReader"),
                           &writer, "Excel XP/2003 XML", "ExcelXML", {".xml"});
}
