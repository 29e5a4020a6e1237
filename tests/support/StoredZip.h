#pragma once
// A zip package whose entries are stored uncompressed: what tests, fuzz targets and benchmarks
// build when they need a package around markup they generate.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace testsupport {

inline void PutLE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, central;
  for (const auto& [name, data] : entries) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto size = static_cast<std::uint32_t>(data.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    // Local header: signature, version, flags, method (stored), time, date, crc, sizes, name.
    PutLE(out, 0x04034b50, 4), PutLE(out, 20, 2), PutLE(out, 0, 2), PutLE(out, 0, 2), PutLE(out, 0, 4);
    PutLE(out, crc, 4), PutLE(out, size, 4), PutLE(out, size, 4), PutLE(out, nameSize, 2), PutLE(out, 0, 2);
    out += name;
    out += data;
    // Central directory entry for it.
    PutLE(central, 0x02014b50, 4), PutLE(central, 20, 2), PutLE(central, 20, 2), PutLE(central, 0, 2);
    PutLE(central, 0, 2), PutLE(central, 0, 4), PutLE(central, crc, 4), PutLE(central, size, 4);
    PutLE(central, size, 4), PutLE(central, nameSize, 2), PutLE(central, 0, 2), PutLE(central, 0, 2);
    PutLE(central, 0, 2), PutLE(central, 0, 2), PutLE(central, 0, 4), PutLE(central, offset, 4);
    central += name;
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  const auto count = static_cast<std::uint32_t>(entries.size());
  out += central;
  PutLE(out, 0x06054b50, 4), PutLE(out, 0, 2), PutLE(out, 0, 2), PutLE(out, count, 2), PutLE(out, count, 2);
  PutLE(out, static_cast<std::uint32_t>(central.size()), 4), PutLE(out, centralOffset, 4), PutLE(out, 0, 2);
  return out;
}

} // namespace testsupport
