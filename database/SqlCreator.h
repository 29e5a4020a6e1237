#pragma once
// Builds every SQL statement of a load into one target table and prepares the values of a row
// for it. The dialect (quoting, escaping, upsert, text-to-date function) comes from the DB
// helper of the table structure's database type; date formats from the structure's date-format
// parser; number texts are normalised by a number-format parser.
//
// Statements carry named parameters (":" + parameter name) for the executors that bind values.
// Where values are written into the text instead (SQL files, literal executors), a statement is
// split once into text segments and value slots (TSqlTemplate) and each row fills the slots by
// column index, so a value can never be mistaken for statement text or for another placeholder.
#include "database/DBHelper.h"
#include "database/NumberFormatParser.h"
#include "platform/db/FieldType.h"
#include "session/CellValue.h"
#include "session/SampleRows.h"
#include "session/TableStruct.h"
#include "source/DateFormatParser.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TSqlCreator;

// A statement split into text segments and value slots. Fill each column's slot with Set, then
// Render; Begin starts a new row (unset slots render as their parameter placeholder).
class TSqlTemplate {
public:
  void Begin();
  // Raises EConvertError when the value cannot become a literal of its column.
  void Set(int Column, const std::string& Value);
  // A cell's number or date as the literal of a column that takes it (TSqlCreator::HeldLiteral).
  void SetHeld(int Column, const std::string& Shown, const TCellValue& Held);
  // A literal made once for several statements; WholeExpr as ValueLiteral sets it.
  void SetLiteral(int Column, const std::string& Literal, bool WholeExpr);
  // The statement of the row; one that runs in UTC (InUtc) has its TIMESTAMP values in UTC.
  std::string Render() const;
  int ColumnCount() const { return static_cast<int>(Filled.size()); }
  // Whether the column's value of this row is null (set to a null marker or a NULLIF value).
  bool IsNullAt(int Column) const;
  // Whether the row's statement runs with the session's time zone set to UTC (a value of it is an
  // instant that the session's zone names by no wall-clock time; see TSqlCreator::ZonedDateInto).
  bool InUtc() const;

private:
  friend class TSqlCreator;
  struct Segment {
    std::string Text; // the text of a text segment
    int Column = -1;  // the column of a value slot
  };
  TSqlCreator* Creator = nullptr;
  std::vector<Segment> Segments;
  std::vector<std::string> Filled; // per column: the text of its slot for this row
  std::vector<std::string> Unset;  // per column: the slot's text when no value was set
  std::vector<char> Nulls;         // per column: this row's value is null
  std::vector<char> Utc;           // per column: this row's value is an instant in UTC
};

class TSqlCreator {
public:
  TSqlCreator();
  ~TSqlCreator();
  TSqlCreator(const TSqlCreator&) = delete;
  TSqlCreator& operator=(const TSqlCreator&) = delete;

  bool HasBlobColumn = false;
  std::vector<std::string> ParamNames;
  std::unordered_set<std::string> DateColumns;
  std::unordered_set<std::string> NumericColumns;
  std::unordered_set<std::string> LobColumns;
  std::vector<std::string> ValueExprs;
  TNumberFormatParser NumberParser;
  std::vector<TNumberFormat> NumberKinds;
  std::unordered_set<std::string> NumericColumnsFromTypes;
  TTableStruct* TableStruct = nullptr; // not owned
  std::unique_ptr<TDBHelper> DBHelper;
  // Set by a writer that binds values, before Prepare: a MySQL date column whose values go
  // through a text-to-date function also takes a cell's date value as it is, row by row.
  bool TakesCellDates = false;
  // Set by a MySQL writer whose table has no trigger that changes inserted rows: the update of a
  // load's upsert then sets each column to the value its insert part has already read
  // (VALUES(column)), so that each value is sent and converted once per row instead of twice. A
  // trigger before insert may change those values, which the row's own values must not follow.
  bool UpsertSetsInsertedValues = false;
  // Where notes on how values are read go: the run's log.
  std::function<void(const std::string&)> OnWarning;
  // Set by the writer: where the row whose values are being set comes from, for the notes on
  // its values.
  std::function<std::string()> RowWhere;
  // Set by a writer whose executor says which of its rows the server stored (RoundingsStored):
  // a fraction rounded for a whole-number column then counts for the log only once its row is
  // stored, so that the log never names a row that failed as stored rounded. Otherwise every
  // value rounded counts as it is written (a script, whose rows the server takes later).
  bool RoundingsWaitForStore = false;
  // The writer's number of the row whose values are set next (RoundingsWaitForStore): a row begun
  // again under the same number (its values failed) takes back what the earlier one rounded.
  void RowBegun(int Row);
  // The writer's rows From to To (one past the last) are stored: their rounded values count.
  // Rows are stored in ascending order; those passed over since the last call were not stored.
  void RoundingsStored(int From, int To);

