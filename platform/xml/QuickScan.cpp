#include "platform/xml/QuickScan.h"

#include "platform/encoding/TextConverter.h"
#include "platform/xml/XmlError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::xml {

namespace {

// The ends of the constructs skipped whole.
constexpr std::string_view EndComment = "-->";
constexpr std::string_view EndCdata = "]]>";
constexpr std::string_view EndInstruction = "?>";

[[noreturn]] void Refuse(const char* why) {
  throw QuickScanRefused(why);
}

// The scanner ran out of bytes inside a unit (a tag, a text, an item): it is scanned again, whole,
// once more bytes are there.
struct NeedMore {};

enum : unsigned char { kNameStart = 1, kName = 2, kSpace = 4, kPlainText = 8, kPlainValue = 16 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c)
    t[c] |= kNameStart | kName;
  for (int c = 'A'; c <= 'Z'; ++c)
    t[c] |= kNameStart | kName;
  t['_'] |= kNameStart | kName;
  for (int c = '0'; c <= '9'; ++c)
    t[c] |= kName;
  t['.'] |= kName;
  t['-'] |= kName;
  t[':'] |= kName;
  t[' '] |= kSpace;
  t['\t'] |= kSpace;
  t['\n'] |= kSpace;
  t['\r'] |= kSpace;
  // Plain bytes are copied as they are; the others need a look: references, line ends (which
  // the parser normalises), "]]>" in text, the closing quote, control characters, UTF-8.
  for (int c = 0x20; c < 0x7f; ++c)
    t[c] |= kPlainText | kPlainValue;
  t['\n'] |= kPlainText;
  t['\t'] |= kPlainText;
  for (unsigned char c : {'<', '&', ']'})
    t[c] &= static_cast<unsigned char>(~kPlainText);
  for (unsigned char c : {'<', '&', '"', '\''})
    t[c] &= static_cast<unsigned char>(~kPlainValue);
  return t;
}

constexpr std::array<unsigned char, 256> kClass = MakeClasses();

bool Is(char c, unsigned char what) {
  return kClass[static_cast<unsigned char>(c)] & what;
}

// Runs of name bytes, plain attribute bytes and plain text bytes make most of a table's bytes:
// they are skipped sixteen at a time where the bytes are there, each mask setting the bit of a
// byte of that class exactly as kClass does (bytes from 0x80 on compare as negative: in none).
#if defined(__SSE2__)
__m128i Byte(char c) {
  return _mm_set1_epi8(c);
}
__m128i Eq(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, Byte(c));
}
__m128i Between(__m128i v, char low, char high) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, Byte(static_cast<char>(low - 1))),
                       _mm_cmplt_epi8(v, Byte(static_cast<char>(high + 1))));
}
__m128i Printable(__m128i v) { // 0x20 to 0x7e
  return _mm_andnot_si128(Eq(v, 0x7f), _mm_cmpgt_epi8(v, Byte(0x1f)));
}
int NameMask(__m128i v) {
  const __m128i letter = Between(_mm_or_si128(v, Byte(0x20)), 'a', 'z');
  const __m128i digitOrColon = Between(v, '0', ':');
  const __m128i other = _mm_or_si128(_mm_or_si128(Eq(v, '_'), Eq(v, '.')), Eq(v, '-'));
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digitOrColon), other));
}
int PlainValueMask(__m128i v) {
  const __m128i other =
      _mm_or_si128(_mm_or_si128(Eq(v, '<'), Eq(v, '&')), _mm_or_si128(Eq(v, '"'), Eq(v, '\'')));
  return _mm_movemask_epi8(_mm_andnot_si128(other, Printable(v)));
}
int PlainTextMask(__m128i v) {
  const __m128i other = _mm_or_si128(_mm_or_si128(Eq(v, '<'), Eq(v, '&')), Eq(v, ']'));
  const __m128i plain = _mm_or_si128(Printable(v), _mm_or_si128(Eq(v, '\t'), Eq(v, '\n')));
  return _mm_movemask_epi8(_mm_andnot_si128(other, plain));
}
#endif

