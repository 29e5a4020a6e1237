#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/Stream.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/WorkbookOpen.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/biff/BIFF2Reader.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/support/CompoundFile.h"

using namespace testsupport;

namespace {

const std::string kBof2 = Record(0x0009, Body().U16(2).U16(0x10));

std::unique_ptr<TsWorkbook> Read2(const std::string& records) {
  auto book = std::make_unique<TsWorkbook>();
  TsSpreadBIFF2Reader reader(book.get());
  reader.AddBuiltinNumFormats();
  TMemoryStream source(records);
  reader.ReadFromStream(source, "", 0);
  return book;
}

std::string Cell2(uint16_t id, uint32_t row, uint32_t col, uint32_t xf, const std::string& data) {
  return Record(id, Body().U16(row).U16(col).U8(xf).U8(0).U8(0).Bytes(data));
}

} // namespace

TEST(BIFF2Reader, FormatCheckWantsTheBofAtTheStart) {
  struct Case {
    std::string bytes;
    bool accepted;
  } cases[] = {
      {kBof2 + Record(0x000A, ""), true},
      {std::string("\x09\x00\x04\x00", 4), true},
      {std::string("\x00\x09\x00\x04\x00", 5), false}, // the same bytes one position later
      {std::string("\x09\x00\x06\x00\x00\x00\x10\x00\x00\x00", 10), false},
      {std::string("\x09\x00\x04", 3), false},
      {CompoundFile({{"Book", ""}}), false},
  };
  for (const Case& c : cases) {
    TMemoryStream s(c.bytes);
    s.SetPosition(1);
    EXPECT_EQ(TsSpreadBIFF2Reader::CheckFileFormat(s), c.accepted) << c.bytes.size();
    EXPECT_EQ(s.GetPosition(), 1); // the position is put back
  }
}

TEST(BIFF2Reader, AStreamThatDoesNotStartWithBofFails) {
  for (const std::string& stream : {Cell2(0x0004, 0, 0, 0, "\x02hi") + kBof2 + Record(0x000A, ""),
                                    std::string(), std::string("\x09\x00", 2)}) {
    TsWorkbook book;
    TsSpreadBIFF2Reader reader(&book);
    TMemoryStream source(stream);
    try {
      reader.ReadFromStream(source, "", 0);
      ADD_FAILURE() << "no error";
    } catch (const ESpreadsheetReader& e) {
      EXPECT_STREQ(e.what(), "BOF record not found.");
    }
  }
}

TEST(BIFF2Reader, RegisteredFirstAndFoundByContent) {
  RegisterAllSpreadFormats();
  TsSpreadFormatIDArray formats = GetSpreadFormats(faRead, {});
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats[0], sfExcel2);
  EXPECT_EQ(GetSpreadFormatExt(sfExcel2), ".xls");
  TsSpreadFormatData* data = SpreadFormatRegistry().FindFormatData(sfExcel2);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Name, "Excel 2.1");
  EXPECT_EQ(data->TechnicalName, "BIFF2");
  TMemoryStream s(kBof2 + Record(0x000A, ""));
  EXPECT_EQ(GetFormatFromFileHeader(&s), TsSpreadFormatIDArray{sfExcel2});
}

