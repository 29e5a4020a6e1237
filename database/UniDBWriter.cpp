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

#include <algorithm>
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

// A statement that the run's stop ended (it waited on a table another session had locked) is
// the user's stop, not a failure of the load.
void RaiseIfStopEnded(const TStopRequest* Stop, const std::exception& E) {
  if (Stop && Stop->Requested() && IsStatementEnded(E))
    throw ELoadStopped("the stop ended the statement that waited on the server");
}

} // namespace

TUniDBWriter::TUniDBWriter()
    : Query(std::make_unique<TUniQuery>()), SqlCreator(std::make_unique<TSqlCreator>()) {
  SqlCreator->TakesCellDates = true;
  SqlCreator->OnWarning = [this](const std::string& Text) { Warn(Text); };
  SqlCreator->RowWhere = [this] { return RowPosition ? RowPosition(RowIndex) : std::string(); };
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
  NotStored.clear();
  InDoubt.clear();
  EmptyPending = false;
  EmptyUnanswered = false;
  Emptied = false;
  UpdateKeyNotUnique = false;
  SqlCreator->ResetNullKeys();
  if (GetFieldNames().empty()) throw Exception("FieldNames is not init.");
  KeyColumn = UsesUpdateKey(GetLoadType()) ? SqlCreator->UpdateKeyColumn() : -1;
  try {
    BeforeOpenHook();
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
  } catch (const std::exception& E) {
    AfterCloseHook();
    RaiseIfStopEnded(StopRequest, E);
    throw;
  }
}

void TUniDBWriter::CheckStatement() {
  TTableStruct& S = *TableStruct;
  SqlCreator->RefuseGeneratedColumns("nothing was loaded and the table is left as it was");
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
    RaiseIfStopEnded(StopRequest, E);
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
    EmptyUnanswered = true;
    Q.ExecSQL();
    EmptyUnanswered = false;
    EmptyPending = false;
    Emptied = true;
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
    RaiseIfLost(E); // the table may be emptied or not (EmptyUnanswered)
    EmptyUnanswered = false;
    RaiseIfStopEnded(StopRequest, E); // not deleted instead: that would wait on the lock again
    Why = E.what();
  }
  const std::string Sql = SqlCreator->BuildDeleteSql();
  const std::string Text = "The table " + SqlCreator->GetQualifiedTableName() + " could not be truncated (" +
                           Why + "): its rows are deleted instead";
  TLog::GetGlobalLogger()->Info(Text);
  Warn(Text);
  try {
    Q.SetSQL(Sql);
    EmptyUnanswered = true;
    Q.ExecSQL();
    EmptyUnanswered = false;
  } catch (const std::exception& E) {
    const std::string Msg = E.what();
    if (!IsConnectionLost(E)) EmptyUnanswered = false;
    if (Q.Connection() && Q.Connection()->ProviderName() == "DBF" &&
        Msg.find("Cannot open file") != std::string::npos) {
      EmptyPending = false;
      return;
    }
    RaiseIfLost(E);
    RaiseIfStopEnded(StopRequest, E);
    throw ERunRefused(Sql + "\r\n" + Msg + "\r\nThe table " + SqlCreator->GetQualifiedTableName() +
                      " could not be emptied: nothing was loaded and the table is left as it was");
  }
  EmptyPending = false;
  Emptied = true;
}

void TUniDBWriter::DiscardUnsent() {
  // Nothing of the executor reached the server: its rows go with it.
  Executor.reset();
}

void TUniDBWriter::AllRowsTaken(bool RowsRead) {
  // Every row failed before it could go: emptying the table would only lose its rows.
  if (!EmptyPending || RowsRead) return;
  EmptyTable();
}

void TUniDBWriter::CreateExecutor() {
  GetWriteMethod();
  Executor = NewExecutor(WriteMethod);
  Executor->SqlCreator = SqlCreator.get();
  Executor->FieldNames = &GetFieldNames();
  Executor->ErrorsToAllow = ErrorsToAllow;
  Executor->StopRequest = StopRequest;
  Executor->RowPosition = RowPosition;
  Executor->CountsEachRow = ChangesOnlyRowsOfKey(GetLoadType()) && UpdateKeyNotUnique;
  Executor->SetQuery(Query.get());
  SqlCreator->RoundingsWaitForStore = Executor->TellsStoredRows();
  try {
    Executor->Prepare();
  } catch (...) {
    Executor.reset();
    throw;
  }
}

void TUniDBWriter::KeepCounts(TDBWriteExecutor& E) {
  Unmatched += E.UnmatchedRows;
  Committed += E.CommittedRows;
  NotStored.insert(NotStored.end(), E.NotStored.begin(), E.NotStored.end());
  InDoubt.insert(InDoubt.end(), E.InDoubt.begin(), E.InDoubt.end());
}

