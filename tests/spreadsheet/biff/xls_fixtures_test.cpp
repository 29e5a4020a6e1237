// .xls files written by LibreOffice, Gnumeric and python xlwt, read through the workbook's open
// (format detection included) and compared with what python xlrd found in them
// (tools/make-xls-fixtures.py writes both).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/format/DateTime.h"
#include "spreadsheet/PageLayout.h"
#include "spreadsheet/SpreadFormatRegistry.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/SpreadFormats.h"

namespace {

const std::string kDir = std::string(TABULON_TEST_DATA_DIR) + "/xls/";

std::vector<std::vector<std::string>> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::string f;
    for (size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      if (c == '\t') {
        fields.push_back(f);
        f.clear();
      } else if (c == '\\' && i + 1 < line.size()) {
        char n = line[++i];
        f += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
      } else {
        f += c;
      }
    }
    fields.push_back(f);
    out.push_back(fields);
  }
  return out;
}

// "yyyy-mm-dd hh:mm:ss.ffffff" as a day count, and whether it is a time of day only (the date
// part being the date system's day 0, which xlrd shows for serials below 1).
double ParseStamp(const std::string& s, int dateMode, bool& timeOnly) {
  int y, mo, d, h, mi, sec, micro;
  std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &mo, &d, &h, &mi, &sec, &micro);
  timeOnly = dateMode == 0 ? (y == 1899 && mo == 12 && d == 31) : (y == 1904 && mo == 1 && d == 1);
  double time = (h * 3600.0 + mi * 60.0 + sec + micro / 1e6) / 86400.0;
  return timeOnly ? time : EncodeDate(y, mo, d) + time;
}

std::unique_ptr<TsWorkbook> Open(const std::string& path) {
  RegisterAllSpreadFormats();
  auto book = std::make_unique<TsWorkbook>();
  book->ReadFromFile(path);
  return book;
}

void CompareWithDump(const std::string& file, int formatID) {
  SCOPED_TRACE(file);
  auto book = Open(kDir + file);
  EXPECT_EQ(book->FormatID, formatID);
  auto lines = ReadLines(kDir + file + ".cells.txt");
  int dateMode = 0;
  TsWorksheet* ws = nullptr;
  int sheets = 0;
  size_t expectedCells = 0, expectedMerges = 0;
  auto finishSheet = [&]() {
    if (!ws) return;
    size_t ours = 0;
    for (TCell* c : ws->Cells.GetEnumerator())
      if (c->ContentType != cctEmpty) ++ours;
    EXPECT_EQ(ours, expectedCells) << ws->Name;
    EXPECT_EQ(ws->MergedCells.Count(), expectedMerges) << ws->Name;
  };
  for (const auto& f : lines) {
    if (f[0] == "datemode") {
      dateMode = std::stoi(f[1]);
    } else if (f[0] == "sheet") {
      finishSheet();
      ws = book->GetWorksheetByIndex(std::stoi(f[1]));
      ASSERT_NE(ws, nullptr) << f[2];
      // An Excel 2.1 file stores no sheet name: xlrd and we each give our own.
      if (formatID != sfExcel2) {
        EXPECT_EQ(ws->Name, f[2]);
      }
      ++sheets;
      expectedCells = expectedMerges = 0;
    } else if (f[0] == "cell") {
      uint32_t r = std::stoul(f[1]), c = std::stoul(f[2]);
      const std::string& type = f[3];
      const std::string& value = f[4];
      SCOPED_TRACE(ws->Name + " " + f[1] + "," + f[2] + " " + type + " " + value);
      const TCell* cell = ws->FindCell(r, c);
      if (type == "blank") {
        if (cell) {
          EXPECT_EQ(cell->ContentType, cctEmpty);
        }
        continue;
      }
      ++expectedCells;
      ASSERT_NE(cell, nullptr);
      if (type == "text") {
        EXPECT_EQ(cell->ContentType, cctText);
        EXPECT_EQ(cell->TextValue(), value);
      } else if (type == "number") {
        EXPECT_EQ(cell->ContentType, cctNumber);
        EXPECT_EQ(cell->NumberValue, std::stod(value));
      } else if (type == "date") {
        EXPECT_EQ(cell->ContentType, cctDateTime);
        bool timeOnly = false;
        double expected = ParseStamp(value, dateMode, timeOnly);
        double ours = cell->DateTimeValue;
        if (timeOnly) ours -= std::floor(ours);
        EXPECT_NEAR(ours, expected, 2e-8);
      } else if (type == "bool") {
        EXPECT_EQ(cell->ContentType, cctBool);
        EXPECT_EQ(cell->BoolValue, value == "1");
      } else if (type == "error") {
        EXPECT_EQ(cell->ContentType, cctError);
        EXPECT_EQ(ws->ReadAsText(cell), value);
      }
      if (f.size() > 5 && !f[5].empty() && f[5] != "General") {
        EXPECT_EQ(ws->ReadCellFormat(cell).NumberFormatStr, f[5]);
      }
    } else if (f[0] == "merge") {
      ++expectedMerges;
      uint32_t r1 = std::stoul(f[1]), r2 = std::stoul(f[2]), c1 = std::stoul(f[3]), c2 = std::stoul(f[4]);
      const TsCellRange* range = ws->MergedCells.Find(r1, c1);
      ASSERT_NE(range, nullptr);
      EXPECT_EQ(range->Row2, r2 - 1);
      EXPECT_EQ(range->Col2, c2 - 1);
    }
  }
  finishSheet();
  EXPECT_EQ(book->GetWorksheetCount(), sheets);
}

} // namespace

