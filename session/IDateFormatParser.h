#pragma once
// What the table structure asks of a date-format parser. The generic parser and the parsers of
// each database kind implement it; the layer that knows them installs a creator with
// SetDateFormatParserCreator.
#include "session/SampleRows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IDateFormatParser {
public:
  virtual ~IDateFormatParser() = default;
  // The generic date format of one sample column, "CANNOT DETECT" when none; formats of Excel
  // serial numbers contain "EXCEL".
  virtual std::string DetectColumnFormat(const TSampleRows& Rows, int Column) = 0;
  // The same, naming the column in the warnings of the detection.
  virtual std::string DetectColumnFormat(const TSampleRows& Rows, int Column, const std::string& /*Name*/) {
    return DetectColumnFormat(Rows, Column);
  }
  // The date format of one sample column in the parser's database notation.
  virtual std::string DetectColumnDBFormat(const TSampleRows& Rows, int Column) = 0;
  // The same, naming the column in the warnings of the detection (an ambiguous column with its
  // candidate formats, samples that fit no format).
  virtual std::string DetectColumnDBFormat(const TSampleRows& Rows, int Column, const std::string& /*Name*/) {
    return DetectColumnDBFormat(Rows, Column);
  }
  // The warnings of the detections since the last call.
  virtual std::vector<std::string> TakeWarnings() { return {}; }
  // A generic date format in the parser's database notation.
  virtual std::string TranslateFormat(const std::string& Format) = 0;
};

// DBType empty asks for the generic parser.
using TDateFormatParserCreator = std::function<std::unique_ptr<IDateFormatParser>(const std::string& DBType)>;

// Installs the creator (an empty function restores the built-in stand-in, which detects
// nothing: "CANNOT DETECT", and leaves formats as they are).
void SetDateFormatParserCreator(TDateFormatParserCreator Creator);
std::unique_ptr<IDateFormatParser> NewDateFormatParser(const std::string& DBType);