void TUniDBWriter::ReportNotes(TDBWriteExecutor& E) {
  // Runs while a failure of the load may be on its way: nothing of it may raise.
  try {
    // Values stored changed are the user's to know: the fractions rounded for whole-number
    // columns, and what the server changed.
    std::vector<std::string> Lines = SqlCreator->TakeRoundingReport();
    for (auto& Line : E.ServerNoteReport())
      Lines.push_back(std::move(Line));
    if (E.MultiMatchRows > 0)
      Lines.push_back("Warning: " + std::to_string(E.MultiMatchRows) +
                      (E.MultiMatchRows == 1 ? " file row" : " file rows") +
                      " changed more than one table row (" + std::to_string(E.MultiMatchTableRows) +
                      " table rows), first at " + E.MultiMatchFirst);
    const std::string NullKeys = SqlCreator->NullKeyReport();
    if (!NullKeys.empty()) Lines.push_back(NullKeys);
    for (const auto& Line : Lines)
      try {
        Warn(Line);
      } catch (...) {
      }
  } catch (...) {
  }
}

void TUniDBWriter::AfterWork() {
  if (Executor) {
    std::unique_ptr<TDBWriteExecutor> E = std::move(Executor);
    // Counted, and what the user must know of the rows said, even when the last batches fail:
    // their rows were read and sent.
    struct TKeep {
      TUniDBWriter& W;
      TDBWriteExecutor& E;
      ~TKeep() {
        W.KeepCounts(E);
        W.ReportNotes(E);
      }
    } Keep{*this, *E};
    try {
      E->Finish();
    } catch (const ELoadStopped&) {
      EndLoad();
      throw;
    } catch (const std::exception& X) {
      EndLoad();
      RaiseIfStopEnded(StopRequest, X);
      throw;
    }
  }
  EndLoad();
}

void TUniDBWriter::EndLoad() {
  try {
    AfterCloseHook();
  } catch (const std::exception& E) {
    RaiseIfStopEnded(StopRequest, E);
    throw;
  }
}

void TUniDBWriter::BeginRow() {
  SqlCreator->RowBegun(RowIndex);
  Executor->BeginRow();
}

void TUniDBWriter::SetValue(int I, const std::string& Value) {
  Executor->SetValue(RowIndex, I, Value);
}

TCellValueUse TUniDBWriter::CellValueUse(int I) {
  return Executor ? Executor->CellValueUse(I) : TCellValueUse::None;
}

void TUniDBWriter::SetCellValue(int I, const std::string& Value, const TCellValue& Held) {
  struct TClear {
    TDBWriteExecutor& E;
    ~TClear() { E.CellValue = nullptr; }
  } Clear{*Executor};
  Executor->CellValue = &Held;
  Executor->SetValue(RowIndex, I, Value);
}

