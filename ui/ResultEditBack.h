#pragma once
// Whether the rows of a query result can be written back to their table, and the writing. A
// result is editable only when every column that comes from a table comes from one and the same
// table (one appearance of it), the statement is a single select (no union), and the result
// holds all columns of the table's primary key, or of a unique key whose columns cannot be NULL.
// The changed values of one row are one UPDATE by that key, with bound values, that must match
// exactly one row; the changes of several rows go in one transaction that is committed only when
// every row's UPDATE did, else it is rolled back and the changes are refused with the reason.
// Computed columns stay read-only. New rows are one INSERT of the columns the user gave (the
// others take the table's defaults) and rows are deleted by one DELETE by the key, each under the
// same rule: exactly one row, or nothing.
//
// No Qt here: the SQL window and the field editors call it.
#include "platform/db/Field.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TUniConnection;
class TUniQuery;

// A change that was refused: the message says why (shown to the user as it is).
class EEditRefused : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TResultEditBack {
public:
  using TCell = std::optional<std::string>;

  // Looks at the result's columns and the table's keys (one metadata query on Connection).
  static TResultEditBack For(TUniConnection& connection, const std::string& sql,
                             const std::vector<TField>& fields);

  bool Editable() const { return FReason.empty(); }
  // Why the result is read-only ('' when it is editable).
  const std::string& Reason() const { return FReason; }
  // Whether one column can be changed (it is editable and the column comes from the table).
  bool ColumnEditable(size_t column) const;
  // Why a column cannot be changed ('' when it can).
  std::string ColumnRefusal(size_t column) const;
  // The schema and table written to, and the key's columns (names in the table).
  const std::string& Schema() const { return FSchema; }
  const std::string& Table() const { return FTable; }
  std::vector<std::string> KeyColumnNames() const;

  // The statement that changes Columns of one row: "update `s`.`t` set `c` = :v0, `d` = :v1 where
  // `k` = :k0". A table column that several result columns show is set once, from the first.
  std::string UpdateSql(const std::vector<size_t>& columns) const;
  // Writes Value into Column of the row whose values (as the result holds them) are Row. Raises
  // EEditRefused when the result or the column is read-only or when not exactly one row matched
  // (nothing is changed then), and the database error when the server refuses the change.
  void Update(TUniConnection& connection, const std::vector<TCell>& row, size_t column,
              const TCell& value) const;

  // The changes of one row: its values as the result read them (its key finds it) and the new
  // values of the changed result columns.
  struct TRowChange {
    std::vector<TCell> Row;
    std::vector<std::pair<size_t, TCell>> Values;
  };
  // Writes the changes of several rows at once, each row as Update writes it, in one transaction
  // (a savepoint inside the user's own): every row is changed, or none. When one is refused,
  // Failed (when given) is its index in Changes and its reason is raised as Update raises it.
  void ApplyUpdates(TUniConnection& connection, const std::vector<TRowChange>& changes,
                    size_t* failed = nullptr) const;

  // Adds a row: Values holds one cell per result column, Given says which of them the user set
  // (columns not given take the table's defaults). Answers the row as the table now holds it, read
  // back by its key (an auto-increment key that was not given is the one the insert made);
  // computed columns are NULL. Raises EEditRefused when the result is read-only, a computed
  // column was given or nothing was given, and the database error when the server refuses the row
  // (nothing is added then).
  std::vector<TCell> Insert(TUniConnection& connection, const std::vector<TCell>& values,
                            const std::vector<bool>& given) const;
  // Deletes the row whose values (as the result holds them) are Row. Raises EEditRefused when the
  // result is read-only or when not exactly one row matched (nothing is deleted then).
  void Delete(TUniConnection& connection, const std::vector<TCell>& row) const;

private:
  // "`s`.`t`"
  std::string QualifiedTable() const;
  // " where `k` = :k0 and ..." with the key's values of Row bound on Q.
  std::string KeyCondition() const;
  void BindKey(TUniQuery& q, const std::vector<TCell>& row) const;
  // Runs Work in a transaction of its own, or in a savepoint when the user has opened one, so that
  // undoing it leaves the user's work alone; undone when Work raises.
  void InOneTransaction(TUniConnection& connection, const std::function<void()>& work) const;
  // One row's UPDATE inside the caller's transaction; raises when it did not change exactly one row.
  void UpdateRow(TUniConnection& connection, const TRowChange& change) const;
  // Runs Q in a transaction (a savepoint inside the user's own) that is kept only when exactly one
  // row was affected; Then runs inside it after the statement. Raises EEditRefused with the
  // messages for no row and for several rows.
  void ExecOneRow(TUniConnection& connection, TUniQuery& q, const std::string& noRow,
                  const std::string& severalRows, const std::function<void()>& then = {}) const;

  std::string FReason;
  std::string FSchema, FTable;
  std::vector<TField> FFields;
  std::vector<size_t> FKey; // result columns of the key, in key order
};
