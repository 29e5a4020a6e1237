#pragma once
// Parser of Excel-syntax number format strings ("#,##0.00;[Red]-#,##0.00", "[h]:mm:ss",
// "# ?/?", "[$€-407] #,##0.00") into sections of typed elements, with the classification of
// the whole format into a TsNumberFormat kind. Construction never raises: callers test Status.
#include <string>
#include <string_view>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/NumFormatTypes.h"

// Status codes.
inline constexpr int32_t nfpOk = 0;
inline constexpr int32_t nfpBadColorIndex = 1;
inline constexpr int32_t nfpBadBracket = 3;
inline constexpr int32_t nfpDateTimeMixed = 7;
inline constexpr int32_t nfpQuoteExpected = 8;
inline constexpr int32_t nfpMultipleCurrency = 9;
inline constexpr int32_t nfpMultipleFraction = 10;
inline constexpr int32_t nfpMultipleExponent = 11;
inline constexpr int32_t nfpGeneralExpected = 12;
// Not in the classic list: a format text longer than the parser accepts.
inline constexpr int32_t nfpTooLong = 13;

// Longest format text parsed; longer ones get nfpTooLong and no sections.
inline constexpr size_t MaxNumFormatLength = 4096;

class TsNumFormatParser {
public:
  TsNumFormatParser(std::string_view formatString, const TFormatSettings& fs);
  virtual ~TsNumFormatParser() = default;

  int32_t Status() const { return status_; }
  TsNumberFormat GetNumFormat() const;
  // The format rebuilt from the sections; readers override it for their own dialect.
  virtual std::string GetFormatString() const;
  int ParsedSectionCount() const { return static_cast<int>(sections_.size()); }
  TsNumFormatSection GetParsedSection(int index) const;
  const TsNumFormatSections& Sections() const { return sections_; }
  bool IsDateTimeFormat() const;
  bool IsTimeFormat() const;

  static std::string SectionToFormatString(const TsNumFormatSection& section);

protected:
  // Subclasses whose GetFormatString differs call this from their constructor to classify the
  // sections again against their own text.
  void Analyze();

private:
  void Parse();
  void AnalyzeSection(int index);
  // Scanners; each leaves pos_ on the last byte it consumed.
  char Cur() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  char Peek(size_t ahead = 1) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void Next() {
    if (pos_ < text_.size()) ++pos_;
  }
  size_t RunLength(char c) const;
  void AddElement(TsNumFormatTokenKind token, int32_t intValue = 0, std::string text = {}, double f = 0);
  void NewSection();
  void ScanQuotedText();
  void ScanGeneral();
  void ScanBracket();
  void ScanCondition();
  void ScanSection();
  void ScanNumber();
  void ScanDateTime();
  void ScanAmPm();
  void ScanUtf8Char(TsNumFormatTokenKind token);

  std::string text_;
  size_t pos_ = 0;
  int32_t status_ = nfpOk;
  TFormatSettings settings_;
  TsNumFormatSections sections_;
};

// A parser on the text with the default settings reports a date/time format.
bool IsDateTimeFormat(const std::string& formatString);
