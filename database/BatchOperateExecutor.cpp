#include "database/BatchOperateExecutor.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "database/DBImportSettings.h"
#include "database/MysqlDBHelper.h"
#include "database/StatementCanceller.h"
#include "platform/db/DBError.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/DataWriter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

using platform::rtl::LowerCase;

// One thread that runs one job at a time for the executor; the caller waits for the job's end
// and receives what the job raised, unchanged.
class TBatchOperateExecutor::TWorker {
public:
  ~TWorker() {
    {
      std::lock_guard<std::mutex> L(M);
      Quit = true;
    }
    CV.notify_all();
    if (Thread.joinable()) Thread.join(); // a job under way is finished first
  }
  // Raises, with nothing started, when no thread can be had.
  void Start(std::function<void()> J) {
    if (!Thread.joinable()) Thread = std::thread([this] { Loop(); });
    {
      std::lock_guard<std::mutex> L(M);
      Job = std::move(J);
      Busy = true;
      Error = nullptr;
    }
    CV.notify_all();
  }
  std::exception_ptr Wait() {
    std::unique_lock<std::mutex> L(M);
    CV.wait(L, [this] { return !Busy; });
    return std::exchange(Error, nullptr);
  }

private:
  void Loop() {
    std::unique_lock<std::mutex> L(M);
    for (;;) {
      CV.wait(L, [this] { return Quit || Job; });
      if (!Job) return;
      std::function<void()> J = std::move(Job);
      Job = nullptr;
      L.unlock();
      std::exception_ptr E;
      try {
        J();
      } catch (...) {
        E = std::current_exception();
      }
      L.lock();
      Error = E;
      Busy = false;
      CV.notify_all();
    }
  }
  std::mutex M;
  std::condition_variable CV;
  std::function<void()> Job;
  bool Busy = false;
  bool Quit = false;
  std::exception_ptr Error;
  std::thread Thread;
};

TBatchOperateExecutor::TBatchOperateExecutor() : FillQuery(std::make_unique<TUniQuery>()) {}

TBatchOperateExecutor::~TBatchOperateExecutor() {
  // Batches still on the server use the queries and the connections: they end first.
  for (auto& L : LaneList)
    L->Worker.reset();
}

int TBatchOperateExecutor::BatchSizeForWeight(int W) {
  if (W < 20) return 1000;
  if (W < 25) return 800;
  if (W < 30) return 600;
  if (W < 35) return 500;
  if (W < 40) return 400;
  if (W < 45) return 300;
  if (W < 50) return 200;
  return 100;
}

void TBatchOperateExecutor::BindParams(TUniQuery& Q, std::vector<TParam*>& P) {
  const size_t N = FieldNames->size();
  P.assign(N, nullptr);
  for (size_t I = 0; I < N; ++I) {
    P[I] = &Q.ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
    P[I]->DataType = IsDateTimeFieldType(FieldTypes[I]) ? ftString : FieldTypes[I];
  }
  Q.Params().SetValueCount(static_cast<size_t>(BatchSize));
}

void TBatchOperateExecutor::SetUpLane(TLane& L, TUniConnection* C, TUniQuery* Q, const std::string& Sql) {
  const size_t N = FieldNames->size();
  L.Connection = C;
  L.Query = Q;
  Q->SetConnection(C);
  Q->SetSQL(Sql);
  BindParams(*Q, L.Params);
  L.Sent.Records.SetFieldCount(static_cast<int>(N));
  L.Sent.Records.Clear();
  L.Replay = std::make_unique<TUniQuery>(C);
  L.Replay->SetSQL(Sql);
  L.ReplayParams.assign(N, nullptr);
  for (size_t I = 0; I < N; ++I)
    L.ReplayParams[I] = &L.Replay->ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
  if (UtcSql.empty()) return;
  // Where rows may run in UTC: their statements, made here rather than on the worker.
  L.Utc = std::make_unique<TUniQuery>(C);
  L.Utc->SetSQL(UtcSql);
  L.UtcParams = ParamsOf(*L.Utc);
  if (!UtcInsertSql.empty()) {
    L.UtcInsert = std::make_unique<TUniQuery>(C);
    L.UtcInsert->SetSQL(UtcInsertSql);
    L.UtcInsertParams = ParamsOf(*L.UtcInsert);
  }
}

void TBatchOperateExecutor::Prepare() {
  UseUnicode = ReadUseUnicode();
  const TLoadType Load = SqlCreator->TableStruct ? SqlCreator->TableStruct->Load() : TLoadType::Append;
  Inserting = Updating = Upserting = false;
  switch (Load) {
  case TLoadType::Append:
  case TLoadType::Replace:
    Inserting = true;
    break;
  case TLoadType::Update:
    Updating = true;
    break;
  case TLoadType::Upsert:
    Upserting = true;
    break;
  }
  // Update and upsert run the same statements as the row-by-row path, bound as arrays.
  const std::string Sql = Inserting ? SqlCreator->BuildParamInsertSql() : SqlCreator->BuildLoadSql();
  InsertSql = Upserting ? SqlCreator->BuildInsertSql() : std::string();
  const bool Utc = SqlCreator->RowsMayRunInUtc();
  ZoneBackSql = Utc ? SqlCreator->SessionZoneSql() : std::string();
  UtcSql = Utc ? SqlCreator->BuildUtcLoadSql() : std::string();
  UtcInsertSql = Utc && Upserting ? SqlCreator->BuildUtcInsertSql() : std::string();
  FillUtc.clear();
  const size_t N = FieldNames->size();
  FieldTypes.assign(N, ftUnknown);
  int Weight = 0;
  for (size_t I = 0; I < N; ++I) {
    const TFieldType T = SqlCreator->GetColumnFieldType(static_cast<int>(I));
    FieldTypes[I] = T;
    Weight += IsDateTimeFieldType(T) ? 2 : IsLobFieldType(T) ? 5 : 1;
  }
  BatchSize = BatchSizeForWeight(Weight);
  // Each lane holds the arrays of the batch it runs; one more set is filled meanwhile.
  LaneList.clear();
  NextLane = 0;
  LaneList.push_back(std::make_unique<TLane>());
  SetUpLane(*LaneList[0], Query->Connection(), Query, Sql);
  FillQuery->SetConnection(Query->Connection());
  FillQuery->SetSQL(Sql);
  BindParams(*FillQuery, Params);
  RecordList.SetFieldCount(static_cast<int>(N));
  RecordList.Clear();
  FillKeys.clear();
  FillKeysKnown = true;
  FillKeyMin = INT64_MAX;
  FillKeyMax = INT64_MIN;
  KeyColumn = -1;
  Pending = 0;
  Order.Next = 0;
  Order.FirstLost = INT64_MAX;
  Order.Failed = INT64_MAX;
  SentCount = 0;
  LostSeen = false;
  TargetGone = false;
  StopSeen = false;
  CountSql = "select count(*) from " + SqlCreator->GetQualifiedTableName();
  DetectTransactional();
  AddLanes(Sql);
  // A batch may go to any lane: a row must fit the smallest limit of their servers.
  PacketLimit = 0;
  for (const auto& L : LaneList) {
    const uint64_t Limit = L->Connection->ServerPacketLimit();
    if (Limit > 0 && (PacketLimit == 0 || Limit < PacketLimit)) PacketLimit = Limit;
  }
  // The statement that measures the rows is made now, while no batch is on the connection.
  if (PacketLimit > 0) FillQuery->ElementRequestBytes(0);
}

