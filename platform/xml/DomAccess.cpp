/*
 * Copies values out of the tree into owned strings, so results outlive the Document; a null node
 * gives an empty string.
 */
#include "platform/xml/DomAccess.h"

std::string GetAttrValue(const platform::xml::Node* node, std::string_view name) {
  if (!node) return {};
  return std::string(node->AttributeValue(name));
}

std::string GetNodeValue(const platform::xml::Node* node) {
  if (!node) return {};
  const platform::xml::Node* first = node->FirstChild();
  if (first && first->Type() == platform::xml::NodeType::Text) return std::string(first->Value());
  return {};
}
