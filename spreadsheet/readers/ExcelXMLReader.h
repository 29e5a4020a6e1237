#pragma once
// Reader of Excel 2002/2003 XML spreadsheets (SpreadsheetML): one plain XML file whose styles
// become cell formats and whose Worksheet elements become sheets.
//
// Element and attribute names are matched by their local names, so a file written with an
// "ss:" prefix on every element (as some producers write it) reads like Excel's unprefixed
// form. Positions are bounded by the format's limits as Excel writes it (1,048,576 rows, 16,384
// columns); merged ranges draw on the workbook's cell budget.
//
// The rows and columns of each worksheet's Table are read one complete element at a time
// while the file is parsed, so memory does not grow with the number of rows; everything else
// is read from the tree that remains. Styles must be known before the first cell: when a
// Table comes before any Styles element, a first pass only looks for the styles and a second
// one reads the sheets.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/format/FormatSettings.h"
#include "spreadsheet/readers/SpreadXMLReader.h"

namespace platform::xml {
class Document;
class Node;
} // namespace platform::xml

class TsSpreadExcelXMLReader : public TsSpreadXMLReader {
public:
  explicit TsSpreadExcelXMLReader(TsBasicWorkbook* workbook);

  static bool CheckFileFormat(TStream& stream);

  void AddBuiltinNumFormats() override;
  void ReadFromStream(TStream& stream, const std::string& password, TsStreamParams params) override;
  void ReadCell(const platform::xml::Node* node, TsWorksheet* sheet, uint32_t row, uint32_t col);

private:
  class TableStreamer;

  // Where the reading of one Table stands.
  struct TTableState {
    TsWorksheet* Sheet = nullptr; // nullptr: the table has no sheet, its rows are passed over
    uint64_t Row = 0;
    uint64_t Col = 0;
    bool LoggedOutside = false;
  };

  // How far the document's children have been read. Positions are the last node handled, as
  // the next one may not have been parsed yet.
  struct TWalk {
    const platform::xml::Node* Root = nullptr;
    const platform::xml::Node* LastCreated = nullptr; // last child looked at to create sheets
    const platform::xml::Node* LastRead = nullptr;    // last child read completely
    const platform::xml::Node* Worksheet = nullptr;   // Worksheet being read, or nullptr
    TsWorksheet* Sheet = nullptr;                     // its sheet (nullptr: not filled)
    const platform::xml::Node* LastChild = nullptr;   // its last child read
  };

  TsWorkbook* Book() const;
  // One parse of the stream; returns false when the document must be read without streaming.
  bool ReadPass(TStream& stream, platform::xml::Document& doc);
  void ReadStyles(const platform::xml::Node* node);
  // The style named by the node's attribute attr; -1 without the attribute or such a style.
  int StyleIndex(const platform::xml::Node* node, std::string_view attr) const;
  void CreateSheets(const platform::xml::Node* upTo);
  void ReadWorksheets(const platform::xml::Node* stopTable);
  void ReadTable(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadTableItem(const platform::xml::Node* node, TTableState& table);
  void ReadWorksheetOptions(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadNames(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadPageBreaks(const platform::xml::Node* node, TsWorksheet* sheet);
  void ReadExcelWorkbook(const platform::xml::Node* node);
  double ConvertDateTime(const std::string& text) const;
  std::string TextOf(const platform::xml::Node* node) const;
  void AppendText(const platform::xml::Node* node, std::string& out) const;

  TsCellFormatList FStyles{true};
  std::unordered_map<std::string, int> FStyleByName; // the first style of each ID
  TFormatSettings FPointSettings;
  bool FStylesRead = false;
  TWalk FWalk;
  // The text of Table elements found where no table is read (inside sheet options, say): their
  // children were handed over and dropped, but an enclosing element's text still includes them.
  std::unordered_map<const platform::xml::Node*, std::string> FStrayText;
};

// Registers the format (kind sfExcelXML, extension ".xml").
void RegisterExcelXMLFormat();
extern int32_t sfidExcelXML;
