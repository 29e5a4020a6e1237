// The converter loop run through the session executor: counters, error limit, row window, stop
// flag, bad rows, batch failures, empty sources, and the single open load of an N-to-1 run.
#include "core/AppSettings.h"
#include "core/ExceptionStat.h"
#include "core/Log.h"
#include "session/ConvertSession.h"
#include "session/IterativeConverter.h"
#include "session/ProgressOutputer.h"
#include "session/SessionExecutor.h"
#include "tests/session/support/CmdLineTestEdition.h"
#include "tests/session/support/MemoryBadFileCreator.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Keeps every message of a run; can act on progress (to press Stop in the middle of a run).
class TRecordingOutputer : public TLogConvertOutputer {
public:
  // All messages in the order they arrived.
  std::vector<std::string> Messages;
  // Called with the live status on every progress step. Tests use it to call Stop part-way through
  // a run.
  std::function<void(TConvertStatus&)> OnProgress;
  void WriteMessage(const std::string& Msg) override { Messages.push_back(Msg); }
  void OnStatusProgress() override {
    if (OnProgress) OnProgress(*Status);
  }
  // Matches a whole message exactly, not a part of one.
  bool Has(const std::string& Msg) const {
    return std::find(Messages.begin(), Messages.end(), Msg) != Messages.end();
  }
};

// Fixture for the converter loop driven through the session executor, with memory tables as
// sources and targets, and bad rows kept in memory.
class ConverterLoopTest : public ::testing::Test {
protected:
  // Resets the shared tables, write failures and prepared writers. SetNotCreateEmptyExportFile is
  // a process-wide setting, so it is set back to false both here and in TearDown.
  void SetUp() override {
    MemoryTables().clear();
    FailingWriteRows().clear();
    PreparedWriters().clear();
    AddTenRowTable();
    Factory = NewSessionObjectFactory<TCmdLineTestFactory>();
    SetNotCreateEmptyExportFile(false);
  }
  void TearDown() override { SetNotCreateEmptyExportFile(false); }

  // One-to-one session: Table is loaded into memory target "target" with columns Id and Name.
  std::unique_ptr<TConvertSession> OneItem(const std::string& Table) {
    auto S = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
    static_cast<TMemorySourceOptions&>(*S->SourceSetOptions->SourceOptions).MemorySource = Table;
    Dest(*S).TableName = "target";
    Dest(*S).FieldNames = {"Id", "Name"};
    return S;
  }

  // N-to-1 session: each name in Items is a source table, and all of them go into the one target.
  std::unique_ptr<TConvertSession> NItems(std::vector<std::string> Items) {
    auto S = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemorySetToMemTable"));
    auto& Set = static_cast<TNItemSourceSetOptions&>(*S->SourceSetOptions);
    static_cast<TMemoryChoiceOptions&>(*Set.ChoiceOptions).Items = std::move(Items);
    Dest(*S).TableName = "target";
    Dest(*S).FieldNames = {"Id", "Name"};
    return S;
  }

  // The cast is valid only because both helpers create types whose target is memory.
  static TMemoryDestOptions& Dest(TConvertSession& S) {
    return static_cast<TMemoryDestOptions&>(*S.DestSetOptions->DestOptions);
  }

  // A new executor per run means Executor->Converter afterwards holds only this run's status and
  // counters.
  bool Run(TConvertSession& S) {
    Executor = std::make_unique<TConvertSessionExecutor>();
    Executor->SetSession(&S);
    Executor->SetOutputer(&Out);
    Executor->SetCommandLineMode(true);
    return Executor->Execute();
  }

  std::unique_ptr<TCmdLineTestFactory> Factory;
  std::unique_ptr<TConvertSessionExecutor> Executor;
  TRecordingOutputer Out;
  // Lives as long as the fixture, so each run's bad rows can be read through
  // TMemoryBadFileCreatorScope::Last.
  TMemoryBadFileCreatorScope BadRows;
};