void TBatchOperateExecutor::CheckRowSize(int Row) {
  if (PacketLimit > 0)
    RefuseIfTooBig(Row, FillQuery->ElementRequestBytes(static_cast<size_t>(Pending)), PacketLimit);
}

void TBatchOperateExecutor::DetectTransactional() {
  Transactional = true;
  if (ProviderLower() != "mysql" || !SqlCreator->TableStruct) return;
  const TTableStruct& S = *SqlCreator->TableStruct;
  TUniQuery Q(Query->Connection());
  Q.SetSQL("select e.TRANSACTIONS from information_schema.TABLES t join information_schema.ENGINES e "
           "on e.ENGINE = t.ENGINE where t.TABLE_SCHEMA = " +
           std::string(S.SchemaName.empty() ? "database()" : ":s") + " and t.TABLE_NAME = :t");
  if (!S.SchemaName.empty()) Q.ParamByName("s").SetAsString(S.SchemaName);
  Q.ParamByName("t").SetAsString(S.TableName);
  Q.Open();
  if (!Q.Eof()) Transactional = !platform::rtl::SameText(Q.Fields(0).AsString(), "NO");
  Q.Close();
  if (!Transactional)
    TLog::GetGlobalLogger()->Info(
        "The table " + SqlCreator->GetQualifiedTableName() +
        " has no transactions: failed batches are replayed after the rows they stored");
}

int TBatchOperateExecutor::SideBySideKey() {
  if (ProviderLower() != "mysql" || !SqlCreator->TableStruct || !Transactional) return -1;
  const TTableStruct& S = *SqlCreator->TableStruct;
  const TLoadType Load = S.Load();
  // A replace empties the table first: only a plain append inserts side by side.
  if (Inserting && EmptiesTableFirst(Load)) return -1;
  const bool Upsert = UpdatesOrInserts(Load);
  // Rows that may be inserted are judged by every unique index and may draw numbers.
  const bool Inserts = Inserting || Upsert;
  int K = Inserting ? -1 : SqlCreator->UpdateKeyColumn();
  if (!Inserting && K < 0) return -1;
  TUniConnection* C = Query->Connection();
  const std::string Table = SqlCreator->GetQualifiedTableName();
  {
    // A temporary table (which may hide a table of the same name) is seen by its connection only.
    TUniQuery Q(C);
    Q.SetSQL("show create table " + Table);
    Q.Open();
    const bool Temporary =
        Q.Eof() || Q.FieldCount() < 2 || LowerCase(Q.Fields(1).AsString()).rfind("create temporary", 0) == 0;
    Q.Close();
    if (Temporary) return -1;
  }
  // Each statement reaches the one row of its key, and no other unique index judges two rows
  // by a column the load changes (an inserted row is judged by every unique index).
  const auto Unique = TMysqlDBHelper::UniqueIndexes(*C, Table);
  auto Primary = Unique.find("PRIMARY");
  if (Primary == Unique.end() || Primary->second.size() != 1) return -1;
  if (Inserts && Unique.size() != 1) return -1;
  const std::string& PrimaryColumn = *Primary->second.begin();
  if (Inserting) // an append names no key: the loaded column of the primary key is its key
    for (size_t I = 0; I < S.FieldNames.size() && K < 0; ++I)
      if (LowerCase(S.FieldNames[I]) == PrimaryColumn) K = static_cast<int>(I);
  if (K < 0 || LowerCase(S.FieldNames[static_cast<size_t>(K)]) != PrimaryColumn) return -1;
  std::set<std::string> Changed;
  for (size_t I = 0; I < S.FieldNames.size(); ++I)
    if (static_cast<int>(I) != K) Changed.insert(LowerCase(S.FieldNames[I]));
  for (const auto& [Name, Cols] : Unique)
    for (const auto& Col : Cols)
      if (Changed.count(Col)) return -1;
  // The key compares as an integer, so equal keys are equal 64-bit values here as well.
  // Triggers and foreign keys let one row's statement reach other rows or tables; numbers that
  // inserted rows draw (auto-increment, sequences) would follow the order the batches ran in.
  const std::string Schema = S.SchemaName.empty() ? "database()" : ":s";
  const std::string Drawn =
      Inserts ? " + (select count(*) from information_schema.COLUMNS where TABLE_SCHEMA = " + Schema +
                    " and TABLE_NAME = :t and (EXTRA like '%auto_increment%' or lower(COLUMN_DEFAULT) like "
                    "'%nextval%' or lower(COLUMN_DEFAULT) like '%next value%'))"
              : "";
  TUniQuery Q(C);
  Q.SetSQL("select (select lower(DATA_TYPE) from information_schema.COLUMNS where TABLE_SCHEMA = " + Schema +
           " and TABLE_NAME = :t and COLUMN_NAME = :c), "
           "(select count(*) from information_schema.TRIGGERS where EVENT_OBJECT_SCHEMA = " +
           Schema +
           " and EVENT_OBJECT_TABLE = :t) + "
           "(select count(*) from information_schema.REFERENTIAL_CONSTRAINTS where (CONSTRAINT_SCHEMA = " +
           Schema + " and TABLE_NAME = :t) or (UNIQUE_CONSTRAINT_SCHEMA = " + Schema +
           " and REFERENCED_TABLE_NAME = :t))" + Drawn);
  if (!S.SchemaName.empty()) Q.ParamByName("s").SetAsString(S.SchemaName);
  Q.ParamByName("t").SetAsString(S.TableName);
  Q.ParamByName("c").SetAsString(S.FieldNames[static_cast<size_t>(K)]);
  Q.Open();
  static const std::set<std::string> Integers = {"tinyint", "smallint", "mediumint", "int", "bigint"};
  const bool Ok = !Q.Eof() && !Q.Fields(0).IsNull() && Integers.count(Q.Fields(0).AsString()) &&
                  Q.Fields(1).AsString() == "0";
  Q.Close();
  return Ok ? K : -1;
}

