/*
 * Maps a user-chosen encoding name to an encoding kind and a byte-order mark, and appends UTF-8
 * text either as it stands or re-encoded as UTF-16 in either byte order. AppendEncoded switches on
 * the kind from OutputEncodingOf. Its UTF-16 path decodes one code point at a time with
 * NextCodePoint and writes code units through PutUnit. OutputBOM looks only at the name, so
 * "UTF-8" and "UTF-8 + BOM" give the same kind but different marks.
 */
#include "source/OutputEncoding.h"

#include <cstdint>

TOutputEncoding OutputEncodingOf(std::string_view name) {
  if (name == "ANSI") return TOutputEncoding::Ansi;
  // The substring test also matches "UTF-8 + BOM". It runs after the exact "ANSI" test.
  if (name.find("UTF-8") != std::string_view::npos) return TOutputEncoding::Utf8;
  if (name == "Unicode Big Endian") return TOutputEncoding::Utf16Be;
  return TOutputEncoding::Utf16Le;
}

std::string OutputBOM(std::string_view name) {
  if (name == "UTF-8 + BOM") return "\xEF\xBB\xBF";
  if (name == "Unicode") return "\xFF\xFE";
  if (name == "Unicode Big Endian") return "\xFE\xFF";
  return "";
}

namespace {

// The code point of the sequence at S[I], advancing I; U+FFFD (one byte consumed) for a byte
// that does not start a well-formed sequence (overlong forms and surrogates included).
std::uint32_t NextCodePoint(std::string_view s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = 0;
  std::uint32_t cp = 0, min = 0;
  // C0 and C1 are left out because they could only start overlong two-byte forms. Lead bytes above
  // F4 would go past U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off at the end consumes only its lead byte, so each continuation byte after it
  // then gives its own U+FFFD.
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    std::uint8_t t = b(i + k);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. Surrogate
  // code points have no UTF-16 form of their own.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

void PutUnit(std::uint16_t u, bool bigEndian, std::string& out) {
  char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
  if (bigEndian) {
    out += hi;
    out += lo;
  } else {
    out += lo;
    out += hi;
  }
}

} // namespace

void AppendUtf16(std::string_view utf8, bool bigEndian, std::string& out) {
  // Two output bytes per input byte is an upper bound: one byte gives one unit, and four bytes
  // give two units.
  out.reserve(out.size() + utf8.size() * 2);
  for (size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = NextCodePoint(utf8, i);
    // Example: U+1F600 becomes 0xF600 after the subtraction, then 0xD800 + 0x3D = D83D and 0xDC00
    // + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      PutUnit(static_cast<std::uint16_t>(0xD800 + (cp >> 10)), bigEndian, out);
      PutUnit(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)), bigEndian, out);
    } else {
      PutUnit(static_cast<std::uint16_t>(cp), bigEndian, out);
    }
  }
}

void AppendEncoded(std::string_view utf8, TOutputEncoding encoding, std::string& out) {
  switch (encoding) {
  // Ansi writes the UTF-8 bytes unchanged, the same as Utf8.
  case TOutputEncoding::Ansi:
  case TOutputEncoding::Utf8:
    out.append(utf8);
    break;
  case TOutputEncoding::Utf16Le:
    AppendUtf16(utf8, false, out);
    break;
  case TOutputEncoding::Utf16Be:
    AppendUtf16(utf8, true, out);
    break;
  }
}