template <unsigned char What> const char* Skip(const char* q, const char* end) {
#if defined(__SSE2__)
  while (end - q >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const int mask = What == kName ? NameMask(v) : What == kPlainValue ? PlainValueMask(v) : PlainTextMask(v);
    if (mask != 0xFFFF) return q + __builtin_ctz(static_cast<unsigned>(~mask));
    q += 16;
  }
#endif
  while (q < end && Is(*q, What))
    ++q;
  return q;
}

// Length of the well-formed UTF-8 sequence of a character that XML allows at q (2 to 4), 0 when
// there is none (overlong forms, surrogates, U+FFFE, U+FFFF and beyond U+10FFFF are refused).
// Throws NeedMore when the sequence runs past end.
int Utf8Length(const char* q, const char* end) {
  const auto b0 = static_cast<unsigned char>(q[0]);
  int n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (end - q < n) throw NeedMore{};
  const auto b1 = static_cast<unsigned char>(q[1]);
  if (b1 < lo || b1 > hi) return 0;
  for (int i = 2; i < n; ++i)
    if ((static_cast<unsigned char>(q[i]) & 0xC0) != 0x80) return 0;
  if (b0 == 0xEF && b1 == 0xBF && static_cast<unsigned char>(q[2]) >= 0xBE) return 0;
  return n;
}

// The byte after the character at q, which must be one of the UTF-8 sequences above.
const char* SkipUtf8(const char* q, const char* end) {
  const int n = Utf8Length(q, end);
  if (!n) Refuse("encoding");
  return q + n;
}

// Decodes the reference at q ('&') into out; returns the byte after its ';'.
const char* DecodeReference(const char* q, const char* end, std::string& out) {
  const char* semi = static_cast<const char*>(
      std::memchr(q, ';', static_cast<std::size_t>(std::min<std::ptrdiff_t>(end - q, 12))));
  if (!semi) {
    if (end - q < 12) throw NeedMore{};
    Refuse("reference");
  }
  std::string_view name(q + 1, static_cast<std::size_t>(semi - q - 1));
  if (name == "amp")
    out += '&';
  else if (name == "lt")
    out += '<';
  else if (name == "gt")
    out += '>';
  else if (name == "quot")
    out += '"';
  else if (name == "apos")
    out += '\'';
  else if (name.size() >= 2 && name[0] == '#') {
    uint32_t cp = 0;
    const bool hex = name[1] == 'x';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 7) Refuse("reference");
    for (char c : digits) {
      uint32_t d;
      if (c >= '0' && c <= '9')
        d = static_cast<uint32_t>(c - '0');
      else if (hex && c >= 'a' && c <= 'f')
        d = static_cast<uint32_t>(c - 'a' + 10);
      else if (hex && c >= 'A' && c <= 'F')
        d = static_cast<uint32_t>(c - 'A' + 10);
      else
        Refuse("reference");
      cp = cp * (hex ? 16 : 10) + d;
    }
    const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!allowed) Refuse("reference");
    platform::encoding::AppendCodePoint(cp, out);
  } else {
    Refuse("reference"); // only a document type declaration defines other entities
  }
  return semi + 1;
}

// Hands the table's start to the real handler and remembers which container started last.
class Proxy : public StreamHandler {
public:
  explicit Proxy(StreamHandler& h) : h_(h) {}
  void OnContainerStart(const Node& c) override {
    last_ = &c;
    open_ = true;
    h_.OnContainerStart(c);
  }
  void OnItem(const Node& c, const Node& item, std::size_t i) override {
    h_.OnItem(c, item, &c == resumed_ ? i + skipped_ : i);
  }
  EventHandler* EventsFor(const Node& c) override {
    EventHandler* e = h_.EventsFor(c);
    if (e) events_ = true;
    return e;
  }
  void OnContainerEnd(const Node& c) override {
    open_ = false;
    h_.OnContainerEnd(c);
  }