TEST(BIFF2Reader, SheetSettingsOfTheBiff2Records) {
  std::string s = kBof2;
  s += Record(0x0031, Body().U16(200).U16(0).U8(5).Bytes("Arial"));
  s += Record(0x0045, Body().U16(9)); // beyond the eight colours of BIFF2
  s += Record(0x001E, Body().U8(7).Bytes("General"));
  s += Record(0x001E, Body().U8(4).Bytes("0.00"));
  s += Record(0x0043, Body().U8(0).U8(0).U8(0x01 | 0x80).U8(0x03 | 0x08 | 0x40 | 0x80));  // XF 0
  s += Record(0x0012, Body().U16(1));                                                     // PROTECT
  s += Record(0x0013, Body().U16(0xCAFE));                                                // PASSWORD
  s += Record(0x003E, Body().U8(0).U8(0).U8(1).U8(1).U8(1).U16(0).U16(0).U8(0).U32(0));   // WINDOW2
  s += Record(0x0025, Body().U16(300));                                                   // 15 pt rows
  s += Record(0x0008, Body().U16(4).U16(0).U16(1).U16(600).U16(0).U8(0).U16(0));          // 30 pt
  s += Record(0x0008, Body().U16(5).U16(0).U16(1).U16(300 | 0x8000).U16(0).U8(0).U16(0)); // default
  s += Record(0x0020, Body().U16(1).U16(3).U8(0).U8(1).U8(3));                            // B:C "0.00"
  s += Record(0x0014, Body().U8(6).Bytes("&CHead"));
  s += Record(0x0026, Body().F64(1.0));
  s += Record(0x0041, Body().U16(1).U16(2).U16(2).U16(1).U8(0));
  s += Record(0x001D, Body().U8(0).U16(3).U16(1).U16(0).U16(1).U16(3).U16(4).U8(1).U8(2));
  s += Cell2(0x0003, 0, 0, 0, Body().F64(2.5).b);
  s += Record(0x000A, "");
  auto book = Read2(s);
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  ASSERT_NE(ws, nullptr);
  // Protection of the workbook, then of its one sheet.
  EXPECT_EQ(book->Protection & 2u, 2u);
  EXPECT_TRUE(ws->Options & soProtected);
  EXPECT_EQ(book->CryptoInfo.PasswordHash, "CAFE");
  EXPECT_EQ(ws->CryptoInfo.PasswordHash, "CAFE");
  // WINDOW2: no grid lines, headers, frozen panes; PANE and the selection of its pane.
  EXPECT_FALSE(ws->Options & soShowGridLines);
  EXPECT_TRUE(ws->Options & soShowHeaders);
  EXPECT_TRUE(ws->Options & soHasFrozenPanes);
  EXPECT_EQ(ws->LeftPaneWidth, 1u);
  EXPECT_EQ(ws->TopPaneHeight, 2u);
  EXPECT_EQ(ws->ActiveCellRow, 3u);
  EXPECT_EQ(ws->ActiveCellCol, 1u);
  ASSERT_EQ(ws->Selection.size(), 1u);
  EXPECT_EQ(ws->Selection[0].Row2, 4u);
  EXPECT_EQ(ws->Selection[0].Col2, 2u);
  // Rows: the default height, one custom row, a row of default height is no row record.
  EXPECT_NEAR(ws->ReadDefaultRowHeight(suPoints), 15.0, 0.01);
  ASSERT_NE(ws->FindRow(4), nullptr);
  EXPECT_NEAR(ws->GetRowHeight(4, suPoints), 30.0, 0.01);
  EXPECT_EQ(ws->FindRow(4)->RowHeightType, rhtCustom);
  EXPECT_EQ(ws->FindRow(5), nullptr);
  // COLUMNDEFAULT gives columns B and C the format "0.00".
  for (uint32_t c : {1u, 2u})
    EXPECT_EQ(book->GetPointerToCellFormat(ws->GetColFormatIndex(c))->NumberFormatStr, "0.00") << c;
  EXPECT_EQ(ws->GetColFormatIndex(3), 0);
  // XF byte 3: right alignment, left and bottom borders, shading; byte 2: locked cell.
  TsCellFormat fmt = ws->ReadCellFormat(ws->FindCell(0, 0));
  EXPECT_EQ(fmt.HorAlignment, haRight);
  EXPECT_EQ(fmt.Border, (1u << cbWest) | (1u << cbSouth));
  EXPECT_EQ(fmt.Background.Style, fsGray50);
  // A colour index beyond the BIFF2 palette is "not defined".
  EXPECT_EQ(book->GetFont(fmt.FontIndex)->Color, scNotDefined);
  EXPECT_EQ(ws->PageLayout->GetHeaders(1), "&CHead");
  EXPECT_NEAR(ws->PageLayout->LeftMargin, 25.4, 1e-9);
}

TEST(BIFF2Reader, ANoteOverSeveralRecordsBecomesOneComment) {
  // 3000 characters in cp1251: the NOTE holds 2048 bytes, continuation records (row 0xFFFF)
  // the rest; line breaks of every kind become CR LF, the last one goes.
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "\xC0\xC1\n"; // "АБ" and LF
  text[1500] = '\r';
  std::string s = kBof2 + Record(0x0042, Body().U16(1251));
  s += Record(0x001C, Body().U16(2).U16(1).U16(3000).Bytes(text.substr(0, 2048)));
  s += Record(0x001C, Body().U16(0xFFFF).U16(0).U16(900).Bytes(text.substr(2048, 900)));
  s += Record(0x001C, Body().U16(0xFFFF).U16(0).U16(52).Bytes(text.substr(2948)));
  s += Record(0x001C, Body().U16(0xFFFF).U16(0).U16(3).Bytes("xyz")); // nothing pending: ignored
  s += Record(0x000A, "");
  auto book = Read2(s);
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    if (i > 0) expected += "\r\n";
    // The CR that replaced the first character of line 500 ends an empty line.
    expected += i == 500 ? "\r\nБ" : "АБ";
  }
  EXPECT_EQ(ws->ReadComment(ws->FindCell(2, 1)), expected);
  EXPECT_EQ(ws->Comments.Count(), 1u);
}
