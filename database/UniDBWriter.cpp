#include "database/UniDBWriter.h"

#include "core/Log.h"
#include "database/BatchOperateExecutor.h"
#include "database/LoaderExecutor.h"
#include "database/MysqlDBHelper.h"
#include "database/OneByOneExecutor.h"
#include "database/SimpleUpsertExecutor.h"
#include "database/ValuesArrayExecutor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <set>
#include <unordered_set>

using platform::rtl::LowerCase;

namespace {

// Nothing more can be done on a connection that is gone: the load stops with that.
void RaiseIfLost(const std::exception& E) {
  if (!IsConnectionLost(E)) return;
  const auto* D = dynamic_cast<const EDatabaseError*>(&E);
  throw EConnectionLost(E.what(), D ? D->ErrorCode : 0);
}

} // namespace

TUniDBWriter::TUniDBWriter()
    : Query(std::make_unique<TUniQuery>()), SqlCreator(std::make_unique<TSqlCreator>()) {
  SqlCreator->TakesCellDates = true;
  SqlCreator->OnWarning = [this](const std::string& Text) { Warn(Text); };
}
TUniDBWriter::~TUniDBWriter() {
  // The executor may still have a batch on the server through Query: it ends before Query goes.
  Executor.reset();
}

void TUniDBWriter::SetConnection(TUniConnection* Connection) {
  Query->SetConnection(Connection);
}

void TUniDBWriter::SetTableStruct(TTableStruct* Value) {
  TDBWriter::SetTableStruct(Value);
  SqlCreator->SetTableStruct(Value);
}

std::unique_ptr<TDBWriteExecutor> TUniDBWriter::NewExecutor(const std::string& M) {
  if (M == "loader") return std::make_unique<TLoaderExecutor>();
  if (M == "batch_operate") return std::make_unique<TBatchOperateExecutor>();
  if (M == "values_array") return std::make_unique<TValuesArrayExecutor>();
  if (M == "simple_upsert") return std::make_unique<TSimpleUpsertExecutor>();
  return std::make_unique<TOneByOneExecutor>();
}

void TUniDBWriter::BeforeWork() {
  RowIndex = 0;
  Unmatched = 0;
  Committed = 0;
  EmptyPending = false;
  if (GetFieldNames().empty()) throw Exception("FieldNames is not init.");
  BeforeOpenHook();
  try {
    // Everything that can tell that no row would arrive runs before Replace empties the table,
    // and the table is emptied only once the first rows go: a run that stops or fails before
    // that leaves it as it was. The new rows are not held back until the old ones could be
    // restored: the batches commit one by one (on several connections), and a whole-table
    // delete kept open under them would hold every lock and undo record of the table.
    CheckStatement();
    const bool Empties = EmptiesTableFirst(GetLoadType());
    if (Empties) CheckReplace();
    BeforeExecutorHook();
    CreateExecutor();
    if (Empties) {
      EmptyPending = true;
      Executor->BeforeFirstRows = [this] { EmptyTable(); };
    }
  } catch (...) {
    AfterCloseHook();
    throw;
  }
}

void TUniDBWriter::CheckStatement() {
  TTableStruct& S = *TableStruct;
  if (!S.AllFieldNames.empty()) {
    std::unordered_set<std::string> Columns;
    for (const auto& N : S.AllFieldNames)
      Columns.insert(LowerCase(N));
    for (const auto& N : S.FieldNames)
      if (!Columns.count(LowerCase(N)))
        throw ERunRefused("Column " + N + " is not a column of the table " +
                          SqlCreator->GetQualifiedTableName() +
                          ": nothing was loaded and the table is left as it was");
  }
  const bool Keyed = UsesUpdateKey(GetLoadType());
  if (Keyed && SqlCreator->UpdateKeyColumn() < 0)
    throw ERunRefused("Update key '" + S.UpdateKey + "' is not among the columns of " +
                      SqlCreator->GetQualifiedTableName() +
                      ": nothing was loaded and the table is left as it was");
  if (!Query->Connection()) return;
  TUniQuery Q(Query->Connection());
  try {
    Q.SetSQL(Keyed ? SqlCreator->BuildLoadSql() : SqlCreator->BuildParamInsertSql());
    Q.Prepare();
  } catch (const std::exception& E) {
    throw ERunRefused(
        std::string(E.what()) +
        "\r\nThe load statement cannot run: nothing was loaded and the table is left as it was");
  }
}

