#pragma once
// Small helpers shared by the source files of the OpenDocument reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/xml/Node.h"
#include "spreadsheet/SpreadUtils.h"

namespace ods {

inline constexpr double PtsToMillimetres = 25.4 / 72;

// A length attribute in millimetres; def when the attribute is absent.
inline double LengthAttrMM(const platform::xml::Node* node, std::string_view name, double def) {
  const auto* a = node->FindAttribute(name);
  return a ? HTMLLengthStrToPts(std::string(a->value)) * PtsToMillimetres : def;
}

// A whole number of the settings and page layouts; malformed text raises EConvertError.
inline int32_t ToInt(std::string_view text) {
  int v = 0;
  if (!platform::rtl::TryStrToInt(text, v))
    throw EConvertError("\"" + std::string(text) + "\" is an invalid integer");
  return v;
}

} // namespace ods
