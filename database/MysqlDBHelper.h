#pragma once
// The dialect of the MySQL target.
#include "database/DBHelper.h"
#include "source/SessionTimeZone.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TUniConnection;

class TMysqlDBHelper : public TDBHelper {
public:
  std::string ClassName() const override { return "TMysqlDBHelper"; }
  // Every name alike, whatever it holds: wrapped in backquotes with its own backquotes doubled
  // (a name written with backquotes is the name with those backquotes).
  std::string QuoteName(const std::string& name) const override;
  // Backslash, quote, NUL, CR, LF and Ctrl-Z written as their backslash escapes.
  std::string EscapeString(const std::string& text) const override;
  // A string literal that the server reads as the text under any sql_mode (NO_BACKSLASH_ESCAPES
  // or not): quotes doubled; a text with a backslash, NUL or Ctrl-Z as a utf8mb4 hex literal.
  static std::string ModeFreeLiteral(const std::string& text);
  // Whether SQL text holds the words "PRIMARY KEY" outside its quoted names, strings and comments.
  static bool HasPrimaryKeyClause(const std::string& sql);
  // The sql_mode expression of a session that reads backslash escapes as this dialect writes
  // them and stores no value changed: the session's mode without NO_BACKSLASH_ESCAPES, with
  // STRICT_ALL_TABLES.
  static const char* StrictEscapingModeSql();
  // An upsert statement of GetUpsertSql whose update may reach only the row of the key column
  // (quoted): a row met through another unique index fails the statement with KeyGuardError.
  static std::string GuardUpsertKey(const std::string& upsertSql, const std::string& quotedKey);
  // The server's error number when GuardUpsertKey's guard stops a row.
  static constexpr int KeyGuardError = 1242;
  int GetCommitInterval() const override { return 50; }
  std::string GetUpsertSql(const std::string& schema, const std::string& table, const std::string& keyColumn,
                           const std::vector<std::string>& columnNames,
                           const std::vector<std::string>& valueExprs) const override;
  // GetUpsertSql whose update sets each column to its own expression of updateExprs instead of
  // the inserted value expression.
  std::string GetUpsertSqlSetting(const std::string& schema, const std::string& table,
                                  const std::string& keyColumn, const std::vector<std::string>& columnNames,
                                  const std::vector<std::string>& valueExprs,
                                  const std::vector<std::string>& updateExprs) const;
  bool HasStringToDateFunction() const override { return true; }
  // The unique indexes of a table (the primary key among them, as "PRIMARY"): name -> its
  // columns in lower case.
  static std::map<std::string, std::set<std::string>> UniqueIndexes(TUniConnection& connection,
                                                                    const std::string& qualifiedTable);
  // The other tables whose foreign keys would delete or change their rows when the table's rows
  // are deleted (ON DELETE CASCADE or SET NULL), as "name (ON DELETE rule)" joined by ", "; a
  // table of another schema than the connection's is named with its schema. Empty when none. A
  // key of the table onto itself is left out: it reaches only rows that go anyway. Schema empty:
  // the connection's database.
  static std::string TablesEmptyingWouldChange(TUniConnection& connection, const std::string& schema,
                                               const std::string& table);
  // Whether the name is a view (schema empty: the connection's database). A view has no index of
  // its own, and which table's keys its rows meet cannot be read from the server.
  static bool IsView(TUniConnection& connection, const std::string& schema, const std::string& table);
  // The time zone of the connection's session (@@session.time_zone): a fixed offset ("+01:00"),
  // or a zone with rules (a named zone, SYSTEM) whose rules are asked of the server when values
  // need them, each time on a connection of its own made like this one and set to that zone, so
  // that the questions never wait for (or on) the load's own statements.
  static std::shared_ptr<TSessionTimeZone> SessionTimeZone(TUniConnection& connection);
  // What the server computes as a row of the load is written that would read the session's time
  // zone, and so be computed in UTC by a statement that runs in UTC (see
  // TSqlCreator::UtcRefusal): a column the load does not set whose DEFAULT (for loads that insert)
  // or ON UPDATE (for loads that update) reads the clock or the zone, other than the current
  // instant of a TIMESTAMP; a generated column whose expression does, or reads a TIMESTAMP column;
  // a trigger of the load's events; a view, whose table's are not known. Said as the end of "a
  // statement in UTC would ...", the first found; empty when there is none. Loaded: the names
  // of the columns the load sets. What cannot be read counts as found.
  static std::string UtcRowRefusal(TUniConnection& connection, const std::string& schema,
                                   const std::string& table, const std::vector<std::string>& loaded,
                                   bool inserts, bool updates);
  std::string GetStringToDateFunction(TFieldType) const override { return "str_to_date"; }
  std::string GetCurrentTimeSql() const override { return "select now()"; }
  std::string AddRowLimit(const std::string& query, int rowCount) const override {
    return query + " limit " + std::to_string(rowCount);
  }
  std::string GetClobTypeName() const override { return "TEXT"; }
  // True when the lower-cased query holds "select" fewer than two times.
  bool CanGetRecordCount(TUniConnection* connection, const std::string& query) const override;
  // When the varchar lengths add up to more than 20000, varchar columns longer than 250 become
  // "text". A varchar without a length raises EConvertError.
  void AdjustNewColumnTypes(TNameValueList& columnTypes) const override;
};
