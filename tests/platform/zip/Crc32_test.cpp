#include "platform/zip/Crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <zlib.h>

namespace {

// zlib's checksum is the reference: every length around the 16- and 64-byte steps, at every
// alignment, continued from earlier checksums (an entry is checked piece by piece), and on
// texts whose bits all stand or all fall.
TEST(ZipCrc32, IsZlibsChecksum) {
  std::mt19937 random(43);
  std::string bytes(70000, '\0');
  for (char& c : bytes)
    c = static_cast<char>(random());
  auto zlib = [](std::uint32_t crc, const std::string& s, std::size_t at, std::size_t n) {
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(s.data() + at), static_cast<uInt>(n)));
  };
  for (std::size_t n = 0; n <= 300; ++n)
    for (std::size_t at = 0; at < 16; at += 5)
      ASSERT_EQ(platform::zip::Crc32(0, bytes.data() + at, n), zlib(0, bytes, at, n)) << n << " at " << at;
  for (std::size_t n : {1000u, 4096u, 65536u, 65599u}) {
    EXPECT_EQ(platform::zip::Crc32(0, bytes.data() + 3, n), zlib(0, bytes, 3, n)) << n;
    // Continued from a checksum, as the pieces of an entry are.
    const std::uint32_t start = zlib(0, bytes, 0, 77);
    EXPECT_EQ(platform::zip::Crc32(start, bytes.data() + 77, n), zlib(start, bytes, 77, n)) << n;
  }
  for (char fill : {'\0', '\xff'}) {
    const std::string same(200, fill);
    EXPECT_EQ(platform::zip::Crc32(0xFFFFFFFFu, same.data(), same.size()),
              zlib(0xFFFFFFFFu, same, 0, same.size()));
  }
}

} // namespace
