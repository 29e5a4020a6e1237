#pragma once
// Small helpers of the Office Open XML reader: element names with or without the "x:"
// prefix, the yes/no tests of the format and strict number conversions.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/format/FormatSettings.h"
#include "platform/rtl/BigBlock.h"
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

// The bytes of a package file, read whole into a block that is neither cleared first nor grown:
// for a large package, clearing and faulting in its pages one by one cost as much as inflating a
// good part of it. Raises what the file stream raises when the file cannot be read.
class PackageFile {
public:
  explicit PackageFile(const std::string& fileName);
  std::string_view Bytes() const { return {bytes_.get(), size_}; }

private:
  std::unique_ptr<char, platform::rtl::BlockDeleter> bytes_;
  std::size_t size_ = 0;
};

// Strict conversion raising EConvertError with "\"<text>\" is an invalid float".
double ToFloat(std::string_view s, const TFormatSettings& fs);

} // namespace ooxml
