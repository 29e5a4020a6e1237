#pragma once
// Texts in any code page that glibc iconv knows (double-byte pages such as CP932 included),
// converted to UTF-8. A sequence the code page does not define becomes U+FFFD, never a cut.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform::encoding {

class CodePageDecoder {
public:
  // iconvName is iconv's own name ("CP932", "MACINTOSH"); Known() is false when iconv has no
  // such conversion, and the decoder then converts nothing.
  explicit CodePageDecoder(const std::string& iconvName);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  bool Known() const { return known_; }
  const std::string& Name() const { return name_; }
  std::string ToUtf8(std::string_view text, bool* replaced = nullptr);
  // Converts text that arrives in pieces: appends the UTF-8 form of the longest start of text
  // that ends with a whole character (all of text when last) to out and returns the number of
  // bytes used; sets replaced when anything became U+FFFD.
  std::size_t AppendPiece(std::string_view text, bool last, std::string& out, bool& replaced);

private:
  std::string name_;
  void* cd_ = nullptr;
  bool known_ = false;
};

// The double-byte code page of the Windows systems of East Asia ("cp932" Shift-JIS, "cp936" GBK,
// "cp950" Big5, "cp949" Unified Hangul) that a sample in no Unicode form reads as, or empty.
// A page is taken only when the whole sample (a character cut off by its end aside) is valid in
// it and its characters are mostly of the page's everyday ranges (kana and the first level of
// kanji, the common hanzi, the Hangul syllables, full-width punctuation): text of a Western code
// page forms few such pairs, and text of one of these pages few in the others. reason, when given,
// receives the counts behind the choice, for the log.
std::string GuessDoubleByteCodePage(std::string_view sample, std::string* reason = nullptr);

// iconv's name of such a page ("CP932" for "cp932"), empty for any other name.
std::string DoubleByteIconvName(std::string_view name);

} // namespace platform::encoding