// Takes the first column of each row. at(0) throws on an empty row.
std::vector<std::string> Ids(const std::vector<std::vector<std::string>>& Rows) {
  std::vector<std::string> R;
  for (const auto& Row : Rows)
    R.push_back(Row.at(0));
  return R;
}

// The error limit ends the rows, then a stop or a lost connection ends the load's last statement:
// the log says both, so that the user knows why the rows were not read and where to go on.
TEST_F(ConverterLoopTest, AStopAfterTheErrorLimitStillSaysTheLimitEndedTheRows) {
  FailingWriteRows() = {3, 7};
  auto S = OneItem("ten");
  S->MiscOptions->ErrorsToAllow = 1;
  // Makes the writer stop during the load's closing step, after the error limit has already ended
  // the rows.
  Dest(*S).MemoryWriter().StopInAfterWork = true;
  Run(*S);
  std::string All;
  for (const auto& M : Out.Messages)
    All += M + "\n";
  EXPECT_NE(All.find("Maxinum error count (1) exceeded."), std::string::npos) << All;
  // Row 8 is the first row not read, because row 7 was the second failing row and exceeded the
  // limit of 1.
  EXPECT_NE(All.find("Row 8. The error limit stopped the run there; the rows from it on were not read"),
            std::string::npos)
      << All;
}

