// Loads a generated .xlsx of 1,000,000 rows x 10 columns (numbers, shared strings, dates,
// booleans) through the Office Open XML reader. Reports cells per second and the peak memory
// the reading needs beyond the finished workbook (peak resident size during the read minus
// the resident size with the workbook loaded).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/ProcMemory.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/OOXMLReader.h"

namespace {

// The sheet text below fixes its dimension ref (A1:J1000000) and row spans (1:10), so these two
// constants and those strings must change together; column letters are made as 'A' + c, which
// gives letters only for up to 26 columns.
constexpr int kRows = 1000000;
constexpr int kCols = 10;

using bench::ResetPeak;
using bench::StatusKb;

std::string MakePackage() {
  std::string sheet;
  // About 300 bytes per row is reserved so the roughly 300 MB sheet text grows without repeated
  // reallocation.
  sheet.reserve(size_t(kRows) * 300);
  sheet += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<dimension ref=\"A1:J1000000\"/><sheetFormatPr defaultRowHeight=\"15\"/><sheetData>";
  char buf[128];
  for (int r = 1; r <= kRows; ++r) {
    std::snprintf(buf, sizeof buf, "<row r=\"%d\" spans=\"1:10\">", r);
    sheet += buf;
    for (int c = 0; c < kCols; ++c) {
      char col = static_cast<char>('A' + c);
      // The five cell kinds repeat across the ten columns. For row 3, column B (c = 1) is written
      // as 3.111 and column G (c = 6) as 3.666.
      switch (c % 5) {
      case 0:
        std::snprintf(buf, sizeof buf, "<c r=\"%c%d\"><v>%d</v></c>", col, r, r * 7 + c);
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "<c r=\"%c%d\"><v>%d.%03d</v></c>", col, r, r, c * 111);
        break;
      case 2:
        // The shared-string index r % 1000 always falls in 0..999, which matches the 1000 <si>
        // entries built below.
        std::snprintf(buf, sizeof buf, "<c r=\"%c%d\" t=\"s\"><v>%d</v></c>", col, r, r % 1000);
        break;
      case 3:
        // s="1" selects the second xf of cellXfs, whose numFmtId 14 is a built-in date format.
        // This is why the reader gets AddBuiltinNumFormats before the read. The serials run from
        // 40000 to 44999.
        std::snprintf(buf, sizeof buf, "<c r=\"%c%d\" s=\"1\"><v>%d</v></c>", col, r, 40000 + r % 5000);
        break;
      default:
        std::snprintf(buf, sizeof buf, "<c r=\"%c%d\" t=\"b\"><v>%d</v></c>", col, r, r & 1);
        break;
      }
      sheet += buf;
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  std::string sst =
      "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < 1000; ++i)
    sst += "<si><t>text number " + std::to_string(i) + "</t></si>";
  sst += "</sst>";
  std::string workbook =
      "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"Big\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  std::string styles =
      "<?xml version=\"1.0\"?><styleSheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
      "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
      "<borders count=\"1\"><border/></borders><cellXfs count=\"2\">"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
      "<xf numFmtId=\"14\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/>"
      "</cellXfs></styleSheet>";
  // The process id in the name keeps concurrent runs from sharing a file. The archive is read back
  // whole into memory and the file is removed.
  std::string path = "/tmp/tabulon-ooxml-bench-" + std::to_string(getpid()) + ".xlsx";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) throw std::runtime_error("cannot create " + path);
  // zip_source_buffer is given freep 0, so libzip neither copies nor frees the strings. They must
  // outlive zip_close, which they do as locals of this function.
  auto add = [&](const char* name, const std::string& data) {
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip add");
  };
  add("xl/workbook.xml", workbook);
  add("xl/styles.xml", styles);
  add("xl/sharedStrings.xml", sst);
  add("xl/worksheets/sheet1.xml", sheet);
  if (zip_close(z) != 0) throw std::runtime_error("zip close");
  std::ifstream in(path, std::ios::binary);
  std::string package((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  return package;
}

void BM_OOXMLLoadMillionRows(benchmark::State& state) {
  // The static builds the package once per process and reuses it for every run of this benchmark.
  static const std::string package = MakePackage();
  long beyondKb = 0;
  for (auto _ : state) {
    auto book = std::make_unique<TsWorkbook>();
    book->SetCellBudget(100'000'000);
    // This is called right before the read, so the VmHWM sampled afterwards is meant to reflect
    // this read rather than earlier work.
    ResetPeak();
    {
      TsSpreadOOXMLReader reader(book.get());
      reader.AddBuiltinNumFormats();
      reader.ReadFromPackage(package);
    }
    long peak = StatusKb("VmHWM");
    long after = StatusKb("VmRSS");
    beyondKb = peak - after;
    // Looking up the last cell (row 999999, column 9) keeps the load from being discarded.
    benchmark::DoNotOptimize(book->GetWorksheetByIndex(0)->FindCell(kRows - 1, kCols - 1));
    // Freeing the workbook is kept out of the timed region.
    state.PauseTiming();
    book.reset();
    state.ResumeTiming();
  }
  // For example, 10,000,000 cells times 2 iterations, divided by the elapsed time, gives the rate.
  // MB_beyond_model holds only the last iteration's value.
  state.counters["cells/s"] =
      benchmark::Counter(double(kRows) * kCols * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["MB_beyond_model"] = double(beyondKb) / 1024.0;
  state.counters["package_MB"] = double(package.size()) / 1048576.0;
}

BENCHMARK(BM_OOXMLLoadMillionRows)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
