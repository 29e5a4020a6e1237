/*
 * Writes rows to a table one statement per row, through a prepared query whose parameters each
 * hold one value. The calls run in this order: SetQuery, Prepare, then SetValue for each column
 * followed by ExecuteRow for each row, then Finish. When the provider's helper asks for
 * transactions, sent rows wait in Uncommitted together with their values until a commit every
 * BatchSize rows. From there they are counted as stored, sent again after the server drops the
 * transaction, or reported as not stored or in doubt when the connection or the target fails. A
 * row refused with KeyGuardError falls back to a separate insert.
 */
#include "database/OneByOneExecutor.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "database/DBObjectFactory.h"
#include "database/MysqlDBHelper.h"
#include "platform/db/DBError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetQuery(TUniQuery* Value) {
  TDBWriteExecutor::SetQuery(Value);
  // The helper is picked by the connection's provider name, or by an empty name when there is no
  // query or connection.
  DBHelper =
      TDBObjectFactory::NewDBHelper(Value && Value->Connection() ? Value->Connection()->ProviderName() : "");
}

bool TOneByOneExecutor::UsesTransaction() const {
  return DBHelper && DBHelper->UseTransaction();
}

void TOneByOneExecutor::Prepare() {
  AllDateText.clear();
  ProviderName = ProviderLower();
  // Without a helper 1000 rows go per commit; the floor of 1 keeps the modulo in ExecuteRow from
  // dividing by zero.
  BatchSize = DBHelper ? DBHelper->GetCommitInterval() : 1000;
  if (BatchSize < 1) BatchSize = 1;
  UseUnicode = ReadUseUnicode();
  TUniConnection* C = Query->Connection();
  // A transaction left open from earlier is rolled back so the new one starts clean.
  if (UsesTransaction() && C->InTransaction()) C->Rollback();
  Updating = SqlCreator->TableStruct && ChangesOnlyRowsOfKey(SqlCreator->TableStruct->Load());
  const std::string Sql = SqlCreator->BuildLoadSql();
  // An empty InsertSql turns off the KeyGuardError fallback in ExecuteRow.
  InsertSql = SqlCreator->TableStruct && UpdatesOrInserts(SqlCreator->TableStruct->Load())
                  ? SqlCreator->BuildInsertSql()
                  : std::string();
  const bool Utc = SqlCreator->RowsMayRunInUtc();
  ZoneBackSql = Utc ? SqlCreator->SessionZoneSql() : std::string();
  UtcQuery.reset();
  UtcInsert.reset();
  UtcParams.clear();
  try {
    Query->SetSQL(Sql);
    if (UsesTransaction()) C->StartTransaction();
    const size_t N = FieldNames->size();
    // Params and FieldTypes are indexed by column, in FieldNames order, with one value per
    // parameter.
    Params.assign(N, nullptr);
    FieldTypes.assign(N, ftUnknown);
    for (size_t I = 0; I < N; ++I) {
      Params[I] = &Query->ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
      Params[I]->SetValueCount(1);
      FieldTypes[I] = SqlCreator->GetColumnFieldType(static_cast<int>(I));
    }
    if (Utc) {
      UtcQuery = std::make_unique<TUniQuery>(C);
      UtcQuery->SetSQL(SqlCreator->BuildUtcLoadSql());
      UtcParams = ParamsOf(*UtcQuery);
    }
  } catch (const std::exception& E) {
    // Any setup failure is reported together with the load SQL.
    throw Exception(Sql + "\r\n" + E.what());
  }
  Uncommitted.clear();
}

bool TOneByOneExecutor::RowValueIsNull(int Column) const {
  const size_t C = static_cast<size_t>(Column);
  // A column outside Params counts as not null.
  return C < Params.size() && IsNullValue(Params[C]->GetValue(0));
}

// Always throws. Row -1 means there is no current row to account for. Example: in a transaction
// with rows 10 and 11 uncommitted, a loss at row 12 marks all three as not stored and throws
// LostAt(10); during a commit they are marked in doubt instead.
void TOneByOneExecutor::Lost(const std::exception& E, int Row) {
  int First = Row;
  // The transaction's COMMIT went out, or a row that is stored by its own statement: the server
  // may have stored them.
  const bool Doubt = Committing || (Row >= 0 && !UsesTransaction());
  // Reset so that a later loss is not taken for a failed commit.
  Committing = false;
  for (const auto& S : Uncommitted) {
    if (Doubt)
      NoteInDoubt(S.Row, S.Row + 1);
    else
      NoteNotStored(S.Row, S.Row + 1);
    if (First < 0 || S.Row < First) First = S.Row;
  }
  Uncommitted.clear();
  if (Row >= 0) {
    if (Doubt)
      NoteInDoubt(Row, Row + 1);
    else
      NoteNotStored(Row, Row + 1);
  }
  if (First < 0) {
    const auto* D = dynamic_cast<const EDatabaseError*>(&E);
    throw EConnectionLost("Lost the connection to the server: " + std::string(E.what()),
                          D ? D->ErrorCode : 0);
  }
  throw LostAt(First, E, Doubt);
}

