#pragma once
// Texts in any code page that glibc iconv knows (double-byte pages such as CP932 included),
// converted to UTF-8. A sequence the code page does not define becomes U+FFFD, never a cut.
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

private:
  std::string name_;
  void* cd_ = nullptr;
  bool known_ = false;
};

} // namespace platform::encoding
