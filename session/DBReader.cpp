/*
 * Describes a database source and names its bad-row file.
 */
#include "session/DBReader.h"

#include "core/AppSettings.h"
#include "core/StrHelpers.h"
#include "platform/rtl/StrUtils.h"

// A table shows as "Schema.Table" when a schema is set; a query shows its SQL shortened by
// AbbreviateMiddle with limits 256, 40 and 20.
std::string TDBReader::GetSourceDesc() {
  if (SourceKind == "Table") {
    if (!SchemaName.empty()) return "From Table: " + SchemaName + "." + TableName;
    return "From Table: " + TableName;
  }
  return "From Query: " + AbbreviateMiddle(SqlText, 256, 40, 20);
}

std::string TDBReader::GetBadFileName() {
  return GetAppDataDir() + platform::rtl::LowerCase(TableName) + "_bad.csv";
}
