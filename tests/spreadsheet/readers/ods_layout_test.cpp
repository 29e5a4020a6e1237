// Page layouts, headers and footers, print ranges, pictures, view settings and protection of
// OpenDocument packages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/Images.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSReader.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/support/StoredZip.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds a content.xml document; spreadsheetAttrs is pasted straight into the office:spreadsheet
// start tag, so it must begin with a blank, as the protection cases do.
std::string Content(const std::string& automaticStyles, const std::string& spreadsheet,
                    const std::string& spreadsheetAttrs = "") {
  return "<office:document-content><office:automatic-styles>" + automaticStyles +
         "</office:automatic-styles><office:body><office:spreadsheet" + spreadsheetAttrs + ">" + spreadsheet +
         "</office:spreadsheet></office:body></office:document-content>";
}

// Builds a styles.xml document from the automatic styles, where the page layouts live, and the
// master pages.
std::string Styles(const std::string& automaticStyles, const std::string& masterStyles) {
  return "<office:document-styles><office:automatic-styles>" + automaticStyles +
         "</office:automatic-styles><office:master-styles>" + masterStyles +
         "</office:master-styles></office:document-styles>";
}

// A table style "ta1" on master page "MP" whose page layout "pm1" has these properties.
std::string TableStyle(const std::string& master = "MP") {
  // Every Table below refers to "ta1", so this style must sit in the same content.xml automatic
  // styles for the sheet to reach its master page.
  return "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"" + master + "\"/>";
}

// The attributes always go into a page-layout-properties element, so even Layout("") yields a
// layout that has one; extra takes header-style and footer-style children.
std::string Layout(const std::string& properties, const std::string& extra = "",
                   const std::string& name = "pm1") {
  return "<style:page-layout style:name=\"" + name + "\"><style:page-layout-properties " + properties + "/>" +
         extra + "</style:page-layout>";
}

// A master page names its page layout; that layout must be among those read, as
// MasterPageWithUnknownLayoutEndsTheMasterPages shows.
std::string Master(const std::string& body, const std::string& name = "MP",
                   const std::string& layout = "pm1") {
  return "<style:master-page style:name=\"" + name + "\" style:page-layout-name=\"" + layout + "\">" + body +
         "</style:master-page>";
}

// attrs must begin with a blank; body goes before the single row, which always holds a string cell
// "x", so the sheet is never empty.
std::string Table(const std::string& name, const std::string& attrs = "", const std::string& body = "") {
  return "<table:table table:name=\"" + name + "\" table:style-name=\"ta1\"" + attrs + ">" + body +
         "<table:table-row><table:table-cell "
         "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
         "</table:table-row></table:table>";
}

// Packs the entries with testsupport::StoredZip in the given order and reads the result as a
// package; AddBuiltinNumFormats runs before the read, and exceptions reach the caller, which the
// malformed-input tests rely on.
void ReadPackage(TsWorkbook& book, const Entries& entries) {
  TsSpreadOpenDocReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(testsupport::StoredZip(entries));
  reader.ReadFromStream(stream, "", 0);
}

// One sheet "Sheet1" on the master page "MP".
const TsPageLayout& ReadLayout(TsWorkbook& book, const std::string& styleAutomatic,
                               const std::string& masters, const std::string& tableAttrs = "") {
  // The returned reference points into the sheet's PageLayout, so book must outlive it, as each
  // caller's local workbook does.
  ReadPackage(book, {{"styles.xml", Styles(styleAutomatic, masters)},
                     {"content.xml", Content(TableStyle(), Table("Sheet1", tableAttrs))}});
  return *book.GetWorksheetByName("Sheet1")->PageLayout;
}

// Builds a PNG of w by h pixels, all the same, so that pictures with known pixel sizes can be
// embedded: Png(40, 20) is 40 wide and 20 high.
std::string Png(uint32_t w, uint32_t h) {
  std::string raw;
  for (uint32_t y = 0; y < h; ++y) {
    // Each scanline starts with filter byte zero, followed by three bytes per pixel.
    raw += '\0';
    for (uint32_t x = 0; x < w; ++x)
      raw += std::string("\xFF\x00\x00", 3);
  }
  // A chunk is its data length as four big-endian bytes, then type and data, then the CRC-32 of
  // type plus data, also big-endian.
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    uint32_t n = static_cast<uint32_t>(data.size());
    for (int i = 3; i >= 0; --i)
      out += static_cast<char>((n >> (8 * i)) & 0xFF);
    std::string td = type + data;
    out += td;
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size())));
    for (int i = 3; i >= 0; --i)
      out += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return out;
  };
  // The header chunk holds width and height as big-endian bytes, followed by five fixed header
  // bytes.
  std::string ihdr;
  for (uint32_t v : {w, h})
    for (int i = 3; i >= 0; --i)
      ihdr += static_cast<char>((v >> (8 * i)) & 0xFF);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  // compressBound leaves room for the worst case; compress stores the real length back into size,
  // which the resize then keeps.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  z.resize(size);
  // The signature comes first, then the header, one data chunk and the empty end chunk.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// Tests whether bit number bit of set is on; HasBit(0x21, 5) is true.
bool HasBit(uint32_t set, int bit) {
  return (set >> bit) & 1u;
}

} // namespace

// ---- page layout properties ------------------------------------------------------------------

