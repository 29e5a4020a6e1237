#include "platform/xml/ContentReader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/xml/Parser.h"

namespace platform::xml {

namespace {

// Byte classes. Plain text bytes need no look; the others are looked at one by one.
enum : std::uint8_t {
  kPlain = 0,   // printable ASCII other than those below, tab, line feed
  kLess = 1,    // '<'
  kAmp = 2,     // '&'
  kBracket = 3, // ']' (as part of "]]>", which text may not hold)
  kHigh = 4,    // first byte of a multi-byte character (or not UTF-8 at all)
  kRefused = 5, // carriage return (its line ends are normalised), other controls, DEL
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= 0x80)
      t[c] = kHigh;
    else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
      t[c] = kRefused;
    else
      t[c] = kPlain;
  }
  t['<'] = kLess;
  t['&'] = kAmp;
  t[']'] = kBracket;
  return t;
}
constexpr std::array<std::uint8_t, 256> kClass = MakeClasses();

constexpr bool NameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
constexpr std::array<bool, 256> MakeNameChars() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = NameStart(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  return t;
}
constexpr std::array<bool, 256> kNameChar = MakeNameChars();

// Bytes that end a plain run of an attribute value quoted with quote: the quote, the white
// space that becomes a space, and whatever is not plain text.
constexpr std::array<bool, 256> MakeValueStops(char quote) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = kClass[c] != kPlain || c == quote || c == '\t' || c == '\n';
  t[']'] = false;
  return t;
}
constexpr std::array<bool, 256> kValueStopsDouble = MakeValueStops('"');
constexpr std::array<bool, 256> kValueStopsSingle = MakeValueStops('\'');
constexpr bool Space(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// Length of the UTF-8 character at p: 0 when it is not one this reader accepts (malformed,
// a surrogate, U+FFFE/U+FFFF, or a C1 control, which are left to expat), -1 when it is cut
// off by end.
int CharLength(const char* s, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const unsigned c = p[0];
  int n;
  unsigned lo = 0x80, hi = 0xBF;
  if (c < 0xC2) return 0;
  if (c < 0xE0) {
    n = 2;
    if (c == 0xC2) lo = 0xA0;
  } else if (c < 0xF0) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c < 0xF5) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (end - s < n) return -1;
  if (p[1] < lo || p[1] > hi) return 0;
  for (int i = 2; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return 0;
  return n;
}

// The reference at p ("&...;"): its character(s) appended to out. kMore when cut off.
int Reference(const char*& p, const char* end, char** out) {
  const char* q = p + 1;
  if (q >= end) return 1;
  if (*q == '#') {
    ++q;
    bool hex = q < end && *q == 'x';
    if (hex) ++q;
    std::uint32_t v = 0;
    int digits = 0;
    for (;; ++q) {
      if (q >= end) return 1;
      char c = *q;
      unsigned d;
      if (c >= '0' && c <= '9')
        d = unsigned(c - '0');
      else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        d = unsigned((c | 0x20) - 'a' + 10);
      else
        break;
      v = v * (hex ? 16 : 10) + d;
      if (v > 0x10FFFF) return 2;
      ++digits;
    }
    if (*q != ';' || digits == 0) return 2;
    const bool valid = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                       (v >= 0xE000 && v <= 0xFFFD) || (v >= 0x10000 && v <= 0x10FFFF);
    if (!valid) return 2;
    if (out) {
      char*& w = *out;
      if (v < 0x80) {
        *w++ = char(v);
      } else if (v < 0x800) {
        *w++ = char(0xC0 | (v >> 6));
        *w++ = char(0x80 | (v & 0x3F));
      } else if (v < 0x10000) {
        *w++ = char(0xE0 | (v >> 12));
        *w++ = char(0x80 | ((v >> 6) & 0x3F));
        *w++ = char(0x80 | (v & 0x3F));
      } else {
        *w++ = char(0xF0 | (v >> 18));
        *w++ = char(0x80 | ((v >> 12) & 0x3F));
        *w++ = char(0x80 | ((v >> 6) & 0x3F));
        *w++ = char(0x80 | (v & 0x3F));
      }
    }
    p = q + 1;
    return 0;
  }
  // The predefined entities, told apart by their first letter (texts of notes and names are
  // full of quotes and ampersands).
  std::string_view name;
  char c;
  switch (*q) {
  case 'l':
    name = "lt;";
    c = '<';
    break;
  case 'g':
    name = "gt;";
    c = '>';
    break;
  case 'q':
    name = "quot;";
    c = '"';
    break;
  case 'a':
    // "&a" cut off after its first letter may still become either.
    if (end - q >= 2 && q[1] == 'p') {
      name = "apos;";
      c = '\'';
    } else {
      name = "amp;";
      c = '&';
    }
    break;
  default:
    return 2; // any other entity is expat's to resolve or refuse
  }
  const std::size_t have = std::min(std::size_t(end - q), name.size());
  for (std::size_t i = 0; i < have; ++i)
    if (q[i] != name[i]) return 2;
  if (have < name.size()) return 1;
  if (out) *(*out)++ = c;
  p = q + name.size();
  return 0;
}

// Whether [p, end) holds only characters this reader accepts, markup characters included (the
// content of a comment or CDATA section).
bool PlainChars(const char* p, const char* end) {
  while (p < end) {
    const std::uint8_t k = kClass[static_cast<unsigned char>(*p)];
    if (k == kHigh) {
      const int n = CharLength(p, end);
      if (n <= 0) return false;
      p += n;
    } else if (k == kRefused) {
      return false;
    } else {
      ++p;
    }
  }
  return true;
}

const char* NameEnd(const char* p, const char* end) {
  while (p < end && kNameChar[static_cast<unsigned char>(*p)])
    ++p;
  return p;
}

} // namespace

