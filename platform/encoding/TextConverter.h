#pragma once
// Byte strings in the encodings that text files (CSV, HTML) come in, converted to UTF-8.
//
// Names (compared ignoring ASCII case): "utf8", "utf8bom", "ucs2le", "ucs2be", "utf32le", "utf32be",
// "cp1250" to "cp1258", "cp437", "cp850", "cp852", "cp866", "cp874", "iso88591", "iso88592",
// "iso885915", "koi8r", "macintosh", and the usual spellings of the same encodings ("UTF-8",
// "windows-1252", "ISO-8859-2", "KOI8-R", "UTF-16LE", "UTF-32BE", ...; see EncodingCanonicalName).
//
// Conversion never fails and never cuts text: a byte that the code page does not define,
// invalid UTF-8, an unpaired UTF-16 surrogate, a UTF-32 unit that is no character, or a unit cut
// short at the end of two-byte or four-byte text each become U+FFFD, and the conversion reports
// that it replaced something, so the caller can log one warning. Single-byte code pages map each byte on its
// own (through a 256-entry table built once from glibc iconv).
#include "platform/rtl/Exception.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::encoding {

// Appends the UTF-8 bytes of one code point.
void AppendCodePoint(std::uint32_t cp, std::string& out);

// Raised only when the system cannot provide a known code page (missing iconv modules).
class EEncodingError : public Exception {
public:
  using Exception::Exception;
};

// The canonical lower-case name ("cp1252", "utf8", ...) of a known encoding name, or empty
// when the name is not known.
std::string EncodingCanonicalName(std::string_view name);

// Whether the first bytes of a file are UTF-16 without a byte-order mark, told by its zero bytes:
// "ucs2le" or "ucs2be", else empty. Text of any script holds ASCII (digits, delimiters, line
// breaks), whose characters are a zero byte beside the ASCII byte in UTF-16: such text has many
// zero bytes, (almost) all on one side of its byte pairs, and none of its characters is a NUL or
// another control character than TAB, CR, LF and FF. Text in a byte encoding has no zero bytes,
// or only a stray one; binary content has them on both sides, or control characters.
std::string Utf16ByZeroBytes(std::string_view sample);

// Guesses the encoding of the first bytes of a file: empty for an empty sample; "utf8bom",
// "utf32le", "utf32be", "ucs2le", "ucs2be" from a byte-order mark (FF FE 00 00 is UTF-32's, not
// UTF-16's followed by a NUL); the name written after a leading
// "{%encoding "; "ucs2le" or "ucs2be" for UTF-16 without a byte-order mark (Utf16ByZeroBytes);
// "utf8" for a sample that is valid UTF-8 throughout (plain ASCII included;
// a character cut off by the end of the sample does not count against it) or mostly valid
// UTF-8 (more than twice as many multi-byte characters as invalid sequences: the bad bytes
// then become U+FFFD); otherwise "cp1252", the code page of the Western Windows systems such
// files mostly come from (a superset of ISO 8859-1 in its printable range). reason, when
// given, receives why, for the log.
std::string GuessEncoding(std::string_view sample, std::string* reason = nullptr);

// Why text that a byte-order mark says is in the encoding ("utf8bom", "ucs2le", "ucs2be",
// "utf32le", "utf32be"; the mark removed) is not text in it, for a message; empty when it is.
// A few invalid sequences among valid characters are damage (they become U+FFFD); more than a
// third of them, UTF-16's zero bytes behind UTF-8's mark, or two-byte or four-byte text without a
// single ASCII character (line break, delimiter, digit, space: text of a byte encoding, or of the
// other byte order) are text of another encoding behind a wrong mark. A character cut off at the
// end of text (the end of a sample, or damage at the end of a file) does not count.
std::string NotTextInEncoding(std::string_view text, std::string_view encoding);

// Converts UTF-16 that arrives in pieces: appends the UTF-8 form of the longest start of text
// that ends with a whole character (all of text when last) to out and returns the number of
// bytes used. Sets replaced when anything became U+FFFD. A byte-order mark is not dropped.
std::size_t AppendUtf16Piece(std::string_view text, bool littleEndian, bool last, std::string& out,
                             bool& replaced);

// The same for UTF-32: a unit past U+10FFFF or a surrogate becomes U+FFFD.
std::size_t AppendUtf32Piece(std::string_view text, bool littleEndian, bool last, std::string& out,
                             bool& replaced);

// For a single-byte code page: the Unicode code point of each byte, -1 where the code page
// defines none. False for other or unknown encodings.
bool SingleByteCodePoints(std::string_view name, std::array<std::int32_t, 256>& map);

class TextConverter {
public:
  // An unknown name converts as "utf8" (invalid sequences replaced); Known() tells.
  explicit TextConverter(std::string_view encoding);

  bool Known() const { return known_; }
  // Canonical name; "utf8" for an unknown one.
  const std::string& Name() const { return name_; }

  // Appends the UTF-8 form of text to out; returns true when anything was replaced by
  // U+FFFD. "utf8bom" drops a leading byte-order mark, the UTF-16 and UTF-32 encodings a
  // leading U+FEFF.
  bool AppendUtf8(std::string_view text, std::string& out) const;
  std::string ToUtf8(std::string_view text, bool* replaced = nullptr) const;
  // Whether the UTF-8 form of text is text itself (valid UTF-8 in a UTF-8 encoding, without a
  // byte-order mark to drop), so that a caller can skip the copy.
  bool IsUnchanged(std::string_view text) const;

private:
  enum class Kind { Utf8, Utf8Bom, Utf16Le, Utf16Be, Utf32Le, Utf32Be, SingleByte };
  std::string name_;
  Kind kind_ = Kind::Utf8;
  bool known_ = false;
  const struct ByteTable* table_ = nullptr;
};

// One-shot form of TextConverter(encoding).ToUtf8(text, replaced).
std::string ConvertEncodingToUtf8(std::string_view text, std::string_view encoding, bool* replaced = nullptr);

} // namespace platform::encoding
