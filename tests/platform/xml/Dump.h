/*
 * Writes a node and its children depth first into one string. Each text, CDATA or comment node is
 * marked by a letter, and each other node is shown by its name and its attributes in stored order.
 */
#pragma once
// A canonical text of a subtree, so tests can compare whole trees at once.
#include "platform/xml/Node.h"

#include <string>

namespace xmltest {

// Closing tags are written as "</>" without the name, and attribute values are written as stored,
// without escaping.
inline void Dump(const platform::xml::Node& n, std::string& out) {
  using platform::xml::NodeType;
  switch (n.Type()) {
  case NodeType::Text:
    out += "T[" + std::string(n.Value()) + "]";
    return;
  case NodeType::CData:
    out += "D[" + std::string(n.Value()) + "]";
    return;
  case NodeType::Comment:
    out += "C[" + std::string(n.Value()) + "]";
    return;
  default:
    break;
  }
  out += '<';
  out += n.Name();
  for (const auto& a : n.Attributes()) {
    out += ' ';
    out += a.name;
    out += "='";
    out += a.value;
    out += '\'';
  }
  out += ">";
  for (const platform::xml::Node* c = n.FirstChild(); c; c = c->NextSibling())
    Dump(*c, out);
  out += "</>";
}

inline std::string Dump(const platform::xml::Node* n) {
  std::string out;
  // A null node gives an empty string.
  if (n) Dump(*n, out);
  return out;
}

} // namespace xmltest
