// Page layouts, master pages, headers, footers and print ranges of an OpenDocument package.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/xml/Node.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/SpreadNumUtils.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSCommon.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;
using platform::xml::NodeType;

// Fills the sections of a header or footer from its markup: regions select the section,
// paragraphs are separated by new lines, spans pick one of the reader's text-style fonts, and
// field elements become the field codes.
class TsSpreadOpenDocHeaderFooterParser : public TsHeaderFooterParser {
public:
  // fontsByStyle: the positions of the fonts in fontList by lower-case text style name (the first
  // of a name).
  TsSpreadOpenDocHeaderFooterParser(const Node* firstNode, TsHeaderFooterFontList* fontList,
                                    const TsHeaderFooterFont* defaultFont,
                                    const std::unordered_map<std::string, int>& fontsByStyle);
  // While the constructor's parse runs, the font of each element is the one chosen by the current
  // span's text style (-1 when none was found), not a new font. Afterwards, the base class's
  // handling applies.
  int AddCurrentFont() override;
  // While FReading is set, this walks the nodes from FNode instead of parsing a composed text
  // string. Otherwise the base class parses as usual.
  void Parse() override;

private:
  void ReadParagraph(const Node* paragraph);
  void AddNodeElement(const Node* node);
  // AddElement within the bounds below; text beyond the text budget is cut.
  void Add(TsHeaderFooterToken token);
  void AddText(std::string_view text);

  // Set by the constructor before it calls Parse. The Parse and AddCurrentFont overrides take the
  // markup path only while it is true.
  bool FReading = false;
  const Node* FNode = nullptr;
  // Points to the caller's map, so that map must outlive the parser.
  const std::unordered_map<std::string, int>* FFontsByStyle = nullptr;
  // The index into the font list for the text now being added; -1 when no span style matched.
  int32_t FCurrSpanFont = -1;
  // Every element can repeat a font name in the composed text, so the elements of one header or
  // footer and the bytes of its texts are bounded: far beyond any real header, but the composed
  // text cannot grow without bound from hostile markup.
  size_t FElementsLeft = 4096;
  // Bytes of text still allowed; AddText subtracts what it stores.
  size_t FTextLeft = 65536;
};

namespace {

// Font names of header and footer styles are written into every font change of the composed
// text; a bound on them keeps that text linear in the size of the markup.
constexpr size_t MaxHeaderFooterFontName = 255;

// Stored in FontClass so that fonts created by the base class are XML header/footer fonts.
std::unique_ptr<TsHeaderFooterFont> NewXMLHeaderFooterFont() {
  return std::make_unique<TXMLHeaderFooterFont>();
}

// A copy of an attribute value, for callers that keep, compare or change it as a std::string.
std::string Attr(const Node* node, std::string_view name) {
  return std::string(node->AttributeValue(name));
}

// Goes through points. For example, a length that converts to 72 points gives 72 × 25.4 / 72 =
// 25.4 mm.
double LengthMM(const std::string& text) {
  return HTMLLengthStrToPts(text) * ods::PtsToMillimetres;
}

// Out-of-range values stick to the nearest bound. For example, 5e9 becomes 2147483647.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The file name of a link without its folders.
std::string FileNameOf(std::string_view href) {
  // Both slash kinds count as folder separators: "Pictures/a.png" and "Pictures\a.png" both give
  // "a.png". A link with no separator is returned whole.
  size_t p = href.find_last_of("/\\");
  return std::string(p == std::string_view::npos ? href : href.substr(p + 1));
}

// Skips text and other non-element children. A null node or one without element children gives
// null.
const Node* FirstElement(const Node* node) {
  for (const Node* c = node ? node->FirstChild() : nullptr; c; c = c->NextSibling())
    if (c->IsElement()) return c;
  return nullptr;
}

// Cuts at a character boundary so that the result stays valid UTF-8.
std::string CutUtf8(std::string s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  size_t n = maxBytes;
  // Steps back while the byte at n is a UTF-8 continuation byte (10xxxxxx), so the cut lands on
  // the first byte of a character. For example, "aé" is 61 C3 A9; with maxBytes 2, s[2] = A9 is a
  // continuation byte, so n becomes 1 and the result is "a".
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
    --n;
  s.resize(n);
  return s;
}

// CDATA sections count as text, just like plain text nodes.
bool IsText(const Node* node) {
  return node->Type() == NodeType::Text || node->Type() == NodeType::CData;
}

} // namespace

