// Page layouts, master pages, headers, footers and print ranges of an OpenDocument package.
#include "platform/xml/Node.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;

void TsSpreadOpenDocReader::ReadAutomaticStyles(const Node*) {}
void TsSpreadOpenDocReader::ReadMasterStyles(const Node*) {}
void TsSpreadOpenDocReader::ApplyMasterPage(const Node*, const std::string&, TsPageLayout&) {}
void TsSpreadOpenDocReader::ReadPrintRanges(const Node*, TsWorksheet*) {}
