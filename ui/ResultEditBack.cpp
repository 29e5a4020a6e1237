/*
 * Decides whether a query result can be written back to the one table its columns come from, and
 * writes cell changes, new rows and deletions to that table. For builds the object: it refuses
 * results drawn from several tables or combining selects, and results whose table has no usable
 * unique key; otherwise it keeps the first key without nullable columns (primary first) whose
 * columns all appear in the result, and reads whether the table's engine supports transactions.
 * Every write finds its row by the key values of the row as it was read, runs inside a transaction
 * or savepoint, and must affect exactly one row, or it throws EEditRefused and is rolled back.
 * Post applies a batch of row updates and at most one insert in a single transaction, and reports
 * how far it got and, on engines that cannot roll back, what stayed written.
 */
#include "ui/ResultEditBack.h"

#include "core/DBNaming.h"
#include "platform/db/Connection.h"
#include "platform/db/DBError.h"
#include "platform/db/Query.h"
#include "platform/db/SqlScanner.h"
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

// Encloses a name in backticks, MySQL's identifier quotes, for use in generated statements.
std::string Quoted(const std::string& name) {
  return platform::rtl::EncloseText(name, '`', '`');
}

// True when the statement, outside quotes and comments, combines selects.
bool CombinesSelects(const std::string& sql) {
  // Builds a lowercased copy in which each quoted string or comment becomes one space and each
  // character other than a letter, digit or underscore becomes a space. A keyword then matches
  // only as a whole word outside literals: "select 'a union b' from t" gives no " union ".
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
  // The padding lets a keyword at the very start or end of the statement still match " union ".
  words = " " + words + " ";
  for (const char* w : {" union ", " intersect ", " except "})
    if (words.find(w) != std::string::npos) return true;
  return false;
}

// Values of these types are bound as blobs, all others as strings.
bool IsBinaryType(TFieldType t) {
  return IsBlobFieldType(t) || t == ftBytes || t == ftTypedBinary;
}

} // namespace

TResultEditBack TResultEditBack::For(TUniConnection& connection, const std::string& sql,
                                     const std::vector<TField>& fields) {
  TResultEditBack r;
  r.FFields = fields;
  // Columns with no origin table or name, such as expressions, are ignored here; all other columns
  // must share schema, table and alias, so a self-join under two aliases is refused too.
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
  // "index_name <> 'PRIMARY'" is false (0) for the primary key, which sorts it first; seq_in_index
  // keeps each key's columns in key order. The rows of one index arrive together, so a new entry
  // is started whenever the index name changes.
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
    // A single nullable column marks the whole key as unusable.
    if (platform::rtl::SameText(q.Fields(2).AsString(), "YES")) nullableKey[index] = true;
  }
  q.Close();
  // Used only in the messages below.
  const std::string where = r.FSchema.empty() ? r.FTable : r.FSchema + "." + r.FTable;
  if (keys.empty()) {
    r.FReason = "The result is read-only: the table " + where + " has no primary or unique key.";
    return r;
  }
  std::string missing;
  // Keys are tried in query order; the first one whose every column is found in the result
  // (case-insensitive, first matching result column) becomes FKey, a list of result column
  // positions in key order.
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
      r.ReadEngine(connection);
      return r;
    }
    // Only the first usable key that fails is named; when every key allows NULL, missing stays
    // empty and the NULL message is chosen below.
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

// FCanUndo is set true only when the engine reports transactions as YES; when the table has no row
// here, FEngine and FCanUndo keep the values they had.
void TResultEditBack::ReadEngine(TUniConnection& connection) {
  TUniQuery q(&connection);
  q.SetSQL("select t.engine, e.transactions from information_schema.tables t "
           "left join information_schema.engines e on e.engine = t.engine "
           "where t.table_schema = :s and t.table_name = :t");
  q.ParamByName("s").SetAsString(FSchema);
  q.ParamByName("t").SetAsString(FTable);
  q.Open();
  if (!q.Eof()) {
    FEngine = q.Fields(0).IsNull() ? std::string() : q.Fields(0).AsString();
    FCanUndo = !q.Fields(1).IsNull() && platform::rtl::SameText(q.Fields(1).AsString(), "YES");
  }
  q.Close();
}

// Only the schema, table and origin name are compared, not the alias.
bool TResultEditBack::ColumnEditable(size_t column) const {
  if (!Editable() || column >= FFields.size()) return false;
  const TField& f = FFields[column];
  return f.OriginTable == FTable && f.OriginSchema == FSchema && !f.OriginName.empty();
}