TEST(XlsFixtures, LibreOfficeExcel97) {
  CompareWithDump("lo-biff8.xls", sfExcel8);
  CompareWithDump("lo-biff8-1904.xls", sfExcel8);
}

TEST(XlsFixtures, GnumericBiff8Biff5AndDualStream) {
  CompareWithDump("gnumeric-biff8.xls", sfExcel8);
  CompareWithDump("gnumeric-dsf.xls", sfExcel8); // both streams: the BIFF8 one is read
  CompareWithDump("gnumeric-biff5.xls", sfExcel5);
  CompareWithDump("gnumeric-biff5-1904.xls", sfExcel5);
}

TEST(XlsFixtures, SheetJSBiff2Biff5Biff8) {
  CompareWithDump("sheetjs-biff2.xls", sfExcel2);
  CompareWithDump("sheetjs-biff5.xls", sfExcel5);
  CompareWithDump("sheetjs-biff8.xls", sfExcel8);
}

TEST(XlsFixtures, HandBuiltExcel21Streams) {
  // IXFE with attribute code 63, INTEGER records, FORMAT records numbered by file order, fonts
  // beyond the missing font 4, both date systems.
  CompareWithDump("biff2-handmade.xls", sfExcel2);
  CompareWithDump("biff2-handmade-1904.xls", sfExcel2);
  auto book = Open(kDir + "biff2-handmade.xls");
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  EXPECT_EQ(ws->Name, "Sheet");
  // XF 4 and 5 name font indexes 5 and 6 of the file: the fifth and sixth FONT records.
  EXPECT_EQ(book->GetFont(ws->ReadCellFormat(ws->FindCell(1, 4)).FontIndex)->FontName, "Verdana");
  EXPECT_EQ(book->GetFont(ws->ReadCellFormat(ws->FindCell(0, 5)).FontIndex)->FontName, "Symbol");
  // FONTCOLOR 2 colours the third font red; the first font is the workbook's default.
  EXPECT_EQ(book->GetFont(ws->ReadCellFormat(ws->FindCell(0, 2)).FontIndex)->Color, 0x0000FFu);
  EXPECT_EQ(book->GetDefaultFont()->FontName, "Arial");
  // COLWIDTH: columns C and D are 20 characters wide.
  EXPECT_NEAR(ws->GetColWidth(2, suChars), 20.0, 0.01);
  EXPECT_NEAR(ws->GetColWidth(3, suChars), 20.0, 0.01);
}

