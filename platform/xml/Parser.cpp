#include "platform/xml/Parser.h"

#include "platform/encoding/TextConverter.h"
#include "platform/xml/XmlError.h"

#include <algorithm>
#include <array>
#include <climits>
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
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, options_.maxAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, options_.amplificationThreshold);
    options_.maxTextLength = std::min<std::size_t>(options_.maxTextLength, 0xffffffffu);
    current_ = doc_.root_;
    lastChildren_.push_back(nullptr);
  }

  ~ParserCore() { XML_ParserFree(parser_); }

  void CheckUsable() {
    if (finished_) throw EXmlError("the parser was used after the end of its text", 0, 0);
    if (error_) std::rethrow_exception(error_);
  }

  void Feed(const char* data, std::size_t size, bool final) {
    CheckUsable();
    // XML_Parse takes an int length.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    do {
      std::size_t n = std::min(size, kPiece);
      bool last = final && n == size;
      if (XML_Parse(parser_, data, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
        RaiseParseError();
      data += n;
      size -= n;
    } while (size > 0);
    if (final) finished_ = true;
  }

  char* Buffer(std::size_t size) {
    CheckUsable();
    if (size > std::size_t(INT_MAX)) size = INT_MAX;
    void* buffer = XML_GetBuffer(parser_, static_cast<int>(size));
    if (!buffer) {
      if (XML_GetErrorCode(parser_) == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
      RaiseParseError();
    }
    return static_cast<char*>(buffer);
  }

  void FeedBuffer(std::size_t n) {
    CheckUsable();
    if (XML_ParseBuffer(parser_, static_cast<int>(std::min<std::size_t>(n, INT_MAX)), XML_FALSE) !=
        XML_STATUS_OK)
      RaiseParseError();
  }

  Document doc_;
  bool finished_ = false;

private:
  void RaiseParseError() {
    if (!error_) {
      XML_Error code = XML_GetErrorCode(parser_);
      const XML_LChar* text = XML_ErrorString(code);
      error_ = std::make_exception_ptr(EXmlError(text ? text : "unknown parse error",
                                                 XML_GetCurrentLineNumber(parser_),
                                                 XML_GetCurrentColumnNumber(parser_) + 1));
    }
    std::rethrow_exception(error_);
  }

  [[noreturn]] void Raise(const std::string& reason) {
    throw EXmlError(reason, XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1);
  }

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
  }

  Node* NewElement(Document& d, const XML_Char* name, const XML_Char** atts) {
    Node* el = d.NewNode(NodeType::Element, d.Store(name), {});
    std::size_t count = 0;
    while (atts[2 * count])
      ++count;
    if (count) {
      Attribute* a = d.NewAttributes(count);
      for (std::size_t i = 0; i < count; ++i) {
        a[i].name = d.Store(atts[2 * i]);
        a[i].value = d.Store(atts[2 * i + 1]);
      }
      el->attributes_ = a;
      el->attributeCount_ = static_cast<std::uint32_t>(count);
    }
    return el;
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
      el = NewElement(item_, name, atts);
      el->parent_ = current_;
      itemRoot_ = el;
      inItem_ = true;
      CheckHeld(item_);
    } else if (inItem_) {
      el = NewElement(item_, name, atts);
      Append(el);
      CheckHeld(item_);
    } else {
      // A container, nested or not, stays in the outer tree (without its items) so that its
      // attributes stay readable.
      el = NewElement(doc_, name, atts);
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
