// Office Open XML reading from a stream. An input whose first byte is even is taken as the
// package itself; otherwise the rest is split at "\x00\x01" into the workbook, sheet,
// shared-strings, styles and sheet-relationship parts of a stored (uncompressed) package built
// here, so that mutations reach the XML instead of dying at the zip checksum. Every failure must
// be an Exception; nothing may crash, leak or run away.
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

namespace {

void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, central;
  for (const auto& [name, data] : entries) {
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    uint32_t offset = static_cast<uint32_t>(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(data.size()));
    Put32(out, static_cast<uint32_t>(data.size()));
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);
    out += name;
    out += data;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(data.size()));
    Put32(central, static_cast<uint32_t>(data.size()));
    Put16(central, static_cast<uint32_t>(name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, offset);
    central += name;
  }
  uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

} // namespace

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
    package = StoredZip(entries);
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
