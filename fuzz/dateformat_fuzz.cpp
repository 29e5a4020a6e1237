// Cell texts and column formats come from workbooks, session files and users: detection,
// value preparation and the format text that reaches SQL must never crash, and a format
// literal must stay one quoted SQL string whatever it holds.
#include "platform/rtl/Exception.h"
#include "source/MysqlDateFormatParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TMysqlDateFormatParser parser;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first line is the value, the rest the column format.
  const std::size_t nl = text.find('\n');
  const std::string value = text.substr(0, nl);
  const std::string format = nl == std::string::npos ? std::string("detect per record") : text.substr(nl + 1);
  const std::string generic = parser.DetectFormat(value);
  try {
    parser.PrepareValue(value, format);
    parser.PrepareValue(value, generic);
    if (parser.Detector().IndexOfFormat(generic) >= 0) parser.StrToDateTimeByFormat(value, generic);
  } catch (const EConvertError&) {
  }
  const std::string literal = TMysqlDateFormatParser::QuoteFormatLiteral(parser.GetDBFormat(format));
  // Inside the quotes every quote and backslash is escaped.
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    if (literal[i] == '\\') {
      ++i;
      continue;
    }
    if (literal[i] == '\'' || literal[i] == '\0') std::abort();
  }
  TSampleRows rows{{value}, {format}};
  parser.DetectColumnDBFormat(rows, 0);
  parser.ClearWarnings();
  return 0;
}
