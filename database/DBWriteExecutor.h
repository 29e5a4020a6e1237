#pragma once
// The strategy through which a database writer sends rows to the target table: the statement,
// the binding of values and the batching. One executor serves one open load. The base holds
// what the strategies share, the bookkeeping of failed rows that the converter reads after a
// failed batch, and the one routine that turns a cell text into a typed parameter value.
#include "database/SqlCreator.h"
#include "platform/db/DBError.h"
#include "platform/db/Query.h"
#include "platform/rtl/StringList.h"
#include "session/DataWriter.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TDBWriteExecutor {
public:
  TDBWriteExecutor() = default;
  virtual ~TDBWriteExecutor() = default;
  TDBWriteExecutor(const TDBWriteExecutor&) = delete;
  TDBWriteExecutor& operator=(const TDBWriteExecutor&) = delete;

  int RowIndex = -1;
  std::string BatchErrorRows;
  TUniQuery* Query = nullptr; // not owned
  int BatchSize = 1;
  platform::rtl::StringList ErrorLines;
  int BatchErrorCount = 0;
  int LoggedErrorCount = 0;
  bool UseUnicode = false;
  const std::vector<std::string>* FieldNames = nullptr; // not owned
  TSqlCreator* SqlCreator = nullptr;                    // not owned
  // The run's error limit (0: none), set before Prepare.
  int ErrorsToAllow = 0;
  // Rows of an Update whose key matched no row of the table.
  int64_t UnmatchedRows = 0;
  // Set before Prepare for an Update whose key is not known to be unique: each row's statement
  // is counted on its own, so that a row that changed several table rows and one that changed
  // none are each seen (UnmatchedRows and the three below).
  bool CountsEachRow = false;
  int64_t MultiMatchRows = 0;      // rows that changed more than one table row
  int64_t MultiMatchTableRows = 0; // the table rows those changed
  std::string MultiMatchFirst;     // where the first of them was
  // The writer rows (from, to: one past the last) that were sent or taken but are not stored
  // because the load ended early (the connection was lost, the target took no more rows, the
  // stop ended their statement or came before they were sent); in the order they were found.
  std::vector<std::pair<int, int>> NotStored;
  // The writer rows whose commit reached the server but whose answer was lost with the
  // connection: the server may have stored them or not.
  std::vector<std::pair<int, int>> InDoubt;
  // The source position of a writer row (may be empty).
  std::function<std::string(int Row)> RowPosition;
  // Rows this executor's statements have stored for good (committed, or sent to a table without
  // transactions).
  int64_t CommittedRows = 0;
  // The run's stop request (not owned; may be unset), set before Prepare: a statement it ended
  // raises ELoadStopped instead of failing its rows.
  TStopRequest* StopRequest = nullptr;
  // Runs once, right before the first rows go to the server (a Replace empties its table then,
  // so that a run that sends nothing leaves it as it was). What it raises stops the send, and it
  // runs again before the next one.
  std::function<void()> BeforeFirstRows;

  virtual void Flush() {}
  virtual void Prepare() = 0;
  // Before ExecuteRow, with the row's values set: raises ERowRefused for a row that alone is
  // bigger than the largest request the server takes (its max_allowed_packet), which the server
  // would answer by dropping the connection. Nothing of the row is kept then.
  virtual void CheckRowSize(int /*Row*/) {}
  virtual void Finish() = 0;
  virtual void ExecuteRow(int Row) = 0;
  virtual void SetValue(int Row, int Column, const std::string& Value) = 0;
  // Which values of the cells can go to the column as they are (dates to a date or time column,
  // numbers to a number column).
  virtual TCellValueUse CellValueUse(int Column) const {
    return SqlCreator ? SqlCreator->CellValueUseAt(Column, false) : TCellValueUse::None;
  }
  // Set around a SetValue whose cell holds a value of the kind the column's CellValueUse takes:
  // the value goes to the column as it is, and the text stays what the bad-row file shows.
  const TCellValue* CellValue = nullptr;
  // Null for the column: the null mark of a column whose expression takes one, else null.
  void SetNullOf(int Column, platform::db::Value& Out) const;
  // Whether the value of the row being filled for the column is null (after SetValue).
  virtual bool RowValueIsNull(int /*Column*/) const { return false; }
  // Set by a value of the row being filled that is an instant the session's time zone names by
  // no wall-clock time (TSqlCreator::ZonedDateInto), in an executor that runs such a row by its
  // statement in UTC (RunsRowsInUtc); cleared by BeginRow.
  bool RowInUtc = false;
  virtual bool RunsRowsInUtc() const { return false; }
  virtual void BeginRow() {}
  virtual void SetQuery(TUniQuery* Value) { Query = Value; }
  // Whether the executor tells the SQL creator which rows were stored (RowsStored), so that
  // what is said of their values waits for that.
  virtual bool TellsStoredRows() const { return false; }

  // A warning or note of the server about a value it stored changed: the column it names (empty
  // when none), the row of the statement it names (0-based; -1 when none), its text.
  struct TServerNote {
    std::string Column;
    int Place = -1;
    int Code = 0;
    std::string Message;
  };
  // The notes of the connection's last statement when it has any (one question to the server
  // then, none otherwise).
  static std::vector<TServerNote> ReadServerNotes(TUniConnection& Connection);
  // Counts the notes of a statement whose first row was the writer's row FirstRow.
  void TallyServerNotes(const std::vector<TServerNote>& Notes, int FirstRow);
  // One line per column (and one for notes that name none): how many values the server changed
  // and where the first was. Empty when there was none.
  std::vector<std::string> ServerNoteReport() const;

  // The typed parameter value of a cell text for a column of the given field type: null
  // markers and NULLIF values, numbers (integers as 64-bit integers; a fraction for a whole-number
  // column rounded), Booleans, dates through the column's date format, large objects; the value
  // CellValue points to instead of the text when it is set. Raises on a date that its format
  // cannot read.
  platform::db::Value ConvertValue(int Column, TFieldType Type, const std::string& Value);
  // The same into a value that is filled in place (a parameter's array element). On an error the
  // value is left as it was.
  void ConvertValue(int Column, TFieldType Type, const std::string& Value, platform::db::Value& Out);