// Always throws. A failed rollback is only logged, so the original error is the one reported;
// every pending row and the current row count as not stored.
void TOneByOneExecutor::TargetGone(const std::exception& E, int Row) {
  TUniConnection* C = Query->Connection();
  try {
    if (UsesTransaction() && C->InTransaction()) C->Rollback();
  } catch (const std::exception& X) {
    TLog::GetGlobalLogger()->Debug(std::string("TOneByOneExecutor: rollback after an error of the target: ") +
                                   X.what());
  }
  int First = Row;
  for (const auto& S : Uncommitted) {
    NoteNotStored(S.Row, S.Row + 1);
    if (First < 0 || S.Row < First) First = S.Row;
  }
  Uncommitted.clear();
  if (Row >= 0) NoteNotStored(Row, Row + 1);
  if (First < 0) {
    const auto* D = dynamic_cast<const EDatabaseError*>(&E);
    throw ETargetUnusable("The target takes no more rows: " + std::string(E.what()), D ? D->ErrorCode : 0);
  }
  throw UnusableAt(First, E);
}

void TOneByOneExecutor::SetValue(int, int Column, const std::string& Value) {
  const std::string& N = FieldName(Column);
  // Params.at sits before the try, so a bad column raises out_of_range without the field name.
  TParam* P = Params.at(static_cast<size_t>(Column));
  P->Clear();
  try {
    const TFieldType T = FieldTypes[static_cast<size_t>(Column)];
    P->DataType = T;
    // Collected only for the log message that ExecuteRow writes when a row fails.
    if (IsDateTimeFieldType(T)) AllDateText += N + "=>\"" + platform::rtl::Trim(Value) + "\"    ";
    P->SetValue(0, ConvertValue(Column, T, Value));
  } catch (const std::exception& E) {
    throw Exception("TOneByOneExecutor.SetValue " + N + "\r\n" + E.what());
  }
}

void TOneByOneExecutor::Commit() {
  // If Commit throws, Committing stays true, and Lost then treats the pending rows as in doubt.
  Committing = true;
  Query->Connection()->Commit();
  Committing = false;
  CommittedRows += static_cast<int64_t>(Uncommitted.size());
  for (const auto& S : Uncommitted)
    RowsStored(S.Row, S.Row + 1);
  // Each row is its own statement: its count says whether it matched table rows, and how many.
  if (Updating)
    for (const auto& S : Uncommitted)
      TallyRowMatches({S.Affected}, S.Row);
  Uncommitted.clear();
}

// Replays every pending row in a new transaction. The current row's values are saved and restored
// afterwards because ExecuteRow runs that row again next. A row that fails again is logged and
// left out of Uncommitted.
void TOneByOneExecutor::RerunLostTransaction() {
  TUniConnection* C = Query->Connection();
  C->Rollback(); // the client's view catches up with the server's
  C->StartTransaction();
  std::vector<TSentRow> Rows;
  Rows.swap(Uncommitted);
  std::vector<platform::db::Value> Current(Params.size());
  for (size_t I = 0; I < Params.size(); ++I)
    Current[I] = Params[I]->GetValue(0);
  for (auto& R : Rows) {
    ++RerunRowCount;
    for (size_t I = 0; I < Params.size(); ++I)
      Params[I]->SetValue(0, R.Values[I]);
    try {
      R.Affected = RunRow(R.Utc);
      Uncommitted.push_back(std::move(R));
    } catch (const std::exception& E) {
      ++RerunErrorCount;
      LogWriteError(R.Row, (R.Utc ? UtcQuery.get() : Query)->SQL() + "\r\n" + E.what(),
                    "The row was stored before the server ended its transaction");
    }
  }
  for (size_t I = 0; I < Params.size(); ++I)
    Params[I]->SetValue(0, Current[I]);
}

void TOneByOneExecutor::CheckRowSize(int Row) {
  TUniConnection* C = Query->Connection();
  const uint64_t Limit = C ? C->ServerPacketLimit() : 0;
  // A limit of 0, with no connection or no known server limit, skips the check.
  if (Limit > 0) RefuseIfTooBig(Row, Query->ElementRequestBytes(0), Limit);
}

int64_t TOneByOneExecutor::RunRow(bool Utc) {
  if (Utc) return RunInUtc(*UtcQuery, UtcParams, Params, 0, nullptr);
  Query->ExecSQL();
  return Query->RowsAffected();
}

