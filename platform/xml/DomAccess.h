#pragma once
// The two tree accessors the XML-based spreadsheet readers use on every element.
#include "platform/xml/Node.h"

#include <string>
#include <string_view>

// Value of the first attribute named exactly `name` (qualified name as written, compared
// case-sensitively); empty for a null node, a node without attributes, or no such attribute.
std::string GetAttrValue(const platform::xml::Node* node, std::string_view name);

// The value of the node's first child when that child is a text node, unchanged (white space
// kept); empty when the node has no children or its first child is an element, a comment or
// a CDATA section. Later children are never looked at.
std::string GetNodeValue(const platform::xml::Node* node);
