/*
 * Reads a result as text through a query that is forward-only by default. Open sends text that
 * starts with select through the query and anything else through the script. Both paths end in
 * AfterOpen, which takes the field names, counts the rows, sizes the value arrays and reads the
 * first row. Next copies the row under the cursor into Values before moving on, so Values hold the
 * row just passed. SetConnection gives the query, the script and DBHelper their connection.
 */
#include "database/UniDBReader.h"

#include "core/Log.h"
#include "core/StrHelpers.h"
#include "database/DBObjectFactory.h"
#include "platform/db/DBError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::LowerCase;

namespace {
TLogger* Global() {
  return TLog::GetGlobalLogger();
}
const char* BoolText(bool b) {
  return b ? "True" : "False";
}
} // namespace

TUniDBReader::TUniDBReader() {
  // Each open starts forward-only, with 50 rows per fetch block, until Open or SetFetchRows
  // changes it.
  Query.UniDirectional = true;
  Query.FetchRows = 50;
  // ScriptError only logs; it leaves the action as the script set it.
  Script.OnError = [this](const EDatabaseError& e, const std::string& statement, TErrorAction& action) {
    ScriptError(e, statement, action);
  };
}

void TUniDBReader::SetConnection(TUniConnection* connection) {
  Query.SetConnection(connection);
  Script.Connection = connection;
  QueryRecCount = true;
  DBHelper = TDBObjectFactory::NewDBHelper(connection ? connection->ProviderName() : std::string());
}

std::string TUniDBReader::ProviderName() const {
  return Query.Connection() ? Query.Connection()->ProviderName() : std::string();
}

void TUniDBReader::ScriptError(const EDatabaseError& error, const std::string& statement, TErrorAction&) {
  Global()->Debug("Script Error: " + std::string(error.what()) + "\r\n" + statement);
  TLog::GetLogger("cmdline")->Error("Run sql error: " + std::string(error.what()) + "\r\n" + statement);
}

void TUniDBReader::RunQuery() {
  Query.SetSQL(SqlText);
  try {
    Query.Open();
  } catch (const EDatabaseError& e) {
    // Only a DBF provider whose error is exactly "Invalid expression" gets a second try; every
    // other error propagates. A failing second try is logged, not raised.
    if (ProviderName() != "DBF" || platform::rtl::Trim(e.what()) != "Invalid expression") throw;
    try {
      Query.Open();
    } catch (const EDatabaseError& again) {
      Global()->Debug("Try again MaybeCausedByDBFFirstQuery");
      Global()->Debug("Query Error: " + SqlText + "\r\n" + again.what());
      TLog::GetLogger("cmdline")->Error("Run sql error: " + SqlText + "\r\n" + again.what());
    }
  }
}

void TUniDBReader::Open() {
  Query.Close();
  Global()->Debug("TUniDBReader.Open");
  Global()->Debug(SqlText);
  RowIndex = 0;
  const std::string lower = LowerCase(SqlText);
  // A DBF query with a where clause takes up to 65535 rows per fetch block.
  if (ProviderName() == "DBF" && lower.find("where ") != std::string::npos) Query.FetchRows = 65535;
  // Text containing "declare " gets a cursor that can move both ways.
  Query.UniDirectional = lower.find("declare ") == std::string::npos;
  Global()->Debug(std::string("Query.UniDirectional: ") + BoolText(Query.UniDirectional));
  // Without a helper this is false.
  QueryRecCount = DBHelper && DBHelper->CanGetRecordCount(Query.Connection(), SqlText);
  Global()->Debug(std::string("Query.Options.QueryRecCount: ") + BoolText(QueryRecCount));
  // The text is lowercased and left-trimmed before the test. A non-select script leaves the query
  // closed, so CountRecords then gives 0 rows.
  if (platform::rtl::StartsText("select", platform::rtl::TrimLeft(lower))) {
    Global()->Debug("TryQuery");
    RunQuery();
  } else {
    Global()->Debug("Script.Execute");
    Script.SQL = SqlText;
    Script.Execute();
  }
  AfterOpen();
}