TEST(ODSPageLayout, PropertiesOfThePageLayout) {
  // Each case gives the page-layout-properties attributes and a check run on the sheet's layout.
  struct Case {
    const char* properties;
    std::function<void(const TsPageLayout&)> check;
  };
  const std::vector<Case> cases = {
      {"fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin-left=\"2cm\" fo:margin-right=\"1in\"",
       [](const TsPageLayout& l) {
         // Lengths arrive in millimetres: 21cm is 210, and the 1in right margin is 25.4.
         EXPECT_NEAR(l.PageWidth, 210, 1e-9);
         EXPECT_NEAR(l.PageHeight, 297, 1e-9);
         EXPECT_NEAR(l.LeftMargin, 20, 1e-9);
         EXPECT_NEAR(l.RightMargin, 25.4, 1e-9);
         EXPECT_EQ(l.Orientation, spoPortrait);
       }},
      {"style:print-orientation=\"landscape\" fo:margin-top=\"10mm\" fo:margin-bottom=\"72pt\"",
       [](const TsPageLayout& l) {
         EXPECT_EQ(l.Orientation, spoLandscape);
         EXPECT_NEAR(l.TopMargin, 10, 1e-9);
         // 72pt is one inch, so the bottom margin is also 25.4 mm.
         EXPECT_NEAR(l.BottomMargin, 25.4, 1e-9);
       }},
      {"style:scale-to-X=\"1\" style:scale-to-Y=\"2\"",
       [](const TsPageLayout& l) {
         // Fitting to 1 by 2 pages sets poFitPages.
         EXPECT_EQ(l.FitWidthToPages, 1);
         EXPECT_EQ(l.FitHeightToPages, 2);
         EXPECT_TRUE(HasBit(l.Options, poFitPages));
       }},
      {"style:scale-to=\"100%\"",
       [](const TsPageLayout& l) {
         // "100%" becomes ScalingFactor 100 and clears poFitPages; a later case shows rounding to
         // a whole number, with 72.5% giving 73.
         EXPECT_EQ(l.ScalingFactor, 100);
         EXPECT_FALSE(HasBit(l.Options, poFitPages));
       }},
      {"style:scale-to=\"72.5%\"", [](const TsPageLayout& l) { EXPECT_EQ(l.ScalingFactor, 73); }},
      {"style:print=\"grid annotations\"",
       [](const TsPageLayout& l) { EXPECT_EQ(l.Options, (1u << 0) | (1u << 5)); }},
      {"style:print=\"headers\" style:print-page-order=\"ltr\"",
       [](const TsPageLayout& l) { EXPECT_EQ(l.Options, (1u << 1) | (1u << 2)); }},
      {"style:table-centering=\"both\"",
       [](const TsPageLayout& l) { EXPECT_EQ(l.Options, (1u << 9) | (1u << 10)); }},
      {"style:table-centering=\"horizontal\"", [](const TsPageLayout& l) { EXPECT_EQ(l.Options, 1u << 9); }},
      {"style:table-centering=\"vertical\"", [](const TsPageLayout& l) { EXPECT_EQ(l.Options, 1u << 10); }},
      {"style:first-page-number=\"5\"",
       [](const TsPageLayout& l) {
         EXPECT_EQ(l.StartPageNumber, 5);
         // A numbered first page sets poUseStartPageNumber, while "continue" in the next case
         // leaves it clear.
         EXPECT_TRUE(HasBit(l.Options, poUseStartPageNumber));
       }},
      {"style:first-page-number=\"continue\"",
       [](const TsPageLayout& l) { EXPECT_FALSE(HasBit(l.Options, poUseStartPageNumber)); }},
      // Absurd lengths stay numbers: nothing overflows or traps.
      {"fo:page-width=\"1e308in\" fo:margin-left=\"-1e308in\"",
       [](const TsPageLayout& l) {
         // 1e308 inches times 25.4 exceeds the double range, so the width becomes infinity and the
         // negative margin minus infinity.
         EXPECT_TRUE(std::isinf(l.PageWidth));
         EXPECT_TRUE(std::isinf(l.LeftMargin));
       }},
      {"style:scale-to=\"1e30%\"", [](const TsPageLayout& l) { EXPECT_EQ(l.ScalingFactor, 2147483647); }},
  };
  // In Options the cases expect "grid" at bit 0, "annotations" at bit 5, "headers" at bit 1, ltr
  // page order at bit 2, and horizontal and vertical centering at bits 9 and 10; a scale of 1e30%
  // clamps to 2147483647, the largest int. Each case reads into a fresh workbook with an empty
  // master page MP.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.properties);
    TsWorkbook book;
    c.check(ReadLayout(book, Layout(c.properties), Master("")));
  }
}

TEST(ODSPageLayout, MalformedScaleEndsTheRead) {
  for (const char* properties :
       {"style:scale-to=\"abc%\"", "style:scale-to-X=\"1.5\"", "style:scale-to-Y=\"\""}) {
    // A scale that is not a number, a fractional page count and an empty count each abort the read
    // with an Exception.
    SCOPED_TRACE(properties);
    TsWorkbook book;
    EXPECT_THROW(ReadLayout(book, Layout(properties), Master("")), Exception);
  }
}

TEST(ODSPageLayout, SheetsTakeTheLayoutOfTheirMasterPage) {
  TsWorkbook book;
  // Layout pm1 is 10 cm wide and pm2 is 20 cm wide; the master pages MP and Other lead to them.
  std::string automatic = Layout("fo:page-width=\"10cm\"") + Layout("fo:page-width=\"20cm\"", "", "pm2");
  std::string masters = Master("", "MP") + Master("", "Other", "pm2");
  std::string contentStyles = TableStyle() + "<style:style style:name=\"ta2\" style:family=\"table\" "
                                             "style:master-page-name=\"Other\"/>"
                                             "<style:style style:name=\"ta3\" style:family=\"table\"/>"
                                             // Only the first style of a name counts.
                                             "<style:style style:name=\"ta3\" style:family=\"table\" "
                                             "style:master-page-name=\"MP\"/>";
  // Sheet A uses ta1 and MP, B uses ta2 and Other, C uses ta3, whose first definition names no
  // master page, and D names a style that does not exist.
  std::string tables = Table("A") + "<table:table table:name=\"B\" table:style-name=\"ta2\"/>"
                                    "<table:table table:name=\"C\" table:style-name=\"ta3\"/>"
                                    "<table:table table:name=\"D\" table:style-name=\"nosuch\"/>";
  ReadPackage(book,
              {{"styles.xml", Styles(automatic, masters)}, {"content.xml", Content(contentStyles, tables)}});
  // 10 cm and 20 cm arrive as 100 and 200 mm.
  EXPECT_NEAR(book.GetWorksheetByName("A")->PageLayout->PageWidth, 100, 1e-9);
  EXPECT_NEAR(book.GetWorksheetByName("B")->PageLayout->PageWidth, 200, 1e-9);
  // C and D keep the default page width of 210 mm.
  EXPECT_NEAR(book.GetWorksheetByName("C")->PageLayout->PageWidth, 210, 1e-9);
  EXPECT_NEAR(book.GetWorksheetByName("D")->PageLayout->PageWidth, 210, 1e-9);
  // The copy belongs to the sheet.
  EXPECT_EQ(book.GetWorksheetByName("A")->PageLayout->Worksheet(), book.GetWorksheetByName("A"));
}

TEST(ODSPageLayout, MasterPageWithUnknownLayoutEndsTheMasterPages) {
  TsWorkbook book;
  TsSpreadOpenDocReader reader(&book);
  reader.AddBuiltinNumFormats();
  // "Broken" names a page layout that is not defined, so reading the master pages stops there and
  // "Late" is never registered.
  std::string masters = Master("", "First") + Master("", "Broken", "nosuch") + Master("", "Late");
  TMemoryStream stream(testsupport::StoredZip(
      {{"styles.xml", Styles(Layout("") + "<style:page-layout style:name=\"bare\"/>", masters)},
       {"content.xml", Content("", "")}}));
  reader.ReadFromStream(stream, "", 0);
  ASSERT_EQ(reader.PageLayouts().size(), 1u); // a layout without properties is not registered
  ASSERT_EQ(reader.MasterPages().size(), 1u);
  EXPECT_EQ(reader.MasterPages()[0]->Name, "First");
  // The master page that was kept holds its layout name as given.
  EXPECT_EQ(reader.MasterPages()[0]->PageLayoutName, "pm1");
}