ContentReader::Result ContentReader::Read(const char* begin, const char* end, std::string_view container,
                                          unsigned depthLeft, std::size_t maxText, const char** next) {
  events_.clear();
  // What an item writes to scratch_ is never longer than the item (a name and its delimiter
  // become the name and its NUL, a reference its shorter character): writes need no checks.
  const std::size_t room = std::size_t(end - begin) + 1;
  if (scratchSize_ < room) {
    scratchSize_ = std::max(room, 2 * scratchSize_);
    scratch_.reset(new char[scratchSize_]);
  }
  w_ = scratch_.get();
  attrs_.clear();
  open_.clear();
  const char* p = begin;
  Status s;
  if (*p != '<') {
    s = Text(p, end, maxText);
  } else if (end - p < 2) {
    s = kMore;
  } else if (p[1] == '/') {
    // Only the container's end tag can close here; its checks are expat's.
    const char* n = p + 2;
    const char* e = NameEnd(n, end);
    if (e == end) return Result::More;
    if (std::string_view(n, std::size_t(e - n)) != container) return Result::Unsupported;
    *next = p;
    return Result::End;
  } else if (p[1] == '!') {
    s = Special(p, end, maxText);
  } else {
    s = Element(p, end, depthLeft, maxText);
  }
  if (s == kMore) return Result::More;
  if (s == kBad) return Result::Unsupported;
  *next = p;
  return Result::Item;
}

ContentReader::Status ContentReader::Text(const char*& p, const char* end, std::size_t maxText) {
  // One pass to find where the text ends and whether it needs resolving, a second one (rare)
  // to resolve it.
  const char* start = p;
  const char* q = p;
  bool references = false;
  for (;;) {
    while (q < end && kClass[static_cast<unsigned char>(*q)] == kPlain)
      ++q;
    if (q >= end) return kMore;
    switch (kClass[static_cast<unsigned char>(*q)]) {
    case kLess:
      goto done;
    case kAmp: {
      int r = Reference(q, end, nullptr);
      if (r == 1) return kMore;
      if (r == 2) return kBad;
      references = true;
      break;
    }
    case kBracket:
      if (end - q < 3) return kMore;
      if (q[1] == ']' && q[2] == '>') return kBad;
      ++q;
      break;
    case kHigh: {
      int n = CharLength(q, end);
      if (n < 0) return kMore;
      if (n == 0) return kBad;
      q += n;
      break;
    }
    default:
      return kBad;
    }
  }
done:
  Event e{Kind::Text};
  if (!references) {
    e.at = start;
    e.size = std::size_t(q - start);
  } else {
    e.own = true;
    e.off = Offset();
    for (const char* r = start; r < q;) {
      if (*r == '&') {
        Reference(r, q, &w_);
      } else {
        *w_++ = *r++;
      }
    }
    e.size = Offset() - e.off;
  }
  if (e.size > maxText) return kBad;
  events_.push_back(e);
  p = q;
  return kOk;
}