void TOneByOneExecutor::ExecuteRow(int Row) {
  RowIndex = Row;
  const bool Tx = UsesTransaction();
  // The UTC path is taken only when this row asks for it and Prepare built UtcQuery.
  const bool Utc = RowInUtc && UtcQuery;
  FirstRowsGo();
  bool Done = false; // the row's own statement went through
  int64_t Affected = 0;
  try {
    try {
      Affected = RunRow(Utc);
    } catch (const std::exception& E) {
      RaiseIfConnectionLost(E);
      if (IsWholeTargetError(E)) TargetGone(E, Row);
      if (StopEnded(E)) {
        NoteNotStored(Row, Row + 1);
        throw StoppedAt(Row);
      }
      const auto* D = dynamic_cast<const EDatabaseError*>(&E);
      if (D && D->ErrorCode == TMysqlDBHelper::KeyGuardError && !InsertSql.empty()) {
        Affected = InsertAlone(Utc); // raises when the row cannot be inserted either
      } else {
        // The server may have dropped the connection right after its error: then the row and
        // its transaction go with the connection, the server's words kept.
        if (GoneWith(E, *Query->Connection())) throw LostWith(E);
        // A deadlock rolls the whole transaction back on the server: send its rows again and
        // try this row once more in the new transaction.
        TUniConnection* C = Query->Connection();
        // Rethrows unless the client believes a transaction is open while the server reports none.
        // Only then are the pending rows sent again and this row retried once; a second failure
        // goes to the outer catch.
        if (!Tx || !C->InTransaction() || C->ServerInTransaction() != 0) throw;
        TLog::GetGlobalLogger()->Error("The server ended the transaction at row " + std::to_string(Row) +
                                       "; its rows are sent again");
        RerunLostTransaction();
        Affected = RunRow(Utc);
      }
    }
    Done = true;
    // Without a transaction the row is counted as stored at once, together with its match count.
    if (!Tx) {
      ++CommittedRows;
      RowsStored(Row, Row + 1);
      if (Updating) TallyRowMatches({Affected}, Row);
    }
    if (Tx) {
      TSentRow S;
      S.Row = Row;
      S.Affected = Affected;
      S.Utc = Utc;
      S.Values.reserve(Params.size());
      for (auto* P : Params)
        S.Values.push_back(P->GetValue(0));
      Uncommitted.push_back(std::move(S));
      // Row is zero-based: with BatchSize 1000 a commit follows rows 999, 1999, and so on.
      if ((Row + 1) % BatchSize == 0) {
        Commit();
        Query->Connection()->StartTransaction();
      }
    }
  } catch (const ELoadStopped&) {
    AllDateText.clear();
    throw;
  } catch (const ETargetUnusable&) {
    AllDateText.clear();
    throw;
  } catch (const std::exception& E) {
    if (IsConnectionLost(E)) {
      AllDateText.clear();
      // A row whose own statement went through is stored or kept for the commit, counted there.
      Lost(E, Done ? -1 : Row);
    }
    if (IsWholeTargetError(E)) {
      AllDateText.clear();
      TargetGone(E, Done ? -1 : Row);
    }
    if (StopEnded(E)) {
      AllDateText.clear();
      if (!Done) NoteNotStored(Row, Row + 1);
      throw StoppedAt(Row);
    }
    // The dates are logged only for the first 21 rows.
    if (Row <= 20 && !AllDateText.empty())
      TLog::GetGlobalLogger()->Error("In TUniDBWriter.Write, All Date: " + AllDateText);
    AllDateText.clear();
    throw Exception((Utc ? UtcQuery.get() : Query)->SQL() + "\r\n" + E.what());
  }
  AllDateText.clear();
}

// The UTC insert query is built once and reused. The plain insert gets a fresh query each time,
// and each parameter's type and value are copied over by name.
int64_t TOneByOneExecutor::InsertAlone(bool Utc) {
  if (Utc) {
    if (!UtcInsert) {
      UtcInsert = std::make_unique<TUniQuery>(Query->Connection());
      UtcInsert->SetSQL(SqlCreator->BuildUtcInsertSql());
    }
    try {
      return RunInUtc(*UtcInsert, ParamsOf(*UtcInsert), Params, 0, nullptr);
    } catch (const std::exception& E) {
      if (IsConnectionLost(E) || IsWholeTargetError(E)) throw;
      throw Exception(UtcInsert->SQL() + "\r\n" + E.what());
    }
  }
  TUniQuery Q(Query->Connection());
  Q.SetSQL(InsertSql);
  for (size_t I = 0; I < Params.size(); ++I) {
    TParam& P = Q.ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
    P.DataType = Params[I]->DataType;
    P.SetValueCount(1);
    P.SetValue(0, Params[I]->GetValue(0));
  }
  try {
    Q.ExecSQL();
  } catch (const std::exception& E) {
    throw Exception(Q.SQL() + "\r\n" + E.what());
  }
  return Q.RowsAffected();
}

void TOneByOneExecutor::Finish() {
  AllDateText.clear();
  // Runs only in transaction mode with a transaction open on the client.
  if (UsesTransaction() && Query->Connection()->InTransaction()) try {
      // If the server has ended the transaction, the pending rows are sent again first so that the
      // commit covers them.
      if (Query->Connection()->ServerInTransaction() == 0 && !Uncommitted.empty()) RerunLostTransaction();
      Commit();
    } catch (const std::exception& E) {
      if (IsConnectionLost(E)) Lost(E, -1);
      // When the connection is intact, the flag is cleared before the target check and before the
      // plain rethrow.
      Committing = false;
      if (IsWholeTargetError(E)) TargetGone(E, -1);
      throw;
    }
}