  const Node* last_ = nullptr;
  bool open_ = false; // last_ has not ended
  // The Parser read on inside resumed_ after the scan had handed over skipped_ of its items: it
  // counts them from 0.
  const Node* resumed_ = nullptr;
  std::size_t skipped_ = 0;
  bool events_ = false;

private:
  StreamHandler& h_;
};

} // namespace

// Scans the content of one container (from after its start tag to its end tag).
class QuickScanner {
public:
  QuickScanner(const ParseOptions& options, StreamHandler& handler) : options_(options), handler_(handler) {}

  void Begin(Node* container, std::size_t depth) {
    containers_.assign(1, container);
    indexes_.clear();
    index_ = 0;
    baseDepth_ = depth;
  }

  // Scans from p on, committing each complete unit to committed_; returns the '<' of the
  // container's end tag. Throws NeedMore when the bytes end inside a unit.
  const char* Scan(const char* p, const char* end) {
    for (;;) {
      committed_ = p;
      if (p >= end) throw NeedMore{};
      Node* top = containers_.back();
      if (*p != '<') {
        p = ScanText(p, end);
        item_.Clear();
        Node* n = item_.NewNode(NodeType::Text, "#text", Keep(item_, text_, textResolved_));
        n->parent_ = top;
        handler_.OnItem(*top, *n, index_++);
        continue;
      }
      if (end - p < 2) throw NeedMore{};
      if (p[1] == '/') {
        const char* after = ScanEndTag(p, end, top->Name());
        if (containers_.size() == 1) return p;
        EndGroup();
        p = after;
        continue;
      }
      if (p[1] == '!' || p[1] == '?') Refuse("markup other than elements");
      const char* after = ScanStartTag(p, end);
      if (std::find(options_.nestedStreamContainers.begin(), options_.nestedStreamContainers.end(),
                    tagName_) != options_.nestedStreamContainers.end()) {
        // A group of rows: a container of its own, kept beside the item trees.
        CheckDepth(containers_.size());
        Node* group = MakeElement(groups_);
        groupBytes_ += groups_.HeldBytes() - heldBefore_;
        if (groupBytes_ > options_.maxTreeBytes) Refuse("tree bound");
        group->parent_ = top;
        group->container_ = true;
        containers_.push_back(group);
        indexes_.push_back(index_);
        index_ = 0;
        handler_.OnContainerStart(*group);
        if (handler_.EventsFor(*group)) Refuse("events");
        if (empty_) EndGroup();
        p = after;
        continue;
      }
      p = ScanItem(p, end, top);
    }
  }

  const char* committed_ = nullptr;
  // No group of rows is open: the Parser can read on from committed_ inside the table.
  bool AtTableLevel() const { return containers_.size() == 1; }
  std::size_t ItemsHandedOver() const { return index_; }
  // Bytes the nested containers would add to the Parser's outer tree.
  std::size_t groupBytes_ = 0;

private:
  void EndGroup() {
    Node* group = containers_.back();
    containers_.pop_back();
    index_ = indexes_.back();
    indexes_.pop_back();
    handler_.OnContainerEnd(*group);
    // The groups' nodes are needed no longer once none is open.
    if (containers_.size() == 1) groups_.Clear();
  }

  // Elements nest `below` levels under the table (the table's depth is baseDepth_).
  void CheckDepth(std::size_t below) {
    if (baseDepth_ + below > options_.maxDepth) Refuse("depth");
  }
  void CheckHeld(const Document& d) {
    if (d.HeldBytes() > options_.maxTreeBytes) Refuse("tree bound");
  }

