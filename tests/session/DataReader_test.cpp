// The reader bases: default operations, the database reader's texts, and the row window.
#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"
#include "session/DBReader.h"
#include "session/PartRowDataReader.h"
#include "tests/session/support/MemoryDataReader.h"

#include <gtest/gtest.h>

namespace {

class TTestDBReader : public TDBReader {
public:
  void Open() override {}
  void Close() override {}
  void GotoIndex(int) override {}
  bool HasNext() override { return false; }
  void Next() override {}
  std::string GetFieldName(int I) override { return FieldNames.at(I); }
  std::string GetValue(int) override { return "v"; }
  void SetFetchRows(int N) override { Fetch = N; }
  int GetFetchRows() override { return Fetch; }
  int Fetch = 0;
};

TEST(DataReaderTest, DatabaseReaderTexts) {
  TTestDBReader R;
  EXPECT_TRUE(R.GetHasHeader());
  R.SourceKind = "Table";
  R.TableName = "Orders";
  EXPECT_EQ(R.GetSourceDesc(), "From Table: Orders");
  R.SchemaName = "shop";
  EXPECT_EQ(R.GetSourceDesc(), "From Table: shop.Orders");
  EXPECT_EQ(R.GetBadFileName(), GetAppDataDir() + "orders_bad.csv");
  R.SourceKind = "Query";
  R.SqlText = std::string(40, 'a') + std::string(300, 'b') + std::string(20, 'c');
  EXPECT_EQ(R.GetSourceDesc(), "From Query: " + std::string(40, 'a') + "   ......   " + std::string(20, 'c'));
  R.SqlText = "select 1";
  EXPECT_EQ(R.GetSourceDesc(), "From Query: select 1");
  R.FieldNames = {"a", "b"};
  R.RowCount = 7;
  EXPECT_EQ(R.GetFieldCount(), 2);
  EXPECT_EQ(R.GetRowCount(), 7);
  R.RowIndex = 4;
  EXPECT_EQ(R.GetPositionText(), " Row 4");
  EXPECT_EQ(R.FilteredValue(0), R.GetValue(0));
  EXPECT_EQ(R.GetDescription(), "DataReader class TTestDBReader\r\n Desc: From Query: select 1");
}

TEST(DataReaderTest, RowWindow) {
  std::vector<std::vector<std::string>> Rows;
  for (int I = 1; I <= 10; ++I)
    Rows.push_back({std::to_string(I)});
  AddMemoryTable("w", {"N"}, Rows);
  // A count of 0 takes every row to the end.
  struct Case {
    int First, Count, RowCount;
  } Cases[] = {{1, 5, 5}, {8, 5, 3}, {11, 5, 0}, {20, 5, 0}, {3, 0, 8}};
  for (const auto& C : Cases) {
    TMemoryDataReader Inner;
    Inner.TableName = "w";
    TPartRowDataReader R(Inner, C.First, C.Count);
    R.Open();
    EXPECT_EQ(R.GetRowCount(), C.RowCount) << C.First << " " << C.Count;
    if (C.RowCount > 0) {
      R.GotoIndex(0);
      ASSERT_TRUE(R.HasNext());
      R.Next();
      EXPECT_EQ(R.GetValue(0), std::to_string(C.First));
      EXPECT_EQ(R.GetRowIndex(), 1);
    }
    R.Close();
  }
}

// Over a source that does not know its rows yet (it counts none), nobody moves the window to its
// first row: the window does, and delivers exactly its rows, to the end or as many as it takes.
TEST(DataReaderTest, RowWindowOverAnUnknownCountStartsAfterTheSkip) {
  std::vector<std::vector<std::string>> Rows;
  for (int I = 1; I <= 10; ++I)
    Rows.push_back({std::to_string(I)});
  AddMemoryTable("u", {"N"}, Rows);
  MemoryTables()["u"].RowCountUnknown = true;
  struct Case {
    int First, Count;
    std::vector<std::string> Want;
  } Cases[] = {{4, 0, {"4", "5", "6", "7", "8", "9", "10"}}, {4, 2, {"4", "5"}}, {10, 0, {"10"}}};
  for (const auto& C : Cases) {
    TMemoryDataReader Inner;
    Inner.TableName = "u";
    TPartRowDataReader R(Inner, C.First, C.Count);
    R.Open();
    std::vector<std::string> Got;
    while (R.HasNext()) {
      R.Next();
      Got.push_back(R.GetValue(0));
    }
    EXPECT_EQ(Got, C.Want) << C.First << " " << C.Count;
    R.Close();
  }
  // Once the source knows it ends before the skip, the window fails as a known count does.
  MemoryTables()["u"].RowCountUnknown = false;
  TMemoryDataReader Inner;
  Inner.TableName = "u";
  TPartRowDataReader R(Inner, 12, 0);
  R.Open();
  try {
    R.HasNext();
    FAIL() << "expected the skip-rows error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Error: Skip rows (11) >= Total rows (10)");
  }
  R.Close();
}

} // namespace
