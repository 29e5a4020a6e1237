#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format/DateTime.h"
#include "platform/format/FloatText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/CellReference.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/ODSReader.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/support/StoredZip.h"

namespace {

std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  return testsupport::StoredZip(entries);
}

std::string Content(const std::string& spreadsheet) {
  return "<office:document-content><office:body><office:spreadsheet>" + spreadsheet +
         "</office:spreadsheet></office:body></office:document-content>";
}

void ReadPackage(TsWorkbook& book, const std::string& package) {
  TsSpreadOpenDocReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(package);
  reader.ReadFromStream(stream, "", 0);
}

void ReadContent(TsWorkbook& book, const std::string& spreadsheet, const std::string& settings = "") {
  std::vector<std::pair<std::string, std::string>> entries = {{"content.xml", Content(spreadsheet)}};
  if (!settings.empty()) entries.push_back({"settings.xml", settings});
  ReadPackage(book, Zip(entries));
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        rows.back().back() += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        rows.back().back() += c;
    } else if (c == '"')
      quoted = true;
    else if (c == ',')
      rows.back().emplace_back();
    else if (c == '\n')
      rows.emplace_back(1);
    else if (c != '\r')
      rows.back().back() += c;
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// The cell as LibreOffice's CSV export writes it.
std::string CsvText(TsWorksheet* s, const TCell* cell) {
  if (!cell) return "";
  char buf[64];
  switch (cell->ContentType) {
  case cctText:
    return std::string(cell->TextValue());
  case cctBool:
    return cell->BoolValue ? "TRUE" : "FALSE";
  case cctNumber:
    std::snprintf(buf, sizeof buf, "%.15g", cell->NumberValue);
    return buf;
  case cctDateTime: {
    int y, m, d, h, n, sec, ms;
    DecodeDate(cell->DateTimeValue, y, m, d);
    DecodeTime(cell->DateTimeValue, h, n, sec, ms);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    std::string out = buf;
    if (h || n || sec) std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", h, n, sec), out += buf;
    return out;
  }
  default:
    return s->ReadAsText(cell);
  }
}

std::string Data(const char* name) {
  return std::string(TABULON_TEST_DATA_DIR) + "/ods/" + name;
}

} // namespace

// Deliberate differences from LibreOffice's CSV export: percentages are kept as the stored
// fraction (CSV "25%" is 0.25 here), and dates are compared as date and time of day.
TEST(ODSReader, FixturesReadAsLibreOfficeReadsThem) {
  RegisterAllSpreadFormats();
  for (const char* file : {"basic.ods", "basic-gnumeric.ods"}) {
    SCOPED_TRACE(file);
    TsWorkbook book;
    book.ReadFromFile(Data(file));
    ASSERT_EQ(book.GetWorksheetCount(), 2);
    for (const char* sheetName : {"Data", "Second"}) {
      TsWorksheet* s = book.GetWorksheetByName(sheetName);
      ASSERT_NE(s, nullptr);
      auto rows = ReadCsv(Data((std::string("basic-") + sheetName + ".csv").c_str()));
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
          std::string want = rows[r][c];
          if (!want.empty() && want.back() == '%') {
            double v = StrToFloat(want.substr(0, want.size() - 1)) / 100;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", v);
            want = buf;
          }
          EXPECT_EQ(CsvText(s, s->FindCell(uint32_t(r), uint32_t(c))), want)
              << sheetName << " " << r << "," << c;
        }
    }
    // Merges, links and comments as LibreOffice's xlsx export lists them.
    std::ifstream extras(Data("basic-extras.txt"));
    std::string sheetName, kind, where, rest;
    while (extras >> sheetName >> kind >> where && std::getline(extras, rest)) {
      rest.erase(0, 1);
      TsWorksheet* s = book.GetWorksheetByName(sheetName);
      uint32_t r1, c1, r2, c2;
      if (kind == "merge") {
        ASSERT_TRUE(ParseCellRangeString(where, r1, c1, r2, c2));
        uint32_t mr1, mc1, mr2, mc2;
        ASSERT_TRUE(s->FindMergedRange(s->FindCell(r1, c1), mr1, mc1, mr2, mc2)) << where;
        EXPECT_EQ(mr2, r2);
        EXPECT_EQ(mc2, c2);
      } else {
        ASSERT_TRUE(ParseCellString(where, r1, c1));
        // Gnumeric's export drops cell links: a difference of the fixture, not of the reader.
        if (kind == "link" && std::string(file) == "basic.ods") {
          EXPECT_EQ(s->ReadHyperlink(s->FindCell(r1, c1)).Target, rest);
        }
        if (kind == "comment") {
          EXPECT_EQ(s->ReadComment(s->FindCell(r1, c1)), rest);
        }
      }
    }
  }
}

