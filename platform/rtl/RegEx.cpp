// Wraps PCRE2 with 8-bit code units. The constructor compiles the pattern, tries JIT compilation
// and builds a match context whose limits make runaway matches fail; Impl owns these PCRE2 objects
// and frees them. Every match runs through Match: MatchAll calls it repeatedly, and Replace builds
// its output from MatchAll's results. Cached keeps compiled expressions per thread, so a repeated
// pattern is compiled only once.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/rtl/RegEx.h"

#include "platform/rtl/Exception.h"

#include <list>
#include <pcre2.h>
#include <unordered_map>

namespace platform::rtl {

namespace {
// These limits are set on the match context and bound the work of one pcre2_match call; exceeding
// either one makes Match raise.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;
} // namespace

const std::string& RegExMatch::operator[](std::size_t i) const {
  static const std::string empty;
  return i < groups.size() ? groups[i].text : empty;
}

struct RegEx::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_context* mctx = nullptr;
  pcre2_jit_stack* jitStack = nullptr;
  bool utf = true;
  ~Impl() {
    if (mctx) pcre2_match_context_free(mctx);
    if (jitStack) pcre2_jit_stack_free(jitStack);
    if (code) pcre2_code_free(code);
  }
};

RegEx::RegEx(std::string_view pattern, unsigned options)
    : impl_(std::make_unique<Impl>()), pattern_(pattern) {
  // PCRE2_MATCH_INVALID_UTF lets subjects that are not valid UTF-8 be searched instead of
  // rejected; invalid sequences simply never match a character.
  uint32_t opts = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (options & IgnoreCase) opts |= PCRE2_CASELESS;
  if (options & MultiLine) opts |= PCRE2_MULTILINE;
  if (options & DotAll) opts |= PCRE2_DOTALL;
  int err = 0;
  PCRE2_SIZE errOffset = 0;
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), opts, &err,
                              &errOffset, nullptr);
  if (!impl_->code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    throw Exception("Invalid regular expression \"" + std::string(pattern) + "\" at offset " +
                    std::to_string(errOffset) + ": " + reinterpret_cast<const char*>(buf));
  }
  impl_->mctx = pcre2_match_context_create(nullptr);
  if (!impl_->mctx) throw std::bad_alloc();
  pcre2_set_match_limit(impl_->mctx, kMatchLimit);
  pcre2_set_depth_limit(impl_->mctx, kDepthLimit);
  // pcre2_jit_compile returns 0 on success; when it fails, the compiled code is still used through
  // the interpreter. The JIT stack starts at 32 KiB and may grow to 1 MiB, and it is assigned only
  // when it was created.
  if (pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE) == 0) {
    impl_->jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
    if (impl_->jitStack) pcre2_jit_stack_assign(impl_->mctx, nullptr, impl_->jitStack);
  }
}

RegEx::~RegEx() = default;
RegEx::RegEx(RegEx&&) noexcept = default;
RegEx& RegEx::operator=(RegEx&&) noexcept = default;

std::size_t RegEx::GroupCount() const {
  uint32_t n = 0;
  pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &n);
  return n;
}

RegExMatch RegEx::Match(std::string_view subject, std::size_t offset) const {
  RegExMatch m;
  if (offset > subject.size()) return m;
  // The match data is sized from the pattern, so the ovector has room for every group.
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
  if (!md) throw std::bad_alloc();
  int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), offset, 0,
                       md, impl_->mctx);
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
      rc == PCRE2_ERROR_HEAPLIMIT) {
    pcre2_match_data_free(md);
    throw Exception("Regular expression \"" + pattern_ + "\" is too complex for this text");
  }
  if (rc == PCRE2_ERROR_NOMEMORY) {
    pcre2_match_data_free(md);
    throw std::bad_alloc();
  }
  // Other negative codes, PCRE2_ERROR_NOMATCH among them, leave m unmatched. rc is one more than
  // the highest group that was set, so later groups stay unfound; for "(a)|(b)" on "b", rc is 3
  // and group 1 is skipped as PCRE2_UNSET.
  if (rc > 0) {
    m.matched = true;
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    std::size_t n = GroupCount() + 1;
    m.groups.resize(n);
    for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(rc); ++i) {
      if (ov[2 * i] == PCRE2_UNSET) continue;
      m.groups[i].found = true;
      m.groups[i].offset = ov[2 * i];
      m.groups[i].text.assign(subject.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
    }
  }
  pcre2_match_data_free(md);
  return m;
}

std::vector<RegExMatch> RegEx::MatchAll(std::string_view subject) const {
  std::vector<RegExMatch> all;
  std::size_t pos = 0;
  // pos may equal the subject size, so an empty match at the very end is found too; "x*" on "ab"
  // yields empty matches at 0, 1 and 2.
  while (pos <= subject.size()) {
    RegExMatch m = Match(subject, pos);
    if (!m.matched) break;
    std::size_t start = m.groups[0].offset;
    std::size_t end = start + m.groups[0].text.size();
    all.push_back(std::move(m));
    if (end > start) {
      pos = end;
    } else {
      // Step over one whole UTF-8 character after an empty match.
      pos = end + 1;
      // A byte of the form 10xxxxxx continues a character, so stopping on a lead byte keeps the
      // next search from starting inside a character.
      while (pos < subject.size() && (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80)
        ++pos;
    }
  }
  return all;
}

std::string RegEx::Replace(std::string_view subject, std::string_view replacement) const {
  std::string out;
  std::size_t last = 0;
  for (const RegExMatch& m : MatchAll(subject)) {
    std::size_t start = m.groups[0].offset;
    out.append(subject.substr(last, start - last));
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      char c = replacement[i];
      // Only one digit follows "$", so "$12" means group 1 followed by "2". A group absent from
      // the match inserts empty text, and any other "$" is copied as it is.
      if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] >= '0' && replacement[i + 1] <= '9') {
        out += m[static_cast<std::size_t>(replacement[++i] - '0')];
      } else {
        out += c;
      }
    }
    last = start + m.groups[0].text.size();
  }
  out.append(subject.substr(last));
  return out;
}

const RegEx& RegEx::Cached(std::string_view pattern, unsigned options) {
  // A small most-recently-used cache; patterns come from code, so few distinct ones exist.
  constexpr std::size_t kMax = 64;
  struct Cache {
    std::list<RegEx> order;
    std::unordered_map<std::string, std::list<RegEx>::iterator> index;
  };
  thread_local Cache cache;
  // The options are part of the key, so "a" with IgnoreCase ("1:a") and "a" without it ("0:a") are
  // compiled separately.
  std::string key = std::to_string(options) + ":" + std::string(pattern);
  auto it = cache.index.find(key);
  if (it != cache.index.end()) {
    // splice relinks the node without copying it, so the iterators held in index stay valid.
    cache.order.splice(cache.order.begin(), cache.order, it->second);
    return *it->second;
  }
  cache.order.emplace_front(pattern, options);
  cache.index.emplace(key, cache.order.begin());
  // Past 64 entries the least recently used one, at the back, is dropped; index is searched by
  // node address because the list holds no keys.
  if (cache.order.size() > kMax) {
    const RegEx& old = cache.order.back();
    // Find the key of the evicted expression.
    for (auto k = cache.index.begin(); k != cache.index.end(); ++k)
      if (&*k->second == &old) {
        cache.index.erase(k);
        break;
      }
    cache.order.pop_back();
  }
  return cache.order.front();
}

} // namespace platform::rtl
