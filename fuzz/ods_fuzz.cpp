// Random bytes through the OpenDocument reader. Input that starts like a zip package is read as
// a package; anything else becomes the content.xml of a stored package, so that the fuzzer
// works on the table markup. Failures must be the reader's own exceptions, and repeats and
// spans may not run away with time or memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/readers/ODSReader.h"

namespace {

uint32_t Crc32(const std::string& s) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : s) {
    crc ^= ch;
    for (int i = 0; i < 8; ++i)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string StoredPackage(const std::string& content) {
  const std::string name = "content.xml";
  uint32_t crc = Crc32(content), size = static_cast<uint32_t>(content.size());
  std::string out, central;
  Put(out, 0x04034b50, 4), Put(out, 20, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4), Put(out, crc, 4);
  Put(out, size, 4), Put(out, size, 4), Put(out, static_cast<uint32_t>(name.size()), 2), Put(out, 0, 2);
  out += name + content;
  Put(central, 0x02014b50, 4), Put(central, 20, 2), Put(central, 20, 2), Put(central, 0, 2),
      Put(central, 0, 2);
  Put(central, 0, 4), Put(central, crc, 4), Put(central, size, 4), Put(central, size, 4);
  Put(central, static_cast<uint32_t>(name.size()), 2), Put(central, 0, 2), Put(central, 0, 2),
      Put(central, 0, 2);
  Put(central, 0, 2), Put(central, 0, 4), Put(central, 0, 4);
  central += name;
  uint32_t cdOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put(out, 0x06054b50, 4), Put(out, 0, 2), Put(out, 0, 2), Put(out, 1, 2), Put(out, 1, 2);
  Put(out, static_cast<uint32_t>(central.size()), 4), Put(out, cdOffset, 4), Put(out, 0, 2);
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  TsWorkbook book;
  book.SetCellBudget(20000);
  TsSpreadOpenDocReader reader(&book);
  reader.AddBuiltinNumFormats();
  TMemoryStream stream(input.compare(0, 2, "PK") == 0 ? input : StoredPackage(input));
  try {
    reader.ReadFromStream(stream, "", 0);
  } catch (const Exception&) {
  }
  return 0;
}
