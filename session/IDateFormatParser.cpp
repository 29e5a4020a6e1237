/*
 * Holds the installed parser creator in a function-local static and falls back to a built-in
 * parser that detects nothing.
 */
#include "session/IDateFormatParser.h"

namespace {

class TNoDateFormatParser : public IDateFormatParser {
public:
  std::string DetectColumnFormat(const TSampleRows&, int) override { return "CANNOT DETECT"; }
  std::string DetectColumnDBFormat(const TSampleRows&, int) override { return ""; }
  std::string TranslateFormat(const std::string& Format) override { return Format; }
};

TDateFormatParserCreator& Creator() {
  static TDateFormatParserCreator Value;
  return Value;
}

} // namespace

void SetDateFormatParserCreator(TDateFormatParserCreator C) {
  Creator() = std::move(C);
}

std::unique_ptr<IDateFormatParser> NewDateFormatParser(const std::string& DBType) {
  if (Creator()) {
    // A creator that returns null for this DBType also gets the fallback, so callers never receive
    // null.
    if (auto Parser = Creator()(DBType)) return Parser;
  }
  return std::make_unique<TNoDateFormatParser>();
}