// ---- headers and footers ---------------------------------------------------------------------

TEST(ODSPageLayout, HeaderAndFooterTexts) {
  // The markup is placed in both style:header and style:footer, so header and footer must give the
  // same text.
  struct Case {
    const char* markup; // inside style:header
    const char* text;
  };
  // In the expected texts, &L, &C and &R open the left, centre and right sections, &P is the page
  // number, &N the page count, &A the sheet name, &Z the path, &F the file name, &D the date and
  // &T the time; a literal & is doubled and paragraphs are joined by CR LF. A lone centre region
  // gets no &C, while three regions give "&LL&CC&RR".
  const std::vector<Case> cases = {
      {"<style:region-left><text:p>Report</text:p></style:region-left>"
       "<style:region-right><text:p><text:page-number>1</text:page-number></text:p></style:region-right>",
       "&LReport&R&P"},
      // LibreOffice's default header: no regions, the text goes to the center section.
      {"<text:p><text:sheet-name>Sheet1</text:sheet-name></text:p>", "&A"},
      {"<text:p>A</text:p><text:p>B</text:p>", "A\r\nB"},
      {"<style:region-center><text:p>A</text:p><text:p>B</text:p></style:region-center>", "A\r\nB"},
      // LibreOffice writes the space after a field as text:s.
      {"<style:region-right><text:p>Page <text:page-number>1</text:page-number><text:s/>of "
       "<text:page-count>9</text:page-count></text:p></style:region-right>",
       "&RPage &P of &N"},
      {"<text:p><text:s text:c=\"3\"/>x</text:p>", "   x"},
      {"<text:p><text:file-name text:display=\"full\"/>|<text:file-name text:display=\"path\"/>|"
       "<text:file-name text:display=\"name\"/>|<text:file-name/></text:p>",
       "&Z&F|&Z|&F|&F"},
      {"<text:p><text:date/> <text:time/> <text:page-count/></text:p>", "&D &T &N"},
      {"<text:p>A&amp;B</text:p>", "A&&B"},
      {"<style:region-left><text:p>L</text:p></style:region-left><style:region-center><text:p>C</text:p>"
       "</style:region-center><style:region-right><text:p>R</text:p></style:region-right>",
       "&LL&CC&RR"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    TsWorkbook book;
    std::string m = c.markup;
    const TsPageLayout& l =
        ReadLayout(book, Layout(""),
                   Master("<style:header>" + m + "</style:header><style:footer>" + m + "</style:footer>"));
    // Index 1 holds the text of ordinary pages; index 2, used for left pages, stays empty without
    // a header-left, and index 0 is empty too.
    EXPECT_EQ(l.GetHeaders(1), c.text);
    EXPECT_EQ(l.GetFooters(1), c.text);
    EXPECT_EQ(l.GetHeaders(2), "");
    EXPECT_EQ(l.GetHeaders(0), "");
  }
}

TEST(ODSPageLayout, SpansPickTheTextStyleFont) {
  TsWorkbook book;
  // The default font is fetched first because a span style without a size takes the default size
  // in the expected text.
  const TsFont* def = book.GetDefaultFont();
  ASSERT_NE(def, nullptr);
  // T1 is bold at 14 pt; T2 sets a font name, italic, double underline and colour; t1 differs from
  // T1 only in case and is defined after it.
  std::string automatic =
      Layout("") +
      "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\" "
      "fo:font-size=\"14pt\"/></style:style>"
      "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties "
      "style:font-name=\"Courier\" "
      "fo:font-style=\"italic\" style:text-underline-style=\"solid\" style:text-underline-type=\"double\" "
      "fo:color=\"#ff0000\"/></style:style>"
      "<style:style style:name=\"t1\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/>"
      "</style:style>";
  std::string header = "<style:header><text:p>a<text:span text:style-name=\"t1\">B</text:span>c"
                       "<text:span text:style-name=\"T2\">D</text:span><text:span text:style-name=\"none\">e"
                       "</text:span></text:p></style:header>";
  // The span styled t1 gets T1's size 14 and bold, so t1 and T1 count as one name and the first
  // definition wins; T2 gives the quoted font name, the default size rounded by std::lround, then
  // &B, &I, &E and &K with the colour as six hex digits.
  const TsPageLayout& l = ReadLayout(book, automatic, Master(header));
  // Before the first span no font is chosen; a span's font stays in effect after it; a span of
  // an unknown style has none.
  EXPECT_EQ(l.GetHeaders(1), "a&14&BBc&\"Courier\"&" +
                                 std::to_string(static_cast<int>(std::lround(def->Size))) +
                                 "&B&I&E&KFF0000De");
}

TEST(ODSPageLayout, HeaderMarginsAndLeftPages) {
  // The page margins are 20 mm at the top and 30 mm at the bottom; the header is 0.6 cm high with
  // 0.25 cm below it, and the footer is at least 1 cm with 0.5 cm above it.
  const std::string automatic = Layout(
      "fo:margin-top=\"2cm\" fo:margin-bottom=\"3cm\"",
      "<style:header-style><style:header-footer-properties svg:height=\"0.6cm\" fo:min-height=\"5cm\" "
      "fo:margin-bottom=\"0.25cm\"/></style:header-style>"
      "<style:footer-style><style:header-footer-properties fo:min-height=\"1cm\" fo:margin-top=\"0.5cm\"/>"
      "</style:footer-style>");
  {
    SCOPED_TRACE("header displayed, footer hidden, left header hidden");
    TsWorkbook book;
    const TsPageLayout& l = ReadLayout(book, automatic,
                                       Master("<style:header><text:p>H</text:p></style:header>"
                                              "<style:header-left style:display=\"false\"><text:p>E</text:p>"
                                              "</style:header-left><style:footer style:display=\"false\"/>"));
    // The header margin takes the page's 20 mm top margin, and the top margin grows by the
    // header's 6 mm height and 2.5 mm spacing to 28.5; the 0.6 cm svg:height is used, not the 5 cm
    // min-height.
    EXPECT_NEAR(l.HeaderMargin, 20, 1e-9);
    EXPECT_NEAR(l.TopMargin, 28.5, 1e-9);
    EXPECT_NEAR(l.FooterMargin, 15, 1e-9);
    // With the footer hidden, the bottom margin stays at the page's 30 mm.
    EXPECT_NEAR(l.BottomMargin, 30, 1e-9);
    // Bit 11 stays clear because a hidden header-left does not make left pages differ.
    EXPECT_FALSE(HasBit(l.Options, 11));
  }
  {
    SCOPED_TRACE("left pages differ; two master pages share the layout");
    TsWorkbook book;
    const TsPageLayout& l = ReadLayout(
        book, automatic,
        Master(
            "<style:header><text:p>H</text:p></style:header><style:header-left><text:p>E</text:p>"
            "</style:header-left><style:footer/><style:footer-left><text:p>F</text:p></style:footer-left>") +
            Master("<style:header/><style:footer/>", "Second"));
    // Index 1 holds the text of the master page's header and footer, index 2 that of header-left
    // and footer-left.
    EXPECT_EQ(l.GetHeaders(1), "H");
    EXPECT_EQ(l.GetHeaders(2), "E");
    EXPECT_EQ(l.GetFooters(1), "");
    EXPECT_EQ(l.GetFooters(2), "F");
    // A shown header-left sets bit 11.
    EXPECT_TRUE(HasBit(l.Options, 11));
    // The header area is added to the top margin once, however many header elements show it.
    EXPECT_NEAR(l.HeaderMargin, 20, 1e-9);
    EXPECT_NEAR(l.TopMargin, 28.5, 1e-9);
    EXPECT_NEAR(l.FooterMargin, 30, 1e-9);
    // The shown footer area, 10 mm of min-height plus 5 mm of spacing, is added to the 30 mm
    // bottom margin, giving 45, while FooterMargin takes the 30.
    EXPECT_NEAR(l.BottomMargin, 45, 1e-9);
  }
}

TEST(ODSPageLayout, HeaderImagesFromThePictures) {
  TsWorkbook book;
  // The header background image sits top left and exists in the package; the footer's names a
  // picture that is not in it.
  std::string automatic =
      Layout("", "<style:header-style><style:header-footer-properties>"
                 "<style:background-image xlink:href=\"Pictures/logo.png\" style:position=\"top left\"/>"
                 "</style:header-footer-properties></style:header-style>"
                 "<style:footer-style><style:header-footer-properties>"
                 "<style:background-image xlink:href=\"Pictures/missing.png\" style:position=\"right\"/>"
                 "</style:header-footer-properties></style:footer-style>");
  ReadPackage(book,
              {{"Pictures/logo.png", Png(4, 2)},
               {"styles.xml", Styles(automatic, Master("<style:header><style:region-left><text:p>Co"
                                                       "</text:p></style:region-left></style:header>"
                                                       "<style:footer><text:p>F</text:p></style:footer>"))},
               {"content.xml", Content(TableStyle(), Table("Sheet1"))}});
  const TsPageLayout& l = *book.GetWorksheetByName("Sheet1")->PageLayout;
  // The top-left position puts the picture into the left header section as image 0, and that
  // section's text begins with &G.
  EXPECT_EQ(l.GetHeaderImageIndex(hfsLeft), 0);
  EXPECT_EQ(l.GetHeaders(1), "&L&GCo");
  // The missing picture leaves no footer image, -1, and no &G in the footer text.
  EXPECT_EQ(l.GetFooterImageIndex(hfsRight), -1);
  EXPECT_EQ(l.GetFooters(1), "F");
}

TEST(ODSPageLayout, HugeHeaderFontNamesAreCut) {
  TsWorkbook book;
  // A 100000-character font name used by 200 spans, each followed by a span of unknown style.
  std::string longName(100000, 'N');
  std::string automatic = Layout("") +
                          "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties "
                          "style:font-name=\"" +
                          longName + "\"/></style:style>";
  std::string header = "<style:header><text:p>";
  for (int i = 0; i < 200; ++i)
    header += "<text:span text:style-name=\"T1\">a</text:span><text:span text:style-name=\"x\">b</text:span>";
  header += "</text:p></style:header>";
  const TsPageLayout& l = ReadLayout(book, automatic, Master(header));
  // Written out whole, the name alone would make each of the 200 pairs 100000 characters long; the
  // expectation allows fewer than 300 characters per pair on average.
  EXPECT_LT(l.GetHeaders(1).size(), 200u * 300u);
}

TEST(ODSPageLayout, HeaderTextsAreBounded) {
  // 2000 text:s elements of 100000 blanks each would give 200 million characters.
  std::string spaces = "<style:header><text:p>";
  for (int i = 0; i < 2000; ++i)
    spaces += "<text:s text:c=\"100000\"/>";
  spaces += "</text:p></style:header>";
  std::string fields = "<style:footer><text:p>";
  // 20000 page-number fields, each written as the two characters &P.
  for (int i = 0; i < 20000; ++i)
    fields += "<text:page-number/>";
  fields += "</text:p></style:footer>";
  TsWorkbook book;
  const TsPageLayout& l = ReadLayout(book, Layout(""), Master(spaces + fields));
  // The blanks are cut at 65536 characters.
  EXPECT_EQ(l.GetHeaders(1), std::string(65536, ' '));
  // The fields stop at 4096, which is 8192 characters.
  EXPECT_EQ(l.GetFooters(1).size(), 2u * 4096u);
}

// ---- print ranges ----------------------------------------------------------------------------

TEST(ODSPageLayout, PrintRanges) {
  struct Case {
    const char* sheet;
    const char* ranges;
    // Ranges are listed as Row1, Col1, Row2, Col2, counted from zero: Sheet1.A1:Sheet1.C10 is rows
    // 0 to 9 and columns 0 to 2.
    std::vector<TsCellRange> want;
    int errors;
  };
  // The cases cover a range on another sheet, dropped with one message; two ranges split by
  // blanks; quoted sheet names with a blank or a dot, and an unquoted dotted name; absolute
  // markers with the sheet left out after the colon; a reversed range, put in order; a single
  // cell; a bad range next to a good one; and a part that does not parse, dropped without a
  // message.
  std::vector<Case> cases = {
      {"Sheet1", "Sheet1.A1:Sheet1.C10", {{0, 0, 9, 2}}, 0},
      {"Sheet2", "Sheet1.A1:Sheet1.C10", {}, 1},
      {"Sheet1", "Sheet1.A1:Sheet1.B2  Sheet1.D4:Sheet1.E5", {{0, 0, 1, 1}, {3, 3, 4, 4}}, 0},
      {"My sheet",
       "'My sheet'.A1:'My sheet'.B2 'My sheet'.C3:'My sheet'.C3",
       {{0, 0, 1, 1}, {2, 2, 2, 2}},
       0},
      {"Q1.2024", "'Q1.2024'.A1:'Q1.2024'.B2 Q1.2024.C3:Q1.2024.D4", {{0, 0, 1, 1}, {2, 2, 3, 3}}, 0},
      {"Sheet1", "$Sheet1.$A$1:.$C$3", {{0, 0, 2, 2}}, 0},
      {"Sheet1", "C3:A1", {{0, 0, 2, 2}}, 0},
      {"Sheet1", "Sheet1.B2", {{1, 1, 1, 1}}, 0},
      {"Sheet1", "Sheet1.A1:Other.B2 Sheet1.A1:Sheet1.A1", {{0, 0, 0, 0}}, 1},
      {"Sheet1", "Sheet1.!!:Sheet1.A1", {}, 0},
  };
  // 500 ranges on another sheet give only 100 messages, so the log is capped at 100.
  std::string many;
  for (int i = 0; i < 500; ++i)
    many += "Other.A1:Other.B2 ";
  // many lives until the end of the test, so the c_str pointer stays valid while the cases are
  // read.
  cases.push_back({"Sheet1", many.c_str(), {}, 100});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ranges);
    TsWorkbook book;
    std::string attrs = std::string(" table:print-ranges=\"") + c.ranges + "\"";
    ReadPackage(book, {{"content.xml", Content("", Table(c.sheet, attrs))}});
    TsWorksheet* s = book.GetWorksheetByName(c.sheet);
    ASSERT_NE(s, nullptr);
    // The count is asserted first so that the indexed checks below stay in range.
    ASSERT_EQ(s->PageLayout->NumPrintRanges(), static_cast<int>(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) {
      const TsCellRange& r = s->PageLayout->GetPrintRange(static_cast<int>(i));
      EXPECT_EQ(r.Row1, c.want[i].Row1);
      EXPECT_EQ(r.Col1, c.want[i].Col1);
      EXPECT_EQ(r.Row2, c.want[i].Row2);
      EXPECT_EQ(r.Col2, c.want[i].Col2);
    }
    ASSERT_EQ(static_cast<int>(book.ErrorLog.size()), c.errors);
    if (c.errors) {
      // Each range message names the sheet mismatch; only the first is checked.
      EXPECT_NE(book.ErrorLog[0].find("requires a different worksheet."), std::string::npos);
    }
  }
}

