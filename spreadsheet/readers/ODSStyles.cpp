// Data styles (number formats) and the cell, text, table, column and row styles of an
// OpenDocument package.
#include "platform/xml/Node.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;

int TsSpreadOpenDocReader::FindNumFormatByName(const std::string&) const {
  return -1;
}
void TsSpreadOpenDocReader::ReadFontFaces(const Node*) {}
void TsSpreadOpenDocReader::ReadNumFormats(const Node*) {}
void TsSpreadOpenDocReader::ReadStyles(const Node*) {}