// ---- header/footer parser -------------------------------------------------------------------

TsSpreadOpenDocHeaderFooterParser::TsSpreadOpenDocHeaderFooterParser(
    const Node* firstNode, TsHeaderFooterFontList* fontList, const TsHeaderFooterFont* defaultFont,
    const std::unordered_map<std::string, int>& fontsByStyle)
    : TsHeaderFooterParser() {
  // Parse runs inside the constructor, so these fields must be set before it. When construction
  // ends, the elements are collected and BuildHeaderFooter can compose them.
  FReading = true;
  FNode = firstNode;
  FFontsByStyle = &fontsByStyle;
  FontList = fontList;
  DefaultFont = defaultFont;
  FontClass = NewXMLHeaderFooterFont;
  Parse();
}

int TsSpreadOpenDocHeaderFooterParser::AddCurrentFont() {
  if (FReading) return FCurrSpanFont;
  return TsHeaderFooterParser::AddCurrentFont();
}

void TsSpreadOpenDocHeaderFooterParser::Parse() {
  if (!FReading) {
    TsHeaderFooterParser::Parse();
    return;
  }
  // Set again here, so that fonts created while reading are XML fonts even if the factory was
  // changed after construction.
  FontClass = NewXMLHeaderFooterFont;
  // Paragraphs that stand directly in the header element (no regions) belong to the header
  // element itself: the second and later ones start a new line.
  bool firstDirectParagraph = true;
  // Walks FNode and its siblings. A region element switches CurrSection, and then the paragraphs
  // among its children are read into that section. Other elements' paragraph children go into
  // whichever section is current.
  for (const Node* node = FNode; node; node = node->NextSibling()) {
    if (!node->IsElement()) continue;
    std::string_view name = node->Name();
    if (name == "style:region-left")
      CurrSection = hfsLeft;
    else if (name == "style:region-center")
      CurrSection = hfsCenter;
    else if (name == "style:region-right")
      CurrSection = hfsRight;
    // A paragraph directly under the header element is read in place. Its new line depends only on
    // earlier direct paragraphs, not on regions.
    if (name == "text:p") {
      if (!firstDirectParagraph) Add(hftNewLine);
      firstDirectParagraph = false;
      ReadParagraph(node);
      continue;
    }
    // Resets for each element, so new lines go only between paragraphs of one region. For example,
    // two paragraphs in region-left give text, new line, text, and region-center then starts
    // without a new line.
    bool firstParagraph = true;
    for (const Node* p = node->FirstChild(); p; p = p->NextSibling()) {
      if (!p->IsElement() || p->Name() != "text:p") continue;
      if (!firstParagraph) Add(hftNewLine);
      firstParagraph = false;
      ReadParagraph(p);
    }
  }
}

// Spans set the font for their own children. The children are read only one level deep, through
// AddNodeElement.
void TsSpreadOpenDocHeaderFooterParser::ReadParagraph(const Node* paragraph) {
  for (const Node* c = paragraph->FirstChild(); c; c = c->NextSibling()) {
    if (c->IsElement() && c->Name() == "text:span") {
      // Reset for each span, so a span with no style, or an unknown one, gets -1 rather than the
      // previous span's font.
      FCurrSpanFont = -1;
      std::string_view style = c->AttributeValue("text:style-name");
      if (!style.empty()) {
        // Lower-cased, because ReadAutomaticStyles stores the keys lower-cased; the lookup ignores
        // the case of style names.
        auto it = FFontsByStyle->find(platform::rtl::LowerCase(style));
        if (it != FFontsByStyle->end()) FCurrSpanFont = it->second;
      }
      for (const Node* s = c->FirstChild(); s; s = s->NextSibling())
        AddNodeElement(s);
    } else {
      AddNodeElement(c);
    }
  }
}

