#include "database/BatchOperateExecutor.h"

#include "core/DBNaming.h"
#include "core/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::LowerCase;

TBatchOperateExecutor::TBatchOperateExecutor() : ReplayQuery(std::make_unique<TUniQuery>()) {}
TBatchOperateExecutor::~TBatchOperateExecutor() = default;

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

void TBatchOperateExecutor::Prepare() {
  UseUnicode = ReadUseUnicode();
  const std::string Load = LowerCase(SqlCreator->TableStruct ? SqlCreator->TableStruct->LoadType : "");
  Inserting = Load != "update" && Load != "upsert";
  // Update and upsert run the same statements as the row-by-row path, bound as arrays.
  const std::string Sql = Inserting ? SqlCreator->BuildParamInsertSql() : SqlCreator->BuildSql();
  Query->SetSQL(Sql);
  const size_t N = FieldNames->size();
  FieldTypes.assign(N, ftUnknown);
  Params.assign(N, nullptr);
  int Weight = 0;
  for (size_t I = 0; I < N; ++I) {
    const TFieldType T = SqlCreator->GetColumnFieldType(static_cast<int>(I));
    FieldTypes[I] = T;
    Params[I] = &Query->ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
    Params[I]->DataType = IsDateTimeFieldType(T) ? ftString : T;
    Weight += IsDateTimeFieldType(T) ? 2 : IsLobFieldType(T) ? 5 : 1;
  }
  BatchSize = BatchSizeForWeight(Weight);
  Query->Params().SetValueCount(static_cast<size_t>(BatchSize));
  RecordList.SetFieldCount(static_cast<int>(N));
  RecordList.Clear();
  ReplayQuery->SetConnection(Query->Connection());
  ReplayQuery->SetSQL(Sql);
  ReplayParams.assign(N, nullptr);
  for (size_t I = 0; I < N; ++I)
    ReplayParams[I] = &ReplayQuery->ParamByName(SqlCreator->GetParamName(static_cast<int>(I)));
  Pending = 0;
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
  for (auto* P : Params)
    P->SetValue(K, platform::db::Value{});
}

void TBatchOperateExecutor::SetValue(int, int Column, const std::string& Value) {
  RecordList.SetValue(Column, Value);
  const size_t K = static_cast<size_t>(Pending);
  try {
    Params[static_cast<size_t>(Column)]->SetValue(
        K, ConvertValue(Column, FieldTypes[static_cast<size_t>(Column)], Value));
  } catch (const std::exception& E) {
    throw Exception("TBatchOperateExecutor.SetValue " + FieldName(Column) + "\r\n" + E.what());
  }
}

void TBatchOperateExecutor::ExecuteRow(int Row) {
  RowIndex = Row;
  ++Pending;
  if (Pending == BatchSize) ExecuteBatch(Pending);
}

void TBatchOperateExecutor::Flush() {
  if (Pending > 0) ExecuteBatch(Pending);
}

void TBatchOperateExecutor::ExecuteBatch(int Count) {
  BatchFirstRow = RowIndex + 1 - Count;
  TUniConnection* C = Query->Connection();
  const bool Tx = Transactional;
  int64_t Before = (!Tx && Inserting) ? TableRowCount() : 0;
  try {
    if (Tx) C->StartTransaction();
    Query->Execute(static_cast<size_t>(Count));
    if (Tx) C->Commit();
    RecordList.Clear();
    Pending = 0;
    return;
  } catch (const std::exception& E) {
    TLog::GetGlobalLogger()->Debug(std::string("TBatchOperateExecutor.ExecureBatch \r\n") + E.what() +
                                   Query->SQL());
  }
  try {
    int Stored = 0;
    if (Tx) {
      if (C->InTransaction()) C->Rollback();
    } else if (Inserting) {
      Stored = static_cast<int>(std::max<int64_t>(0, TableRowCount() - Before));
    }
    BatchErrorCount = 0;
    ErrorLines.Clear();
    BatchErrorRows.clear();
    std::string Positions;
    ReplayRange(Stored, Count - Stored, Positions);
    RecordList.Clear();
    Pending = 0;
    if (!Positions.empty()) throw Exception("Write error at index: " + Positions);
  } catch (...) {
    RecordList.Clear();
    Pending = 0;
    throw;
  }
}

int64_t TBatchOperateExecutor::TableRowCount() {
  TUniQuery Q(Query->Connection());
  Q.SetSQL("select count(*) from " + SqlCreator->GetQualifiedTableName());
  Q.Open();
  int64_t N = Q.Eof() ? 0 : platform::rtl::StrToInt64Def(Q.Fields(0).AsString(), 0);
  Q.Close();
  return N;
}

void TBatchOperateExecutor::RecordFailure(int Place, const std::string& Message, std::string& Positions) {
  ++BatchErrorCount;
  const int P = BatchFirstRow + Place;
  std::string Line;
  const auto& Rec = RecordList.GetRecord(Place);
  for (size_t J = 0; J < Rec.size(); ++J) {
    if (J) Line += ',';
    // Quoted like every other bad row, so a value with a quote or comma reads back whole.
    Line += platform::rtl::EncloseText(Rec[J], '"', '"');
  }
  BatchErrorRows += Line + "\r\n";
  LogWriteError(P, Message, "");
  Positions += " " + std::to_string(P);
}

void TBatchOperateExecutor::ReplayRange(int First, int Count, std::string& Positions) {
  if (Count <= 0) return;
  TUniConnection* C = Query->Connection();
  for (size_t I = 0; I < Params.size(); ++I) {
    ReplayParams[I]->SetValueCount(static_cast<size_t>(Count));
    for (int K = 0; K < Count; ++K)
      ReplayParams[I]->SetValue(static_cast<size_t>(K), Params[I]->GetValue(static_cast<size_t>(First + K)));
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
      RecordFailure(First, ReplayQuery->SQL() + "\r\n" + E.what(), Positions);
      return;
    }
    if (!Tx && Inserting) {
      // The rows before the failing one are stored, in order: that one failed.
      const int Stored = static_cast<int>(std::max<int64_t>(0, TableRowCount() - Before));
      if (Stored < Count) {
        RecordFailure(First + Stored, ReplayQuery->SQL() + "\r\n" + E.what(), Positions);
        ReplayRange(First + Stored + 1, Count - Stored - 1, Positions);
        return;
      }
    }
  }
  const int Half = Count / 2;
  ReplayRange(First, Half, Positions);
  ReplayRange(First + Half, Count - Half, Positions);
}
