#pragma once
// Delimited text output: one line per row, values joined by the delimiter and enclosed in the
// quote character, an optional header line, CR LF line ends.
#include "source/FileWriter.h"

class TTxtWriter : public TFlatFileWriter {
public:
  std::string Delimiter;
  std::string QuoteChar; // one character or none
  bool WriteHeaderLine = false;
  bool TrailingDelimiter = false;
  bool QuoteAll = true;          // off: values of numeric source fields are written bare
  bool ReplaceLineBreaks = true; // in quoted values CR becomes a blank and LF is removed

  void SetDelimiter(const std::string& Value) { Delimiter = Value; }
  void SetQuoteChar(const std::string& Value) { QuoteChar = Value.substr(0, 1); }
  void SetWriteHeader(bool Value) { WriteHeaderLine = Value; }

  void BeforeWork() override;
  // The field names, quoted and escaped like the values, so that every name reads back.
  void WriteHeader();
  void BeginRow() override { Line.clear(); }
  void SetValue(int I, const std::string& Value) override;
  void Write() override;
  // A value past the last field (a row with more values than the file has columns), after the
  // row's values.
  void AddExtraValue(std::string_view Value);

  // Value in the quote character, inner quotes doubled when that is the double quote, line
  // breaks replaced when ReplaceLineBreaks.
  std::string QuoteValue(std::string_view Value) const;
};
