// Preparing one item of a session for a run: the row window, the column-count check, the
// N-to-1 flags and writer reuse, the sample for the writer, and the log-file guard.
#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"
#include "session/ConvertSession.h"
#include "tests/session/support/MemoryBadFileCreator.h"
#include "tests/session/support/MemoryOptions.h"
#include "tests/session/support/TestEnv.h"
#include "tests/session/support/TestSessionObjectFactory.h"

#include <gtest/gtest.h>

namespace {

// Each row holds its number and "v" plus that number, so the first column shows which rows a
// reader gave.
std::vector<std::vector<std::string>> Numbered(int Count) {
  std::vector<std::vector<std::string>> R;
  for (int I = 1; I <= Count; ++I)
    R.push_back({std::to_string(I), std::string("v").append(std::to_string(I))});
  return R;
}

// Each test starts from the same in-memory tables: ten with 10 rows, jan with 2, feb with 3 and
// mar with 1.
class ConvertItemTest : public ::testing::Test {
protected:
  void SetUp() override {
    MemoryTables().clear();
    AddMemoryTable("ten", {"Id", "Value"}, Numbered(10));
    AddMemoryTable("jan", {"Id", "Value"}, Numbered(2));
    AddMemoryTable("feb", {"Id", "Value"}, Numbered(3));
    AddMemoryTable("mar", {"Id", "Value"}, Numbered(1));
    Dir = NewScratchDir();
    Factory = NewSessionObjectFactory<TTestSessionObjectFactory>();
  }

  // A one-table session from the in-memory table into "target" with the fields Id and Value.
  std::unique_ptr<TConvertSession> OneToOne(const std::string& Table) {
    auto S = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
    Source(*S).MemorySource = Table;
    Dest(*S).TableName = "target";
    Dest(*S).FieldNames = {"Id", "Value"};
    return S;
  }

  // An N-to-1 session whose source items are the named tables, all written into "target".
  std::unique_ptr<TConvertSession> NToOne(std::vector<std::string> Items) {
    auto S = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemorySetToMemTable"));
    // These casts rely on this session type creating the memory option classes.
    auto& Set = static_cast<TNItemSourceSetOptions&>(*S->SourceSetOptions);
    static_cast<TMemoryChoiceOptions&>(*Set.ChoiceOptions).Items = std::move(Items);
    Dest(*S).TableName = "target";
    return S;
  }

  static TMemorySourceOptions& Source(TConvertSession& S) {
    return static_cast<TMemorySourceOptions&>(*S.SourceSetOptions->SourceOptions);
  }
  static TMemoryDestOptions& Dest(TConvertSession& S) {
    return static_cast<TMemoryDestOptions&>(*S.DestSetOptions->DestOptions);
  }

  // Goes to index 0 only when there are rows, then collects column 0 of every row.
  static std::vector<std::string> FirstColumn(TDataReader& R) {
    std::vector<std::string> Values;
    if (R.GetRowCount() > 0) R.GotoIndex(0);
    while (R.HasNext()) {
      R.Next();
      Values.push_back(R.GetValue(0));
    }
    return Values;
  }

  std::string Dir;
  std::unique_ptr<TTestSessionObjectFactory> Factory;
};

// Part, skip 9, load 5 of 10 rows leaves only row 10; "part" in lower case, skip 2, load 3 gives
// rows 3 to 5, so the type is matched ignoring case. "All" and an empty type read all 10 rows
// whatever skip and load say.
TEST_F(ConvertItemTest, RowWindow) {
  struct Case {
    const char* Type;
    int Skip, Load;
    bool Unknown;
    std::string Error;
    int Count;
    std::string First;
  } Cases[] = {
      {"Part", 10, 5, false, "Error: Skip rows (10) >= Total rows (10)", 0, ""},
      {"Part", 9, 5, false, "", 1, "10"},
      {"part", 2, 3, false, "", 3, "3"},
      {"All", 9, 1, false, "", 10, "1"},
      {"", 20, 1, false, "", 10, "1"},
      {"Part", 20, 1, true, "", 0, "21"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Type) + " skip " + std::to_string(C.Skip));
    // The table is shared by every case, so each case sets the flag afresh.
    MemoryTables()["ten"].RowCountUnknown = C.Unknown;
    auto S = OneToOne("ten");
    S->RowsSelectOptions->LoadRowsType = C.Type;
    S->RowsSelectOptions->SkipRows = C.Skip;
    S->RowsSelectOptions->LoadRows = C.Load;
    S->ConfigOne(0);
    if (!C.Error.empty()) {
      try {
        // Prepare refuses skip when it reaches the known total: 10 of 10.
        S->ConvertItem->Prepare();
        FAIL() << "expected the skip-rows error";
      } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), C.Error);
      }
      continue;
    }
    S->ConvertItem->Prepare();
    TDataReader& R = *S->ConvertItem->DataReader;
    // Counts and rows are read only after Open.
    R.Open();
    EXPECT_EQ(R.GetRowCount(), C.Count);
    if (C.Unknown) {
      EXPECT_TRUE(R.IsRowCountUnknown()) << "an unknown count is never refused";
    } else {
      auto Values = FirstColumn(R);
      ASSERT_FALSE(Values.empty());
      EXPECT_EQ(Values.front(), C.First);
    }
    R.Close();
  }
}