TEST_F(ConverterLoopTest, OneItemCountsLimitsAndBadRows) {
  // Each case gives failures by row, the limit, an optional row window and batch size, then the
  // ids written, the counts, the bad-file lines and the limit's message.
  struct Case {
    const char* Name;
    std::set<int> FailWrite;
    std::set<int> FailValue; // source rows whose values cannot be read
    int ErrorsToAllow;
    int Skip, Load; // a row window when Load > 0
    int BatchSize;  // batch mode when > 0
    std::vector<std::string> Written;
    int Converted, Errors;
    std::vector<std::string> BadRows;
    const char* Message;
  } Cases[] = {
      {"two write errors",
       {3, 7},
       {},
       0,
       0,
       0,
       0,
       {"1", "2", "4", "5", "6", "8", "9", "10", "11", "12"},
       10,
       2,
       {"3,n3", "7,n7"},
       ""},
      {"error limit 1 stops after the second error",
       {3, 7},
       {},
       1,
       0,
       0,
       0,
       {"1", "2", "4", "5", "6"},
       5,
       2,
       {"3,n3", "7,n7"},
       "Maxinum error count (1) exceeded. "},
      {"limit not reached",
       {3, 7},
       {},
       2,
       0,
       0,
       0,
       {"1", "2", "4", "5", "6", "8", "9", "10", "11", "12"},
       10,
       2,
       {"3,n3", "7,n7"},
       ""},
      {"read errors skip the row, no bad row",
       {},
       {11},
       0,
       0,
       0,
       0,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "12"},
       11,
       1,
       {},
       ""},
      {"row window skip 2 load 5", {}, {}, 0, 2, 5, 0, {"3", "4", "5", "6", "7"}, 5, 0, {}, ""},
      {"row window past the end", {}, {}, 0, 9, 5, 0, {"10", "11", "12"}, 3, 0, {}, ""},
      {"a failing batch counts all its rows",
       {6},
       {},
       0,
       0,
       0,
       4,
       {"1", "2", "3", "4", "9", "10", "11", "12"},
       8,
       4,
       {"5,n5\r\n6,n6\r\n7,n7\r\n8,n8\r\n"},
       ""},
      // Rows 11 and 12 are the last, short batch, sent when the loop ends.
      {"a failing last batch is counted and kept as well",
       {12},
       {},
       0,
       0,
       0,
       5,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
       10,
       2,
       {"11,n11\r\n12,n12\r\n"},
       ""},
  };
  // Example with limit 1 and failures 3 and 7: rows 1, 2, 4, 5 and 6 are stored, and row 7 is the
  // second error and ends the loop. That gives 5 converted and 2 errors.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Two rows more than the sample of the first ten, so that a value can fail in the loop only.
    AddTenRowTable();
    // With these two rows the table has 12 rows, so the full runs store 12 less their errors.
    MemoryTables()["ten"].Rows.push_back({"11", "n11"});
    MemoryTables()["ten"].Rows.push_back({"12", "n12"});
    MemoryTables()["ten"].FailValueAtRows = C.FailValue;
    FailingWriteRows() = C.FailWrite;
    auto S = OneItem("ten");
    S->MiscOptions->ErrorsToAllow = C.ErrorsToAllow;
    // "Part" skips Skip rows, then loads up to Load rows. Skip 2 and load 5 gives ids 3 to 7. Skip
    // 9 and load 5 finds only 10, 11 and 12.
    if (C.Load > 0) {
      S->RowsSelectOptions->LoadRowsType = "Part";
      S->RowsSelectOptions->SkipRows = C.Skip;
      S->RowsSelectOptions->LoadRows = C.Load;
    }
    auto& W = Dest(*S).MemoryWriter();
    // Batches fail as a whole. With size 4 and row 6 failing, rows 5 to 8 fail as one bad entry.
    // With size 5 and row 12 failing, the short last batch of rows 11 and 12 fails, giving 2
    // errors.
    W.BatchMode = C.BatchSize > 0;
    W.BatchSize = C.BatchSize;
    Out.Messages.clear();
    ASSERT_TRUE(Run(*S));
    // This reference points into the executor, so it stays valid only until the next Run replaces
    // it.
    const TConvertStatus& St = Executor->Converter.Status;
    EXPECT_EQ(Ids(W.Written), C.Written);
    EXPECT_EQ(St.ConvertedCount, C.Converted);
    EXPECT_EQ(St.ErrorCount, C.Errors);
    // The limit's message when it stopped the run; the item's rows accounted for last.
    if (*C.Message) {
      EXPECT_TRUE(Out.Has(C.Message)) << C.Message;
    }
    // The status message carries the counts, and in these memory runs no row is counted under
    // "matched no key".
    const std::string Counts = "stored: " + std::to_string(C.Converted) +
                               ", failed rows: " + std::to_string(C.Errors) + ", matched no key: 0";
    EXPECT_NE(St.Message.find(Counts), std::string::npos) << St.Message;
    // Read failures leave no bad line. A write failure leaves one line per row, or one entry per
    // failing batch.
    EXPECT_EQ(TMemoryBadFileCreatorScope::Last->Lines, C.BadRows);
    // The target is opened and finished once per run, whatever ended the rows.
    EXPECT_EQ(W.BeforeWorkCount, 1);
    EXPECT_EQ(W.AfterWorkCount, 1);
    EXPECT_EQ(Out.Has("Total Convert Records: " + std::to_string(C.Converted)), true);
    EXPECT_EQ(Executor->HadFailures(), C.Errors > 0);
    if (C.Errors == 0) {
      // In clean runs the total equals the converted count: for skip 2 and load 5 that is 5, not
      // 12.
      EXPECT_EQ(St.TotalRows, C.Converted) << "a clean run ends with the converted count as its total";
    }
  }
  // Leaves the shared table without failing reads for the tests that follow.
  MemoryTables()["ten"].FailValueAtRows.clear();
}