// Text becomes a text element, and known field elements become field tokens. Any other element,
// and every non-element node, adds nothing.
void TsSpreadOpenDocHeaderFooterParser::AddNodeElement(const Node* node) {
  if (IsText(node)) {
    AddText(node->Value());
    return;
  }
  if (!node->IsElement()) return;
  std::string_view name = node->Name();
  // text:c gives the count. A malformed value counts as 1, and values are held to 0..255, so "3"
  // gives three spaces and "1000" gives 255. A count of 0 adds nothing.
  if (name == "text:s") {
    // Spaces that LibreOffice stores as an element (for instance the one after a field).
    int count = 1;
    if (const auto* a = node->FindAttribute("text:c"))
      count = std::clamp(platform::rtl::StrToIntDef(a->value, 1), 0, 255);
    if (count > 0) AddText(std::string(static_cast<size_t>(count), ' '));
  } else if (name == "text:sheet-name") {
    Add(hftSheetName);
  } else if (name == "text:file-name") {
    // "full" adds the path then the file name, and "path" adds the path only. Any other value, or
    // none, adds the file name.
    std::string_view display = node->AttributeValue("text:display");
    if (display == "full") {
      Add(hftPath);
      Add(hftFileName);
    } else if (display == "path") {
      Add(hftPath);
    } else {
      Add(hftFileName);
    }
  } else if (name == "text:date") {
    Add(hftDate);
  } else if (name == "text:time") {
    Add(hftTime);
  } else if (name == "text:page-number") {
    Add(hftPage);
  } else if (name == "text:page-count") {
    Add(hftPageCount);
  }
}

// Each token costs one from FElementsLeft. Once it reaches 0, every later token is dropped without
// notice.
void TsSpreadOpenDocHeaderFooterParser::Add(TsHeaderFooterToken token) {
  if (FElementsLeft == 0) return;
  --FElementsLeft;
  AddElement(token);
}

void TsSpreadOpenDocHeaderFooterParser::AddText(std::string_view text) {
  // Empty text still passes when the text budget is spent; it adds an element with empty text.
  // Non-empty text is cut to the bytes left. For example, with 5 bytes left, "abcdefg" stores
  // "abcde" and leaves 0, so the next non-empty text is dropped.
  if (FElementsLeft == 0 || (FTextLeft == 0 && !text.empty())) return;
  PendingText = CutUtf8(std::string(text), FTextLeft);
  FTextLeft -= PendingText.size();
  Add(hftText);
}

// ---- styles.xml: page layouts and header/footer fonts ---------------------------------------

void TsSpreadOpenDocReader::ReadHeaderFooterFont(const Node* node, std::string& fontName, double& fontSize,
                                                 TsHeaderFooterFontStyles& fontStyle, uint32_t& fontColor) {
  // A null node leaves every output as it was. Otherwise fontName and fontStyle are always
  // replaced, even from absent attributes, while size and color change only when their attributes
  // are present.
  if (!node) return;
  fontName = CutUtf8(Attr(node, "style:font-name"), MaxHeaderFooterFontName);
  if (const auto* a = node->FindAttribute("fo:font-size"))
    fontSize = FontSizeToPts(std::string(a->value), fontSize);
  fontStyle = 0;
  if (node->AttributeValue("fo:font-style") == "italic") fontStyle |= 1u << hfsItalic;
  if (node->AttributeValue("fo:font-weight") == "bold") fontStyle |= 1u << hfsBold;
  // Any underline style other than "none" sets an underline. The type "double" picks the double
  // underline, and any other type picks the single one.
  if (const auto* a = node->FindAttribute("style:text-underline-style"); a && a->value != "none")
    fontStyle |= node->AttributeValue("style:text-underline-type") == "double" ? 1u << hfsDblUnderline
                                                                               : 1u << hfsUnderline;
  if (const auto* a = node->FindAttribute("style:text-line-through-style"); a && a->value != "none")
    fontStyle |= 1u << hfsStrikeout;
  if (node->AttributeValue("style:text-outline") == "true") fontStyle |= 1u << hfsOutline;
  if (const auto* a = node->FindAttribute("fo:text-shadow"); a && a->value != "none")
    fontStyle |= 1u << hfsShadow;
  std::string_view position = node->AttributeValue("style:text-position");
  // Matches by prefix, so a position such as "super 58%" sets superscript. "sub" is checked first.
  if (position.substr(0, 3) == "sub")
    fontStyle |= 1u << hfsSubscript;
  else if (position.substr(0, 5) == "super")
    fontStyle |= 1u << hfsSuperscript;
  if (const auto* a = node->FindAttribute("fo:color")) fontColor = HTMLColorStrToColor(std::string(a->value));
}

