// The shared list of parsed number formats and the predicates on parsed formats.
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "spreadsheet/NumFormatList.h"
#include "spreadsheet/NumFormatParser.h"

namespace {

// Equal parsed formats share one index. Color names match whatever their case, so "[Red]", "[RED]"
// and "[red]" give the same index. Another decimal count, another color or another quoted text
// gives a new entry.
TEST(NumFormatList, EqualFormatsShareOneEntry) {
  TsNumFormatList list(TFormatSettings{}, true);
  const int fixed2 = list.AddFormat("0.00");
  EXPECT_EQ(list.AddFormat("0.00"), fixed2);
  EXPECT_NE(list.AddFormat("0.000"), fixed2);
  const int red = list.AddFormat("[Red]0.00");
  EXPECT_NE(list.AddFormat("[Blue]0.00"), red);
  EXPECT_EQ(list.AddFormat("[RED]0.00"), red);
  EXPECT_EQ(list.AddFormat("[red]0.00"), red);
  EXPECT_NE(list.AddFormat("\"a\"0"), list.AddFormat("\"b\"0"));
  // An empty format text is stored as the general kind.
  const int general = list.AddFormat("");
  EXPECT_EQ(list.Items(general)->GetNumFormat(), nfGeneral);
  EXPECT_EQ(list.Items(fixed2)->GetNumFormatStr(), "0.00");
  // A bad text still gives an entry with what was parsed.
  const int bad = list.AddFormat("0.00[Yellow]");
  EXPECT_EQ(list.Items(bad)->Sections.size(), 1u);
  // Find compares parsed sections, not texts. "0.000" was the first format added after "0.00", so
  // its index is fixed2 + 1. A format that was never added gives -1.
  EXPECT_EQ(list.Find(TsNumFormatParser("0.000", TFormatSettings{}).Sections()), fixed2 + 1);
  EXPECT_EQ(list.Find(TsNumFormatParser("0.0000", TFormatSettings{}).Sections()), -1);
  // Valid indexes run from 0 to Count() - 1, and an index past either end throws EListError.
  EXPECT_THROW(list.Items(list.Count()), EListError);
  EXPECT_THROW(list.Items(-1), EListError);
  const int before = list.Count();
  list.Delete(0);
  EXPECT_EQ(list.Count(), before - 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(NumFormatList, WholeFormatKindAndPredicates) {
  TsNumFormatList list(TFormatSettings{}, true);
  // Each call adds the format, or finds the entry it equals, and returns that entry's parameters.
  auto params = [&list](const char* f) { return list.Items(list.AddFormat(f)); };
  EXPECT_EQ(params("#,##0.00 [$€-407];[Red]-#,##0.00 [$€-407]")->GetNumFormat(), nfCurrencyRed);
  EXPECT_EQ(params("[$$]#,##0.00;([$$]#,##0.00);[$$]0.00")->GetNumFormat(), nfCurrency);
  // Two sections that are not currency make the whole format custom, and so does a fourth section
  // for text.
  EXPECT_EQ(params("0.00;-0.00")->GetNumFormat(), nfCustom);
  EXPECT_EQ(params("0;0;0;@")->GetNumFormat(), nfCustom);
  EXPECT_TRUE(IsTextParams(params("@")));
  // The first section being text is enough, even with a number section after it. A null pointer is
  // never text, and never date/time (see below).
  EXPECT_TRUE(IsTextParams(params("@;0")));
  EXPECT_FALSE(IsTextParams(params("0")));
  EXPECT_FALSE(IsTextParams(nullptr));
  EXPECT_TRUE(IsDateTimeParams(params("yyyy-mm-dd")));
  EXPECT_TRUE(IsTimeParams(params("hh:mm")));
  // Time-only means no date part, so a date in the format makes IsTimeParams false.
  EXPECT_FALSE(IsTimeParams(params("yyyy-mm-dd hh:mm")));
  EXPECT_TRUE(IsTimeIntervalParams(params("[h]:mm")));
  EXPECT_FALSE(IsDateTimeParams(nullptr));
  EXPECT_TRUE(IsCurrencyFormat(nfCurrencyRed));
  EXPECT_FALSE(IsCurrencyFormat(nfFixed));
  // The overloads that take a kind count the elapsed-time interval as date/time.
  EXPECT_TRUE(IsDateTimeFormat(nfTimeInterval));
  EXPECT_FALSE(IsDateTimeFormat(nfText));
}

} // namespace
