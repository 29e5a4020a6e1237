#pragma once
// Builds a tree from parse events, as the parser would have built it from the same text: for
// a reader of events that needs one small element of the content as a tree (a piece of
// formatting that tree readers already understand) without the whole content becoming trees.
#include "platform/xml/Document.h"
#include "platform/xml/Parser.h"

#include <string_view>
#include <vector>

namespace platform::xml {

class TreeBuilder : public EventHandler {
public:
  TreeBuilder();
  // Forgets the tree built so far; the memory is kept for the next one.
  void Clear();
  // The first top-level element built since Clear, or nullptr.
  const Node* Element() const { return doc_.DocumentElement(); }

  void OnStartElement(const char* name, const char* const* attributes) override;
  void OnEndElement() override;
  void OnLeaf(NodeType type, std::string_view value) override;

private:
  void Append(Node* child);

  Document doc_;
  Node* current_ = nullptr;
  std::vector<Node*> lastChildren_; // last child of each open element, innermost last
};

} // namespace platform::xml
