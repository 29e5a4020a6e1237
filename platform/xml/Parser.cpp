#include "platform/xml/Parser.h"

#include "platform/encoding/TextConverter.h"
#include "platform/xml/ContentReader.h"
#include "platform/xml/XmlError.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <exception>
// The system expat is built with DTD support; this exposes its entity-amplification limits.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

namespace platform::xml {

// Holds the expat parser and the tree under construction. Expat is C: no exception may
// cross it, so every callback catches, stops the parser, and the exception is raised again
// once XML_Parse has returned.
class ParserCore {
public:
  ParserCore(const ParseOptions& options, StreamHandler* handler)
      : options_(options), handler_(options.streamContainers.empty() ? nullptr : handler) {
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &StartElement, &EndElement);
    XML_SetCharacterDataHandler(parser_, &CharacterData);
    XML_SetCdataSectionHandler(parser_, &StartCdata, &EndCdata);
    XML_SetCommentHandler(parser_, &Comment);
    XML_SetSkippedEntityHandler(parser_, &SkippedEntity);
    XML_SetExternalEntityRefHandler(parser_, &ExternalEntityRef);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(parser_, &UnknownEncoding, nullptr);
    XML_SetXmlDeclHandler(parser_, &XmlDecl);
    XML_SetStartDoctypeDeclHandler(parser_, &StartDoctype);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, options_.maxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, options_.amplificationThreshold);
    options_.maxTextLength = std::min<std::size_t>(options_.maxTextLength, 0xffffffffu);
    current_ = doc_.root_;
    lastChildren_.push_back(nullptr);
    // The own reader takes over only where a container may be read as events.
    if (handler_) {
      mode_ = Mode::Scanning;
      for (const std::string& name : options_.streamContainers)
        longestName_ = std::max(longestName_, name.size());
    }
  }

  ~ParserCore() { XML_ParserFree(parser_); }

  void CheckUsable() {
    if (finished_) throw EXmlError("the parser was used after the end of its text", 0, 0);
    if (error_) std::rethrow_exception(error_);
  }

  void Feed(const char* data, std::size_t size, bool final) {
    CheckUsable();
    while (mode_ != Mode::Direct && size > 0) {
      const std::size_t n = std::min<std::size_t>(size, kInputPiece);
      std::memcpy(Room(n), data, n);
      Pump(n, false);
      data += n;
      size -= n;
    }
    if (mode_ != Mode::Direct) {
      if (final) Pump(0, true);
    } else {
      ParseWithExpat(data, size, final);
    }
    if (final) finished_ = true;
  }

  char* Buffer(std::size_t size) {
    CheckUsable();
    if (size > std::size_t(INT_MAX)) size = INT_MAX;
    if (mode_ != Mode::Direct) return Room(size);
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(size));
    if (!buffer) {
      if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
      RaiseParseError();
    }
    return static_cast<char*>(buffer);
  }

  void FeedBuffer(std::size_t n) {
    CheckUsable();
    n = std::min<std::size_t>(n, INT_MAX);
    if (mode_ != Mode::Direct) {
      Pump(n, false);
      return;
    }
    if (XML_ParseBuffer(parser_, static_cast<int>(n), XML_FALSE) != XML_STATUS_OK) RaiseParseError();
    fed_ += n;
  }

  Document doc_;
  bool finished_ = false;

