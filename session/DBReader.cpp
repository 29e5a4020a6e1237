#include "session/DBReader.h"

#include "session/CoreServices.h"

std::string TDBReader::GetSourceDesc() {
  if (SourceKind == "Table") {
    if (!SchemaName.empty()) return "From Table: " + SchemaName + "." + TableName;
    return "From Table: " + TableName;
  }
  return "From Query: " + AbbreviateMiddleText(SqlText, 256, 40, 20);
}

std::string TDBReader::GetBadFileName() {
  return AppDataDir() + LowerCaseText(TableName) + "_bad.csv";
}