// An empty answer means the column may be changed; a column out of range is named by its 1-based
// number.
std::string TResultEditBack::ColumnRefusal(size_t column) const {
  if (!Editable()) return FReason;
  if (ColumnEditable(column)) return {};
  return "The column " + (column < FFields.size() ? FFields[column].FieldName : std::to_string(column + 1)) +
         " is computed and cannot be changed.";
}

std::vector<std::string> TResultEditBack::KeyColumnNames() const {
  std::vector<std::string> names;
  for (size_t k : FKey)
    names.push_back(FFields[k].OriginName);
  return names;
}

std::string TResultEditBack::QualifiedTable() const {
  return (FSchema.empty() ? std::string() : Quoted(FSchema) + ".") + Quoted(FTable);
}

// Parameters are k0, k1, … in FKey order, which BindKey relies on: a key (id, lang) gives " where
// `id` = :k0 and `lang` = :k1".
std::string TResultEditBack::KeyCondition() const {
  std::string sql = " where ";
  for (size_t i = 0; i < FKey.size(); ++i)
    sql += (i ? " and " : "") + Quoted(FFields[FKey[i]].OriginName) + " = :k" + std::to_string(i);
  return sql;
}

// Each parameter is named after its position in columns, and a table column listed twice is set
// only once: columns [2, 5] that both show `name` give "set `name` = :v0" with no :v1. For this
// reason UpdateRow binds through FindParam.
std::string TResultEditBack::UpdateSql(const std::vector<size_t>& columns) const {
  std::string set;
  std::vector<std::string> names;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& name = FFields.at(columns[i]).OriginName;
    if (std::any_of(names.begin(), names.end(),
                    [&](const std::string& n) { return platform::rtl::SameText(n, name); }))
      continue;
    names.push_back(name);
    set += (set.empty() ? "" : ", ") + Quoted(name) + " = :v" + std::to_string(i);
  }
  return "update " + QualifiedTable() + " set " + set + KeyCondition();
}

namespace {

// No value binds NULL; binary types bind as blobs and everything else as a string for the server
// to convert.
void Bind(TParam& p, const TField& f, const TResultEditBack::TCell& v) {
  if (!v)
    p.Clear();
  else if (IsBinaryType(f.DataType))
    p.SetAsBlob(*v);
  else
    p.SetAsString(*v);
}

} // namespace

void TResultEditBack::BindKey(TUniQuery& q, const std::vector<TCell>& row) const {
  for (size_t i = 0; i < FKey.size(); ++i) {
    const TCell& k = row.at(FKey[i]);
    // A NULL key value could never match "=", so the row is refused before any statement runs.
    if (!k) throw EEditRefused("The row has no key value; nothing was changed.");
    Bind(q.ParamByName("k" + std::to_string(i)), FFields[FKey[i]], k);
  }
}

// When the connection is already in a transaction (on the client side, or as the server reports
// it), a savepoint is used, so the outer transaction is neither committed nor ended; otherwise
// work gets its own transaction. Any exception undoes the work and is rethrown.
void TResultEditBack::InOneTransaction(TUniConnection& connection, const std::function<void()>& work) const {
  auto hold = connection.Hold();
  const bool nested = connection.InTransaction() || connection.ServerInTransaction() == 1;
  if (nested)
    connection.ExecSQL("savepoint tabulon_edit");
  else
    connection.StartTransaction();
  try {
    work();
  } catch (...) {
    if (nested)
      connection.ExecSQL("rollback to savepoint tabulon_edit");
    else
      connection.Rollback();
    throw;
  }
  if (nested)
    connection.ExecSQL("release savepoint tabulon_edit");
  else
    connection.Commit();
}

// The row count is checked inside the transaction, so the throw for zero or several rows also
// undoes the statement where the engine supports it.
void TResultEditBack::ExecOneRow(TUniConnection& connection, TUniQuery& q, const std::string& noRow,
                                 const std::string& severalRows) const {
  InOneTransaction(connection, [&] {
    q.ExecSQL();
    const int64_t rows = q.RowsAffected();
    if (rows != 1) throw EEditRefused(rows == 0 ? noRow : std::to_string(rows) + severalRows);
  });
}