  // One element child of a container, with its subtree, handed over whole.
  const char* ScanItem(const char* p, const char* end, Node* container) {
    item_.Clear();
    const char* q = ScanStartTag(p, end);
    Node* root = MakeElement(item_);
    root->parent_ = container;
    CheckDepth(containers_.size());
    CheckHeld(item_);
    if (!empty_) {
      open_.assign(1, root);
      last_.assign(1, nullptr);
      while (!open_.empty()) {
        if (q >= end) throw NeedMore{};
        Node* n;
        if (*q != '<') {
          q = ScanText(q, end);
          n = item_.NewNode(NodeType::Text, "#text", Keep(item_, text_, textResolved_));
        } else {
          if (end - q < 2) throw NeedMore{};
          if (q[1] == '/') {
            q = ScanEndTag(q, end, open_.back()->Name());
            open_.pop_back();
            last_.pop_back();
            continue;
          }
          if (q[1] == '!' || q[1] == '?') Refuse("markup other than elements");
          q = ScanStartTag(q, end);
          CheckDepth(containers_.size() + open_.size());
          n = MakeElement(item_);
        }
        Node* parent = open_.back();
        n->parent_ = parent;
        if (last_.back())
          last_.back()->nextSibling_ = n;
        else
          parent->firstChild_ = n;
        last_.back() = n;
        CheckHeld(item_);
        if (n->IsElement() && !empty_) {
          open_.push_back(n);
          last_.push_back(nullptr);
        }
      }
    }
    handler_.OnItem(*container, *root, index_++);
    return q;
  }

  // The text up to the next '<', references resolved, into text_.
  const char* ScanText(const char* q, const char* end) {
    const char* start = q;
    bool plain = true;
    q = Skip<kPlainText>(q, end);
    while (q < end && *q != '<') {
      const char c = *q;
      if (Is(c, kPlainText)) {
        q = Skip<kPlainText>(q, end);
      } else if (c == '&') {
        plain = false;
        q = DecodeReference(q, end, scratch_);
      } else if (c == ']') {
        if (end - q < 3) throw NeedMore{};
        if (q[1] == ']' && q[2] == '>') Refuse("]]> in text");
        ++q;
      } else if (static_cast<unsigned char>(c) >= 0x80) {
        q = SkipUtf8(q, end);
      } else {
        Refuse("character"); // line ends the parser would normalise, control characters
      }
    }
    if (q >= end) throw NeedMore{};
    const std::size_t length = static_cast<std::size_t>(q - start);
    if (length > options_.maxTextLength) Refuse("text bound");
    textResolved_ = !plain;
    if (plain) {
      text_ = std::string_view(start, length);
    } else {
      // Again, now copying the plain runs between references.
      scratch_.clear();
      for (const char* r = start; r < q;) {
        const char* amp = static_cast<const char*>(std::memchr(r, '&', static_cast<std::size_t>(q - r)));
        if (!amp) amp = q;
        scratch_.append(r, static_cast<std::size_t>(amp - r));
        r = amp < q ? DecodeReference(amp, q, scratch_) : q;
      }
      if (scratch_.size() > options_.maxTextLength) Refuse("text bound");
      text_ = scratch_;
    }
    return q;
  }