// ---- pictures and drawings -------------------------------------------------------------------

TEST(ODSPictures, OnlyThePicturesFolderIsLoaded) {
  TsWorkbook book;
  // Only files directly in "Pictures/" are loaded: the folder entry itself, a subfolder, a
  // lower-case folder name and the thumbnail are passed over.
  ReadPackage(book, {{"Pictures/", ""},
                     {"Pictures/logo.png", Png(4, 2)},
                     {"Thumbnails/thumbnail.png", Png(2, 2)},
                     {"Pictures/sub/deep.png", Png(2, 2)},
                     {"pictures/lower.png", Png(2, 2)},
                     {"Pictures/notes.txt", "not a picture"},
                     {"content.xml", Content("", "")}});
  ASSERT_EQ(book.GetEmbeddedObjCount(), 1);
  // FindEmbeddedObj looks pictures up by file name without the folder and gives -1 for a name that
  // was not loaded.
  EXPECT_EQ(book.FindEmbeddedObj("logo.png"), 0);
  EXPECT_EQ(book.FindEmbeddedObj("thumbnail.png"), -1);
  ASSERT_EQ(book.ErrorLog.size(), 1u);
  // The text file in Pictures is read and refused as an image, which logs the single message.
  EXPECT_EQ(book.ErrorLog[0], "Image format not supported.");
}

