/*
 * Converts each cell to text or NULL as SetValue receives it. A row collects in Current until
 * ExecuteRow appends it to RowTable, and RowTable goes to the bulk loader each time a batch fills
 * and once more in Finish. Prepare must run first, because it sizes Types and Current to the field
 * names.
 */
#include "database/LoaderExecutor.h"

#include "core/DBNaming.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

void TLoaderExecutor::SetQuery(TUniQuery* Value) {
  TDBWriteExecutor::SetQuery(Value);
  Loader.Connection = Value ? Value->Connection() : nullptr;
}

void TLoaderExecutor::Prepare() {
  BatchSize = 2000;
  SqlCreator->Prepare();
  SqlCreator->ClearDateFormats();
  const TTableStruct& S = *SqlCreator->TableStruct;
  Loader.Schema = S.SchemaName;
  Loader.TableName = S.TableName;
  RowTable.FieldNames = *FieldNames;
  RowTable.Clear();
  Types.clear();
  for (size_t I = 0; I < FieldNames->size(); ++I)
    Types.push_back(SqlCreator->GetColumnFieldType(static_cast<int>(I)));
  // std::nullopt stands for NULL in a cell.
  Current.assign(FieldNames->size(), std::nullopt);
}

void TLoaderExecutor::SetValue(int, int Column, const std::string& V) {
  const std::string& N = FieldName(Column);
  const TFieldType T = Types[static_cast<size_t>(Column)];
  auto& Cell = Current[static_cast<size_t>(Column)];
  // The cell is cleared first, so a value that returns early stays NULL.
  Cell.reset();
  try {
    if (IsNullText(V) || SqlCreator->IsNullIfValueAt(Column, V)) return;
    if (CellValue && !CellValue->Refusal.empty()) throw EConvertError(CellValue->Refusal);
    if (IsLobFieldType(T)) {
      Cell = V;
    } else if (T == ftBoolean) {
      bool B = false;
      // Text that does not parse as a boolean is stored as "0" and is not an error.
      if (!platform::rtl::TryStrToBool(V, B)) B = false;
      Cell = B ? "1" : "0";
    } else if (IsNumericFieldType(T)) {
      // Here an empty or "-" number is an error, not NULL.
      platform::db::Value X = ConvertValue(Column, T, V);
      if (X.IsNull()) throw EConvertError("'" + V + "' is not a valid number");
      Cell = platform::db::ValueToText(X);
    } else if (IsDateTimeFieldType(T) && CellValue && !CellValue->IsNumber()) {
      std::string Text;
      SqlCreator->CellDateInto(Column, *CellValue, true, Text);
      Cell = std::move(Text);
    } else if (IsDateTimeFieldType(T)) {
      std::string Zoned;
      if (SqlCreator->ZonedDateInto(Column, V, true, Zoned))
        Cell = std::move(Zoned);
      else
        Cell = platform::db::DateTimeToSqlText(SqlCreator->ParseDateValue(Column, V));
    } else {
      Cell = V;
    }
  } catch (const std::exception& E) {
    // Every conversion error is rethrown with the field name in front, so the message shows which
    // column failed.
    throw Exception("TLoaderExecutor.SetValue " + N + "\r\n" + E.what());
  }
}

void TLoaderExecutor::ExecuteRow(int Row) {
  RowIndex = Row;
  RowTable.Append(Current);
  Current.assign(Current.size(), std::nullopt);
  // Row counts from zero, so with 2000 the first batch goes out after row 1999. This assumes rows
  // arrive in order from 0.
  if ((Row + 1) % BatchSize == 0) {
    FirstRowsGo();
    Loader.LoadFromDataSet(RowTable);
    RowTable.Clear();
  }
}

void TLoaderExecutor::Finish() {
  // These are the rows left after the last full batch; nothing is sent when the row count is an
  // exact multiple of BatchSize.
  if (RowTable.RecordCount() > 0) {
    FirstRowsGo();
    Loader.LoadFromDataSet(RowTable);
  }
  RowTable.Clear();
}
