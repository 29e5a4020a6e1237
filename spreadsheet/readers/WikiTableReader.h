#pragma once
// Plain-text tables in the pipe syntax: one table row per line, cells separated by "|", a
// doubled pipe for a bold cell, "{color:...}" for a background, "[target|label]" for a link.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/SpreadsheetError.h"

class EWikiTableReader : public ESpreadsheetReader {
public:
  using ESpreadsheetReader::ESpreadsheetReader;
};

// One cell of a line.
class TWikiTableToken {
public:
  TsColor BgColor = 0;
  bool HasBgColor = false;
  bool Bold = false;
  std::string Value;
};

class TWikiTableTokenizer {
public:
  explicit TWikiTableTokenizer(TsBasicWorkbook* workbook) : FWorkbook(workbook) {}
  // Replaces the tokens with the cells of one line; raises
  // "[TWikiTableTokenizer.TokenizeString] Wrong char!" for anything but a pipe or a space
  // between cells.
  void TokenizeString(const std::string& line);
  int Count() const { return static_cast<int>(FTokens.size()); }
  const TWikiTableToken& Token(int index) const { return *FTokens.at(static_cast<size_t>(index)); }

private:
  TsBasicWorkbook* FWorkbook;
  std::vector<std::unique_ptr<TWikiTableToken>> FTokens;
};

class TsWikiTableReader : public TsCustomSpreadReader {
public:
  using TsCustomSpreadReader::TsCustomSpreadReader;
  // Reads the lines when the sub-format is the pipes format; any other does nothing.
  void ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams params) override;

protected:
  int32_t SubFormat = 0;

private:
  void ReadFromStrings_Pipes(const platform::rtl::StringList& lines);
};

class TsWikiTable_PipesReader : public TsWikiTableReader {
public:
  explicit TsWikiTable_PipesReader(TsBasicWorkbook* workbook);
};

extern int32_t sfidWikiTable_Pipes;
extern int32_t sfidWikiTable_WikiMedia;
// The pipes reader, then the write-only WikiMedia format.
void RegisterWikiTableFormats();
