/*
 * Rewrites a table description read on the source side so it can model a table of another database
 * kind. Rewrite stores the two kinds in members that every step reads, then runs five steps in a
 * fixed order. The steps simplify default texts, map types through TypeMap, adjust numeric types,
 * drop defaults the target refuses, and remove keys on large-object columns. The later default and
 * key rules test the already converted target type names, so reordering the steps changes the
 * result. Each change is logged at debug level.
 */
#include "database/TableInfoMapper.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "database/DBObjectFactory.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::LowerCase;

namespace {
TLogger* Global() {
  return TLog::GetGlobalLogger();
}

bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Non-numeric text gives 0, so a size such as "max" never exceeds a limit it is compared with.
long long IntOrZero(const std::string& text) {
  int64_t v = 0;
  return platform::rtl::TryStrToInt64(platform::rtl::Trim(text), v) ? v : 0;
}

// Deletes the first entry of that name; nothing when there is none.
void DeleteName(TNameValueList& list, const std::string& name) {
  const int at = list.IndexOfName(name);
  if (at >= 0) list.Delete(static_cast<size_t>(at));
}
} // namespace

std::unique_ptr<TTableInfo>
TTableInfoMapper::Map(const std::string& sourceDBType, const std::string& sourceSchema,
                      const std::string& sourceTable, const std::string& targetDBType,
                      const std::string& targetSchema, const std::string& targetTable) {
  Global()->Debug("TTableInfoMapper.Map: " + sourceDBType + " " + sourceSchema + "." + sourceTable + " to " +
                  targetDBType + " " + targetSchema + "." + targetTable);
  // Map cannot work without the source dictionary, so it raises instead of returning an empty
  // description.
  if (!SourceDBObjectFactory || !SourceDBObjectFactory->GetDictionary())
    throw Exception("TTableInfoMapper.Map: the source side has no database dictionary");
  std::unique_ptr<TTableInfo> info =
      SourceDBObjectFactory->GetDictionary()->GetTableInfo(sourceSchema, sourceTable);
  // The target names are set before Rewrite, and no rewriting step touches them.
  info->Schema = targetSchema;
  info->TableName = targetTable;
  Rewrite(*info, sourceDBType, targetDBType);
  return info;
}

void TTableInfoMapper::Rewrite(TTableInfo& info, const std::string& sourceDBType,
                               const std::string& targetDBType) {
  // A later Map or Rewrite call overwrites these kinds.
  SourceDBType = sourceDBType;
  TargetDBType = targetDBType;
  ConvertDefaultValuesBySourceDBType(info);
  ConvertTypes(info);
  ConvertNumericTypes(info);
  ConvertDefaultValuesByDestDBType(info);
  RemoveLargeObjectIndexes(info);
}

// Examples: "N'abc'" becomes "'abc'" and then abc. "'x'::character varying" is cut before "::" and
// then dequoted to x. A "::" text that contains "seq" becomes empty.
std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& text) {
  std::string s = text;
  if (!Has(s, "()") && Has(s, "(") && Has(s, ")")) s = StrBetween(s, "(", ")");
  if (Has(s, "(")) s = StrAfter(s, "(");
  if (Has(s, "::")) s = Has(s, "seq") ? std::string() : StrBefore(s, "::");
  if (Has(s, "N'")) s = StrAfter(s, "N");
  s = platform::rtl::DequoteStr(s, '\'');
  Global()->Debug("TTableInfoMapper.SimplifyDefaultValue: " + text + " => " + s);
  return s;
}