TEST(ODSPictures, FramesOfTheShapesElement) {
  TsWorkbook book;
  std::string frame = "<draw:frame svg:x=\"0cm\" svg:y=\"0cm\" svg:width=\"2cm\" svg:height=\"1cm\">"
                      "<draw:image xlink:href=\"Pictures/logo.png\"/></draw:frame>";
  // There are four frames: a plain 2 by 1 cm frame; one inside a simple link at an enormous x and
  // a negative y; the plain frame again inside a link of type "extended"; and an embedded object
  // whose replacement image lies outside Pictures.
  std::string shapes =
      "<table:shapes>" + frame +
      "<draw:a xlink:type=\"Simple\" xlink:href=\"https://example.com/\"><draw:frame svg:x=\"1e300in\" "
      "svg:y=\"-5cm\" svg:width=\"1e300cm\" svg:height=\"0cm\"><draw:image xlink:href=\"Pictures/logo.png\"/>"
      "</draw:frame></draw:a>"
      "<draw:a xlink:type=\"extended\" xlink:href=\"https://example.com/\">" +
      frame +
      "</draw:a>"
      "<draw:frame><draw:object xlink:href=\"./Object 1\"/><draw:image "
      "xlink:href=\"./ObjectReplacements/Object 1\"/>"
      "</draw:frame></table:shapes>";
  ReadPackage(book,
              {{"Pictures/logo.png", Png(40, 20)}, {"content.xml", Content("", Table("S", "", shapes))}});
  TsWorksheet* s = book.GetWorksheetByName("S");
  // Only the plain frame and the frame in the simple link become images.
  ASSERT_EQ(s->GetImageCount(), 2);
  TsImage a = s->GetImage(0);
  EXPECT_EQ(a.Row, 0u);
  EXPECT_EQ(a.Col, 0u);
  EXPECT_EQ(a.Index, 0);
  EXPECT_NEAR(a.OffsetX, 0, 1e-9);
  const TsEmbeddedObj* obj = book.GetEmbeddedObj(0);
  // The frame's 20 by 10 mm are scaled against the picture's stored size, so ScaleX is 20 over
  // ImageWidth and ScaleY is 10 over ImageHeight.
  EXPECT_NEAR(a.ScaleX, 20 / obj->ImageWidth, 1e-9);
  EXPECT_NEAR(a.ScaleY, 10 / obj->ImageHeight, 1e-9);
  EXPECT_EQ(a.HyperlinkTarget, "");
  TsImage b = s->GetImage(1);
  // A simple link's href becomes the image's hyperlink.
  EXPECT_EQ(b.HyperlinkTarget, "https://example.com/");
  // The negative y places the image at row 0, while an x beyond every column gives column
  // 0xFFFFFFFF.
  EXPECT_EQ(b.Row, 0u);
  EXPECT_EQ(b.Col, 0xFFFFFFFFu);
}