void TUniDBWriter::EmptyTable() {
  if (!EmptyPending) return;
  // A query of its own: the executor already holds the writer's query and its arrays.
  TUniQuery Q(Query->Connection());
  std::string Why;
  try {
    Q.SetSQL(SqlCreator->BuildTruncateSql());
    Q.ExecSQL();
    EmptyPending = false;
    // TRUNCATE ends the transaction the executor opened (the server commits before it): a new
    // one takes the rows, or each would be committed alone and a failed row could not tell
    // which rows are still open.
    TUniConnection* C = Q.Connection();
    if (C && C->InTransaction()) {
      C->Commit();
      C->StartTransaction();
    }
    return;
  } catch (const std::exception& E) {
    RaiseIfLost(E);
    Why = E.what();
  }
  const std::string Sql = SqlCreator->BuildDeleteSql();
  const std::string Text = "The table " + SqlCreator->GetQualifiedTableName() + " could not be truncated (" +
                           Why + "): its rows are deleted instead";
  TLog::GetGlobalLogger()->Info(Text);
  Warn(Text);
  try {
    Q.SetSQL(Sql);
    Q.ExecSQL();
  } catch (const std::exception& E) {
    const std::string Msg = E.what();
    if (Q.Connection() && Q.Connection()->ProviderName() == "DBF" &&
        Msg.find("Cannot open file") != std::string::npos) {
      EmptyPending = false;
      return;
    }
    RaiseIfLost(E);
    throw ERunRefused(Sql + "\r\n" + Msg + "\r\nThe table " + SqlCreator->GetQualifiedTableName() +
                      " could not be emptied: nothing was loaded and the table is left as it was");
  }
  EmptyPending = false;
}

void TUniDBWriter::DiscardUnsent() {
  // Nothing of the executor reached the server: its rows go with it.
  Executor.reset();
}

void TUniDBWriter::AllRowsTaken() {
  EmptyTable();
}

void TUniDBWriter::CreateExecutor() {
  GetWriteMethod();
  Executor = NewExecutor(WriteMethod);
  Executor->SqlCreator = SqlCreator.get();
  Executor->FieldNames = &GetFieldNames();
  Executor->ErrorsToAllow = ErrorsToAllow;
  Executor->RowPosition = RowPosition;
  Executor->SetQuery(Query.get());
  try {
    Executor->Prepare();
  } catch (...) {
    Executor.reset();
    throw;
  }
}

void TUniDBWriter::AfterWork() {
  if (Executor) {
    std::unique_ptr<TDBWriteExecutor> E = std::move(Executor);
    // Counted even when the last batches fail: their rows were read and sent.
    struct TKeep {
      TDBWriteExecutor& E;
      int64_t& Total;
      int64_t& Stored;
      ~TKeep() {
        Total += E.UnmatchedRows;
        Stored += E.CommittedRows;
      }
    } Keep{*E, Unmatched, Committed};
    // Values the server stored changed are the user's to know, also when the last batch failed.
    struct TNotes {
      TUniDBWriter& W;
      TDBWriteExecutor& E;
      ~TNotes() {
        for (const auto& Line : E.ServerNoteReport())
          try {
            W.Warn(Line);
          } catch (...) {
          }
      }
    } Notes{*this, *E};
    E->Finish();
  }
  AfterCloseHook();
}

void TUniDBWriter::BeginRow() {
  Executor->BeginRow();
}

void TUniDBWriter::SetValue(int I, const std::string& Value) {
  Executor->SetValue(RowIndex, I, Value);
}

bool TUniDBWriter::TakesCellDate(int I) {
  return Executor && Executor->TakesCellDate(I);
}

