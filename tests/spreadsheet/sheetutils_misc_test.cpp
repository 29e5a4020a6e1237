/*
 * Tests the free helpers of the spreadsheet utilities. It checks HTML length and colour parsing,
 * colour encoding, and tinting through HLS, and splitting of compare strings and hyperlinks. It
 * also checks unit and little-endian conversions, and the two stream probes, for a zip signature
 * and for text, which must leave the stream position where it was.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/ByteOrder.h"
#include "spreadsheet/SpreadUtils.h"
#include "spreadsheet/SpreadsheetError.h"

namespace {

TEST(SheetUtils, HTMLLengths) {
  // Results are in points. 1in, 2.54cm and 25.4mm are all 72pt, and 96px is 72pt, so a pixel is
  // 0.75pt. A bare number is points, and units ignore case. "95.6px" also gives exactly 72, so the
  // pixel count is rounded to 96 first.
  const std::pair<const char*, double> ok[] = {{"1in", 72},    {"2.54cm", 72}, {"25.4mm", 72},
                                               {"96px", 72},   {"12", 12},     {"12pt", 12},
                                               {"1.5PT", 1.5}, {"95.6px", 72}, {"-2in", -144}};
  for (auto [text, pts] : ok)
    EXPECT_NEAR(HTMLLengthStrToPts(text), pts, 1e-9) << text;
  // Units may come as a separate second argument.
  EXPECT_NEAR(HTMLLengthStrToPts("1", "in"), 72, 1e-9);
  try {
    HTMLLengthStrToPts("12em");
    FAIL();
  } catch (const ESpreadsheet& e) {
    EXPECT_STREQ(e.what(), "Unknown length units");
  }
  // The number is checked before the units.
  for (const char* bad : {"abc", "", "1e999px", "1,5pt", "x12in"}) {
    try {
      HTMLLengthStrToPts(bad);
      FAIL() << bad;
    } catch (const ESpreadsheet& e) {
      EXPECT_EQ(std::string(e.what()), std::string("No valid number or units (") + bad + ")");
    }
  }
}

TEST(SheetUtils, Colors) {
  // Colours keep red in the low byte: "#FF0000" and "Red" both give 0x0000FF. Hex without '#' and
  // names in any case are accepted. The empty string and "nocolor" both give 0x40000000.
  const std::pair<const char*, uint32_t> cases[] = {
      {"#FF0000", 0x0000FF},   {"Red", 0x0000FF},  {"ff8000", 0x0080FF},  {"", 0x40000000},
      {"nocolor", 0x40000000}, {"grey", 0x808080}, {"#00ff00", 0x00FF00}, {"olive", 0x008080}};
  for (auto [text, color] : cases)
    EXPECT_EQ(HTMLColorStrToColor(text), color) << text;
  // A '#' followed by bad or no hex digits throws EConvertError.
  EXPECT_THROW(HTMLColorStrToColor("#zz"), EConvertError);
  EXPECT_THROW(HTMLColorStrToColor("#"), EConvertError);
  // Writing swaps the bytes back: 0x123456 gives "#563412". The second argument drops the '#' and
  // adds a leading "00".
  EXPECT_EQ(ColorToHTMLColorStr(0x0000FF), "#FF0000");
  EXPECT_EQ(ColorToHTMLColorStr(0x0000FF, true), "00FF0000");
  EXPECT_EQ(ColorToHTMLColorStr(0x123456), "#563412");
  // The low and high bytes swap and the top byte is cleared: 0xAB112233 becomes 0x00332211.
  // SetAsPaletteIndex replaces the top byte with 0x80.
  EXPECT_EQ(SwapRGBToBGR(0xAB112233), 0x00332211u);
  EXPECT_EQ(SetAsPaletteIndex(0x12345678), 0x80345678u);
  EXPECT_TRUE(IsPaletteIndex(SetAsPaletteIndex(3)));
  EXPECT_FALSE(IsPaletteIndex(0x40000000));
}

TEST(SheetUtils, TintsThroughHLS) {
  // Tint 0 keeps the colour, -1 gives black, and +1 gives 0xFEFEFF, with full red kept. A palette
  // index (top byte 0x80) and 0x40000000 come back unchanged.
  EXPECT_EQ(TintedColor(0x0000FF, 0), 0x0000FFu);
  EXPECT_EQ(TintedColor(0x0000FF, -1), 0x000000u);
  EXPECT_EQ(TintedColor(0x0000FF, 1), 0xFEFEFFu);
  EXPECT_EQ(TintedColor(0x80000003, 0.5), 0x80000003u);
  EXPECT_EQ(TintedColor(0x40000000, 0.5), 0x40000000u);
  // Grey levels keep their hue and saturation: only the lightness moves.
  EXPECT_EQ(TintedColor(0x808080, -0.5), 0x404040u);
  // Converting to HLS and back may drift by up to 2 per channel, since each HLS component is held
  // in one byte.
  uint8_t h, l, s, r, g, b;
  ColorToHLS(0x33, 0x66, 0x99, h, l, s);
  HLSToColor(h, l, s, r, g, b);
  EXPECT_NEAR(r, 0x33, 2);
  EXPECT_NEAR(g, 0x66, 2);
  EXPECT_NEAR(b, 0x99, 2);
  // Out-of-range tints stay within the byte range.
  EXPECT_EQ(TintedColor(0x808080, -7), 0x000000u);
  EXPECT_EQ(TintedColor(0x808080, 9), 0xFFFFFFu);
}

TEST(SheetUtils, CompareAndHyperlinkTexts) {
  struct Case {
    const char* Text;
    TsCompareOperation Op;
    const char* Value;
  } cases[] = {{"<=5", coLessEqual, "5"}, {"<>a", coNotEqual, "a"},     {"<5", coLess, "5"},
               {"=x", coEqual, "x"},      {">=1", coGreaterEqual, "1"}, {">1", coGreater, "1"},
               {"abc", coEqual, "abc"},   {"<", coEqual, "<"},          {"", coEqual, ""}};
  // The two-character operators are matched before the one-character ones: "<=5" gives
  // coLessEqual, not coLess with "=5". Text without an operator, or a bare "<", is taken whole as
  // an equality value.
  for (const auto& c : cases) {
    TsCompareOperation op;
    std::string v;
    AnalyzeCompareStr(c.Text, op, v);
    EXPECT_EQ(op, c.Op) << c.Text;
    EXPECT_EQ(v, c.Value) << c.Text;
  }
  std::string target, bookmark;
  // Splits at the first '#'. Everything after it, including later '#', is the bookmark. Without a
  // '#' the bookmark is empty.
  SplitHyperlink("file.xls#Sheet1!A1#x", target, bookmark);
  EXPECT_EQ(target, "file.xls");
  EXPECT_EQ(bookmark, "Sheet1!A1#x");
  SplitHyperlink("http://x", target, bookmark);
  EXPECT_EQ(target, "http://x");
  EXPECT_EQ(bookmark, "");
}

TEST(SheetUtils, UnitsAndByteOrder) {
  EXPECT_DOUBLE_EQ(InToMM(1), 25.4);
  EXPECT_DOUBLE_EQ(mmToIn(25.4), 1);
  EXPECT_DOUBLE_EQ(PtsToIn(36), 0.5);
  EXPECT_NEAR(mmToPts(25.4), 72, 1e-12);
  EXPECT_NEAR(PtsToMM(72), 25.4, 1e-12);
  EXPECT_DOUBLE_EQ(pxToPts(96, 96), 72);
  // Pixel results are rounded: -0.375pt at 96 dpi is -0.5px and gives -1.
  EXPECT_EQ(PtsToPx(72, 96), 96);
  EXPECT_EQ(PtsToPx(-0.375, 96), -1);
  // These expectations hold on a little-endian host, where the conversions change nothing.
  EXPECT_EQ(WordLEtoN(0x1234), 0x1234);
  EXPECT_EQ(DWordLEtoN(0x12345678u), 0x12345678u);
  EXPECT_EQ(WideStringLEToN(u"ab"), u"ab");
}

TEST(SheetUtils, ZipSignatureKeepsPosition) {
  struct Case {
    std::string Bytes;
    bool Zip;
  } cases[] = {{std::string("PK\x03\x04rest", 8), true},
               {std::string("PK\x03", 3), false},
               {"", false},
               {std::string("\xD0\xCF\x11\xE0", 4), false}};
  // The start position is 2, yet "PK\x03\x04rest" is still found, so the signature is read from
  // the stream's start. Three bytes are too few, and the OLE signature is not a zip.
  for (const auto& c : cases) {
    TMemoryStream s(c.Bytes);
    s.SetPosition(2);
    EXPECT_EQ(HasZipHeader(s), c.Zip);
    EXPECT_EQ(s.GetPosition(), 2);
  }
}

TEST(SheetUtils, TextProbe) {
  struct Case {
    std::string Bytes;
    bool Text;
  } cases[] = {{"a;b\r\n1;2", true},
               {"", true},
               {std::string("ab\0c", 4), false},
               {std::string("\xFF\xFE"
                            "a\0",
                            4),
                true},
               {std::string("\xFE\xFF\0a", 4), true},
               // UTF-32 by its mark, both byte orders; without one its zero bytes are a binary file's.
               {std::string("\xFF\xFE\0\0a\0\0\0", 8), true},
               {std::string("\0\0\xFE\xFF\0\0\0a", 8), true},
               {std::string("\0\0\0a\0\0\0b", 8), false},
               {std::string(9000, 'x') + std::string(1, '\0'), true},
               {std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), false}};
  // Each probe starts at position 1 and must put it back. An empty stream counts as text. A UTF-16
  // or UTF-32 mark allows the zero bytes that follow, and the OLE header is binary.
  for (const auto& c : cases) {
    TMemoryStream s(c.Bytes);
    s.SetPosition(1);
    EXPECT_EQ(StreamLooksLikeText(s), c.Text) << c.Bytes.size();
    EXPECT_EQ(s.GetPosition(), 1);
  }
}

} // namespace

namespace {

// A text export with a stray NUL byte in a field is still text, and so is UTF-16 without a
// byte-order mark (a NUL in every other byte, beside text characters); binary content (runs of
// NUL bytes, control bytes beside them) is not.
TEST(SheetUtils, TextProbeTakesAStrayNulByte) {
  struct Case {
    std::string Bytes;
    bool Text;
  } cases[] = {{std::string("a,b,c\r\n1,ab\0cd,x\r\n2,ef,y\r\n3,gh,z\r\n", 34), true},
               {std::string("a,b\r\n1,x\0y\r\n2,z\r\n", 17), true},
               {std::string("a,b\r\n1,x\0\0y\r\n2,z\r\n", 18), false},
               {std::string("a,b\r\n1,x\0y\x01\r\n2,z\r\n", 18), false},
               {std::string("a\0,\0b\0\r\0\n\0", 10), true}};
  // One NUL inside a field is still text, and so is a NUL in every other byte. Two NULs together,
  // or a NUL beside a 0x01 byte, make the stream binary.
  for (const auto& c : cases) {
    TMemoryStream s(c.Bytes);
    EXPECT_EQ(StreamLooksLikeText(s), c.Text) << c.Bytes.size();
  }
}

} // namespace