  void SetTableStruct(TTableStruct* Value);
  void Prepare();
  void ClassifyColumns();
  std::string BuildSql();
  std::string BuildInsertSql();
  // The statement a database load runs: BuildSql, except that a MySQL upsert changes only the row
  // its update key names (a row met through another unique index fails instead).
  std::string BuildLoadSql();
  std::string BuildParamInsertSql();
  std::string BuildUpdateSql();
  std::string BuildUpsertSql();
  std::string BuildTruncateSql();
  std::string BuildDeleteSql();
  // The statement of the load type (after Prepare) split for literal values.
  TSqlTemplate BuildSqlTemplate();
  TSqlTemplate BuildInsertTemplate();
  TSqlTemplate BuildUpdateTemplate();
  std::string GetQualifiedTableName();
  std::string QuoteColumn(const std::string& Name);
  std::string GetParamName(int Column) const;
  TFieldType GetColumnFieldType(int Column) const;
  std::string GetColumnDBType(int Column) const;
  bool HasLobColumns() const { return !LobColumns.empty(); }
  // Rows of an Update or Upsert whose update key is null match no row of the table (an Upsert
  // inserts them anew on every run): each writer notes them as it writes them, from the value it
  // sends, and says so once at the end of the load with the line of NullKeyReport (empty: none).
  void ResetNullKeys() {
    NullKeyRows = 0;
    NullKeyFirst.clear();
  }
  void NoteNullKey(const std::string& Where);
  std::string NullKeyReport();
  int64_t NullKeyRows = 0;
  std::string NullKeyFirst;
  // Raises ERunRefused, its message ending in Outcome, when a mapped column is a generated column
  // of the table: the server refuses every value for it.
  void RefuseGeneratedColumns(const std::string& Outcome);
  // The column index of the update key (compared in upper case), -1 when it names no column.
  int UpdateKeyColumn() const;
  bool IsNullIfValue(const std::string& Name, const std::string& Value) const;
  // The same test by column index, without looking the name up.
  bool IsNullIfValueAt(int Column, const std::string& Value) const;
  static bool IsZeroDateOrNull(const std::string& Value);
  std::string ConvertDateValue(const std::string& Name, const std::string& Value);
  std::string ConvertDateValueAt(int Column, const std::string& Value);
  // True when ConvertDateValueAt gives Value back as it is (a plain value its format keeps).
  bool KeepsDateValueAt(int Column, const std::string& Value);
  double ParseDateValue(int Column, const std::string& Value);
  std::string ParseNumber(int Column, const std::string& Value, const std::string& Target);
  // True when ParseNumber for the database gives a plain number literal of the column back as
  // it is (the column's notation is the plain one, the database's separator ".").
  bool TakesPlainNumbers(int Column) const {
    return static_cast<size_t>(Column) < NumberKinds.size() &&
           NumberKinds[static_cast<size_t>(Column)] == nfNormal && NumberParser.SystemDecimalSeparator == '.';
  }
  void ClearDateFormats();
  void SetNumericColumnsFromTypes(const std::map<std::string, TFieldType>& Types);
  void ReadSourceSample(const TSampleRows& SampleRows);
  // The literal of one value of a column in a statement's text. WholeExpr is set when the
  // literal replaces the column's whole value expression (null dates, the current-time function)
  // instead of its placeholder. Raises EConvertError when the value cannot be a literal. InUtc as
  // for ZonedDateInto.
  std::string ValueLiteral(int Column, const std::string& Value, bool& WholeExpr, bool* InUtc = nullptr);
  // Which values of the cells the column takes as they are: dates for a date or time column (a
  // bound one only where its conversion lets them pass: Literal for a value written into the
  // statement's text, else for a bound value), numbers for a number column.
  TCellValueUse CellValueUseAt(int Column, bool Literal) const;
  // The text that carries a cell's date value to the column, into Out: Literal for the text of a
  // literal (or a loader's field), else the bound value. Raises EConvertError for a date outside
  // the years 1 to 9999.
  void CellDateInto(int Column, const TCellValue& Date, bool Literal, std::string& Out) const;
  // A text of a date column that names its own time zone ("...Z", "...+02:00"), read by its own
  // layout whatever the column's format and moved to the session's zone, into Out as the column
  // takes it: Literal for the text of a literal (which replaces the whole value expression), else
  // the bound value, as a cell's date is bound. False for any other text, and for a column whose
  // expression converts every bound text. Raises EConvertError, naming the column, for a zoned
  // text that names no real date and time, and one whose time in the session's zone the server
  // does not know.
  // For a TIMESTAMP column, a zoned text whose instant no wall-clock time of the session's zone
  // names (the pass of the hour that the zone's clock repeats which the server does not store for
  // that time) can be stored only by a statement that runs with the session's zone set to UTC:
  // a caller that can run the row's statement so passes InUtc, and then Out gets the instant in
  // UTC (the bound value marked by the byte 3, which the statements of BuildUtcLoadSql take as
  // it is) and *InUtc is set. Without InUtc, or when UtcRefusal (or a date expression of the
  // user's own) stops such a statement, the value raises EConvertError saying so.
  bool ZonedDateInto(int Column, const std::string& Value, bool Literal, std::string& Out,
                     bool* InUtc = nullptr);
  // What the server computes as a row is written that a statement in UTC would compute in UTC
  // instead of the session's zone (a DEFAULT or ON UPDATE that reads the clock, a trigger, a
  // generated column), as the end of "a statement in UTC would ...": "give column made its
  // DEFAULT current_timestamp() in UTC". Found by FindUtcRefusal; empty when nothing stops a row
  // from running in UTC.
  std::string UtcRefusal;
  // Whether a row can need to run in UTC: the session's zone, which the date parser has, has
  // rules, and a column of the load is a TIMESTAMP (by the structure's column types).
  bool RowsMayRunInUtc();
  // UtcRefusal found on the connection (TMysqlDBHelper::UtcRowRefusal) where RowsMayRunInUtc;
  // empty otherwise.
  void FindUtcRefusal(TUniConnection& Connection);
  // Where RowsMayRunInUtc, after Prepare: the load statement (BuildLoadSql; for Append and
  // Replace the insert) as a row runs it in UTC, and the plain insert of an upsert so. Every
  // TIMESTAMP value is taken to UTC by the server's own rules for the session's zone (CONVERT_TZ,
  // whose choice for a wall-clock time shown twice is the one a TIMESTAMP gets), a bound value
  // marked as UTC as it is; a time that the zone skips fails the row as in the session's zone.
  // Every other value reads as in the session's zone.
  std::string BuildUtcLoadSql();
  std::string BuildUtcInsertSql();
  // The statements that set the session's time zone to UTC for such a row, and back to the
  // session's zone (one with rules) after it.
  static std::string UtcZoneSql() { return "set session time_zone = '+00:00'"; }
  std::string SessionZoneSql();
  // The literal of a cell's number or date for a column that takes it, as ValueLiteral gives the
  // literal of a text: Shown, the text the cell shows, still decides the null markers and the
  // NULLIF text.
  std::string HeldLiteral(int Column, const std::string& Shown, const TCellValue& Held, bool& WholeExpr);
  // Whether the column holds whole numbers only (the integer types).
  bool TakesWholeNumbersAt(int Column) const {
    return static_cast<size_t>(Column) < Columns.size() && Columns[static_cast<size_t>(Column)].Whole;
  }
  // A cell's number as the column takes it, into Out: the shortest decimal text that reads back
  // as the same double, so that a DECIMAL column rounds the value the cell holds; for a column
  // of whole numbers, the whole number nearest to it (WholeNumberInto).
  void CellNumberInto(int Column, double Value, std::string& Out);
  // A plain number text for a column of whole numbers: the whole number nearest to it, halves
  // away from zero as the server rounds a decimal ("-0.4" is 0 in the script as in the direct
  // load). A fraction rounded so is counted for the run's log (TakeRoundingReport).
  void WholeNumberInto(int Column, std::string& Number);
  // One line per column whose fractions were rounded to whole numbers since the last call: how
  // many, and where the first was, as the notes on the values the server changed say it.
  std::vector<std::string> TakeRoundingReport();
  // Whether a bound null of the column travels as the text NullDateMark.
  bool MarksNullAt(int Column) const {
    return static_cast<size_t>(Column) < Columns.size() &&
           Columns[static_cast<size_t>(Column)].DateTake == TColumn::DateMarked;
  }
  static constexpr const char* NullDateMark = "\x02";
  // The date-format parser of the structure's database kind.
  TDateFormatParser& DateParser();

private:
  friend class TSqlTemplate;
  struct TColumn {
    std::string Name;
    TFieldType Type = ftUnknown;
    bool IsDate = false;
    bool HasNullIf = false;
    std::string NullIfUpper;
    std::string DateFormat;
    std::string ExprHead, ExprTail; // the value expression around its placeholder
    // The value expression is the user's own (a date format written as an expression), which
    // may read the row's other columns: an upsert's update evaluates it again.
    bool UserExpr = false;
    bool Whole = false;   // an integer type: numbers arrive as whole numbers
    bool Instant = false; // a TIMESTAMP: its values are instants, read in the session's zone
    // How a bound cell's date value reaches the column: not at all, as the value itself (no
    // text-to-date function), or marked so that the expression takes it instead of converting.
    enum TDateTake : uint8_t { NoDate, DateAsIs, DateMarked } DateTake = NoDate;
  };
  std::vector<TColumn> Columns;
  // Per column: the fractions rounded to whole numbers, and the first of them.
  struct TRounding {
    int64_t Count = 0;
    std::string First;
  };
  std::vector<TRounding> Roundings;
  // The values rounded in rows not yet stored (RoundingsWaitForStore), in the order of their rows;
  // the place and value are kept only while their column has no stored rounding to name.
  struct TPendingRounding {
    int Row = 0;
    int Column = 0;
    std::string First;
  };
  std::deque<TPendingRounding> PendingRoundings;
  int BindRow = 0;
  std::unique_ptr<TDateFormatParser> OwnDateParser;
  std::string OwnDateParserKind;