TEST_F(ConverterLoopTest, FailingRowsAreDescribedAndOnlyFiveReachTheErrorLog) {
  // Rows 1 to 8 of the ten fail, which is more than the five described in the error log.
  FailingWriteRows() = {1, 2, 3, 4, 5, 6, 7, 8};
  auto S = OneItem("ten");
  ASSERT_TRUE(Run(*S));
  auto Third = std::find_if(Out.Messages.begin(), Out.Messages.end(), [](const std::string& M) {
    return M.find("Injected write failure at row 3") != std::string::npos;
  });
  ASSERT_NE(Third, Out.Messages.end());
  // 22 is the length of "Write Data Error, at: ".
  EXPECT_EQ(Third->substr(0, 22), "Write Data Error, at: ");
  // Each column is shown with its index, value and length ("n3" has length 2), followed by a blank
  // line and then the reason.
  EXPECT_NE(Third->find("\r\nCol: 0  Value: 3  Length: 1\r\nCol: 1  Value: n3  Length: 2\r\n\r\nInjected"),
            std::string::npos);
  // Only five of the eight failing rows count as logged errors.
  EXPECT_EQ(Executor->Converter.LoggedErrorCount, 5);
  EXPECT_TRUE(Out.Has("On record index 10, Please see the Bad File: ten_bad.csv."));
  auto Finish = std::find_if(Out.Messages.begin(), Out.Messages.end(),
                             [](const std::string& M) { return M.rfind("2 records    Elapsed: ", 0) == 0; });
  ASSERT_NE(Finish, Out.Messages.end());
  // Two records stored: 10 rows less the 8 that failed.
  EXPECT_EQ(Finish->substr(Finish->size() - 26), ".  8 rows can not convert.");
}

TEST_F(ConverterLoopTest, StopEndsTheItemAndTheRunButKeepsTheTotal) {
  struct Case {
    bool NToOne;
  } Cases[] = {{false}, {true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.NToOne ? "N to 1" : "1 to 1");
    AddMemoryTable("jan", {"Id", "Name"}, {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}});
    AddMemoryTable("feb", {"Id", "Name"}, {{"5", "e"}});
    auto S = C.NToOne ? NItems({"ten", "jan", "feb"}) : OneItem("ten");
    Out.Messages.clear();
    // Stop is pressed from the progress callback once three rows are stored. In the N-to-1 case
    // this happens inside "ten", the first item.
    Out.OnProgress = [this](TConvertStatus& St) {
      if (St.ConvertedCount == 3) Executor->Stop();
    };
    ASSERT_TRUE(Run(*S));
    Out.OnProgress = nullptr;
    const TConvertStatus& St = Executor->Converter.Status;
    EXPECT_EQ(St.ConvertedCount, 3);
    // 10 is the row count of "ten", the item being read when Stop came.
    EXPECT_EQ(St.TotalRows, 10) << "a stopped run keeps the reader's count";
    EXPECT_TRUE(Out.Has("Stopped"));
    EXPECT_EQ(Executor->FailedItems.size(), 1u) << "the stopped item ends partly";
    // back() is the writer prepared last, the one that took the three rows.
    auto& W = *PreparedWriters().back();
    EXPECT_EQ(W.Written.size(), 3u);
    EXPECT_EQ(W.BeforeWorkCount, 1);
    EXPECT_EQ(W.AfterWorkCount, 1) << "the open load is finished once, also when stopped";
    if (C.NToOne) {
      EXPECT_TRUE(Out.Has("Converted 1 files"));
      EXPECT_TRUE(Out.Has("Failed (partly) 1 files"));
    }
  }
}

TEST_F(ConverterLoopTest, NToOneOpensAndFinishesTheTargetOnce) {
  AddMemoryTable("jan", {"Id", "Name"}, {{"1", "a"}, {"2", "b"}});
  AddMemoryTable("feb", {"Id", "Name"}, {{"3", "c"}});
  struct Case {
    std::vector<std::string> Items;
    std::vector<std::string> Written;
    std::vector<std::string> Tail; // the last messages of the run
  } Cases[] = {
      {{"jan", "feb", "jan"},
       {"1", "2", "3", "1", "2"},
       {"Total Convert Records: 5", "End Convert", "Total 3 files", "Converted 3 files", "Succeeded 3 files",
        "Failed (partly) 0 files"}},
      {{"jan", "missing", "feb"},
       {"1", "2", "3"},
       {"Failed (partly) 1 files", "Failed (partly) files:", "From Memory: missing"}},
      {{"missing", "jan", "feb"},
       {"1", "2", "3"},
       {"Failed (partly) 1 files", "Failed (partly) files:", "From Memory: missing"}},
      {{"jan", "feb", "missing"},
       {"1", "2", "3"},
       {"Failed (partly) 1 files", "Failed (partly) files:", "From Memory: missing"}},
  };
  // "jan" listed twice appends its rows twice, giving 1, 2, 3, 1, 2. A missing table fails only
  // its own item, whether it comes first, in the middle or last.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Items.back());
    PreparedWriters().clear();
    auto S = NItems(C.Items);
    Out.Messages.clear();
    ASSERT_TRUE(Run(*S));
    auto& W = Dest(*S).MemoryWriter();
    EXPECT_EQ(Ids(W.Written), C.Written);
    EXPECT_EQ(W.BeforeWorkCount, 1) << "Replace empties the target once";
    EXPECT_EQ(W.AfterWorkCount, 1) << "the load ends once, also when its last item fails";
    ASSERT_GE(Out.Messages.size(), C.Tail.size());
    // Takes the last C.Tail.size() messages. The cast keeps the iterator offset signed.
    std::vector<std::string> Tail(Out.Messages.end() - static_cast<long>(C.Tail.size()), Out.Messages.end());
    EXPECT_EQ(Tail, C.Tail);
  }
}

