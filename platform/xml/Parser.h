#pragma once
// Strict, incremental XML parsing into a Document (expat underneath).
//
// Names are kept as written ("x:row" stays "x:row"; no namespace processing), white-space
// text is kept, adjacent character data is merged into one text node, CDATA sections and
// comments become their own nodes. No external entity or DTD is ever loaded; entity
// expansion is bounded by expat's amplification limits and nesting by a depth limit. Text
// that is not well-formed raises EXmlError with expat's message and position. The text may
// be in UTF-8, UTF-16, ISO-8859-1, US-ASCII or, as declared, any single-byte code page of
// platform/encoding (windows-1252, ...); trees always hold UTF-8.
//
// Streaming: name container elements in ParseOptions::streamContainers and pass a
// StreamHandler. Every direct child node of such a container (each row, shared-string item,
// white-space text between them, ...) is then built as a small tree of its own, handed to
// the handler once complete, and forgotten, so memory stays flat however many rows there
// are. Everything outside the containers is built as a normal tree, which Finish() returns;
// in it the containers have no children. Containers are only recognised outside streamed
// items. Without containers or handler the whole document is built (the fallback).
#include "platform/xml/Document.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xml {

struct ParseOptions {
  // Deepest element nesting accepted (the document element is depth 1).
  unsigned maxDepth = 256;
  // Entity expansion: output may not exceed this multiple of the input ...
  float maxAmplification = 100.0f;
  // ... once more than this many bytes came out of entity expansion.
  unsigned long long amplificationThreshold = 8ull * 1024 * 1024;
  // Longest text, CDATA or comment content accepted, in bytes (at most 4 GiB - 1).
  std::size_t maxTextLength = std::size_t(1) << 30;
  // Bytes the outer tree, and each streamed item, may hold (nodes, attributes and texts):
  // what a streaming reader keeps of a text of any size stays bounded.
  std::size_t maxTreeBytes = SIZE_MAX;
  // Qualified names of the elements whose children are handed over one at a time.
  std::vector<std::string> streamContainers;
  // Qualified names of elements that, as direct children of a streaming container (or of
  // another such element), become containers themselves instead of one large item: groups of
  // rows stream row by row however many rows they hold. They get OnContainerStart and
  // OnContainerEnd like any container, and their children arrive as their items.
  std::vector<std::string> nestedStreamContainers;
};

// The content of a container as parse events instead of one small tree per item, for readers
// whose items are many and small (the cells of a sheet): building nodes for them costs more
// than reading the text. The calls follow what the tree would hold, in document order: an
// element starts, its children follow, it ends; a text (adjacent character data merged), a
// CDATA section or a comment arrives whole as one leaf. No element inside the container
// becomes a container itself, and nothing of the content is kept, so the tree bound does not
// apply; the depth and text-length limits do. Names and texts are valid only during the call.
class EventHandler {
public:
  virtual ~EventHandler() = default;
  // name is the qualified name as written; attributes holds NUL-terminated name and value
  // strings in turn, in document order, and ends with a null pointer (references resolved).
  virtual void OnStartElement(const char* name, const char* const* attributes) = 0;
  virtual void OnEndElement() = 0;
  // type is Text, CData or Comment.
  virtual void OnLeaf(NodeType type, std::string_view value) = 0;
};

class StreamHandler {
public:
  virtual ~StreamHandler() = default;
  // The container's start tag was read; its attributes and its ancestors (with everything
  // before it in the document) are available through the outer tree.
  virtual void OnContainerStart(const Node& container) { (void)container; }
  // One complete direct child of the container. item.Parent() is the container, but the
  // container does not list the item among its children and the item has no siblings.
  // index counts the container's child nodes from 0 (text and comments included). The item
  // and its subtree are valid only during this call.
  virtual void OnItem(const Node& container, const Node& item, std::size_t index) = 0;
  // Asked right after OnContainerStart: a handler returned here receives the container's
  // content as events until its end tag, and OnItem is not called for that container.
  virtual EventHandler* EventsFor(const Node& container) {
    (void)container;
    return nullptr;
  }
  // The container's end tag was read.
  virtual void OnContainerEnd(const Node& container) { (void)container; }
};

class ParserCore;

class Parser {
public:
  explicit Parser(const ParseOptions& options = {}, StreamHandler* handler = nullptr);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Parses the next piece of the text; pieces may split the text anywhere.
  void Feed(std::string_view chunk);
  // The same without copying the piece: Buffer gives room for up to size bytes inside the
  // parser (valid until the next call), FeedBuffer parses the first n bytes written there.
  char* Buffer(std::size_t size);
  void FeedBuffer(std::size_t n);
  // Ends the text, checks that the document is complete and hands over the tree. The
  // parser cannot be used afterwards.
  Document Finish();

  // The tree built so far (for readers that look at it while streaming).
  const Document& Current() const;

private:
  std::unique_ptr<ParserCore> core_;
};

// Parses a whole text in one call.
Document Parse(std::string_view xml, const ParseOptions& options = {}, StreamHandler* handler = nullptr);

} // namespace platform::xml