ContentReader::Status ContentReader::Special(const char*& p, const char* end, std::size_t maxText) {
  // p is at "<!": a comment or a CDATA section; anything else is for expat.
  static constexpr std::string_view kComment = "<!--", kCData = "<![CDATA[";
  const std::size_t have = std::size_t(end - p);
  if (have < 3) return kMore;
  Kind kind;
  std::string_view open, close;
  if (p[2] == '-') {
    kind = Kind::Comment;
    open = kComment;
    close = "--";
  } else if (p[2] == '[') {
    kind = Kind::CData;
    open = kCData;
    close = "]]>";
  } else {
    return kBad;
  }
  const std::size_t shown = std::min(have, open.size());
  if (std::string_view(p, shown) != open.substr(0, shown)) return kBad;
  if (have < open.size()) return kMore;
  const std::string_view rest(p + open.size(), have - open.size());
  const std::size_t stop = rest.find(close);
  if (stop == std::string_view::npos) return kMore;
  std::size_t after = stop + close.size();
  if (kind == Kind::Comment) {
    // "--" may only end a comment.
    if (after >= rest.size()) return kMore;
    if (rest[after] != '>') return kBad;
    ++after;
  }
  if (!PlainChars(rest.data(), rest.data() + stop) || stop > maxText) return kBad;
  Event e{kind};
  e.at = rest.data();
  e.size = stop;
  events_.push_back(e);
  p = rest.data() + after;
  return kOk;
}

ContentReader::Status ContentReader::AttributeValue(const char*& p, const char* end) {
  // p is at the opening quote. The value goes to scratch_, its white space made spaces as
  // expat does for attributes of no declared type.
  const char quote = *p;
  const std::array<bool, 256>& stops = quote == '"' ? kValueStopsDouble : kValueStopsSingle;
  const char* q = p + 1;
  for (;;) {
    while (q < end && !stops[static_cast<unsigned char>(*q)])
      *w_++ = *q++;
    if (q >= end) return kMore;
    const char c = *q;
    if (c == quote) break;
    switch (kClass[static_cast<unsigned char>(c)]) {
    case kPlain: // tab or line feed
      *w_++ = ' ';
      ++q;
      break;
    case kBracket:
      *w_++ = c;
      ++q;
      break;
    case kAmp: {
      int r = Reference(q, end, &w_);
      if (r == 1) return kMore;
      if (r == 2) return kBad;
      break;
    }
    case kHigh: {
      int n = CharLength(q, end);
      if (n < 0) return kMore;
      if (n == 0) return kBad;
      for (int i = 0; i < n; ++i)
        *w_++ = *q++;
      break;
    }
    default: // '<' and refused bytes
      return kBad;
    }
  }
  *w_++ = '\0';
  p = q + 1;
  return kOk;
}

