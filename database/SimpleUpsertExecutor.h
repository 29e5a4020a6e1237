#pragma once
// Per row a literal UPDATE, then a literal INSERT when the UPDATE changed no row. No
// transactions: each row is its own statement.
#include "database/DBWriteExecutor.h"

class TSimpleUpsertExecutor : public TDBWriteExecutor {
public:
  TSqlTemplate UpdateTemplate;
  TSqlTemplate InsertTemplate;

  void Prepare() override;
  void Finish() override {}
  void SetValue(int Row, int Column, const std::string& Value) override;
  // Values are written into the statement: a number or a date goes as its literal.
  TCellValueUse CellValueUse(int Column) const override {
    return SqlCreator ? SqlCreator->CellValueUseAt(Column, true) : TCellValueUse::None;
  }
  void ExecuteRow(int Row) override;
};
