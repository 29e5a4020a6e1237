#pragma once
// Sends the rows as literal multi-row INSERT statements of 100 rows ("insert ignore into" on
// MySQL); a failed statement is replayed row by row. For targets without array binding.
#include "database/DBWriteExecutor.h"

#include <memory>

class TValuesArrayExecutor : public TDBWriteExecutor {
public:
  TValuesArrayExecutor();
  ~TValuesArrayExecutor() override;

  std::string StatementHead;
  std::string ProviderName;
  std::vector<std::string> Statements; // the rows of the current batch, each with its final ","
  std::unique_ptr<TUniQuery> ReplayQuery;

  void Prepare() override;
  void Finish() override {}
  void BeginRow() override;
  void SetValue(int Row, int Column, const std::string& Value) override;
  // Values are written into the statement: a number or a date goes as its literal.
  TCellValueUse CellValueUse(int Column) const override {
    return SqlCreator ? SqlCreator->CellValueUseAt(Column, true) : TCellValueUse::None;
  }
  void ExecuteRow(int Row) override;
  void Flush() override;

private:
  void RunBatch();
  TSqlTemplate RowTemplate; // one row's part: CR LF + "(" ... ")" + ","
};
