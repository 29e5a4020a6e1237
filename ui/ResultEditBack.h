#pragma once
// Whether the rows of a query result can be written back to their table, and the writing. A
// result is editable only when every column that comes from a table comes from one and the same
// table (one appearance of it), the statement is a single select (no union), and the result
// holds all columns of the table's primary key, or of a unique key whose columns cannot be NULL.
// A change is one UPDATE of one column by that key, with bound values, in a transaction that is
// committed only when exactly one row matched; otherwise it is rolled back and the change is
// refused with the reason. Computed columns stay read-only. New rows are one INSERT of the
// columns the user gave (the others take the table's defaults) and rows are deleted by one DELETE
// by the key, each under the same rule: exactly one row, or nothing.
//
// No Qt here: the SQL window and the field editors call it.
#include "platform/db/Field.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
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
  // The schema and table written to, and the key's columns (names in the table).
  const std::string& Schema() const { return FSchema; }
  const std::string& Table() const { return FTable; }
  std::vector<std::string> KeyColumnNames() const;

  // The statement that changes Column of one row: "update `s`.`t` set `c` = :v where `k` = :k0".
  std::string UpdateSql(size_t column) const;
  // Writes Value into Column of the row whose values (as the result holds them) are Row. Raises
  // EEditRefused when the result or the column is read-only or when not exactly one row matched
  // (nothing is changed then), and the database error when the server refuses the change.
  void Update(TUniConnection& connection, const std::vector<TCell>& row, size_t column,
              const TCell& value) const;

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
