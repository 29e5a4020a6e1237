#include "database/BatchOperateExecutor.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "session/DataWriter.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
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

TBatchOperateExecutor::TBatchOperateExecutor()
    : ReplayQuery(std::make_unique<TUniQuery>()), SpareQuery(std::make_unique<TUniQuery>()) {}

TBatchOperateExecutor::~TBatchOperateExecutor() {
  // A batch still on the server uses the queries and the connection: it ends first.
  Worker.reset();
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

void TBatchOperateExecutor::Prepare() {
  UseUnicode = ReadUseUnicode();
  const std::string Load = LowerCase(SqlCreator->TableStruct ? SqlCreator->TableStruct->LoadType : "");
  Inserting = Load != "update" && Load != "upsert";
  // Update and upsert run the same statements as the row-by-row path, bound as arrays.
  const std::string Sql = Inserting ? SqlCreator->BuildParamInsertSql() : SqlCreator->BuildSql();
  const size_t N = FieldNames->size();
  FieldTypes.assign(N, ftUnknown);
  int Weight = 0;
  for (size_t I = 0; I < N; ++I) {
    const TFieldType T = SqlCreator->GetColumnFieldType(static_cast<int>(I));
    FieldTypes[I] = T;
    Weight += IsDateTimeFieldType(T) ? 2 : IsLobFieldType(T) ? 5 : 1;
  }
  BatchSize = BatchSizeForWeight(Weight);
  // Two sets of arrays: one is filled while the other's batch runs.
  Query->SetSQL(Sql);
  SpareQuery->SetConnection(Query->Connection());
  SpareQuery->SetSQL(Sql);
  BindParams(*Query, Params);
  BindParams(*SpareQuery, Sent.Params);
  FillQuery = Query;
  Sent.Query = SpareQuery.get();
  InFlight = false;
  RecordList.SetFieldCount(static_cast<int>(N));
  RecordList.Clear();
  Sent.Records.SetFieldCount(static_cast<int>(N));
  Sent.Records.Clear();
  ReplayQuery->SetConnection(Query->Connection());
  ReplayQuery->SetSQL(Sql);
  ReplayParams.assign(N, nullptr);
  for (size_t I = 0; I < N; ++I)
    ReplayParams[I] = &ReplayQuery->ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
  Pending = 0;
  CountSql = "select count(*) from " + SqlCreator->GetQualifiedTableName();
  DetectTransactional();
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

void TBatchOperateExecutor::BeginRow() {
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
  ++Pending;
  if (Pending == BatchSize) Send(Pending, !Overlap);
}

void TBatchOperateExecutor::Flush() {
  Send(Pending, true);
}

void TBatchOperateExecutor::Finish() {
  TReport R;
  Settle(R);
  Raise(R);
}

void TBatchOperateExecutor::Send(int Count, bool Wait) {
  TReport R;
  // The batch before is done, and replayed when it failed, before this one goes out.
  Settle(R);
  if (Count > 0) {
    std::swap(FillQuery, Sent.Query);
    std::swap(Params, Sent.Params);
    std::swap(RecordList, Sent.Records);
    RecordList.Clear();
    Sent.Count = Count;
    Sent.FirstRow = RowIndex + 1 - Count;
    Pending = 0;
    InFlight = true;
    if (!Wait) try {
        if (!Worker) Worker = std::make_unique<TWorker>();
        Worker->Start([this] { RunSent(); });
        OnWorker = true;
      } catch (const std::system_error&) {
        Wait = true; // no thread to be had: the batch runs here
      }
    if (Wait) {
      try {
        RunSent();
      } catch (...) {
        SentError = std::current_exception();
      }
      Settle(R);
    }
  }
  Raise(R);
}

void TBatchOperateExecutor::RunSent() {
  TUniConnection* C = Sent.Query->Connection();
  // Start, execute and commit as one unit: a reader on this connection waits meanwhile.
  auto Hold = C->Hold();
  if (!Transactional && Inserting) Sent.Before = TableRowCount();
  if (Transactional) C->StartTransaction();
  Sent.Query->Execute(static_cast<size_t>(Sent.Count));
  if (Transactional) C->Commit();
}

void TBatchOperateExecutor::Settle(TReport& R) {
  if (!InFlight) return;
  InFlight = false;
  std::exception_ptr E;
  if (OnWorker) {
    OnWorker = false;
    E = Worker->Wait();
  } else {
    E = std::exchange(SentError, nullptr);
  }
  if (!E) {
    Sent.Records.Clear();
    return;
  }
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& X) {
    TLog::GetGlobalLogger()->Debug(std::string("TBatchOperateExecutor.ExecureBatch \r\n") + X.what() +
                                   Sent.Query->SQL());
  } catch (...) {
    // Not a failure of the rows: raised as it came.
    Sent.Records.Clear();
    if (!R.Other) R.Other = E;
    return;
  }
  try {
    int Stored = 0;
    TUniConnection* C = Sent.Query->Connection();
    if (Transactional) {
      if (C->InTransaction()) C->Rollback();
    } else if (Inserting) {
      Stored = static_cast<int>(std::max<int64_t>(0, TableRowCount() - Sent.Before));
    }
    if (!R.Reset) {
      // The report describes the batches of this call only.
      BatchErrorCount = 0;
      ErrorLines.Clear();
      BatchErrorRows.clear();
      R.Reset = true;
    }
    ReplayRange(Sent, Stored, Sent.Count - Stored, R.Positions);
  } catch (...) {
    if (!R.Other) R.Other = std::current_exception();
  }
  Sent.Records.Clear();
}

void TBatchOperateExecutor::Raise(TReport& R) {
  if (R.Other) std::rethrow_exception(R.Other);
  if (!R.Positions.empty()) throw EBatchRowsFailed("Write error at index: " + R.Positions);
}

int64_t TBatchOperateExecutor::TableRowCount() {
  TUniQuery Q(Query->Connection());
  Q.SetSQL(CountSql);
  Q.Open();
  int64_t N = Q.Eof() ? 0 : platform::rtl::StrToInt64Def(Q.Fields(0).AsString(), 0);
  Q.Close();
  return N;
}

void TBatchOperateExecutor::RecordFailure(TSentBatch& B, int Place, const std::string& Message,
                                          std::string& Positions) {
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
  Positions += " " + std::to_string(P);
}

void TBatchOperateExecutor::ReplayRange(TSentBatch& B, int First, int Count, std::string& Positions) {
  if (Count <= 0) return;
  TUniConnection* C = Query->Connection();
  for (size_t I = 0; I < Params.size(); ++I) {
    ReplayParams[I]->SetValueCount(static_cast<size_t>(Count));
    for (int K = 0; K < Count; ++K)
      ReplayParams[I]->SetValue(static_cast<size_t>(K),
                                B.Params[I]->GetValue(static_cast<size_t>(First + K)));
  }
  const bool Tx = Transactional;
  int64_t Before = (!Tx && Inserting) ? TableRowCount() : 0;
  ++ReplayExecutions;
  try {
    if (Tx) C->StartTransaction();
    ReplayQuery->Execute(static_cast<size_t>(Count));
    if (Tx) C->Commit();
    return;
  } catch (const std::exception& E) {
    if (Tx && C->InTransaction()) C->Rollback();
    if (Count == 1) {
      RecordFailure(B, First, ReplayQuery->SQL() + "\r\n" + E.what(), Positions);
      return;
    }
    if (!Tx && Inserting) {
      // The rows before the failing one are stored, in order: that one failed.
      const int Stored = static_cast<int>(std::max<int64_t>(0, TableRowCount() - Before));
      if (Stored < Count) {
        RecordFailure(B, First + Stored, ReplayQuery->SQL() + "\r\n" + E.what(), Positions);
        ReplayRange(B, First + Stored + 1, Count - Stored - 1, Positions);
        return;
      }
    }
  }
  const int Half = Count / 2;
  ReplayRange(B, First, Half, Positions);
  ReplayRange(B, First + Half, Count - Half, Positions);
}
