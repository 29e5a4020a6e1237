/*
 * Converts text in a fixed set of encodings to UTF-8: UTF-8 with or without a mark, UTF-16 and
 * UTF-32 of either byte order, and single-byte code pages. Each undecodable sequence becomes
 * U+FFFD, and the caller is told that this happened. Names go through the alias table and then the
 * canonical table. A TextConverter chooses its path once, in its constructor. Single-byte pages
 * use a 256-entry table that iconv builds on first use and that is then shared. GuessEncoding and
 * NotTextInEncoding judge samples by byte-order marks, zero-byte patterns and tallies of valid and
 * invalid UTF-8, while the piece functions keep a split character for the caller's next piece.
 */
#include "platform/encoding/TextConverter.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>

#include "platform/rtl/StrUtils.h"

namespace platform::encoding {

// One entry per byte of a single-byte page: the UTF-8 bytes it converts to, their count, and its
// code point, which is -1 when the page has no character for the byte.
struct ByteTable {
  char utf8[256][4];
  std::uint8_t length[256]; // 0: the code page defines no character for the byte
  std::int32_t codePoint[256];
};

namespace {

enum class Family { Utf8, Utf8Bom, Utf16Le, Utf16Be, Utf32Le, Utf32Be, SingleByte };

struct Encoding {
  const char* name;      // canonical
  const char* iconvName; // single-byte code pages only
  Family family;
};

// An entry's position in this table is also its slot in TableFor's once-flags and cached tables.
constexpr Encoding kEncodings[] = {
    {"utf8", nullptr, Family::Utf8},
    {"utf8bom", nullptr, Family::Utf8Bom},
    {"ucs2le", nullptr, Family::Utf16Le},
    {"ucs2be", nullptr, Family::Utf16Be},
    {"utf32le", nullptr, Family::Utf32Le},
    {"utf32be", nullptr, Family::Utf32Be},
    {"cp1250", "CP1250", Family::SingleByte},
    {"cp1251", "CP1251", Family::SingleByte},
    {"cp1252", "CP1252", Family::SingleByte},
    {"cp1253", "CP1253", Family::SingleByte},
    {"cp1254", "CP1254", Family::SingleByte},
    {"cp1255", "CP1255", Family::SingleByte},
    {"cp1256", "CP1256", Family::SingleByte},
    {"cp1257", "CP1257", Family::SingleByte},
    {"cp1258", "CP1258", Family::SingleByte},
    {"cp437", "CP437", Family::SingleByte},
    {"cp850", "CP850", Family::SingleByte},
    {"cp852", "CP852", Family::SingleByte},
    {"cp866", "CP866", Family::SingleByte},
    {"cp874", "CP874", Family::SingleByte},
    {"iso88591", "ISO-8859-1", Family::SingleByte},
    {"iso88592", "ISO-8859-2", Family::SingleByte},
    {"iso885915", "ISO-8859-15", Family::SingleByte},
    {"koi8r", "KOI8-R", Family::SingleByte},
    {"macintosh", "MACINTOSH", Family::SingleByte},
};
constexpr std::size_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

struct Alias {
  const char* alias;
  const char* name;
};

// Aliases are rewritten to a canonical name before the main lookup; "utf-16" and "utf-32", which
// name no byte order, map to little-endian.
constexpr Alias kAliases[] = {
    {"utf-8", "utf8"},           {"unicode-1-1-utf-8", "utf8"}, {"utf-16le", "ucs2le"},
    {"utf-16", "ucs2le"},        {"utf-16be", "ucs2be"},        {"utf-32le", "utf32le"},
    {"utf-32", "utf32le"},       {"utf-32be", "utf32be"},       {"windows-1250", "cp1250"},
    {"x-cp1250", "cp1250"},      {"windows-1251", "cp1251"},    {"x-cp1251", "cp1251"},
    {"windows-1252", "cp1252"},  {"x-cp1252", "cp1252"},        {"windows-1253", "cp1253"},
    {"x-cp1253", "cp1253"},      {"windows-1254", "cp1254"},    {"x-cp1254", "cp1254"},
    {"windows-1255", "cp1255"},  {"x-cp1255", "cp1255"},        {"windows-1256", "cp1256"},
    {"x-cp1256", "cp1256"},      {"windows-1257", "cp1257"},    {"x-cp1257", "cp1257"},
    {"windows-1258", "cp1258"},  {"x-cp1258", "cp1258"},        {"866", "cp866"},
    {"ibm866", "cp866"},         {"csibm866", "cp866"},         {"windows-874", "cp874"},
    {"dos-874", "cp874"},        {"iso-8859-1", "iso88591"},    {"iso8859-1", "iso88591"},
    {"iso-8859-2", "iso88592"},  {"iso8859-2", "iso88592"},     {"iso-8859-15", "iso885915"},
    {"iso8859-15", "iso885915"}, {"koi8-r", "koi8r"},           {"koi8_r", "koi8r"},
    {"mac", "macintosh"},        {"x-mac-roman", "macintosh"},  {"csmacintosh", "macintosh"},
};

// Only ASCII letters are folded, so any other bytes must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The first matching alias replaces the name; a name that is neither an alias nor canonical yields
// nullptr.
const Encoding* Lookup(std::string_view name) {
  for (const Alias& a : kAliases)
    if (EqualsIgnoringAsciiCase(name, a.alias)) {
      name = a.name;
      break;
    }
  for (const Encoding& e : kEncodings)
    if (EqualsIgnoringAsciiCase(name, e.name)) return &e;
  return nullptr;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Walks UTF-8. Each well-formed sequence is passed to onChar; each ill-formed one (the
// longest prefix of a possible sequence, at least one byte) to onBad with a flag telling
// whether it was cut short by the end of the text.
template <class OnChar, class OnBad> void WalkUtf8(std::string_view s, OnChar onChar, OnBad onBad) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A run of ASCII bytes goes to onChar as one piece, so onChar may receive many characters at
    // once.
    if (c < 0x80) {
      std::size_t j = i + 1;
      while (j < n && static_cast<unsigned char>(s[j]) < 0x80)
        ++j;
      onChar(s.substr(i, j - i));
      i = j;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    // Lone continuation bytes, C0, C1 and F5..FF can never start a well-formed sequence and are
    // reported one byte at a time.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // The narrower second-byte range after E0 (and after F0 below) rejects overlong forms.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
      onBad(false);
      ++i;
      continue;
    }
    std::size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      // Only the second byte has a lead-specific range; each later byte just has to be a
      // continuation byte.
      if (k == 1 ? (d < low || d > high) : (d < 0x80 || d > 0xBF)) break;
    }
    if (k == length) {
      onChar(s.substr(i, length));
    } else {
      // Example: E2 82 followed by 'A' is reported as one bad sequence of two bytes and the walk
      // resumes at 'A'; the same two bytes at the very end are flagged as cut.
      onBad(i + k == n);
    }
    i += k;
  }
}

bool AppendRepairedUtf8(std::string_view s, std::string& out) {
  bool replaced = false;
  WalkUtf8(
      s, [&](std::string_view good) { out.append(good); },
      [&](bool) {
        out.append(kReplacement);
        replaced = true;
      });
  return replaced;
}

// Converts the whole code units of s; returns the number of bytes used. Unless last, a trailing
// odd byte and a trailing high surrogate are left for the next piece.
std::size_t AppendUtf16Units(std::string_view s, bool littleEndian, bool skipBom, bool last, std::string& out,
                             bool& replaced) {
  const std::size_t n = s.size();
  // Reads the code unit at at and at+1, so callers must keep at+1 below n.
  auto unit = [&](std::size_t at) -> std::uint32_t {
    auto b0 = static_cast<unsigned char>(s[at]), b1 = static_cast<unsigned char>(s[at + 1]);
    return littleEndian ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
  };
  std::size_t i = 0;
  // A mark is dropped only at the very start of the text.
  if (skipBom && n >= 2 && unit(0) == 0xFEFF) i = 2;
  out.reserve(out.size() + n);
  while (i + 1 < n) {
    std::uint32_t u = unit(i);
    if (u < 0xD800 || u > 0xDFFF) {
      AppendCodePoint(u, out);
      i += 2;
    } else if (u <= 0xDBFF && i + 3 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendCodePoint(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00), out);
      i += 4;
    } else if (u <= 0xDBFF && i + 3 >= n && !last) {
      return i; // its partner may come with the next piece
    } else {
      out.append(kReplacement);
      replaced = true;
      i += 2;
    }
  }
  // When last is false, an odd trailing byte is excluded from the returned count so that the
  // caller can resend it.
  if (i < n && last) { // an odd byte left over
    out.append(kReplacement);
    replaced = true;
    i = n;
  }
  return i;
}

