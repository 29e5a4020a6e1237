#pragma once
// Raised for text that is not well-formed XML and for documents that break the parser's
// safety limits (nesting depth, entity amplification, external entities).
#include "platform/rtl/Exception.h"

#include <cstdint>
#include <string>

namespace platform::xml {

class EXmlError : public Exception {
public:
  // line and column are 1-based; 0 when the position is not known.
  EXmlError(const std::string& reason, std::uint64_t line, std::uint64_t column)
      : Exception(Format(reason, line, column)), reason_(reason), line_(line), column_(column) {}

  const std::string& Reason() const { return reason_; }
  std::uint64_t Line() const { return line_; }
  std::uint64_t Column() const { return column_; }

private:
  static std::string Format(const std::string& reason, std::uint64_t line, std::uint64_t column) {
    if (line == 0) return "XML error: " + reason;
    return "XML error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
  }

  std::string reason_;
  std::uint64_t line_;
  std::uint64_t column_;
};

} // namespace platform::xml
