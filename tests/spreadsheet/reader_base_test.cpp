/*
 * Tests the base spreadsheet reader. ReadFromFile hands a reader either the file's lines or an
 * open stream, whose kind follows the workbook options, and the bare base refuses the file as an
 * unsupported format. CheckFileFormat accepts or rejects content by its leading bytes, and the
 * class factory constructs readers that then get their built-in number formats. Virtual mode needs
 * both the option and a cell callback. FixRows and FixCols fold row heights or column widths that
 * agree into the sheet default and drop the records that carry nothing else.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/rtl/Stream.h"
#include "spreadsheet/BufStream.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"

namespace {

// The temporary ofstream is flushed and closed at the end of its statement, so the file is
// complete before the path is returned.
std::string TempFile(const std::string& name, const std::string& bytes) {
  std::string path = ::testing::TempDir() + "reader_base_" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Overrides only the line reader.
class LinesReader : public TsCustomSpreadReader {
public:
  using TsCustomSpreadReader::TsCustomSpreadReader;
  // Overriding this is enough for ReadFromFile to pass a text file as lines, as
  // TextFileBecomesLines shows.
  void ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams) override {
    Lines = lines.Items();
  }
  std::vector<std::string> Lines;
};

// Tells which stream the base opened.
class StreamKindReader : public TsCustomSpreadReader {
public:
  using TsCustomSpreadReader::TsCustomSpreadReader;
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams) override {
    // The first cast that matches names the kind; any other stream type reads as "?".
    Kind = dynamic_cast<TBufStream*>(&stream)      ? "buffered"
           : dynamic_cast<TFileStream*>(&stream)   ? "file"
           : dynamic_cast<TMemoryStream*>(&stream) ? "memory"
                                                   : "?";
    Password = password;
    char buf[4] = {};
    // Read returns the count actually read, so Bytes holds at most the first four bytes ("ABCD" of
    // "ABCDEF"), which also shows the stream starts at offset 0.
    Bytes = std::string(buf, static_cast<size_t>(stream.Read(buf, 4)));
  }
  std::string Kind, Password, Bytes;
};

class BuiltinsReader : public TsCustomSpreadReader {
public:
  explicit BuiltinsReader(TsBasicWorkbook* wb) : TsCustomSpreadReader(wb) {
    CountInConstructor = NumFormatList.Count();
  }
  // TextFileBecomesLines sees Count() == 1 after Create, so the list is empty before this call and
  // the factory calls it once.
  void AddBuiltinNumFormats() override { NumFormatList.Add("0.00"); }
  int CountInConstructor = -1;
  int Count() const { return NumFormatList.Count(); }
};

TEST(ReaderBase, TextFileBecomesLines) {
  TsWorkbook wb;
  LinesReader r(&wb);
  // CR LF, LF and a lone CR each end a line, and the last line needs no terminator: four lines. An
  // empty file gives no lines at all.
  r.ReadFromFile(TempFile("lines.txt", "a\r\nb\nc\rd"), "", 0);
  EXPECT_EQ(r.Lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  r.ReadFromFile(TempFile("empty.txt", ""), "", 0);
  EXPECT_TRUE(r.Lines.empty());
  EXPECT_THROW(r.ReadFromFile(::testing::TempDir() + "reader_base_missing", "", 0), EFOpenError);

  TsCustomSpreadReader plain(&wb);
  try {
    plain.ReadFromFile(TempFile("plain.txt", "x"), "", 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Tried to read a spreadsheet using an unsupported format");
  }
}

TEST(ReaderBase, StreamStrategyFollowsWorkbookOptions) {
  std::string path = TempFile("kind.bin", "ABCDEF");
  // With no option the file is read into memory; boFileStream wins when it is combined with
  // boBufStream.
  const std::pair<TsWorkbookOptions, const char*> cases[] = {
      {0, "memory"}, {boBufStream, "buffered"}, {boFileStream, "file"}, {boFileStream | boBufStream, "file"}};
  for (auto [options, kind] : cases) {
    TsWorkbook wb;
    wb.Options = options;
    StreamKindReader r(&wb);
    r.ReadFromFile(path, "pw", 0);
    EXPECT_EQ(r.Kind, kind);
    EXPECT_EQ(r.Password, "pw");
    EXPECT_EQ(r.Bytes, "ABCD");
  }
}

TEST(ReaderBase, ContentCheckAndConstruction) {
  struct Case {
    std::string Bytes;
    bool Accepted;
  } cases[] = {{std::string("PK\x03\x04", 4), false},
               {"", true},
               {"a,b", true},
               {std::string("PK\x03", 3), true},
               {std::string("x\0y", 3), false}};
  for (const auto& c : cases) {
    TMemoryStream s(c.Bytes);
    EXPECT_EQ(TsCustomSpreadReader::CheckFileFormat(s), c.Accepted);
  }
  TMemoryStream any("x");
  EXPECT_TRUE(TsCustomSpreadReader::CheckContainerContent(any));

  TsWorkbook wb;
  auto reader = SpreadReaderClass<BuiltinsReader>("TBuiltinsReader")->Create(&wb);
  auto* b = dynamic_cast<BuiltinsReader*>(reader.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Count(), 1);
  EXPECT_TRUE(SpreadReaderClass<LinesReader>("TLinesReader")->TextContent);

  // boVirtualMode alone is not enough; an OnReadCellData handler must also be set.
  wb.Options = boVirtualMode;
  EXPECT_FALSE(LinesReader(&wb).IsVirtualMode());
  wb.OnReadCellData = [](TsWorkbook*, uint32_t, uint32_t, const TCell*) {};
  EXPECT_TRUE(LinesReader(&wb).IsVirtualMode());
}

class FixReader : public TsCustomSpreadReader {
public:
  using TsCustomSpreadReader::TsCustomSpreadReader;
};

TEST(ReaderBase, FixRowsTakesACommonHeight) {
  struct Case {
    float H0, H1;
    bool Changed;
  } cases[] = {{15.0f, 15.0005f, true}, {15.0f, 15.01f, false}};
  for (const auto& c : cases) {
    TsWorkbook wb;
    TsWorksheet* sheet = wb.AddWorksheet("S");
    sheet->WriteNumberAt(0, 0, 1);
    sheet->WriteNumberAt(1, 0, 2);
    sheet->WriteRowHeight(0, c.H0, wb.Units);
    sheet->WriteRowHeight(1, c.H1, wb.Units);
    FixReader(&wb).FixRows(sheet);
    if (c.Changed) {
      EXPECT_NEAR(sheet->ReadDefaultRowHeight(wb.Units), 15.0, 1e-4);
      EXPECT_EQ(sheet->GetRowCount(), 0u);
    } else {
      EXPECT_EQ(sheet->GetRowCount(), 2u);
    }
  }
  // Rows that carry a format or options stay.
  TsWorkbook wb;
  TsWorksheet* sheet = wb.AddWorksheet("S");
  sheet->WriteRowHeight(0, 8, wb.Units);
  sheet->WriteRowHeight(1, 8, wb.Units);
  // Row 0 carries only the common height and is dropped; row 1 stays because it is hidden.
  sheet->HideRow(1);
  FixReader(&wb).FixRows(sheet);
  EXPECT_EQ(sheet->GetRowCount(), 1u);
  EXPECT_NE(sheet->FindRow(1), nullptr);
}

TEST(ReaderBase, FixColsTrimsTrailingRecordsOnlyAtTheLimit) {
  TsWorkbook wb;
  TsWorksheet* sheet = wb.AddWorksheet("S");
  for (uint32_t c = 0; c < 256; ++c)
    sheet->WriteColWidth(c, c < 2 ? 30.0f : 20.0f, wb.Units);
  sheet->WriteNumberAt(0, 200, 1); // a cell in row 0 does not keep its column
  sheet->WriteNumberAt(5, 2, 1);   // this one does
  // Of 256 records, columns 0 and 1 keep their own width 30, and column 2 stays for its cell in
  // row 5. Columns 3 to 255 share the width 20 and go, column 200 included, since its only cell is
  // in row 0.
  FixReader(&wb).FixCols(sheet);
  EXPECT_EQ(sheet->GetColCount(), 3u);
  ASSERT_NE(sheet->FindCol(2), nullptr);

  TsWorkbook wb2;
  TsWorksheet* s2 = wb2.AddWorksheet("S");
  for (uint32_t c = 0; c < 10; ++c)
    s2->WriteColWidth(c, 20.0f, wb2.Units);
  // Ten equal widths leave no record, and their width becomes the default.
  FixReader(&wb2).FixCols(s2);
  EXPECT_EQ(s2->GetColCount(), 0u); // all equal: the width became the default
  EXPECT_NEAR(s2->ReadDefaultColWidth(wb2.Units), 20.0, 1e-3);
}

} // namespace
