/*
 * Tests the BIFF8 reader on record streams built with the support helpers, stored as the
 * "Workbook" stream of a compound file and read through Read8. ErrorOf turns a read that fails
 * into its message, Log joins the logged warnings, and further helpers build FORMULA records with
 * cached results and HLINK records from their parts. The cases cover cell records and number
 * formats, both date systems and their date range, RK decoding, shared strings split over CONTINUE
 * records, hyperlinks, comments, colours and sheet limits. Damaged input is checked on both sides:
 * some faults are logged and stay within their own record or row, while others fail the whole read
 * with a message naming the record and where it sits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "platform/format/DateTime.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/BIFF8Reader.h"
#include "tests/support/CompoundFile.h"

using namespace testsupport;

namespace {

std::unique_ptr<TsWorkbook> Read8(const std::string& stream) {
  auto book = std::make_unique<TsWorkbook>();
  TsSpreadBIFF8Reader reader(book.get());
  reader.AddBuiltinNumFormats();
  // BIFF8 keeps its records in the compound-file stream "Workbook".
  TMemoryStream source(CompoundFile({{"Workbook", stream}}));
  reader.ReadFromStream(source, "", 0);
  return book;
}

// Catches only ESpreadsheetReader, so any other exception still fails the test. A read that
// succeeds discards the workbook and returns "(no error)", which no reader message matches.
std::string ErrorOf(const std::string& stream) {
  try {
    Read8(stream);
  } catch (const ESpreadsheetReader& e) {
    return e.what();
  }
  return "(no error)";
}

// Each message ends with a newline, so one find() searches all of them and a failing expectation
// prints them one per line.
std::string Log(const TsWorkbook& book) {
  std::string all;
  for (const std::string& s : book.ErrorLog)
    all += s + "\n";
  return all;
}

TsWorksheet* Sheet(const TsWorkbook& book, int i = 0) {
  return book.GetWorksheetByIndex(i);
}

// FORMULA record: address, XF, the 8-byte cached result as given, 16-bit options 0, four zero
// bytes, then a 3-byte token array (0x1E followed by a 16-bit 1). Only the cached result is
// checked.
std::string FormulaRec(uint32_t row, uint32_t col, uint32_t xf, const std::string& result8) {
  return Record(0x0006, Body().U16(row).U16(col).U16(xf).Bytes(result8).U16(0).U32(0).U16(3).U8(0x1E).U16(1));
}
// A non-numeric cached result: 0xFFFF in the top two bytes makes the first byte select the kind,
// traced in FormulaCachedResults as 0 text from the next STRING record, 1 a boolean, 2 an error
// code and 3 an empty result. The third byte holds the boolean or error value.
std::string Special(uint8_t kind, uint8_t value) {
  return Body().U8(kind).U8(0).U8(value).U8(0).U8(0).U8(0).U16(0xFFFF).b;
}

} // namespace

TEST(BIFF8Reader, CellRecordsGiveValuesTypesAndFormats) {
  // RK (100<<2)|2 has bit 1 set for an integer, giving 100. 0x3FF00000|1 holds the top of the
  // double 1.0, and bit 0 asks for a division by 100, giving 0.01. MULRK gives A2 5 and B2 7;
  // BLANK and MULBLANK make D2 to F2 empty cells; BOOLERR gives TRUE, #DIV/0! and an error with no
  // name. Row 4 runs one number through each of XF 1 to 5.
  std::string cells =
      NumberRec(0, 0, 0, 3.25) + RKRec(0, 1, 0, (100u << 2) | 2) + RKRec(0, 2, 0, 0x3FF00000u | 1) +
      Record(0x00BD, Body().U16(1).U16(0).U16(0).U32((5u << 2) | 2).U16(0).U32((7u << 2) | 2).U16(2)) +
      Record(0x0201, Body().U16(1).U16(3).U16(5)) +
      Record(0x00BE, Body().U16(1).U16(4).U16(0).U16(0).U16(5)) +
      Record(0x0205, Body().U16(2).U16(0).U16(0).U8(1).U8(0)) +
      Record(0x0205, Body().U16(2).U16(1).U16(0).U8(0x07).U8(1)) +
      Record(0x0205, Body().U16(2).U16(2).U16(0).U8(0x55).U8(1)) + Label8Rec(2, 3, 0, "hello") +
      NumberRec(3, 0, 1, 43831) + NumberRec(3, 1, 3, 45000.25) + NumberRec(3, 2, 4, 1.5) +
      NumberRec(3, 3, 2, 0.1) + NumberRec(3, 4, 5, 0.125);
  auto book = Read8(BiffWorkbook(true, {{"Data", cells}}));
  TsWorksheet* ws = Sheet(*book);
  ASSERT_NE(ws, nullptr);
  EXPECT_EQ(ws->Name, "Data");
  // XF 2 stores 0.1 as a text cell, and XF 5 shows 0.125 as 12.50%.
  struct Case {
    uint32_t row, col;
    TCellContentType type;
    std::string text;
  } cases[] = {
      {0, 0, cctNumber, "3.25"},   {0, 1, cctNumber, "100"},    {0, 2, cctNumber, "0.01"},
      {1, 0, cctNumber, "5"},      {1, 1, cctNumber, "7"},      {1, 3, cctEmpty, ""},
      {1, 4, cctEmpty, ""},        {1, 5, cctEmpty, ""},        {2, 0, cctBool, "TRUE"},
      {2, 1, cctError, "#DIV/0!"}, {2, 2, cctError, ""},        {2, 3, cctText, "hello"},
      {3, 3, cctText, "0.1"},      {3, 4, cctNumber, "12.50%"},
  };
  for (const Case& c : cases) {
    const TCell* cell = ws->FindCell(c.row, c.col);
    ASSERT_NE(cell, nullptr) << c.row << "," << c.col;
    EXPECT_EQ(cell->ContentType, c.type) << c.row << "," << c.col;
    EXPECT_EQ(ws->ReadAsText(cell), c.text) << c.row << "," << c.col;
  }
  EXPECT_EQ(ws->FindCell(1, 2), nullptr); // MULRK's trailing column is not a cell
  EXPECT_EQ(ws->FindCell(3, 0)->ContentType, cctDateTime);
  // 43831 in XF 1 under the 1900 system is 1 January 2020.
  EXPECT_DOUBLE_EQ(ws->FindCell(3, 0)->DateTimeValue, EncodeDate(2020, 1, 1));
  EXPECT_DOUBLE_EQ(ws->FindCell(3, 1)->DateTimeValue, EncodeDate(2023, 3, 15) + 0.25); // custom date format
  EXPECT_DOUBLE_EQ(ws->FindCell(3, 2)->DateTimeValue, 1.5); // a duration keeps its value
  // XF 3 keeps its custom format string, and that format is enough to make 45000.25 a date with a
  // time of 06:00.
  EXPECT_EQ(ws->ReadCellFormat(ws->FindCell(3, 1)).NumberFormatStr, "yyyy-mm-dd hh:mm");
}

TEST(BIFF8Reader, DateSystem1904AndOnlyRealSerialsBecomeDates) {
  const double inf = std::numeric_limits<double>::infinity();
  // With DATEMODE 1 given below, A1's 43831 in XF 1 is 2 January 2024, 1462 days later than under
  // the 1900 system; B1's 1.5 in the duration XF 4 keeps its value.
  std::string cells = NumberRec(0, 0, 1, 43831) + NumberRec(0, 1, 4, 1.5) + NumberRec(1, 0, 1, std::nan("")) +
                      NumberRec(1, 1, 1, inf) + NumberRec(1, 2, 1, 2958466) + NumberRec(1, 3, 1, -1) +
                      NumberRec(1, 4, 1, 2958465.5) + NumberRec(1, 5, 4, 1e300) +
                      NumberRec(1, 6, 1, 2957003.5);
  auto book = Read8(BiffWorkbook(true, {{"S", cells}}, Record(0x0022, Body().U16(1))));
  TsWorksheet* ws = Sheet(*book);
  EXPECT_DOUBLE_EQ(ws->FindCell(0, 0)->DateTimeValue, EncodeDate(2024, 1, 2));
  EXPECT_DOUBLE_EQ(ws->FindCell(0, 1)->DateTimeValue, 1.5);
  // The 1904 system reaches from 1 January 1900 (serial -1460) to 31 December 9999 (2957003).
  for (uint32_t col : {0u, 1u, 2u, 4u, 5u})
    EXPECT_EQ(ws->FindCell(1, col)->ContentType, cctNumber) << col;
  // The loop above leaves NaN, infinity, 2958466, 2958465.5 and 1e300 as numbers: 2958465 is 31
  // December 9999 in the 1900 system, so 2958465 - 1462 = 2957003 is the last 1904 serial. -1 lies
  // inside the range and is the day before 1 January 1904.
  EXPECT_EQ(ws->FindCell(1, 3)->ContentType, cctDateTime);
  EXPECT_DOUBLE_EQ(ws->FindCell(1, 3)->DateTimeValue, EncodeDate(1903, 12, 31));
  // 2957003.5 is noon of the last day the 1904 system reaches.
  EXPECT_EQ(ws->FindCell(1, 6)->ContentType, cctDateTime);
  EXPECT_DOUBLE_EQ(ws->FindCell(1, 6)->DateTimeValue, EncodeDate(9999, 12, 31) + 0.5);

  // DATEMODE accepts only 0 and 1; the value 2 fails the read.
  EXPECT_EQ(ErrorOf(BiffWorkbook(true, {{"S", ""}}, Record(0x0022, Body().U16(2)))),
            "Error reading file. Got unknown date mode number 2.");
}

TEST(BIFF8Reader, RKDecoding) {
  struct Case {
    uint32_t rk;
    double value;
  } cases[] = {{0x3FF00000u, 1.0},   {0x3FF00001u, 0.01},
               {0xFFFFFFFEu, -1.0},  {0xFFFFFFFFu, -0.01},
               {0x00000002u, 0.0},   {(12345u << 2) | 3u, 123.45},
               {0x40590000u, 100.0}, {(0x1FFFFFFFu << 2) | 2u, 536870911.0}};
  // Bit 0 divides by 100. If bit 1 is set, the upper 30 bits are a signed integer; otherwise they
  // are the top of a double. So 0xFFFFFFFE is the integer -1, 0xFFFFFFFF is -1/100, (12345<<2)|3
  // is 12345/100 = 123.45, and (0x1FFFFFFF<<2)|2 is the largest positive integer, 536870911.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(TsSpreadBIFFReader::DecodeRK(c.rk), c.value) << std::hex << c.rk;
}

TEST(BIFF8Reader, FormulaCachedResults) {
  Body dbl;
  dbl.F64(42.5);
  Body date;
  date.F64(43831);
  // A1 caches 42.5. B1's text result takes "ab-cd" from the STRING after it, and C1's STRING is
  // empty. D1 is TRUE, E1 is error 0x07 read as #DIV/0!, and F1 is error 0x99, which has no name.
  // G1 is kind 3, and H1 is 43831 in XF 1.
  std::string cells =
      FormulaRec(0, 0, 0, dbl.b) + FormulaRec(0, 1, 0, Special(0, 0)) +
      Record(0x0207, Body().U16(5).Chars8("ab-cd")) + FormulaRec(0, 2, 0, Special(0, 0)) +
      Record(0x0207, Body().U16(0).U8(0)) + FormulaRec(0, 3, 0, Special(1, 1)) +
      FormulaRec(0, 4, 0, Special(2, 0x07)) + FormulaRec(0, 5, 0, Special(2, 0x99)) +
      FormulaRec(0, 6, 0, Special(3, 0)) + FormulaRec(0, 7, 1, date.b) +
      Record(0x0207, Body().U16(3).Chars8("xyz")); // a STRING without a pending formula changes nothing
  auto book = Read8(BiffWorkbook(true, {{"F", cells}}));
  TsWorksheet* ws = Sheet(*book);
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), "42.5");
  EXPECT_EQ(ws->FindCell(0, 1)->ContentType, cctText);
  EXPECT_EQ(ws->ReadAsTextAt(0, 1), "ab-cd");
  // An empty cached string leaves the cell empty, not a text cell holding "".
  EXPECT_EQ(ws->FindCell(0, 2)->ContentType, cctEmpty);
  EXPECT_EQ(ws->ReadAsTextAt(0, 3), "TRUE");
  EXPECT_EQ(ws->ReadAsTextAt(0, 4), "#DIV/0!");
  // An error code with no name reads as empty text.
  EXPECT_EQ(ws->ReadAsTextAt(0, 5), "");
  EXPECT_EQ(ws->FindCell(0, 6)->ContentType, cctEmpty);
  // A cached numeric result in a date XF becomes a date, just as a NUMBER record would.
  EXPECT_EQ(ws->FindCell(0, 7)->ContentType, cctDateTime);
  // The stray STRING at the end must not create a cell next to the last formula.
  EXPECT_EQ(ws->FindCell(0, 8), nullptr);
}

TEST(BIFF8Reader, SharedStringsAcrossContinueRecords) {
  // String 0: "ABCDEF" in 16-bit characters, split after "ABC"; the CONTINUE starts with option
  // byte 0, so "DEF" comes as 8-bit characters. String 1 starts exactly at the next record
  // boundary. String 2 has two runs and phonetic data that runs into a further CONTINUE.
  Body sst;
  // The SST header declares 3 strings in total and 3 unique. Each string starts with its character
  // count, then an option byte whose bit 0 selects 16-bit characters.
  sst.U32(3).U32(3).U16(6).U8(1).U16('A').U16('B').U16('C');
  Body cont1;
  cont1.U8(0).Bytes("DEF");
  Body cont2;
  cont2.U16(4).U8(0).Bytes("next");
  // String 2: options 0x0C mark runs and phonetic data, then come the run count 2 and the phonetic
  // size 6. Its runs start at characters 0 and 2, which read back as FirstIndex 1 and 3.
  cont2.U16(5).U8(0x0C).U16(2).U32(6).Bytes("rich!").U16(0).U16(0).U16(2).U16(1).Bytes("ph");
  Body cont3;
  cont3.Bytes("onet");
  // A second SST record holding "bad" follows the table. The out-of-range check below still
  // reports 0-2, so the second record does not replace the first table.
  std::string globals = Record(0x00FC, sst) + Record(0x003C, cont1) + Record(0x003C, cont2) +
                        Record(0x003C, cont3) + Record(0x00FC, Body().U32(1).U32(1).U16(3).Chars8("bad"));
  auto lsst = [](uint32_t row, uint32_t index) {
    return Record(0x00FD, Body().U16(row).U16(0).U16(0).U32(index));
  };
  auto book = Read8(BiffWorkbook(true, {{"S", lsst(0, 0) + lsst(1, 1) + lsst(2, 2)}}, globals));
  TsWorksheet* ws = Sheet(*book);
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), "ABCDEF");
  EXPECT_EQ(ws->ReadAsTextAt(1, 0), "next");
  EXPECT_EQ(ws->ReadAsTextAt(2, 0), "rich!");
  const TsRichTextParams& runs = ws->GetRichTextParams(ws->FindCell(2, 0));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].FirstIndex, 1);
  EXPECT_EQ(runs[1].FirstIndex, 3);
  EXPECT_TRUE(book->ErrorLog.empty()) << Log(*book);

  EXPECT_EQ(ErrorOf(BiffWorkbook(true, {{"S", lsst(0, 3)}}, globals)), "Index 3 in SST out of range (0-2).");
  // Without an SST record the table is empty, so its last index prints as -1.
  EXPECT_EQ(ErrorOf(BiffWorkbook(true, {{"S", lsst(0, 0)}})), "Index 0 in SST out of range (0--1).");
}

TEST(BIFF8Reader, SharedStringCharactersCutByContinueRecords) {
  // Each string begins in the SST record and ends in a CONTINUE (option byte 1: 16-bit
  // characters, 0: 8-bit characters), where a surrogate pair may be cut in two.
  struct Case {
    const char* Name;
    Body Head; // the characters in the SST record (after the length)
    Body Tail; // the CONTINUE record
    const char* Text;
  } cases[] = {
      {"a pair cut in two", Body().U16(3).U8(1).U16('a').U16(0xD83D), Body().U8(1).U16(0xDE00),
       "a\xF0\x9F\x98\x80"},
      {"a high half before 8-bit characters", Body().U16(2).U8(1).U16(0xD83D), Body().U8(0).Bytes("x"),
       "\xEF\xBF\xBDx"},
      {"a high half at the end", Body().U16(2).U8(0).Bytes("z"), Body().U8(1).U16(0xD800), "z\xEF\xBF\xBD"},
      {"a low half alone", Body().U16(2).U8(1).U16(0xDC00), Body().U8(1).U16('q'), "\xEF\xBF\xBDq"},
      {"8-bit characters above ASCII", Body().U16(5).U8(0).Bytes("caf"), Body().U8(0).Bytes("\xE9\xFF"),
       "caf\xC3\xA9\xC3\xBF"},
      {"long runs of 8-bit characters", Body().U16(28).U8(0).Bytes("abcdefghij"),
       Body().U8(0).Bytes("klmnopq\xE9rstuvwxyz1"), "abcdefghijklmnopq\xC3\xA9rstuvwxyz1"},
      {"16-bit then 8-bit", Body().U16(4).U8(1).U16(0x20AC).U16('1'), Body().U8(0).Bytes("\xB0!"),
       "\xE2\x82\xAC"
       "1\xC2\xB0!"},
  };
  // The first case joins 0xD83D and 0xDE00 into one four-byte UTF-8 character. An unpaired half
  // becomes U+FFFD, whether it is followed by 8-bit characters, ends the text or is a lone low
  // half. 8-bit characters map to the first 256 code points, so 0xE9 and 0xFF become two-byte
  // UTF-8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Body sst;
    // Both counts are 1. Head starts with the 16-bit character count, which counts characters
    // across both records, not bytes: 10 + 18 = 28 in the long-run case.
    sst.U32(1).U32(1).Bytes(c.Head.b);
    std::string globals = Record(0x00FC, sst) + Record(0x003C, c.Tail);
    auto book =
        Read8(BiffWorkbook(true, {{"S", Record(0x00FD, Body().U16(0).U16(0).U16(0).U32(0))}}, globals));
    EXPECT_EQ(Sheet(*book)->ReadAsTextAt(0, 0), c.Text);
    // A replaced half is said once in the log; a clean text leaves the log empty.
    const bool replaced = std::string(c.Text).find("\xEF\xBF\xBD") != std::string::npos;
    EXPECT_EQ(Log(*book).find("U+FFFD") != std::string::npos, replaced) << Log(*book);
    EXPECT_EQ(book->ErrorLog.size(), replaced ? 1u : 0u) << Log(*book);
  }
}

// A table that ends before the strings it declares (its record ends after a string, with no
// CONTINUE record after it) keeps the strings it holds and says so; a cell that names a lost
// string leaves its row to fail on its own, named. A string cut short inside the table, or the
// text of an RSTRING cell, fails the read with the reader's message.
TEST(BIFF8Reader, DamagedSharedStringsAreSaidOrFailTheRead) {
  auto lsst = [](uint32_t row, uint32_t index) {
    return Record(0x00FD, Body().U16(row).U16(0).U16(0).U32(index));
  };
  // The table declares 5 total and 3 unique strings but holds only "a" and "b". EXTSST follows
  // where a CONTINUE would be needed.
  const std::string shortTable = Record(0x00FC, Body().U32(5).U32(3).U16(1).Chars8("a").U16(1).Chars8("b")) +
                                 Record(0x00FF, Body().U16(8));
  // A1 names string 0 and A3 names string 1. A2 is named twice, for the lost strings 2 and 7.
  auto book =
      Read8(BiffWorkbook(true, {{"S", lsst(0, 0) + lsst(1, 2) + lsst(2, 1) + lsst(1, 7)}}, shortTable));
  TsWorksheet* ws = Sheet(*book);
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), "a");
  EXPECT_EQ(ws->ReadAsTextAt(2, 0), "b");
  // Both faults of the second row collect into one RowFaults entry keyed by row index 1, with the
  // second joined after "; ".
  ASSERT_EQ(ws->RowFaults.size(), 1u);
  const std::string reason = ws->RowFaults.at(1).Reason;
  EXPECT_NE(reason.find("sheet \"S\", cell A2 names shared string 2, which the damaged shared-string table "
                        "does not hold (it holds 2)"),
            std::string::npos)
      << reason;
  EXPECT_NE(reason.find("; sheet \"S\", cell A2 names shared string 7"), std::string::npos) << reason;
  EXPECT_NE(Log(*book).find("[TsSpreadBIFF8Reader.ReadSST] Expected CONTINUE record not found. The "
                            "shared-string table declares 3 strings and holds 2"),
            std::string::npos)
      << Log(*book);

  // The last string claims 4 characters and holds 2; the EXTSST record follows.
  const std::string cutTable = Record(0x00FC, Body().U32(2).U32(2).U16(1).Chars8("a").U16(4).Chars8("bc")) +
                               Record(0x00FF, Body().U16(8));
  const std::string cut = ErrorOf(BiffWorkbook(true, {{"S", lsst(0, 0)}}, cutTable));
  // rfind from position 0 checks that the message starts with this text; the byte position that
  // follows is left unchecked.
  EXPECT_EQ(cut.rfind("[TsSpreadBIFF8Reader.ReadWideString] CONTINUE record expected, but not found. (shared "
                      "string 1 of 2, in the SST record at position ",
                      0),
            0u)
      << cut;

  // RSTRING: 5 characters, 2 in the record; a CONTINUE record carries the rest and the runs.
  auto rstring = [](const std::string& tail) {
    // RSTRING at B1 declaring 5 characters, with only "ab" in the record itself.
    return Record(0x00D6, Body().U16(0).U16(1).U16(0).U16(5).Chars8("ab")) + tail;
  };
  // The CONTINUE brings "cde" and a run count of 0, which completes "abcde".
  auto whole = Read8(BiffWorkbook(true, {{"S", rstring(Record(0x003C, Body().Chars8("cde").U16(0)))}}));
  EXPECT_EQ(Sheet(*whole)->ReadAsTextAt(0, 1), "abcde");
  // When a NUMBER record follows where a CONTINUE is needed, the read fails and the message names
  // the sheet and cell B1.
  EXPECT_EQ(
      ErrorOf(BiffWorkbook(true, {{"S", rstring(NumberRec(1, 0, 0, 1))}})),
      "[TsSpreadBIFF8Reader.ReadWideString] Expected CONTINUE record not found. (sheet \"S\", cell B1)");
}

TEST(BIFF8Reader, LabelRunsAndUnicodeText) {
  Body label;
  // LABEL at A1: 10 characters, option byte 0x08 marking runs, run count 2, 8-bit "HelloWorld",
  // then runs at characters 0 and 5, which read back 1-based as 1 and 6.
  label.U16(0).U16(0).U16(0).U16(10).U8(0x08).U16(2).Bytes("HelloWorld").U16(0).U16(1).U16(5).U16(5);
  std::u16string bad = u"a";
  bad += static_cast<char16_t>(0xD800); // an unpaired surrogate
  bad += u"b";
  Body wide;
  // A2 holds 3 UTF-16 units with an unpaired 0xD800 in the middle, which must read as U+FFFD and
  // log one entry.
  wide.U16(1).U16(0).U16(0).U16(3).Chars16(bad);
  auto book = Read8(BiffWorkbook(true, {{"S", Record(0x0204, label) + Record(0x0204, wide)}}));
  TsWorksheet* ws = Sheet(*book);
  EXPECT_EQ(ws->ReadAsTextAt(0, 0), "HelloWorld");
  const TsRichTextParams& runs = ws->GetRichTextParams(ws->FindCell(0, 0));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].FirstIndex, 1);
  EXPECT_EQ(runs[1].FirstIndex, 6);
  EXPECT_EQ(ws->ReadAsTextAt(1, 0), "a\xEF\xBF\xBD"
                                    "b");
  EXPECT_NE(Log(*book).find("U+FFFD"), std::string::npos);
  EXPECT_EQ(book->ErrorLog.size(), 1u);
}

TEST(BIFF8Reader, EncryptedWorkbookIsRefused) {
  // A FILEPASS record (0x002F) in the globals makes the reader refuse the whole workbook.
  EXPECT_EQ(ErrorOf(BiffWorkbook(true, {{"S", ""}}, Record(0x002F, Body().U16(1).U32(0)))),
            "encrypted workbook is not supported");
}

TEST(BIFF8Reader, BadIndexesRaiseTheReaderErrorNamingTheRecord) {
  // An index out of range fails the whole read instead of being logged. The message gives the
  // record id, its position, the substream it lies in and the size of the table it overran: XF 99
  // against 6 entries.
  EXPECT_EQ(ErrorOf(BiffWorkbook(true, {{"S", NumberRec(0, 0, 99, 1)}})),
            "Record 0x0203 at position 357 of sheet \"S\": XF index 99 is past the end of the XF table (6 "
            "entries).");
  Body badFont;
  // An XF record whose first field, the font index, is 40.
  badFont.U16(40).U16(0).U16(1).U8(0).U8(0).U8(0).U8(0).U32(0).U32(0).U16(0);
  EXPECT_EQ(
      ErrorOf(BiffWorkbook(true, {{"S", ""}}, Record(0x00E0, badFont))),
      "Record 0x00E0 at position 320 of the workbook globals: FONT index 40 is past the end of the FONT "
      "table (6 entries).");
  Body badFormat;
  // The same XF layout with font 0 and format index 300.
  badFormat.U16(0).U16(300).U16(1).U8(0).U8(0).U8(0).U8(0).U32(0).U32(0).U16(0);
  EXPECT_EQ(ErrorOf(BiffWorkbook(true, {{"S", ""}}, Record(0x00E0, badFormat))),
            "Record 0x00E0 at position 320 of the workbook globals: FORMAT index 300 is past the end of the "
            "FORMAT table (165 entries).");
}

TEST(BIFF8Reader, CellsBeyondTheLimitsAreDroppedAndMergesCreateNoCells) {
  // BIFF8 has columns 0-255, so the cells at columns 256 and 9000 are dropped. The MULBLANK on row
  // 3 covers columns 254 to 257 and keeps 254 and 255; (0,256), (1,9000), (2,256) and (2,257) make
  // the 4 logged cells. MERGEDCELLS holds rows 4-9 columns 0-3, row 0 columns 0-300 (past the
  // limit, logged as a merged range) and A1:A1; A1 is found in neither.
  std::string cells =
      NumberRec(0, 255, 0, 1) + NumberRec(0, 256, 0, 2) + NumberRec(1, 9000, 0, 3) +
      Record(0x00BE, Body().U16(2).U16(254).U16(0).U16(0).U16(0).U16(0).U16(257)) +
      Record(0x00E5,
             Body().U16(3).U16(4).U16(9).U16(0).U16(3).U16(0).U16(0).U16(0).U16(300).U16(0).U16(0).U16(0).U16(
                 0));
  auto book = Read8(BiffWorkbook(true, {{"Wide", cells}}));
  TsWorksheet* ws = Sheet(*book);
  EXPECT_EQ(ws->ReadAsTextAt(0, 255), "1");
  EXPECT_EQ(ws->Cells.Count(), 3u); // (0,255), (2,254), (2,255)
  EXPECT_EQ(ws->GetLastColIndex(true), 255u);
  // The merge over rows 4-9 adds no cells, so the last row stays 2.
  EXPECT_EQ(ws->GetLastRowIndex(true), 2u);
  ASSERT_NE(ws->MergedCells.Find(4, 0), nullptr); // kept, without cells of its own
  EXPECT_EQ(ws->MergedCells.Find(0, 0), nullptr);
  std::string log = Log(*book);
  EXPECT_NE(log.find("4 cells of sheet \"Wide\" lie beyond the format's limits"), std::string::npos) << log;
  EXPECT_NE(log.find("merged range"), std::string::npos) << log;
}

TEST(BIFF8Reader, EmbeddedSubstreamDoesNotEndItsSheet) {
  // A chart substream (BOF type 0x20) with a second BOF/EOF pair nested in it. Each EOF must match
  // its own BOF, so only the outer chart EOF returns to sheet A, and the 99 inside never reaches
  // A1.
  std::string chart = Bof(true, 0x20) + NumberRec(0, 0, 0, 99) + Bof(true, 0x20) + Eof() + Eof();
  auto book = Read8(BiffWorkbook(
      true, {{"A", NumberRec(0, 0, 0, 1) + chart + NumberRec(1, 0, 0, 2)}, {"B", NumberRec(0, 0, 0, 3)}}));
  EXPECT_EQ(Sheet(*book, 0)->ReadAsTextAt(0, 0), "1");
  EXPECT_EQ(Sheet(*book, 0)->ReadAsTextAt(1, 0), "2");
  EXPECT_EQ(Sheet(*book, 1)->ReadAsTextAt(0, 0), "3");
}

TEST(BIFF8Reader, DamagedRecordsDamageOnlyThemselves) {
  // Each record here is damaged on its own. NUMBER has 4 bytes for an 8-byte value, and LABEL
  // claims 500 characters but has 2. MULRK holds one (XF, RK) pair, where RK 6 is the integer 1.
  // MERGEDCELLS claims 65535 ranges but holds one.
  std::string cells =
      Record(0x0203, Body().U16(0).U16(0).U16(0).U32(1)) +                // NUMBER too short
      Record(0x0204, Body().U16(0).U16(1).U16(0).U16(500).Chars8("ab")) + // LABEL past its record
      Record(0x00BD, Body().U16(1).U16(0).U16(0).U32(6).U16(0)) +         // MULRK: one pair
      Record(0x00E5, Body().U16(65535).U16(5).U16(6).U16(0).U16(1)) +     // MERGEDCELLS count
      NumberRec(0, 2, 0, 7);
  // PALETTE claims 65535 colours and holds one, and SST claims 0xFFFFFFFF strings; neither fails
  // the read.
  std::string globals = Record(0x0092, Body().U16(65535).U32(0x00112233)) + // PALETTE count
                        Record(0x00FC, Body().U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(1).U8(0).Bytes("z"));
  auto book = Read8(BiffWorkbook(true, {{"S", cells}}, globals));
  TsWorksheet* ws = Sheet(*book);
  EXPECT_EQ(ws->FindCell(0, 0), nullptr);
  EXPECT_EQ(ws->FindCell(0, 1), nullptr);
  EXPECT_EQ(ws->ReadAsTextAt(1, 0), "1"); // the one (XF, RK) pair present
  EXPECT_EQ(ws->ReadAsTextAt(0, 2), "7");
  // The one range present, rows 5-6, is still kept.
  EXPECT_NE(ws->MergedCells.Find(5, 0), nullptr);
  std::string log = Log(*book);
  EXPECT_NE(log.find("Record 0x0203"), std::string::npos) << log;
  EXPECT_NE(log.find("Record 0x0204"), std::string::npos) << log;

  // A record that claims more bytes than the stream holds ends the stream, logged.
  std::string cut = BiffWorkbook(true, {{"S", NumberRec(0, 0, 0, 1)}});
  // Removes the sheet's EOF, a 4-byte record with no body.
  cut.resize(cut.size() - 4); // the sheet's EOF
  cut += Record(0x0203, Body());
  // Sets the low byte of the new record's length to 0xFF, so it claims 255 bytes where none
  // follow; the cell read before it stays.
  cut[cut.size() - 2] = static_cast<char>(0xFF);
  auto book2 = Read8(cut);
  EXPECT_EQ(Sheet(*book2)->ReadAsTextAt(0, 0), "1");
  EXPECT_NE(Log(*book2).find("runs past the end of the stream"), std::string::npos) << Log(*book2);
}

TEST(BIFF8Reader, PaletteAndFontColours) {
  Body font;
  // Each FONT has colour index 10 and the name "Red"; the XF below names font index 6.
  font.U16(200).U16(0).U16(10).U16(400).U16(0).U8(0).U8(0).U8(0).U8(0).U8(3).Chars8("Red");
  std::string fonts;
  for (int i = 0; i < 5; ++i)
    fonts += Record(0x0031, font);
  // A solid fill in palette colour 10 (red in the default palette).
  Body xf;
  // In the last field the low 7 bits hold the pattern colour 10 and the next 7 bits hold 65, which
  // reads as transparent. The value 1 at bit 26 of the preceding 32-bit field selects the solid
  // fill.
  xf.U16(6).U16(0).U16(1).U8(0).U8(0).U8(0).U8(0).U32(0).U32(1u << 26).U16(10 | (65 << 7));
  std::string globals = fonts + Record(0x00E0, xf);
  auto book = Read8(BiffWorkbook(true, {{"S", NumberRec(0, 0, 6, 1)}}, globals));
  TsWorksheet* ws = Sheet(*book);
  TsCellFormat fmt = ws->ReadCellFormat(ws->FindCell(0, 0));
  EXPECT_EQ(fmt.Background.Style, fsSolidFill);
  // Red reads as 0x0000FF, so red is the low byte of a colour. The PALETTE case below agrees: the
  // record bytes EF CD AB become 0x00ABCDEF.
  EXPECT_EQ(fmt.Background.FgColor, 0x0000FFu);
  EXPECT_EQ(fmt.Background.BgColor, scTransparent);
  EXPECT_EQ(book->GetFont(fmt.FontIndex)->Color, 0x0000FFu);

  // A PALETTE record replaces colours from index 8: colour 10 becomes the record's third.
  std::string withPalette =
      Record(0x0092, Body().U16(3).U32(0x00010203).U32(0x00040506).U32(0x00ABCDEF)) + globals;
  auto book2 = Read8(BiffWorkbook(true, {{"S", NumberRec(0, 0, 6, 1)}}, withPalette));
  TsWorksheet* ws2 = Sheet(*book2);
  EXPECT_EQ(ws2->ReadCellFormat(ws2->FindCell(0, 0)).Background.FgColor, 0x00ABCDEFu);
}

namespace {

// UTF-16 units followed by a zero unit, the terminated form used by the URL and location parts.
std::string Utf16z(const std::u16string& s) {
  Body b;
  for (char16_t c : s)
    b.U16(c);
  return b.U16(0).b;
}

const std::string kUrlMoniker("\xE0\xC9\xEA\x79\xF9\xBA\xCE\x11\x8C\x82\x00\xAA\x00\x4B\xA9\x0B", 16);
const std::string kFileMoniker("\x03\x03\x00\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);

std::string Hlink(uint32_t r1, uint32_t r2, uint32_t c1, uint32_t c2, uint32_t options,
                  const std::string& rest) {
  // The range runs over rows r1-r2 and columns c1-c2, followed by 16 filler bytes of 0x11, then 2
  // and the option bits, which select the parts in rest the reader expects.
  return Record(
      0x01B8,
      Body().U16(r1).U16(r2).U16(c1).U16(c2).Bytes(std::string(16, '\x11')).U32(2).U32(options).Bytes(rest));
}
std::string UrlPart(const std::u16string& url) {
  return Body().Bytes(kUrlMoniker).U32(static_cast<uint32_t>(url.size() * 2 + 2)).Bytes(Utf16z(url)).b;
}
std::string LocationPart(const std::u16string& loc) {
  // The count is in characters, terminator included.
  return Body().U32(static_cast<uint32_t>(loc.size() + 1)).Bytes(Utf16z(loc)).b;
}

} // namespace

TEST(BIFF8Reader, HyperlinksWithTheirTooltips) {
  std::string path8 = "docs\\a b.txt";
  // The links cover A1:B2 (4 cells), A4, A5 and A6, 7 cells in all. The first link joins its URL
  // and location with "#". The relative link's up-level count of 2 becomes two "..\" prefixes. The
  // absolute link's Unicode part, cut to 20 bytes, is exactly "C:\déjà vu" and becomes a file URL
  // with é, à and the space percent-encoded. The tooltip covers rows 1-2 and columns 0-1.
  std::string s =
      // A URL with a location, over two rows and two columns, with a description first.
      Hlink(0, 1, 0, 1, 0x01 | 0x02 | 0x08 | 0x14,
            Body().U32(5).Bytes(Utf16z(u"Desc")).b + UrlPart(u"https://example.org/x") +
                LocationPart(u"part")) +
      // A location only.
      Hlink(3, 3, 0, 0, 0x08, LocationPart(u"Sheet2!B3")) +
      // A file link two folders up, with only its 8-bit path.
      Hlink(4, 4, 0, 0, 0x01,
            Body()
                .Bytes(kFileMoniker)
                .U16(2)
                .U32(static_cast<uint32_t>(path8.size() + 1))
                .Bytes(path8)
                .U8(0)
                .Bytes(std::string(24, '\0'))
                .U32(0)
                .b) +
      // An absolute file link with a Unicode path.
      Hlink(5, 5, 0, 0, 0x01 | 0x02,
            Body()
                .Bytes(kFileMoniker)
                .U16(0)
                .U32(7)
                .Bytes(std::string("C:\\x.x\0", 7))
                .Bytes(std::string(24, '\0'))
                .U32(30)
                .U32(20)
                .U16(3)
                .Bytes(Utf16z(u"C:\\d\u00e9j\u00e0 vu\\r.xls").substr(0, 20))
                .b) +
      // The tooltip covers the first link's cells and one cell without a link.
      Record(0x0800, Body().U16(0x0800).U16(1).U16(2).U16(0).U16(1).Bytes(Utf16z(u"Tip"))) +
      NumberRec(0, 0, 0, 1);
  auto book = Read8(BiffWorkbook(true, {{"S", s}}));
  TsWorksheet* ws = Sheet(*book);
  struct Case {
    uint32_t row, col;
    std::string target, tooltip;
  } cases[] = {
      {0, 0, "https://example.org/x#part", ""},
      {1, 1, "https://example.org/x#part", "Tip"},
      {3, 0, "#Sheet2!B3", ""},
      {4, 0, "..\\..\\docs\\a b.txt", ""},
      {5, 0, "file:///C:/d%C3%A9j%C3%A0%20vu", ""},
  };
  for (const Case& c : cases) {
    const TsHyperlink* link = ws->Hyperlinks.Find(c.row, c.col);
    ASSERT_NE(link, nullptr) << c.row << "," << c.col;
    EXPECT_EQ(link->Target, c.target) << c.row << "," << c.col;
    // Row 0 lies outside the tooltip's rows, so A1 and B1 expect none. Row 2 has no link, so the
    // tooltip adds nothing there.
    EXPECT_EQ(link->Tooltip, c.row == 0 ? "" : c.tooltip) << c.row << "," << c.col;
  }
  EXPECT_EQ(ws->Hyperlinks.Count(), 7u);
  // Links and tooltips create no cells; the one cell that exists carries its link.
  EXPECT_EQ(ws->Cells.Count(), 1u);
  EXPECT_TRUE(ws->HasHyperlink(ws->FindCell(0, 0)));
}

TEST(BIFF8Reader, HyperlinkRangesBeyondTheBudgetOrTheLimitsAreDropped) {
  // The first range covers 65536 * 256 = 16,777,216 cells, over the budget. The second ends at
  // column index 256, the 257th column, past the 256 columns of BIFF8.
  std::string s = Hlink(0, 65535, 0, 255, 0x08, LocationPart(u"A1")) + // 16.7 million cells
                  Hlink(0, 0, 0, 256, 0x08, LocationPart(u"A1"));      // column 257
  auto book = Read8(BiffWorkbook(true, {{"S", s}}));
  EXPECT_EQ(Sheet(*book)->Hyperlinks.Count(), 0u);
  EXPECT_EQ(Sheet(*book)->Cells.Count(), 0u);
  EXPECT_NE(Log(*book).find("exceeds the cell budget"), std::string::npos) << Log(*book);
  EXPECT_NE(Log(*book).find("beyond the format's limits"), std::string::npos) << Log(*book);
}

TEST(BIFF8Reader, CommentsOfEachSheetByObjectId) {
  auto comment = [](uint32_t row, uint32_t col, uint16_t id, const std::string& text) {
    // OBJ with a sub-record of id 0x15 and size 18, object type 25 and the given id. TXO with the
    // text length, then a CONTINUE holding the text and one holding 8 zero bytes, then the NOTE
    // that ties the row and column to the object id.
    return Record(0x005D, Body().U16(0x15).U16(18).U16(25).U16(id).Bytes(std::string(14, '\0')).U32(0)) +
           Record(0x01B6, Body()
                              .U16(0x12)
                              .Bytes(std::string(8, '\0'))
                              .U16(static_cast<uint32_t>(text.size()))
                              .Bytes(std::string(6, '\0'))) +
           Record(0x003C, Body().Chars8(text)) + Record(0x003C, Body().U32(0).U32(0)) +
           Record(0x001C, Body().U16(row).U16(col).U16(0).U16(id));
  };
  // A chart object (type 5) between: its CONTINUE records are no comment text.
  std::string chart =
      Record(0x005D, Body().U16(0x15).U16(18).U16(5).U16(2).Bytes(std::string(14, '\0')).U32(0)) +
      Record(0x003C, Body().Chars8("not a comment"));
  // Both sheets use object id 1, so ids are matched within each sheet. The chart's CONTINUE text
  // must not become a second comment on sheet A.
  auto book = Read8(BiffWorkbook(
      true, {{"A", comment(1, 2, 1, "first sheet") + chart}, {"B", comment(3, 4, 1, "second sheet")}}, ""));
  EXPECT_EQ(Sheet(*book, 0)->ReadComment(Sheet(*book, 0)->FindCell(1, 2)), "first sheet");
  EXPECT_EQ(Sheet(*book, 1)->ReadComment(Sheet(*book, 1)->FindCell(3, 4)), "second sheet");
  EXPECT_EQ(Sheet(*book, 0)->Comments.Count(), 1u);
}

TEST(BIFF8Reader, SheetTabColourFromThePalette) {
  // The record repeats its id 0x0862 after its header, then 14 zero bytes and palette index 10.
  // The second sheet's copy repeats 0x0863 instead, so its index 12 is not used and the tab colour
  // stays undefined.
  std::string ext = Record(0x0862, Body().U16(0x0862).Bytes(std::string(14, '\0')).U16(10).U32(0));
  std::string wrongId = Record(0x0862, Body().U16(0x0863).Bytes(std::string(14, '\0')).U16(12).U32(0));
  auto book = Read8(BiffWorkbook(true, {{"A", ext}, {"B", wrongId}}));
  EXPECT_EQ(Sheet(*book, 0)->TabColor, 0x0000FFu); // palette colour 10: red
  EXPECT_EQ(Sheet(*book, 1)->TabColor, scNotDefined);
}
