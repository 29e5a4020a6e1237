// Inputs that once took quadratic time, at three sizes each (10k, 40k, 160k): the time per
// item must stay flat as the input grows.
//   HTMLColspanRows: one row per item, each with a cell spanning two columns (merged ranges).
//   OOXMLFullColumnRecords: one row per item, a <col> record for all 16,384 columns and no
//     dimension (the tidying of trailing empty columns).
//   OOXMLHyperlinks: one hyperlink per item, each with its relationship.
//   HTMLTables: one table per item (each a sheet of its own name).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/HTMLReader.h"
#include "spreadsheet/readers/OOXMLReader.h"

namespace {

// Entries go through libzip to a temporary file named by process id, which is read back as bytes
// and deleted; any failure throws std::runtime_error. Because zip_source_buffer gets freep 0, the
// caller's entry strings must stay alive until zip_close, which they do through the const
// reference.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string path = "/tmp/tabulon-scaling-bench-" + std::to_string(getpid()) + ".xlsx";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, data] : entries) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add");
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip close");
  std::ifstream in(path, std::ios::binary);
  std::string package((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  return package;
}

// kRel also forms the hyperlink relationship type when "/hyperlink" is appended below.
const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The package holds a workbook with one sheet "S" bound to rId1, a stylesheet with one font and
// one xf, and the sheet itself. The sheet's rels part is added only when sheetRels is non-empty,
// so BM_OOXMLFullColumnRecords passes "".
std::string Xlsx(const std::string& sheet, const std::string& sheetRels) {
  std::string workbook = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMain + "\" xmlns:r=\"" +
                         kRel +
                         "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  std::string styles = std::string("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + kMain +
                       "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                       "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\"/></cellXfs></styleSheet>";
  std::vector<std::pair<std::string, std::string>> entries = {
      {"xl/workbook.xml", workbook}, {"xl/styles.xml", styles}, {"xl/worksheets/sheet1.xml", sheet}};
  if (!sheetRels.empty()) entries.push_back({"xl/worksheets/_rels/sheet1.xml.rels", sheetRels});
  return Zip(entries);
}

void ReadHtml(TsWorkbook& book, const std::string& html) {
  TsHTMLReader reader(&book);
  TMemoryStream stream(html);
  reader.ReadFromStream(stream, "", 0);
}

// Built-in number formats are registered before the read, as in the other OOXML benchmark.
void ReadXlsx(TsWorkbook& book, const std::string& package) {
  TsSpreadOOXMLReader reader(&book);
  reader.AddBuiltinNumFormats();
  reader.ReadFromPackage(package);
}

// Items per second: flat across the three sizes when the time is linear in the input.
void PerItem(benchmark::State& state) {
  // Each size is four times the last. Linear time keeps items per second the same across the three
  // sizes, while quadratic time makes it fall fourfold at each step: 40,000 items taking 16 times
  // as long as 10,000.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The colspan="2" cell covers columns 0 and 1, so each row's second td is looked up at column 2
// with FindCell(n - 1, 2).
void BM_HTMLColspanRows(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string html = "<html><body><table>";
  for (int i = 0; i < n; ++i)
    html += "<tr><td colspan=\"2\">r" + std::to_string(i) + "</td><td>" + std::to_string(i) + "</td></tr>";
  html += "</table></body></html>";
  for (auto _ : state) {
    TsWorkbook book;
    ReadHtml(book, html);
    benchmark::DoNotOptimize(book.GetWorksheetByIndex(0)->FindCell(uint32_t(n - 1), 2));
  }
  PerItem(state);
}

void BM_OOXMLFullColumnRecords(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // One col record spans all 16,384 columns and there is no dimension element. The reader must
  // therefore settle the sheet's extent itself, while the rows fill only column A.
  std::string sheet =
      std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMain +
      "\"><cols><col min=\"1\" max=\"16384\" width=\"9\" customWidth=\"1\"/></cols><sheetData>";
  for (int r = 1; r <= n; ++r)
    sheet += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
             std::to_string(r) + "</v></c></row>";
  sheet += "</sheetData></worksheet>";
  const std::string package = Xlsx(sheet, "");
  for (auto _ : state) {
    TsWorkbook book;
    ReadXlsx(book, package);
    benchmark::DoNotOptimize(book.GetWorksheetByIndex(0)->FindCell(uint32_t(n - 1), 0));
  }
  PerItem(state);
}

void BM_OOXMLHyperlinks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Row r's hyperlink names rId<r>, and the loop below writes a matching relationship with its own
  // external target to the sheet's rels part. Both counts are n.
  std::string sheet = std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" +
                      kRel + "\"><sheetData>";
  for (int r = 1; r <= n; ++r)
    sheet += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
             std::to_string(r) + "</v></c></row>";
  sheet += "</sheetData><hyperlinks>";
  std::string rels = "<?xml version=\"1.0\"?><Relationships "
                     "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int r = 1; r <= n; ++r) {
    std::string id = "rId" + std::to_string(r);
    sheet += "<hyperlink ref=\"A" + std::to_string(r) + "\" r:id=\"" + id + "\"/>";
    rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/hyperlink\" Target=\"https://example.com/" +
            std::to_string(r) + "\" TargetMode=\"External\"/>";
  }
  sheet += "</hyperlinks></worksheet>";
  rels += "</Relationships>";
  const std::string package = Xlsx(sheet, rels);
  for (auto _ : state) {
    TsWorkbook book;
    ReadXlsx(book, package);
    // Checking A1 for a hyperlink makes the read's result observable.
    benchmark::DoNotOptimize(
        book.GetWorksheetByIndex(0)->HasHyperlink(book.GetWorksheetByIndex(0)->FindCell(0, 0)));
  }
  PerItem(state);
}

// Each table becomes a sheet of its own, so n tables give n worksheets, whose count is consumed.
void BM_HTMLTables(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string html = "<html><body>";
  for (int i = 0; i < n; ++i)
    html += "<table><tr><td>" + std::to_string(i) + "</td></tr></table>";
  html += "</body></html>";
  for (auto _ : state) {
    TsWorkbook book;
    ReadHtml(book, html);
    benchmark::DoNotOptimize(book.GetWorksheetCount());
  }
  PerItem(state);
}

// The sizes 10,000, 40,000 and 160,000 each grow fourfold; real time is reported per benchmark.
BENCHMARK(BM_HTMLColspanRows)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OOXMLFullColumnRecords)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_OOXMLHyperlinks)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HTMLTables)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
