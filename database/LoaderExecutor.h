#pragma once
// Buffers rows in an in-memory table and hands them to the data-access layer's bulk loader
// every 2000 rows and at the end.
#include "database/DBWriteExecutor.h"
#include "platform/db/Loader.h"

class TLoaderExecutor : public TDBWriteExecutor {
public:
  TUniLoader Loader;
  TMemTable RowTable;

  void SetQuery(TUniQuery* Value) override;
  void Prepare() override;
  void Finish() override;
  void SetValue(int Row, int Column, const std::string& Value) override;
  // The loader's fields carry dates as text: a cell's date goes as its own.
  TCellValueUse CellValueUse(int Column) const override {
    return SqlCreator ? SqlCreator->CellValueUseAt(Column, true) : TCellValueUse::None;
  }
  void ExecuteRow(int Row) override;

private:
  std::vector<TFieldType> Types;
  std::vector<std::optional<std::string>> Current;
};