namespace {
// What the server reads a value as, beyond the connection's options: these must be the same on
// every connection of a load.
const char* const SessionVariables[] = {"sql_mode",
                                        "time_zone",
                                        "lc_time_names",
                                        "character_set_client",
                                        "collation_connection",
                                        "character_set_results"};

std::vector<std::optional<std::string>> ReadSession(TUniConnection& C) {
  std::string Sql;
  for (const char* V : SessionVariables)
    Sql += std::string(Sql.empty() ? "select " : ",") + "@@session." + V;
  TUniQuery Q(&C);
  Q.SetSQL(Sql);
  Q.Open();
  std::vector<std::optional<std::string>> Out;
  for (size_t I = 0; I < std::size(SessionVariables); ++I)
    if (Q.Fields(I).IsNull())
      Out.emplace_back();
    else
      Out.emplace_back(Q.Fields(I).AsString());
  Q.Close();
  return Out;
}
} // namespace

void TBatchOperateExecutor::AddLanes(const std::string& Sql) {
  // The connection's own option (the benchmarks set it) before the user's setting.
  const int Setting = TDBImportSettings::LoadConnections();
  const int MaxLanes = static_cast<int>(std::clamp<int64_t>(
      platform::rtl::StrToInt64Def(Query->Connection()->GetOption("LoadConnections", std::to_string(Setting)),
                                   Setting),
      1, 8));
  // Under an error limit one connection runs the batches, so the run stops within one batch of it,
  // as a one-connection run does.
  if (MaxLanes < 2 || !Overlap || ErrorsToAllow > 0) return;
  int Key = -1;
  try {
    Key = SideBySideKey();
    if (Key < 0) return;
    TUniConnection& C = *Query->Connection();
    const auto Session = ReadSession(C);
    std::string Database;
    {
      TUniQuery Q(&C);
      Q.SetSQL("select database()");
      Q.Open();
      if (!Q.Fields(0).IsNull()) Database = Q.Fields(0).AsString();
      Q.Close();
    }
    while (Lanes() < MaxLanes) {
      auto L = std::make_unique<TLane>();
      L->Own = std::make_unique<TUniConnection>();
      TUniConnection& O = *L->Own;
      O.SetProviderName(C.ProviderName());
      O.SetServer(C.Server());
      O.SetPort(C.Port());
      O.SetUsername(C.Username());
      O.SetPassword(C.Password());
      O.SpecificOptions = C.SpecificOptions;
      O.SetDatabase(Database);
      O.Connect();
      for (size_t I = 0; I < Session.size(); ++I) {
        TUniQuery Q(&O);
        Q.SetSQL(std::string("set session ") + SessionVariables[I] + " = :v");
        if (Session[I])
          Q.ParamByName("v").SetAsString(*Session[I]);
        else
          Q.ParamByName("v").Clear();
        Q.ExecSQL();
      }
      O.ExecSQL("set session max_error_count = 65535"); // every note about a changed value
      if (ReadSession(O) != Session) {
        TLog::GetGlobalLogger()->Debug(
            "The load runs on one connection: a second one reads values otherwise");
        break;
      }
      L->OwnQuery = std::make_unique<TUniQuery>(&O);
      SetUpLane(*L, &O, L->OwnQuery.get(), Sql);
      if (StopRequest) L->EndOnStop = TStatementCanceller::EndOnStop(*StopRequest, O);
      LaneList.push_back(std::move(L));
    }
  } catch (const std::exception& E) {
    // Side by side is a matter of speed only: one connection does the same work.
    TLog::GetGlobalLogger()->Debug(std::string("The load runs on one connection: ") + E.what());
    LaneList.resize(1);
  }
  if (Lanes() > 1) {
    KeyColumn = Key;
    TLog::GetGlobalLogger()->Debug("The load runs its batches on " + std::to_string(Lanes()) +
                                   " connections");
  }
}

void TBatchOperateExecutor::BeginRow() {
  RowInUtc = false;
  // A row begun but never executed is replaced by the next one: same record, same element.
  RecordList.RecordIndex = Pending - 1;
  RecordList.NewRecord();
  const size_t K = static_cast<size_t>(Pending);
  for (auto* P : Params) {
    platform::db::Value& E = P->Element(K);
    E.Kind = platform::db::ValueKind::Null;
    E.Text.clear(); // the buffer stays for the next value
  }
}

bool TBatchOperateExecutor::RowValueIsNull(int Column) const {
  const size_t C = static_cast<size_t>(Column);
  return C < Params.size() && IsNullValue(Params[C]->GetValue(static_cast<size_t>(Pending)));
}

void TBatchOperateExecutor::SetValue(int, int Column, const std::string& Value) {
  RecordList.SetValue(Column, Value);
  const size_t K = static_cast<size_t>(Pending);
  try {
    ConvertValue(Column, FieldTypes[static_cast<size_t>(Column)], Value,
                 Params[static_cast<size_t>(Column)]->Element(K));
  } catch (const std::exception& E) {
    throw Exception("TBatchOperateExecutor.SetValue " + FieldName(Column) + "\r\n" + E.what());
  }
}

