#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/format/DateTime.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/OOXMLReader.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/support/StoredZip.h"

namespace {

std::string DataPath(const std::string& name) {
  return std::string(TABULON_TEST_DATA_DIR) + "/ooxml/" + name;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::vector<std::string>> ReadExpected(const std::string& name) {
  std::ifstream in(DataPath(name));
  std::vector<std::vector<std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, '\t'))
      fields.push_back(Unescape(f));
    if (!line.empty() && line.back() == '\t') fields.push_back("");
    lines.push_back(fields);
  }
  return lines;
}

std::unique_ptr<TsWorkbook> Open(const std::string& name) {
  RegisterAllSpreadFormats();
  auto book = std::make_unique<TsWorkbook>();
  book->ReadFromFile(DataPath(name));
  return book;
}

std::string DateText(double dt) {
  int y, m, d, h, mi, s, ms;
  DecodeDate(dt, y, m, d);
  DecodeTime(dt, h, mi, s, ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, s + (ms >= 500 ? 1 : 0));
  return buf;
}

// What ReadAsText shows for the formats the fixtures use, computed from the dump's value.
std::string ExpectedText(const std::string& type, const std::string& value, const std::string& format) {
  char buf[64];
  if (type == "s" || type == "e") return value;
  if (type == "b") return value == "1" ? "TRUE" : "FALSE";
  if (type == "d") {
    if (format.find("hh") != std::string::npos) return value;
    return value.substr(0, 10);
  }
  double v = std::stod(value);
  if (format == "0.00") {
    // Halves round away from zero, as spreadsheet programs show them (123456789.125 gives
    // .13 where C's printf would give .12).
    std::snprintf(buf, sizeof buf, "%.2f", std::round(v * 100) / 100);
  } else if (format == "0%") {
    std::snprintf(buf, sizeof buf, "%.0f%%", std::round(v * 100));
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", v);
  }
  return buf;
}

class ProducerFixture : public ::testing::TestWithParam<const char*> {};

