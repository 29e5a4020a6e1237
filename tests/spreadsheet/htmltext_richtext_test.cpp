/*
 * Checks HTMLToRichText, which turns HTML into plain text plus rich-text runs whose fonts are
 * added to a TsWorkbook. Each case gets a fresh workbook whose Arial 10 default is the starting
 * font. Every run is compared by its first character position and by a font string built by
 * Describe. The second test covers the attribute prefix, reuse of fonts already in the workbook,
 * and the errors for a bad size, a null workbook or a null font.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "spreadsheet/HTMLAnalyzer.h"
#include "spreadsheet/SpreadsheetError.h"
#include "spreadsheet/Workbook.h"

namespace {

struct ExpectedRun {
  int32_t First;
  std::string Font; // "name size style color position"
};

// Formats a workbook font as name, size, style, colour and position; an index the workbook does
// not know yields ?.
std::string Describe(const TsWorkbook& wb, int index) {
  const TsFont* f = wb.GetFont(index);
  if (!f) return "?";
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s %g %u %06X %u", f->FontName.c_str(), f->Size, f->Style, f->Color,
                static_cast<unsigned>(f->Position));
  return buf;
}

// FirstIndex counts characters from 1: in x<yz the bold z is the fourth. A run starts wherever the
// font changes, and a closing tag at the text's end starts none. Style bits are 1 bold, 2 italic,
// 4 strikeout and 8 underline; position 1 is superscript and 2 subscript; red becomes 0000FF.
// Sizes from 10: +1 gives 12, 200% gives 20, 1.5em gives 15, 12px gives 9, xx-small gives 6, abc%
// keeps 10, and +999 is capped at 409.
TEST(HTMLRichText, PlainTextAndRuns) {
  struct Case {
    std::string Html;
    std::string Plain;
    std::vector<ExpectedRun> Runs;
  } cases[] = {
      {"plain text", "plain text", {}},
      {"a&amp;b R&D &#38;&#x26;&#65;", "a&b R&D &&A", {}},
      {"&euro;5&nbsp;x",
       "\xE2\x82\xAC"
       "5 x",
       {}},
      // A "<" that begins no tag stays in the text.
      {"x<y", "x<y", {}},
      {"1 < 2 > 0", "1 < 2 > 0", {}},
      {"a<3 and b>2", "a<3 and b>2", {}},
      {"x<y<b>z</b>", "x<yz", {{4, "Arial 10 1 000000 0"}}},
      {"<b>A</b>B", "AB", {{1, "Arial 10 1 000000 0"}, {2, "Arial 10 0 000000 0"}}},
      {"<b>A</b>", "A", {{1, "Arial 10 1 000000 0"}}},
      {"<STRONG>A</strong>", "A", {{1, "Arial 10 1 000000 0"}}},
      {"<i><b>A</b>B</i>C",
       "ABC",
       {{1, "Arial 10 3 000000 0"}, {2, "Arial 10 2 000000 0"}, {3, "Arial 10 0 000000 0"}}},
      {"<u>u</u><s>s</s><del>d</del><sub>2</sub><sup>3</sup>",
       "usd23",
       {{1, "Arial 10 8 000000 0"},
        {2, "Arial 10 4 000000 0"},
        {3, "Arial 10 4 000000 0"},
        {4, "Arial 10 0 000000 2"},
        {5, "Arial 10 0 000000 1"}}},
      // Tags with attributes other than FONT, and unknown tags, change nothing.
      {"<b class=x>A</b><p>B</p>", "AB", {}},
      {"a<br>b<BR/>c<br />d", "a\nb\nc\nd", {}},
      {"<font color=\"#FF0000\" size=+1>A</font>", "A", {{1, "Arial 12 0 0000FF 0"}}},
      {"<font face=\"'Courier New', mono\" style=\"font-weight: 700; font-style: italic\">x</font>",
       "x",
       {{1, "Courier New 10 3 000000 0"}}},
      {"<font style=\"font-size:200%;text-decoration:underline line-through\">x</font>",
       "x",
       {{1, "Arial 20 12 000000 0"}}},
      {"<font size=\"1.5em\">x</font><font size=\"12px\">y</font><font size=\"xx-small\">z</font>",
       "xyz",
       {{1, "Arial 15 0 000000 0"}, {2, "Arial 9 0 000000 0"}, {3, "Arial 6 0 000000 0"}}},
      {"<font size=\"abc%\">x</font>", "x", {{1, "Arial 10 0 000000 0"}}},
      {"<font size=+999>x</font>", "x", {{1, "Arial 409 0 000000 0"}}},
      // Extra closing tags do nothing once the stack is empty.
      {"</b></i>A</font>", "A", {}},
      // Runs count characters, not bytes.
      {"\xC3\xA4<b>\xC3\xB6</b>", "\xC3\xA4\xC3\xB6", {{2, "Arial 10 1 000000 0"}}},
      {"a<font title=\"x>y\" color=red>b</font>", "ab", {{2, "Arial 10 0 0000FF 0"}}},
      {"a<b title=\"x", "a<b title=\"x", {}},
  };
  for (const auto& c : cases) {
    TsWorkbook wb;
    std::string plain;
    TsRichTextParams runs;
    // plain and runs are output parameters filled from the HTML.
    HTMLToRichText(&wb, wb.GetDefaultFont(), c.Html, plain, runs);
    EXPECT_EQ(plain, c.Plain) << c.Html;
    ASSERT_EQ(runs.size(), c.Runs.size()) << c.Html;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].FirstIndex, c.Runs[i].First) << c.Html << " #" << i;
      EXPECT_EQ(Describe(wb, runs[i].FontIndex), c.Runs[i].Font) << c.Html << " #" << i;
      // No run in these cases sets AuxIndex.
      EXPECT_EQ(runs[i].AuxIndex, -1);
    }
  }
}

TEST(HTMLRichText, PrefixFontsAndFailures) {
  TsWorkbook wb;
  std::string plain;
  TsRichTextParams runs;
  // With the html: prefix, the prefixed colour wins over the plain Color attribute.
  HTMLToRichText(&wb, wb.GetDefaultFont(), "<Font html:Color=\"#00FF00\" Color=\"#FF0000\">G</Font>", plain,
                 runs, "html:");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Describe(wb, runs[0].FontIndex), "Arial 10 0 00FF00 0");
  // The fonts the runs need stay in the workbook, each once.
  int count = wb.GetFontCount();
  HTMLToRichText(&wb, wb.GetDefaultFont(), "<font html:color=\"#00FF00\">G</font>", plain, runs, "html:");
  EXPECT_EQ(wb.GetFontCount(), count);

  // A size with an unknown unit throws, unlike abc%, which is ignored.
  EXPECT_THROW(HTMLToRichText(&wb, wb.GetDefaultFont(), "<font size=\"12zz\">x</font>", plain, runs),
               ESpreadsheet);
  try {
    HTMLToRichText(nullptr, wb.GetDefaultFont(), "x", plain, runs);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "[TsHTMLAnalyzer.Create] Workbook required.");
  }
  try {
    HTMLToRichText(&wb, nullptr, "x", plain, runs);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "[TsHTMLAnalyzer.Create] Font required.");
  }
}

} // namespace