TEST(ODSReader, TextKeepsWhatTheUserTyped) {
  TsWorkbook book;
  ReadContent(book,
              "<table:table table:name=\"T\"><table:table-row-group><table:table-row>"
              "<table:table-cell office:value-type=\"string\"><text:p>a<text:s/>b<text:s text:c=\"3\"/>c"
              "<text:tab/>d</text:p><text:p><text:span>e<text:s text:c=\"2\"/></text:span>f</text:p>"
              "</table:table-cell></table:table-row></table:table-row-group>"
              "<table:table-header-rows><table:table-row><table:table-cell office:value-type=\"float\" "
              "office:value=\"4\"/></table:table-row></table:table-header-rows></table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  EXPECT_EQ(s->FindCell(0, 0)->TextValue(), "a b   c\td\r\ne  f");
  ASSERT_NE(s->FindCell(1, 0), nullptr); // rows inside groups and header rows are read
  EXPECT_DOUBLE_EQ(s->FindCell(1, 0)->NumberValue, 4);
}

TEST(ODSReader, RepeatsAreExpandedWithinTheLimits) {
  TsWorkbook book;
  ReadContent(
      book,
      "<table:table table:name=\"T\">"
      "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell office:value-type=\"float\" "
      "office:value=\"1\" table:number-columns-repeated=\"2\"/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
      "table:number-columns-repeated=\"16384\"/></table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>end</text:p>"
      "</table:table-cell></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2147483647\"><table:table-cell "
      "office:value-type=\"float\" "
      "office:value=\"9\" table:number-columns-repeated=\"4294967295\" "
      "table:number-columns-spanned=\"999999999\" "
      "table:number-rows-spanned=\"999999999\"/></table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"5\"/></table:table-row>"
      "</table:table>");
  TsWorksheet* s = book.GetWorksheetByIndex(0);
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 2; ++c)
      ASSERT_NE(s->FindCell(r, c), nullptr) << r << "," << c;
  EXPECT_EQ(s->FindCell(3, 0), nullptr);
  EXPECT_EQ(s->FindCell(1048003, 0)->TextValue(), "end");
  EXPECT_LT(s->GetLastRowIndex(), 1048576u);
  EXPECT_LT(s->GetLastColIndex(), 1024u);
  EXPECT_LE(s->Cells.Count(), TsWorkbook::DefaultCellBudget + 10);
}

TEST(ODSReader, PackageDateModeAndSettings) {
  struct Case {
    std::string spreadsheet;
    std::string error; // empty: reads
  };
  const std::string table = "<table:table table:name=\"A\"/><table:table table:name=\"B\"/>";
  const Case cases[] = {
      {"<table:calculation-settings><table:null-date/></table:calculation-settings>" + table,
       "Spreadsheet file corrupt: cannot handle null-date format "},
      {"<table:calculation-settings><table:null-date "
       "table:date-value=\"1904-01-01\"/></table:calculation-settings>"
       "<table:table table:name=\"A\"><table:table-row><table:table-cell office:value-type=\"date\" "
       "office:date-value=\"1904-01-02T12:00:00\"/></table:table-row></table:table>",
       ""},
  };
  for (const Case& c : cases) {
    TsWorkbook book;
    try {
      ReadContent(book, c.spreadsheet);
      EXPECT_EQ(c.error, "");
      EXPECT_NEAR(book.GetWorksheetByIndex(0)->FindCell(0, 0)->DateTimeValue, EncodeDate(1904, 1, 2) + 0.5,
                  1e-9); // date values are absolute
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
  TsWorkbook noContent;
  EXPECT_THROW(ReadPackage(noContent, Zip({{"styles.xml", "<x/>"}})), ESpreadsheetReader);
  TsWorkbook noBody;
  EXPECT_THROW(ReadPackage(noBody, Zip({{"content.xml", "<office:document-content/>"}})), ESpreadsheetReader);

  const std::string settings =
      "<office:document-settings><office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
      "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
      "<config:config-item config:name=\"ActiveTable\">B</config:config-item>"
      "<config:config-item config:name=\"ShowGrid\">false</config:config-item>"
      "</config:config-item-map-entry></config:config-item-map-indexed></config:config-item-set>"
      "</office:settings></office:document-settings>";
  TsWorkbook linked;
  const std::string row =
      "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/>"
      "</table:table-row>";
  ReadContent(linked,
              "<table:table table:name=\"A\" table:protected=\"true\">" + row +
                  "</table:table><table:table table:name=\"L\"><table:table-source xlink:href=\"x.ods\"/>" +
                  row + "</table:table><table:table table:name=\"C\">" + row + "</table:table>");
  ASSERT_EQ(linked.GetWorksheetCount(), 3);
  EXPECT_TRUE(linked.GetWorksheetByName("A")->Options & soProtected);
  EXPECT_EQ(linked.GetWorksheetByName("L")->Cells.Count(), 0u);
  EXPECT_NE(linked.GetWorksheetByName("C")->FindCell(0, 0), nullptr);

  TsWorkbook book;
  ReadContent(book, table, settings);
  EXPECT_EQ(book.GetActiveWorksheet(), book.GetWorksheetByName("B"));
  EXPECT_FALSE(book.GetWorksheetByName("A")->Options & soShowGridLines);
}
