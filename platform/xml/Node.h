#pragma once
// One node of the XML tree. Nodes live in the arena of their Document and are handed out as
// const pointers; names and values are views into memory that the same Document owns, so
// they stay valid exactly as long as that Document (or, for a streamed item, until the item
// callback returns).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::xml {

enum class NodeType : std::uint8_t { Document, Element, Text, CData, Comment };

struct Attribute {
  std::string_view name;  // qualified name as written, e.g. "r:id"
  std::string_view value; // entity references and character references already resolved
};

class Node {
public:
  NodeType Type() const { return type_; }
  bool IsElement() const { return type_ == NodeType::Element; }

  // Qualified name as written for elements; "#text", "#cdata-section", "#comment" and
  // "#document" for the other kinds.
  std::string_view Name() const { return {name_, nameLength_}; }
  // Text of a text, CDATA or comment node; empty for elements and the document.
  std::string_view Value() const { return {value_, valueLength_}; }

  const Node* Parent() const { return parent_; }
  const Node* FirstChild() const { return firstChild_; }
  const Node* NextSibling() const { return nextSibling_; }

  // First direct child whose Name() equals name exactly; nullptr when there is none.
  const Node* FindChild(std::string_view name) const;

  // Attributes in document order; empty for anything but elements.
  std::span<const Attribute> Attributes() const { return {attributes_, attributeCount_}; }
  // First attribute of that exact qualified name; nullptr when absent.
  const Attribute* FindAttribute(std::string_view name) const;
  // Value of the attribute, or empty when it is absent.
  std::string_view AttributeValue(std::string_view name) const;

  // Concatenated text and CDATA of every descendant in document order (comments excluded).
  std::string TextContent() const;

private:
  friend class Document;
  friend class ParserCore;
  friend class QuickScanner;
  friend class TreeBuilder;

  void AppendTextContent(std::string& out) const;

  // Kept small (64 bytes): a whole-tree parse of a large part holds millions of nodes.
  const char* name_ = "";
  const char* value_ = "";
  std::uint32_t nameLength_ = 0;
  std::uint32_t valueLength_ = 0;
  Node* parent_ = nullptr;
  Node* firstChild_ = nullptr;
  Node* nextSibling_ = nullptr;
  const Attribute* attributes_ = nullptr;
  std::uint32_t attributeCount_ = 0;
  NodeType type_ = NodeType::Element;
  bool container_ = false; // the parser hands this element's children over one at a time
};

} // namespace platform::xml