void TBatchOperateExecutor::ExecuteRow(int Row) {
  RowIndex = Row;
  if (KeyColumn >= 0) {
    const platform::db::Value& V =
        Params[static_cast<size_t>(KeyColumn)]->GetValue(static_cast<size_t>(Pending));
    // A null key matches no row (an insert refuses it); a key that is no plain integer could
    // match any.
    if (V.Kind == platform::db::ValueKind::Integer) {
      FillKeys.insert(V.Int);
      FillKeyMin = std::min(FillKeyMin, V.Int);
      FillKeyMax = std::max(FillKeyMax, V.Int);
    } else if (V.Kind != platform::db::ValueKind::Null) {
      FillKeysKnown = false;
    }
  }
  if (RowInUtc) FillUtc.push_back(Pending);
  ++Pending;
  if (Pending == BatchSize) Send(Pending, !Overlap);
}

void TBatchOperateExecutor::Flush() {
  Send(Pending, true);
}

void TBatchOperateExecutor::Finish() {
  TReport R;
  SettleAll(R);
  // The rows taken after the connection was lost (or the target became unusable, or the stop
  // ended a batch) were never sent.
  if ((LostSeen || StopSeen) && Pending > 0) {
    NoteNotStored(RowIndex + 1 - Pending, RowIndex + 1);
    Pending = 0;
  }
  Raise(R);
}

bool TBatchOperateExecutor::Apart(const TLane& L) const {
  if (!L.KeysKnown || !FillKeysKnown) return false;
  // Batches of keys that rise through the load (the common case) lie apart by their ranges alone.
  if (FillKeyMax < L.KeyMin || L.KeyMax < FillKeyMin) return true;
  const bool FillSmaller = FillKeys.size() < L.Keys.size();
  const auto& Few = FillSmaller ? FillKeys : L.Keys;
  const auto& Many = FillSmaller ? L.Keys : FillKeys;
  for (int64_t K : Few)
    if (Many.count(K)) return false;
  return true;
}

void TBatchOperateExecutor::Send(int Count, bool Wait) {
  if (Count > 0 && !LostSeen) try {
      FirstRowsGo();
    } catch (const std::exception& E) {
      if (IsConnectionLost(E)) LostSeen = true;
      throw;
    }
  TReport R;
  const size_t N = LaneList.size();
  if (Wait) {
    SettleAll(R);
  } else {
    // The oldest batch out is done, and replayed when it failed, before its lane takes this one;
    // the others may go on unless they share a key with it.
    Settle(*LaneList[NextLane], R);
    for (size_t I = 1; I < N; ++I) {
      const TLane& O = *LaneList[(NextLane + I) % N];
      if (O.InFlight && !Apart(O)) {
        SettleAll(R);
        break;
      }
    }
  }
  // Once a connection is lost nothing more is sent: the rows taken stay, not stored; after a
  // batch that the stop ended nothing more goes either: the next would only wait again.
  if (Count > 0 && !LostSeen && !R.Stopped) {
    TLane& L = *LaneList[NextLane];
    NextLane = (NextLane + 1) % N;
    for (size_t I = 0; I < Params.size(); ++I)
      Params[I]->SwapValues(*L.Params[I]);
    std::swap(RecordList, L.Sent.Records);
    RecordList.Clear();
    std::swap(FillUtc, L.Sent.Utc);
    FillUtc.clear();
    std::swap(FillKeys, L.Keys);
    FillKeys.clear();
    L.KeysKnown = FillKeysKnown;
    FillKeysKnown = true;
    L.KeyMin = FillKeyMin;
    L.KeyMax = FillKeyMax;
    FillKeyMin = INT64_MAX;
    FillKeyMax = INT64_MIN;
    L.Sent.Count = Count;
    L.Sent.FirstRow = RowIndex + 1 - Count;
    L.Sent.Seq = SentCount++;
    L.Sent.CommitSent = false;
    L.Sent.SendAgain = false;
    Pending = 0;
    L.InFlight = true;
    if (!Wait) try {
        if (!L.Worker) L.Worker = std::make_unique<TWorker>();
        L.Worker->Start([this, &L] { RunSent(L); });
        L.OnWorker = true;
      } catch (const std::system_error&) {
        Wait = true; // no thread to be had: the batch runs here
      }
    if (Wait) {
      try {
        RunSent(L);
      } catch (...) {
        L.Error = std::current_exception();
      }
      Settle(L, R);
    }
  }
  Raise(R);
  if (Count > 0 && LostSeen) {
    std::string Where = RowPosition ? RowPosition(RowIndex + 1 - Count) : std::string();
    if (Where.empty()) Where = "row index " + std::to_string(RowIndex + 1 - Count);
    if (TargetGone)
      throw ETargetUnusable("The target takes no more rows: the rows from " + Where + " on were not sent");
    throw EConnectionLost("The connection to the server was lost: the rows from " + Where +
                          " on were not sent");
  }
}

