#pragma once
// Reads the rows of a database table or query through the data-access layer and hands out each
// value as text. Rows are taken from the server in blocks of the fetch-row count, so a large
// table never sits in memory whole; the row count comes from the rows read when the whole
// result fits in the first block, else from one count query.
#include "database/DBHelper.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "session/DBReader.h"

#include <memory>
#include <string>
#include <vector>

class TUniDBReader : public TDBReader {
public:
  TUniDBReader();

  std::vector<std::string> Values;
  std::vector<std::string> FilteredValues;
  TUniQuery Query;
  TUniScript Script;
  std::unique_ptr<TDBHelper> DBHelper;
  // Ask for the number of rows when the reader opens.
  bool QueryRecCount = true;

  void SetConnection(TUniConnection* connection);

  void Open() override;
  void OpenFirst(int N) override;
  void Close() override;
  void GotoIndex(int I) override;
  bool HasNext() override;
  void Next() override;
  std::string GetFieldName(int I) override;
  std::string GetValue(int I) override;
  std::string FilteredValue(int I) override;
  // RecordCount -1: the count could not be taken.
  bool IsRowCountUnknown() override { return RowCount < 0; }
  void SetFetchRows(int N) override { Query.FetchRows = N; }
  int GetFetchRows() override { return Query.FetchRows; }

  void CountRecords();
  void ScriptError(const EDatabaseError& error, const std::string& statement, TErrorAction& action);

private:
  std::string ProviderName() const;
  void RunQuery();
  void AfterOpen();
  void ReadRow();
};