// Every fact of openpyxl's reading of the file must hold for ours. Deliberate differences:
// - numbers with decimals: halves round away from zero (see ExpectedText);
// - comments: line feeds come as CR LF (the reader's line-ending rule);
// - date formats written by LibreOffice with escapes ("yyyy\-mm\-dd") are kept as written,
//   as openpyxl does, and render with the plain separators.
TEST_P(ProducerFixture, MatchesOpenpyxlDump) {
  std::string name = GetParam();
  auto book = Open(name + ".xlsx");
  auto expected = ReadExpected(name + ".expected");
  std::map<std::string, int> cellCount;
  int sheetIndex = 0;
  for (const auto& f : expected) {
    SCOPED_TRACE(name + ": " + f[0] + " " + (f.size() > 2 ? f[2] : ""));
    TsWorksheet* sheet = book->GetWorksheetByName(f[1]);
    ASSERT_NE(sheet, nullptr) << f[1];
    if (f[0] == "sheet") {
      EXPECT_EQ(book->GetWorksheetIndex(sheet), sheetIndex++);
      EXPECT_EQ((sheet->Options & soHidden) != 0, f[2] == "hidden");
      continue;
    }
    if (f[0] == "merge") {
      uint32_t r1, c1, r2, c2, m1, n1, m2, n2;
      ASSERT_TRUE(ParseCellRangeString(f[2], r1, c1, r2, c2));
      ASSERT_TRUE(sheet->FindMergedRange(sheet->FindCell(r1, c1), m1, n1, m2, n2));
      EXPECT_EQ(std::vector<uint32_t>({m1, n1, m2, n2}), std::vector<uint32_t>({r1, c1, r2, c2}));
      continue;
    }
    uint32_t row = 0, col = 0;
    ASSERT_TRUE(ParseCellString(f[2], row, col));
    TCell* cell = sheet->FindCell(row, col);
    if (f[0] == "cell") {
      ASSERT_NE(cell, nullptr);
      ++cellCount[f[1]];
      const std::string& type = f[3];
      const std::string& value = f[4];
      const std::string& format = f[5];
      if (type == "s") {
        EXPECT_EQ(cell->ContentType, cctText);
        EXPECT_EQ(std::string(cell->TextValue()), value);
      } else if (type == "n") {
        ASSERT_EQ(cell->ContentType, cctNumber);
        EXPECT_DOUBLE_EQ(cell->NumberValue, std::stod(value));
      } else if (type == "d") {
        ASSERT_EQ(cell->ContentType, cctDateTime);
        EXPECT_EQ(DateText(cell->DateTimeValue), value);
      } else if (type == "b") {
        ASSERT_EQ(cell->ContentType, cctBool);
        EXPECT_EQ(cell->BoolValue, value == "1");
      } else if (type == "e") {
        ASSERT_EQ(cell->ContentType, cctError);
        EXPECT_EQ(cell->ErrorValue, errArgError);
      }
      EXPECT_EQ(sheet->ReadCellFormat(cell).NumberFormatStr, format);
      std::string plainFormat = format;
      for (size_t p; (p = plainFormat.find('\\')) != std::string::npos;)
        plainFormat.erase(p, 1);
      EXPECT_EQ(sheet->ReadAsText(cell), ExpectedText(type, value, plainFormat));
    } else if (f[0] == "link") {
      ASSERT_TRUE(sheet->HasHyperlink(cell));
      EXPECT_EQ(sheet->ReadHyperlink(cell).Target, f[3]);
    } else if (f[0] == "comment") {
      std::string text;
      for (char c : f[3])
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
      EXPECT_EQ(sheet->ReadComment(cell), text);
    }
  }
  EXPECT_EQ(sheetIndex, book->GetWorksheetCount());
  // No value that openpyxl does not see either.
  for (auto& sheet : book->Worksheets) {
    int values = 0;
    for (uint32_t r = 0; r <= sheet->GetLastRowIndex(); ++r)
      for (uint32_t c = 0; c <= sheet->GetLastColIndex(); ++c)
        if (TCell* cell = sheet->FindCell(r, c); cell && cell->ContentType != cctEmpty) ++values;
    EXPECT_EQ(values, cellCount[sheet->Name]) << name << " " << sheet->Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducerFixture, ::testing::Values("basic", "lo", "gnumeric"));

// Cells, formats, column records and merges in one comparable text.
std::string DumpSheet(TsWorkbook& book) {
  std::ostringstream out;
  for (auto& sheet : book.Worksheets) {
    out << "sheet " << sheet->Name << "\n";
    for (uint32_t r = 0; r <= sheet->GetLastRowIndex(); ++r)
      for (uint32_t c = 0; c <= sheet->GetLastColIndex(); ++c)
        if (TCell* cell = sheet->FindCell(r, c)) {
          out << GetCellString(r, c) << " " << int(cell->ContentType) << " [" << sheet->ReadAsText(cell)
              << "] [" << sheet->ReadCellFormat(cell).NumberFormatStr << "] runs "
              << sheet->GetRichTextParams(cell).size();
          if (sheet->IsMerged(cell)) out << " merged";
          out << "\n";
        }
    for (auto& [index, col] : sheet->Cols)
      out << "col " << index << " " << col->Width << " " << int(col->ColWidthType) << "\n";
  }
  return out.str();
}

TEST(OOXMLReaderForms, PrefixedPrettyAndReorderedReadAsPlain) {
  auto plain = Open("form-plain.xlsx");
  std::string expected = DumpSheet(*plain);
  TsWorksheet* s = plain->GetWorksheetByIndex(0);
  EXPECT_EQ(s->ReadAsTextAt(0, 0), "alpha");
  EXPECT_EQ(s->ReadAsTextAt(0, 1), "1.500");
  EXPECT_EQ(s->FindCell(0, 2)->ContentType, cctDateTime);
  EXPECT_EQ(DateText(s->FindCell(0, 2)->DateTimeValue), "2023-03-15 00:00:00");
  EXPECT_EQ(s->ReadAsTextAt(1, 0), "beta");
  EXPECT_EQ(s->GetRichTextParams(s->FindCell(1, 0)).size(), 1u);
  EXPECT_EQ(s->GetRichTextParams(s->FindCell(1, 0))[0].FirstIndex, 3);
  EXPECT_EQ(s->ReadAsTextAt(1, 1), "TRUE");
  EXPECT_EQ(s->ReadAsTextAt(2, 0), "gamma");
  ASSERT_NE(s->FindCol(1), nullptr);
  EXPECT_EQ(s->FindCol(1)->ColWidthType, cwtCustom);
  for (const char* name : {"form-prefixed.xlsx", "form-pretty.xlsx", "form-reordered.xlsx"}) {
    auto book = Open(name);
    EXPECT_EQ(DumpSheet(*book), expected) << name;
  }
}

TEST(OOXMLReaderCases, RelationshipsRowsTypesLinksAndComments) {
  auto book = Open("cases.xlsx");
  ASSERT_EQ(book->GetWorksheetCount(), 2);
  // Parts are found through the relationships: "First" lives in sheet2.xml.
  TsWorksheet* first = book->GetWorksheetByName("First");
  TsWorksheet* second = book->GetWorksheetByName("Second");
  EXPECT_EQ(first->ReadAsTextAt(9, 0), "1");     // row r="10", cell without r
  EXPECT_EQ(first->ReadAsTextAt(9, 1), "alpha"); // next column
  // The row without r follows row 10; its cells have no reference either.
  TCell* iso = first->FindCell(10, 0);
  ASSERT_NE(iso, nullptr);
  EXPECT_EQ(iso->ContentType, cctDateTime);
  EXPECT_EQ(DateText(iso->DateTimeValue), "2024-03-01 12:00:00");
  EXPECT_EQ(first->FindCell(10, 1)->ContentType, cctText); // "@" keeps the value text
  EXPECT_EQ(first->ReadAsTextAt(10, 1), "007");
  EXPECT_EQ(first->FindCell(10, 2)->ContentType, cctDateTime); // interval: unconverted
  EXPECT_DOUBLE_EQ(first->FindCell(10, 2)->DateTimeValue, 1.5);
  EXPECT_EQ(DateText(first->FindCell(10, 3)->DateTimeValue), "2023-03-15 00:00:00");
  EXPECT_EQ(first->FindCell(19, 0)->ErrorValue, errArgError);
  EXPECT_EQ(first->FindCell(19, 1)->ContentType, cctEmpty);
  EXPECT_EQ(first->FindCell(19, 2)->ContentType, cctEmpty);
  EXPECT_EQ(first->FindCell(19, 3)->ContentType, cctEmpty);
  EXPECT_EQ(first->ReadAsTextAt(19, 4), "42");
  EXPECT_EQ(first->FindCell(19, 4)->Flags & cfHasFormula, 0u);
  EXPECT_EQ(first->ReadAsTextAt(19, 5), "FALSE"); // only "1" is true
  EXPECT_EQ(first->ReadAsTextAt(19, 6), "s");
  EXPECT_EQ(book->ErrorLog.size(), 2u); // "t=n" without value, Print_Titles with a bad sheet id
  EXPECT_NE(book->ErrorLog[0].find("Error reading cell C20: Failure to convert \"\" to number."),
            std::string::npos);
  // Hyperlinks: each sheet's own rId1.
  EXPECT_EQ(first->ReadHyperlink(first->FindCell(9, 0)).Target, "https://first.example/");
  for (auto [r, c] : {std::pair{9u, 1u}, {9u, 2u}, {10u, 1u}, {10u, 2u}})
    EXPECT_EQ(first->ReadHyperlink(first->FindCell(r, c)).Target, "https://first.example/#Second!A1");
  EXPECT_EQ(first->ReadHyperlink(first->FindCell(19, 0)).Target, "#Second!B2");
  EXPECT_EQ(first->ReadHyperlink(first->FindCell(19, 0)).Tooltip, "tip");
  EXPECT_EQ(second->ReadHyperlink(second->FindCell(0, 0)).Target, "https://second.example/");
  // Comments from the part the relationships name.
  EXPECT_EQ(first->ReadComment(first->FindCell(9, 0)), "me:\r\nnote");
  EXPECT_EQ(first->ReadComment(first->FindCell(9, 1)), "plain");
  // Views, state, active sheet, print ranges and titles.
  EXPECT_EQ(second->Options & soHidden, 0u); // veryHidden is not "hidden"
  EXPECT_EQ(book->GetActiveWorksheet(), second);
  EXPECT_TRUE(second->Options & soHasFrozenPanes);
  EXPECT_EQ(second->LeftPaneWidth, 2u);
  EXPECT_EQ(second->TopPaneHeight, 2u);
  EXPECT_EQ(first->PageLayout->NumPrintRanges(), 2);
  EXPECT_EQ(second->PageLayout->RepeatedCols[0], 0u);
  EXPECT_EQ(second->PageLayout->RepeatedCols[1], 1u);
}

std::string ReadBytes(const std::string& name) {
  std::ifstream in(DataPath(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Hostile packages fail with a reader error saying why, or stay bounded.
TEST(OOXMLReaderHostile, FailOrStayBounded) {
  struct Case {
    const char* file;
    const char* error; // nullptr: the file reads, bounded
  } cases[] = {
      {"hostile-zipbomb.xlsx", "inflates"},
      {"hostile-lyingsize.xlsx", "size"},
      {"hostile-laughs.xlsx", "amplification"},
      {"hostile-deep.xlsx", "nested deeper"},
      {"hostile-badref.xlsx", "Invalid cell reference \"1B\"."},
      {"hostile-numfmtid.xlsx", "List index (164) out of bounds"}, // the xf names the ignored id
      {"hostile-mergeall.xlsx", nullptr},
      {"hostile-colsmax.xlsx", nullptr},
  };
  RegisterAllSpreadFormats();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TsWorkbook book;
    if (c.error) {
      TsSpreadOOXMLReader reader(&book);
      reader.AddBuiltinNumFormats();
      try {
        reader.ReadFromPackage(ReadBytes(c.file));
        ADD_FAILURE() << "read without error";
      } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
      // Through the workbook, the failure is the reader error naming the file.
      EXPECT_THROW(book.ReadFromFile(DataPath(c.file)), ESpreadsheetReader);
      continue;
    }
    ASSERT_NO_THROW(book.ReadFromFile(DataPath(c.file)));
    TsWorksheet* s = book.GetWorksheetByIndex(0);
    EXPECT_LE(s->Cols.size(), 16384u);
    EXPECT_LE(uint64_t(s->Cells.Count()), TsWorkbook::DefaultCellBudget + 100);
    EXPECT_EQ(s->ReadAsTextAt(0, 0), "alpha");
  }
}

TEST(OOXMLReaderDetection, ZipSignatureAndRegistration) {
  RegisterAllSpreadFormats();
  EXPECT_NE(sfidOOXML, sfidUnknown);
  std::ifstream in(DataPath("form-plain.xlsx"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  TMemoryStream zip(bytes);
  zip.SetPosition(0);
  EXPECT_TRUE(TsSpreadOOXMLReader::CheckFileFormat(zip));
  EXPECT_EQ(zip.GetPosition(), 0);
  TMemoryStream text(std::string("<?xml version=\"1.0\"?><a/>"));
  EXPECT_FALSE(TsSpreadOOXMLReader::CheckFileFormat(text));
  // A zip without the workbook part is no workbook.
  TsWorkbook book;
  TsSpreadOOXMLReader reader(&book);
  reader.AddBuiltinNumFormats();
  std::string noWorkbook = bytes;
  size_t pos;
  while ((pos = noWorkbook.find("xl/workbook.xml")) != std::string::npos)
    noWorkbook[pos + 3] = 'W' + 1;
  try {
    reader.ReadFromPackage(noWorkbook);
    FAIL() << "read without workbook part";
  } catch (const ESpreadsheetReader& e) {
    EXPECT_STREQ(e.what(), "Defective internal structure of xlsx file.");
  }
}

} // namespace

// Cells that name a built-in format by number only show as LibreOffice shows them (US English).
// The accounting formats pad with blanks around the number; only the visible text is compared.
TEST(OOXMLReaderFormats, BuiltinFormatsShowAsLibreOfficeShowsThem) {
  auto book = Open("builtin-formats.xlsx");
  TsWorksheet* sheet = book->GetWorksheetByIndex(0);
  std::ifstream in(DataPath("builtin-formats-shown.csv"));
  auto trim = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  std::string line;
  uint32_t row = 0;
  for (; std::getline(in, line); ++row) {
    size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos);
    std::string id = line.substr(0, comma), shown = line.substr(comma + 1);
    if (shown.size() >= 2 && shown.front() == '"') shown = shown.substr(1, shown.size() - 2);
    SCOPED_TRACE("format " + id);
    EXPECT_EQ(sheet->ReadAsTextAt(row, 0), id);
    EXPECT_EQ(trim(sheet->ReadAsTextAt(row, 1)), trim(shown));
  }
  EXPECT_EQ(row, 17u);
}

// Rows read as they stream in and rows read from the whole part (the fallback for an unusual
// element order) give the same cells, rows and messages, down to odd cell contents: comments,
// CDATA and elements inside values, values beside inline strings, cells outside rows, rows and
// cells without references, prefixed names, white space.
TEST(OOXMLReaderCells, StreamedRowsReadAsTheWholePart) {
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\"><v>1<!--x-->2</v></c><c r=\"B1\"><v><![CDATA[5]]></v></c>"
      "<c r=\"C1\" t=\"str\"><v><b/>7</v></c>"
      "<c r=\"D1\" t=\"inlineStr\"><v>pre</v><is><t>a</t><r><rPr><b/></rPr><t>b</t></r><x/><t>c</t></is></c>"
      "<c r=\"E1\" t=\"inlineStr\"><is><t>a</t></is><v>9</v></c>"
      "<c r=\"F1\"><f>1+1</f><v>2</v><extLst><v>3</v></extLst></c><c r=\"G1\" t=\"s\"><v> 0</v></c>"
      "<c r=\"H1\" t=\"n\"><v>1e3</v></c><x:c r=\"I1\"><x:v>4</x:v></x:c><c r=\"J1\" "
      "t=\"s\"><v>1</v></c></row>\n"
      "  <row r=\"2\" ht=\"30\" customHeight=\"1\" hidden=\"1\"><c><v>1</v></c> <c "
      "s=\"1\"><v>45000</v></c></row>"
      "<row><c r=\"C3\"><v>3</v></c><c><v>4</v></c><c t=\"b\"><v>1</v></c></row>"
      "<other><row r=\"9\"><c><v>9</v></c></row></other><!-- between -->"
      "<row r=\"4\"><foo><c r=\"A4\"><v>1</v></c></foo><c r=\"B4\" s=\"2\"><v>1.5</v></c>"
      "<c r=\"C4\" t=\"e\"><v>#N/A</v></c><c r=\"D4\" t=\"d\"><v>2024-03-01T12:00:00</v></c></row>"
      "<row r=\"5\" customFormat=\"1\" s=\"1\"/>"
      "<row r=\"6\"><c r=\"A6\" t=\"inlineStr\"><is><t>x &amp; y&#10;z</t></is></c>"
      "<c r=\"B6\" t=\"inlineStr\"><is><t><![CDATA[q]]></t></is></c><c r=\"C6\" t=\"inlineStr\"><is/></c>"
      "<c r=\"D6\"/><c r=\"E6\" t=\"str\"><v></v></c></row>";
  const std::string head = "<dimension ref=\"A1:J6\"/><sheetFormatPr defaultRowHeight=\"15\"/>"
                           "<cols><col min=\"2\" max=\"2\" width=\"30\" customWidth=\"1\"/></cols>";
  const std::string open = "<?xml version=\"1.0\"?><worksheet "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  auto read = [](const std::string& sheet) {
    const std::string styles =
        "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
        "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"14\" fontId=\"0\" "
        "applyNumberFormat=\"1\"/><xf numFmtId=\"164\" fontId=\"0\" "
        "applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    RegisterAllSpreadFormats();
    auto book = std::make_unique<TsWorkbook>();
    TsSpreadOOXMLReader reader(book.get());
    reader.ReadFromPackage(testsupport::StoredZip(
        {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
         {"xl/styles.xml", styles},
         {"xl/sharedStrings.xml",
          "<sst><si><t>alpha</t></si><si><r><t>be</t></r><r><rPr><b/></rPr><t>ta</t></r></si></sst>"},
         {"xl/worksheets/sheet1.xml", sheet}}));
    std::ostringstream out;
    out << DumpSheet(*book);
    for (auto& [index, row] : book->GetWorksheetByIndex(0)->Rows)
      out << "row " << index << " " << row->Height << " " << int(row->RowHeightType) << " "
          << row->FormatIndex << " " << row->Options << "\n";
    for (const std::string& m : book->ErrorLog)
      out << m << "\n";
    return out.str();
  };
  const std::string streamed = read(open + head + "<sheetData>\n" + rows + "\n</sheetData></worksheet>");
  const std::string whole = read(open + "<sheetData>\n" + rows + "\n</sheetData>" + head + "</worksheet>");
  EXPECT_EQ(streamed, whole);
  // A few of the cells, so that both readings cannot drift together unnoticed. openpyxl reads
  // A1 as 12 (the comment left out) and B1 as 5 (CDATA is text); C1 has an element first.
  EXPECT_NE(streamed.find("A1 2 [12]"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("B1 2 [5]"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("C1 0 []"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("B6 3 [q]"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("D1 3 [preabc]"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("A6 3 [x & y\nz]"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("J1 3 [beta] [] runs 1"), std::string::npos) << streamed;
  EXPECT_EQ(streamed.find("A9"), std::string::npos) << streamed;
  EXPECT_EQ(streamed.find("A4"), std::string::npos) << streamed;
}

// Shared strings read as they stream in, read by expat from a piece the own reader leaves to
// it, and read from the tree of a table under another name give the same texts and runs: rich
// text runs, phonetic runs (not part of the text), preserved spaces, references, CDATA,
// comments, prefixed names, elements inside a text.
TEST(OOXMLReaderCells, SharedStringsReadAsTheirTrees) {
  const std::string items[] = {
      "<si><t>plain</t></si>",
      "<si><t xml:space=\"preserve\">  spaced\n  </t></si>",
      "<si><t>a &amp; b &lt;c&gt; &quot;q&quot; &apos;s&apos; &#233;&#x20AC;&#x1F600;&#10;end</t></si>",
      "<si><t><![CDATA[<raw>&amp;]]>x<![CDATA[]]></t></si>",
      "<si><t>1<!--c-->2</t></si>",
      "<si><r><t>be</t></r><r><rPr><b/><sz val=\"14\"/><color rgb=\"FFFF0000\"/><rFont "
      "val=\"Arial\"/></rPr><t>ta</t></r></si>",
      "<si><r><rPr><i/><!-- note --><u val=\"double\"/></rPr><t xml:space=\"preserve\">it </t></r>"
      "<r><t>plain</t></r><rPh sb=\"0\" eb=\"2\"><t>\xe3\x81\xb5\xe3\x82\x8a</t></rPh>"
      "<phoneticPr fontId=\"1\"/></si>",
      "<si><t>first</t><t>second</t></si>",
      "<si><r><t>a</t></r><t>b</t><r><rPr><b/></rPr><t>c</t></r></si>",
      "<si><t>x<b>inner</b>y</t></si>",
      "<si/>",
      "<x:si><x:r><x:rPr><x:b/></x:rPr><x:t>pre</x:t></x:r><x:t>fixed</x:t></x:si>",
      "<other><t>no item</t></other>",
      "<si>\n  <t>after space</t>\n</si>",
  };
  const int count = 13; // the items above that are "si"
  auto read = [&](const std::string& open, const std::string& close, std::size_t instructionAt) {
    std::string table = open;
    for (std::size_t i = 0; i < std::size(items); ++i) {
      // An instruction is read by expat alone: from there on, the items are read by expat.
      if (i == instructionAt) table += "<?pi data?>";
      table += items[i];
    }
    table += close;
    std::string cells;
    for (int i = 0; i < count; ++i)
      cells += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
    RegisterAllSpreadFormats();
    auto book = std::make_unique<TsWorkbook>();
    TsSpreadOOXMLReader reader(book.get());
    reader.ReadFromPackage(testsupport::StoredZip(
        {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
         {"xl/styles.xml", "<styleSheet><fonts count=\"1\"><font><sz val=\"11\"/><name "
                           "val=\"Calibri\"/></font></fonts></styleSheet>"},
         {"xl/sharedStrings.xml", table},
         {"xl/worksheets/sheet1.xml",
          "<worksheet><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>"}}));
    std::ostringstream out;
    TsWorksheet* sheet = book->GetWorksheetByIndex(0);
    for (int i = 0; i < count; ++i) {
      TCell* cell = sheet->FindCell(0, static_cast<uint32_t>(i));
      out << i << " [" << (cell ? sheet->ReadAsText(cell) : std::string("-")) << "]";
      if (cell)
        for (const TsRichTextParam& run : sheet->GetRichTextParams(cell)) {
          const TsFont* f = book->GetFont(run.FontIndex);
          out << " run " << run.FirstIndex << " " << f->FontName << " " << f->Size << " " << int(f->Style)
              << " " << f->Color;
        }
      out << "\n";
    }
    for (const std::string& m : book->ErrorLog)
      out << m << "\n";
    return out.str();
  };
  const std::string streamed = read("<sst count=\"13\">", "</sst>", std::size(items));
  EXPECT_EQ(read("<tables>", "</tables>", std::size(items)), streamed);
  for (std::size_t at : {std::size_t(0), std::size_t(5), std::size_t(11)})
    EXPECT_EQ(read("<sst count=\"13\">", "</sst>", at), streamed) << "expat from item " << at;
  EXPECT_EQ(read("<x:sst xmlns:x=\"u\">", "</x:sst>", std::size(items)), streamed);
  // A few of the texts, so that all readings cannot drift together unnoticed.
  for (const char* text :
       {"0 [plain]", "1 [  spaced\n  ]", "2 [a & b <c> \"q\" 's' \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\nend]",
        "3 [<raw>&amp;x]", "4 [12]", "5 [beta] run 3 Arial 14 1 255", "6 [it plain] run 1", "9 [x]", "10 []",
        "12 [after space]"})
    EXPECT_NE(streamed.find(text), std::string::npos) << text << "\n" << streamed;
}

// The counts the shared-string table declares only size the room made ahead: too small, too
// large, or no number at all, every item is read.
TEST(OOXMLReaderCells, SharedStringCountsAreOnlyHints) {
  RegisterAllSpreadFormats();
  for (const char* counts : {"", " count=\"1\" uniqueCount=\"1\"", " uniqueCount=\"99999999999\"",
                             " count=\"4000000000\"", " uniqueCount=\"-5\" count=\"x\""}) {
    auto book = std::make_unique<TsWorkbook>();
    TsSpreadOOXMLReader reader(book.get());
    reader.ReadFromPackage(testsupport::StoredZip(
        {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
         {"xl/sharedStrings.xml",
          std::string("<sst") + counts + "><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si></sst>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c>"
                                      "<c r=\"B1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c>"
                                      "</row></sheetData></worksheet>"}}));
    TsWorksheet* sheet = book->GetWorksheetByIndex(0);
    EXPECT_EQ(sheet->ReadAsTextAt(0, 0) + sheet->ReadAsTextAt(0, 1) + sheet->ReadAsTextAt(0, 2), "cab")
        << counts;
    EXPECT_TRUE(book->ErrorLog.empty()) << counts;
  }
}

// The shared-string table is read beside the rows, on a thread of its own: whatever order the
// rows name its items in (the last first, backwards, a rich item before the table gets there),
// the cells hold the texts and runs they hold once the table is read first, and the runs' fonts
// enter the workbook in the table's order. A table cut short fails the read with its own error,
// whatever the rows hold (a bad reference, an index the table never reaches); an index past a
// whole table is that index's error.
TEST(OOXMLReaderCells, SharedStringsReadBesideTheRows) {
  constexpr int n = 60000;
  std::string table = "<sst count=\"60000\">";
  for (int i = 0; i < n; ++i)
    if (i % 5000 == 7) // runs of fonts of four kinds, in the table's order
      table += "<si><r><t>s</t></r><r><rPr><b/><sz val=\"" + std::to_string(8 + i / 5000 % 4) +
               "\"/><rFont val=\"Arial\"/></rPr><t>" + std::to_string(i) + "</t></r></si>";
    else
      table += "<si><t>s" + std::to_string(i) + "</t></si>";
  table += "</sst>";
  const std::string cut = table.substr(0, table.size() * 4 / 5);
  // One row per index named, the cell in column A.
  auto sheet = [](const std::vector<int>& indexes, const std::string& last = "") {
    std::string rows;
    for (size_t r = 0; r < indexes.size(); ++r)
      rows += "<row r=\"" + std::to_string(r + 1) + "\"><c r=\"A" + std::to_string(r + 1) + "\" t=\"s\"><v>" +
              std::to_string(indexes[r]) + "</v></c></row>";
    return "<worksheet><dimension ref=\"A1:A" + std::to_string(indexes.size()) + "\"/><sheetData>" + rows +
           last + "</sheetData></worksheet>";
  };
  // The texts read (index: text and runs, in the order of the indexes), the workbook's fonts, or
  // the error.
  auto read = [](const std::string& sst, const std::string& rows) {
    RegisterAllSpreadFormats();
    auto book = std::make_unique<TsWorkbook>();
    TsSpreadOOXMLReader reader(book.get());
    try {
      reader.ReadFromPackage(testsupport::StoredZip(
          {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
           {"xl/styles.xml", "<styleSheet><fonts count=\"1\"><font><sz val=\"11\"/><name "
                             "val=\"Calibri\"/></font></fonts></styleSheet>"},
           {"xl/sharedStrings.xml", sst},
           {"xl/worksheets/sheet1.xml", rows}}));
    } catch (const std::exception& e) {
      return std::map<std::string, std::string>{{"error", e.what()}};
    }
    std::map<std::string, std::string> out;
    TsWorksheet* s = book->GetWorksheetByIndex(0);
    for (uint32_t r = 0; r <= s->GetLastRowIndex(); ++r) {
      TCell* cell = s->FindCell(r, 0);
      if (!cell) continue;
      std::string text = s->ReadAsText(cell);
      for (const TsRichTextParam& run : s->GetRichTextParams(cell))
        text += " run " + std::to_string(run.FirstIndex) + " font " + std::to_string(run.FontIndex);
      out[std::to_string(r)] = text;
    }
    std::string fonts;
    for (int i = 0; i < book->GetFontCount(); ++i)
      fonts += book->GetFont(i)->FontName + " " + std::to_string(book->GetFont(i)->Size) + ";";
    out["fonts"] = fonts;
    for (const std::string& m : book->ErrorLog)
      out["log"] += m + ";";
    return out;
  };
  std::vector<int> ascending(n), backwards(n), lastFirst(n);
  for (int i = 0; i < n; ++i) {
    ascending[i] = i;
    backwards[i] = n - 1 - i;
    lastFirst[i] = i == 0 ? n - 1 : i - 1;
  }
  const auto inOrder = read(table, sheet(ascending));
  ASSERT_EQ(inOrder.count("error"), 0u) << inOrder.at("error");
  EXPECT_EQ(inOrder.at("0"), "s0");
  EXPECT_EQ(inOrder.at("7").rfind("s7 run 2 font ", 0), 0u) << inOrder.at("7");
  const std::string runFonts = "Arial 8.000000;Arial 9.000000;Arial 10.000000;Arial 11.000000;";
  EXPECT_EQ(inOrder.at("fonts").substr(inOrder.at("fonts").size() - runFonts.size()), runFonts)
      << inOrder.at("fonts");
  EXPECT_EQ(inOrder.at(std::to_string(n - 1)), "s" + std::to_string(n - 1));
  EXPECT_EQ(inOrder.count("log"), 0u);
  for (const auto* order : {&backwards, &lastFirst}) {
    const auto other = read(table, sheet(*order));
    ASSERT_EQ(other.count("error"), 0u) << other.at("error");
    EXPECT_EQ(other.at("fonts"), inOrder.at("fonts"));
    for (int r = 0; r < n; ++r)
      ASSERT_EQ(other.at(std::to_string(r)), inOrder.at(std::to_string((*order)[r]))) << r;
  }
  // The table's own error, alone and whatever the rows hold.
  const auto alone = read(cut, sheet({}));
  ASSERT_EQ(alone.count("error"), 1u);
  EXPECT_EQ(alone.at("error").rfind("XML error", 0), 0u) << alone.at("error");
  for (const std::string& rows :
       {sheet({0, 1}), sheet({0, n - 1}), sheet({n - 1}),
        sheet({0}, "<row r=\"2\"><c r=\"1B\"><v>1</v></c></row>"), sheet({0, n + 5}), sheet({-1})})
    EXPECT_EQ(read(cut, rows), alone) << rows.substr(0, 200);
  EXPECT_EQ(read(table, sheet({0, n})),
            (std::map<std::string, std::string>{
                {"error", "List index (" + std::to_string(n) + ") out of bounds"}}));
}

// Number cells hold the double nearest to their text, whatever its length: the expected
// values are the compiler's reading of the same texts.
TEST(OOXMLReaderCells, NumbersReadToTheNearestDouble) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"1047.29", 1047.29},
      {"40922.09165509259", 40922.09165509259},
      {"-345564239", -345564239.0},
      {"5.422552425349725", 5.422552425349725},
      {"241.49053025123646", 241.49053025123646},
      {"9007199254740992", 9007199254740992.0},
      {"9007199254740993", 9007199254740993.0},
      {"0.1", 0.1},
      {"123456789.123456789", 123456789.123456789},
      {"0.000000000000000000001", 1e-21},
      {"0.0000000000000000000001", 1e-22},
      {"0.00000000000000000000001", 1e-23},
      {"00012.50", 12.5},
      {"1e3", 1000.0},
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"12345678901234567890123", 12345678901234567890123.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-0", -0.0},
  };
  std::string cells;
  for (const auto& c : cases)
    cells += std::string("<row><c><v>") + c.text + "</v></c></row>";
  RegisterAllSpreadFormats();
  auto book = std::make_unique<TsWorkbook>();
  TsSpreadOOXMLReader reader(book.get());
  reader.ReadFromPackage(testsupport::StoredZip(
      {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
       {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + cells + "</sheetData></worksheet>"}}));
  TsWorksheet* sheet = book->GetWorksheetByIndex(0);
  for (uint32_t r = 0; r < std::size(cases); ++r) {
    const TCell* cell = sheet->FindCell(r, 0);
    ASSERT_NE(cell, nullptr) << cases[r].text;
    EXPECT_EQ(cell->ContentType, cctNumber) << cases[r].text;
    EXPECT_EQ(cell->NumberValue, cases[r].value) << cases[r].text;
    EXPECT_EQ(std::signbit(cell->NumberValue), std::signbit(cases[r].value)) << cases[r].text;
  }
  EXPECT_TRUE(book->ErrorLog.empty());
}

// Odd cell attributes give the same cells and messages whether the rows stream in or the part
// is read whole (its element order unusual): empty, lower-case and absolute references, empty
// and unknown types, style and shared-string indexes that are no plain numbers.
TEST(OOXMLReaderCells, OddCellAttributes) {
  const struct {
    const char* cell;
    const char* read; // the cells' texts and the log, or the error
  } cases[] = {
      {"<c r=\"\" t=\"n\"><v>2</v></c>", "A1=2;"},
      {"<c r=\"b3\"><v>1</v></c>", "B3=1;"},
      {"<c r=\"$C$2\"><v>1</v></c>", "C2=1;"},
      {"<c r=\"1B\"><v>1</v></c>", "error: Invalid cell reference \"1B\"."},
      {"<c r=\"XFE1\"><v>1</v></c>",
       "log: 1 cells of sheet \"S\" lie beyond the format's limits and were skipped.;"},
      {"<c t=\"\"/>", "A1=;"},
      {"<c t=\"n\"/>", "A1=;log: Error reading cell A1: Failure to convert \"\" to number.;"},
      {"<c t=\"q\"><v>1</v></c>", "error: Unknown data type."},
      {"<c t=\"inlineStr\"><is><t>x</t></is></c><c t=\"str\"><v>y</v></c><c t=\"b\"><v>1</v></c>",
       "A1=x;B1=y;C1=TRUE;"},
      {"<c t=\"e\"><v>#N/A</v></c><c t=\"d\"><v>bad</v></c>",
       "A1=#N/A;B1=;log: Error reading cell B1: Failure to convert \"bad\" to date/time.;"},
      {"<c s=\"1\"><v>1</v></c><c s=\"01\"><v>2</v></c>", "A1=1.000;B1=2.000;"},
      {"<c s=\" 1\"><v>1</v></c>", "error: \" 1\" is an invalid integer"},
      {"<c s=\"x\"><v>1</v></c>", "error: \"x\" is an invalid integer"},
      {"<c s=\"99999999999\"><v>1</v></c>", "error: \"99999999999\" is an invalid integer"},
      {"<c t=\"s\"><v>1x</v></c>",
       "A1=;log: Error readind cell A1: Failure to extract SST index from value \"1x\";"},
      {"<c t=\"s\"><v>-1</v></c>", "error: List index (-1) out of bounds"},
  };
  const std::string styles =
      "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
      "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs>"
      "</styleSheet>";
  auto read = [&](const std::string& sheet) {
    RegisterAllSpreadFormats();
    auto book = std::make_unique<TsWorkbook>();
    TsSpreadOOXMLReader reader(book.get());
    std::string out;
    try {
      reader.ReadFromPackage(testsupport::StoredZip(
          {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"},
           {"xl/styles.xml", styles},
           {"xl/sharedStrings.xml", "<sst><si><t>only</t></si></sst>"},
           {"xl/worksheets/sheet1.xml", sheet}}));
    } catch (const std::exception& e) {
      return "error: " + std::string(e.what());
    }
    TsWorksheet* s = book->GetWorksheetByIndex(0);
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t c = 0; c < 4; ++c)
        if (TCell* cell = s->FindCell(r, c)) out += GetCellString(r, c) + "=" + s->ReadAsText(cell) + ";";
    for (const std::string& m : book->ErrorLog)
      out += "log: " + m + ";";
    return out;
  };
  for (const auto& c : cases) {
    const std::string row = std::string("<row r=\"1\">") + c.cell + "</row>";
    EXPECT_EQ(read("<worksheet><dimension ref=\"A1\"/><sheetData>" + row + "</sheetData></worksheet>"),
              c.read)
        << c.cell;
    EXPECT_EQ(read("<worksheet><sheetData>" + row + "</sheetData><dimension ref=\"A1\"/></worksheet>"),
              c.read)
        << c.cell << " (read whole)";
  }
}

// Inline strings made of runs read whole, as openpyxl reads them ("Hello world").
TEST(OOXMLReaderCells, InlineStringsOfRuns) {
  auto book = Open("inline-runs.xlsx");
  TsWorksheet* sheet = book->GetWorksheetByIndex(0);
  EXPECT_EQ(sheet->ReadAsTextAt(0, 0), "Hello world");
  EXPECT_EQ(sheet->ReadAsTextAt(0, 1), "plain");
}

// Number texts as LibreOffice shows them: at most 15 significant digits then zeros, the closest
// fraction within the denominator's places, the blank place of a zero integer part. For General,
// LibreOffice writes three-digit exponents; we show what Excel shows. Whole numbers below 2^53
// keep every digit in both.
TEST(OOXMLReaderFormats, NumberTextsAsSpreadsheetsShowThem) {
  auto book = Open("number-texts.xlsx");
  TsWorksheet* sheet = book->GetWorksheetByIndex(0);
  std::ifstream in(DataPath("number-texts-shown.csv"));
  const std::map<uint32_t, std::string> excelGeneral = {{4, "1.23456789012346E+16"}, {5, "1.5E-20"}};
  std::string line;
  uint32_t row = 0;
  for (; std::getline(in, line); ++row) {
    size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos);
    std::string format = line.substr(0, comma), shown = line.substr(comma + 1);
    if (auto it = excelGeneral.find(row); it != excelGeneral.end()) shown = it->second;
    SCOPED_TRACE(format + " row " + std::to_string(row));
    EXPECT_EQ(sheet->ReadAsTextAt(row, 0), format);
    EXPECT_EQ(sheet->ReadAsTextAt(row, 1), shown);
  }
  EXPECT_EQ(row, 10u);
}