void TBatchOperateExecutor::RunSent(TLane& L) {
  TUniConnection* C = L.Connection;
  const int64_t Seq = L.Sent.Seq;
  // Start, execute and commit as one unit: a reader on this connection waits meanwhile.
  auto Hold = C->Hold();
  // A failed batch: the connection may have gone with the error (the server drops the
  // connection of a request too big for it, and says so only in that error), which its rollback
  // (without transactions, a question) finds out; the rollback, now, also frees its locks for
  // the batches out with it. It is replayed when it is settled, and no batch after it commits
  // before that, unless the load ends here (the connection went, the target can take no row, the
  // stop ended it).
  auto Failed = [&](const std::exception& E) {
    bool Gone = IsConnectionLost(E);
    if (!Gone && !IsWholeTargetError(E)) try {
        if (!Transactional)
          Gone = !IsStatementEnded(E) && !C->Alive();
        else if (C->InTransaction())
          C->Rollback();
      } catch (const std::exception& F) {
        if (IsConnectionLost(F))
          Gone = true;
        else
          TLog::GetGlobalLogger()->Debug(std::string("TBatchOperateExecutor.RunSent rollback: ") + F.what());
      }
    WaitTurn(Seq);
    if (Gone || IsWholeTargetError(E)) {
      EndTurn(Seq, true);
      if (Gone && !IsConnectionLost(E)) throw LostWith(E);
      throw;
    }
    if (!StopEnded(E)) MarkFailed(Seq);
    EndTurn(Seq, false);
    throw;
  };
  auto Run = [&] {
    try {
      if (!Transactional && Inserting) L.Sent.Before = TableRowCount(C);
      if (Transactional) C->StartTransaction();
      L.Sent.CommitSent = !Transactional; // without transactions the statement stores the rows
      // Its notes are read before the commit, which is a statement of its own.
      L.Sent.Matched =
          ExecuteRows(L, *L.Query, 0, L.Sent.Count, CountsEachRow ? &L.Sent.Each : nullptr, L.Sent.Notes);
    } catch (const std::exception& E) {
      Failed(E);
    }
  };
  const auto Began = std::chrono::steady_clock::now();
  Run();
  // The batches run side by side, yet commit one after the other in the order they were sent,
  // so that a batch after one that is lost is not stored either, nor one after a failed batch
  // before that one is replayed (it is sent again then). While it waits for its turn, its open
  // transaction holds the locks of its statement, which an earlier batch may come to wait for
  // behind someone the server sees: InnoDB may lock the gap at the end of a page for a row of
  // the batch (an upsert that updates the first row of the next batch's keys), another session's
  // DDL waits for the table's metadata lock and makes every statement that comes after it wait
  // as well, or a session waits for a row of this batch while holding one of an earlier batch.
  // The server cannot see that this batch waits for the earlier one, so the wait would last
  // until a lock wait or the connection's timeout ends it. A turn that does not come while no
  // batch before it ends its turn (the patience) is therefore given up for a while: the batch
  // rolls back, which frees its locks, waits for its turn without them and then runs again.
  const auto Took = std::chrono::steady_clock::now() - Began;
  std::optional<TTurn> Turn = Transactional ? WaitTurnFor(Seq, std::max<std::chrono::steady_clock::duration>(
                                                                   TurnPatience, Took * TurnPatienceFactor))
                                            : WaitTurn(Seq);
  bool Yielded = false;
  if (!Turn) {
    TLog::GetGlobalLogger()->Debug("TBatchOperateExecutor: batch " + std::to_string(Seq) +
                                   " rolls back until the batches before it are stored");
    try {
      if (C->InTransaction()) C->Rollback();
    } catch (const std::exception& E) {
      Failed(E); // a lost connection took the transaction with it: the batch is not stored
    }
    Yielded = true;
    Turn = WaitTurn(Seq);
  }
  if (*Turn != TTurn::Commit) {
    try {
      if (Transactional && C->InTransaction()) C->Rollback();
    } catch (const std::exception& E) {
      TLog::GetGlobalLogger()->Debug(std::string("TBatchOperateExecutor.RunSent rollback: ") + E.what());
      if (*Turn == TTurn::SendAgain && IsConnectionLost(E)) {
        EndTurn(Seq, true);
        throw;
      }
    }
    EndTurn(Seq, false);
    if (*Turn == TTurn::NotCommitted) throw ENotCommitted{};
    L.Sent.SendAgain = true;
    throw ESendAgain{};
  }
  if (Yielded) {
    // A stop that came meanwhile ended no statement of this batch: its statement is not sent
    // again, where it could only wait once more.
    if (StopRequest && StopRequest->Requested()) {
      EndTurn(Seq, false);
      throw EStoppedBeforeRun{};
    }
    Run();
  }
  try {
    L.Sent.CommitSent = true;
    if (Transactional) C->Commit();
  } catch (const std::exception& E) {
    Failed(E);
  }
  EndTurn(Seq, false);
}

void TBatchOperateExecutor::MarkFailed(int64_t Seq) {
  std::lock_guard<std::mutex> Lock(Order.M);
  Order.Failed = std::min(Order.Failed, Seq);
}

void TBatchOperateExecutor::ReplayEnded() {
  std::lock_guard<std::mutex> Lock(Order.M);
  Order.Failed = INT64_MAX;
}

TBatchOperateExecutor::TTurn TBatchOperateExecutor::TurnOf(int64_t Seq) const {
  return Order.FirstLost <= Seq ? TTurn::NotCommitted : Order.Failed < Seq ? TTurn::SendAgain : TTurn::Commit;
}

TBatchOperateExecutor::TTurn TBatchOperateExecutor::WaitTurn(int64_t Seq) {
  std::unique_lock<std::mutex> Lock(Order.M);
  Order.CV.wait(Lock, [&] { return Order.Next >= Seq; });
  return TurnOf(Seq);
}

std::optional<TBatchOperateExecutor::TTurn>
TBatchOperateExecutor::WaitTurnFor(int64_t Seq, std::chrono::steady_clock::duration Patience) {
  std::unique_lock<std::mutex> Lock(Order.M);
  int64_t Seen = Order.Next;
  auto Until = std::chrono::steady_clock::now() + Patience;
  while (Order.Next < Seq) {
    const bool Woken = Order.CV.wait_until(Lock, Until) == std::cv_status::no_timeout;
    if (Order.Next != Seen) {
      // A batch before it ended its turn: the batches go on, and the patience starts again.
      Seen = Order.Next;
      Until = std::chrono::steady_clock::now() + Patience;
    } else if (!Woken && std::chrono::steady_clock::now() >= Until) {
      return std::nullopt;
    }
  }
  return TurnOf(Seq);
}

void TBatchOperateExecutor::EndTurn(int64_t Seq, bool Lost) {
  {
    std::lock_guard<std::mutex> Lock(Order.M);
    if (Lost) Order.FirstLost = std::min(Order.FirstLost, Seq);
    if (Order.Next == Seq) Order.Next = Seq + 1;
  }
  Order.CV.notify_all();
}

void TBatchOperateExecutor::MarkLost(int64_t Seq) {
  LostSeen = true;
  std::lock_guard<std::mutex> Lock(Order.M);
  Order.FirstLost = std::min(Order.FirstLost, Seq);
}

int64_t TBatchOperateExecutor::FirstLost() {
  std::lock_guard<std::mutex> Lock(Order.M);
  return Order.FirstLost;
}

void TBatchOperateExecutor::SettleAll(TReport& R) {
  const size_t N = LaneList.size();
  for (size_t I = 0; I < N; ++I)
    Settle(*LaneList[(NextLane + I) % N], R);
}

