// Pictures of an OpenDocument package and the drawing frames that place them.
#include "platform/xml/Node.h"
#include "spreadsheet/readers/ODSReader.h"

using platform::xml::Node;

void TsSpreadOpenDocReader::ReadPictures(const std::string&) {}
void TsSpreadOpenDocReader::ReadShapes(const Node*) {}
void TsSpreadOpenDocReader::ReadCellImages(const Node*, uint32_t, uint32_t) {}
