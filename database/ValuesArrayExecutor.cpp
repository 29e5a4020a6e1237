/*
 * Batches rows into literal multi-row inserts. Prepare builds the statement head and a row
 * template from the SQL creator, ExecuteRow renders each filled row into Statements and sends a
 * batch every BatchSize rows, and Flush sends the rest. On Oracle each row is its own clause under
 * "insert all". A failed batch is replayed row by row on ReplayQuery, and the failing rows are
 * logged and reported together.
 */
#include "database/ValuesArrayExecutor.h"

#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/DataWriter.h"

TValuesArrayExecutor::TValuesArrayExecutor() : ReplayQuery(std::make_unique<TUniQuery>()) {}
TValuesArrayExecutor::~TValuesArrayExecutor() = default;

void TValuesArrayExecutor::Prepare() {
  ProviderName = ProviderLower();
  // The insert split at its "values": the head is statement text, the rest one row's template.
  SqlCreator->BuildSql();
  TSqlTemplate T = SqlCreator->BuildInsertTemplate();
  std::string Head = T.Render(); // unset slots render as placeholders; only the head is kept
  const size_t V = Head.find("\r\n  values (");
  // V + 10 keeps the head up to and including "\r\n  values" (2 + 2 + 6 characters); RowPart cuts
  // at the same offset, so each row part starts with " (".
  Head = Head.substr(0, V + 10);
  if (ProviderName == "oracle") {
    StatementHead = "insert all";
  } else {
    if (ProviderName == "mysql") {
      const size_t I = Head.find("insert into");
      if (I != std::string::npos) Head.replace(I, 11, "insert ignore into");
    }
    StatementHead = Head;
  }
  RowTemplate = SqlCreator->BuildInsertTemplate();
  RowTemplate.Begin();
  Statements.clear();
  BatchSize = 100;
  ReplayQuery->SetConnection(Query->Connection());
}

void TValuesArrayExecutor::BeginRow() {
  RowTemplate.Begin();
}

void TValuesArrayExecutor::SetValue(int, int Column, const std::string& Value) {
  if (CellValue)
    RowTemplate.SetHeld(Column, Value, *CellValue);
  else
    RowTemplate.Set(Column, Value);
}

namespace {
// The row's part of an insert statement: from its values list on.
std::string RowPart(const std::string& Insert, bool Oracle) {
  if (Oracle) {
    const size_t I = Insert.find("insert ");
    return "\r\n" + Insert.substr(I + 7);
  }
  const size_t V = Insert.find("\r\n  values (");
  return "\r\n" + Insert.substr(V + 10);
}
} // namespace

void TValuesArrayExecutor::ExecuteRow(int Row) {
  RowIndex = Row;
  Statements.push_back(RowPart(RowTemplate.Render(), ProviderName == "oracle") +
                       (ProviderName == "oracle" ? "" : ","));
  // Clears the slots so that no value from this row carries into the next.
  RowTemplate.Begin();
  // Row 99 with BatchSize 100 gives (99 + 1) % 100 == 0, so the hundredth row closes the first
  // batch.
  if ((Row + 1) % BatchSize == 0) RunBatch();
}

void TValuesArrayExecutor::Flush() {
  if (!Statements.empty()) RunBatch();
}

void TValuesArrayExecutor::RunBatch() {
  FirstRowsGo();
  const bool Oracle = ProviderName == "oracle";
  std::string Rows;
  for (const auto& S : Statements)
    Rows += S;
  // Only the last row's trailing comma is dropped, so that the comma-joined values form one list.
  if (!Oracle && !Rows.empty() && Rows.back() == ',') Rows.pop_back();
  std::string Sql = StatementHead + Rows;
  // Oracle's insert all needs a closing select; the row clauses carry no separators.
  if (Oracle) Sql += "\r\nselect 1 from dual";
  // Index of the batch's first row: last row 249 with 50 pending statements gives 249 + 1 - 50 =
  // 200.
  const int First = RowIndex + 1 - static_cast<int>(Statements.size());
  try {
    Query->SetSQL(Sql);
    Query->ExecSQL();
  } catch (const std::exception& E) {
    TLog::GetGlobalLogger()->Debug(std::string("TValuesArrayExecutor.RunBatchSql \r\n") + E.what());
    BatchErrorCount = 0;
    ErrorLines.Clear();
    BatchErrorRows.clear();
    std::string Positions;
    try {
      for (size_t K = 0; K < Statements.size(); ++K) {
        std::string Entry = Statements[K];
        if (!Oracle && !Entry.empty() && Entry.back() == ',') Entry.pop_back();
        // Oracle entries begin with CR LF, so substr(2) leaves "into ..." for "insert into ...";
        // other rows go under the shared head as a one-row insert.
        const std::string One = Oracle ? "insert " + Entry.substr(2) : StatementHead + Entry;
        try {
          ReplayQuery->SetSQL(One);
          ReplayQuery->ExecSQL();
        } catch (const std::exception& RE) {
          // The values list between the first "(" and the closing ")" is what BatchErrorRows
          // collects, one line per failed row.
          std::string Values = platform::rtl::Trim(Entry);
          const size_t P = Values.find('(');
          Values = P == std::string::npos ? Values : Values.substr(P + 1);
          if (!Values.empty() && Values.back() == ')') Values.pop_back();
          BatchErrorRows += "\r\n" + Values;
          ++BatchErrorCount;
          const int Pos = First + static_cast<int>(K);
          LogWriteError(Pos, RE.what(), One);
          Positions += " " + std::to_string(Pos);
        }
      }
    } catch (...) {
      // The batch is emptied even when the replay stops with an exception the row handler does not
      // catch, so that the next run does not resend these rows.
      Statements.clear();
      throw;
    }
    Statements.clear();
    // Positions holds each failed index after a space, e.g. " 200 217".
    if (!Positions.empty()) throw EBatchRowsFailed("Write error at index: " + Positions);
    return;
  }
  Statements.clear();
}