// Text styles become header/footer fonts, starting from the workbook's default font. Page layouts
// are kept only when they have page-layout-properties. The styles are read in document order, so a
// style's index is its place in FHeaderFooterFontList.
void TsSpreadOpenDocReader::ReadAutomaticStyles(const Node* styles) {
  if (!styles) return;
  std::string defName;
  // Used as the base font when the workbook has no default font: empty name, size 10, color 0.
  double defSize = 10;
  uint32_t defColor = 0;
  if (const TsFont* font = Book()->GetDefaultFont()) {
    defName = font->FontName;
    defSize = font->Size;
    defColor = font->Color;
  }
  for (const Node* node = styles->FirstChild(); node; node = node->NextSibling()) {
    if (!node->IsElement()) continue;
    std::string_view nodeName = node->Name();
    if (nodeName == "style:style" && node->AttributeValue("style:family") == "text") {
      std::string name = defName;
      double size = defSize;
      uint32_t color = defColor;
      TsHeaderFooterFontStyles style = 0;
      // The text properties are the style's first element; white space before it is no style.
      ReadHeaderFooterFont(FirstElement(node), name, size, style, color);
      auto font = std::make_unique<TXMLHeaderFooterFont>(name, size, style, color);
      font->StyleName = Attr(node, "style:name");
      // emplace keeps the first index for a name that differs only in case. Every font is still
      // appended, but later duplicates cannot be found by name.
      FHeaderFooterFontByStyle.emplace(platform::rtl::LowerCase(font->StyleName),
                                       static_cast<int>(FHeaderFooterFontList.size()));
      FHeaderFooterFontList.push_back(std::move(font));
    } else if (nodeName == "style:page-layout") {
      auto data = std::make_unique<TPageLayoutData>(Attr(node, "style:name"));
      TsPageLayout& layout = *data->PageLayout;
      bool registered = false;
      for (const Node* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (!child->IsElement()) continue;
        std::string_view childName = child->Name();
        if (childName == "style:page-layout-properties") {
          std::string_view orientation = child->AttributeValue("style:print-orientation");
          if (orientation == "landscape")
            layout.Orientation = spoLandscape;
          else if (orientation == "portrait")
            layout.Orientation = spoPortrait;
          // An absent length keeps the layout's current value.
          layout.PageWidth = ods::LengthAttrMM(child, "fo:page-width", layout.PageWidth);
          layout.PageHeight = ods::LengthAttrMM(child, "fo:page-height", layout.PageHeight);
          layout.TopMargin = ods::LengthAttrMM(child, "fo:margin-top", layout.TopMargin);
          layout.BottomMargin = ods::LengthAttrMM(child, "fo:margin-bottom", layout.BottomMargin);
          layout.LeftMargin = ods::LengthAttrMM(child, "fo:margin-left", layout.LeftMargin);
          layout.RightMargin = ods::LengthAttrMM(child, "fo:margin-right", layout.RightMargin);
          if (const auto* a = child->FindAttribute("style:scale-to")) {
            std::string s(a->value);
            if (!s.empty() && s.back() == '%') s.pop_back();
            // A trailing "%" is dropped before the number is read with point decimals. For
            // example, "85%" sets 85, and "62.5%" rounds half away from zero to 63.
            layout.SetScalingFactor(ClampToInt32(RoundHalfAwayFromZero(StrToFloat(s, FPointFormatSettings))));
          }
          if (const auto* a = child->FindAttribute("style:scale-to-X"))
            layout.SetFitWidthToPages(platform::rtl::StrToInt(a->value));
          if (const auto* a = child->FindAttribute("style:scale-to-Y"))
            layout.SetFitHeightToPages(platform::rtl::StrToInt(a->value));
          // "both" sets both flags, while "horizontal" and "vertical" set one flag and clear the
          // other. Any other value leaves both flags as they were.
          std::string_view centering = child->AttributeValue("style:table-centering");
          if (centering == "both") {
            layout.Options |= (1u << poHorCentered) | (1u << poVertCentered);
          } else if (centering == "horizontal") {
            layout.Options |= 1u << poHorCentered;
            layout.Options &= ~(1u << poVertCentered);
          } else if (centering == "vertical") {
            layout.Options |= 1u << poVertCentered;
            layout.Options &= ~(1u << poHorCentered);
          }
          // Substring tests over the attribute's word list, so "grid headers annotations" sets all
          // three flags.
          std::string_view print = child->AttributeValue("style:print");
          if (print.find("grid") != std::string_view::npos) layout.Options |= 1u << poPrintGridLines;
          if (print.find("headers") != std::string_view::npos) layout.Options |= 1u << poPrintHeaders;
          if (print.find("annotations") != std::string_view::npos)
            layout.Options |= 1u << poPrintCellComments;
          if (child->AttributeValue("style:print-page-order") == "ltr")
            layout.Options |= 1u << poPrintPagesByRows;
          // "continue" turns off the fixed start page number; any other value sets it as a number.
          if (const auto* a = child->FindAttribute("style:first-page-number")) {
            if (a->value == "continue")
              layout.Options &= ~(1u << poUseStartPageNumber);
            else
              layout.SetStartPageNumber(platform::rtl::StrToInt(a->value));
          }
          registered = true;
        } else if (childName == "style:header-style" || childName == "style:footer-style") {
          const bool header = childName == "style:header-style";
          for (const Node* hf = child->FirstChild(); hf; hf = hf->NextSibling()) {
            if (!hf->IsElement()) continue;
            if (hf->Name() == "style:header-footer-properties") {
              // The height comes from svg:height, else fo:min-height, else 0. The spacing is the
              // margin facing the page body. For example, 5 mm + 2.5 mm gives a margin of 7.5 mm;
              // ReadMasterStyles later rearranges it.
              double height = 0;
              if (const auto* a = hf->FindAttribute("svg:height"))
                height = LengthMM(std::string(a->value));
              else if (const auto* m = hf->FindAttribute("fo:min-height"))
                height = LengthMM(std::string(m->value));
              double spacing = ods::LengthAttrMM(hf, header ? "fo:margin-bottom" : "fo:margin-top", 0);
              (header ? layout.HeaderMargin : layout.FooterMargin) = height + spacing;
            }
            // A background image is found only by its file name among the workbook's embedded
            // objects, so the package's pictures must already be embedded. Images not found are
            // skipped.
            for (const Node* img = hf->FirstChild(); img; img = img->NextSibling()) {
              if (!img->IsElement() || img->Name() != "style:background-image") continue;
              std::string_view href = img->AttributeValue("xlink:href");
              if (href.empty()) continue;
              int index = Book()->FindEmbeddedObj(FileNameOf(href));
              if (index < 0) continue;
              std::string_view position = img->AttributeValue("style:position");
              // "left" anywhere in the position wins, then "right"; anything else, including no
              // position, is centered. For example, "top left" gives the left section.
              TsHeaderFooterSectionIndex section = position.find("left") != std::string_view::npos ? hfsLeft
                                                   : position.find("right") != std::string_view::npos
                                                       ? hfsRight
                                                       : hfsCenter;
              if (header)
                layout.AddHeaderImage(1, section, index);
              else
                layout.AddFooterImage(1, section, index);
            }
          }
        }
      }
      // A layout without page-layout-properties is dropped, along with any images read for it.
      if (registered) FPageLayoutList.push_back(std::move(data));
    }
  }
}

