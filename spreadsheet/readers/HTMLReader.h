#pragma once
// The reader of the tables of an HTML page: one worksheet per table ("Table #1", ...), one row
// per tr, one cell per td or th, typed values, fonts of the inline markup, cell formats, merged
// ranges for the spans and hyperlinks for links.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/Font.h"
#include "spreadsheet/HTMLUtils.h"
#include "spreadsheet/IntegerStack.h"
#include "spreadsheet/SpreadReader.h"
#include "spreadsheet/SpreadTypes.h"
#include "spreadsheet/SpreadsheetError.h"

class EHTMLReader : public ESpreadsheetReader {
public:
  using ESpreadsheetReader::ESpreadsheetReader;
};

// The reading side of the process-wide settings; nothing changes them at run time.
struct TsHTMLParams {
  int32_t TableIndex = -1; // the only table to read (0-based); -1 reads all
  bool DetectContentType = true;
  bool DetectNumberSeparators = true;
  std::string TrueText = "TRUE";
  std::string FalseText = "FALSE";
  TFormatSettings FormatSettings; // every field undefined; filled from the workbook's
};

TsHTMLParams& HTMLParams();

// The encoding name of a charset label ("windows-1250", "latin1", ...), empty when unknown.
std::string HTMLCharsetToEncoding(const std::string& label);

class TsHTMLReader : public TsCustomSpreadReader {
public:
  explicit TsHTMLReader(TsBasicWorkbook* workbook);
  ~TsHTMLReader() override;

  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  void ReadFromStrings(const platform::rtl::StringList& lines, TsStreamParams params) override;

  // Web pages are common under workbook names (.xls, .xlsx): text that starts, after a
  // byte-order mark and blanks, with "<!DOCTYPE html", "<html", "<table" or "<meta" (in any
  // case) is a page, whatever the file is called.
  static bool CheckFileFormat(TStream& stream);
  static constexpr bool kReadsTextByName = true;

private:
  friend class THTMLTableParser;
  void TagFound(const std::string& upperTag, const std::string& actualTag);
  void TextFound(const std::string& text);
  void EndTagFound(const std::string& upperTag);
  void CellContentTag(const std::string& upperTag, const std::string& actualTag);
  void StoreCell();
  bool StoreValue(TCell* cell, uint32_t row, uint32_t col);
  static bool IsTextNumberFormat(const TsHTMLAttr* sdnum);
  void AppendLineBreak();

  void ReadEncoding();
  void ReadSpans();
  void ReadBackgroundColor();
  void ReadBorders();
  void ReadHorAlign();
  void ReadVertAlign();
  void ReadWordWrap();
  void ApplyFontAttributes();
  void ApplyFontSize(const std::string& value);
  const TsHTMLAttr* FindAttr(const char* name) const;

  int32_t OwnFontIndex(const TsFont& font);
  void OpenFont();
  void PopAndRestore();
  void StartRun();

  std::string FEncoding = "utf8";
  bool FReplacedChars = false;
  TFormatSettings FFormatSettings;
  int32_t FTableCounter = -1;
  int32_t FTableDepth = 0; // the tables open around the current tag
  bool FInTable = false;
  bool FInCell = false;
  bool FInComment = false;  // inside a cell's comment element: its text is not the value
  bool FCellIsText = false; // the cell is formatted as text: no value detection
  int64_t FCurrRow = -1;
  int64_t FCurrCol = -1;
  std::string FCellText;
  TsRichTextParams FCellRuns;
  int64_t FColSpan = 0;
  int64_t FRowSpan = 0;
  std::string FHRef;
  TsCellFormat FCellFormat;
  TsFont FCellFont;
  TsFont FCurrFont;
  TsIntegerStack FFontStack;
  TsHTMLAttrList FAttrList;
  bool FSkippedCells = false;
  // The merged ranges of the table that may still cover a later cell, by first column: cells
  // look up the range at their place instead of scanning all ranges above them.
  struct TMergeSpan {
    uint32_t Row1, Row2, Col2;
  };
  std::map<uint32_t, TMergeSpan> FMergesByCol;
  const TMergeSpan* FindMerge(uint32_t row, uint32_t col);
};

extern int32_t sfidHTML;
void RegisterHTMLFormat();