TEST_F(ConvertItemTest, MoreSourceColumnsThanDestinationFieldsFail) {
  AddMemoryTable("five", {"A", "B", "C", "D", "E"}, {{"1", "2", "3", "4", "5"}});
  auto S = OneToOne("five");
  Dest(*S).FieldNames = {"A", "B", "C", "D"};
  S->ConfigOne(0);
  S->ConvertItem->Prepare();
  S->ConvertItem->DataReader->Open();
  try {
    // The column check runs after the reader opens, not in Prepare.
    S->ConvertItem->DoAfterDataReaderOpen();
    FAIL() << "expected the column-count error";
  } catch (const Exception& E) {
    // Said in the user's words first; the figures callers knew stay at its end.
    EXPECT_NE(E.Message().find("has 5 columns (A to E, as far as its values reach), and DestFields names 4 "
                               "columns of the table target"),
              std::string::npos)
        << E.Message();
    EXPECT_NE(
        E.Message().find("(ReadColumnCount: 5 > WriteColumnCount: 4, SourceOptions.SelectedColumnCount: 5, "
                         "SourceOptions.OriginColumnCount: 5.)"),
        std::string::npos)
        << E.Message();
  }
  // Four of five source columns into five fields: fewer source columns than fields are accepted.
  Source(*S).SelectedColumns = {"0", "1", "2", "3"};
  Source(*S).SelectedColumnNames = {"A", "B", "C", "D"};
  Dest(*S).FieldNames = {"A", "B", "C", "D", "E"};
  // Prepare runs again so the changed options take effect.
  S->ConvertItem->Prepare();
  S->ConvertItem->DataReader->Open();
  EXPECT_NO_THROW(S->ConvertItem->DoAfterDataReaderOpen()) << "fewer source columns than fields pass";
}

TEST_F(ConvertItemTest, BadFileCreatorLearnsTheReader) {
  // The scope installs the memory bad-file creator and records the last one made in Last.
  TMemoryBadFileCreatorScope Scope;
  auto S = OneToOne("ten");
  S->ConfigOne(0);
  S->ConvertItem->Prepare();
  S->ConvertItem->DataReader->Open();
  S->ConvertItem->DoAfterDataReaderOpen();
  ASSERT_NE(TMemoryBadFileCreatorScope::Last, nullptr);
  // The name comes from the source table plus "_bad.csv".
  EXPECT_EQ(TMemoryBadFileCreatorScope::Last->FileName, "ten_bad.csv");
  EXPECT_EQ(S->ConvertItem->BadFileCreator.get(), TMemoryBadFileCreatorScope::Last);
}

