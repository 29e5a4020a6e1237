#include "platform/encoding/CodePageText.h"

#include <cerrno>
#include <iconv.h>
#include <string>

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

std::size_t CodePageDecoder::AppendPiece(std::string_view text, bool last, std::string& out, bool& replaced) {
  if (!cd_) return text.size();
  iconv_t cd = static_cast<iconv_t>(cd_);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  const size_t start = out.size();
  out.resize(start + text.size() * 4 + 16);
  char* outp = out.data() + start;
  size_t outLeft = out.size() - start;
  while (inLeft > 0) {
    if (outLeft < 8) {
      const size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() * 2);
      outp = out.data() + used;
      outLeft = out.size() - used;
    }
    size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A character cut off by the end of the piece waits for the next piece.
    if (errno == EINVAL && !last) break;
    *outp++ = '\xEF', *outp++ = '\xBF', *outp++ = '\xBD';
    outLeft -= 3;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    replaced = true;
  }
  out.resize(static_cast<size_t>(outp - out.data()));
  return text.size() - inLeft;
}

namespace {

struct DoubleBytePage {
  const char* name;
  const char* iconvName;
  unsigned char leadLow, leadHigh;   // first bytes of two-byte characters
  unsigned char leadLow2, leadHigh2; // a second range of them (0, 0: none)
  // Whether the two-byte character lead, trail is of the page's everyday ranges.
  // A single byte from 0x80 on (Shift-JIS's half-width katakana) counts as rare.
  bool (*common)(unsigned lead, unsigned trail);
};

constexpr DoubleBytePage kDoubleBytePages[] = {
    // Punctuation and full-width forms (0x81), hiragana (0x82), katakana (0x83), level-1 kanji.
    {"cp932", "CP932", 0x81, 0x9F, 0xE0, 0xFC,
     [](unsigned l, unsigned t) {
       const unsigned pair = l << 8 | t;
       return l <= 0x83 || (pair >= 0x889F && pair <= 0x9872);
     }},
    // Hangul syllables of KS X 1001 and its punctuation.
    {"cp949", "CP949", 0x81, 0xFE, 0, 0,
     [](unsigned l, unsigned t) {
       return t >= 0xA1 && ((l >= 0xA1 && l <= 0xA3) || (l >= 0xB0 && l <= 0xC8));
     }},
    // Level-1 hanzi of GB 2312 and its punctuation.
    {"cp936", "CP936", 0x81, 0xFE, 0, 0,
     [](unsigned l, unsigned t) {
       return t >= 0xA1 && ((l >= 0xA1 && l <= 0xA3) || (l >= 0xB0 && l <= 0xD7));
     }},
    // Frequently used hanzi of Big5 and its punctuation.
    {"cp950", "CP950", 0x81, 0xFE, 0, 0,
     [](unsigned l, unsigned t) {
       const unsigned pair = l << 8 | t;
       return (l >= 0xA1 && l <= 0xA3) || (pair >= 0xA440 && pair <= 0xC67E);
     }},
};

} // namespace

std::string DoubleByteIconvName(std::string_view name) {
  for (const DoubleBytePage& page : kDoubleBytePages)
    if (name == page.name) return page.iconvName;
  return {};
}

std::string GuessDoubleByteCodePage(std::string_view sample, std::string* reason) {
  std::string best, why;
  long bestScore = 0;
  for (const DoubleBytePage& page : kDoubleBytePages) {
    CodePageDecoder decoder(page.iconvName);
    if (!decoder.Known()) continue;
    std::string text;
    bool replaced = false;
    const size_t used = decoder.AppendPiece(sample, false, text, replaced);
    // A character cut off by the end of the sample is no fault of the page.
    if (replaced || sample.size() - used > 1) continue;
    long common = 0, rare = 0;
    for (size_t i = 0; i < used; ++i) {
      const unsigned c = static_cast<unsigned char>(sample[i]);
      if (c < 0x80) continue;
      const bool lead =
          (c >= page.leadLow && c <= page.leadHigh) || (c >= page.leadLow2 && c <= page.leadHigh2);
      if (!lead || i + 1 >= used) {
        ++rare;
        continue;
      }
      const unsigned trail = static_cast<unsigned char>(sample[++i]);
      (page.common(c, trail) ? common : rare)++;
    }
    const long score = common - rare;
    if (score > bestScore) {
      bestScore = score;
      best = page.name;
      why = std::to_string(common) + " characters of its everyday ranges and " + std::to_string(rare) +
            " others in the first " + std::to_string(sample.size()) + " bytes";
    }
  }
  if (reason && !best.empty()) *reason = why;
  return best;
}

} // namespace platform::encoding