private:
  void RaiseParseError() {
    if (!error_) {
      XML_Error code = XML_GetErrorCode(parser_);
      const XML_LChar* text = XML_ErrorString(code);
      const Position at = Where();
      error_ = std::make_exception_ptr(EXmlError(text ? text : "unknown parse error", at.line, at.column));
    }
    std::rethrow_exception(error_);
  }

  [[noreturn]] void Raise(const std::string& reason) {
    const Position at = Where();
    throw EXmlError(reason, at.line, at.column);
  }

  struct Position {
    std::uint64_t line, column; // 1-based
  };
  // Expat's position, counting the text that the own reader read in its place.
  Position Where() const {
    std::uint64_t line = XML_GetCurrentLineNumber(parser_), column = XML_GetCurrentColumnNumber(parser_);
    if (shifted_) {
      if (line == resumeLine_)
        column = skipped_.lines ? column - resumeColumn_ + skipped_.column : column + skipped_.column;
      line += skipped_.lines;
    }
    return {line, column + 1};
  }

  // Lines and characters of a text, to carry a position over it.
  struct Span {
    std::uint64_t lines = 0;
    std::uint64_t column = 0; // characters after the last line feed (or in all, without one)
    void Over(const char* p, std::size_t n) {
      const char* end = p + n;
      const char* last = nullptr;
      for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', std::size_t(end - q))));
           ++q) {
        ++lines;
        last = q;
      }
      if (last) {
        column = 0;
        p = last + 1;
      }
      // Expat counts characters, not bytes: continuation bytes do not count.
      std::uint64_t chars = 0;
      for (const char* q = p; q < end; ++q)
        chars += (static_cast<unsigned char>(*q) & 0xC0) != 0x80;
      column += chars;
    }
  };

  template <class F> static void Guard(void* userData, F&& f) {
    auto* self = static_cast<ParserCore*>(userData);
    if (self->error_) return;
    try {
      f(*self);
    } catch (...) {
      self->error_ = std::current_exception();
      XML_StopParser(self->parser_, XML_FALSE);
    }
  }

  static bool Listed(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  void StartContainer(Node* el) {
    el->container_ = true;
    itemIndexes_.push_back(itemIndex_);
    itemIndex_ = 0;
    Enter(el);
    handler_->OnContainerStart(*el);
    events_ = handler_->EventsFor(*el);
    eventDepth_ = 0;
    containerSeen_ = true;
    if (events_ && mode_ == Mode::Scanning) {
      // Where the start tag ends: the own reader takes over there if expat stops there.
      tagEnd_ = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser_)) +
                static_cast<std::uint64_t>(XML_GetCurrentByteCount(parser_));
      tagLine_ = XML_GetCurrentLineNumber(parser_);
      tagColumn_ = XML_GetCurrentColumnNumber(parser_);
      containerName_ = el->Name();
      containerDepth_ = depth_;
      containerEvents_ = events_;
    }
  }

  void OnStart(const XML_Char* name, const XML_Char** atts) {
    FlushText();
    if (++depth_ > options_.maxDepth)
      Raise("elements nested deeper than " + std::to_string(options_.maxDepth) + " levels");
    if (events_) {
      ++eventDepth_;
      events_->OnStartElement(name, atts);
      return;
    }
    Node* el;
    const bool inContainer = !inItem_ && current_->container_;
    if (inContainer && !Listed(options_.nestedStreamContainers, name)) {
      item_.Clear();
      el = item_.NewElement(name, atts);
      el->parent_ = current_;
      itemRoot_ = el;
      inItem_ = true;
      CheckHeld(item_);
    } else if (inItem_) {
      el = item_.NewElement(name, atts);
      Append(el);
      CheckHeld(item_);
    } else {
      // A container, nested or not, stays in the outer tree (without its items) so that its
      // attributes stay readable.
      el = doc_.NewElement(name, atts);
      Append(el);
      CheckHeld(doc_);
      if (inContainer || (handler_ && Listed(options_.streamContainers, name))) {
        StartContainer(el);
        return;
      }
    }
    Enter(el);
  }

  void Append(Node* child) {
    child->parent_ = current_;
    Node*& last = lastChildren_.back();
    if (last)
      last->nextSibling_ = child;
    else
      current_->firstChild_ = child;
    last = child;
  }

  void Enter(Node* el) {
    current_ = el;
    lastChildren_.push_back(nullptr);
  }

  void OnEnd() {
    FlushText();
    --depth_;
    if (eventDepth_ > 0) {
      --eventDepth_;
      events_->OnEndElement();
      return;
    }
    lastChildren_.pop_back();
    Node* el = current_;
    current_ = el->parent_;
    if (inItem_) {
      if (el == itemRoot_) {
        inItem_ = false;
        itemRoot_ = nullptr;
        handler_->OnItem(*current_, *el, itemIndex_++);
      }
    } else if (el->container_) {
      events_ = nullptr; // no container lies inside one read as events
      itemIndex_ = itemIndexes_.back();
      itemIndexes_.pop_back();
      handler_->OnContainerEnd(*el);
    }
  }

  // Adds a node without children (text, CDATA, comment) at the current place.
  void AddLeaf(NodeType type, std::string_view name, std::string_view value) {
    if (value.size() > options_.maxTextLength)
      Raise("text longer than " + std::to_string(options_.maxTextLength) + " bytes");
    if (events_) {
      events_->OnLeaf(type, value);
      return;
    }
    if (!inItem_ && current_->container_) {
      item_.Clear();
      Node* n = item_.NewNode(type, name, item_.Store(value));
      n->parent_ = current_;
      handler_->OnItem(*current_, *n, itemIndex_++);
      return;
    }
    Document& d = inItem_ ? item_ : doc_;
    Append(d.NewNode(type, name, d.Store(value)));
    CheckHeld(d);
  }

  void CheckHeld(const Document& d) {
    if (d.HeldBytes() > options_.maxTreeBytes)
      Raise(std::string(&d == &doc_ ? "the document" : "one item") + " holds more than " +
            std::to_string(options_.maxTreeBytes) + " bytes");
  }

  void FlushText() {
    if (!hasText_) return;
    hasText_ = false;
    if (textIsCdata_)
      AddLeaf(NodeType::CData, "#cdata-section", text_);
    else
      AddLeaf(NodeType::Text, "#text", text_);
    text_.clear();
  }

  static void XMLCALL StartElement(void* ud, const XML_Char* name, const XML_Char** atts) {
    Guard(ud, [&](ParserCore& p) { p.OnStart(name, atts); });
  }
  static void XMLCALL EndElement(void* ud, const XML_Char*) {
    Guard(ud, [&](ParserCore& p) { p.OnEnd(); });
  }
  static void XMLCALL CharacterData(void* ud, const XML_Char* s, int len) {
    Guard(ud, [&](ParserCore& p) {
      if (!p.hasText_) {
        p.hasText_ = true;
        p.textIsCdata_ = false;
      }
      if (p.text_.size() + static_cast<std::size_t>(len) > p.options_.maxTextLength)
        p.Raise("text longer than " + std::to_string(p.options_.maxTextLength) + " bytes");
      p.text_.append(s, static_cast<std::size_t>(len));
    });
  }
  static void XMLCALL StartCdata(void* ud) {
    Guard(ud, [&](ParserCore& p) {
      p.FlushText();
      // An empty section still gives its node.
      p.hasText_ = true;
      p.textIsCdata_ = true;
    });
  }
  static void XMLCALL EndCdata(void* ud) {
    Guard(ud, [&](ParserCore& p) { p.FlushText(); });
  }
  static void XMLCALL Comment(void* ud, const XML_Char* data) {
    Guard(ud, [&](ParserCore& p) {
      p.FlushText();
      p.AddLeaf(NodeType::Comment, "#comment", data);
    });
  }
  static void XMLCALL SkippedEntity(void* ud, const XML_Char* name, int) {
    // Only happens for entities that an external DTD would have declared; we never load one,
    // and dropping the reference would silently lose text.
    Guard(ud,
          [&](ParserCore& p) { p.Raise(std::string("reference to undeclared entity \"") + name + "\""); });
  }
  // Expat itself reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII; the single-byte code pages
  // of the text-encoding layer (windows-1252, ...) are added here.
  static int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
    std::array<std::int32_t, 256> map;
    try {
      if (!platform::encoding::SingleByteCodePoints(name, map)) return XML_STATUS_ERROR;
    } catch (const std::exception&) {
      return XML_STATUS_ERROR;
    }
    for (int b = 0; b < 256; ++b)
      info->map[b] = map[b];
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
  }
  static int XMLCALL ExternalEntityRef(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                       const XML_Char*) {
    return XML_STATUS_ERROR; // external entities are never loaded
  }

  // ---- the own reader ------------------------------------------------------------------------
  // While a container read as events may still come (Scanning), the text passes through a
  // buffer of ours on its way to expat, and expat gets it only up to the end of a start tag
  // that could be such a container's. When expat reports that container there, its content
  // is read here (Taken) until the container's end tag, which with the rest of the text goes
  // to expat again (Direct). Whatever the own reader does not read goes to expat from the item
  // where it stopped, so expat reads the same text as without it, only with fewer events.
  enum class Mode { Direct, Scanning, Taken };
  static constexpr std::size_t kInputPiece = std::size_t(1) << 16;
  // A start tag this long is not looked for further; an item this long is left to expat.
  static constexpr std::size_t kLongestTag = std::size_t(1) << 20;
  static constexpr std::size_t kLongestItem = std::size_t(16) << 20;

  char* Room(std::size_t size) {
    if (inBegin_ > 0 && (inBegin_ == inEnd_ || inCapacity_ - inEnd_ < size)) {
      std::memmove(in_.get(), in_.get() + inBegin_, inEnd_ - inBegin_);
      inEnd_ -= inBegin_;
      inBegin_ = 0;
    }
    if (inCapacity_ - inEnd_ < size) {
      std::size_t capacity = std::max({inCapacity_ * 2, inEnd_ + size, kInputPiece});
      std::unique_ptr<char[]> grown(new char[capacity]); // not cleared: it is written before it is read
      if (inEnd_) std::memcpy(grown.get(), in_.get(), inEnd_);
      in_ = std::move(grown);
      inCapacity_ = capacity;
    }
    return in_.get() + inEnd_;
  }

  void ParseWithExpat(const char* data, std::size_t size, bool final) {
    // XML_Parse takes an int length.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    do {
      std::size_t n = std::min(size, kPiece);
      bool last = final && n == size;
      if (XML_Parse(parser_, data, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        RaiseParseError();
      fed_ += n;
      data += n;
      size -= n;
    } while (size > 0);
  }

  // Gives expat the buffered text up to at.
  void ToExpat(std::size_t at, bool final) {
    const std::size_t from = inBegin_;
    inBegin_ = at;
    ParseWithExpat(in_.get() + from, at - from, final);
  }

  // Expat settles the document's encoding on its first piece of text, and a single byte tells
  // it less than two do ("\n\0" is UTF-16): the first piece the scan hands over holds at least
  // two bytes, so that expat reads the text as it would have read it unscanned.
  void ScannedToExpat(std::size_t at) {
    if (fed_ == 0 && at - inBegin_ < 2) return;
    ToExpat(at, false);
  }

  // Everything buffered goes to expat, and so does all text from now on.
  void EndOwnReading(bool final) {
    mode_ = Mode::Direct;
    ToExpat(inEnd_, final);
    in_.reset();
    inBegin_ = inEnd_ = inCapacity_ = 0;
  }

  // Whether the text may be read by the own reader at all: UTF-8, and no document type
  // declaration (whose entities and default attributes only expat knows).
  bool OwnReadingAllowed() const {
    if (doctype_ || error_) return false;
    if (encoding_.empty()) return true;
    std::string e;
    for (char c : encoding_)
      e += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return e == "utf-8" || e == "utf8";
  }

  // The start of a tag named like a streamed container in [from, inEnd_), or npos.
  std::size_t FindContainerTag(std::size_t from) const {
    const char* base = in_.get();
    for (std::size_t at = from; at < inEnd_;) {
      const void* lt = std::memchr(base + at, '<', inEnd_ - at);
      if (!lt) return std::string::npos;
      at = std::size_t(static_cast<const char*>(lt) - base);
      const std::size_t left = inEnd_ - at - 1;
      for (const std::string& name : options_.streamContainers) {
        // A name cut off by the end of the text may still be one.
        if (left <= name.size()) {
          if (std::memcmp(base + at + 1, name.data(), left) == 0) return at;
          continue;
        }
        const char after = base[at + 1 + name.size()];
        if (std::memcmp(base + at + 1, name.data(), name.size()) == 0 &&
            (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\n' || after == '\r'))
          return at;
      }
      ++at;
    }
    return std::string::npos;
  }

  // The '>' that ends the tag starting at at (outside quoted values), or npos.
  std::size_t TagEnd(std::size_t at) const {
    const char* base = in_.get();
    char quote = 0;
    for (std::size_t i = at + 1; i < inEnd_; ++i) {
      const char c = base[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return i;
      }
    }
    return std::string::npos;
  }

  // Takes in n more bytes written at Room() and reads as far as they allow.
  void Pump(std::size_t n, bool final) {
    inEnd_ += n;
    try {
      if (mode_ == Mode::Scanning) Scan(final);
      if (mode_ == Mode::Taken) ReadOwn(final);
    } catch (...) {
      if (!error_) error_ = std::current_exception();
      throw;
    }
  }

  void Scan(bool final) {
    while (mode_ == Mode::Scanning) {
      if (!OwnReadingAllowed() || containerSeen_) {
        EndOwnReading(final);
        return;
      }
      const std::size_t tag = FindContainerTag(inBegin_);
      if (tag == std::string::npos) {
        // Keep back only what could begin a container's tag.
        std::size_t keep = std::min(inEnd_ - inBegin_, longestName_ + 1);
        if (final) {
          ToExpat(inEnd_, true);
        } else {
          ScannedToExpat(inEnd_ - keep);
        }
        return;
      }
      const std::size_t close = TagEnd(tag);
      if (close == std::string::npos) {
        ScannedToExpat(tag);
        if (final || inEnd_ - inBegin_ > kLongestTag) EndOwnReading(final);
        return;
      }
      ToExpat(close + 1, false);
      if (!containerEvents_ || events_ != containerEvents_ || eventDepth_ != 0 || tagEnd_ != fed_) continue;
      // Expat stopped right after the container's start tag: from here on the text is ours,
      // unless what expat read with it (a declaration) rules that out.
      const char* t = in_.get() + tag;
      const std::size_t size = close + 1 - tag;
      if (!OwnReadingAllowed() || std::memchr(t, '\r', size)) {
        EndOwnReading(final);
        return;
      }
      Span tagSpan;
      tagSpan.Over(t, size);
      resumeLine_ = tagLine_ + tagSpan.lines;
      resumeColumn_ = tagSpan.lines ? tagSpan.column : tagColumn_ + tagSpan.column;
      mode_ = Mode::Taken;
    }
  }

  void ReadOwn(bool final) {
    const char* base = in_.get();
    const char* end = base + inEnd_;
    const unsigned depthLeft = options_.maxDepth > containerDepth_ ? options_.maxDepth - containerDepth_ : 0;
    std::size_t at = inBegin_;
    bool handBack = false;
    while (at < inEnd_) {
      const char* next = nullptr;
      const ContentReader::Result r =
          reader_.Read(base + at, end, containerName_, depthLeft, options_.maxTextLength, &next);
      if (r == ContentReader::Result::Item) {
        reader_.Dispatch(*containerEvents_);
        at = std::size_t(next - base);
        continue;
      }
      if (r == ContentReader::Result::More && !final && inEnd_ - at <= kLongestItem) break;
      handBack = true; // the container's end, or what expat must read
      break;
    }
    skipped_.Over(base + inBegin_, at - inBegin_);
    inBegin_ = at;
    if (handBack || final) {
      shifted_ = true;
      EndOwnReading(final);
    }
  }

  static void XMLCALL XmlDecl(void* ud, const XML_Char*, const XML_Char* encoding, int) {
    auto* self = static_cast<ParserCore*>(ud);
    self->encoding_ = encoding ? encoding : "";
  }
  static void XMLCALL StartDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<ParserCore*>(ud)->doctype_ = true;
  }

  ParseOptions options_;
  StreamHandler* handler_;
  EventHandler* events_ = nullptr; // set while inside a container read as events
  unsigned eventDepth_ = 0;        // elements open inside that container
  XML_Parser parser_ = nullptr;
  std::exception_ptr error_;
  Document item_;
  Node* current_ = nullptr;
  std::vector<Node*> lastChildren_; // last child of each open element, innermost last
  Node* itemRoot_ = nullptr;
  bool inItem_ = false;
  std::size_t itemIndex_ = 0;
  std::vector<std::size_t> itemIndexes_; // of the enclosing containers
  unsigned depth_ = 0;
  std::string text_;
  bool hasText_ = false;
  bool textIsCdata_ = false;

  // the own reader (see Mode)
  Mode mode_ = Mode::Direct;
  std::unique_ptr<char[]> in_; // text not yet read: [inBegin_, inEnd_)
  std::size_t inBegin_ = 0, inEnd_ = 0, inCapacity_ = 0;
  std::uint64_t fed_ = 0; // bytes given to expat
  std::size_t longestName_ = 0;
  std::string encoding_;
  bool doctype_ = false;
  bool containerSeen_ = false;
  EventHandler* containerEvents_ = nullptr;
  std::string containerName_;
  unsigned containerDepth_ = 0;
  std::uint64_t tagEnd_ = 0, tagLine_ = 0, tagColumn_ = 0;
  ContentReader reader_;
  Span skipped_;                 // what the own reader read
  bool shifted_ = false;         // expat's positions lack skipped_ ...
  std::uint64_t resumeLine_ = 0; // ... from this position on
  std::uint64_t resumeColumn_ = 0;
};

Parser::Parser(const ParseOptions& options, StreamHandler* handler)
    : core_(std::make_unique<ParserCore>(options, handler)) {}

Parser::~Parser() = default;

void Parser::Feed(std::string_view chunk) {
  core_->Feed(chunk.data(), chunk.size(), false);
}

char* Parser::Buffer(std::size_t size) {
  return core_->Buffer(size);
}

void Parser::FeedBuffer(std::size_t n) {
  core_->FeedBuffer(n);
}

Document Parser::Finish() {
  core_->Feed(nullptr, 0, true);
  return std::move(core_->doc_);
}

const Document& Parser::Current() const {
  return core_->doc_;
}

Document Parse(std::string_view xml, const ParseOptions& options, StreamHandler* handler) {
  Parser p(options, handler);
  p.Feed(xml);
  return p.Finish();
}

} // namespace platform::xml
