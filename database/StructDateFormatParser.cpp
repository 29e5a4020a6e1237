/*
 * The parser is chosen by exact, case-sensitive comparison of the type name.
 */
#include "database/StructDateFormatParser.h"

#include "source/MysqlDateFormatParser.h"

std::unique_ptr<TDateFormatParser> NewKindDateFormatParser(const std::string& DBType) {
  if (DBType == "MySQL") return std::make_unique<TMysqlDateFormatParser>();
  return std::make_unique<TDateFormatParser>();
}