// Starts no transaction of its own; Post runs it inside one, so a throw here undoes the earlier
// rows of the batch when the engine can undo.
void TResultEditBack::UpdateRow(TUniConnection& connection, const TRowChange& change) const {
  std::vector<size_t> columns;
  for (const auto& [column, value] : change.Values) {
    if (const std::string refusal = ColumnRefusal(column); !refusal.empty()) throw EEditRefused(refusal);
    columns.push_back(column);
  }
  // A change with no values writes nothing and counts as done.
  if (columns.empty()) return;
  TUniQuery q(&connection);
  q.SetSQL(UpdateSql(columns));
  // The statement names only the first result column of each table column.
  for (size_t i = 0; i < change.Values.size(); ++i)
    if (TParam* p = q.Params().FindParam("v" + std::to_string(i)))
      Bind(*p, FFields[change.Values[i].first], change.Values[i].second);
  // The key comes from change.Row, the row as it was read, so an edit of a key column still finds
  // the row.
  BindKey(q, change.Row);
  q.ExecSQL();
  const int64_t rows = q.RowsAffected();
  if (rows == 0)
    throw EEditRefused("No row was changed: the row is no longer in the table as shown. "
                       "Run the query again to see the table as it is now.");
  if (rows != 1)
    throw EEditRefused(std::to_string(rows) +
                       " rows would have changed instead of one; the change was undone.");
}

void TResultEditBack::Update(TUniConnection& connection, const std::vector<TCell>& row, size_t column,
                             const TCell& value) const {
  // A single cell becomes a one-row, one-column batch.
  ApplyUpdates(connection, {{row, {{column, value}}}});
}

// failed is written only when the batch throws, and then holds the index of the change that
// failed.
void TResultEditBack::ApplyUpdates(TUniConnection& connection, const std::vector<TRowChange>& changes,
                                   size_t* failed) const {
  TPostResult result;
  try {
    Post(connection, changes, nullptr, result);
  } catch (...) {
    if (failed) *failed = result.Failed;
    throw;
  }
}

// Resets result first, so a caller never sees a previous post's numbers. The stop flag is checked
// only between steps, never before the first one.
void TResultEditBack::Post(TUniConnection& connection, const std::vector<TRowChange>& changes,
                           const TNewRow* newRow, TPostResult& result, const std::atomic<bool>* stop) const {
  result = TPostResult();
  if (!Editable()) throw EEditRefused(FReason);
  // Done so far, in order; what the table keeps of it when a later row is refused depends on its
  // engine.
  size_t done = 0;
  bool inserted = false;
  std::vector<TCell> stored;
  try {
    InOneTransaction(connection, [&] {
      for (; done < changes.size(); ++done) {
        // With three changes and stop set after the first, done is 1 when this throws, so Failed
        // is 1.
        if (done > 0 && stop && *stop) throw EEditRefused("The post was stopped.");
        UpdateRow(connection, changes[done]);
      }
      if (!newRow) return;
      if (done > 0 && stop && *stop) throw EEditRefused("The post was stopped.");
      stored = InsertRow(connection, newRow->Values, newRow->Given);
      inserted = true;
    });
  } catch (...) {
    // Failed is the index of the change that was refused, or changes.size() when the insert
    // failed. With an engine that rolled back, Written stays 0 and Inserted false.
    result.Failed = done;
    if (!FCanUndo) {
      // Each statement was written when it ran; the rollback could not take it back.
      result.Written = done;
      result.Inserted = inserted;
      if (inserted) result.Stored = std::move(stored);
    }
    throw;
  }
  result.Written = done;
  result.Inserted = inserted;
  result.Stored = std::move(stored);
}

// Refused unless the key finds exactly one row; a match of several rows is rolled back where the
// engine allows.
void TResultEditBack::Delete(TUniConnection& connection, const std::vector<TCell>& row) const {
  if (!Editable()) throw EEditRefused(FReason);
  TUniQuery q(&connection);
  q.SetSQL("delete from " + QualifiedTable() + KeyCondition());
  BindKey(q, row);
  ExecOneRow(connection, q,
             "No row was deleted: the row is no longer in the table as shown. "
             "Run the query again to see the table as it is now.",
             " rows would have been deleted instead of one; nothing was deleted.");
}

std::vector<TResultEditBack::TCell> TResultEditBack::Insert(TUniConnection& connection,
                                                            const std::vector<TCell>& values,
                                                            const std::vector<bool>& given) const {
  if (!Editable()) throw EEditRefused(FReason);
  std::vector<TCell> stored;
  // Runs InsertRow in its own transaction or savepoint, for a new row posted without other
  // changes.
  InOneTransaction(connection, [&] { stored = InsertRow(connection, values, given); });
  return stored;
}