  TTableStruct& Struct() const;
  // UserExpr is set when the expression is the date format's own expression text.
  std::string DateExpr(int Column, const std::string& Param, const std::string& Plain, bool& UserExpr);
  std::string InsertText(const std::vector<std::string>& Exprs);
  // The statement of the load type with these value expressions (BuildLoadSql without Prepare).
  std::string LoadText(const std::vector<std::string>& Exprs);
  // The value expressions of a statement in UTC (BuildUtcLoadSql).
  std::vector<std::string> UtcValueExprs();
  // A TIMESTAMP value's expression X, a wall-clock time of the session's zone, as its instant in
  // UTC; a time of no instant a TIMESTAMP holds there becomes a text no TIMESTAMP takes.
  std::string UtcOf(const std::string& X);
  // Why no row runs in UTC: UtcRefusal, else a date expression of the user's own (which may read
  // the session's zone); empty when rows may.
  const std::string& NoUtcReason() const { return UtcRefusal.empty() ? ExprRefusal : UtcRefusal; }
  std::string ExprRefusal; // the latter, found by Prepare
  std::string UpdateText(const std::vector<std::string>& Exprs);
  std::string UpsertText(const std::vector<std::string>& Exprs);
  TSqlTemplate SplitTemplate(const std::string& Marked);
  std::vector<std::string> SlotMarks() const;
};