TEST(XlsFixtures, XlwtWorkbookOverSevenMegabytes) {
  // Unpacked to a temporary .xls: the FAT of this file is listed through DIFAT sectors.
  gzFile gz = gzopen((kDir + "xlwt-big.xls.gz").c_str(), "rb");
  ASSERT_NE(gz, nullptr);
  std::string bytes;
  char buf[65536];
  int n;
  while ((n = gzread(gz, buf, sizeof buf)) > 0)
    bytes.append(buf, static_cast<size_t>(n));
  gzclose(gz);
  const std::string path = testing::TempDir() + "xlwt-big.xls";
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  auto book = Open(path);
  std::remove(path.c_str());
  TsWorksheet* ws = book->GetWorksheetByIndex(0);
  ASSERT_NE(ws, nullptr);
  size_t texts = 0, numbers = 0, dates = 0;
  double sum = 0;
  std::string joined;
  for (uint32_t r = 0; r <= ws->GetLastRowIndex(); ++r)
    for (uint32_t c = 0; c <= ws->GetLastColIndex(); ++c) {
      const TCell* cell = ws->FindCell(r, c);
      if (!cell) continue;
      if (cell->ContentType == cctText) {
        if (texts++) joined += '\n';
        joined += cell->TextValue();
      } else if (cell->ContentType == cctNumber) {
        ++numbers;
        sum += cell->NumberValue;
      } else if (cell->ContentType == cctDateTime) {
        ++dates;
      }
    }
  for (const auto& f : ReadLines(kDir + "xlwt-big.xls.summary.txt")) {
    if (f[0] == "size") {
      EXPECT_EQ(bytes.size(), std::stoul(f[1]));
    }
    if (f[0] == "sheet") {
      EXPECT_EQ(ws->Name, f[2]);
    }
    if (f[0] == "rows") {
      EXPECT_EQ(ws->GetLastRowIndex() + 1, std::stoul(f[1]));
    }
    if (f[0] == "cols") {
      EXPECT_EQ(ws->GetLastColIndex() + 1, std::stoul(f[1]));
    }
    if (f[0] == "count" && f[1] == "text") {
      EXPECT_EQ(texts, std::stoul(f[2]));
    }
    if (f[0] == "count" && f[1] == "number") {
      EXPECT_EQ(numbers, std::stoul(f[2]));
    }
    if (f[0] == "count" && f[1] == "date") {
      EXPECT_EQ(dates, std::stoul(f[2]));
    }
    if (f[0] == "numbersum") {
      EXPECT_NEAR(sum, std::stod(f[1]), 1e-6);
    }
    if (f[0] == "textcrc") {
      EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(joined.data()), static_cast<uInt>(joined.size())),
                std::stoul(f[1]));
    }
    if (f[0] == "cell") {
      const TCell* cell = ws->FindCell(std::stoul(f[1]), std::stoul(f[2]));
      ASSERT_NE(cell, nullptr) << f[1] << "," << f[2];
      if (f[3] == "number") {
        EXPECT_EQ(cell->NumberValue, std::stod(f[4]));
      }
      if (f[3] == "date") {
        bool timeOnly;
        EXPECT_NEAR(cell->DateTimeValue, ParseStamp(f[4], 0, timeOnly), 2e-8);
      }
    }
  }
}

TEST(XlsFixtures, DamagedFilesFailWithTheReaderErrorThroughTheOpen) {
  std::ifstream in(kDir + "lo-biff8.xls", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 6000u);
  std::string badVersion = bytes;
  badVersion[26] = 9; // major version 9
  for (const std::string& damaged : {bytes.substr(0, 5000), badVersion}) {
    const std::string path = testing::TempDir() + "damaged.xls";
    std::ofstream(path, std::ios::binary).write(damaged.data(), static_cast<std::streamsize>(damaged.size()));
    RegisterAllSpreadFormats();
    TsWorkbook book;
    EXPECT_THROW(book.ReadFromFile(path), ESpreadsheetReader);
    EXPECT_EQ(book.GetWorksheetCount(), 0); // no other reader takes the bytes for text
    std::remove(path.c_str());
  }
}

