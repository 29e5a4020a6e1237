#pragma once
// Reader of OpenDocument spreadsheets (".ods"): a zip package whose content.xml holds the
// tables. The rows of each table are streamed one subtree at a time, so memory does not grow
// with the rows, and repeats are expanded only up to the format's limits and the workbook's
// cell budget. Formulas are never parsed: a formula cell keeps the value stored with it.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/SpreadReader.h"

namespace platform::xml {
class Node;
}

class TsSpreadOpenDocReader : public TsCustomSpreadReader {
public:
  explicit TsSpreadOpenDocReader(TsBasicWorkbook* workbook);

  static bool CheckFileFormat(TStream& stream);
  void AddBuiltinNumFormats() override;
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;

  // Positions at or beyond these are not read (the format's limits less a margin of 10).
  uint32_t RowLimit() const { return FLimitations.MaxRowCount - 10; }
  uint32_t ColLimit() const { return FLimitations.MaxColCount - 10; }

private:
  friend class OdsTableHandler;
  TsWorkbook* Book() const;
  void ReadBooleanStyles(const platform::xml::Node* styles);
  void ReadDateMode(const platform::xml::Node* spreadsheet);
  void ReadSettings(const platform::xml::Node* settings);
  void ReadRow(const platform::xml::Node* row);
  // Reads one cell at (FRow, col); returns the number of columns it covers.
  uint32_t ReadCell(const platform::xml::Node* cell, uint32_t col);
  void WriteValue(TCell* cell, const platform::xml::Node* node);
  double DateValue(const std::string& text) const;
  double TimeValue(const std::string& text, bool addOffset) const;

  TFormatSettings FPointSettings;
  double FDateOffset = 0; // days between the document's null date and ours
  std::string FActiveSheetName;
  std::unordered_set<std::string> FBoolStyles; // cell styles that show numbers as TRUE/FALSE
  uint64_t FRow = 0;                           // row index within the current table
  bool FLoggedOutside = false;
};

// Registers the format (kind sfOpenDocument, extension ".ods").
void RegisterOpenDocFormat();
extern int32_t sfidOpenDocument;