TEST_F(ConvertItemTest, NTo1ItemsMarkFirstAndLastAndKeepTheFirstWriter) {
  auto S = NToOne({"jan", "feb", "mar"});
  ASSERT_EQ(S->GetItemCount(), 3);
  TDataWriter* First = nullptr;
  for (int I = 0; I < 3; ++I) {
    SCOPED_TRACE(I);
    S->ConfigOne(I);
    EXPECT_TRUE(Dest(*S).IsNTo1);
    EXPECT_EQ(Dest(*S).IsFirstItem, I == 0);
    EXPECT_EQ(Dest(*S).IsLastItem, I == 2);
    EXPECT_EQ(Source(*S).MemorySource, (std::vector<std::string>{"jan", "feb", "mar"})[I]);
    // Only the first item starts without a writer; Prepare makes one there, and the later items
    // must reuse it.
    if (I == 0) Dest(*S).DataWriter = nullptr;
    S->ConvertItem->Prepare();
    if (I == 0) First = S->ConvertItem->DataWriter;
    EXPECT_EQ(S->ConvertItem->DataWriter, First);
    // Each item's sample holds its own table's rows: 2, 3 and 1.
    EXPECT_EQ(S->ConvertItem->SourceOptions->SampleRows.size(), static_cast<size_t>(I == 0   ? 2
                                                                                    : I == 1 ? 3
                                                                                             : 1));
  }
  // A single item is both first and last.
  auto Single = NToOne({"jan"});
  Single->ConfigOne(0);
  EXPECT_TRUE(Dest(*Single).IsFirstItem);
  EXPECT_TRUE(Dest(*Single).IsLastItem);
}

TEST_F(ConvertItemTest, WriterGetsTheSampleOnlyWhenItAsksAndTheRunNeedsIt) {
  auto One = OneToOne("ten");
  Dest(*One).MemoryWriter().WantSample = true;
  One->ConfigOne(0);
  One->ConvertItem->Prepare();
  // The 1-to-1 run asks for a sample but the writer gets none.
  EXPECT_TRUE(Dest(*One).MemoryWriter().SampleSeen.empty()) << "1 to 1 into a non-table destination";

  auto Many = NToOne({"jan", "feb"});
  Dest(*Many).MemoryWriter().WantSample = true;
  Dest(*Many).MemoryWriter().WantTableStruct = true;
  Many->ConfigOne(0);
  Many->ConvertItem->Prepare();
  // Asking for the sample and the table structure, the N-to-1 writer gets the first item's 2 rows
  // and its field names.
  EXPECT_EQ(Dest(*Many).MemoryWriter().SampleSeen.size(), 2u);
  EXPECT_EQ(Dest(*Many).MemoryWriter().StructFieldsSeen, (std::vector<std::string>{"Id", "Value"}));
}

TEST_F(ConvertItemTest, LogFileMustNotBeAFileOfTheRun) {
  WriteAll(Dir + "data.csv", "x");
  std::string SessionFile = Dir + "s.xlf";
  struct Case {
    const char* What;
    std::string LogFile;
    bool Refused;
  } Cases[] = {
      {"the source file", Dir + "data.csv", true},
      {"the source file by another path", Dir + "./other/../data.csv", true},
      {"the session file", SessionFile, true},
      {"the bad-row file", Dir + "ten_bad.csv", true},
      {"the bad-row file in the configuration folder", "", true},
      {"the output file", Dir + "out.sql", true},
      {"another file", Dir + "run.log", false},
      {"no log file", "", false},
  };
  // Walked by index, since case 4 puts the bad-row file's name under the configuration folder,
  // which only GetAppDataDir gives.
  for (size_t I = 0; I < std::size(Cases); ++I) {
    const auto& C = Cases[I];
    SCOPED_TRACE(C.What);
    auto S = OneToOne("ten");
    Source(*S).SourceFile = Dir + "data.csv";
    Source(*S).MemoryReader().BadFileName = Dir + "ten_bad.csv";
    Dest(*S).OutputFile = Dir + "out.sql";
    // Saving the session makes its file one of the run's files.
    S->SaveToFile(SessionFile);
    S->MiscOptions->LogFile = C.LogFile;
    if (I == 4) S->MiscOptions->LogFile = GetAppDataDir() + "ten_bad.csv";
    if (C.Refused) {
      try {
        // The log-file check happens in ConfigOne, before Prepare.
        S->ConfigOne(0);
        FAIL() << "expected the log-file error";
      } catch (const Exception& E) {
        // Every refused case raises the same message, whichever file of the run the log would have
        // overwritten.
        EXPECT_EQ(E.Message(), "Log File can not set to Source Data File.");
      }
    } else {
      EXPECT_NO_THROW(S->ConfigOne(0));
    }
  }
}

} // namespace
