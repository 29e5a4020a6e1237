#pragma once
// Small helpers of the Office Open XML reader: element names with or without the "x:"
// prefix, the yes/no tests of the format and strict number conversions.
#include <string>
#include <string_view>

#include "platform/format/FormatSettings.h"
#include "platform/xml/Node.h"

namespace ooxml {

// Whether the element is named name or "x:" + name.
bool Is(const platform::xml::Node* node, std::string_view name);
// First direct child named name, else the first named "x:" + name; nullptr when none.
const platform::xml::Node* Child(const platform::xml::Node* node, std::string_view name);

// "1", or "true" in any letter case.
bool StrIsTrue(std::string_view s);
// "0", or "false" in any letter case.
bool StrIsFalse(std::string_view s);

bool EndsWith(std::string_view s, std::string_view end);
// The part name that a relationship target means, seen from the folder base ("xl/"): an
// absolute target ("/xl/...") loses its slash, "../" steps up.
std::string ResolvePartName(std::string_view base, std::string_view target);

// Decodes, from position from on, the "_xHHHH_" escapes that the format puts in texts for
// characters XML cannot hold (Excel writes "_x000D_" for a carriage return): exactly four hex
// digits between "_x" and "_", a UTF-16 pair of escapes as one character, "_x005F_" as the
// underscore that keeps a literal "_xHHHH_" from being read as an escape. Anything else, a lone
// surrogate included, stays as written.
void DecodeEscapes(std::string& text, size_t from = 0);

// Strict conversion raising EConvertError with "\"<text>\" is an invalid float".
double ToFloat(std::string_view s, const TFormatSettings& fs);

} // namespace ooxml
