#pragma once
// The date-format parser of a table structure: what the structure asks of it (sample
// detection, translation) answered by the parser of the structure's database kind, which the
// database target then uses for its formats and values as well.
#include "session/IDateFormatParser.h"
#include "source/DateFormatParser.h"

#include <memory>

class TStructDateFormatParser : public IDateFormatParser {
public:
  explicit TStructDateFormatParser(TDateFormatParser* Parser) : Parser(Parser) {}

  std::unique_ptr<TDateFormatParser> Parser;

  std::string DetectColumnFormat(const TSampleRows& Rows, int Column) override {
    return Parser->DetectColumnFormat(Rows, Column);
  }
  std::string DetectColumnFormat(const TSampleRows& Rows, int Column, const std::string& Name) override {
    return Parser->DetectColumnFormat(Rows, Column, Name);
  }
  std::string DetectColumnDBFormat(const TSampleRows& Rows, int Column) override {
    return Parser->DetectColumnDBFormat(Rows, Column);
  }
  std::string DetectColumnDBFormat(const TSampleRows& Rows, int Column, const std::string& Name) override {
    return Parser->DetectColumnDBFormat(Rows, Column, Name);
  }
  std::vector<std::string> TakeWarnings() override {
    std::vector<std::string> W = Parser->Warnings();
    Parser->ClearWarnings();
    return W;
  }
  std::string TranslateFormat(const std::string& Format) override { return Parser->TranslateFormat(Format); }
};

// The parser of a database kind: the MySQL parser for "MySQL", the generic one for any other.
std::unique_ptr<TDateFormatParser> NewKindDateFormatParser(const std::string& DBType);
