#include "platform/db/MetaData.h"

#include "platform/db/DBError.h"

#include <strings.h>
#include <utility>
#include <vector>

namespace {

// Callers append Sql after a WHERE clause, so each fragment extends a condition that already
// exists.
struct Filter {
  std::string Sql;
  std::vector<std::pair<std::string, std::string>> Binds; // parameter name, value
  void Add(const std::string& column, const std::string& param, const std::string& value) {
    // An empty value adds nothing, so an empty restriction and a missing one behave alike.
    if (value.empty()) return;
    Sql += " AND " + column + " = :" + param;
    Binds.emplace_back(param, value);
  }
};

// Kinds and table types are compared without regard to case, so "tables" selects the same listing
// as "Tables".
bool Is(const std::string& a, const char* b) {
  return strcasecmp(a.c_str(), b) == 0;
}

// Both spellings of a base table map to the text the provider itself stores: "BASE TABLE" in
// MySQL's view, "TABLE" from SQLite's upper(m.type). Other values, such as "VIEW", pass through
// unchanged.
std::string TableTypeFor(const std::string& requested, bool mysql) {
  if (Is(requested, "TABLE") || Is(requested, "BASE TABLE")) return mysql ? "BASE TABLE" : "TABLE";
  return requested;
}

} // namespace