bool AppendUtf16(std::string_view s, bool littleEndian, std::string& out) {
  bool replaced = false;
  // Converts the whole text at once: skips a leading mark, and any split character at the end
  // becomes U+FFFD.
  AppendUtf16Units(s, littleEndian, true, true, out, replaced);
  return replaced;
}

// The code unit of four bytes at p.
std::uint32_t Utf32Unit(const char* p, bool littleEndian) {
  auto b = [&](int k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p[k])); };
  // Assembles the four bytes least significant first for little-endian and most significant first
  // for big-endian.
  return littleEndian ? (b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24)
                      : (b(3) | b(2) << 8 | b(1) << 16 | b(0) << 24);
}

bool IsCodePoint(std::uint32_t u) {
  return u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

// As AppendUtf16Units, for four-byte units: a unit past U+10FFFF or a surrogate is no character.
std::size_t AppendUtf32Units(std::string_view s, bool littleEndian, bool skipBom, bool last, std::string& out,
                             bool& replaced) {
  const std::size_t n = s.size();
  std::size_t i = 0;
  if (skipBom && n >= 4 && Utf32Unit(s.data(), littleEndian) == 0xFEFF) i = 4;
  out.reserve(out.size() + n / 2);
  for (; i + 3 < n; i += 4) {
    const std::uint32_t u = Utf32Unit(s.data() + i, littleEndian);
    if (IsCodePoint(u)) {
      AppendCodePoint(u, out);
    } else {
      out.append(kReplacement);
      replaced = true;
    }
  }
  // One to three bytes left over at the end become a single U+FFFD, and only on the last piece.
  if (i < n && last) { // a unit cut short
    out.append(kReplacement);
    replaced = true;
    i = n;
  }
  return i;
}

// Converts each byte on its own through iconv and throws EEncodingError when iconv has no
// conversion for the page.
std::unique_ptr<ByteTable> BuildTable(const Encoding& e) {
  iconv_t cd = iconv_open("UTF-8", e.iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw EEncodingError(std::string("The text encoding ") + e.iconvName +
                         " is not available on this system");
  auto table = std::make_unique<ByteTable>();
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char buffer[16];
    char* inp = &in;
    std::size_t inLeft = 1;
    char* outp = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // Some code pages hold a letter back to combine it with what follows: flush it.
    if (rc != static_cast<std::size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    // Resets the conversion state so that a byte held back or a shift state cannot leak into the
    // next byte's conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::size_t produced = sizeof buffer - outLeft;
    table->length[b] = 0;
    table->codePoint[b] = -1;
    // A byte that iconv rejects, that produces no output or that produces more than four bytes
    // stays undefined (length 0, code point -1), and AppendUtf8 turns it into U+FFFD.
    if (rc == static_cast<std::size_t>(-1) || produced == 0 || produced > 4) continue;
    std::memcpy(table->utf8[b], buffer, produced);
    table->length[b] = static_cast<std::uint8_t>(produced);
    std::int32_t cp = -1;
    WalkUtf8(
        std::string_view(buffer, produced),
        [&](std::string_view one) {
          if (one.size() != produced) return; // more than one character: no single code point
          auto u = [&](std::size_t k) {
            return static_cast<std::int32_t>(static_cast<unsigned char>(one[k]));
          };
          // Decodes the code point by hand from the piece's length, masking the lead byte's marker
          // bits and each continuation byte's top two bits.
          switch (one.size()) {
          case 1:
            cp = u(0);
            break;
          case 2:
            cp = ((u(0) & 0x1F) << 6) | (u(1) & 0x3F);
            break;
          case 3:
            cp = ((u(0) & 0x0F) << 12) | ((u(1) & 0x3F) << 6) | (u(2) & 0x3F);
            break;
          default:
            cp = ((u(0) & 0x07) << 18) | ((u(1) & 0x3F) << 12) | ((u(2) & 0x3F) << 6) | (u(3) & 0x3F);
            break;
          }
        },
        [](bool) {});
    table->codePoint[b] = cp;
  }
  iconv_close(cd);
  return table;
}

const ByteTable* TableFor(const Encoding& e) {
  // Gives each kEncodings entry one flag and one slot, so each page's table is built at most once
  // even when threads race. If BuildTable throws, call_once leaves the flag unset and a later call
  // tries again.
  static std::once_flag once[kEncodingCount];
  static std::unique_ptr<ByteTable> tables[kEncodingCount];
  // Pointer difference gives the entry's index, so e must point into kEncodings, as every Lookup
  // result does.
  std::size_t index = static_cast<std::size_t>(&e - kEncodings);
  std::call_once(once[index], [&] { tables[index] = BuildTable(e); });
  return tables[index].get();
}

} // namespace

// Example: U+20AC takes the three-byte branch and becomes E2 82 AC.
void AppendCodePoint(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Empty for a name that is neither an alias nor canonical.
std::string EncodingCanonicalName(std::string_view name) {
  const Encoding* e = Lookup(name);
  return e ? e->name : std::string();
}

namespace {

// How many multi-byte characters and invalid sequences (not those cut by its end) a sample of
// UTF-8 holds. Text in a single-byte code page almost never forms a valid multi-byte sequence,
// so many of them beside a few bad bytes mean UTF-8 with damage (which becomes U+FFFD), not
// text of another encoding.
struct TUtf8Tally {
  std::size_t multiByte = 0, invalid = 0;
  // Example: 5 multi-byte characters against 2 invalid sequences pass (5 >= 5) while 4 against 2
  // fail; an all-ASCII sample fails too, which is why GuessEncoding first checks for zero invalid
  // sequences.
  bool MostlyUtf8() const { return multiByte >= 2 * invalid + 1; }
};
TUtf8Tally TallyUtf8(std::string_view sample) {
  TUtf8Tally t;
  WalkUtf8(
      sample,
      [&](std::string_view chars) {
        // ASCII runs arrive as one call with an ASCII first byte and are not counted; each
        // multi-byte character arrives as its own call.
        if (static_cast<unsigned char>(chars[0]) >= 0x80) ++t.multiByte;
      },
      [&](bool cutByEnd) {
        // A sequence cut by the sample's end is not counted, since the sample may stop in the
        // middle of a character.
        if (!cutByEnd) ++t.invalid;
      });
  return t;
}

} // namespace

std::string Utf16ByZeroBytes(std::string_view sample) {
  const std::size_t units = sample.size() / 2;
  // Fewer than two whole pairs is too little to judge; a trailing odd byte is never looked at.
  if (units < 2) return {};
  // The zero bytes on each side of the pairs, and whether a character with a zero byte is a
  // control character: the side whose zero bytes make the character's high byte decides.
  std::size_t zeros[2] = {0, 0};
  bool controls[2] = {false, false};
  for (std::size_t i = 0; i < units; ++i) {
    const auto a = static_cast<unsigned char>(sample[2 * i]),
               b = static_cast<unsigned char>(sample[2 * i + 1]);
    auto control = [](unsigned char c) {
      return c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f';
    };
    if (b == 0) {
      ++zeros[1];
      controls[1] = controls[1] || control(a); // little-endian: a is the character (NUL too)
    }
    if (a == 0) {
      ++zeros[0];
      controls[0] = controls[0] || control(b);
    }
  }
  // At least a quarter of the characters (and two) are ASCII or Latin-1, and the other side holds
  // at most one zero byte for every sixteen of them (a character such as U+0100 or U+4E00).
  for (int side : {1, 0}) {
    const std::size_t own = zeros[side], other = zeros[1 - side];
    // Example: 100 units with 40 zero bytes on side 1 and 2 on side 0 give 160 >= 100 and 32 <=
    // 40, so the sample is "ucs2le" unless a byte paired with a zero on side 1 was a control
    // character.
    if (own >= 2 && own * 4 >= units && other * 16 <= own && !controls[side])
      return side == 1 ? "ucs2le" : "ucs2be";
  }
  return {};
}

std::string GuessEncoding(std::string_view sample, std::string* reason) {
  auto because = [&](std::string why) {
    if (reason) *reason = std::move(why);
  };
  if (sample.empty()) {
    because("the file is empty");
    return {};
  }
  if (sample.substr(0, 3) == "\xEF\xBB\xBF") {
    because("UTF-8 byte-order mark");
    return "utf8bom";
  }
  // UTF-32's little-endian mark begins with UTF-16's: it is told first.
  if (sample.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) {
    because("UTF-32 little-endian byte-order mark");
    return "utf32le";
  }
  if (sample.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
    because("UTF-32 big-endian byte-order mark");
    return "utf32be";
  }
  if (sample.substr(0, 2) == "\xFF\xFE") {
    because("UTF-16 little-endian byte-order mark");
    return "ucs2le";
  }
  if (sample.substr(0, 2) == "\xFE\xFF") {
    because("UTF-16 big-endian byte-order mark");
    return "ucs2be";
  }
  constexpr std::string_view kMarker = "{%encoding ";
  // The name after the marker is returned as written, without checking it against the tables; it
  // ends at a blank, a tab, '}' or the end of the sample, and it may be empty.
  if (sample.substr(0, kMarker.size()) == kMarker) {
    std::size_t i = kMarker.size();
    while (i < sample.size() && (sample[i] == ' ' || sample[i] == '\t'))
      ++i;
    std::size_t start = i;
    while (i < sample.size() && sample[i] != ' ' && sample[i] != '\t' && sample[i] != '}')
      ++i;
    because("named in the file's first line");
    return std::string(sample.substr(start, i - start));
  }
  // This check comes before the UTF-8 tally because UTF-16 text of ASCII characters is also valid
  // UTF-8, its zero bytes being ASCII.
  if (std::string utf16 = Utf16ByZeroBytes(sample); !utf16.empty()) {
    because(std::string("UTF-16 ") + (utf16 == "ucs2le" ? "little" : "big") +
            "-endian without a byte-order mark (told by its zero bytes)");
    return utf16;
  }
  const TUtf8Tally utf8 = TallyUtf8(sample);
  // With no invalid sequence the sample is UTF-8, even if a character is cut by its end.
  if (utf8.invalid == 0) {
    because(utf8.multiByte ? "valid UTF-8" : "plain ASCII");
    return "utf8";
  }
  std::string counts = std::to_string(utf8.multiByte) + " multi-byte UTF-8 characters and " +
                       std::to_string(utf8.invalid) + " invalid sequences in the first " +
                       std::to_string(sample.size()) + " bytes";
  if (utf8.MostlyUtf8()) {
    because("mostly valid UTF-8 (" + counts + ")");
    return "utf8";
  }
  because("not UTF-8 (" + counts + ")");
  // Anything that is neither marked, UTF-16 by its zero bytes nor mostly valid UTF-8 is taken as
  // this single-byte page.
  return "cp1252";
}

// Returns the reason the text does not look like the named encoding, or empty when it does look
// like it, when the name is unknown, or when the page is single-byte, which is never checked.
std::string NotTextInEncoding(std::string_view text, std::string_view encoding) {
  const Encoding* e = Lookup(encoding);
  if (!e) return {};
  const std::string first = " in its first " + std::to_string(text.size()) + " bytes";
  if (e->family == Family::Utf8 || e->family == Family::Utf8Bom) {
    // Text that is claimed to be UTF-8 but carries UTF-16's zero-byte pattern is rejected before
    // any tally.
    if (!Utf16ByZeroBytes(text).empty()) return "its zero bytes are those of UTF-16 text";
    const TUtf8Tally utf8 = TallyUtf8(text);
    if (utf8.invalid > 0 && !utf8.MostlyUtf8())
      return std::to_string(utf8.invalid) + " invalid sequences and " + std::to_string(utf8.multiByte) +
             " multi-byte characters" + first;
    return {};
  }
  const bool utf16 = e->family == Family::Utf16Le || e->family == Family::Utf16Be;
  if (!utf16 && e->family != Family::Utf32Le && e->family != Family::Utf32Be) return {};
  const bool little = e->family == Family::Utf16Le || e->family == Family::Utf32Le;
  std::size_t valid = 0, invalid = 0, ascii = 0;
  auto count = [&](std::uint32_t cp) {
    ++valid;
    if (cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 0x20 && cp < 0x7F)) ++ascii;
  };
  const std::size_t n = text.size();
  if (utf16) {
    auto unit = [&](std::size_t at) -> std::uint32_t {
      auto b0 = static_cast<unsigned char>(text[at]), b1 = static_cast<unsigned char>(text[at + 1]);
      return little ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
    };
    for (std::size_t i = 0; i + 1 < n;) {
      const std::uint32_t u = unit(i);
      if (u < 0xD800 || u > 0xDFFF) {
        count(u);
        i += 2;
      } else if (u <= 0xDBFF && i + 3 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF) {
        // Any surrogate pair is counted as one valid character that is not ASCII; its value does
        // not matter here.
        count(0x10000);
        i += 4;
      } else if (u <= 0xDBFF && i + 3 >= n) {
        // A high surrogate cut by the end of the text counts as neither valid nor invalid.
        break; // its partner lies past the text
      } else {
        ++invalid;
        i += 2;
      }
    }
  } else {
    for (std::size_t i = 0; i + 3 < n; i += 4) {
      const std::uint32_t u = Utf32Unit(text.data() + i, little);
      if (IsCodePoint(u))
        count(u);
      else
        ++invalid;
    }
  }
  // An empty text or one shorter than a single unit gives nothing to judge.
  if (valid + invalid == 0) return {};
  // Text of any script ends its lines and parts its fields with ASCII characters, which two-byte
  // and four-byte text spells with zero bytes: text of a byte encoding behind such a mark (UTF-8
  // read as UTF-16 makes characters of its byte pairs) has none, nor has text of the other byte
  // order.
  if (ascii == 0)
    return "none of its first " + std::to_string(valid + invalid) +
           " characters is a line break, a delimiter, a digit or another ASCII character";
  // Example: 3 invalid characters need at least 7 valid ones to pass.
  if (invalid > 0 && valid < 2 * invalid + 1)
    return std::to_string(invalid) + " invalid characters and " + std::to_string(valid) + " valid ones" +
           first;
  return {};
}

std::size_t AppendUtf16Piece(std::string_view text, bool littleEndian, bool last, std::string& out,
                             bool& replaced) {
  // Pieces never skip a mark, so the caller must strip it from the first piece itself.
  return AppendUtf16Units(text, littleEndian, false, last, out, replaced);
}

std::size_t AppendUtf32Piece(std::string_view text, bool littleEndian, bool last, std::string& out,
                             bool& replaced) {
  return AppendUtf32Units(text, littleEndian, false, last, out, replaced);
}

// Fills map with each byte's code point, -1 where the page has none; returns false for an unknown
// name or a name that is not single-byte, and it may throw when iconv lacks the page.
bool SingleByteCodePoints(std::string_view name, std::array<std::int32_t, 256>& map) {
  const Encoding* e = Lookup(name);
  if (!e || e->family != Family::SingleByte) return false;
  const ByteTable* t = TableFor(*e);
  for (int b = 0; b < 256; ++b)
    map[b] = t->codePoint[b];
  return true;
}

// An unknown name falls back to UTF-8 handling with Known false; a single-byte page builds or
// reuses its table here, which can throw EEncodingError.
TextConverter::TextConverter(std::string_view encoding) {
  const Encoding* e = Lookup(encoding);
  known_ = e != nullptr;
  name_ = e ? e->name : "utf8";
  switch (e ? e->family : Family::Utf8) {
  case Family::Utf8:
    kind_ = Kind::Utf8;
    break;
  case Family::Utf8Bom:
    kind_ = Kind::Utf8Bom;
    break;
  case Family::Utf16Le:
    kind_ = Kind::Utf16Le;
    break;
  case Family::Utf16Be:
    kind_ = Kind::Utf16Be;
    break;
  case Family::Utf32Le:
    kind_ = Kind::Utf32Le;
    break;
  case Family::Utf32Be:
    kind_ = Kind::Utf32Be;
    break;
  case Family::SingleByte:
    kind_ = Kind::SingleByte;
    table_ = TableFor(*e);
    break;
  }
}

bool TextConverter::AppendUtf8(std::string_view text, std::string& out) const {
  switch (kind_) {
  case Kind::Utf8:
    return AppendRepairedUtf8(text, out);
  case Kind::Utf8Bom:
    // Only a mark at the start of this text is dropped, so each call treats its text as the start
    // of the input.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return AppendRepairedUtf8(text, out);
  case Kind::Utf16Le:
    return AppendUtf16(text, true, out);
  case Kind::Utf16Be:
    return AppendUtf16(text, false, out);
  case Kind::Utf32Le:
  case Kind::Utf32Be: {
    bool replaced = false;
    AppendUtf32Units(text, kind_ == Kind::Utf32Le, true, true, out, replaced);
    return replaced;
  }
  case Kind::SingleByte:
    break;
  }
  bool replaced = false;
  out.reserve(out.size() + text.size());
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    // A byte of length 0, which the page does not define, becomes U+FFFD.
    if (std::uint8_t len = table_->length[b]) {
      out.append(table_->utf8[b], len);
    } else {
      out.append(kReplacement);
      replaced = true;
    }
  }
  return replaced;
}

bool TextConverter::IsUnchanged(std::string_view text) const {
  // A leading mark would be removed by conversion, so the text does not come out unchanged.
  if (kind_ == Kind::Utf8Bom && text.substr(0, 3) == "\xEF\xBB\xBF") return false;
  if (kind_ != Kind::Utf8 && kind_ != Kind::Utf8Bom) return false;
  // Only valid UTF-8 in a UTF-8 kind passes through as it is; every other kind always converts.
  return platform::rtl::IsValidUtf8(text);
}

std::string TextConverter::ToUtf8(std::string_view text, bool* replaced) const {
  std::string out;
  bool r = AppendUtf8(text, out);
  if (replaced) *replaced = r;
  return out;
}

// Builds a converter for each call; single-byte tables are cached, so repeated calls cost only the
// name lookup.
std::string ConvertEncodingToUtf8(std::string_view text, std::string_view encoding, bool* replaced) {
  return TextConverter(encoding).ToUtf8(text, replaced);
}

} // namespace platform::encoding
