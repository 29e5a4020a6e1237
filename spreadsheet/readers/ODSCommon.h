#pragma once
// Small helpers shared by the source files of the OpenDocument reader.
#include <string>
#include <string_view>

#include "platform/xml/Node.h"
#include "spreadsheet/SpreadUtils.h"

namespace ods {

inline constexpr double PtsToMillimetres = 25.4 / 72;

// A length attribute in millimetres; def when the attribute is absent.
inline double LengthAttrMM(const platform::xml::Node* node, std::string_view name, double def) {
  const auto* a = node->FindAttribute(name);
  return a ? HTMLLengthStrToPts(std::string(a->value)) * PtsToMillimetres : def;
}

} // namespace ods