TEST(ODSPictures, FramesInCells) {
  TsWorkbook book;
  // The frame sits in the second cell of the second row, 0.1 cm to the right and 0.05 cm down.
  std::string cells = "<table:table-row><table:table-cell/><table:table-cell/></table:table-row>"
                      "<table:table-row><table:table-cell/><table:table-cell><draw:frame svg:x=\"0.1cm\" "
                      "svg:y=\"0.05cm\" svg:width=\"1cm\" svg:height=\"1cm\"><draw:image "
                      "xlink:href=\"Pictures/logo.png\"/></draw:frame></table:table-cell></table:table-row>";
  ReadPackage(book,
              {{"Pictures/logo.png", Png(40, 20)},
               {"content.xml", Content("", "<table:table table:name=\"S\">" + cells + "</table:table>")}});
  TsWorksheet* s = book.GetWorksheetByName("S");
  ASSERT_EQ(s->GetImageCount(), 1);
  TsImage a = s->GetImage(0);
  // A frame in a cell is anchored to that cell, row 1 and column 1.
  EXPECT_EQ(a.Row, 1u);
  EXPECT_EQ(a.Col, 1u);
  // The offsets are in millimetres: 0.1 cm is 1 and 0.05 cm is 0.5.
  EXPECT_NEAR(a.OffsetX, 1, 1e-9);
  EXPECT_NEAR(a.OffsetY, 0.5, 1e-9);
}

// Frames far beyond a long sheet: each placement walks the sheet's rows, so the walking is
// bounded per read and the frames beyond it are skipped with one message.
TEST(ODSPictures, PlacingFarAwayFramesIsBounded) {
  TsWorkbook book;
  std::string frames;
  // 200 shapes frames, each 10 million cm down and 1 million cm across.
  for (int i = 0; i < 200; ++i)
    frames += "<draw:frame svg:x=\"1e6cm\" svg:y=\"1e7cm\" svg:width=\"1cm\" svg:height=\"1cm\">"
              "<draw:image xlink:href=\"Pictures/a.png\"/></draw:frame>";
  std::string cells;
  // 200 rows, each holding a frame with the same far position inside its cell.
  for (int i = 0; i < 200; ++i)
    cells +=
        "<table:table-row><table:table-cell><draw:frame svg:x=\"1e6cm\" svg:y=\"1e7cm\" svg:width=\"1cm\" "
        "svg:height=\"1cm\"><draw:image xlink:href=\"Pictures/a.png\"/></draw:frame></table:table-cell>"
        "</table:table-row>";
  // These rows are followed by a row repeated a million times and a last row with text, so the
  // sheet is long.
  std::string table =
      "<table:table table:name=\"S\">" + cells +
      "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell/></table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>x</text:p>"
      "</table:table-cell></table:table-row><table:shapes>" +
      frames + "</table:shapes></table:table>";
  ReadPackage(book, {{"Pictures/a.png", Png(4, 2)}, {"content.xml", Content("", table)}});
  TsWorksheet* s = book.GetWorksheetByName("S");
  // Frames in cells need no walk; of the others only the first few are placed.
  EXPECT_GT(s->GetImageCount(), 200);
  // With the 200 frames in cells, a count of 201 or 202 means one or two shapes frames were placed
  // before the budget ran out.
  EXPECT_LT(s->GetImageCount(), 203);
  EXPECT_EQ(s->GetImage(0).Row, 0u);
  // 1e7 cm is 1e8 mm, kept as the offset within the anchor cell in row 0.
  EXPECT_NEAR(s->GetImage(0).OffsetY, 1e8, 1);
  ASSERT_FALSE(book.ErrorLog.empty());
  // The skip is reported once, as the last message.
  EXPECT_EQ(book.ErrorLog.back(), "Pictures beyond the placement budget were skipped.");
}

// ---- view settings ---------------------------------------------------------------------------

namespace {

// Builds a config item of type int holding value as given, so text such as "x1" or "-3" can be fed
// in as well.
std::string Item(const char* name, const std::string& value) {
  return std::string("<config:config-item config:name=\"") + name + "\" config:type=\"int\">" + value +
         "</config:config-item>";
}

// View-level items such as ActiveTable and ShowGrid go before the per-sheet "Tables" map.
std::string Settings(const std::string& viewItems, const std::string& tables) {
  return "<office:document-settings><office:settings>"
         "<config:config-item-set config:name=\"ooo:view-settings\">"
         "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>" +
         viewItems + "<config:config-item-map-named config:name=\"Tables\">" + tables +
         "</config:config-item-map-named></config:config-item-map-entry></config:config-item-map-indexed>"
         "</config:config-item-set></office:settings></office:document-settings>";
}

// One named entry of the Tables map, for sheet.
std::string Entry(const char* sheet, const std::string& items) {
  return std::string("<config:config-item-map-entry config:name=\"") + sheet + "\">" + items +
         "</config:config-item-map-entry>";
}

} // namespace

TEST(ODSSettings, SheetViews) {
  TsWorkbook book;
  // Entry A sets the cursor, both split modes and positions, and the zoom; the entries follow in
  // map order, which the carry-over below depends on.
  std::string tables =
      Entry("A", Item("CursorPositionX", "2") + Item("CursorPositionY", "4") +
                     Item("HorizontalSplitMode", "2") + Item("HorizontalSplitPosition", "1") +
                     Item("VerticalSplitMode", "0") + Item("VerticalSplitPosition", "3") +
                     Item("ZoomValue", "150")) +
      // No items of its own: the values of the entry before it carry over, the split modes not.
      Entry("B", "") + Entry("C", Item("VerticalSplitMode", "2") + Item("VerticalSplitPosition", "2")) +
      Entry("nosuch", Item("ZoomValue", "50")) + Entry("D", Item("CursorPositionX", "-3"));
  std::string view =
      "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">B</config:config-item>"
      "<config:config-item config:name=\"ShowGrid\" config:type=\"boolean\">false</config:config-item>";
  ReadPackage(book, {{"content.xml", Content("", Table("A") + Table("B") + Table("C") + Table("D"))},
                     {"settings.xml", Settings(view, tables)}});
  TsWorksheet* a = book.GetWorksheetByName("A");
  // Horizontal split mode 2 freezes panes; LeftPaneWidth takes the horizontal split position 1,
  // and TopPaneHeight takes the vertical position 3 even though the vertical mode is 0.
  EXPECT_TRUE(a->Options & soHasFrozenPanes);
  EXPECT_EQ(a->LeftPaneWidth, 1u);
  EXPECT_EQ(a->TopPaneHeight, 3u);
  // CursorPositionY gives the row and CursorPositionX the column.
  EXPECT_EQ(a->ActiveCellRow, 4u);
  EXPECT_EQ(a->ActiveCellCol, 2u);
  // ZoomValue 150 is a percentage, giving 1.5.
  EXPECT_DOUBLE_EQ(a->ZoomFactor, 1.5);
  TsWorksheet* b = book.GetWorksheetByName("B");
  EXPECT_FALSE(b->Options & soHasFrozenPanes);
  EXPECT_EQ(b->ActiveCellRow, 4u);
  EXPECT_EQ(b->ActiveCellCol, 2u);
  EXPECT_DOUBLE_EQ(b->ZoomFactor, 1.5);
  TsWorksheet* c = book.GetWorksheetByName("C");
  // C's vertical mode 2 freezes panes again, and its LeftPaneWidth of 1 carries over from A.
  EXPECT_TRUE(c->Options & soHasFrozenPanes);
  EXPECT_EQ(c->LeftPaneWidth, 1u);
  EXPECT_EQ(c->TopPaneHeight, 2u);
  // The entry of a sheet that does not exist is passed over whole.
  TsWorksheet* d = book.GetWorksheetByName("D");
  // D keeps the zoom of 1.5 from before the skipped entry instead of that entry's 50, and its
  // cursor column of -3 comes out as 0.
  EXPECT_DOUBLE_EQ(d->ZoomFactor, 1.5);
  EXPECT_EQ(d->ActiveCellCol, 0u);
  // ActiveTable makes B the active sheet.
  EXPECT_EQ(book.GetActiveWorksheet(), b);
  // The view-level ShowGrid false clears grid lines on every sheet, while headers stay shown.
  for (TsWorksheet* s : {a, b, c, d}) {
    EXPECT_FALSE(s->Options & soShowGridLines);
    EXPECT_TRUE(s->Options & soShowHeaders);
  }
}