  // A start tag at q ('<'): its name into tagName_, its attributes into attrs_ (values
  // resolved), empty_ for "/>". Returns the byte after the tag.
  const char* ScanStartTag(const char* q, const char* end) {
    ++q;
    const char* name = q;
    if (q >= end) throw NeedMore{};
    if (!Is(*q, kNameStart)) Refuse("name");
    q = Skip<kName>(q, end);
    if (q >= end) throw NeedMore{};
    tagName_ = std::string_view(name, static_cast<std::size_t>(q - name));
    attrs_.clear();
    values_.clear();
    for (;;) {
      bool space = false;
      while (q < end && Is(*q, kSpace))
        ++q, space = true;
      if (q >= end) throw NeedMore{};
      if (*q == '>') {
        empty_ = false;
        return q + 1;
      }
      if (*q == '/') {
        if (end - q < 2) throw NeedMore{};
        if (q[1] != '>') Refuse("tag");
        empty_ = true;
        return q + 2;
      }
      if (!space || !Is(*q, kNameStart)) Refuse("attribute");
      const char* an = q;
      q = Skip<kName>(q, end);
      // Filled where it stays: a copy pushed afterwards cost more than scanning the attribute.
      PendingAttribute& a = attrs_.emplace_back();
      a.name = std::string_view(an, static_cast<std::size_t>(q - an));
      while (q < end && Is(*q, kSpace))
        ++q;
      if (q >= end) throw NeedMore{};
      if (*q != '=') Refuse("attribute");
      ++q;
      while (q < end && Is(*q, kSpace))
        ++q;
      if (q >= end) throw NeedMore{};
      const char quote = *q;
      if (quote != '"' && quote != '\'') Refuse("attribute");
      const char* v = ++q;
      bool plain = true;
      for (;;) {
        q = Skip<kPlainValue>(q, end);
        if (q >= end) throw NeedMore{};
        const char c = *q;
        if (c == quote) break;
        if (c == '"' || c == '\'') {
          ++q;
        } else if (c == '&') {
          plain = false;
          std::string ignored;
          q = DecodeReference(q, end, ignored);
        } else if (c == '\t' || c == '\n') {
          plain = false; // becomes a space
          ++q;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
          q = SkipUtf8(q, end);
        } else {
          Refuse("character"); // '<', carriage returns, control characters
        }
      }
      if (plain) {
        a.value = std::string_view(v, static_cast<std::size_t>(q - v));
      } else {
        a.offset = values_.size();
        for (const char* r = v; r < q;) {
          if (*r == '&') {
            r = DecodeReference(r, q, values_);
          } else {
            values_ += *r == '\t' || *r == '\n' ? ' ' : *r;
            ++r;
          }
        }
        a.length = values_.size() - a.offset;
        a.decoded = true;
      }
      ++q;
      if (attrs_.size() > 64) Refuse("attributes");
      for (std::size_t i = 0; i + 1 < attrs_.size(); ++i)
        if (attrs_[i].name == a.name) Refuse("duplicate attribute");
    }
  }

  // An end tag at q ("</") that must close name; returns the byte after it.
  const char* ScanEndTag(const char* q, const char* end, std::string_view name) {
    q += 2;
    if (end - q < static_cast<std::ptrdiff_t>(name.size()) + 1) throw NeedMore{};
    if (std::string_view(q, name.size()) != name) Refuse("end tag");
    q += name.size();
    while (q < end && Is(*q, kSpace))
      ++q;
    if (q >= end) throw NeedMore{};
    if (*q != '>') Refuse("end tag");
    return q + 1;
  }

  // Names and texts of an item point into the scanned bytes, which stay as they are until the
  // item has been handed over, instead of into copies; they count as held all the same, as the
  // Parser's copies do. What persists beyond (row groups) or was resolved is copied.
  std::string_view Keep(Document& d, std::string_view text, bool copy) {
    if (copy) return d.Store(text);
    if (text.empty()) return {};
    d.held_ += text.size();
    return text;
  }

  // The element of the last start tag, built in d as the Parser builds it.
  Node* MakeElement(Document& d) {
    const bool copy = &d != &item_;
    heldBefore_ = d.HeldBytes();
    Node* el = d.NewNode(NodeType::Element, Keep(d, tagName_, copy), {});
    if (!attrs_.empty()) {
      Attribute* a = d.NewAttributes(attrs_.size());
      for (std::size_t i = 0; i < attrs_.size(); ++i) {
        const PendingAttribute& p = attrs_[i];
        a[i].name = Keep(d, p.name, copy);
        a[i].value = p.decoded ? d.Store(std::string_view(values_).substr(p.offset, p.length))
                               : Keep(d, p.value, copy);
      }
      el->attributes_ = a;
      el->attributeCount_ = static_cast<std::uint32_t>(attrs_.size());
    }
    return el;
  }

  struct PendingAttribute {
    std::string_view name;
    std::string_view value; // when not decoded
    std::size_t offset = 0, length = 0;
    bool decoded = false;
  };