namespace {

// What a sheet holds beside its values, as text lines, so that two readers' models compare
// line by line.
std::vector<std::string> SettingsOf(TsWorkbook& book) {
  std::vector<std::string> out;
  char buf[256];
  for (int i = 0; i < book.GetWorksheetCount(); ++i) {
    TsWorksheet* ws = book.GetWorksheetByIndex(i);
    out.push_back("sheet " + ws->Name);
    for (TsHyperlink* h : ws->Hyperlinks.GetEnumerator()) {
      // LibreOffice writes the sheet name of a location quoted into .xls and plain into .xlsx
      // (xlrd reads the quotes from the .xls as well).
      std::string target = h->Target;
      if (target.compare(0, 2, "#'") == 0 && target.find("'!") != std::string::npos) {
        target.erase(target.find("'!"), 1);
        target.erase(1, 1);
      }
      out.push_back("link " + std::to_string(h->Row) + "," + std::to_string(h->Col) + " " + target + " | " +
                    h->Tooltip);
    }
    for (TsComment* c : ws->Comments.GetEnumerator()) {
      // The Office Open XML reader ends comment lines with CR LF; a BIFF8 comment keeps its LF.
      std::string text;
      for (char ch : c->Text)
        if (ch != '\r') text += ch;
      out.push_back("comment " + std::to_string(c->Row) + "," + std::to_string(c->Col) + " " + text);
    }
    out.push_back("frozen " + std::to_string((ws->Options & soHasFrozenPanes) != 0) + " " +
                  std::to_string(ws->LeftPaneWidth) + " " + std::to_string(ws->TopPaneHeight));
    for (uint32_t c = 0; c < 10; ++c)
      if (const TCol* col = ws->FindCol(c); col && (col->Options & croHidden))
        out.push_back("hidden column " + std::to_string(c));
    for (uint32_t r = 0; r < 40; ++r)
      if (const TRow* row = ws->FindRow(r); row && (row->Options & croHidden))
        out.push_back("hidden row " + std::to_string(r));
    const TsPageLayout& p = *ws->PageLayout;
    std::snprintf(buf, sizeof buf, "page %s %.1fx%.1f scale %d margins %.2f %.2f %.2f %.2f",
                  p.Orientation == spoLandscape ? "landscape" : "portrait", p.PageWidth, p.PageHeight,
                  p.ScalingFactor, p.LeftMargin, p.RightMargin, p.TopMargin, p.BottomMargin);
    out.push_back(buf);
    for (int r = 0; r < p.NumPrintRanges(); ++r) {
      const TsCellRange& range = p.GetPrintRange(r);
      std::snprintf(buf, sizeof buf, "print range %u,%u:%u,%u", range.Row1, range.Col1, range.Row2,
                    range.Col2);
      out.push_back(buf);
    }
    if (p.HasRepeatedRows())
      out.push_back("title rows " + std::to_string(p.RepeatedRows[0]) + "-" +
                    std::to_string(p.RepeatedRows[1]));
    if (p.HasRepeatedCols())
      out.push_back("title columns " + std::to_string(p.RepeatedCols[0]) + "-" +
                    std::to_string(p.RepeatedCols[1]));
    out.push_back("header " + p.GetHeaders(1));
    out.push_back("footer " + p.GetFooters(1));
  }
  return out;
}

} // namespace

TEST(XlsFixtures, SheetSettingsAsTheSameProgramsXlsxExportHasThem) {
  // Hyperlinks with tooltips, comments, frozen panes, hidden columns and rows, page setup,
  // header and footer texts, print ranges and titles of one workbook, written as .xls by
  // LibreOffice and by Gnumeric and then exported by the same program to .xlsx, which the Office
  // Open XML reader reads.
  for (const std::string name : {"lo-settings", "gnumeric-settings"}) {
    SCOPED_TRACE(name);
    CompareWithDump(name + ".xls", sfExcel8);
    auto xls = Open(kDir + name + ".xls");
    auto xlsx = Open(kDir + name + ".xlsx");
    EXPECT_EQ(xls->FormatID, sfExcel8);
    EXPECT_EQ(xlsx->FormatID, sfOOXML);
    std::vector<std::string> ours = SettingsOf(*xls), theirs = SettingsOf(*xlsx);
    std::string all;
    for (const std::string& line : ours)
      all += line + "\n";
    // Print titles do not survive either program's .xlsx export (LibreOffice names them
    // "_xlnm_Print_Titles", Gnumeric "Print_Titles"): they are compared with what xlrd reads from
    // the .xls instead. LibreOffice writes them as ordinary names, which are not print titles;
    // Gnumeric writes those of the first sheet as a call of an unknown function.
    std::vector<std::string> titles;
    for (auto it = ours.begin(); it != ours.end();)
      if (it->compare(0, 6, "title ") == 0) {
        titles.push_back(*it);
        it = ours.erase(it);
      } else {
        ++it;
      }
    EXPECT_EQ(ours, theirs) << all;
    EXPECT_EQ(titles, name == "lo-settings" ? std::vector<std::string>{}
                                            : std::vector<std::string>{"title rows 2-2"});
  }
}
