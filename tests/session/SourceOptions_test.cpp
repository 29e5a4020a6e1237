// The column selection of a source: how it is stored, sampled, and turned into the reader that
// a run reads through; a selected column the source lacks fails with its name.
#include "platform/rtl/Exception.h"
#include "session/PartColumnDataReader.h"
#include "tests/session/support/MemoryOptions.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::vector<std::string>> Rows(int Count) {
  std::vector<std::vector<std::string>> R;
  for (int I = 1; I <= Count; ++I)
    R.push_back({std::to_string(I), std::string("n").append(std::to_string(I)), "x"});
  return R;
}

class SourceOptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The registry of memory tables is shared by all tests, so clearing it stops tables from
    // earlier tests from reaching this one.
    MemoryTables().clear();
    AddMemoryTable("t", {"Id", "Name", "Extra"}, Rows(3));
    Options.EnsureObjects();
    Options.MemorySource = "t";
  }

  // Reads every row through the given reader and joins each row's FilteredValue fields with
  // commas, so a wrapper over Extra and Id yields lines such as "x,1".
  std::vector<std::string> ReadAllRows(TDataReader& R) {
    std::vector<std::string> Lines;
    R.Open();
    R.GotoIndex(0);
    while (R.HasNext()) {
      R.Next();
      std::string Line;
      // GetFieldCount is the wrapper's count, not the source's, so a two-column selection gives
      // two fields per line.
      for (int I = 0; I < R.GetFieldCount(); ++I) {
        if (I) Line += ',';
        Line += R.FilteredValue(I);
      }
      Lines.push_back(Line);
    }
    R.Close();
    return Lines;
  }

  TMemorySourceOptions Options;
};

TEST_F(SourceOptionsTest, SelectionIsStoredOneBasedAndReadBack) {
  std::string Path = NewScratchDir() + "s.xlf";
  // The lists are zero-based in memory, and the file stores them one-based, so 0, 2 and 5 are
  // written as 1|3|6.
  Options.SelectedColumns = {"0", "2", "5"};
  Options.SelectedColumnNames = {"A", "C", "F"};
  Options.MapColumns = true;
  Options.SaveToFile(Path, "Load");
  std::string Text = ReadAll(Path);
  // All three keys must appear next to each other, in this order.
  EXPECT_NE(Text.find("Columns=1|3|6\nSelectedColumnNames=A|C|F\nMapColumns=1\n"), std::string::npos) << Text;

  TMemorySourceOptions Loaded;
  Loaded.LoadFromFile(Path, "Load");
  EXPECT_EQ(Loaded.SelectedColumns, (std::vector<std::string>{"0", "2", "5"}));
  EXPECT_EQ(Loaded.SelectedColumnNames, (std::vector<std::string>{"A", "C", "F"}));
  EXPECT_TRUE(Loaded.IsEqual(Options));

  // Lists of unequal length come back whole; the names decide which columns are read.
  Options.SelectedColumns = {"0", "1", "2"};
  // Three indexes but two names: both lists survive the round trip, and the reader reads Extra and
  // then Id, so the first row is "x,1".
  Options.SelectedColumnNames = {"Extra", "Id"};
  Options.SaveToFile(Path, "Load");
  Loaded.LoadFromFile(Path, "Load");
  // The loaded options are pointed at the table, and AfterLoad is run so that the column names are
  // known before the reader is built.
  Loaded.MemorySource = "t";
  Loaded.EnsureObjects();
  Loaded.AfterLoad();
  EXPECT_EQ(ReadAllRows(Loaded.GetDataReader()).front(), "x,1");

  // A Columns entry that is not a number makes loading throw EConvertError rather than skip the
  // entry.
  WriteAll(Path, "[Load]\nColumns=1|x\n");
  EXPECT_THROW(Loaded.LoadFromFile(Path, "Load"), EConvertError);
}

TEST_F(SourceOptionsTest, SampleHoldsAtMostTenRows) {
  Options.AfterLoad();
  EXPECT_EQ(Options.SampleRows.size(), 3u);
  EXPECT_EQ(Options.ColumnNames, (std::vector<std::string>{"Id", "Name", "Extra"}));
  // Table "t" is replaced with 500 rows, so the next AfterLoad samples the new table.
  AddMemoryTable("t", {"Id", "Name", "Extra"}, Rows(500));
  Options.AfterLoad();
  ASSERT_EQ(Options.SampleRows.size(), 10u);
  // Index 9 is the tenth row, so the sample is the first ten rows in order.
  EXPECT_EQ(Options.SampleRows[9], (std::vector<std::string>{"10", "n10", "x"}));
  EXPECT_EQ(Options.MemoryReader().CloseCount, Options.MemoryReader().OpenCount)
      << "the sample leaves the reader closed";
}