void TUniDBWriter::Write() {
  // A row that cannot reach the server at all fails here, before it takes an index: the next
  // row takes that one.
  Executor->CheckRowSize(RowIndex);
  // The row is taken even when its batch fails (it is part of that batch's report), so the
  // next row has the next index either way.
  const int Row = RowIndex++;
  if (KeyColumn >= 0 && Executor->RowValueIsNull(KeyColumn))
    SqlCreator->NoteNullKey(RowPosition ? RowPosition(Row) : std::string());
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

namespace {

// The ranges sorted, those that touch or overlap joined.
std::vector<std::pair<int, int>> JoinedRanges(std::vector<std::pair<int, int>> All) {
  std::sort(All.begin(), All.end());
  std::vector<std::pair<int, int>> Out;
  for (const auto& R : All)
    if (!Out.empty() && R.first <= Out.back().second)
      Out.back().second = std::max(Out.back().second, R.second);
    else
      Out.push_back(R);
  return Out;
}

} // namespace

std::vector<std::pair<int, int>> TUniDBWriter::GetNotStoredRows() {
  std::vector<std::pair<int, int>> All = NotStored;
  if (Executor) All.insert(All.end(), Executor->NotStored.begin(), Executor->NotStored.end());
  return JoinedRanges(std::move(All));
}

std::vector<std::pair<int, int>> TUniDBWriter::GetInDoubtRows() {
  std::vector<std::pair<int, int>> All = InDoubt;
  if (Executor) All.insert(All.end(), Executor->InDoubt.begin(), Executor->InDoubt.end());
  return JoinedRanges(std::move(All));
}

std::string TUniDBWriter::EmptiedTableNote(bool RunStopped, bool ConnectionLost,
                                           const std::string& NotEmptied) {
  const std::string Table = SqlCreator->GetQualifiedTableName();
  if (EmptyPending) {
    if (EmptyUnanswered)
      return "The Replace may have emptied the table " + Table +
             ": the connection was lost while the statement that empties it was on its way, and no row "
             "was stored. Look at the table before loading again";
    return "The Replace did not empty the table " + Table + ": " + NotEmptied +
           ", and the table is left as it was";
  }
  if (!Emptied) return "";
  const std::string Said =
      "The Replace emptied the table " + Table + (RunStopped ? " before the run stopped" : "");
  // The stop ends the statement running on the connection by a kill from another connection,
  // which may arrive only now and end this count instead (1317): one more count then answers.
  for (int Attempt = 0; Attempt < 2 && !ConnectionLost && Query->Connection(); ++Attempt) {
    try {
      TUniQuery Q(Query->Connection());
      Q.SetSQL("select count(*) from " + Table);
      Q.Open();
      const std::string N = Q.Eof() ? std::string() : Q.Fields(0).AsString();
      Q.Close();
      if (!N.empty()) return Said + ": it holds " + N + " rows now";
      break;
    } catch (const EDatabaseError& E) {
      TLog::GetGlobalLogger()->Debug(std::string("TUniDBWriter.EmptiedTableNote: ") + E.what());
      if (E.ErrorCode != 1317) break;
    } catch (const std::exception& E) {
      TLog::GetGlobalLogger()->Debug(std::string("TUniDBWriter.EmptiedTableNote: ") + E.what());
      break;
    }
  }
  int64_t Doubt = 0;
  for (const auto& [From, To] : GetInDoubtRows())
    Doubt += To - From;
  return Said + ": it holds the " + std::to_string(GetCommittedCount()) + " rows that this run stored" +
         (Doubt > 0 ? " and perhaps the " + std::to_string(Doubt) + " rows in doubt" : std::string()) +
         ", unless others wrote to it since";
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
  // Values with a zone arrive in the session's zone, each with the offset that zone has at its
  // own instant: a TIMESTAMP holds their instant, a DATETIME that zone's wall-clock time. An
  // instant that the zone names by no wall-clock time goes by a statement in UTC, unless the table
  // would compute something else in UTC then.
  SqlCreator->DateParser().SetTargetZone(TMysqlDBHelper::SessionTimeZone(*C));
  SqlCreator->FindUtcRefusal(*C);
  SqlCreator->UpsertSetsInsertedValues = UpdatesOrInserts(GetLoadType()) && !ChangesInsertedRows();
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
  // did not name.
  const std::string Names = TMysqlDBHelper::TablesEmptyingWouldChange(
      *Query->Connection(), TableStruct->SchemaName, TableStruct->TableName);
  if (!Names.empty())
    throw ERunRefused("Replace would empty " + SqlCreator->GetQualifiedTableName() +
                      ", and the foreign keys of " + Names +
                      " would delete or change their rows with it: nothing was loaded and the table "
                      "is left as it was");
}

void TMysqlWriter::BeforeExecutorHook() {
  UpsertKeyWarning = false;
  const TLoadType Load = GetLoadType();
  if (!UsesUpdateKey(Load)) return;
  const int K = SqlCreator->UpdateKeyColumn();
  const std::string Key = K < 0 ? TableStruct->UpdateKey : TableStruct->FieldNames[static_cast<size_t>(K)];
  const std::string Table = SqlCreator->GetQualifiedTableName();
  if (TMysqlDBHelper::IsView(*Query->Connection(), TableStruct->SchemaName, TableStruct->TableName)) {
    // The rows of a view meet the keys of the table under it, which the server does not tell:
    // nothing is said of them, and an Update counts each row's matches as they come.
    UpdateKeyNotUnique = true;
    return;
  }
  // An index names one row by the key only when it is unique and its columns are the key alone.
  const auto Unique = TMysqlDBHelper::UniqueIndexes(*Query->Connection(), Table);
  for (const auto& [Name, Cols] : Unique)
    if (Cols.size() == 1 && *Cols.begin() == LowerCase(Key)) return;
  UpdateKeyNotUnique = true;
  std::string Text =
      "Warning: no primary or unique index of " + Table + " is the update key " + Key + " alone: ";
  if (ChangesOnlyRowsOfKey(Load)) {
    Text += "a file row changes every table row of its key";
  } else {
    UpsertKeyWarning = true;
    // The upsert updates the row that the inserted row meets in a unique index, and its guard
    // lets that be a row of the same key only: an index that holds the key matches on all its
    // columns; through any other, a row of another key fails the file row.
    std::string Holding, Other;
    for (const auto& [Name, Cols] : Unique) {
      std::string Desc = Name + " (";
      for (const auto& C : Cols)
        Desc += (Desc.back() == '(' ? "" : ", ") + C;
      Desc += ")";
      std::string& List = Cols.count(LowerCase(Key)) ? Holding : Other;
      List += (List.empty() ? "" : " or ") + Desc;
    }
    if (!Holding.empty())
      Text += "a row of the Upsert updates only a row with its values in every column of " + Holding +
              ", and is inserted otherwise";
    else if (Other.empty())
      Text += "every row of the Upsert will be inserted";
    else
      Text += "a row of the Upsert is inserted unless a row has its values in every column of " + Other +
              " (that row is updated when its key is the same, else the file row fails)";
  }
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
