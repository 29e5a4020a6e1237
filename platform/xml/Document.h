#pragma once
// An XML document: the tree of nodes the parser built, owning all of their memory. Nodes,
// attribute arrays and strings come from block arenas, so building a tree costs no heap
// allocation per node, and Clear() keeps the blocks for the next tree (the streaming parser
// reuses one Document for every item it hands over).
#include "platform/xml/Node.h"

#include <memory>
#include <string_view>
#include <vector>

namespace platform::xml {

// Hands out contiguous runs of T from large blocks; Reset() makes the blocks reusable.
template <class T> class Arena {
public:
  explicit Arena(std::size_t blockSize) : blockSize_(blockSize) {}

  T* Allocate(std::size_t n) {
    if (n > blockSize_ / 4) {
      big_.emplace_back(new T[n]);
      return big_.back().get();
    }
    if (blocks_.empty() || used_ + n > blockSize_) {
      if (!blocks_.empty() && current_ + 1 < blocks_.size()) {
        ++current_;
      } else {
        blocks_.emplace_back(new T[blockSize_]);
        current_ = blocks_.size() - 1;
      }
      used_ = 0;
    }
    T* p = blocks_[current_].get() + used_;
    used_ += n;
    return p;
  }

  void Reset() {
    current_ = 0;
    used_ = 0;
    big_.clear();
  }

private:
  std::size_t blockSize_;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::vector<std::unique_ptr<T[]>> big_;
  std::size_t current_ = 0;
  std::size_t used_ = 0;
};

class Document {
public:
  Document();
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The "#document" node: parent of the document element and of comments outside it.
  const Node* Root() const { return root_; }
  // The single top-level element; nullptr while nothing has been parsed.
  const Node* DocumentElement() const;

  // Forgets every node; the arenas keep their blocks.
  void Clear();
  // Bytes of nodes, attributes and texts the tree holds (what the parser bounds).
  std::size_t HeldBytes() const { return held_; }

private:
  friend class ParserCore;
  friend class QuickScanner;
  friend class TreeBuilder;

  Node* NewNode(NodeType type, std::string_view name, std::string_view value);
  std::string_view Store(std::string_view text);
  Attribute* NewAttributes(std::size_t count);
  // An element with its attributes (NUL-terminated names and values in turn, ending with a
  // null pointer), not yet linked into the tree.
  Node* NewElement(const char* name, const char* const* attributes);

  std::unique_ptr<Arena<Node>> nodes_;
  std::unique_ptr<Arena<Attribute>> attributes_;
  std::unique_ptr<Arena<char>> chars_;
  Node* root_ = nullptr;
  std::size_t held_ = 0;
};

} // namespace platform::xml
