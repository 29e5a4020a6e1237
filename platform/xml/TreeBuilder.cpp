/*
 * Builds nodes in its own Document from start, end and leaf events, keeping current_ as the open
 * element and lastChildren_ as a stack of each open element's last child, so every append links a
 * node in constant time without walking the siblings.
 */
#include "platform/xml/TreeBuilder.h"

namespace platform::xml {

TreeBuilder::TreeBuilder() {
  Clear();
}

void TreeBuilder::Clear() {
  doc_.Clear();
  current_ = doc_.root_;
  // One slot for the document root, which stays at the bottom of the stack because OnEndElement
  // returns before popping at the root.
  lastChildren_.assign(1, nullptr);
}

void TreeBuilder::Append(Node* child) {
  child->parent_ = current_;
  Node*& last = lastChildren_.back();
  if (last)
    last->nextSibling_ = child;
  else
    current_->firstChild_ = child;
  last = child;
}

void TreeBuilder::OnStartElement(const char* name, const char* const* attributes) {
  Node* el = doc_.NewElement(name, attributes);
  Append(el);
  current_ = el;
  lastChildren_.push_back(nullptr);
}

void TreeBuilder::OnEndElement() {
  // An end without its start (events of a larger content) leaves the tree as it is.
  if (current_ == doc_.root_) return;
  lastChildren_.pop_back();
  current_ = current_->parent_;
}

void TreeBuilder::OnLeaf(NodeType type, std::string_view value) {
  const std::string_view name = type == NodeType::CData     ? "#cdata-section"
                                : type == NodeType::Comment ? "#comment"
                                                            : "#text";
  Append(doc_.NewNode(type, name, doc_.Store(value)));
}

} // namespace platform::xml
