/*
 * Builds an XML tree in three arenas: one for nodes, one for attribute arrays and one for
 * characters, with held_ adding up the bytes handed out. Clear resets every arena and makes a new
 * document root, so a Document always has one. NewElement copies the name and all attribute names
 * and values into the character arena, so the node does not point into the caller's buffers.
 */
#include "platform/xml/Document.h"

#include <cstring>

namespace platform::xml {

Document::Document()
    : nodes_(std::make_unique<Arena<Node>>(1024)), attributes_(std::make_unique<Arena<Attribute>>(1024)),
      chars_(std::make_unique<Arena<char>>(64 * 1024)) {
  Clear();
}

const Node* Document::DocumentElement() const {
  // Children that are not elements, such as comments, are skipped.
  for (const Node* c = root_->FirstChild(); c; c = c->NextSibling())
    if (c->IsElement()) return c;
  return nullptr;
}

void Document::Clear() {
  nodes_->Reset();
  attributes_->Reset();
  chars_->Reset();
  held_ = 0;
  root_ = NewNode(NodeType::Document, "#document", {});
}

Node* Document::NewNode(NodeType type, std::string_view name, std::string_view value) {
  Node* n = nodes_->Allocate(1);
  held_ += sizeof(Node);
  *n = Node();
  n->type_ = type;
  // Lengths beyond 4 GiB cannot occur: expat takes its input in pieces of int size and
  // one node's text is bounded by the memory the arena could give.
  n->name_ = name.data();
  n->nameLength_ = static_cast<std::uint32_t>(name.size());
  n->value_ = value.data();
  n->valueLength_ = static_cast<std::uint32_t>(value.size());
  return n;
}

std::string_view Document::Store(std::string_view text) {
  // An empty text takes no arena memory and yields an empty view.
  if (text.empty()) return {};
  char* p = chars_->Allocate(text.size());
  held_ += text.size();
  std::memcpy(p, text.data(), text.size());
  return {p, text.size()};
}

Attribute* Document::NewAttributes(std::size_t count) {
  held_ += count * sizeof(Attribute);
  return attributes_->Allocate(count);
}

Node* Document::NewElement(const char* name, const char* const* attributes) {
  Node* el = NewNode(NodeType::Element, Store(name), {});
  std::size_t count = 0;
  // The array holds name and value pairs and ends at a null name; {"a","1","b","2",nullptr} gives
  // a count of 2.
  while (attributes[2 * count])
    ++count;
  if (count) {
    Attribute* a = NewAttributes(count);
    for (std::size_t i = 0; i < count; ++i) {
      a[i].name = Store(attributes[2 * i]);
      a[i].value = Store(attributes[2 * i + 1]);
    }
    el->attributes_ = a;
    el->attributeCount_ = static_cast<std::uint32_t>(count);
  }
  return el;
}

} // namespace platform::xml
