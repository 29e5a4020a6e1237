#pragma once
// Reader of Excel 2002/2003 XML spreadsheets (SpreadsheetML): one plain XML file whose styles
// become cell formats and whose Worksheet elements become sheets.
//
// Element and attribute names are matched by their local names, so a file written with an
// "ss:" prefix on every element (as some producers write it) reads like Excel's unprefixed
// form. Positions are bounded by the format's limits (65536 rows, 256 columns); merged ranges
// draw on the workbook's cell budget.
#include <string>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/readers/SpreadXMLReader.h"

namespace platform::xml {
class Node;
}

class TsSpreadExcelXMLReader : public TsSpreadXMLReader {
public:
  explicit TsSpreadExcelXMLReader(TsBasicWorkbook* workbook);

  void AddBuiltinNumFormats() override;
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  void ReadCell(const platform::xml::Node* node, TsWorksheet* sheet, uint32_t row, uint32_t col);

private:
  TsWorkbook* Book() const;
  void ReadStyles(const platform::xml::Node* node);
  void ReadWorksheets(const platform::xml::Node* first);
  void ReadTable(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadWorksheetOptions(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadNames(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadPageBreaks(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadExcelWorkbook(const platform::xml::Node* node);
  double ConvertDateTime(const std::string& text) const;

  TsCellFormatList FStyles{true};
  TFormatSettings FPointSettings;
};

// Registers the format (kind sfExcelXML, extension ".xml").
void RegisterExcelXMLFormat();
extern int32_t sfidExcelXML;