// ---- styles.xml: master pages ----------------------------------------------------------------

std::string TsSpreadOpenDocReader::ReadHeaderFooterText(const Node* node) {
  // The parser takes this font only by pointer, so it must stay alive until BuildHeaderFooter
  // returns.
  std::unique_ptr<TsHeaderFooterFont> defaultFont;
  if (const TsFont* font = Book()->GetDefaultFont())
    defaultFont = TsHeaderFooterFont::CreateFromFont(*font);
  else
    defaultFont = std::make_unique<TsHeaderFooterFont>();
  TsSpreadOpenDocHeaderFooterParser parser(node ? node->FirstChild() : nullptr, &FHeaderFooterFontList,
                                           defaultFont.get(), FHeaderFooterFontByStyle);
  return parser.BuildHeaderFooter();
}

// Each master page records the page layout it names. Its header and footer texts go into that
// layout, and the layout's margins are rearranged so that the header and footer areas lie inside
// the top and bottom margins.
void TsSpreadOpenDocReader::ReadMasterStyles(const Node* styles) {
  if (!styles) return;
  // A page layout shared by several master pages has its margins rearranged once: the header
  // (footer) area is added to the top (bottom) margin a single time.
  std::unordered_set<const TPageLayoutData*> headerMoved, footerMoved;
  // emplace keeps the first layout of a name.
  std::unordered_map<std::string, TPageLayoutData*> layouts;
  for (const auto& p : FPageLayoutList)
    layouts.emplace(p->Name, p.get());
  for (const Node* node = styles->FirstChild(); node; node = node->NextSibling()) {
    if (!node->IsElement() || node->Name() != "style:master-page") continue;
    std::string layoutName = Attr(node, "style:page-layout-name");
    auto found = layouts.find(layoutName);
    // A master page whose layout name is not registered ends the walk, so later master pages are
    // not read.
    if (found == layouts.end()) return;
    TPageLayoutData* data = found->second;
    auto master = std::make_unique<TMasterPageData>();
    master->Name = Attr(node, "style:name");
    master->PageLayoutName = layoutName;
    // The first master page of a name decides the layout that ApplyMasterPage copies.
    FLayoutOfMasterPage.emplace(master->Name, data);
    FMasterPageList.push_back(std::move(master));
    TsPageLayout& layout = *data->PageLayout;
    for (const Node* child = node->FirstChild(); child; child = child->NextSibling()) {
      if (!child->IsElement()) continue;
      std::string_view name = child->Name();
      // The "-left" variants store the second header or footer and turn on different odd and even
      // pages.
      const bool header = name == "style:header" || name == "style:header-left";
      const bool footer = name == "style:footer" || name == "style:footer-left";
      if (!header && !footer) continue;
      const bool left = name == "style:header-left" || name == "style:footer-left";
      std::string text = ReadHeaderFooterText(child);
      if (!text.empty()) {
        std::string parts[3];
        TsPageLayout::SplitHeaderFooterText(text, parts[0], parts[1], parts[2]);
        for (int s = 0; s < 3; ++s) {
          auto section = static_cast<TsHeaderFooterSectionIndex>(s);
          int32_t image = header ? layout.GetHeaderImageIndex(section) : layout.GetFooterImageIndex(section);
          // A section that has an image gets the "&G" image code before its text, so the image
          // placed while reading the page layout shows in that section.
          if (image >= 0) parts[s] = "&G" + parts[s];
        }
        text = TsPageLayout::JoinHeaderFooterText(parts[0], parts[1], parts[2]);
        if (header)
          layout.SetHeaders(left ? 2 : 1, text);
        else
          layout.SetFooters(left ? 2 : 1, text);
        if (left) layout.Options |= 1u << poDifferentOddEven;
      }
      // The text is already stored by this point. A hidden element only clears the odd/even flag
      // for left pages and skips the margin change.
      if (child->AttributeValue("style:display") == "false") {
        if (left) layout.Options &= ~(1u << poDifferentOddEven);
        continue;
      }
      if (header) {
        // The sets let each layout be rearranged once. For example, with a top margin of 20 and a
        // header area of 7.5, HeaderMargin becomes 20 and TopMargin becomes 27.5.
        if (!headerMoved.insert(data).second) continue;
        double former = layout.HeaderMargin;
        layout.HeaderMargin = layout.TopMargin;
        layout.TopMargin += former;
      } else {
        if (!footerMoved.insert(data).second) continue;
        double former = layout.FooterMargin;
        layout.FooterMargin = layout.BottomMargin;
        layout.BottomMargin += former;
      }
    }
  }
}

