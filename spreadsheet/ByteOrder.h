#pragma once
// Byte order of record fields. The binary formats store little-endian values; on a big-endian
// host these swap.
#include <bit>
#include <cstdint>
#include <string>

inline uint16_t WordLEtoN(uint16_t w) {
  if constexpr (std::endian::native == std::endian::big) return static_cast<uint16_t>((w >> 8) | (w << 8));
  return w;
}

inline uint32_t DWordLEtoN(uint32_t d) {
  if constexpr (std::endian::native == std::endian::big)
    return (d >> 24) | ((d >> 8) & 0xFF00u) | ((d << 8) & 0xFF0000u) | (d << 24);
  return d;
}

inline uint32_t DWordToLE(uint32_t d) {
  return DWordLEtoN(d);
}

// UTF-16 text read from a file, each unit brought to host order.
inline std::u16string WideStringLEToN(const std::u16string& s) {
  std::u16string r(s);
  for (auto& ch : r)
    ch = static_cast<char16_t>(WordLEtoN(static_cast<uint16_t>(ch)));
  return r;
}
