// Random bytes through the guess and every conversion: the result must always be valid
// UTF-8 (read back as UTF-8 it changes nothing and needs no replacement). The judgement whether
// text behind a byte-order mark is text in the mark's encoding takes any bytes too.
#include "platform/encoding/TextConverter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace platform::encoding;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kNames[] = {"utf8",    "utf8bom",  "ucs2le",    "ucs2be", "utf32le",
                                       "utf32be", "cp1250",   "cp1252",    "cp1255", "cp1258",
                                       "cp874",   "iso88591", "macintosh", "unknown"};
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string guess = GuessEncoding(text.substr(0, 1000));
  static const TextConverter utf8("utf8");
  auto check = [&](std::string_view name) {
    std::string out = ConvertEncodingToUtf8(text, name);
    bool replaced = false;
    if (utf8.ToUtf8(out, &replaced) != out || replaced) std::abort();
  };
  check(guess);
  const char* name = kNames[size ? data[0] % (sizeof kNames / sizeof kNames[0]) : 0];
  check(name);
  NotTextInEncoding(text.substr(size ? 1 : 0), name);
  return 0;
}
