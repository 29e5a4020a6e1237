/*
 * Runs an upsert as literal SQL, one row at a time. Cell values are filled into an UPDATE template
 * and an INSERT template, the UPDATE runs first, and the INSERT runs only when the UPDATE reached
 * no row. Both templates are reset with Begin after every row, failing or not, so no value carries
 * over into the next row.
 */
#include "database/SimpleUpsertExecutor.h"

#include "platform/rtl/Exception.h"

void TSimpleUpsertExecutor::Prepare() {
  SqlCreator->Prepare();
  UpdateTemplate = SqlCreator->BuildUpdateTemplate();
  InsertTemplate = SqlCreator->BuildInsertTemplate();
  UpdateTemplate.Begin();
  InsertTemplate.Begin();
}

void TSimpleUpsertExecutor::SetValue(int, int Column, const std::string& Value) {
  if (CellValue) {
    // One literal for both statements: a rounded number is counted once.
    bool Whole = false;
    const std::string Literal = SqlCreator->HeldLiteral(Column, Value, *CellValue, Whole);
    UpdateTemplate.SetLiteral(Column, Literal, Whole);
    InsertTemplate.SetLiteral(Column, Literal, Whole);
    return;
  }
  UpdateTemplate.Set(Column, Value);
  InsertTemplate.Set(Column, Value);
}

void TSimpleUpsertExecutor::ExecuteRow(int Row) {
  RowIndex = Row;
  FirstRowsGo();
  std::string Sql = UpdateTemplate.Render();
  try {
    Query->SetSQL(Sql);
    Query->ExecSQL();
    // RowsAffected of 0 means no table row had the key, so the row is inserted.
    if (Query->RowsAffected() == 0) {
      Sql = InsertTemplate.Render();
      Query->SetSQL(Sql);
      Query->ExecSQL();
    }
  } catch (const std::exception& E) {
    UpdateTemplate.Begin();
    InsertTemplate.Begin();
    throw Exception(Sql + "\r\n" + E.what());
  }
  UpdateTemplate.Begin();
  InsertTemplate.Begin();
}