// ---- content.xml: a table's page layout and print ranges ------------------------------------

void TsSpreadOpenDocReader::ApplyMasterPage(const Node* contentStyles, const std::string& tableStyleName,
                                            TsPageLayout& pageLayout) {
  if (!contentStyles) return;
  // The map from table style name to master page name is rebuilt only when a different styles node
  // is passed; otherwise the cached map is reused.
  if (FTableStylesNode != contentStyles) {
    // The first style of a name decides, also when it names no master page.
    FMasterPageOfTableStyle.clear();
    for (const Node* node = contentStyles->FirstChild(); node; node = node->NextSibling())
      if (node->IsElement() && node->Name() == "style:style")
        FMasterPageOfTableStyle.emplace(Attr(node, "style:name"), Attr(node, "style:master-page-name"));
    FTableStylesNode = contentStyles;
  }
  auto style = FMasterPageOfTableStyle.find(tableStyleName);
  if (style == FMasterPageOfTableStyle.end() || style->second.empty()) return;
  // Master pages are kept only with a registered page layout, so the first of the name has one.
  auto master = FLayoutOfMasterPage.find(style->second);
  // Copies the whole layout, so the table's page layout takes all of the master page's settings.
  if (master != FLayoutOfMasterPage.end()) pageLayout.Assign(*master->second->PageLayout);
}

