/*
 * Translates column type texts between database kinds by way of a generic set of names. The
 * constructor builds two lists for each kind: a to-generic list from that kind's pair table, and a
 * from-generic list from that kind's column of the shared back table. SetSourceDBType and
 * SetTargetDBType choose the lists for a conversion, and ConvertType returns an empty text until
 * both have found a list. ConvertTypes maps each type across kinds; when the source and target are
 * the same kind, it only patches texts the target cannot accept. For SQL Server targets, the
 * result also depends on the destination server's major version.
 */
#include "database/DBFieldTypeMap.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <iterator>

using platform::rtl::LowerCase;
using platform::rtl::ReplaceAll;
using platform::rtl::Trim;
using platform::rtl::UpperCase;

namespace {
// This order is the column order of Back::Types: the from-generic list of kKinds[k] is read from
// Types[k].
const char* const kKinds[] = {"Access", "SQL Server", "Oracle", "MySQL",
                              "DB2",    "PostgreSQL", "SQLite", "DBF"};

// One row of a pair table: a kind's type name and the generic name it maps to.
struct Pair {
  const char* From;
  const char* To;
};

// ConvertType looks up these names using the lower-cased type text, cut at its first parenthesis
// unless the text contains "(max)".
const Pair kAccess[] = {{"varchar", "nvarchar"}, {"longchar", "nclob"},      {"byte", "int"},
                        {"integer", "bigint"},   {"counter", "bigint"},      {"real", "real"},
                        {"double", "double"},    {"numeric", "numeric"},     {"currency", "money"},
                        {"guid", "varchar"},     {"datetime", "datetime"},   {"date", "date"},
                        {"time", "time"},        {"timestamp", "timestamp"}, {"bit", "bit"},
                        {"longbinary", "blob"},  {"binary", "raw"}};
const Pair kMsSql[] = {{"bigint", "bigint"},
                       {"binary", "raw"},
                       {"bit", "bit"},
                       {"char", "char"},
                       {"date", "date"},
                       {"datetime", "datetime"},
                       {"decimal", "decimal"},
                       {"float", "float"},
                       {"image", "blob"},
                       {"int", "int"},
                       {"money", "money"},
                       {"nchar", "nchar"},
                       {"ntext", "nclob"},
                       {"numeric", "numeric"},
                       {"nvarchar", "nvarchar"},
                       {"nvarchar(MAX)", "nclob"},
                       {"real", "real"},
                       {"smalldatetime", "datetime"},
                       {"smallint", "int"},
                       {"smallmoney", "money"},
                       {"sql_variant", "other"},
                       {"text", "clob"},
                       {"timestamp", "varchar"},
                       {"tinyint", "int"},
                       {"uniqueidentifier", "varchar"},
                       {"varbinary", "blob"},
                       {"varbinary(MAX)", "blob"},
                       {"varchar", "varchar"},
                       {"varchar(MAX)", "clob"},
                       {"xml", "xml"}};
const Pair kOracle[] = {{"binary_double", "double"}, {"binary_float", "float"}, {"long", "blob"},
                        {"long raw", "clob"},        {"blob", "blob"},          {"clob", "clob"},
                        {"nclob", "nclob"},          {"char", "char"},          {"nchar", "nchar"},
                        {"varchar2", "varchar"},     {"nvarchar2", "nvarchar"}, {"date", "datetime"},
                        {"timestamp", "timestamp"},  {"number", "decimal"},     {"raw", "raw"}};
const Pair kMysql[] = {{"bigint", "bigint"},     {"binary", "raw"},
                       {"bit", "bit"},           {"blob", "blob"},
                       {"bool", "bit"},          {"boolean", "bit"},
                       {"char", "nchar"},        {"date", "date"},
                       {"datetime", "datetime"}, {"decimal", "decimal"},
                       {"double", "double"},     {"enum", "nvarchar"},
                       {"float", "float"},       {"int", "int"},
                       {"longblob", "blob"},     {"longtext", "nclob"},
                       {"mediumblob", "blob"},   {"mediumint", "int"},
                       {"mediumtext", "nclob"},  {"numeric", "numeric"},
                       {"real", "real"},         {"set", "int"},
                       {"smallint", "int"},      {"text", "nclob"},
                       {"time", "time"},         {"timestamp", "timestamp"},
                       {"tinyblob", "blob"},     {"tinyint", "int"},
                       {"tinytext", "nclob"},    {"varbinary", "raw"},
                       {"varchar", "nvarchar"},  {"year", "int"}};
const Pair kDB2[] = {{"smallint", "int"},        {"integer", "int"},        {"bigint", "bigint"},
                     {"decimal", "decimal"},     {"real", "real"},          {"double", "double"},
                     {"character", "char"},      {"varchar", "varchar"},    {"graphic", "nvarchar"},
                     {"vargraphic", "nvarchar"}, {"date", "date"},          {"time", "time"},
                     {"timestamp", "timestamp"}, {"blob", "blob"},          {"clob", "clob"},
                     {"dbclob", "nclob"},        {"long varchar", "nclob"}, {"long vargraphic", "nclob"}};
const Pair kPostgres[] = {{"smallint", "int"},
                          {"integer", "int"},
                          {"bigint", "bigint"},
                          {"serial", "int"},
                          {"bigserial", "bigint"},
                          {"decimal", "decimal"},
                          {"numeric", "numeric"},
                          {"real", "real"},
                          {"double", "double"},
                          {"char", "nchar"},
                          {"varchar", "nvarchar"},
                          {"character varying", "nvarchar"},
                          {"interval", "varchar"},
                          {"date", "date"},
                          {"time", "time"},
                          {"timestamp", "timestamp"},
                          {"timestamp without time zone", "timestamp"},
                          {"timestamp with time zone", "timestamp"},
                          {"boolean", "bit"},
                          {"bit", "raw"},
                          {"bit varying", "raw"},
                          {"xml", "xml"},
                          {"text", "clob"},
                          {"bytea", "blob"},
                          {"cidr", "varchar"},
                          {"inet", "varchar"},
                          {"macaddr", "varchar"}};
// SQLite and DBF share one list. "float " and "decimal " end with a blank: only a declared type
// with a size after a blank, such as "float (10)", reaches them.
const Pair kSqlite[] = {
    {"integer", "bigint"},    {"int", "bigint"},      {"tinyint", "int"},      {"numeric", "numeric"},
    {"real", "real"},         {"float ", "float"},    {"decimal ", "decimal"}, {"nvarchar", "nvarchar"},
    {"nchar", "nchar"},       {"varchar", "varchar"}, {"char", "char"},        {"date", "date"},
    {"datetime", "datetime"}, {"text", "clob"},       {"ntext", "nclob"},      {"clob", "clob"},
    {"blob", "blob"},         {"boolean", "bit"},     {"bit", "bit"}};

// One generic type, with its type name in each kind.
struct Back {
  const char* Generic;
  const char* Types[8]; // in the order of kKinds
};
// For example, the generic "nvarchar" becomes "nvarchar2" for Oracle and "vargraphic" for DB2. The
// row for "other" is the fallback when a generic name cannot be found for the target.
const Back kFromGeneric[] = {
    {"char", {"varchar", "char", "char", "char", "character", "char", "char", "char"}},
    {"nchar", {"varchar", "nchar", "nchar", "char", "character", "char", "nchar", "char"}},
    {"varchar", {"varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar", "varchar"}},
    {"nvarchar",
     {"varchar", "nvarchar", "nvarchar2", "nvarchar", "vargraphic", "varchar", "nvarchar", "varchar"}},
    {"blob", {"longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"}},
    {"clob", {"longchar", "varchar(MAX)", "clob", "longtext", "clob", "text", "clob", "varchar"}},
    {"nclob", {"longchar", "nvarchar(MAX)", "nclob", "longtext", "dbclob", "text", "ntext", "varchar"}},
    {"raw", {"binary", "binary", "raw", "binary", "blob", "bytea", "bit varying", "blob"}},
    {"bigint", {"numeric", "bigint", "number", "bigint", "bigint", "bigint", "integer", "integer"}},
    {"int", {"integer", "int", "number", "int", "integer", "bigint", "integer", "integer"}},
    {"bit", {"bit", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"}},
    {"xml", {"longchar", "xml", "nclob", "longtext", "clob", "xml", "xml", "varchar"}},
    {"date", {"date", "datetime", "date", "date", "date", "date", "date", "date"}},
    {"time", {"time", "datetime", "date", "time", "time", "time", "datetime", "datetime"}},
    {"datetime",
     {"datetime", "datetime", "date", "datetime", "timestamp", "timestamp", "datetime", "datetime"}},
    {"timestamp",
     {"timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "datetime", "datetime"}},
    {"real", {"real", "real", "number", "real", "real", "real", "real", "double"}},
    {"double", {"double", "real", "number", "double", "double", "decimal", "real", "double"}},
    {"decimal", {"numeric", "decimal", "number", "decimal", "decimal", "decimal", "numeric", "numeric"}},
    {"float", {"numeric", "float", "number", "float", "real", "real", "real", "float"}},
    {"numeric", {"numeric", "numeric", "number", "numeric", "decimal", "numeric", "numeric", "numeric"}},
    {"money", {"currency", "money", "number", "decimal", "decimal", "decimal", "numeric", "currency"}},
    {"other", {"varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar", "varchar"}},
};

// Adds the pairs to the list in the order of the table.
template <size_t N> TNameValueList MakeList(const Pair (&pairs)[N]) {
  TNameValueList list;
  for (const Pair& p : pairs)
    list.Add(p.From, p.To);
  return list;
}

// The integer of a text, or 0 when it is not one.
long long IntOrZero(const std::string& text) {
  // Blanks around the text are trimmed first, so " 40 " gives 40, while "MAX" gives 0.
  int64_t v = 0;
  return platform::rtl::TryStrToInt64(Trim(text), v) ? v : 0;
}

// Unlike IntOrZero, this does not trim the text.
bool IsInteger(const std::string& text) {
  int64_t v = 0;
  return platform::rtl::TryStrToInt64(text, v);
}

bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

TLogger* Global() {
  return TLog::GetGlobalLogger();
}

// The pre-2012 SQL Server names of the large types.
std::string OldSqlServerType(const std::string& type, bool caseless) {
  // The two text types match in any case. VARBINARY(MAX) follows the caseless flag: when the flag
  // is false, it becomes IMAGE only if written in capitals.
  const std::string up = UpperCase(type);
  if (up == "VARCHAR(MAX)") return "TEXT";
  if (up == "NVARCHAR(MAX)") return "NTEXT";
  if (caseless ? up == "VARBINARY(MAX)" : type == "VARBINARY(MAX)") return "IMAGE";
  return type;
}
} // namespace

TDBFieldTypeMap::TDBFieldTypeMap() {
  FToGeneric["Access"] = MakeList(kAccess);
  FToGeneric["SQL Server"] = MakeList(kMsSql);
  FToGeneric["Oracle"] = MakeList(kOracle);
  FToGeneric["MySQL"] = MakeList(kMysql);
  FToGeneric["DB2"] = MakeList(kDB2);
  FToGeneric["PostgreSQL"] = MakeList(kPostgres);
  FToGeneric["SQLite"] = MakeList(kSqlite);
  // DBF uses the same to-generic list as SQLite.
  FToGeneric["DBF"] = MakeList(kSqlite);
  // Every kind gets the same generic names in the same order; only that kind's column of each row
  // differs.
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    TNameValueList& list = FFromGeneric[kKinds[k]];
    for (const Back& b : kFromGeneric)
      list.Add(b.Generic, b.Types[k]);
  }
}

TDBFieldTypeMap::~TDBFieldTypeMap() = default;

std::string TDBFieldTypeMap::GenericName(const std::string& dbType, const std::string& typeName) const {
  auto it = FToGeneric.find(dbType);
  // An unknown kind gives an empty text, as does a type name missing from its list.
  return it == FToGeneric.end() ? std::string() : it->second.Values(typeName);
}

std::string TDBFieldTypeMap::KindTypeName(const std::string& dbType, const std::string& genericName) const {
  auto it = FFromGeneric.find(dbType);
  return it == FFromGeneric.end() ? std::string() : it->second.Values(genericName);
}

void TDBFieldTypeMap::SetSourceDBType(const std::string& dbType) {
  SourceDBType = dbType;
  auto it = FToGeneric.find(dbType);
  // For an unknown kind, SourceDBType still changes, but FSource keeps pointing at the list chosen
  // before.
  if (it != FToGeneric.end()) FSource = &it->second;
}

void TDBFieldTypeMap::SetTargetDBType(const std::string& dbType) {
  TargetDBType = dbType;
  auto it = FFromGeneric.find(dbType);
  if (it != FFromGeneric.end()) FTarget = &it->second;
  // The target helper is made again even when the kind has no from-generic list.
  FTargetHelper = TDBObjectFactory::NewDBHelper(dbType);
}

TNameValueList TDBFieldTypeMap::ConvertTypes(const TNameValueList& types) {
  TNameValueList out;
  // Across kinds, each type goes through ConvertType and then through the target helper's own
  // adjustment, such as DBF narrowing its types.
  if (SourceDBType != TargetDBType) {
    for (size_t i = 0; i < types.Count(); ++i)
      out.Add(types.Names(i), ConvertType(types.ValueFromIndex(i)));
    if (FTargetHelper) FTargetHelper->AdjustNewColumnTypes(out);
    return out;
  }
  out = types;
  // When the kind stays the same, only texts the target would reject are patched. SQL Server with
  // major version 8 or lower gets the old names for the large types.
  const bool oldSqlServer = TargetDBType == "SQL Server" && GetSqlServerMajorVersion() <= 8;
  for (size_t i = 0; i < out.Count(); ++i) {
    std::string t = out.ValueFromIndex(i);
    if (TargetDBType == "MySQL") {
      if (Has(t, "enum")) t = ReplaceAll(t, "enum", "varchar");
    } else if (oldSqlServer) {
      t = OldSqlServerType(t, true);
    } else if (TargetDBType == "Oracle") {
      // "number(,)" comes from empty precision and scale, which ColumnTypeText writes this way, so
      // the bare type is used instead.
      if (t == "number(,)") t = "number";
    } else if (TargetDBType == "PostgreSQL") {
      // An empty precision and scale is dropped, and a character type with no size is given 255.
      if (t == "numeric(,)")
        t = "numeric";
      else if (t == "character varying()")
        t = "character varying(255)";
      else if (t == "character")
        t = "character(255)";
    }
    out.SetValueFromIndex(i, t);
  }
  return out;
}

std::string TDBFieldTypeMap::ConvertType(const std::string& typeText) {
  // Without both lists no conversion can be made, so an empty text is returned.
  if (!FSource || !FTarget) return "";
  std::string base = LowerCase(Trim(typeText));
  // For example, " varchar(50) " gives the base "varchar", while "nvarchar(max)" keeps its "(max)"
  // in the base.
  if (Has(base, "(") && !Has(base, "(max)")) base = base.substr(0, base.find('('));
  std::string size;
  // The size is whatever follows the base in the original text. The search is case-sensitive, so
  // the size is found only when that text is already in lower case. For example, "varchar(50)"
  // gives "(50)".
  if (const size_t at = typeText.find(base); !base.empty() && at != std::string::npos)
    size = typeText.substr(at + base.size());

  std::string generic;
  // A type missing from the source list becomes the generic "other".
  if (FSource->IndexOfName(base) < 0) {
    generic = "other";
  } else if (SourceDBType == "PostgreSQL" && typeText == "numeric(,)") {
    generic = "numeric";
    size.clear();
  } else if (SourceDBType == "SQL Server" && typeText == "decimal(18,0)") {
    generic = "bigint";
    size.clear();
  } else if (SourceDBType == "SQLite" && Has(typeText, "varchar")) {
    // A SQLite varchar longer than 255, such as "varchar(1000)", becomes clob. Up to 255, the
    // generic name stays empty here, so "varchar(100)" falls back to the target's "other" type and
    // keeps its "(100)".
    if (IntOrZero(StrBetween(typeText, "(", ")")) > 255) {
      generic = "clob";
      size.clear();
    }
  } else if (SourceDBType == "Oracle" && base == "number" && (Has(size, ",0") || size == "(,)")) {
    generic = "bigint";
    size.clear();
  } else if (SourceDBType == "Oracle" && base == "timestamp") {
    // An Oracle timestamp loses its precision, so "timestamp(6)" maps to the plain generic
    // timestamp.
    generic = FSource->Values(base);
    size.clear();
  } else {
    generic = FSource->Values(base);
  }

  // A generic name the target lacks, or an empty one, falls back to the target's "other" type.
  std::string result = FTarget->IndexOfName(generic) >= 0 && !generic.empty() ? FTarget->Values(generic)
                                                                              : FTarget->Values("other");
  // An empty precision and scale is dropped, and a zero size is widened to 255, so "(0)" becomes
  // "(255)".
  if (size == "(,)") size.clear();
  if (size == "(0)") size = "(255)";
  result = Trim(result + size);
  // FixTypeSize then applies the target's limits on size.
  result = FixTypeSize(result);
  Global()->Info("TDBFieldTypeMap.ConvertType: " + SourceDBType + " " + typeText + " => " + TargetDBType +
                 " " + result);
  if (TargetDBType == "SQL Server") {
    const int version = GetSqlServerMajorVersion();
    // Old servers get the old names for the large types; the result is logged before that change
    // is made.
    if (version <= 8) {
      result = OldSqlServerType(result, false);
      Global()->Info("For SQL Server version : " + std::to_string(version) + " => " + result);
    }
  }
  return result;
}

std::string TDBFieldTypeMap::FixTypeSize(const std::string& text) const {
  // A bare string type with no size is given a size of 255.
  for (const char* bare : {"varchar", "varchar2", "nvarchar", "nvarchar2", "char", "nchar"})
    if (text == bare) return text + "(255)";
  // Only texts that IsSizedVarcharType accepts have their size in parentheses read.
  const bool sized = IsSizedVarcharType(text);
  const std::string inner = sized ? StrBetween(text, "(", ")") : std::string();
  // A size that is neither a number nor MAX is replaced with 255. For example, "varchar(n)"
  // becomes "varchar(255)".
  if (sized && !IsInteger(inner) && UpperCase(inner) != "MAX") return StrBefore(text, "(") + "(255)";
  const long long n = sized ? IntOrZero(inner) : 0;
  // Each target has its own limits. An Access size over 255 becomes longchar, and DB2 over 4000
  // becomes clob. A SQL Server "nvarchar(8000)" becomes "nvarchar(MAX)", MySQL over 21845 becomes
  // text, and Oracle over 2000 becomes clob or nclob.
  if (TargetDBType == "Access") {
    if (Has(text, "numeric")) return "numeric";
    if (sized && n > 255) return "longchar";
  } else if (TargetDBType == "DB2") {
    if (sized && n > 4000) return "clob";
  } else if (TargetDBType == "SQL Server") {
    if (sized && n > 4000) return StrBefore(text, "(") + "(MAX)";
  } else if (TargetDBType == "MySQL") {
    if (sized && n > 21845) return "text";
  } else if (TargetDBType == "Oracle") {
    if (sized && n > 2000) return Has(text, "nvarchar2") ? "nclob" : "clob";
  } else if (TargetDBType == "PostgreSQL") {
    if (Has(text, "bytea")) return "bytea";
  }
  return text;
}

int TDBFieldTypeMap::GetSqlServerMajorVersion() const {
  // Without a destination factory, major version 12 is assumed, so the old-server rules never
  // apply.
  if (!DestDBObjectFactory) return 12;
  TUniConnection* c = DestDBObjectFactory->GetConnection();
  const std::string version = c ? c->GetServerVersion() : std::string();
  // Takes the text after "Microsoft SQL Server", trims it, and keeps what comes before the first
  // dot. The dot added at the end means a version with no dot still gives its whole number.
  return platform::rtl::StrToInt(Trim(StrBefore(Trim(StrAfter(version, "Microsoft SQL Server")) + ".", ".")));
}
