/*
 * Tests the BIFF5 reader by building record streams with the support helpers, storing each as the
 * "Book" stream of a compound file and reading it into a new workbook through Read5. TextBook
 * places one byte string in four text paths at once (sheet name, LABEL, font name and cached
 * STRING result), so each code-page case checks every decoder together. Name5 and Area3d5 assemble
 * built-in NAME records whose 3-D areas point through the EXTERNSHEET list. The cases cover
 * code-page decoding and its single replacement warning, records whose layout is specific to
 * BIFF5, the BIFF5 and BIFF8 format checks on shared containers, print names, notes split over
 * records, the default width and page breaks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/BIFF5Reader.h"
#include "spreadsheet/biff/BIFF8Reader.h"
#include "tests/support/CompoundFile.h"

using namespace testsupport;

namespace {

std::unique_ptr<TsWorkbook> Read5(const std::string& stream) {
  auto book = std::make_unique<TsWorkbook>();
  // AddBuiltinNumFormats runs before ReadFromStream so that XF records naming built-in format
  // indexes find an entry in the format table.
  TsSpreadBIFF5Reader reader(book.get());
  reader.AddBuiltinNumFormats();
  // BIFF5 data lives in a compound-file stream named "Book"; the BIFF8 tests use "Workbook", and
  // FormatChecksTellTheStreamsApart depends on that difference.
  TMemoryStream source(CompoundFile({{"Book", stream}}));
  reader.ReadFromStream(source, "", 0);
  return book;
}

// A BIFF5 workbook whose texts are the given bytes: sheet name, a LABEL, a font name and a
// STRING result, after a CODEPAGE record of value codePage (0: none).
std::string TextBook(uint16_t codePage, const std::string& bytes) {
  std::string globals;
  Body font;
  // FONT body: height 200, options 0, colour index 0x7FFF, weight 800, four single bytes, then the
  // name as an 8-bit length followed by the raw bytes, so the name must go through the code page.
  font.U16(200)
      .U16(0)
      .U16(0x7FFF)
      .U16(800)
      .U16(1)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(0)
      .U8(static_cast<uint32_t>(bytes.size()))
      .Bytes(bytes);
  globals += Record(0x0031, font);
  // The LABEL below names XF index 6, so this XF record is how the test reaches the font and its
  // decoded name.
  globals += Record(0x00E0, Body().U16(6).U16(0).U16(1).U8(0).U8(0).U32(0).U32(0)); // XF 6: that font
  // The raw bytes also serve as the only sheet's name, which is read from the globals; the sheet
  // starts with no cells.
  std::string stream = BiffWorkbook(false, {{bytes, ""}}, globals, false);
  if (codePage) {
    // The CODEPAGE record goes right after the globals' BOF.
    std::string bof = Bof(false, 5);
    // Bof(false, 5) has the size of the globals' first record, so inserting at that offset puts
    // CODEPAGE ahead of the FONT and sheet-name records it has to decode.
    stream.insert(bof.size(), Record(0x0042, Body().U16(codePage)));
  }
  // A1 is a LABEL in XF 6. A2 is a FORMULA whose 8 result bytes are a zero type byte, five zero
  // bytes and 0xFFFF, which marks a string result; the STRING record (0x0207) right after it
  // supplies that text.
  std::string cells =
      Label5Rec(0, 0, 6, bytes) +
      Record(
          0x0006,
          Body().U16(1).U16(0).U16(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0xFFFF).U16(0).U32(0).U16(0)) +
      Record(0x0207, Body().U16(static_cast<uint32_t>(bytes.size())).Bytes(bytes));
  // rfind finds the last EOF, the one closing the sheet substream, so the cells land inside the
  // sheet and not in the globals.
  size_t at = stream.rfind(Eof());
  stream.insert(at, cells);
  return stream;
}

} // namespace

TEST(BIFF5Reader, TextsFollowTheCodePage) {
  struct Case {
    uint16_t codePage;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {0, "caf\xE9 \x80", "café €"}, // no CODEPAGE: cp1252
      {1252,
       "Gr\xF6\xDF"
       "e",
       "Größe"},
      {32769, "na\xEFve", "naïve"}, // Excel 2-5's cp1252 value
      {850, "\x82t\x82", "été"},
  };
  // For each code page, the sheet name, the LABEL at A1, the STRING result at A2 and the font name
  // reached through XF 6 must all decode to the same UTF-8 text.
  for (const Case& c : cases) {
    auto book = Read5(TextBook(c.codePage, c.bytes));
    TsWorksheet* ws = book->GetWorksheetByIndex(0);
    ASSERT_NE(ws, nullptr) << c.codePage;
    EXPECT_EQ(ws->Name, c.utf8) << c.codePage;
    EXPECT_EQ(ws->ReadAsTextAt(0, 0), c.utf8) << c.codePage;
    EXPECT_EQ(ws->ReadAsTextAt(1, 0), c.utf8) << c.codePage;
    const TsFont* font = book->GetFont(ws->ReadCellFormat(ws->FindCell(0, 0)).FontIndex);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FontName, c.utf8) << c.codePage;
    EXPECT_EQ(font->Style, fssBold) << c.codePage; // weight 800
    // An empty log shows that every byte of these texts is defined in its code page.
    EXPECT_TRUE(book->ErrorLog.empty()) << c.codePage;
  }
}

TEST(BIFF5Reader, BytesTheCodePageLacksBecomeReplacementCharacters) {
  // 0xAA is not defined in cp1253 (Greek).
  auto book = Read5(TextBook(1253, "a\xAA"
                                   "b"));
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  // 0xAA becomes U+FFFD, written in UTF-8 as EF BF BD, while the bytes around it decode normally.
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), "a\xEF\xBF\xBD"
                                    "b");
  ASSERT_EQ(book->ErrorLog.size(), 1u); // one warning for the whole file
  // The same undefined byte sits in the sheet name, font name, label and string result, yet only
  // one entry is logged, and it names U+FFFD.
  EXPECT_NE(book->ErrorLog[0].find("U+FFFD"), std::string::npos);
}

TEST(BIFF5Reader, RecordsOfTheBiff5Layout) {
  // FORMAT index 0 "General" leaves XF 0 general; RSTRING runs; DATEMODE 1.
  std::string globals = Record(0x041E, Body().U16(0).U8(7).Bytes("General")) + Record(0x0022, Body().U16(1));
  // RSTRING at B1: row 0, column 1, XF 0, 5 characters "Hello", then an 8-bit run count of 2 with
  // the runs (character 0, font 1) and (character 2, font 5).
  Body rich;
  rich.U16(0).U16(1).U16(0).U16(5).Bytes("Hello").U8(2).U8(0).U8(1).U8(2).U8(5);
  // RSTRING at C1 holding "no" with a run count of 0, which must leave no rich-text parameters.
  Body plain;
  plain.U16(0).U16(2).U16(0).U16(2).Bytes("no").U8(0);
  std::string cells =
      Record(0x00D6, rich) + Record(0x00D6, plain) + NumberRec(1, 0, 1, 43831) + NumberRec(1, 1, 0, 2.5);
  auto book = Read5(BiffWorkbook(false, {{"Sheet1", cells}}, globals));
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  EXPECT_EQ(ws->ReadAsTextAt(0, 1), "Hello");
  const TsRichTextParams& runs = ws->GetRichTextParams(ws->FindCell(0, 1));
  ASSERT_EQ(runs.size(), 2u);
  // The runs start at characters 0 and 2 of the record; FirstIndex counts from 1, so they read 1
  // and 3.
  EXPECT_EQ(runs[0].FirstIndex, 1);
  EXPECT_EQ(runs[1].FirstIndex, 3);
  EXPECT_TRUE(ws->GetRichTextParams(ws->FindCell(0, 2)).empty());
  // A2 uses XF 1, which reads the number as a date. DATEMODE 1 selects the 1904 system, so serial
  // 43831 is shifted by the 1462 days between the two systems.
  EXPECT_EQ(ws->FindCell(1, 0)->ContentType, cctDateTime);
  EXPECT_DOUBLE_EQ(ws->FindCell(1, 0)->DateTimeValue, 43831 + 1462);
  // B2 keeps XF 0, which the FORMAT record for index 0 leaves general, so 2.5 reads as the plain
  // text "2.5".
  EXPECT_EQ(ws->ReadAsTextAt(1, 1), "2.5");
}

TEST(BIFF5Reader, FormatChecksTellTheStreamsApart) {
  std::string biff5 = CompoundFile({{"Book", BiffWorkbook(false, {{"S", ""}})}});
  std::string biff8 = CompoundFile({{"Workbook", BiffWorkbook(true, {{"S", ""}})}});
  std::string both = CompoundFile(
      {{"Book", BiffWorkbook(false, {{"S", ""}})}, {"Workbook", BiffWorkbook(true, {{"S", ""}})}});
  struct Case {
    std::string doc;
    bool is5, is8;
  } cases[] = {
      {biff5, true, false}, {biff8, false, true}, {both, true, true}, {"not a document", false, false}};
  // Both checks read the same stream object, so each must leave it usable for the other. A
  // container holding both "Book" and "Workbook" passes both checks.
  for (const Case& c : cases) {
    TMemoryStream s(c.doc);
    EXPECT_EQ(TsSpreadBIFF5Reader::CheckFileFormat(s), c.is5);
    EXPECT_EQ(TsSpreadBIFF8Reader::CheckFileFormat(s), c.is8);
  }
  // A damaged header answers "not this format" instead of raising.
  std::string damaged = biff8;
  // Writes 7 into the 16-bit field at byte 26 of the compound-file header; the BIFF8 check must
  // then return false instead of throwing.
  Put16(damaged, 26, 7);
  TMemoryStream s(damaged);
  EXPECT_FALSE(TsSpreadBIFF8Reader::CheckFileFormat(s));
}

namespace {

// A built-in NAME of BIFF5 (code, sheet index + 1, token bytes).
std::string Name5(char code, uint32_t sheetPlusOne, const std::string& tokens) {
  // The name is one character long, the built-in code, and comes right before the token bytes; the
  // 16-bit token size and the 1-based sheet index sit in the fixed header before it.
  return Record(0x0018, Body()
                            .U16(0x0020)
                            .U8(0)
                            .U8(1)
                            .U16(static_cast<uint32_t>(tokens.size()))
                            .U16(0)
                            .U16(sheetPlusOne)
                            .U32(0)
                            .Bytes(std::string(1, code))
                            .Bytes(tokens));
}
// A BIFF5 3-D area: index into the EXTERNSHEET list (negative: this workbook), sheets, rows and
// 8-bit columns.
std::string Area3d5(int16_t index, uint32_t sheet, uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2) {
  // Layout: token byte 0x3B, the index as 16 bits (so -1 is stored as 0xFFFF), eight zero bytes,
  // the first and last sheet (equal here), two 16-bit rows and two 8-bit columns.
  return Body()
      .U8(0x3B)
      .U16(static_cast<uint16_t>(index))
      .Bytes(std::string(8, '\0'))
      .U16(sheet)
      .U16(sheet)
      .U16(r1)
      .U16(r2)
      .U8(c1)
      .U8(c2)
      .b;
}

} // namespace

TEST(BIFF5Reader, PrintNamesThroughTheLinkLists) {
  // The EXTERNSHEET list holds "Data1" (type byte 3) as entry 1 and "x.xls" as entry 2. Index -1
  // means this workbook: Data1 gets the print area rows 0-4, columns B:C, and print titles over
  // rows 0 to 0x3FFF, which span all 16384 BIFF5 rows and so become the repeated columns A:B.
  // Every name for Data2 fails: index 0, index 9, and index 1, which reaches a sheet by name.
  std::string globals = Record(0x0016, Body().U16(2)) + Record(0x0017, Body().U8(5).U8(3).Bytes("Data1")) +
                        Record(0x0017, Body().U8(6).U8(2).Bytes("x.xls")) + // another workbook: not listed
                        Name5(6, 1, Area3d5(-1, 0, 0, 4, 1, 2)) +
                        Name5(7, 1, Area3d5(-1, 0, 0, 0x3FFF, 0, 1)) +
                        Name5(6, 2, Area3d5(0, 1, 0, 1, 0, 1)) + // index 0 names no entry: dropped
                        Name5(6, 2, Area3d5(9, 1, 0, 1, 0, 1)) + // beyond the list: dropped
                        Name5(6, 2, Area3d5(1, 1, 0, 1, 0, 1));  // a sheet by name: taken as external
  auto book = Read5(BiffWorkbook(false, {{"Data1", ""}, {"Data2", ""}}, globals));
  const TsPageLayout& a = *book->GetWorksheetByIndex(0)->PageLayout;
  ASSERT_EQ(a.NumPrintRanges(), 1);
  EXPECT_EQ(a.GetPrintRange(0).Row2, 4u);
  EXPECT_EQ(a.GetPrintRange(0).Col1, 1u);
  EXPECT_EQ(a.RepeatedCols[0], 0u);
  EXPECT_EQ(a.RepeatedCols[1], 1u);
  // All three names of Data2 are dropped, so it keeps no print range.
  EXPECT_EQ(book->GetWorksheetByIndex(1)->PageLayout->NumPrintRanges(), 0);
  // Only the name that reaches a sheet by name logs a message; the two names with bad indexes are
  // dropped without one, giving exactly one entry.
  ASSERT_EQ(book->ErrorLog.size(), 1u);
  EXPECT_EQ(book->ErrorLog[0], "External links are not supported.");
}

TEST(BIFF5Reader, NotesWidthsAndBreaksOfTheBiff5Layout) {
  std::string text(3000, 'x');
  for (size_t i = 0; i < text.size(); i += 100)
    text[i] = '\xE4'; // cp1252 "ä"
  // STANDARDWIDTH holds the default width in 1/256 of a character: 10 * 256 gives 10. The next
  // record lists page breaks before rows 2, 4 and 6. The note at B2 declares 3000 characters: 2048
  // in the NOTE record and 952 in one continuation with row 0xFFFF, 2048 + 952 = 3000.
  std::string s = Record(0x0099, Body().U16(10 * 256)) +
                  Record(0x001B, Body().U16(3).U16(2).U16(4).U16(6)) + // entries of 2 bytes
                  Record(0x001C, Body().U16(1).U16(1).U16(3000).Bytes(text.substr(0, 2048))) +
                  Record(0x001C, Body().U16(0xFFFF).U16(0).U16(952).Bytes(text.substr(2048))) +
                  Record(0x001C, Body().U16(2).U16(0).U16(4).Bytes("a\r\nb"));
  auto book = Read5(BiffWorkbook(false, {{"S", s}}));
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  EXPECT_NEAR(ws->ReadDefaultColWidth(suChars), 10, 1e-4);
  // Page breaks are stored as options on row records, so each broken row must exist and carry
  // croPageBreak.
  for (uint32_t r : {2u, 4u, 6u})
    EXPECT_TRUE(ws->FindRow(r) && (ws->FindRow(r)->Options & croPageBreak)) << r;
  std::string expected;
  // Every 100th byte is 0xE4, 30 in all, with some before the 2048-byte split and some after it,
  // so both parts must go through cp1252, the code page used when no CODEPAGE record is given.
  for (char c : text)
    expected += c == '\xE4' ? std::string("ä") : std::string(1, c);
  EXPECT_EQ(ws->ReadComment(ws->FindCell(1, 1)), expected);
  // A note whose text already holds CR LF keeps it unchanged.
  EXPECT_EQ(ws->ReadComment(ws->FindCell(2, 0)), "a\r\nb");
}