TEST_F(SourceOptionsTest, ReaderFollowsTheSelection) {
  // Itself says whether GetDataReader hands back the options' own reader rather than a wrapper,
  // and FirstRow is the first line ReadAllRows produces.
  struct Case {
    const char* What;
    bool Header;
    std::vector<std::string> Columns, Names;
    bool Itself;
    std::string FirstRow;
  } Cases[] = {
      {"all columns in order", true, {"0", "1", "2"}, {"Id", "Name", "Extra"}, true, "1,n1,x"},
      {"names in another letter case", true, {"0", "1", "2"}, {"id", "name", "extra"}, false, "1,n1,x"},
      {"a reordered subset", true, {"2", "0"}, {"Extra", "Id"}, false, "x,1"},
      {"names win over stale indexes", true, {"0"}, {"Name"}, false, "n1"},
      {"no header: all indexes", false, {"0", "1", "2"}, {}, true, "1,n1,x"},
      {"no header: a subset by index", false, {"1"}, {}, false, "n1"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Options.Header = C.Header;
    // AfterLoad runs again after Header changes so that ColumnNames and the sample follow the new
    // setting.
    Options.AfterLoad();
    Options.SelectedColumns = C.Columns;
    Options.SelectedColumnNames = C.Names;
    TDataReader& R = Options.GetDataReader();
    // Only an unchanged selection of every column returns the reader itself; names in another
    // letter case already get a wrapper, even though that wrapper reads the same values.
    EXPECT_EQ(&R == Options.DataReader.get(), C.Itself);
    EXPECT_EQ(ReadAllRows(R).front(), C.FirstRow);
  }
}

TEST_F(SourceOptionsTest, ASelectedColumnTheSourceLacksIsNamed) {
  Options.AfterLoad();
  Options.SelectedColumns = {"0", "1"};
  // "Missing" is not among Id, Name and Extra, so building the reader fails, and the message
  // includes the source's description.
  Options.SelectedColumnNames = {"Id", "Missing"};
  try {
    Options.GetDataReader();
    FAIL() << "expected an error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Selected column \"Missing\" is not a column of the source (From Memory: t)");
  }

  // Without names the index itself is checked when the reader opens, never read out of range.
  Options.Header = false;
  Options.SelectedColumns = {"0", "7"};
  Options.SelectedColumnNames.clear();
  EXPECT_THROW(Options.GetDataReader(), Exception);
  // The wrapper is built directly with index -1 so that the check made by Open is reached; the
  // error quotes the column's name.
  TPartColumnDataReader Direct(*Options.DataReader, {0, -1}, {"Id", "Gone"});
  try {
    Direct.Open();
    FAIL() << "expected an error";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("\"Gone\""), std::string::npos) << E.Message();
  }
  // Field 1 maps to the unresolved index -1 and throws, while field 2 is past the wrapper's two
  // fields and throws EListError.
  EXPECT_THROW(Direct.GetValue(1), Exception);
  EXPECT_THROW(Direct.GetValue(2), EListError);
}

TEST_F(SourceOptionsTest, PrepareConvertSettlesTheSelection) {
  Options.SelectedColumns = {"5"};
  Options.SelectedColumnNames = {"Gone"};
  // Index 5 and the name "Gone" both lie past the three columns, so PrepareConvert falls back to
  // selecting every column name.
  Options.PrepareConvert();
  EXPECT_EQ(Options.SelectedColumnNames, Options.ColumnNames)
      << "a selection past the last column selects all";
  EXPECT_EQ(Options.TableStruct->FieldNames, Options.ColumnNames);
  EXPECT_EQ(Options.GetSelectedColumnNames(), Options.ColumnNames);
  // With all three columns selected, selected position 2 is source column 2, and column 3 does not
  // exist, so it is not selected.
  EXPECT_EQ(Options.IndexOfSelectedColumn(2), 2);
  EXPECT_FALSE(Options.IsColumnSelected(3));
}

TEST_F(SourceOptionsTest, SelectionMovesToTheNextItemOfASet) {
  Options.SetType = "SetTypeNTo1";
  // "next" holds the same names in another order plus More, and "short" lacks Id, so the carried
  // names resolve to different indexes in each.
  AddMemoryTable("next", {"Extra", "Id", "Name", "More"}, {{"x", "1", "n", "m"}});
  AddMemoryTable("short", {"Name", "Extra"}, {{"n", "x"}});
  struct Case {
    const char* What;
    std::vector<std::string> Names;
    const char* Next;
    std::vector<std::string> Columns;
  } Cases[] = {
      {"a chosen subset is found again by name", {"Name", "Id"}, "next", {"2", "1"}},
      {"all columns of a wider item select all of it", {"Id", "Name", "Extra"}, "next", {"0", "1", "2", "3"}},
      {"all columns of a narrower item resolve by name", {"Id", "Name", "Extra"}, "short", {"-1", "0", "1"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    Options.SetSourceName("t");
    Options.AfterLoad();
    Options.SelectedColumnNames = C.Names;
    // The column names of item "t" are kept before switching, since CarrySelectionToNewItem maps
    // the old selection by name.
    std::vector<std::string> Previous = Options.ColumnNames;
    Options.SetSourceName(C.Next);
    Options.AfterLoad();
    // Name and Id become 2 and 1 in "next"; all of t's columns select all four of next's; in
    // "short", Id resolves to -1, Name to 0 and Extra to 1.
    Options.CarrySelectionToNewItem(Previous);
    EXPECT_EQ(Options.SelectedColumns, C.Columns);
  }
}

} // namespace
