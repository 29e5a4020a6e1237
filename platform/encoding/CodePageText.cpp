#include "platform/encoding/CodePageText.h"

#include <cerrno>
#include <iconv.h>

namespace platform::encoding {

CodePageDecoder::CodePageDecoder(const std::string& iconvName) : name_(iconvName) {
  iconv_t cd = iconv_open("UTF-8", iconvName.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return;
  cd_ = cd;
  known_ = true;
}

CodePageDecoder::~CodePageDecoder() {
  if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

std::string CodePageDecoder::ToUtf8(std::string_view text, bool* replaced) {
  std::string out;
  if (!cd_) return out;
  iconv_t cd = static_cast<iconv_t>(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(text.size() * 4 + 16);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outp = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // An undefined or cut sequence: one byte becomes U+FFFD and the text goes on after it.
    if (outLeft < 3) {
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
    }
    *outp++ = '\xEF', *outp++ = '\xBF', *outp++ = '\xBD';
    outLeft -= 3;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (replaced) *replaced = true;
  }
  // Flush any shift state.
  for (;;) {
    size_t rc = iconv(cd, nullptr, nullptr, &outp, &outLeft);
    if (rc != static_cast<size_t>(-1) || errno != E2BIG) break;
    size_t used = static_cast<size_t>(outp - out.data());
    out.resize(out.size() * 2);
    outp = out.data() + used;
    outLeft = out.size() - used;
  }
  out.resize(static_cast<size_t>(outp - out.data()));
  return out;
}

} // namespace platform::encoding
