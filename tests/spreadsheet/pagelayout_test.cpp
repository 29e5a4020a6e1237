/*
 * Tests TsPageLayout: its default page settings, how setters switch option bits and put range
 * bounds in order, how Assign copies a layout into one with another owner, how header and footer
 * texts split into and join from left, center and right sections, and how images add an image code
 * to a section. Bad indexes must raise ESpreadsheet with a message naming the method. Each test
 * builds its own layouts with a null worksheet, so the tests share no state.
 */
#include <gtest/gtest.h>

#include <functional>

#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadsheetError.h"

namespace {

TEST(PageLayout, Defaults) {
  TsPageLayout p(nullptr);
  EXPECT_EQ(p.Orientation, spoPortrait);
  EXPECT_DOUBLE_EQ(p.PageWidth, 210);
  EXPECT_DOUBLE_EQ(p.PageHeight, 297);
  EXPECT_NEAR(p.LeftMargin, 17.78, 1e-9);
  EXPECT_NEAR(p.RightMargin, 17.78, 1e-9);
  EXPECT_NEAR(p.TopMargin, 20, 1e-6);
  EXPECT_NEAR(p.BottomMargin, 20, 1e-6);
  EXPECT_NEAR(p.HeaderMargin, 7.62, 1e-9);
  EXPECT_NEAR(p.FooterMargin, 7.62, 1e-9);
  EXPECT_EQ(p.StartPageNumber, 1);
  EXPECT_EQ(p.ScalingFactor, 100);
  EXPECT_EQ(p.Copies, 1);
  EXPECT_EQ(p.Options, 0u);
  EXPECT_FALSE(p.HasRepeatedRows());
  EXPECT_FALSE(p.HasRepeatedCols());
  for (auto s : {hfsLeft, hfsCenter, hfsRight}) {
    // Every section starts with image index -1, which means no image.
    EXPECT_EQ(p.GetHeaderImageIndex(s), -1);
    EXPECT_EQ(p.GetFooterImageIndex(s), -1);
  }
}

TEST(PageLayout, SettersOptionsAndAssign) {
  TsPageLayout p(nullptr);
  p.SetFitWidthToPages(1);
  EXPECT_EQ(p.Options, 1u << poFitPages);
  // Fit-to-pages and a scaling factor exclude each other: setting the factor clears the poFitPages
  // bit set just before, leaving Options at 0.
  p.SetScalingFactor(80);
  EXPECT_EQ(p.Options, 0u);
  p.SetStartPageNumber(3);
  EXPECT_EQ(p.Options, 1u << poUseStartPageNumber);
  // Bounds are stored lowest first whatever the argument order, so (5, 2) is kept as [2, 5].
  p.SetRepeatedRows(5, 2);
  EXPECT_EQ(p.RepeatedRows[0], 2u);
  EXPECT_EQ(p.RepeatedRows[1], 5u);
  p.SetRepeatedCols(0xFFFFFFFF, 1);
  EXPECT_EQ(p.RepeatedCols[0], 1u);
  // Print ranges are ordered the same way: arguments 9, 8, 1, 2 come out as rows 1 to 9 and
  // columns 2 to 8. The return value is the new range's index, 0 and then 1.
  EXPECT_EQ(p.AddPrintRange(9, 8, 1, 2), 0);
  EXPECT_EQ(p.AddPrintRange(0, 0, 0, 0), 1);
  EXPECT_EQ(p.GetPrintRange(0).Row1, 1u);
  EXPECT_EQ(p.GetPrintRange(0).Row2, 9u);
  EXPECT_EQ(p.GetPrintRange(0).Col1, 2u);
  EXPECT_EQ(p.GetPrintRange(0).Col2, 8u);
  p.SetHeaders(1, "&CTitle");
  // On an empty footer the image code goes into the left section only, as the copy's "&L&G" shows.
  p.AddFooterImage(2, hfsLeft, 4);

  auto* owner = reinterpret_cast<TsWorksheet*>(&p); // any distinct address
  TsPageLayout copy(owner);
  // Texts, images, ranges and page numbers are copied, but the copy keeps the owner it was built
  // with.
  copy.Assign(p);
  EXPECT_EQ(copy.Worksheet(), owner);
  EXPECT_EQ(copy.GetHeaders(1), "&CTitle");
  EXPECT_EQ(copy.GetFooters(2), "&L&G");
  EXPECT_EQ(copy.GetFooterImageIndex(hfsLeft), 4);
  EXPECT_EQ(copy.NumPrintRanges(), 2);
  EXPECT_EQ(copy.StartPageNumber, 3);
  EXPECT_EQ(copy.RepeatedRows[1], 5u);
}

// "&&" is a literal ampersand and starts no section. Once the right section begins, a later "&L"
// stays in its text. An embedded NUL ends the text. A text without codes yields three empty
// sections.
TEST(PageLayout, SplitAndJoinSections) {
  struct Case {
    std::string Text;
    const char* L;
    const char* C;
    const char* R;
  } cases[] = {
      {"&LPage &P&CTitle&RRight", "Page &P", "Title", "Right"},
      {"Title", "", "", ""},
      {"", "", "", ""},
      {"&lA&rB", "A", "", "B"},
      {"&L1&&R2&R3", "1&&R2", "", "3"},
      {"&RR&LL", "", "", "R&LL"}, // out of order: the left section would end before it starts
      {std::string("&CX\0&RY", 7), "", "X", ""},
      {"&L", "", "", ""},
  };
  for (const auto& c : cases) {
    std::string l, m, r;
    TsPageLayout::SplitHeaderFooterText(c.Text, l, m, r);
    EXPECT_EQ(l, c.L) << c.Text;
    EXPECT_EQ(m, c.C) << c.Text;
    EXPECT_EQ(r, c.R) << c.Text;
  }
  // Only nonempty sections get a code, and a text with only a center section is written without
  // "&C".
  EXPECT_EQ(TsPageLayout::JoinHeaderFooterText("Page &P", "Title", "Right"), "&LPage &P&CTitle&RRight");
  EXPECT_EQ(TsPageLayout::JoinHeaderFooterText("", "X", ""), "X");
  EXPECT_EQ(TsPageLayout::JoinHeaderFooterText("A", "", ""), "&LA");
  EXPECT_EQ(TsPageLayout::JoinHeaderFooterText("", "", "B"), "&RB");
}

// An image code already in the section, in either case, is not added twice; a second image only
// replaces the stored index.
TEST(PageLayout, ImagesInSections) {
  TsPageLayout p(nullptr);
  p.SetHeaders(0, "&LA&RB");
  p.AddHeaderImage(0, hfsRight, 7);
  EXPECT_EQ(p.GetHeaders(0), "&LA&RB&G");
  EXPECT_EQ(p.GetHeaderImageIndex(hfsRight), 7);
  p.AddHeaderImage(0, hfsRight, 8);
  EXPECT_EQ(p.GetHeaders(0), "&LA&RB&G");
  EXPECT_EQ(p.GetHeaderImageIndex(hfsRight), 8);
  p.SetHeaders(1, "&LA&Rb&g");
  p.AddHeaderImage(1, hfsRight, 1);
  EXPECT_EQ(p.GetHeaders(1), "&LA&Rb&g");
  p.SetFooters(0, "&CTitle");
  p.AddFooterImage(0, hfsCenter, 2);
  // The text is rejoined after the image is added, so a center-only footer loses its "&C".
  EXPECT_EQ(p.GetFooters(0), "Title&G");
  // Header images are shared by the three header texts; the text of another index is untouched.
  EXPECT_EQ(p.GetHeaders(2), "");
}

// Text indexes run from 0 to 2 and section values from hfsLeft to hfsRight. GetPrintRange(0) fails
// because no range was added.
TEST(PageLayout, IndexesAreChecked) {
  TsPageLayout p(nullptr);
  struct Case {
    std::function<void()> Call;
    const char* Message;
  } cases[] = {
      {[&] { p.GetHeaders(3); }, "[TsPageLayout.GetHeaders] Illegal index."},
      {[&] { p.GetFooters(-1); }, "[TsPageLayout.GetFooters] Illegal index."},
      {[&] { p.SetHeaders(3, "x"); }, "[TsPageLayout.SetHeaders] Illegal index."},
      {[&] { p.SetFooters(99, "x"); }, "[TsPageLayout.SetFooters] Illegal index."},
      {[&] { p.AddHeaderImage(3, hfsLeft, 0); }, "[TsPageLayout.AddHeaderImage] Illegal index."},
      {[&] { p.AddFooterImage(0, static_cast<TsHeaderFooterSectionIndex>(3), 0); },
       "[TsPageLayout.AddFooterImage] Illegal index."},
      {[&] { p.GetHeaderImageIndex(static_cast<TsHeaderFooterSectionIndex>(-1)); },
       "[TsPageLayout.GetHeaderImageIndex] Illegal index."},
      {[&] { p.GetPrintRange(0); }, "[TsPageLayout.GetPrintRange] Illegal index."},
  };
  for (const auto& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Message;
    } catch (const ESpreadsheet& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

} // namespace

// Setting any of the three header or footer texts is enough for HasHeader or HasFooter.
TEST(PageLayout, HeaderFooterAndImageQueries) {
  TsPageLayout p(nullptr);
  EXPECT_FALSE(p.HasHeader());
  EXPECT_FALSE(p.HasFooter());
  EXPECT_FALSE(p.HasHeaderFooterImages());
  EXPECT_EQ(p.GetHeaderImageSections(), 0u);
  p.SetHeaders(2, "&CEven");
  EXPECT_TRUE(p.HasHeader());
  EXPECT_FALSE(p.HasFooter());
  p.SetFooters(0, "&RFirst");
  EXPECT_TRUE(p.HasFooter());
  EXPECT_FALSE(p.HasHeaderFooterImages());
  // A footer image counts for the images, not for the header sections.
  p.AddFooterImage(0, hfsLeft, 3);
  EXPECT_TRUE(p.HasHeaderFooterImages());
  EXPECT_EQ(p.GetHeaderImageSections(), 0u);
  p.AddHeaderImage(1, hfsLeft, 0);
  p.AddHeaderImage(1, hfsRight, 5);
  // The result is a bit set with one bit per section value that holds a header image.
  EXPECT_EQ(p.GetHeaderImageSections(), (1u << hfsLeft) | (1u << hfsRight));
  // Image 0 is an image; only -1 means none.
  TsPageLayout q(nullptr);
  q.AddHeaderImage(0, hfsCenter, 0);
  EXPECT_TRUE(q.HasHeaderFooterImages());
  EXPECT_EQ(q.GetHeaderImageSections(), 1u << hfsCenter);
}