void TUniMetaData::Open() {
  if (!Connection()) throw EDatabaseError("Metadata has no connection");
  // A restriction key that is not in the map reads as an empty string, so it restricts nothing.
  auto r = [&](const char* key) {
    auto it = Restrictions.find(key);
    return it == Restrictions.end() ? std::string() : it->second;
  };
  const std::string provider = Connection()->ProviderName();
  Filter f;
  std::string sql;
  if (provider == "MySQL") {
    std::string schema = r("TABLE_SCHEMA");
    // On MySQL the catalog and the schema are the same thing, so TABLE_CATALOG is the fallback
    // when TABLE_SCHEMA is empty.
    if (schema.empty()) schema = r("TABLE_CATALOG");
    // Without a schema, the session's current database limits the rows. The schema parameter is
    // bound only when the condition names it.
    const std::string schemaCond =
        schema.empty() ? " WHERE TABLE_SCHEMA = DATABASE()" : " WHERE TABLE_SCHEMA = :schema";
    if (!schema.empty()) f.Binds.emplace_back("schema", schema);
    if (Is(MetaDataKind, "Tables")) {
      sql = "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE FROM "
            "INFORMATION_SCHEMA.TABLES" +
            schemaCond;
      f.Add("TABLE_NAME", "tname", r("TABLE_NAME"));
      f.Add("TABLE_TYPE", "ttype", TableTypeFor(r("TABLE_TYPE"), true));
      sql += f.Sql + " ORDER BY TABLE_SCHEMA, TABLE_NAME";
    } else if (Is(MetaDataKind, "Columns")) {
      sql =
          "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION AS "
          "COLUMN_POSITION, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH AS DATA_LENGTH, NUMERIC_PRECISION AS "
          "DATA_PRECISION, NUMERIC_SCALE AS DATA_SCALE, CASE IS_NULLABLE WHEN 'YES' THEN 1 ELSE 0 END AS "
          "NULLABLE, COLUMN_DEFAULT AS DEFAULT_VALUE FROM INFORMATION_SCHEMA.COLUMNS" +
          schemaCond;
      f.Add("TABLE_NAME", "tname", r("TABLE_NAME"));
      f.Add("COLUMN_NAME", "cname", r("COLUMN_NAME"));
      sql += f.Sql + " ORDER BY TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION";
    } else if (Is(MetaDataKind, "Indexes")) {
      // GROUP BY folds the one-row-per-column layout of STATISTICS into one row per index.
      // MAX(NON_UNIQUE) is 0, and UNIQUE therefore 1, only when no row of the index is non-unique.
      sql = "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_SCHEMA AS INDEX_CATALOG, "
            "INDEX_SCHEMA, INDEX_NAME, CASE MAX(NON_UNIQUE) WHEN 0 THEN 1 ELSE 0 END AS `UNIQUE` FROM "
            "INFORMATION_SCHEMA.STATISTICS" +
            schemaCond;
      f.Add("TABLE_NAME", "tname", r("TABLE_NAME"));
      f.Add("INDEX_NAME", "iname", r("INDEX_NAME"));
      sql += f.Sql + " GROUP BY TABLE_SCHEMA, TABLE_NAME, INDEX_SCHEMA, INDEX_NAME ORDER BY TABLE_SCHEMA, "
                     "TABLE_NAME, INDEX_NAME";
    } else if (Is(MetaDataKind, "IndexColumns")) {
      // A COLLATION of 'D' reports DESC; any other value, NULL included, reports ASC.
      sql =
          "SELECT TABLE_SCHEMA AS TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, COLUMN_NAME, "
          "SEQ_IN_INDEX AS COLUMN_POSITION, CASE COLLATION WHEN 'D' THEN 'DESC' ELSE 'ASC' END AS SORT_ORDER "
          "FROM INFORMATION_SCHEMA.STATISTICS" +
          schemaCond;
      f.Add("TABLE_NAME", "tname", r("TABLE_NAME"));
      f.Add("INDEX_NAME", "iname", r("INDEX_NAME"));
      sql += f.Sql + " ORDER BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX";
    } else {
      throw EDatabaseError("Unknown metadata kind \"" + MetaDataKind + "\"");
    }
  } else if (provider == "SQLite") {
    // Takes the declared type up to any "(", trimmed and lower-cased: "VARCHAR(20)" gives
    // "varchar", and "INTEGER" stays "integer".
    const std::string typeBase = "CASE WHEN instr(p.type,'(')>0 THEN "
                                 "lower(trim(substr(p.type,1,instr(p.type,'(')-1))) ELSE lower(p.type) END";
    // CAST keeps only the leading digits of the text after "(", so "DECIMAL(10,2)" gives 10. A
    // type without a parenthesis gives NULL.
    const std::string firstNum =
        "CASE WHEN instr(p.type,'(')>0 THEN CAST(substr(p.type,instr(p.type,'(')+1) AS INTEGER) END";
    // Reads the number after the first comma the same way, so "DECIMAL(10,2)" gives 2.
    const std::string secondNum =
        "CASE WHEN instr(p.type,',')>0 THEN CAST(substr(p.type,instr(p.type,',')+1) AS INTEGER) END";
    if (Is(MetaDataKind, "Tables")) {
      // The backslash escapes the underscore, which LIKE would otherwise match to any single
      // character. Only names that really begin with "sqlite_" are left out.
      sql =
          "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME, upper(m.type) AS TABLE_TYPE "
          "FROM sqlite_master m WHERE m.type IN ('table','view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE "
          "'\\'";
      f.Add("m.name", "tname", r("TABLE_NAME"));
      f.Add("upper(m.type)", "ttype", TableTypeFor(r("TABLE_TYPE"), false));
      sql += f.Sql + " ORDER BY m.name";
    } else if (Is(MetaDataKind, "Columns")) {
      // The column "notnull" is quoted in the SQL. NULLABLE is its inverse: 0 gives 1. Views are
      // listed here as well as tables.
      sql = "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME, p.name AS COLUMN_NAME, "
            "p.cid+1 AS COLUMN_POSITION, " +
            typeBase + " AS DATA_TYPE, " + firstNum + " AS DATA_LENGTH, " + firstNum +
            " AS DATA_PRECISION, " + secondNum +
            " AS DATA_SCALE, CASE p.\"notnull\" WHEN 0 THEN 1 "
            "ELSE 0 END AS NULLABLE, p.dflt_value AS DEFAULT_VALUE FROM sqlite_master m JOIN "
            "pragma_table_info(m.name) p WHERE m.type IN ('table','view')";
      f.Add("m.name", "tname", r("TABLE_NAME"));
      f.Add("p.name", "cname", r("COLUMN_NAME"));
      sql += f.Sql + " ORDER BY m.name, p.cid";
    } else if (Is(MetaDataKind, "Indexes")) {
      // Indexes are listed for tables only, so views contribute no rows.
      sql =
          "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME, '' AS INDEX_CATALOG, '' AS "
          "INDEX_SCHEMA, il.name AS INDEX_NAME, il.\"unique\" AS \"UNIQUE\" FROM sqlite_master m JOIN "
          "pragma_index_list(m.name) il WHERE m.type = 'table'";
      f.Add("m.name", "tname", r("TABLE_NAME"));
      f.Add("il.name", "iname", r("INDEX_NAME"));
      sql += f.Sql + " ORDER BY m.name, il.name";
    } else if (Is(MetaDataKind, "IndexColumns")) {
      // SQLite reports no sort order here, so every index column comes out as ASC.
      sql = "SELECT '' AS TABLE_CATALOG, '' AS TABLE_SCHEMA, m.name AS TABLE_NAME, il.name AS INDEX_NAME, "
            "ii.name AS COLUMN_NAME, ii.seqno+1 AS COLUMN_POSITION, 'ASC' AS SORT_ORDER FROM sqlite_master m "
            "JOIN pragma_index_list(m.name) il JOIN pragma_index_info(il.name) ii WHERE m.type = 'table'";
      f.Add("m.name", "tname", r("TABLE_NAME"));
      f.Add("il.name", "iname", r("INDEX_NAME"));
      sql += f.Sql + " ORDER BY m.name, il.name, ii.seqno";
    } else {
      throw EDatabaseError("Unknown metadata kind \"" + MetaDataKind + "\"");
    }
  } else {
    throw EDatabaseError("Database kind \"" + provider + "\" is not supported on this platform");
  }
  SetSQL(sql);
  // Each collected value is set as a string on the parameter of the same name.
  for (const auto& [name, value] : f.Binds)
    ParamByName(name).SetAsString(value);
  TUniQuery::Open();
}
