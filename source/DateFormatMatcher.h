#pragma once
// Fills the date-format cells of the field-mapping grids: the pick list of the current
// date-format parser, and a guess for one mapped column from the sample rows of its source
// column. The base answers nothing; the file-destination matcher serves every column, the
// table-destination matcher only columns typed as dates.
#include "session/DestOptions.h"
#include "session/IDateFormatMatcher.h"
#include "session/SampleRows.h"

#include <functional>
#include <string>
#include <vector>

class TDateFormatParser;

class TDateFormatMatcher : public IDateFormatMatcher {
public:
  ~TDateFormatMatcher() override = default;

  virtual TDateFormatParser* GetDateFormatParser() { return FDateFormatParser; }
  // The base: the parser's database format of the column (never empty with a parser).
  virtual std::string MatchColumnFormat(int columnIndex, const TSampleRows& rows,
                                        const std::string& columnName = "");
  virtual bool CanMatch() { return false; }
  virtual bool IsDateColumn(const std::string& columnName);

  // MatchColumnFormat when CanMatch, IsDateColumn(name) and a parser are there; else empty.
  std::string GetColumnDateFormat(const std::string& columnName, int sourceColumnIndex,
                                  const TSampleRows& rows);
  // The parser's pick list ("Auto Detect" and the database formats); empty without a parser.
  std::vector<std::string> GetFormatList();

  bool IsDateField(const std::string& name) override { return IsDateColumn(name); }

protected:
  TDateFormatParser* FDateFormatParser = nullptr; // not owned; the subclasses answer themselves
};

// For file destinations: every column may hold dates. The parser is the one of the
// destination's table structure at the time of the question (the structure may replace it when
// its database kind changes), so the matcher is given how to reach it.
class TFileDateFormatMatcher : public TDateFormatMatcher {
public:
  explicit TFileDateFormatMatcher(std::function<TDateFormatParser*()> tableStructParser);

  TDateFormatParser* GetDateFormatParser() override;
  // The translated generic format of the column; empty when it is no date, a serial number or
  // a six-digit "yyyymm" text.
  std::string MatchColumnFormat(int columnIndex, const TSampleRows& rows,
                                const std::string& columnName) override;
  bool CanMatch() override { return true; }
  bool IsDateColumn(const std::string&) override { return true; }

private:
  std::function<TDateFormatParser*()> FTableStructParser;
};

// Empties a mapping entry: name, date format and NULLIF text; not numeric.
void ClearDestItemInfo(TDestItemInfo& info);
