// Office Open XML reading from a stream. An input whose first byte is even is taken as the
// package itself; otherwise the rest is split at "\x00\x01" into the workbook, sheet,
// shared-strings, styles and sheet-relationship parts of a stored (uncompressed) package built
// here, so that mutations reach the XML instead of dying at the zip checksum; the sheet part is
// also looked over as a streamed import does. Every failure must be an Exception; nothing may
// crash, leak or run away.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/Worksheet.h"
#include "spreadsheet/readers/OOXMLReader.h"
#include "spreadsheet/readers/OOXMLRowScan.h"
#include "tests/support/StoredZip.h"

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string package;
  if ((data[0] & 1) == 0) {
    package.assign(input);
  } else {
    static const char* const names[] = {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                        "xl/styles.xml", "xl/worksheets/_rels/sheet1.xml.rels"};
    std::vector<std::pair<std::string, std::string>> entries;
    size_t start = 0;
    for (int i = 0; i < 5 && start <= input.size(); ++i) {
      size_t sep = input.find(std::string_view("\x00\x01", 2), start);
      size_t end = sep == std::string_view::npos ? input.size() : sep;
      entries.emplace_back(names[i], std::string(input.substr(start, end - start)));
      if (sep == std::string_view::npos) break;
      start = sep + 2;
    }
    if (entries.size() > 1) {
      // The look over a sheet part before its rows stream: the same answer however the part is
      // cut into pieces.
      const TsOOXMLRowScan whole = ScanOOXMLSheetText(entries[1].second);
      const TsOOXMLRowScan cut = ScanOOXMLSheetText(entries[1].second, 5);
      if (whole.InOrder != cut.InOrder || whole.Why != cut.Why || whole.LastCol != cut.LastCol ||
          whole.LastRow != cut.LastRow || whole.LastValueRow != cut.LastValueRow)
        __builtin_trap();
    }
    package = testsupport::StoredZip(entries);
  }
  TsWorkbook book;
  book.SetCellBudget(200000);
  TsSpreadOOXMLReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(package);
  try {
    reader.ReadFromStream(stream, "", 0);
    for (auto& sheet : book.Worksheets)
      for (uint32_t r = 0; r < 20; ++r)
        for (uint32_t c = 0; c < 20; ++c)
          (void)sheet->ReadAsText(sheet->FindCell(r, c));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Exception&) {
  }
  return 0;
}