ContentReader::Status ContentReader::StartTag(const char*& p, const char* end, bool& empty) {
  // p is at '<' of a start tag.
  const char* n = p + 1;
  if (n >= end) return kMore;
  if (!NameStart(static_cast<unsigned char>(*n))) return kBad;
  const char* q = NameEnd(n, end);
  if (q >= end) return kMore;
  Event e{Kind::Start};
  e.off = Offset();
  Copy(n, q);
  e.attrs = static_cast<std::uint32_t>(attrs_.size());
  open_.emplace_back(n, std::size_t(q - n));
  // The tag's attribute names, to find one given twice (expat's error to raise).
  const char* names[kMostAttributes]; // left uncleared: only the first count are read
  std::size_t lengths[kMostAttributes];
  int count = 0;
  for (;;) {
    bool spaced = false;
    while (q < end && Space(*q)) {
      ++q;
      spaced = true;
    }
    if (q >= end) return kMore;
    if (*q == '>') {
      ++q;
      empty = false;
      break;
    }
    if (*q == '/') {
      if (q + 1 >= end) return kMore;
      if (q[1] != '>') return kBad;
      q += 2;
      empty = true;
      break;
    }
    // An attribute, which must be set off from what comes before.
    if (!spaced || !NameStart(static_cast<unsigned char>(*q)) || count == kMostAttributes) return kBad;
    const char* an = q;
    q = NameEnd(q, end);
    if (q >= end) return kMore;
    const std::size_t length = std::size_t(q - an);
    for (int i = 0; i < count; ++i)
      if (lengths[i] == length && std::equal(an, q, names[i])) return kBad; // names are short
    names[count] = an;
    lengths[count++] = length;
    attrs_.push_back(w_);
    Copy(an, q);
    while (q < end && Space(*q))
      ++q;
    if (q >= end) return kMore;
    if (*q != '=') return kBad;
    ++q;
    while (q < end && Space(*q))
      ++q;
    if (q >= end) return kMore;
    if (*q != '"' && *q != '\'') return kBad;
    attrs_.push_back(w_);
    if (Status s = AttributeValue(q, end); s != kOk) return s;
    if (q >= end) return kMore;
    if (!Space(*q) && *q != '>' && *q != '/') return kBad;
  }
  attrs_.push_back(nullptr);
  events_.push_back(e);
  if (empty) {
    events_.push_back(Event{Kind::End});
    open_.pop_back();
  }
  p = q;
  return kOk;
}

ContentReader::Status ContentReader::Element(const char*& p, const char* end, unsigned depthLeft,
                                             std::size_t maxText) {
  const char* q = p;
  bool empty = false;
  if (depthLeft == 0) return kBad;
  if (Status s = StartTag(q, end, empty); s != kOk) return s;
  while (!open_.empty()) {
    if (q >= end) return kMore;
    Status s;
    if (*q != '<') {
      s = Text(q, end, maxText);
    } else if (q + 1 >= end) {
      return kMore;
    } else if (q[1] == '/') {
      // The end tag names the open element, which needs no scan of a name.
      const std::string_view name = open_.back();
      const char* n = q + 2;
      const char* e = n + name.size();
      if (e >= end) return kMore;
      if (!std::equal(name.begin(), name.end(), n) || kNameChar[static_cast<unsigned char>(*e)]) return kBad;
      while (e < end && Space(*e))
        ++e;
      if (e >= end) return kMore;
      if (*e != '>') return kBad;
      q = e + 1;
      open_.pop_back();
      events_.push_back(Event{Kind::End});
      s = kOk;
    } else if (q[1] == '!') {
      s = Special(q, end, maxText);
    } else if (q[1] == '?') {
      s = kBad;
    } else {
      if (open_.size() >= depthLeft) return kBad;
      s = StartTag(q, end, empty);
    }
    if (s != kOk) return s;
  }
  p = q;
  return kOk;
}

void ContentReader::Dispatch(EventHandler& handler) {
  for (const Event& e : events_) {
    switch (e.kind) {
    case Kind::Start:
      handler.OnStartElement(scratch_.get() + e.off, attrs_.data() + e.attrs);
      break;
    case Kind::End:
      handler.OnEndElement();
      break;
    case Kind::Text:
    case Kind::CData:
    case Kind::Comment:
      handler.OnLeaf(e.kind == Kind::Text    ? NodeType::Text
                     : e.kind == Kind::CData ? NodeType::CData
                                             : NodeType::Comment,
                     e.own ? std::string_view(scratch_.get() + e.off, e.size)
                           : std::string_view(e.at, e.size));
      break;
    }
  }
}

} // namespace platform::xml