void TTableInfoMapper::ConvertDefaultValuesBySourceDBType(TTableInfo& info) {
  const bool sameKind = SourceDBType == TargetDBType;
  // The loop runs backwards so that Delete(k) never shifts entries still to be visited.
  for (size_t k = info.Defaults.Count(); k-- > 0;) {
    const std::string name = info.Defaults.Names(k);
    const std::string old = info.Defaults.ValueFromIndex(k);
    std::string value = SimplifyDefaultValue(old);
    // The simplified text is stored even when both kinds match; only the kind-specific rules below
    // are skipped.
    info.Defaults.SetValueFromIndex(k, value);
    if (sameKind) continue;
    const std::string t = info.Types.Values(name);
    bool remove = false;
    if (SourceDBType == "MySQL") {
      // A MySQL bit default such as "b'1'" becomes "1", and any default without a 1 becomes "0".
      // Integer defaults lose their double quotes.
      if (t == "bit")
        value = Has(value, "1") ? "1" : "0";
      else if (Has(t, "int"))
        value = platform::rtl::DequoteStr(value, '"');
    } else if (SourceDBType == "PostgreSQL") {
      // A PostgreSQL integer column whose default still names a sequence loses its default.
      remove = Has(t, "int") && Has(value, "seq");
    } else if (SourceDBType == "SQLite") {
      // Any SQLite boolean default containing "t" in lower case becomes "1" ("TRUE", "t"). Any
      // other becomes "0" ("false", "0").
      if (t == "boolean") value = Has(LowerCase(value), "t") ? "1" : "0";
    }
    if (remove) {
      info.Defaults.Delete(k);
      Global()->Debug("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: " + old + " => ");
      continue;
    }
    // Compared with the raw text, so the log shows the value as read from the source.
    if (value != old) {
      info.Defaults.SetValueFromIndex(k, value);
      Global()->Debug("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: " + old + " => " + value);
    }
  }
}

void TTableInfoMapper::ConvertTypes(TTableInfo& info) {
  // The kinds are handed to TypeMap on every call, and the whole Types list is replaced by its
  // result.
  TypeMap.SetSourceDBType(SourceDBType);
  TypeMap.SetTargetDBType(TargetDBType);
  info.Types = TypeMap.ConvertTypes(info.Types);
}

void TTableInfoMapper::ConvertNumericTypes(TTableInfo& info) {
  if (SourceDBType == TargetDBType) return;
  for (size_t k = 0; k < info.Types.Count(); ++k) {
    std::string t = info.Types.ValueFromIndex(k);
    // DB2 takes decimal precision up to 31: "decimal(38,10)" reads 38 and becomes "double", while
    // "decimal(31,2)" is kept.
    if (TargetDBType == "DB2" && Has(t, "decimal(") && IntOrZero(StrBetween(t, "(", ",")) > 31) t = "double";
    // An auto-increment "numeric(18,0)" becomes "bigint". The flag is looked up by the column's
    // name.
    if (TextToBool(info.AutoIncrementFlags.Values(info.Types.Names(k))) && t == "numeric(18,0)") t = "bigint";
    if (t != info.Types.ValueFromIndex(k)) {
      Global()->Debug("TTableInfoMapper.ConvertNumericTypes: " + info.Types.ValueFromIndex(k) + " => " + t);
      info.Types.SetValueFromIndex(k, t);
    }
  }
}

void TTableInfoMapper::ConvertDefaultValuesByDestDBType(TTableInfo& info) {
  if (SourceDBType == TargetDBType) return;
  for (size_t k = info.Defaults.Count(); k-- > 0;) {
    const std::string name = info.Defaults.Names(k);
    const std::string old = info.Defaults.ValueFromIndex(k);
    const std::string t = info.Types.Values(name);
    bool remove = false;
    std::string value = old;
    // The types here are already the target's. MySQL text and datetime columns lose their default,
    // and SQL Server primary-key columns lose theirs.
    if (TargetDBType == "MySQL" && (Has(t, "text") || t == "datetime")) remove = true;
    if (TargetDBType == "SQL Server" && LowerCase(info.PrimaryKeyFlags.Values(name)) == "true") remove = true;
    // A literal null default becomes "0" on integer columns and is dropped on all other columns.
    if (!remove && LowerCase(value) == "null") {
      if (Has(t, "int"))
        value = "0";
      else
        remove = true;
    }
    if (remove) {
      info.Defaults.Delete(k);
      Global()->Debug("TTableInfoMapper.ConvertDefaultValuesByDestDBType: " + old + " => ");
    } else if (value != old) {
      info.Defaults.SetValueFromIndex(k, value);
      Global()->Debug("TTableInfoMapper.ConvertDefaultValuesByDestDBType: " + old + " => " + value);
    }
  }
  if (TargetDBType != "MySQL") return;
  int timestamps = 0;
  for (size_t k = 0; k < info.Types.Count(); ++k)
    if (info.Types.ValueFromIndex(k) == "timestamp") ++timestamps;
  // With two or more MySQL timestamp columns, every timestamp column loses its default. A single
  // timestamp column keeps its default.
  if (timestamps <= 1) return;
  for (size_t k = 0; k < info.Types.Count(); ++k)
    if (info.Types.ValueFromIndex(k) == "timestamp") DeleteName(info.Defaults, info.Types.Names(k));
}