void TBatchOperateExecutor::Settle(TLane& L, TReport& R) {
  if (!L.InFlight) return;
  L.InFlight = false;
  L.Keys.clear();
  L.KeyMin = INT64_MAX;
  L.KeyMax = INT64_MIN;
  std::exception_ptr E;
  if (L.OnWorker) {
    L.OnWorker = false;
    E = L.Worker->Wait();
  } else {
    E = std::exchange(L.Error, nullptr);
  }
  if (!E) {
    if (Updating && CountsEachRow)
      TallyRowMatches(L.Sent.Each, L.Sent.FirstRow);
    else if (Updating)
      UnmatchedRows += std::max<int64_t>(0, L.Sent.Count - L.Sent.Matched);
    CommittedRows += L.Sent.Count;
    RowsStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
    TallyServerNotes(L.Sent.Notes, L.Sent.FirstRow);
    L.Sent.Notes.clear();
    L.Sent.Records.Clear();
    return;
  }
  bool Marked = false;
  {
    std::lock_guard<std::mutex> Lock(Order.M);
    Marked = Order.Failed == L.Sent.Seq;
  }
  SettleFailed(L, E, R);
  if (!Marked) return;
  // The batches out with it have rolled back for its replay (or failed, or lost their
  // connection): they are settled now, in order, before anything else is sent.
  ReplayEnded();
  const size_t N = LaneList.size();
  size_t At = 0;
  while (At < N && LaneList[At].get() != &L)
    ++At;
  for (size_t I = 1; I < N; ++I)
    Settle(*LaneList[(At + I) % N], R);
}

void TBatchOperateExecutor::SendAgain(TLane& L) {
  // Every batch sent before has had its turn: this one's comes at once.
  L.Sent.Seq = SentCount++;
  L.Sent.SendAgain = false;
  L.Sent.CommitSent = false;
  L.InFlight = true;
  L.OnWorker = false;
  try {
    RunSent(L);
  } catch (...) {
    L.Error = std::current_exception();
  }
}