TEST_F(ConverterLoopTest, EmptySourceOpensTheTargetOnlyWhenEmptyExportsAreWanted) {
  AddMemoryTable("none", {"Id", "Name"}, {});
  for (bool NotCreateEmpty : {false, true}) {
    SetNotCreateEmptyExportFile(NotCreateEmpty);
    auto S = OneItem("none");
    int Events = 0;
    Out.OnProgress = nullptr;
    Out.Messages.clear();
    ASSERT_TRUE(Run(*S));
    auto& W = Dest(*S).MemoryWriter();
    // When empty exports are not wanted, the target is never opened or finished.
    EXPECT_EQ(W.BeforeWorkCount, NotCreateEmpty ? 0 : 1);
    EXPECT_EQ(W.AfterWorkCount, NotCreateEmpty ? 0 : 1);
    Events =
        static_cast<int>(std::count_if(Out.Messages.begin(), Out.Messages.end(), [](const std::string& M) {
          return M.find(" records    Elapsed: ") != std::string::npos;
        }));
    // The finish line appears only when the target was opened.
    EXPECT_EQ(Events, NotCreateEmpty ? 0 : 1);
  }
}

// No command-line mode is set here, so this is the window run.
TEST_F(ConverterLoopTest, WindowRunKeepsACopyOfTheSessionAndLogsToItsLogFile) {
  FailingWriteRows().clear();
  auto S = OneItem("ten");
  S->DefaultExt = "xlf";
  std::string Dir = NewScratchDir();
  S->MiscOptions->LogFile = Dir + "page.log";
  Executor = std::make_unique<TConvertSessionExecutor>();
  Executor->SetSession(S.get());
  TLogConvertOutputer Log; // writes to the file the session names
  Executor->SetOutputer(&Log);
  ASSERT_TRUE(Executor->Execute());
  // The run saves a copy of its session as recent.xlf in the app data folder, and that copy names
  // the source table.
  std::string Copy = ReadAll(GetAppDataDir() + "recent.xlf");
  EXPECT_NE(Copy.find("MemorySource=ten"), std::string::npos) << Copy;
  std::string Text = ReadAll(Dir + "page.log");
  // Lines of the session's log file carry a stamp ending in "] ", the same as the command-line
  // log.
  EXPECT_NE(Text.find("] Converting...\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("] Total Convert Records: 10\n"), std::string::npos) << Text;
}

// Rows and items that fail for their data or their target are the run's business (its messages
// and its log); the error report is for faults of the program, and it then shows the reason.
TEST_F(ConverterLoopTest, OnlyAFaultOfTheProgramOpensTheErrorReportWithItsReason) {
  TExceptionStat::Initialize(); // as the window run does
  std::vector<std::string> Reports;
  // Each report's text is collected, so its number and content can be checked.
  TExceptionStat::SetReportHandler([&](const std::string& M) { Reports.push_back(M); });
  // The destructor undoes the global handler, the stat state and the fault switches, even when an
  // ASSERT leaves the test early.
  struct Restore {
    ~Restore() {
      TExceptionStat::SetReportHandler(nullptr);
      TExceptionStat::Finalize();
      MemoryTables()["ten"].FaultValueAtRows.clear();
      FailingWriteRows().clear();
    }
  } Restore;
  // Each case gives the write failures, the source table, the rows whose value raises a program
  // fault, and how the report must start.
  struct Case {
    const char* Name;
    std::set<int> FailWrite;
    const char* Source; // a table that is not there fails the item
    std::set<int> Fault;
    const char* Report; // the start of the report's text; none when empty
  } Cases[] = {
      {"every row fails", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "ten", {}, ""},
      {"the item cannot be opened", {}, "nothing", {}, ""},
      {"a fault of the program", {}, "ten", {4}, "Convert Has Exception.\r\nIn "},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reports.clear();
    Out.Messages.clear();
    FailingWriteRows() = C.FailWrite;
    // Row 4 raises a program fault, whose reason the report shows as a vector range check.
    // FailWrite, by contrast, fails rows as data.
    MemoryTables()["ten"].FaultValueAtRows = C.Fault;
    auto S = OneItem(C.Source);
    Run(*S);
    EXPECT_TRUE(Executor->HadFailures());
    // The run's errors are settled when it ends, even after a fault.
    EXPECT_FALSE(TExceptionStat::HasErrors()) << "the run's errors are settled when it ends";
    if (std::string(C.Report).empty()) {
      EXPECT_EQ(Reports, std::vector<std::string>());
      continue;
    }
    ASSERT_EQ(Reports.size(), 1u);
    // The report starts with its header and "In ", and the reason follows further on.
    EXPECT_EQ(Reports[0].rfind(C.Report, 0), 0u) << Reports[0];
    EXPECT_NE(Reports[0].find("vector::_M_range_check: injected at row 4"), std::string::npos)
        << "the report shows the reason: " << Reports[0];
  }
  // The run's messages said what failed in each case, for the user to read beside the counts.
  EXPECT_TRUE(std::any_of(Out.Messages.begin(), Out.Messages.end(), [](const std::string& M) {
    // The fault case's reason also reached the run's own messages.
    return M.find("vector::_M_range_check") != std::string::npos;
  }));
}

// Progress follows the rows read, failed or stored: a run whose every row fails moves to its end
// and ends at 100 %, its count line telling what became of the rows.
TEST_F(ConverterLoopTest, ProgressFollowsTheRowsReadWhenEveryRowFails) {
  // Twelve ids cover all ten rows, so every row fails.
  FailingWriteRows() = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Restore {
    ~Restore() { FailingWriteRows().clear(); }
  } Restore;
  for (bool Estimated : {false, true}) {
    SCOPED_TRACE(Estimated ? "estimated total" : "known total");
    // With the row count unknown the total is an estimate, and both ways must end at full.
    MemoryTables()["ten"].RowCountUnknown = Estimated;
    auto S = OneItem("ten");
    TProgressConvertOutputer Page;
    Executor = std::make_unique<TConvertSessionExecutor>();
    Executor->SetSession(S.get());
    Executor->SetOutputer(&Page);
    Executor->SetCommandLineMode(true);
    Executor->Execute();
    // Reset right away, so that a failing expectation below cannot leave the table flagged.
    MemoryTables()["ten"].RowCountUnknown = false;
    const TGUIProgressMonitor& M = *Page.Monitor;
    EXPECT_EQ(M.PercentText, "100 %");
    // The bar reaches its maximum of 10 without any row stored: 10 rows read, 10 failed.
    EXPECT_EQ(M.BarPosition, 10);
    EXPECT_EQ(M.BarMax, 10);
    // The count line starts with "0 records," stored and then says that all 10 rows could not
    // convert.
    EXPECT_EQ(M.InfoText.rfind("0 records,    Elapsed: ", 0), 0u) << M.InfoText;
    EXPECT_NE(M.InfoText.find("10 rows can not convert."), std::string::npos) << M.InfoText;
  }
}

} // namespace
