/*
 * Checks how TsHeaderFooterParser splits header/footer text into left, centre and right sections
 * of typed elements. It also records each element's font in a shared font list and composes the
 * text back. Each table case is parsed with an Arial 10 default font, and every element is reduced
 * to its section, token, text and a font string from Describe before being compared. The composed
 * text is then reparsed to confirm that it composes to the same string. Other tests cover font
 * sharing, parsing without fonts, the error messages, section changes made by a subclass and
 * conversion from a workbook TsFont.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "spreadsheet/HeaderFooterParser.h"
#include "spreadsheet/SpreadsheetError.h"

namespace {

// Section is 0 for left, 1 for centre and 2 for right, as the &L and &R cases show.
struct Elem {
  int Section;
  TsHeaderFooterToken Token;
  std::string Text;
  std::string Font; // "name/size/style/color" of the element's font
};

// A negative index, which the parser gives when it keeps no fonts, yields "-", and at() throws
// past the list's end. %g prints 8.5 and 10 without trailing zeros.
std::string Describe(const TsHeaderFooterFontList& fonts, int index) {
  if (index < 0) return "-";
  const auto& f = *fonts.at(static_cast<size_t>(index));
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s/%g/%u/%06X", f.FontName.c_str(), f.FontSize, f.Style, f.Color);
  return buf;
}

// Reading the table: text without a section code goes to the centre, so composing adds &C. Style
// bit 1 is bold and 2 is italic, so &B&I&B leaves 2, and &X adds 256 to give 258. &K with FF0000
// is stored as 0000FF. Size 8.5 is composed rounded to 9. Text stops at an embedded NUL, and a
// trailing & is dropped.
TEST(HeaderFooterParser, ParsesAndComposesTable) {
  const TsHeaderFooterFont arial("Arial", 10, 0, 0);
  struct Case {
    std::string Text;
    std::vector<Elem> Elements;
    std::string Composed;
  } cases[] = {
      {"Page &P of &N",
       {{1, hftText, "Page ", "Arial/10/0/000000"},
        {1, hftPage, "", "Arial/10/0/000000"},
        {1, hftText, " of ", "Arial/10/0/000000"},
        {1, hftPageCount, "", "Arial/10/0/000000"}},
       "&CPage &P of &N"},
      {"&LLeft&RRight",
       {{0, hftText, "Left", "Arial/10/0/000000"}, {2, hftText, "Right", "Arial/10/0/000000"}},
       "&LLeft&RRight"},
      {"A&&B", {{1, hftText, "A&B", "Arial/10/0/000000"}}, "&CA&&B"},
      {"&\"Courier New\"&12&BBold",
       {{1, hftText, "Bold", "Courier New/12/1/000000"}},
       "&C&\"Courier New\"&12&BBold"},
      {"&\"Arial,Bold Italic\"x", {{1, hftText, "x", "Arial/10/0/000000"}}, "&Cx"},
      {"&KFF0000Red", {{1, hftText, "Red", "Arial/10/0/0000FF"}}, "&C&KFF0000Red"},
      {"a\r\nb\rc\nd",
       {{1, hftText, "a", "Arial/10/0/000000"},
        {1, hftNewLine, "", "Arial/10/0/000000"},
        {1, hftText, "b", "Arial/10/0/000000"},
        {1, hftNewLine, "", "Arial/10/0/000000"},
        {1, hftText, "c", "Arial/10/0/000000"},
        {1, hftNewLine, "", "Arial/10/0/000000"},
        {1, hftText, "d", "Arial/10/0/000000"}},
       "&Ca\r\nb\r\nc\r\nd"},
      // Every section starts again with the default font.
      {"&L&BA&CB",
       {{0, hftText, "A", "Arial/10/1/000000"}, {1, hftText, "B", "Arial/10/0/000000"}},
       "&L&BA&CB"},
      // Style codes toggle; lower-case letters and unknown codes are dropped.
      {"&B&I&Bx&b&q&XA&G",
       {{1, hftText, "x", "Arial/10/2/000000"},
        {1, hftText, "A", "Arial/10/258/000000"},
        {1, hftImage, "", "Arial/10/258/000000"}},
       "&C&Ix&XA&G"},
      {"&A&Z&F&D&T&G",
       {{1, hftSheetName, "", "Arial/10/0/000000"},
        {1, hftPath, "", "Arial/10/0/000000"},
        {1, hftFileName, "", "Arial/10/0/000000"},
        {1, hftDate, "", "Arial/10/0/000000"},
        {1, hftTime, "", "Arial/10/0/000000"},
        {1, hftImage, "", "Arial/10/0/000000"}},
       "&C&A&Z&F&D&T&G"},
      {"&8.5small", {{1, hftText, "small", "Arial/8.5/0/000000"}}, "&C&9small"},
      {std::string("ab\0cd", 5), {{1, hftText, "ab", "Arial/10/0/000000"}}, "&Cab"},
      {"", {}, ""},
      {"x&", {{1, hftText, "x", "Arial/10/0/000000"}}, "&Cx"},
  };
  for (const auto& c : cases) {
    TsHeaderFooterFontList fonts;
    TsHeaderFooterParser p(c.Text, &fonts, &arial);
    std::vector<Elem> got;
    // Sections are walked left, centre, right, so each expected list gives its elements in that
    // order.
    for (int s = 0; s < 3; ++s)
      for (const auto& e : p.Sections()[static_cast<size_t>(s)])
        got.push_back({s, e.Token, e.TextValue, Describe(fonts, e.FontIndex)});
    ASSERT_EQ(got.size(), c.Elements.size()) << c.Text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Section, c.Elements[i].Section) << c.Text << " #" << i;
      EXPECT_EQ(got[i].Token, c.Elements[i].Token) << c.Text << " #" << i;
      EXPECT_EQ(got[i].Text, c.Elements[i].Text) << c.Text << " #" << i;
      EXPECT_EQ(got[i].Font, c.Elements[i].Font) << c.Text << " #" << i;
    }
    EXPECT_EQ(p.BuildHeaderFooter(), c.Composed) << c.Text;
    // Composed texts parse back into the same elements and fonts.
    TsHeaderFooterFontList fonts2;
    // A second list is used so the reparse cannot reuse the first parse's fonts; the composed text
    // must survive parse-and-compose unchanged.
    TsHeaderFooterParser again(p.BuildHeaderFooter(), &fonts2, &arial);
    EXPECT_EQ(again.BuildHeaderFooter(), c.Composed) << c.Text;
  }
}

TEST(HeaderFooterParser, SharesFontsAndIgnoresThemWhenAsked) {
  const TsHeaderFooterFont arial("Arial", 10, 0, 0);
  TsHeaderFooterFontList fonts;
  // Each &B toggles, so a and c are bold and b is plain.
  TsHeaderFooterParser p("&Ba&Bb&Bc", &fonts, &arial);
  ASSERT_EQ(fonts.size(), 2u); // plain and bold, each once
  // Elements 0 and 2 are both bold and must share one list entry.
  EXPECT_EQ(p.Sections()[1][2].FontIndex, p.Sections()[1][0].FontIndex);

  // Built without a font list or a default font, so every element keeps FontIndex -1 and composing
  // drops all font codes, leaving AB on the left.
  TsHeaderFooterParser plain("&LA&\"Times\"&14&K00FF00&BB&CC&G");
  for (const auto& sec : plain.Sections())
    for (const auto& e : sec)
      EXPECT_EQ(e.FontIndex, -1);
  EXPECT_EQ(plain.BuildHeaderFooter(), "&LAB&CC&G");
  EXPECT_TRUE(plain.SectionHasImage(hfsCenter));
  EXPECT_FALSE(plain.SectionHasImage(hfsLeft));
  // Colour codes are not converted when fonts are ignored.
  EXPECT_NO_THROW(TsHeaderFooterParser("&Kff0000x"));
}

TEST(HeaderFooterParser, Failures) {
  const TsHeaderFooterFont arial("Arial", 10, 0, 0);
  TsHeaderFooterFontList fonts;
  // Fails when fonts are kept: a size with two dots, a size with no digits, lower-case hex after
  // &K, or more than six hex digits.
  EXPECT_THROW(TsHeaderFooterParser("&1.2.3x", &fonts, &arial), EConvertError);
  EXPECT_THROW(TsHeaderFooterParser("&.x", &fonts, &arial), EConvertError);
  EXPECT_THROW(TsHeaderFooterParser("&Kff0000Red", &fonts, &arial), EConvertError);
  EXPECT_THROW(TsHeaderFooterParser("&K123456789x", &fonts, &arial), EConvertError);
  try {
    TsHeaderFooterParser("x", nullptr, &arial);
    FAIL();
  } catch (const ESpreadsheet& e) {
    EXPECT_STREQ(e.what(), "[TsHeaderFooterParser.Create] FontList must not be nil.");
  }
  try {
    TsHeaderFooterParser("x", &fonts, nullptr);
    FAIL();
  } catch (const ESpreadsheet& e) {
    EXPECT_STREQ(e.what(), "[TsHeaderFooterParser.Create] DefaultFont must not be nil.");
  }
  // Subclasses fill sections through the base operations; a section outside 0..2 is refused.
  struct Filler : TsHeaderFooterParser {
    // Changing section first moves the pending text into the current section, the centre by
    // default, so the centre holds one element even though the next call throws.
    void Fill() {
      PendingText = "x";
      SetCurrSection(hfsRight);
      SetCurrSection(static_cast<TsHeaderFooterSectionIndex>(3));
    }
  } filler;
  try {
    filler.Fill();
    FAIL();
  } catch (const ESpreadsheet& e) {
    EXPECT_STREQ(e.what(), "[TsHeaderFooterParser.SetCurrSection] Illegal index.");
  }
  EXPECT_EQ(filler.Sections()[1].size(), 1u);
  // A huge size is composed without overflow.
  TsHeaderFooterParser big("&99999999999999999999x", &fonts, &arial);
  EXPECT_EQ(big.BuildHeaderFooter(), "&C&2147483647x");
}

} // namespace

#include "spreadsheet/Font.h"

namespace {

// Bold, italic, underline and strikeout map to header/footer style bits. The colour comes out as
// 0, and the superscript position adds no bit.
TEST(HeaderFooterFont, TakesWorkbookFontStyles) {
  TsFont font("Calibri", 11.5f, fssBold | fssItalic | fssStrikeOut | fssUnderline, 0x0000FF, fpSuperscript);
  auto f = TsHeaderFooterFont::CreateFromFont(font);
  EXPECT_EQ(f->FontName, "Calibri");
  EXPECT_DOUBLE_EQ(f->FontSize, 11.5);
  EXPECT_EQ(f->Style, (1u << hfsBold) | (1u << hfsItalic) | (1u << hfsUnderline) | (1u << hfsStrikeout));
  EXPECT_EQ(f->Color, 0u);
}

} // namespace