void TBatchOperateExecutor::SettleFailed(TLane& L, std::exception_ptr E, TReport& R) {
  L.Sent.Notes.clear(); // the replay stores the rows again
  try {
    std::rethrow_exception(E);
  } catch (const ESendAgain&) {
    if (LostSeen || StopSeen || R.Other || FirstLost() < INT64_MAX) {
      // The load ends before it could go again: not stored.
      NoteNotStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
      L.Sent.Records.Clear();
      return;
    }
    SendAgain(L);
    Settle(L, R);
    return;
  } catch (const ENotCommitted&) {
    // A batch before it lost its connection; the loss is reported with that batch.
    NoteNotStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
    LostSeen = true;
    L.Sent.Records.Clear();
    return;
  } catch (const EStoppedBeforeRun&) {
    // Rolled back for the batches before it, and the stop came before it ran again: as a batch
    // that the stop ended, it is not stored, nor are the rows not sent yet.
    NoteNotStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
    StopSeen = true;
    L.Sent.Records.Clear();
    if (!R.Other)
      R.Other =
          std::make_exception_ptr(StoppedAt(L.Sent.FirstRow, "the stop came before they were sent again"));
    R.Stopped = true;
    return;
  } catch (const std::exception& X) {
    TLog::GetGlobalLogger()->Debug(std::string("TBatchOperateExecutor.ExecureBatch \r\n") + X.what() +
                                   L.Query->SQL());
    if (IsConnectionLost(X)) {
      // Nothing more reaches the server: no replay, no rollback; the batch is not stored, or,
      // when its commit went unanswered, the server may have stored it.
      if (L.Sent.CommitSent)
        NoteInDoubt(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
      else
        NoteNotStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
      MarkLost(L.Sent.Seq);
      L.Sent.Records.Clear();
      if (!R.Other) R.Other = std::make_exception_ptr(LostAt(L.Sent.FirstRow, X, L.Sent.CommitSent));
      return;
    }
    if (IsWholeTargetError(X)) {
      // Every row would fail alike: no replay, which would fail them one by one.
      L.Sent.Records.Clear();
      ETargetUnusable Gone = TargetGoneAt(L, 0, X);
      if (!R.Other) R.Other = std::make_exception_ptr(std::move(Gone));
      return;
    }
    if (StopEnded(X)) {
      // The user's stop ended it (it waited on a lock): no replay, which would only wait
      // again; the batch is not stored, nor are the rows not sent yet.
      NoteNotStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
      StopSeen = true;
      L.Sent.Records.Clear();
      try {
        if (Transactional && L.Connection->InTransaction()) L.Connection->Rollback();
      } catch (const std::exception& RB) {
        TLog::GetGlobalLogger()->Debug(std::string("TBatchOperateExecutor: rollback after the stop: ") +
                                       RB.what());
      }
      if (!R.Other) R.Other = std::make_exception_ptr(StoppedAt(L.Sent.FirstRow));
      R.Stopped = true;
      return;
    }
    if (L.Sent.Seq > FirstLost()) {
      // Failed rows after the first row not stored: they stay unsent with it, not replayed.
      try {
        if (Transactional && L.Connection->InTransaction()) L.Connection->Rollback();
      } catch (const std::exception& Y) {
        TLog::GetGlobalLogger()->Debug(std::string("TBatchOperateExecutor.Settle rollback: ") + Y.what());
      }
      NoteNotStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
      LostSeen = true;
      L.Sent.Records.Clear();
      return;
    }
  } catch (...) {
    // Not a failure of the rows: raised as it came.
    L.Sent.Records.Clear();
    if (!R.Other) R.Other = E;
    return;
  }
  try {
    int Stored = 0;
    TUniConnection* C = L.Connection;
    try {
      if (Transactional) {
        if (C->InTransaction()) C->Rollback();
      } else if (Inserting) {
        Stored = static_cast<int>(std::max<int64_t>(0, TableRowCount(C) - L.Sent.Before));
        CommittedRows += Stored;
        RowsStored(L.Sent.FirstRow, L.Sent.FirstRow + Stored);
      }
    } catch (const std::exception& F) {
      if (!IsConnectionLost(F)) throw;
      // The connection went since the batch failed: its transaction went with it; without
      // transactions its statement may have stored rows that nobody could count.
      if (Transactional)
        NoteNotStored(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
      else
        NoteInDoubt(L.Sent.FirstRow, L.Sent.FirstRow + L.Sent.Count);
      MarkLost(L.Sent.Seq);
      throw LostAt(L.Sent.FirstRow, F, !Transactional);
    }
    // A replay runs alone: the batches on the other connections end first (they roll back at
    // their turn and are sent again after it), so that it cannot meet them in a lock. The failed
    // batch's own locks went with its rollback, so they cannot be waiting for it.
    for (auto& O : LaneList)
      if (O.get() != &L && O->InFlight && O->OnWorker) {
        O->OnWorker = false;
        O->Error = O->Worker->Wait();
      }
    if (!R.Reset) {
      // The report describes the batches of this call only.
      BatchErrorCount = 0;
      ErrorLines.Clear();
      BatchErrorRows.clear();
      R.Reset = true;
    }
    ReplayRange(L, Stored, L.Sent.Count - Stored, R);
  } catch (const ELoadStopped&) {
    StopSeen = true;
    if (!R.Other) R.Other = std::current_exception();
    R.Stopped = true;
  } catch (...) {
    if (!R.Other) R.Other = std::current_exception();
  }
  L.Sent.Records.Clear();
}

void TBatchOperateExecutor::Raise(TReport& R) {
  if (R.Other) {
    // The rows that failed in this call's replays are not reported as failed rows then: they
    // are in no bad-row file, so they are named among the rows not stored.
    for (int P : R.FailedRows)
      NoteNotStored(P, P + 1);
    std::rethrow_exception(R.Other);
  }
  if (!R.Positions.empty()) {
    EBatchRowsFailed Failed("Write error at index: " + R.Positions);
    std::istringstream Positions(R.Positions);
    for (int P = 0; Positions >> P;)
      if (Failed.FirstRow < 0 || P < Failed.FirstRow) Failed.FirstRow = P;
    throw Failed;
  }
}

int64_t TBatchOperateExecutor::TableRowCount(TUniConnection* C) {
  TUniQuery Q(C);
  Q.SetSQL(CountSql);
  Q.Open();
  int64_t N = Q.Eof() ? 0 : platform::rtl::StrToInt64Def(Q.Fields(0).AsString(), 0);
  Q.Close();
  return N;
}

void TBatchOperateExecutor::RecordFailure(TSentBatch& B, int Place, const std::string& Message, TReport& R) {
  ++BatchErrorCount;
  const int P = B.FirstRow + Place;
  std::string Line;
  const auto& Rec = B.Records.GetRecord(Place);
  for (size_t J = 0; J < Rec.size(); ++J) {
    if (J) Line += ',';
    // Quoted like every other bad row, so a value with a quote or comma reads back whole.
    Line += platform::rtl::EncloseText(Rec[J], '"', '"');
  }
  BatchErrorRows += Line + "\r\n";
  LogWriteError(P, Message, "");
  R.Positions += " " + std::to_string(P);
  R.FailedRows.push_back(P);
}

ETargetUnusable TBatchOperateExecutor::TargetGoneAt(TLane& L, int First, const std::exception& E) {
  try {
    if (Transactional && L.Connection->InTransaction()) L.Connection->Rollback();
  } catch (const std::exception& X) {
    TLog::GetGlobalLogger()->Debug(
        std::string("TBatchOperateExecutor: rollback after an error of the target: ") + X.what());
  }
  NoteNotStored(L.Sent.FirstRow + First, L.Sent.FirstRow + L.Sent.Count);
  MarkLost(L.Sent.Seq);
  TargetGone = true;
  return UnusableAt(L.Sent.FirstRow + First, E);
}

bool TBatchOperateExecutor::InsertAlone(TLane& L, int Place, std::string& Message, bool& CommitSent) {
  TUniConnection* C = L.Connection;
  if (!L.Insert) {
    L.Insert = std::make_unique<TUniQuery>(C);
    L.Insert->SetSQL(InsertSql);
    L.InsertParams.assign(L.Params.size(), nullptr);
    for (size_t I = 0; I < L.Params.size(); ++I)
      L.InsertParams[I] = &L.Insert->ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
  }
  for (size_t I = 0; I < L.Params.size(); ++I) {
    L.InsertParams[I]->SetValueCount(1);
    L.InsertParams[I]->SetValue(0, L.Params[I]->GetValue(static_cast<size_t>(Place)));
  }
  try {
    if (Transactional) C->StartTransaction();
    CommitSent = !Transactional;
    std::vector<TServerNote> Notes;
    if (RunsInUtc(L, Place))
      RunInUtc(*L.UtcInsert, L.UtcInsertParams, L.Params, static_cast<size_t>(Place), &Notes);
    else {
      L.Insert->Execute(1);
      Notes = ReadServerNotes(*C);
    }
    CommitSent = true;
    if (Transactional) C->Commit();
    CommitSent = false;
    RowsStored(L.Sent.FirstRow + Place, L.Sent.FirstRow + Place + 1);
    TallyServerNotes(Notes, L.Sent.FirstRow + Place);
    ++CommittedRows;
    return true;
  } catch (const std::exception& E) {
    if (IsConnectionLost(E) || IsWholeTargetError(E)) throw;
    CommitSent = false;
    if (Transactional && C->InTransaction()) C->Rollback();
    Message = (RunsInUtc(L, Place) ? L.UtcInsert : L.Insert)->SQL() + "\r\n" + E.what();
    return false;
  }
}

void TBatchOperateExecutor::ReplayRange(TLane& L, int First, int Count, TReport& R) {
  if (Count <= 0) return;
  TUniConnection* C = L.Connection;
  for (size_t I = 0; I < L.Params.size(); ++I) {
    L.ReplayParams[I]->SetValueCount(static_cast<size_t>(Count));
    for (int K = 0; K < Count; ++K)
      L.ReplayParams[I]->SetValue(static_cast<size_t>(K),
                                  L.Params[I]->GetValue(static_cast<size_t>(First + K)));
  }
  const bool Tx = Transactional;
  // The rows before this range are settled: when the connection goes, this one is the first that
  // did not arrive, and none after it in the batch did; when it went with the answer to the
  // request that stores this range (CommitSent), the range is in doubt and the rest not stored.
  bool CommitSent = false;
  auto Lost = [&](const std::exception& E, int Rows) {
    const int From = L.Sent.FirstRow + First, Sent = CommitSent ? Rows : 0;
    NoteInDoubt(From, From + Sent);
    NoteNotStored(From + Sent, L.Sent.FirstRow + L.Sent.Count);
    MarkLost(L.Sent.Seq);
    return LostAt(From, E, CommitSent);
  };
  int64_t Before = 0;
  try {
    if (!Tx && Inserting) Before = TableRowCount(C);
  } catch (const std::exception& E) {
    if (IsConnectionLost(E)) throw Lost(E, Count);
    if (IsWholeTargetError(E)) throw TargetGoneAt(L, First, E);
    throw;
  }
  ++ReplayExecutions;
  std::vector<int64_t> Each;
  try {
    if (Tx) C->StartTransaction();
    CommitSent = !Tx;
    std::vector<TServerNote> Notes;
    const int64_t Affected = ExecuteRows(L, *L.Replay, First, Count, CountsEachRow ? &Each : nullptr, Notes);
    CommitSent = true;
    if (Tx) C->Commit();
    CommittedRows += Count;
    RowsStored(L.Sent.FirstRow + First, L.Sent.FirstRow + First + Count);
    TallyServerNotes(Notes, L.Sent.FirstRow + First);
    if (Updating && CountsEachRow)
      TallyRowMatches(Each, L.Sent.FirstRow + First);
    else if (Updating)
      UnmatchedRows += std::max<int64_t>(0, Count - Affected);
    return;
  } catch (const std::exception& E) {
    if (IsConnectionLost(E)) throw Lost(E, Count);
    CommitSent = false;
    if (IsWholeTargetError(E)) throw TargetGoneAt(L, First, E);
    if (StopEnded(E)) {
      if (Tx && C->InTransaction()) C->Rollback();
      // The rest of the batch is not replayed: none of it is stored.
      NoteNotStored(L.Sent.FirstRow + First, L.Sent.FirstRow + L.Sent.Count);
      throw StoppedAt(L.Sent.FirstRow + First);
    }
    // The server may have dropped the connection right after its error: the rollback (or,
    // without transactions, a question) finds out, and the rows go with the connection, the
    // server's words kept.
    bool Gone = false;
    try {
      if (Tx && C->InTransaction())
        C->Rollback();
      else if (!Tx)
        Gone = !C->Alive();
    } catch (const std::exception& F) {
      if (!IsConnectionLost(F)) throw;
      Gone = true;
    }
    if (Gone) throw Lost(LostWith(E), Count);
    if (Count == 1) {
      std::string Message = (RunsInUtc(L, First) ? L.Utc : L.Replay)->SQL() + "\r\n" + E.what();
      const auto* D = dynamic_cast<const EDatabaseError*>(&E);
      bool Alone = false;
      if (Upserting && D && D->ErrorCode == TMysqlDBHelper::KeyGuardError) try {
          Alone = InsertAlone(L, First, Message, CommitSent);
        } catch (const std::exception& X) {
          if (IsConnectionLost(X)) throw Lost(X, 1);
          CommitSent = false;
          if (IsWholeTargetError(X)) throw TargetGoneAt(L, First, X);
          throw;
        }
      if (Alone) return;
      RecordFailure(L.Sent, First, Message, R);
      return;
    }
    if (!Tx && Inserting) {
      // The rows before the failing one are stored, in order: that one failed.
      const int Stored = static_cast<int>(std::max<int64_t>(0, TableRowCount(C) - Before));
      CommittedRows += std::min(Stored, Count);
      RowsStored(L.Sent.FirstRow + First, L.Sent.FirstRow + First + std::min(Stored, Count));
      if (Stored < Count) {
        RecordFailure(L.Sent, First + Stored, L.Replay->SQL() + "\r\n" + E.what(), R);
        ReplayRange(L, First + Stored + 1, Count - Stored - 1, R);
        return;
      }
    }
  }
  const int Half = Count / 2;
  ReplayRange(L, First, Half, R);
  ReplayRange(L, First + Half, Count - Half, R);
}

bool TBatchOperateExecutor::RunsInUtc(const TLane& L, int Place) const {
  return std::binary_search(L.Sent.Utc.begin(), L.Sent.Utc.end(), Place);
}

int64_t TBatchOperateExecutor::ExecuteRows(TLane& L, TUniQuery& Q, int First, int Count,
                                           std::vector<int64_t>* Each, std::vector<TServerNote>& Notes) {
  TUniConnection& C = *L.Connection;
  const int End = First + Count;
  auto U = std::lower_bound(L.Sent.Utc.begin(), L.Sent.Utc.end(), First);
  if (U == L.Sent.Utc.end() || *U >= End) {
    Q.Execute(static_cast<size_t>(Count), Each);
    Notes = ReadServerNotes(C);
    return Q.RowsAffected();
  }
  Notes.clear();
  if (Each) Each->clear();
  // The notes of each statement name its rows from 1: they are the rows from At on.
  auto Take = [&](std::vector<TServerNote>&& More, int At) {
    for (auto& N : More) {
      if (N.Place >= 0) N.Place += At - First;
      Notes.push_back(std::move(N));
    }
  };
  int64_t Affected = 0;
  for (int At = First; At < End;) {
    const int Next = U != L.Sent.Utc.end() && *U < End ? *U : End;
    if (Next > At) {
      const size_t N = static_cast<size_t>(Next - At);
      for (size_t I = 0; I < L.Params.size(); ++I) {
        L.ReplayParams[I]->SetValueCount(N);
        for (size_t K = 0; K < N; ++K)
          L.ReplayParams[I]->SetValue(K, L.Params[I]->GetValue(static_cast<size_t>(At) + K));
      }
      std::vector<int64_t> PartEach;
      L.Replay->Execute(N, Each ? &PartEach : nullptr);
      Affected += L.Replay->RowsAffected();
      if (Each) Each->insert(Each->end(), PartEach.begin(), PartEach.end());
      Take(ReadServerNotes(C), At);
    }
    if (Next == End) break;
    std::vector<TServerNote> RowNotes;
    const int64_t Row = RunInUtc(*L.Utc, L.UtcParams, L.Params, static_cast<size_t>(Next), &RowNotes);
    Affected += Row;
    if (Each) Each->push_back(Row);
    Take(std::move(RowNotes), Next);
    ++U;
    At = Next + 1;
  }
  return Affected;
}
