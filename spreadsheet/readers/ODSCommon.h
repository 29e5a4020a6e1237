#pragma once
// Small helpers shared by the source files of the OpenDocument reader.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/StrUtils.h"
#include "platform/xml/Node.h"
#include "platform/xml/Parser.h"
#include "platform/zip/Archive.h"
#include "spreadsheet/SpreadUtils.h"

namespace ods {

inline constexpr double PtsToMillimetres = 25.4 / 72;

// The rows and columns a sheet holds: today's writers' limits.
inline constexpr uint32_t MaxRows = 1048576;
inline constexpr uint32_t MaxCols = 16384;

// A repeat or span attribute: absent or malformed counts as def; huge values are cut to what
// 64-bit position arithmetic can take without wrapping.
inline uint64_t CountAttr(const platform::xml::Node* node, std::string_view name, uint64_t def) {
  const auto* a = node->FindAttribute(name);
  if (!a) return def;
  int64_t v = 0;
  if (!platform::rtl::TryStrToInt64(a->value, v)) return def;
  if (v < 0) return 0;
  return std::min<uint64_t>(static_cast<uint64_t>(v), uint64_t(1) << 40);
}

// Positions add up repeat counts of up to 2^40 each; they stop far beyond every limit instead of
// wrapping around.
inline uint64_t SaturatedAdd(uint64_t a, uint64_t b) {
  constexpr uint64_t top = uint64_t(1) << 62;
  return a >= top || b >= top - a ? top : a + b;
}

// How content.xml is parsed: its tables are streamed one child at a time. The look over the
// tables before an import parses it the same way, so that both take or refuse the same files.
inline platform::xml::ParseOptions ContentParseOptions(const platform::zip::ZipLimits& limits) {
  platform::xml::ParseOptions options;
  options.streamContainers = {"table:table"};
  options.nestedStreamContainers = {"table:table-header-rows", "table:table-row-group", "table:table-rows"};
  options.maxTreeBytes = limits.maxEntryBytes;
  return options;
}

// A length attribute in millimetres; def when the attribute is absent.
inline double LengthAttrMM(const platform::xml::Node* node, std::string_view name, double def) {
  const auto* a = node->FindAttribute(name);
  return a ? HTMLLengthStrToPts(std::string(a->value)) * PtsToMillimetres : def;
}

} // namespace ods