  const ParseOptions& options_;
  StreamHandler& handler_;
  Document item_, groups_;
  std::vector<Node*> containers_, open_, last_;
  std::vector<std::size_t> indexes_;
  std::size_t index_ = 0;
  std::size_t baseDepth_ = 0;
  std::size_t heldBefore_ = 0;
  std::string_view tagName_;
  std::vector<PendingAttribute> attrs_;
  std::string values_;
  bool empty_ = false;
  std::string_view text_;
  bool textResolved_ = false; // text_ lies in scratch_
  std::string scratch_;
};

namespace {

bool StartsWith(const char* p, const char* end, std::string_view s) {
  return static_cast<std::size_t>(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// Whether the document starts in UTF-8 without a document type declaration before its first
// element can be told: a BOM, an XML declaration naming UTF-8 or none.
bool PlainUtf8Start(std::string_view head) {
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  if (head.substr(0, 5) != "<?xml") return !head.empty() && head[0] == '<';
  const std::size_t close = head.find("?>");
  if (close == std::string_view::npos) return false;
  std::string_view decl = head.substr(0, close);
  const std::size_t enc = decl.find("encoding");
  if (enc == std::string_view::npos) return true;
  std::string_view rest = decl.substr(enc + 8);
  const std::size_t q = rest.find_first_of("\"'");
  if (q == std::string_view::npos) return false;
  std::string value(rest.substr(q + 1, 5));
  for (char& c : value)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value == "utf-8" && rest.size() > q + 6 && rest[q + 6] == rest[q];
}

} // namespace

Document ParseQuick(const ParseOptions& options, StreamHandler& handler,
                    const std::function<std::size_t(char*, std::size_t)>& read, bool goOn) {
  // Pieces of the size the reader's parser-alone path reads, so that both meet a damaged
  // package's error at the same point.
  constexpr std::size_t kPiece = std::size_t(1) << 18;
  Proxy proxy(handler);
  Parser parser(options, &proxy);
  QuickScanner scanner(options, handler);
  std::string buf(2 * kPiece, '\0');
  std::size_t pos = 0, len = 0; // bytes [pos, len) are neither parsed nor scanned yet
  bool eof = false;
  bool readFailed = false;
  auto fill = [&] {
    if (eof) return false;
    // The parser alone may meet an error in the bytes read before the failed read first.
    if (readFailed) Refuse("read error");
    std::memmove(buf.data(), buf.data() + pos, len - pos);
    len -= pos;
    pos = 0;
    // A unit (a row, a long text) that did not fit is scanned again from its start after
    // the fill: asking for at least as much as is buffered already keeps those rescans
    // linear in the unit's length instead of quadratic. The reader may hand out less than
    // asked for per call, so the piece is read until it is full.
    const std::size_t want = std::max(kPiece, len);
    if (buf.size() - len < want) buf.resize(std::max(buf.size() * 2, len + want));
    std::size_t got = 0;
    while (got < want) {
      std::size_t n;
      try {
        n = read(buf.data() + len + got, want - got);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (...) {
        if (got == 0) Refuse("read error");
        readFailed = true; // the bytes read before it are scanned first
        break;
      }
      if (n == 0) {
        eof = true;
        break;
      }
      got += n;
    }
    len += got;
    return true;
  };
  auto feed = [&](std::size_t to) {
    if (to <= pos) return;
    try {
      parser.Feed(std::string_view(buf.data() + pos, to - pos));
    } catch (const EXmlError&) {
      Refuse("the parser's error"); // its position would not count the scanned content
    }
    pos = to;
  };

  // The Parser alone reads everything from pos on.
  auto parseRest = [&] {
    do
      feed(len);
    while (fill());
  };

  while (len < 64 && fill()) {
  }
  bool direct = false;
  if (!PlainUtf8Start(std::string_view(buf.data(), len))) {
    if (!goOn) Refuse("encoding");
    direct = true;
    parseRest();
  }

  std::size_t tables = 0;
  std::size_t q = pos; // the look-out for the next table start, outside every container
  while (!direct) {
    const char* b = buf.data();
    const char* e = b + len;
    const char* lt = static_cast<const char*>(std::memchr(b + q, '<', len - q));
    if (!lt) {
      feed(len);
      if (!fill()) break;
      q = pos;
      continue;
    }
    // What follows the '<' up to the end of its construct; when it is not all there yet, the
    // bytes before it go to the parser and more are read.
    const char* close = nullptr;
    bool table = false;
    if (e - lt < 12 && !eof) {
      close = nullptr;
    } else if (StartsWith(lt, e, "<!--")) {
      const char* f = std::search(lt + 4, e, EndComment.begin(), EndComment.end());
      close = f == e ? nullptr : f + 3;
    } else if (StartsWith(lt, e, "<![CDATA[")) {
      const char* f = std::search(lt + 9, e, EndCdata.begin(), EndCdata.end());
      close = f == e ? nullptr : f + 3;
    } else if (StartsWith(lt, e, "<?")) {
      const char* f = std::search(lt + 2, e, EndInstruction.begin(), EndInstruction.end());
      close = f == e ? nullptr : f + 2;
    } else if (StartsWith(lt, e, "<!")) {
      if (!goOn) Refuse("document type declaration");
      // Its entities and defaults are the Parser's alone, from here to the end.
      direct = true;
      parseRest();
      break;
    } else {
      // A tag: up to the '>' outside quotes.
      char quote = 0;
      for (const char* r = lt + 1; r < e; ++r) {
        if (quote) {
          if (*r == quote) quote = 0;
        } else if (*r == '"' || *r == '\'') {
          quote = *r;
        } else if (*r == '>') {
          close = r + 1;
          break;
        }
      }
      // A start tag of a table with content (an empty one goes to the parser whole).
      constexpr std::string_view kTable = "<table:table";
      table = close && StartsWith(lt, e, kTable) &&
              (lt[kTable.size()] == '>' || Is(lt[kTable.size()], kSpace)) && close[-2] != '/';
    }
    if (!close) {
      if (eof) {
        feed(len);
        break;
      }
      feed(static_cast<std::size_t>(lt - b));
      fill();
      q = pos;
      continue;
    }
    q = static_cast<std::size_t>(close - b);
    if (!table) continue;

    // A table's start tag: the parser reads it (and gives the handler the container) ...
    proxy.open_ = false;
    feed(q);
    if (!proxy.open_ || proxy.last_->Name() != "table:table" || proxy.events_) Refuse("container");
    std::size_t depth = 0;
    for (const Node* n = proxy.last_; n && n->Type() == NodeType::Element; n = n->Parent())
      ++depth;
    // ... and its content is scanned here, up to its end tag, which goes to the parser again.
    scanner.Begin(const_cast<Node*>(proxy.last_), depth);
    for (;;) {
      try {
        const char* endTag = scanner.Scan(buf.data() + pos, buf.data() + len);
        pos = static_cast<std::size_t>(endTag - buf.data());
        break;
      } catch (const NeedMore&) {
        pos = static_cast<std::size_t>(scanner.committed_ - buf.data());
        if (!fill()) Refuse("end of text inside a table");
      } catch (const QuickScanRefused&) {
        if (!goOn || !scanner.AtTableLevel()) throw;
        // Nothing of the unit at committed_ was handed over, and the Parser stands right after
        // the table's start tag with every item before it complete: it reads on from there.
        pos = static_cast<std::size_t>(scanner.committed_ - buf.data());
        proxy.resumed_ = proxy.last_;
        proxy.skipped_ = scanner.ItemsHandedOver();
        direct = true;
        break;
      }
    }
    if (direct) {
      parseRest();
      break;
    }
    q = pos;
    ++tables;
    if (parser.Current().HeldBytes() + scanner.groupBytes_ > options.maxTreeBytes) Refuse("tree bound");
  }
  Document doc;
  try {
    doc = parser.Finish();
  } catch (const EXmlError&) {
    Refuse("the parser's error");
  }
  if (doc.HeldBytes() + scanner.groupBytes_ > options.maxTreeBytes) Refuse("tree bound");
  (void)tables;
  return doc;
}

} // namespace platform::xml