namespace {

// One cell reference of a print range: "Sheet1.A1", "'My sheet'.B2", "$Sheet1.$C$3" or "A1".
// Cell references hold no "." so the sheet name is everything before the last one (names may
// contain dots). The sheet name comes back without one pair of enclosing quotes and without
// the "$" of an absolute reference.
bool ParsePrintRangeCell(const std::string& text, std::string& sheetName, uint32_t& row, uint32_t& col) {
  // For example, "'My sheet'.B2" gives the sheet "My sheet" and cell "B2". "'It''s'.A1" gives
  // "It's", since doubled quotes are undone. "$Sheet1.$C$3" gives "Sheet1" and "$C$3", and "A1"
  // gives an empty sheet name.
  size_t dot = text.rfind('.');
  std::string cell = dot == std::string::npos ? text : text.substr(dot + 1);
  sheetName = dot == std::string::npos ? std::string() : text.substr(0, dot);
  if (!sheetName.empty() && sheetName[0] == '$') sheetName.erase(0, 1);
  if (sheetName.size() >= 2 && sheetName.front() == '\'' && sheetName.back() == '\'')
    sheetName = platform::rtl::ReplaceAll(sheetName.substr(1, sheetName.size() - 2), "''", "'");
  std::string ignored;
  // The cell part holds no "." after the split, so the sheet name this call finds is ignored.
  return ParseSheetCellString(cell, ignored, row, col, '.');
}

} // namespace

// Splits the attribute at spaces outside quotes. For example, "Sheet1.A1:Sheet1.C5 'My sheet'.B2"
// gives two ranges. Each range on this sheet that parses is added to the page layout.
void TsSpreadOpenDocReader::ReadPrintRanges(const Node* table, TsWorksheet* sheet) {
  if (!table || !sheet || !sheet->PageLayout) return;
  std::string text = Attr(table, "table:print-ranges");
  if (text.empty()) return;
  std::vector<std::string> ranges;
  std::string current;
  bool quoted = false;
  for (char c : text) {
    // A doubled quote inside a quoted name toggles twice, so the name stays quoted and its spaces
    // are kept.
    if (c == '\'') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!current.empty()) ranges.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) ranges.push_back(std::move(current));
  // One message per range on another sheet, up to a bound: the attribute is the file's.
  constexpr int MaxMessages = 100;
  int messages = 0;
  for (const std::string& range : ranges) {
    // A single cell (no ":") prints that cell.
    size_t colon = range.find(':');
    std::string first = colon == std::string::npos ? range : range.substr(0, colon);
    std::string last = colon == std::string::npos ? range : range.substr(colon + 1);
    std::string sheet1, sheet2;
    uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    bool ok1 = ParsePrintRangeCell(first, sheet1, r1, c1);
    bool ok2 = ParsePrintRangeCell(last, sheet2, r2, c2);
    // The sheet is checked before parse success, so a malformed range naming another sheet still
    // gets a message.
    if ((!sheet1.empty() && sheet1 != sheet->Name) || (!sheet2.empty() && sheet2 != sheet->Name)) {
      // The count keeps rising past the bound, so exactly 100 messages are added at most.
      if (messages++ < MaxMessages)
        Book()->AddErrorMsgFmt("Print range \"%s\" requires a different worksheet.", range.c_str());
      continue;
    }
    if (!ok1 || !ok2) continue;
    sheet->PageLayout->AddPrintRange(r1, c1, r2, c2);
  }
}
