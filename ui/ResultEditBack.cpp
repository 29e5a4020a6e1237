#include "ui/ResultEditBack.h"

#include "core/DBNaming.h"
#include "platform/db/Connection.h"
#include "platform/db/DBError.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScanner.h"
#include "platform/rtl/StrUtils.h"

#include <cctype>
#include <map>

namespace {

std::string Quoted(const std::string& name) {
  return platform::rtl::EncloseText(name, '`', '`');
}

// True when the statement, outside quotes and comments, combines selects.
bool CombinesSelects(const std::string& sql) {
  const platform::db::SqlSyntax syntax = platform::db::MysqlSyntax();
  std::string words;
  for (size_t i = 0; i < sql.size();) {
    const size_t j = platform::db::SkipQuotedOrComment(sql, i, syntax);
    if (j != i) {
      words += ' ';
      i = j;
      continue;
    }
    const char c = sql[i++];
    words += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? platform::rtl::LowCaseChar(c) : ' ';
  }
  words = " " + words + " ";
  for (const char* w : {" union ", " intersect ", " except "})
    if (words.find(w) != std::string::npos) return true;
  return false;
}

bool IsBinaryType(TFieldType t) {
  return IsBlobFieldType(t) || t == ftBytes || t == ftTypedBinary;
}

} // namespace

TResultEditBack TResultEditBack::For(TUniConnection& connection, const std::string& sql,
                                     const std::vector<TField>& fields) {
  TResultEditBack r;
  r.FFields = fields;
  const TField* from = nullptr;
  for (const TField& f : fields) {
    if (f.OriginTable.empty() || f.OriginName.empty()) continue;
    if (!from) {
      from = &f;
    } else if (f.OriginSchema != from->OriginSchema || f.OriginTable != from->OriginTable ||
               f.TableAlias != from->TableAlias) {
      r.FReason = "The result is read-only: its columns come from more than one table.";
      return r;
    }
  }
  if (!from) {
    r.FReason = "The result is read-only: its columns do not come from a table.";
    return r;
  }
  if (CombinesSelects(sql)) {
    r.FReason = "The result is read-only: it combines several selects.";
    return r;
  }
  r.FSchema = from->OriginSchema;
  r.FTable = from->OriginTable;

  // The table's unique keys, the primary key first; a unique key with a column that may be NULL
  // can match several rows and is no use.
  TUniQuery q(&connection);
  q.SetSQL("select index_name, column_name, nullable from information_schema.statistics "
           "where table_schema = :s and table_name = :t and non_unique = 0 "
           "order by index_name <> 'PRIMARY', index_name, seq_in_index");
  q.ParamByName("s").SetAsString(r.FSchema);
  q.ParamByName("t").SetAsString(r.FTable);
  q.Open();
  std::vector<std::pair<std::string, std::vector<std::string>>> keys;
  std::map<std::string, bool> nullableKey;
  for (; !q.Eof(); q.Next()) {
    const std::string index = q.Fields(0).AsString();
    if (keys.empty() || keys.back().first != index) keys.push_back({index, {}});
    keys.back().second.push_back(q.Fields(1).AsString());
    if (platform::rtl::SameText(q.Fields(2).AsString(), "YES")) nullableKey[index] = true;
  }
  q.Close();
  const std::string where = r.FSchema.empty() ? r.FTable : r.FSchema + "." + r.FTable;
  if (keys.empty()) {
    r.FReason = "The result is read-only: the table " + where + " has no primary or unique key.";
    return r;
  }
  std::string missing;
  for (const auto& [index, columns] : keys) {
    if (nullableKey.count(index)) continue;
    std::vector<size_t> found;
    for (const std::string& c : columns) {
      for (size_t i = 0; i < fields.size(); ++i) {
        const TField& f = fields[i];
        if (f.OriginTable == r.FTable && f.OriginSchema == r.FSchema &&
            platform::rtl::SameText(f.OriginName, c)) {
          found.push_back(i);
          break;
        }
      }
    }
    if (found.size() == columns.size()) {
      r.FKey = found;
      return r;
    }
    if (missing.empty()) {
      for (const std::string& c : columns)
        missing += (missing.empty() ? "" : ", ") + c;
    }
  }
  r.FReason = missing.empty()
                  ? "The result is read-only: the unique keys of the table " + where + " allow NULL values."
                  : "The result is read-only: it does not hold the key columns of the table " + where + " (" +
                        missing + ").";
  return r;
}

bool TResultEditBack::ColumnEditable(size_t column) const {
  if (!Editable() || column >= FFields.size()) return false;
  const TField& f = FFields[column];
  return f.OriginTable == FTable && f.OriginSchema == FSchema && !f.OriginName.empty();
}

std::vector<std::string> TResultEditBack::KeyColumnNames() const {
  std::vector<std::string> names;
  for (size_t k : FKey)
    names.push_back(FFields[k].OriginName);
  return names;
}

std::string TResultEditBack::UpdateSql(size_t column) const {
  std::string sql = "update " + (FSchema.empty() ? std::string() : Quoted(FSchema) + ".") + Quoted(FTable) +
                    " set " + Quoted(FFields.at(column).OriginName) + " = :v where ";
  for (size_t i = 0; i < FKey.size(); ++i)
    sql += (i ? " and " : "") + Quoted(FFields[FKey[i]].OriginName) + " = :k" + std::to_string(i);
  return sql;
}

void TResultEditBack::Update(TUniConnection& connection, const std::vector<TCell>& row, size_t column,
                             const TCell& value) const {
  if (!Editable()) throw EEditRefused(FReason);
  if (!ColumnEditable(column))
    throw EEditRefused("The column " + FFields.at(column).FieldName + " is computed and cannot be changed.");
  TUniQuery q(&connection);
  q.SetSQL(UpdateSql(column));
  auto bind = [](TParam& p, const TField& f, const TCell& v) {
    if (!v)
      p.Clear();
    else if (IsBinaryType(f.DataType))
      p.SetAsBlob(*v);
    else
      p.SetAsString(*v);
  };
  bind(q.ParamByName("v"), FFields[column], value);
  for (size_t i = 0; i < FKey.size(); ++i) {
    const TCell& k = row.at(FKey[i]);
    if (!k) throw EEditRefused("The row has no key value; nothing was changed.");
    bind(q.ParamByName("k" + std::to_string(i)), FFields[FKey[i]], k);
  }
  auto hold = connection.Hold();
  // Inside a transaction that the user opened, the change gets a savepoint of its own, so that
  // undoing it leaves the user's work alone.
  const bool nested = connection.InTransaction() || connection.ServerInTransaction() == 1;
  if (nested)
    connection.ExecSQL("savepoint tabulon_edit");
  else
    connection.StartTransaction();
  auto undo = [&] {
    if (nested)
      connection.ExecSQL("rollback to savepoint tabulon_edit");
    else
      connection.Rollback();
  };
  int64_t rows = 0;
  try {
    q.ExecSQL();
    rows = q.RowsAffected();
  } catch (...) {
    undo();
    throw;
  }
  if (rows != 1) {
    undo();
    throw EEditRefused(rows == 0 ? "No row was changed: the row is no longer in the table as shown. "
                                   "Run the query again to see the table as it is now."
                                 : std::to_string(rows) +
                                       " rows would have changed instead of one; the change was undone.");
  }
  if (nested)
    connection.ExecSQL("release savepoint tabulon_edit");
  else
    connection.Commit();
}
