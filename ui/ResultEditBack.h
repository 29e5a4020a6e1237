#pragma once
// Whether the rows of a query result can be written back to their table, and the writing. A
// result is editable only when every column that comes from a table comes from one and the same
// table (one appearance of it), the statement is a single select (no union), and the result
// holds all columns of the table's primary key, or of a unique key whose columns cannot be NULL.
// The changed values of one row are one UPDATE by that key, with bound values, that must match
// exactly one row; the changes of several rows (and a new row with them) go in one transaction
// that is committed only when every row's statement did, else it is rolled back and the post is
// refused with the reason. A table whose engine has no transactions (MyISAM, Aria, MEMORY) cannot
// undo what a statement wrote: it keeps the rows written before the refusal, and the post says
// how many, so that the window shows what the table holds. Computed columns stay read-only. New
// rows are one INSERT of the columns the user gave (the others take the table's defaults) and rows
// are deleted by one DELETE by the key, each under the same rule: exactly one row, or nothing.
//
// No Qt here: the SQL window and the field editors call it.
#include "platform/db/Field.h"

#include <atomic>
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

  // Looks at the result's columns, the table's keys and its engine (metadata queries on
  // Connection).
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
  // Whether the table undoes a post that is refused part way (its engine has transactions), and
  // the engine's name ("InnoDB", "MyISAM"; empty when the server did not say).
  bool CanUndo() const { return FCanUndo; }
  const std::string& Engine() const { return FEngine; }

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
  // Writes the changes of several rows at once, as Post writes them without a new row. When one is
  // refused, Failed (when given) is its index in Changes and its reason is raised as Update raises
  // it.
  void ApplyUpdates(TUniConnection& connection, const std::vector<TRowChange>& changes,
                    size_t* failed = nullptr) const;

  // A new row of a post: one cell per result column, and which of them the user set.
  struct TNewRow {
    std::vector<TCell> Values;
    std::vector<bool> Given;
  };
  // What a post came to. Written counts the changes that the table holds, from the first on;
  // Inserted says whether it holds the new row, and Stored is that row as the table holds it.
  // After a refusal Failed is the index in Changes of the change refused (Changes' size: the new
  // row was).
  struct TPostResult {
    size_t Written = 0;
    bool Inserted = false;
    std::vector<TCell> Stored;
    size_t Failed = 0;
  };
  // Writes the changed rows in their order, then the new row (when given), each as Update and
  // Insert write it, in one transaction (a savepoint inside the user's own), up to the first that
  // is refused, whose reason is raised as Update and Insert raise it. A table that can undo
  // (CanUndo) then holds none of the post; one that cannot keeps the rows written before the
  // refusal, and Result says which. Stop, when given and set, refuses the next statement with "The
  // post was stopped.".
  void Post(TUniConnection& connection, const std::vector<TRowChange>& changes, const TNewRow* newRow,
            TPostResult& result, const std::atomic<bool>* stop = nullptr) const;

  // Adds a row: Values holds one cell per result column, Given says which of them the user set
  // (columns not given take the table's defaults). Answers the row as the table now holds it, read
  // back by its key (an auto-increment key that was not given is the one the insert made);
  // computed columns are NULL. Raises EEditRefused when the result is read-only, a computed
  // column was given or nothing was given, and the database error when the server refuses the row
  // (nothing is added then). Its own transaction, as a post of the new row alone.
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
  // One row's INSERT and its reading back inside the caller's transaction.
  std::vector<TCell> InsertRow(TUniConnection& connection, const std::vector<TCell>& values,
                               const std::vector<bool>& given) const;
  // The table's engine and whether it has transactions.
  void ReadEngine(TUniConnection& connection);
  // Runs Q in a transaction (a savepoint inside the user's own) that is kept only when exactly one
  // row was affected. Raises EEditRefused with the messages for no row and for several rows.
  void ExecOneRow(TUniConnection& connection, TUniQuery& q, const std::string& noRow,
                  const std::string& severalRows) const;

  std::string FReason;
  std::string FSchema, FTable;
  std::vector<TField> FFields;
  std::vector<size_t> FKey; // result columns of the key, in key order
  std::string FEngine;
  bool FCanUndo = false; // unknown engines count as keeping what they wrote
};