protected:
  // The rows each statement of rows from the writer's row FirstRow affected: those that matched
  // none and those that changed several table rows are counted.
  void TallyRowMatches(const std::vector<int64_t>& Each, int FirstRow);
  // Whether a bound value is null for its column (null, or the null mark).
  static bool IsNullValue(const platform::db::Value& V) {
    return V.IsNull() || (V.Kind == platform::db::ValueKind::Text && V.Text == TSqlCreator::NullDateMark);
  }
  // The loss of the connection, naming the first row of the load that was not stored, or, when
  // the commit of the rows from Row on went unanswered, the first row in doubt.
  EConnectionLost LostAt(int Row, const std::exception& E, bool CommitUnanswered = false) const;
  // An error of the whole target (IsWholeTargetError), naming the first row not stored.
  ETargetUnusable UnusableAt(int Row, const std::exception& E) const;
  void NoteNotStored(int From, int To) {
    if (To > From) NotStored.emplace_back(From, To);
  }
  void NoteInDoubt(int From, int To) {
    if (To > From) InDoubt.emplace_back(From, To);
  }
  // The writer's rows From to To (one past the last) are stored for good; called in the order of
  // the rows.
  void RowsStored(int From, int To) {
    if (SqlCreator && To > From) SqlCreator->RoundingsStored(From, To);
  }
  void FirstRowsGo() {
    if (!BeforeFirstRows) return;
    BeforeFirstRows();
    BeforeFirstRows = nullptr;
  }
  // The error of a row's statement, raised again as the loss of the connection when it is one.
  static void RaiseIfConnectionLost(const std::exception& E);
  // The loss of a connection that the server dropped right after the error E it sent (a server
  // closes a connection whose request was too big, and says so only in that error): E's words.
  static EConnectionLost LostWith(const std::exception& E);
  // Whether the connection went with the error E of its statement, which no error number says
  // (the server dropped it after answering): asks the server (one round trip) unless E says that
  // the connection is there (the target refused every row, the stop ended the statement).
  bool GoneWith(const std::exception& E, TUniConnection& C) const;
  // Raises ERowRefused, naming the row, when Bytes reach the server's limit Limit (0: none).
  void RefuseIfTooBig(int Row, size_t Bytes, uint64_t Limit) const;
  // Runs Q once, a statement of the SQL creator's BuildUtcLoadSql or BuildUtcInsertSql whose
  // parameters (in column order) are To, with the values of element Element of the parameters
  // From, while the session's time zone is UTC; the zone is set back after it (ZoneBackSql), also
  // when it fails. The rows it affected; its notes into Notes when given. When the zone cannot be
  // set back (and the connection is there), every later row would be read in UTC: ETargetUnusable
  // ends the load.
  int64_t RunInUtc(TUniQuery& Q, const std::vector<TParam*>& To, const std::vector<TParam*>& From,
                   size_t Element, std::vector<TServerNote>* Notes);
  // The parameters of Q in column order.
  std::vector<TParam*> ParamsOf(TUniQuery& Q) const;
  // What sets the session's time zone back after a row in UTC (TSqlCreator::SessionZoneSql), made
  // by Prepare where rows may run in UTC (TSqlCreator::RowsMayRunInUtc): empty otherwise.
  std::string ZoneBackSql;
  // Whether the run's stop ended the statement that raised E.
  bool StopEnded(const std::exception& E) const;
  // The stop that ended a statement, naming the first row that the statement did not store; How
  // says what the stop did to them.
  ELoadStopped StoppedAt(int Row,
                         const std::string& How = "the stop ended the statement that sent them") const;
  struct TNoteTally {
    std::string Column;
    bool Numeric = false;
    int64_t Count = 0;
    std::string First; // where and what
  };
  std::vector<TNoteTally> NoteTallies; // in the order the columns were first met

  const std::string& FieldName(int Column) const { return FieldNames->at(static_cast<size_t>(Column)); }
  // The connection option "UseUnicode" read as a Boolean (absent or unreadable: false).
  bool ReadUseUnicode() const;
  // At most 50 failed rows are detailed per executor, then "Write Error Count>50" once.
  void LogWriteError(int Position, const std::string& Message, const std::string& Extra);
  std::string ProviderLower() const;
};

// What the log says of a row (named Where, as RowPosition names it) that alone is Bytes bytes,
// Limit or more, which the server does not take: "... is 100,045 bytes, more than the server's
// max_allowed_packet (65536): " + Fate.
std::string TooBigRowText(const std::string& Where, size_t Bytes, uint64_t Limit, const std::string& Fate);

// The number text of a cell for a parameter: null markers give false; "(1,234)" reads the text
// inside the parentheses. Shared by the executors that bind numbers.
bool NumberTextForBind(TSqlCreator& Creator, int Column, const std::string& Value, std::string& Number);
