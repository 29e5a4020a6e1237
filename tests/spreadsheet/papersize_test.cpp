/*
 * Checks PaperSizeOfCode against a table of widths and heights in millimetres. Codes 0, 48–49,
 * 71–74 and 84–87 succeed with zero sizes, and the codes -1, 91 and 1000 fail and leave the
 * outputs untouched.
 */
#include <gtest/gtest.h>

#include "spreadsheet/PaperSize.h"

TEST(PaperSize, TellingCodesAndCodesWithoutAFixedSize) {
  struct Case {
    int code;
    double width, height; // millimetres
  };
  const Case cases[] = {{1, 215.9, 279.4}, {5, 215.9, 355.6},  {8, 297, 420},  {9, 210, 297},
                        {11, 148, 210},    {13, 182, 257},     {43, 100, 148}, {47, 220, 220},
                        {66, 420, 594},    {75, 279.4, 215.9}, {77, 297, 210}, {90, 304.8, 279.4},
                        {0, 0, 0},         {48, 0, 0},         {49, 0, 0},     {71, 0, 0},
                        {74, 0, 0},        {84, 0, 0},         {87, 0, 0}};
  for (const Case& c : cases) {
    // The outputs start at -1, so a call that returns true without writing them fails even the
    // zero-size cases.
    double w = -1, h = -1;
    ASSERT_TRUE(PaperSizeOfCode(c.code, w, h)) << c.code;
    EXPECT_NEAR(w, c.width, 1e-9) << c.code;
    EXPECT_NEAR(h, c.height, 1e-9) << c.code;
  }
  for (int code = 1; code <= 90; ++code) {
    double w = 0, h = 0;
    PaperSizeOfCode(code, w, h);
    bool none = (code >= 48 && code <= 49) || (code >= 71 && code <= 74) || (code >= 84 && code <= 87);
    EXPECT_EQ(w > 0 && h > 0, !none) << code;
  }
  for (int code : {-1, 91, 1000}) {
    double w = 1, h = 2;
    EXPECT_FALSE(PaperSizeOfCode(code, w, h)) << code;
    EXPECT_EQ(w, 1); // left alone
    EXPECT_EQ(h, 2);
  }
}
