/*
 * At construction, builds one name-to-column-type list per database kind from a single table whose
 * columns follow kKinds. Lookups then go to the list that SetDBType made current. A field type
 * name is lowercased and loses its "ft" before the lookup, and a name missing from the list falls
 * back to the "unknown" row. MySQL alone turns decimals into exact columns.
 */
#include "database/FieldTypeColumnMap.h"

#include "database/ImportDefaults.h"
#include "platform/rtl/StrUtils.h"

namespace {
const char* const kKinds[] = {"Access", "SQL Server", "Oracle", "MySQL",
                              "DB2",    "PostgreSQL", "SQLite", "DBF"};

struct Row {
  const char* Key;
  const char* Types[8]; // in the order of kKinds; nullptr: no entry
};

// Each key is a lowercase field type name without "ft", matching the key GetColumnType builds.
// Only "guid" has gaps, so on kinds other than SQL Server a GUID field gets the "unknown" type.
const Row kRows[] = {
    {"integer", {"integer", "int", "number", "bigint", "integer", "integer", "integer", "integer"}},
    {"largeint", {"number", "bigint", "number", "bigint", "bigint", "bigint", "bigint", "numeric"}},
    {"bytes",
     {"longbinary", "binary", "blob", "binary", "graphic(127)", "bit(127)", "string", "varchar(254)"}},
    {"boolean", {"yesno", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"}},
    {"string",
     {"text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)",
      "varchar(255)", "varchar(254)"}},
    {"datetime", {"datetime", "datetime", "date", "datetime", "date", "timestamp", "datetime", "datetime"}},
    {"date", {"date", "datetime", "date", "date", "date", "date", "date", "date"}},
    {"time", {"time", "datetime", "date", "time", "time", "time", "time", "datetime"}},
    {"timestamp",
     {"timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "timestamp", "datetime"}},
    // MySQL's float keeps about 7 digits: 1234567.89 would be stored as 1234570. A double keeps
    // the 15 significant digits a sheet shows.
    {"float", {"number", "float", "number", "double", "double", "numeric", "double", "numeric(15,4)"}},
    {"blob", {"longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"}},
    {"widestring",
     {"text(255)", "nvarchar(255)", "nvarchar2(255)", "varchar(255)", "vargraphic(255)", "varchar(255)",
      "vargraphic(255)", "varchar(254)"}},
    {"memo", {"memo", "varchar(MAX)", "clob", "longtext", "blob", "text", "text", "memo"}},
    {"unknown",
     {"text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)",
      "varchar(255)", "varchar(254)"}},
    {"guid", {nullptr, "uniqueidentifier", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
};
} // namespace

// DefaultFieldType is read from config.ini once, here, so later edits of the file do not reach
// this object.
TFieldTypeColumnMap::TFieldTypeColumnMap() : DefaultFieldType(ImportDefaultFieldType()) {
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    // operator[] creates each kind's list, so FLists ends up holding exactly the eight kinds.
    TNameValueList& list = FLists[kKinds[k]];
    for (const Row& r : kRows)
      if (r.Types[k]) list.Add(r.Key, r.Types[k]);
  }
}

void TFieldTypeColumnMap::SetDBType(const std::string& dbType) {
  DBType = dbType;
  auto it = FLists.find(dbType);
  // FCurrent points into FLists. std::map keeps element addresses stable, and only the constructor
  // fills the map.
  if (it != FLists.end()) FCurrent = &it->second;
}

std::string TFieldTypeColumnMap::GetDecimalColumnType(int precision, int scale) const {
  // MySQL is recognised by the current list's address. Precision must be 1..65 and scale 0..30 and
  // not above the precision: (12,2) gives "decimal(12,2)", while (70,2) or (5,6) give the float
  // type.
  if (FCurrent && FCurrent == &FLists.at("MySQL") && precision >= 1 && precision <= 65 && scale >= 0 &&
      scale <= 30 && scale <= precision)
    return "decimal(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
  // "ftFloat" becomes the key "float", which every kind's list holds.
  return GetColumnType("ftFloat");
}

std::string TFieldTypeColumnMap::GetColumnType(const std::string& fieldTypeName) const {
  if (!FCurrent) return "";
  // For example, "ftWideString" becomes "widestring".
  const std::string key = platform::rtl::ReplaceAll(platform::rtl::LowerCase(fieldTypeName), "ft", "");
  // The user's default applies to the "string" key only; "widestring" and "memo" keep the kind's
  // own types.
  if (key == "string" && !DefaultFieldType.empty()) return DefaultFieldType;
  if (FCurrent->IndexOfName(key) >= 0) return FCurrent->Values(key);
  // Every kind has an "unknown" row, so a list that is current always gives some type.
  return FCurrent->Values("unknown");
}