void TUniDBReader::OpenFirst(int N) {
  // A source of kind "Query" ignores N and opens the full text.
  if (SourceKind == "Query") {
    Open();
    return;
  }
  RowIndex = 0;
  // SqlText itself is rewritten, so a later Open also runs the limited text.
  if (DBHelper) SqlText = DBHelper->AddRowLimit(SqlText, N);
  Global()->Debug("TUniDBReader.OpenFirst");
  Global()->Debug(SqlText);
  Query.Close();
  Query.UniDirectional = true;
  RunQuery();
  AfterOpen();
}

void TUniDBReader::AfterOpen() {
  // Names are taken only when none are set. Names set before opening stay, and Close clears them.
  if (FieldNames.empty() && Query.Active())
    for (size_t i = 0; i < Query.FieldCount(); ++i)
      FieldNames.push_back(Query.Fields(i).FieldName);
  CountRecords();
  Values.assign(FieldNames.size(), std::string());
  FilteredValues.assign(FieldNames.size(), std::string());
  // The first row is read at once, so values exist before the first Next.
  if (Query.Active() && !Query.Eof()) ReadRow();
}

void TUniDBReader::CountRecords() {
  // A script that returned no result set has no rows.
  if (!Query.Active()) {
    RowCount = 0;
    return;
  }
  // A result read whole at once knows its size.
  if (Query.RecordCount() >= 0) {
    RowCount = static_cast<int>(Query.RecordCount());
    return;
  }
  // A result that ended within the first block was counted while it was read.
  if (Query.AllRowsFetched()) {
    RowCount = static_cast<int>(Query.RowsFetched());
    Global()->Debug("TUniDBReader.CountRecords from the rows read: " + std::to_string(RowCount));
    return;
  }
  // For example, "select a from t" becomes "select count(1) from (select a from t) a".
  const std::string sql = "select count(1) from (" + SqlText + ") a";
  try {
    TUniQuery count(Query.Connection());
    count.SetSQL(sql);
    count.Open();
    RowCount = static_cast<int>(count.Fields(0).AsInteger());
  } catch (const std::exception& e) {
    // Out-of-memory still propagates; any other failure leaves the count at -1, which
    // IsRowCountUnknown reports.
    RethrowIfOutOfMemory(e);
    Global()->Debug("count query error: " + sql + "\r\n" + e.what());
    RowCount = -1;
  }
}

void TUniDBReader::Close() {
  FieldNames.clear();
  Query.Close();
  RowCount = 0;
}

void TUniDBReader::GotoIndex(int I) {
  Global()->Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(I) +
                  ", self index: " + std::to_string(RowIndex) + ", RecNo: " + std::to_string(RowIndex + 1));
  // Moves only forward. For example, RowIndex 2 and I 5 call Next three times, and fewer if the
  // rows end first.
  if (I > 0) {
    while (RowIndex < I && HasNext())
      Next();
    return;
  }
  if (!Query.Connection()) throw Exception("Query is nil");
  if (!Query.Active()) throw Exception("Query is not active");
  if (Query.Eof()) throw Exception("Query is end");
  // Index zero or below moves no cursor: it only checks that the query can be read and resets the
  // counter.
  RowIndex = 0;
}

bool TUniDBReader::HasNext() {
  return Query.Active() && !Query.Eof();
}

void TUniDBReader::ReadRow() {
  // The smaller count keeps indexes inside both the names and the query's fields.
  const size_t n = std::min(FieldNames.size(), Query.FieldCount());
  for (size_t i = 0; i < n; ++i) {
    TField& f = Query.Fields(i);
    // Binary columns are turned into hex text.
    if (f.DataType == ftBytes || f.DataType == ftVarBytes)
      Values[i] = StrToHex(f.AsString());
    else
      Values[i] = f.AsString();
    FilteredValues[i] = Values[i];
  }
}

void TUniDBReader::Next() {
  ReadRow();
  Query.Next();
  ++RowIndex;
}

std::string TUniDBReader::GetFieldName(int I) {
  // Reads the open query's field, not FieldNames.
  return Query.Fields(static_cast<size_t>(I)).FieldName;
}

std::string TUniDBReader::GetValue(int I) {
  // at() throws std::out_of_range for an index outside the field names.
  return Values.at(static_cast<size_t>(I));
}

std::string TUniDBReader::FilteredValue(int I) {
  return FilteredValues.at(static_cast<size_t>(I));
}
