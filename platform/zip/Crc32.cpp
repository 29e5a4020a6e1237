#include "platform/zip/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::zip {

namespace {

std::uint32_t ByTable(std::uint32_t crc, const unsigned char* p, std::size_t size) {
  // zlib counts in uInt.
  while (size > 0) {
    const std::size_t n = size < (std::size_t(1) << 30) ? size : (std::size_t(1) << 30);
    crc = static_cast<std::uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
    p += n;
    size -= n;
  }
  return crc;
}

#if defined(__x86_64__)
// Folding: the checksum of a message is its remainder by the polynomial, and a 128-bit block
// followed by d more bits leaves the same remainder as the block times x^d mod P in its place.
// So four running blocks are carried over the next 64 bytes by one carry-less multiplication
// of each half with x^(512+32) and x^(512-32) mod P (bit-reflected, as the checksum is), then
// folded into one the same way over 128 bits. The last block and the bytes after it are left
// to the table: they hold the same remainder as the whole message.
__attribute__((target("pclmul,sse2"))) __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                       next);
}

__attribute__((target("pclmul,sse2"))) std::uint32_t Folded(std::uint32_t crc, const unsigned char* p,
                                                            std::size_t size) {
  // x^544, x^480 and x^160, x^96 mod P, reflected and shifted by one.
  const __m128i by64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i by16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  // The running state enters as the first 32 bits of the message (zlib's state is inverted).
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  size -= 64;
  for (; size >= 64; p += 64, size -= 64) {
    x0 = Fold(x0, by64, load(p));
    x1 = Fold(x1, by64, load(p + 16));
    x2 = Fold(x2, by64, load(p + 32));
    x3 = Fold(x3, by64, load(p + 48));
  }
  __m128i x = Fold(Fold(Fold(x0, by16, x1), by16, x2), by16, x3);
  for (; size >= 16; p += 16, size -= 16)
    x = Fold(x, by16, load(p));
  unsigned char last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), x);
  // From a state of zero, which zlib's inverted state of ~0 is.
  return ByTable(ByTable(0xFFFFFFFFu, last, sizeof last), p, size);
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return can;
}
#endif

} // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (size >= 64 && CanFold()) return Folded(crc, p, size);
#endif
  return ByTable(crc, p, size);
}

} // namespace platform::zip