// Inserts only the given columns, then reads the new row back by its key so that values filled in
// by the server, such as defaults and auto-increment keys, show in the grid.
std::vector<TResultEditBack::TCell> TResultEditBack::InsertRow(TUniConnection& connection,
                                                               const std::vector<TCell>& values,
                                                               const std::vector<bool>& given) const {
  // One table column may show in several result columns: the first one given holds its value.
  std::vector<size_t> columns;
  std::vector<std::string> names;
  // given may be shorter than the fields; columns past its end count as not given.
  for (size_t c = 0; c < FFields.size() && c < given.size(); ++c) {
    if (!given[c]) continue;
    if (!ColumnEditable(c))
      throw EEditRefused("The column " + FFields[c].FieldName + " is computed and cannot be given a value.");
    bool seen = false;
    for (const std::string& n : names)
      seen = seen || platform::rtl::SameText(n, FFields[c].OriginName);
    if (seen) continue;
    columns.push_back(c);
    names.push_back(FFields[c].OriginName);
  }
  if (columns.empty()) throw EEditRefused("The new row has no values; nothing was added.");
  std::string list, marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    list += (i ? ", " : "") + Quoted(names[i]);
    marks += (i ? ", :v" : ":v") + std::to_string(i);
  }
  TUniQuery q(&connection);
  q.SetSQL("insert into " + QualifiedTable() + " (" + list + ") values (" + marks + ")");
  for (size_t i = 0; i < columns.size(); ++i)
    Bind(q.ParamByName("v" + std::to_string(i)), FFields[columns[i]], values.at(columns[i]));

  std::vector<TCell> stored(FFields.size());
  bool readBack = false;
  // Finds the new row's key: a given key column takes its given value, and a key column that was
  // not given must be auto-increment and takes last_insert_id(). Otherwise the lookup is dropped
  // and readBack stays false.
  auto readRow = [&] {
    // The key of the new row: as given, or made by the server's auto-increment.
    std::vector<TCell> keyRow(FFields.size());
    for (size_t k : FKey) {
      const auto g = std::find(columns.begin(), columns.end(), k);
      if (g != columns.end()) {
        keyRow[k] = values.at(k);
        continue;
      }
      TUniQuery extra(&connection);
      extra.SetSQL("select extra from information_schema.columns where table_schema = :s and "
                   "table_name = :t and column_name = :c");
      extra.ParamByName("s").SetAsString(FSchema);
      extra.ParamByName("t").SetAsString(FTable);
      extra.ParamByName("c").SetAsString(FFields[k].OriginName);
      extra.Open();
      const bool autoIncrement =
          !extra.Eof() &&
          platform::rtl::LowerCase(extra.Fields(0).AsString()).find("auto_increment") != std::string::npos;
      extra.Close();
      if (!autoIncrement) return; // a key from a default: the row cannot be found again
      TUniQuery id(&connection);
      id.SetSQL("select last_insert_id()");
      id.Open();
      keyRow[k] = id.Fields(0).AsString();
      id.Close();
    }
    std::string select;
    std::vector<size_t> shown;
    // Only editable columns are selected, so computed columns stay NULL in stored.
    for (size_t c = 0; c < FFields.size(); ++c)
      if (ColumnEditable(c)) {
        select += (shown.empty() ? "" : ", ") + Quoted(FFields[c].OriginName);
        shown.push_back(c);
      }
    TUniQuery back(&connection);
    back.SetSQL("select " + select + " from " + QualifiedTable() + KeyCondition());
    BindKey(back, keyRow);
    back.Open();
    if (back.Eof()) return;
    for (size_t i = 0; i < shown.size(); ++i)
      if (!back.Fields(i).IsNull()) stored[shown[i]] = back.Fields(i).AsString();
    // readBack becomes true only when the key matched exactly one row.
    back.Next();
    readBack = back.Eof();
    back.Close();
  };
  // readRow runs after the insert, so last_insert_id() belongs to this insert; the schema lookup
  // before it is a select, which leaves that value as it is.
  q.ExecSQL();
  const int64_t rows = q.RowsAffected();
  if (rows != 1)
    throw EEditRefused(rows == 0 ? std::string("No row was added.")
                                 : std::to_string(rows) +
                                       " rows would have been added instead of one; none was added.");
  readRow();
  // Cells that were not given show as NULL here, even where the server filled in a default.
  if (!readBack) {
    // The row is in the table but could not be read again: it shows as it was given.
    for (size_t c = 0; c < FFields.size(); ++c)
      stored[c] = c < given.size() && given[c] ? values.at(c) : TCell();
  }
  return stored;
}