TEST(ODSSettings, MalformedNumbersEndTheRead) {
  // A value that is not an integer in any of these items aborts the read with an Exception.
  for (const char* item : {"CursorPositionX", "ZoomValue", "HorizontalSplitMode"}) {
    SCOPED_TRACE(item);
    TsWorkbook book;
    EXPECT_THROW(ReadPackage(book, {{"content.xml", Content("", Table("A"))},
                                    {"settings.xml", Settings("", Entry("A", Item(item, "x1")))}}),
                 Exception);
  }
}

// ---- protection ------------------------------------------------------------------------------

TEST(ODSProtection, DocumentStructure) {
  struct Case {
    const char* attrs;
    bool locked;
    const char* hash;
    int algorithm;
  };
  // The xmldsig sha256 URI gives algorithm 8 and sha1 gives 7; a key without
  // structure-protected="true" is dropped, and so is one with "TRUE", so the match is
  // case-sensitive.
  const std::vector<Case> cases = {
      {" table:structure-protected=\"true\" table:protection-key=\"abc=\" "
       "table:protection-key-digest-algorithm=\"http://www.w3.org/2000/09/xmldsig#sha256\"",
       true, "abc=", 8},
      {" table:structure-protected=\"true\" table:protection-key=\"k\" "
       "table:protection-key-digest-algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"",
       true, "k", 7},
      {" table:structure-protected=\"true\"", true, "", 0},
      {" table:protection-key=\"abc=\" table:protection-key-digest-algorithm=\"SHA-256\"", false, "", 0},
      {" table:structure-protected=\"TRUE\" table:protection-key=\"abc=\"", false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    TsWorkbook book;
    ReadPackage(book, {{"content.xml", Content("", Table("A"), c.attrs)}});
    // Bit 1 of the book's Protection marks a locked structure.
    EXPECT_EQ(HasBit(book.Protection, 1), c.locked);
    // Protection without a key leaves an empty hash and algorithm 0.
    EXPECT_EQ(book.CryptoInfo.PasswordHash, c.hash);
    EXPECT_EQ(book.CryptoInfo.Algorithm, c.algorithm);
  }
}

TEST(ODSProtection, Sheets) {
  TsWorkbook book;
  std::string tables =
      Table("Locked", " table:protected=\"true\" table:protection-key=\"h1\" "
                      "table:protection-key-digest-algorithm=\"http://www.w3.org/2000/09/xmldsig#sha256\"") +
      Table("Open", " table:protected=\"false\" table:protection-key=\"h2\"");
  ReadPackage(book, {{"content.xml", Content("", tables)}});
  TsWorksheet* locked = book.GetWorksheetByName("Locked");
  EXPECT_TRUE(locked->Options & soProtected);
  // A protected sheet gets soProtected and the protection value 0x7FF.
  EXPECT_EQ(locked->Protection, 0x7FFu);
  EXPECT_EQ(locked->CryptoInfo.PasswordHash, "h1");
  EXPECT_EQ(locked->CryptoInfo.Algorithm, 8);
  TsWorksheet* open = book.GetWorksheetByName("Open");
  // With table:protected="false" the sheet stays open and its key is not kept.
  EXPECT_FALSE(open->Options & soProtected);
  EXPECT_EQ(open->CryptoInfo.PasswordHash, "");
}

TEST(ODSProtection, SelectionOfCellsOnProtectedSheets) {
  struct Case {
    const char* child;
    uint32_t protection;
  };
  // Over the 0x7FF of a protected sheet, leaving out select-unprotected-cells sets bit 11 and
  // leaving out select-protected-cells sets bit 12; both given as true adds nothing.
  const std::vector<Case> cases = {
      {"<loext:table-protection loext:select-protected-cells=\"true\" "
       "loext:select-unprotected-cells=\"true\"/>",
       0x7FF},
      {"<loext:table-protection loext:select-unprotected-cells=\"true\"/>", 0x7FF | (1u << 11)},
      {"<loext:table-protection loext:select-protected-cells=\"true\"/>", 0x7FF | (1u << 12)},
      {"<loext:table-protection/>", 0x7FF | (1u << 11) | (1u << 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child);
    TsWorkbook book;
    ReadPackage(book, {{"content.xml", Content("", Table("A", " table:protected=\"true\"", c.child) +
                                                       Table("B", "", c.child))}});
    EXPECT_EQ(book.GetWorksheetByName("A")->Protection, c.protection);
    // On sheet B, which is not protected, the table-protection child changes nothing and spDefault
    // stays.
    EXPECT_EQ(book.GetWorksheetByName("B")->Protection, spDefault);
  }
}

// ---- a package written by LibreOffice --------------------------------------------------------

namespace {

using Facts = std::map<std::string, std::vector<std::string>>;

// Path of an ODS fixture under the test data folder.
std::string Data(const char* name) {
  return std::string(TABULON_TEST_DATA_DIR) + "/ods/" + name;
}

// Formats millimetres with one decimal, so 25.4 gives "25.4" and 20 gives "20.0", the form the
// expected files use.
std::string Mm(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// "sheet key value" lines: the settings as LibreOffice exports the same file to xlsx.
std::map<std::string, Facts> ExpectedFacts() {
  // Each line is split into sheet, key and the rest of the line, with one leading blank removed;
  // keys that repeat, such as print-area or image, collect all their values in order. An
  // unreadable file yields an empty map, which the caller's size check reports.
  std::map<std::string, Facts> want;
  std::ifstream in(Data("layout-expected.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string sheet, key, value;
    ls >> sheet >> key;
    std::getline(ls, value);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    want[sheet][key].push_back(value);
  }
  return want;
}

// Renders a sheet's layout with the same keys and text forms as the expected file, so that the two
// maps compare with one EXPECT_EQ.
Facts SheetFacts(TsWorksheet* s) {
  const TsPageLayout& l = *s->PageLayout;
  Facts got;
  got["orientation"] = {l.Orientation == spoLandscape ? "landscape" : "portrait"};
  got["scale"] = {std::to_string(l.ScalingFactor)};
  got["margin-left"] = {Mm(l.LeftMargin)};
  got["margin-right"] = {Mm(l.RightMargin)};
  got["margin-header"] = {Mm(l.HeaderMargin)};
  got["margin-footer"] = {Mm(l.FooterMargin)};
  // Option bit 0 is the grid, bit 1 the headings, and bits 9 and 10 the horizontal and vertical
  // centering.
  got["gridlines"] = {std::to_string(HasBit(l.Options, 0))};
  got["headings"] = {std::to_string(HasBit(l.Options, 1))};
  got["hcentered"] = {std::to_string(HasBit(l.Options, 9))};
  got["vcentered"] = {std::to_string(HasBit(l.Options, 10))};
  const char* sections[] = {"left", "center", "right"};
  // k of 0 handles the header and k of 1 the footer of ordinary pages.
  for (int k = 0; k < 2; ++k) {
    const std::string& text = k ? l.GetFooters(1) : l.GetHeaders(1);
    std::string parts[3];
    TsPageLayout::SplitHeaderFooterText(text, parts[0], parts[1], parts[2]);
    // A text without section codes is the center section alone.
    if (parts[0].empty() && parts[1].empty() && parts[2].empty()) parts[1] = text;
    // Only non-empty sections make a key, so a page without a header adds none.
    for (int i = 0; i < 3; ++i)
      if (!parts[i].empty()) got[std::string(k ? "footer-" : "header-") + sections[i]] = {parts[i]};
  }
  for (int i = 0; i < l.NumPrintRanges(); ++i) {
    const TsCellRange& r = l.GetPrintRange(i);
    // GetCellString names cells in A1 style, giving for example "A1:C10".
    got["print-area"].push_back(GetCellString(r.Row1, r.Col1) + ":" + GetCellString(r.Row2, r.Col2));
  }
  if (l.HasRepeatedRows())
    got["title-rows"] = {std::to_string(l.RepeatedRows[0] + 1) + ":" + std::to_string(l.RepeatedRows[1] + 1)};
  for (int i = 0; i < s->GetImageCount(); ++i) {
    TsImage im = s->GetImage(i);
    // Images are written as row, column, then vertical and horizontal offset in millimetres.
    got["image"].push_back(std::to_string(im.Row) + " " + std::to_string(im.Col) + " " + Mm(im.OffsetY) +
                           " " + Mm(im.OffsetX));
  }
  return got;
}

// Takes the facts named in keys out of both maps, for a separate comparison.
Facts Take(Facts& from, std::initializer_list<const char*> keys) {
  // Keys missing from from are skipped.
  Facts out;
  for (const char* k : keys) {
    auto it = from.find(k);
    if (it == from.end()) continue;
    out[k] = it->second;
    from.erase(it);
  }
  return out;
}

} // namespace

TEST(ODSPageLayout, LibreOfficeFixture) {
  RegisterAllSpreadFormats();
  TsWorkbook book;
  book.ReadFromFile(Data("layout.ods"));
  auto want = ExpectedFacts();
  // The expected file must describe exactly two sheets.
  ASSERT_EQ(want.size(), 2u);
  // LibreOffice gives 2 cm margins to a page layout that states none; the reader keeps the
  // model's defaults then.
  Take(want["Other"], {"margin-left", "margin-right"});
  for (auto& [sheetName, facts] : want) {
    SCOPED_TRACE(sheetName);
    TsWorksheet* s = book.GetWorksheetByName(sheetName);
    ASSERT_NE(s, nullptr);
    Facts got = SheetFacts(s);
    // The same margin keys are taken out of what was read, so only the remaining facts are
    // compared.
    if (sheetName == "Other") Take(got, {"margin-left", "margin-right"});
    EXPECT_EQ(got, facts);
  }
  // The top and bottom margins hold the header and footer areas (0.75 cm high, 0.25 cm apart).
  const TsPageLayout& report = *book.GetWorksheetByName("Report")->PageLayout;
  // With a 0.75 cm area and 0.25 cm spacing, 10 mm of the 25 and of the 28 is header or footer
  // area.
  EXPECT_NEAR(report.TopMargin, 25, 0.05);
  EXPECT_NEAR(report.BottomMargin, 28, 0.05);
  EXPECT_NEAR(report.PageWidth, 297, 0.01);
  // The package embeds exactly one picture.
  EXPECT_EQ(book.GetEmbeddedObjCount(), 1);
}

// View settings as Gnumeric writes them, against the workbook it converted.
TEST(ODSSettings, GnumericFixture) {
  RegisterAllSpreadFormats();
  TsWorkbook book;
  book.ReadFromFile(Data("views-gnumeric.ods"));
  // Each record of views-expected.txt is a sheet name and a key: "frozen" followed by "none" or by
  // columns and rows, or "zoom" followed by a percentage.
  std::ifstream in(Data("views-expected.txt"));
  std::string sheetName, key;
  int checked = 0;
  // Reading stops at the end of the file.
  while (in >> sheetName >> key) {
    SCOPED_TRACE(sheetName + " " + key);
    TsWorksheet* s = book.GetWorksheetByName(sheetName);
    ASSERT_NE(s, nullptr);
    if (key == "frozen") {
      // cols is read as text so that "none" can be told apart from a number, which std::stoul then
      // converts.
      std::string cols;
      in >> cols;
      if (cols == "none") {
        EXPECT_FALSE(s->Options & soHasFrozenPanes);
      } else {
        uint32_t rows = 0;
        in >> rows;
        EXPECT_TRUE(s->Options & soHasFrozenPanes);
        EXPECT_EQ(s->LeftPaneWidth, static_cast<uint32_t>(std::stoul(cols)));
        EXPECT_EQ(s->TopPaneHeight, rows);
      }
    } else if (key == "zoom") {
      double zoom = 0;
      in >> zoom;
      // The file gives the zoom as a percentage, the sheet as a factor.
      EXPECT_DOUBLE_EQ(s->ZoomFactor, zoom / 100);
    }
    ++checked;
  }
  // Exactly four records are expected, so a short file is caught.
  EXPECT_EQ(checked, 4);
  // The settings make Report the active sheet.
  EXPECT_EQ(book.GetActiveWorksheet(), book.GetWorksheetByName("Report"));
}
