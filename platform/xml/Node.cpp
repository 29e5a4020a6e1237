/*
 * Answers name lookups by linear scans of the child list and attribute array, and gathers
 * descendant text with a walk needing no recursion.
 */
#include "platform/xml/Node.h"

namespace platform::xml {

static_assert(sizeof(Node) <= 64, "a node should fit one cache line");

const Node* Node::FindChild(std::string_view name) const {
  for (const Node* c = firstChild_; c; c = c->nextSibling_)
    if (c->Name() == name) return c;
  return nullptr;
}

const Attribute* Node::FindAttribute(std::string_view name) const {
  for (const Attribute& a : Attributes())
    if (a.name == name) return &a;
  return nullptr;
}

std::string_view Node::AttributeValue(std::string_view name) const {
  const Attribute* a = FindAttribute(name);
  return a ? a->value : std::string_view();
}

std::string Node::TextContent() const {
  std::string out;
  AppendTextContent(out);
  return out;
}

void Node::AppendTextContent(std::string& out) const {
  if (type_ == NodeType::Text || type_ == NodeType::CData) {
    out.append(Value());
    return;
  }
  if (type_ == NodeType::Comment) return;
  // Iterative walk: documents from the outside may nest deeply.
  const Node* n = firstChild_;
  while (n) {
    if (n->type_ == NodeType::Text || n->type_ == NodeType::CData) out.append(n->Value());
    if (n->firstChild_) {
      n = n->firstChild_;
      continue;
    }
    // Climbs until some node has a next sibling; reaching this node ends the walk, so its own
    // siblings are never visited. In <a>x<b>y</b>z</a>, after y the climb stops at b and moves on
    // to z, giving xyz.
    while (n && !n->nextSibling_) {
      n = n->parent_;
      if (n == this) return;
    }
    if (n) n = n->nextSibling_;
  }
}

} // namespace platform::xml