void TUniDBWriter::SetCellDate(int I, const std::string& Value, const TCellDate& Date) {
  struct TClear {
    TDBWriteExecutor& E;
    ~TClear() { E.CellDate = nullptr; }
  } Clear{*Executor};
  Executor->CellDate = &Date;
  Executor->SetValue(RowIndex, I, Value);
}

void TUniDBWriter::Write() {
  // The row is taken even when its batch fails (it is part of that batch's report), so the
  // next row has the next index either way.
  const int Row = RowIndex++;
  Executor->ExecuteRow(Row);
}

bool TUniDBWriter::IsBatchMode() {
  return WriteMethod != "one_by_one" && WriteMethod != "simple_upsert";
}

std::string TUniDBWriter::GetBatchBadRowsText() {
  return Executor ? Executor->BatchErrorRows : std::string();
}

std::string TUniDBWriter::GetBatchErrorText() {
  return Executor ? Executor->ErrorLines.Text() : std::string();
}

int64_t TUniDBWriter::GetUnmatchedCount() {
  return Unmatched + (Executor ? Executor->UnmatchedRows : 0);
}

int64_t TUniDBWriter::GetCommittedCount() {
  return Committed + (Executor ? Executor->CommittedRows : 0);
}

int TUniDBWriter::GetBatchErrorCount() {
  return Executor ? Executor->BatchErrorCount : 0;
}

void TUniDBWriter::FlushBatch() {
  if (Executor) Executor->Flush();
  RowIndex = 0;
}

std::string TUniDBWriter::GetDestDesc() {
  return "To Table: " + SqlCreator->GetQualifiedTableName();
}

// --- TMysqlWriter ----------------------------------------------------------------------------------

void TMysqlWriter::GetWriteMethod() {
  SqlCreator->ClassifyColumns();
  WriteMethod = SqlCreator->HasBlobColumn ? "one_by_one" : "batch_operate";
}

void TMysqlWriter::BeforeOpenHook() {
  // Strict mode for the load only; the connection keeps serving the rest of the program after it.
  TUniConnection* C = Query->Connection();
  TUniQuery Q(C);
  Q.SetSQL("select @@session.sql_mode");
  Q.Open();
  SavedSqlMode = Q.Eof() ? std::string() : Q.Fields(0).AsString();
  Q.Close();
  // Every note about a changed value is listed, not only the first 64 of a batch.
  Q.SetSQL("select @@session.max_error_count");
  Q.Open();
  SavedErrorCount = Q.Eof() ? std::string() : Q.Fields(0).AsString();
  Q.Close();
  C->ExecSQL("set session max_error_count = 65535");
  // Literals in the statements (date formats) are escaped with backslashes: a session in
  // NO_BACKSLASH_ESCAPES mode reads them so for the load.
  C->ExecSQL(std::string("set session sql_mode = ") + TMysqlDBHelper::StrictEscapingModeSql());
  SqlModeSaved = true;
  // Values with a zone arrive in the session's zone: a TIMESTAMP holds their instant.
  SqlCreator->DateParser().TargetZoneMinutes = TMysqlDBHelper::SessionZoneMinutes(*C);
  SqlCreator->UpsertSetsInsertedValues = GetLoadType() == TLoadType::Upsert && !ChangesInsertedRows();
}

bool TMysqlWriter::ChangesInsertedRows() {
  // Unknown counts as a trigger: the upsert then evaluates each value again in its update.
  try {
    const std::string Schema = TableStruct->SchemaName;
    TUniQuery Q(Query->Connection());
    Q.SetSQL("select count(*) from information_schema.TRIGGERS where EVENT_OBJECT_SCHEMA = " +
             std::string(Schema.empty() ? "database()" : ":s") +
             " and EVENT_OBJECT_TABLE = :t and EVENT_MANIPULATION = 'INSERT' and ACTION_TIMING = 'BEFORE'");
    if (!Schema.empty()) Q.ParamByName("s").SetAsString(Schema);
    Q.ParamByName("t").SetAsString(TableStruct->TableName);
    Q.Open();
    const bool None = !Q.Eof() && Q.Fields(0).AsString() == "0";
    Q.Close();
    return !None;
  } catch (const std::exception& E) {
    TLog::GetGlobalLogger()->Debug(std::string("The triggers of the table are not known: ") + E.what());
    return true;
  }
}