// DB2: "varchar(2000)" reads 2000 > 1022 and is large, while "varchar(1000)" is not. The DB2 and
// Oracle names must match exactly. MySQL matches any case-insensitive "blob" or "text", e.g.
// "mediumtext", and SQL Server matches any "(max)", e.g. "nvarchar(max)". Other kinds have no
// large types.
bool TTableInfoMapper::IsLargeObjectKeyType(const std::string& t) const {
  if (TargetDBType == "DB2") {
    if (IsSizedVarcharType(t) && IntOrZero(StrBetween(t, "(", ")")) > 1022) return true;
    for (const char* lob : {"blob", "clob", "dbclob", "long varchar", "long vargraphic"})
      if (t == lob) return true;
    return false;
  }
  if (TargetDBType == "Oracle") return t == "blob" || t == "clob" || t == "nclob";
  if (TargetDBType == "MySQL") return Has(LowerCase(t), "blob") || Has(LowerCase(t), "text");
  if (TargetDBType == "SQL Server") return Has(LowerCase(t), "(max)");
  return false;
}

void TTableInfoMapper::RemoveLargeObjectIndexes(TTableInfo& info) {
  // Backwards for Delete(k). Dropping an index also drops its IndexTypes entry and clears the
  // column's primary-key flag.
  for (size_t k = info.IndexColumns.Count(); k-- > 0;) {
    const std::string index = info.IndexColumns.Names(k);
    const std::string column = info.IndexColumns.ValueFromIndex(k);
    if (!IsLargeObjectKeyType(info.Types.Values(column))) continue;
    Global()->Debug("TTableInfoMapper.Map: index " + index + " on the large-object column " + column +
                    " dropped");
    DeleteName(info.IndexTypes, index);
    info.IndexColumns.Delete(k);
    info.PrimaryKeyFlags.SetValue(column, "false");
  }
  // The primary key is kept as column flags, not as an index entry: the same rule applies to it.
  for (size_t k = 0; k < info.PrimaryKeyFlags.Count(); ++k) {
    const std::string& column = info.PrimaryKeyFlags.Names(k);
    if (TextToBool(info.PrimaryKeyFlags.ValueFromIndex(k)) &&
        IsLargeObjectKeyType(info.Types.Values(column))) {
      Global()->Debug("TTableInfoMapper.Map: primary key on the large-object column " + column + " dropped");
      info.PrimaryKeyFlags.SetValueFromIndex(k, "false");
    }
  }
  // This runs after the large-object passes, so every auto-increment column ends up flagged "-1"
  // as primary key. A flag text that is not a valid boolean raises EConvertError.
  for (size_t k = 0; k < info.AutoIncrementFlags.Count(); ++k) {
    bool autoIncrement = false;
    const std::string& text = info.AutoIncrementFlags.ValueFromIndex(k);
    if (!platform::rtl::TryStrToBool(text, autoIncrement))
      throw EConvertError("'" + text + "' is not a valid boolean value");
    if (autoIncrement) info.PrimaryKeyFlags.SetValue(info.AutoIncrementFlags.Names(k), "-1");
  }
}