void TMysqlWriter::CheckReplace() {
  // Emptying the table deletes or changes the rows of every table whose foreign key says so
  // (ON DELETE CASCADE, SET NULL), even through DELETE: a Replace would change tables the user
  // did not name. A key of the table onto itself only reaches rows that go anyway.
  const std::string Schema = TableStruct->SchemaName, Table = TableStruct->TableName;
  std::string Own;
  {
    TUniQuery D(Query->Connection());
    D.SetSQL("select database()");
    D.Open();
    Own = D.Eof() ? std::string() : D.Fields(0).AsString();
    D.Close();
  }
  TUniQuery Q(Query->Connection());
  Q.SetSQL("select CONSTRAINT_SCHEMA, TABLE_NAME, DELETE_RULE from "
           "information_schema.REFERENTIAL_CONSTRAINTS where UNIQUE_CONSTRAINT_SCHEMA = " +
           std::string(Schema.empty() ? "database()" : ":s") +
           " and REFERENCED_TABLE_NAME = :t and DELETE_RULE in ('CASCADE', 'SET NULL') "
           "order by CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME");
  if (!Schema.empty()) Q.ParamByName("s").SetAsString(Schema);
  Q.ParamByName("t").SetAsString(Table);
  Q.Open();
  std::string Names;
  std::set<std::string> Seen;
  const std::string TableSchema = Schema.empty() ? Own : Schema;
  while (!Q.Eof()) {
    const std::string S = Q.Fields(0).AsString(), T = Q.Fields(1).AsString();
    const std::string Rule = Q.Fields(2).AsString();
    if (!(S == TableSchema && T == Table)) {
      const std::string Name = (S == Own ? T : S + "." + T) + " (ON DELETE " + Rule + ")";
      if (Seen.insert(Name).second) Names += (Names.empty() ? "" : ", ") + Name;
    }
    Q.Next();
  }
  Q.Close();
  if (!Names.empty())
    throw ERunRefused("Replace would empty " + SqlCreator->GetQualifiedTableName() +
                      ", and the foreign keys of " + Names +
                      " would delete or change their rows with it: nothing was loaded and the table "
                      "is left as it was");
}

void TMysqlWriter::BeforeExecutorHook() {
  UpsertKeyWarning = false;
  if (GetLoadType() != TLoadType::Upsert) return;
  const int K = SqlCreator->UpdateKeyColumn();
  const std::string Key = K < 0 ? TableStruct->UpdateKey : TableStruct->FieldNames[static_cast<size_t>(K)];
  // An index makes an upsert update only when it is unique and its columns are the key alone.
  const auto Unique =
      TMysqlDBHelper::UniqueIndexes(*Query->Connection(), SqlCreator->GetQualifiedTableName());
  for (const auto& [Name, Cols] : Unique)
    if (Cols.size() == 1 && *Cols.begin() == LowerCase(Key)) return;
  UpsertKeyWarning = true;
  const std::string Text = "Warning: no primary or unique index of " + SqlCreator->GetQualifiedTableName() +
                           " is the update key " + Key + " alone: every row of the Upsert will be inserted";
  TLog::GetGlobalLogger()->Info(Text);
  Warn(Text);
}

void TMysqlWriter::RestoreSqlMode() {
  if (!SqlModeSaved) return;
  SqlModeSaved = false;
  TUniQuery Q(Query->Connection());
  Q.SetSQL("set session sql_mode = :m");
  Q.ParamByName("m").SetAsString(SavedSqlMode);
  Q.ExecSQL();
  if (!SavedErrorCount.empty())
    Query->Connection()->ExecSQL("set session max_error_count = " +
                                 std::to_string(platform::rtl::StrToInt64Def(SavedErrorCount, 64)));
}

void TMysqlWriter::AfterCloseHook() {
  RestoreSqlMode();
}
