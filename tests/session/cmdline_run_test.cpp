// The command-line run through the processor that the program runs: the log of a session run,
// the error limit, workspaces, the one logon, SQL scripts, exit codes and what never reaches
// the log.
#include "core/AppSettings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "session/CmdLineProcessor.h"
#include "source/BadFileCreator.h"
#include "tests/session/support/CmdLineTestEdition.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Fixture for whole command-line runs. Each test builds session files in a fresh scratch folder
// and runs the processor. It then reads the log file, standard error or the bad-row CSV in the app
// data folder.
class CmdLineRunTest : public ::testing::Test {
protected:
  // Resets the shared test tables, fault switches and prepared writers before each test, so that
  // no test's failing rows or writers leak into the next. By default, writes of the ten-row table
  // fail at rows 3 and 7.
  void SetUp() override {
    MemoryTables().clear();
    FailingWriteRows() = {3, 7};
    OutOfMemoryWriteRow() = 0;
    PreparedWriters().clear();
    AddTenRowTable();
    Dir = NewScratchDir();
    Factory = NewSessionObjectFactory<TCmdLineTestFactory>();
    // Bad rows go to real CSV files in these tests, so ten_bad.csv and its .bak copy can be read
    // back from the app data folder.
    SetBadFileCreatorCreator([] { return std::make_unique<TBadFileCreator>(); });
    // The log lives in the test's own scratch folder, so it starts without lines from another
    // test.
    Log = Dir + "run.log";
  }
  // Clears the CSV-writing creator again, so the next test does not inherit it.
  void TearDown() override { SetBadFileCreatorCreator(nullptr); }

  // Runs one processor over Args and returns its exit code. Dest comes before Source here but
  // after it in the processor's constructor. A nullptr leaves that side to the processor.
  int Run(std::vector<std::string> Args, ICmdLineDBSide* Dest = nullptr, ICmdLineDBSide* Source = nullptr) {
    TDBConvertCmdLineProcessor P(std::move(Args), Factory.get(), Source, Dest);
    P.Run();
    return P.ExitCode;
  }

  // Writes a one-item session file over Table with the given error limit and returns its full
  // path. For example, Session("ten.xlf") converts table "ten" and allows no errors.
  std::string Session(const std::string& Name, const std::string& Table = "ten", int ErrorsToAllow = 0) {
    std::string F = Dir + Name;
    WriteOneItemSession(F, Table, ErrorsToAllow);
    return F;
  }

  // The messages of the log file without their time stamps.
  std::vector<std::string> LogLines() {
    std::vector<std::string> Lines;
    std::string Text = ReadAll(Log);
    size_t Pos = 0;
    while (Pos < Text.size()) {
      // Each message runs from just after the first "] " of its stamp up to the next newline that
      // is followed by "[20". For example, "[stamp] A\r\nB\r\n[stamp] C" yields "A\r\nB" and "C".
      size_t Start = Text.find("] ", Pos);
      // No further stamp closer means the text is used up.
      if (Start == std::string::npos) break;
      // A line starts with "[yyyy-mm-dd hh.nn.ss.zzz] "; messages may hold CR LF themselves.
      size_t Next = Text.find("\n[20", Start);
      // End includes the newline before the next stamp, so Pos lands on that stamp's '[' and the
      // next search finds its "] ".
      size_t End = Next == std::string::npos ? Text.size() : Next + 1;
      std::string Msg = Text.substr(Start + 2, End - Start - 2);
      // Only trailing CR and LF are cut; line breaks inside a message stay.
      while (!Msg.empty() && (Msg.back() == '\n' || Msg.back() == '\r'))
        Msg.pop_back();
      Lines.push_back(Msg);
      Pos = End;
    }
    return Lines;
  }

  std::string Dir, Log;
  std::unique_ptr<TCmdLineTestFactory> Factory;
};

// The lines that start with one of the prefixes, in order, each cut to its prefix.
std::vector<std::string> Matching(const std::vector<std::string>& Lines,
                                  const std::vector<std::string>& Prefixes) {
  // Each line adds at most one entry: the first prefix it starts with. Lines that match no prefix
  // are dropped. So two lines starting "Write Data Error, at: " give that prefix twice, and the
  // result checks order and repeats.
  std::vector<std::string> R;
  for (const auto& L : Lines)
    for (const auto& P : Prefixes)
      if (L.rfind(P, 0) == 0) {
        R.push_back(P);
        break;
      }
  return R;
}

TEST_F(CmdLineRunTest, SessionRunWritesTheLogSequenceAndTheBadRows) {
  std::string S = Session("ten.xlf");
  // Exit code 1 because rows 3 and 7 failed, even though the run reached its end.
  EXPECT_EQ(Run({"session=" + S, "logfile=" + Log}), 1) << "rows failed";
  auto Lines = LogLines();
  // The prefixes are listed once, but every matching line counts. So the expected list has the
  // write-error prefix twice, once for row 3 and once for row 7, before the item's own lines.
  EXPECT_EQ(Matching(Lines, {"[info]\t" + S, "Converting...", "Start Convert",
                             "Write Data Error, at: ", "From Memory: ten", "To Memory",
                             "8 records    Elapsed: ", "Total Convert Records: ", "End Convert"}),
            (std::vector<std::string>{"[info]\t" + S, "Converting...", "Start Convert",
                                      "Write Data Error, at: ", "Write Data Error, at: ", "From Memory: ten",
                                      "To Memory",
                                      "8 records    Elapsed: ", "Total Convert Records: ", "End Convert"}));
  auto Finish = std::find_if(Lines.begin(), Lines.end(),
                             [](const std::string& L) { return L.rfind("8 records    Elapsed: ", 0) == 0; });
  ASSERT_NE(Finish, Lines.end());
  // Only the length is compared with a sample, because the elapsed time differs from run to run.
  // "8 records" is the ten rows less the two that failed.
  EXPECT_EQ(Finish->size(),
            std::string("8 records    Elapsed: 00:00:00.000.  2 rows can not convert.").size());
  // 26 is the length of ".  2 rows can not convert.".
  EXPECT_EQ(Finish->substr(Finish->size() - 26), ".  2 rows can not convert.");
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Total Convert Records: 8"), Lines.end());
  // The bad file holds a three-byte lead, the quoted header and rows 3 and 7, with every line
  // ending in CR LF.
  EXPECT_EQ(ReadAll(GetAppDataDir() + "ten_bad.csv"),
            "\xEF\xBB\xBF\"Id\",\"Name\"\r\n\"3\",\"n3\"\r\n\"7\",\"n7\"\r\n");

  // With the limit at 1 the run stops at the second failing row.
  FailingWriteRows() = {3, 7, 9};
  // Limit 1 tolerates one failing row. Row 7, the second, ends the run, so only rows 1, 2, 4, 5
  // and 6 are stored and row 9 is never reached.
  std::string Limited = Session("limited.xlf", "ten", 1);
  EXPECT_EQ(Run({"session=" + Limited, "logfile=" + Log}), 1);
  Lines = LogLines();
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Maxinum error count (1) exceeded. "), Lines.end());
  // The last line is the end marker, so the total sits just before it: 5 stored rows.
  EXPECT_EQ(Lines[Lines.size() - 2], "Total Convert Records: 5");
  // 36 bytes is the first run's file: 3 lead bytes, 13 for the header line and 10 for each of rows
  // 3 and 7. It remains as .bak after the second run wrote ten_bad.csv again.
  EXPECT_EQ(ReadAll(GetAppDataDir() + "ten_bad.csv.bak").size(), 36u) << "the previous bad rows are kept";
}

// A run that runs out of memory ends (the program's exit code 3, "out of memory" on standard error)
// with its reason in the log too: the log is all that an unattended run leaves.
TEST_F(CmdLineRunTest, AnOutOfMemoryEndSaysWhyInTheLog) {
  // With write failures off, the memory failure at row 4 is the only thing that ends this run.
  FailingWriteRows().clear();
  OutOfMemoryWriteRow() = 4;
  // The processor is built directly, without the Run helper, so that the bad_alloc leaving P.Run
  // can be caught. By then the log must already hold the reason.
  TDBConvertCmdLineProcessor P({"session=" + Session("oom.xlf"), "logfile=" + Log}, Factory.get(), nullptr,
                               nullptr);
  EXPECT_THROW(P.Run(), std::bad_alloc);
  const auto Lines = LogLines();
  ASSERT_FALSE(Lines.empty());
  // Only the start of the fatal line is fixed, because its tail reports an amount of memory that
  // varies.
  EXPECT_EQ(
      Lines.back().rfind("[fatal]\tOut of memory: the run ends here, unfinished (exit code 3); the process "
                         "held up to ",
                         0),
      0u)
      << Lines.back();
}

TEST_F(CmdLineRunTest, CleanRunLeavesNoBadFileAndExitsWithZero) {
  FailingWriteRows().clear();
  // Removes a bad file left by an earlier test, so that its absence afterwards shows this run
  // wrote none.
  platform::rtl::DeleteFile(GetAppDataDir() + "ten_bad.csv");
  EXPECT_EQ(Run({"session=" + Session("ok.xlf"), "logfile=" + Log}), 0);
  EXPECT_FALSE(platform::rtl::FileExists(GetAppDataDir() + "ten_bad.csv"));
  // A bad-row file of an earlier run is not this run's to delete.
  WriteAll(GetAppDataDir() + "ten_bad.csv", "stale");
  EXPECT_EQ(Run({"session=" + Session("ok.xlf"), "logfile=" + Log}), 0);
  EXPECT_EQ(ReadAll(GetAppDataDir() + "ten_bad.csv"), "stale");
  // In a clean run the end marker is the last logged line.
  EXPECT_EQ(LogLines().back(), "End Convert");
}

TEST_F(CmdLineRunTest, WorkspaceRunsEveryLineAndSurvivesBadOnes) {
  FailingWriteRows().clear();
  std::string Good = Session("good.xlf");
  std::string Broken = Dir + "broken.xlf";
  // This session names a convert type that does not exist, yet the workspace must go on past it.
  WriteAll(Broken, "[Load]\nConvertType=NoSuchKind\n");
  std::string Ws = Dir + "list.txt";
  // The list mixes CR LF, LF, a lone CR and a last line with no line end. The good session comes
  // first and last, so the lone CR and the missing end are both exercised.
  WriteAll(Ws, Good + "\r\n" + Dir + "missing.xlf\r\n" + Broken + "\n" + Dir + "upper.XLF\r" + Good);
  // An empty session file with an upper-case extension is found, and it is logged as invalid
  // rather than missing.
  WriteAll(Dir + "upper.XLF", "");
  // Exit code 1: the run went through the whole list, but some lines could not run.
  EXPECT_EQ(Run({"workspace=" + Ws, "logfile=" + Log}), 1) << "some sessions could not run";
  auto Lines = LogLines();
  // Two end markers come from the first and last lines. The last one sits after a lone CR and has
  // no line end.
  EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "End Convert"), 2) << "the last line still ran";
  EXPECT_NE(
      std::find(Lines.begin(), Lines.end(), "[error]\tsession file: " + Dir + "missing.xlf not exists."),
      Lines.end());
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "[error]\tinvalid session file: " + Dir + "upper.XLF"),
            Lines.end());

  // Each case holds the arguments, the expected exit code, and a text the log must contain.
  // nullptr means no text is checked.
  struct Case {
    std::vector<std::string> Args;
    int Code;
    const char* Logged;
  } Cases[] = {
      {{"workspace=" + Dir + "none.txt"}, 2, "not exists."},
      {{"session=" + Dir + "none.xlf"}, 2, "not exists."},
      {{"logfile=" + Dir + "other.log"}, 2, "nothing to run"},
      {{"session=" + Good}, 0, nullptr},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Args.front());
    // The log is removed first, so that FileExists shows whether this case wrote to it or to
    // other.log.
    std::remove(Log.c_str());
    std::vector<std::string> Args = C.Args;
    // The fixture's log is added unless the case names its own log file.
    if (Args.front().rfind("logfile=", 0) != 0) Args.push_back("logfile=" + Log);
    EXPECT_EQ(Run(Args), C.Code);
    // Only the logfile-only case writes to other.log; every other case writes to Log.
    std::string Text = platform::rtl::FileExists(Log) ? ReadAll(Log) : ReadAll(Dir + "other.log");
    if (C.Logged) {
      EXPECT_NE(Text.find(C.Logged), std::string::npos) << Text;
    }
  }
}

TEST_F(CmdLineRunTest, LogsOnOnceFromParametersOrTheSessionFile) {
  FailingWriteRows().clear();
  std::string Plain = Session("plain.xlf");
  std::string WithLogon = Session("logon.xlf");
  // Appends a [TargetDB] section with a server, which gives the session file its own logon source.
  WriteAll(WithLogon, ReadAll(WithLogon) + "\n[TargetDB]\nServer=db\n");
  std::string Ws = Dir + "two.txt";
  // Two lines of the same plain session, used to check that a workspace logs on only once.
  WriteAll(Ws, Plain + "\n" + Plain + "\n");
  // Each case gives the fake side's logon result and thrown error, the logon calls expected, the
  // exit code and a log text. Calls hold "cmd" for command-line values or "ini:<session>:TargetDB"
  // for the section, with " over password" when a command-line password overrides it.
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    bool Result;
    std::string Error;
    std::vector<std::string> Calls;
    int Code;
    std::string Logged;
  } Cases[] = {
      {"parameters",
       {"session=" + Plain, "mysql_server=db", "mysql_password=Secret-77"},
       true,
       "",
       {"cmd"},
       0,
       ""},
      {"session section",
       {"session=" + WithLogon},
       true,
       "",
       {"ini:" + WithLogon + ":TargetDB"},
       0,
       "Logon: from [TargetDB] of "},
      {"a parameter over the session's section",
       {"session=" + WithLogon, "mysql_password=Secret-77"},
       true,
       "",
       {"ini:" + WithLogon + ":TargetDB over password"},
       0,
       "Logon: server, port, database and user from [TargetDB] of " + WithLogon +
           "; password from the command line"},
      {"a user and a password alone",
       {"session=" + Plain, "username=u", "mysql_password=Secret-77"},
       true,
       "",
       {"cmd"},
       0,
       "Logon: user and password from the command line"},
      {"workspace with the session's section",
       {"workspace=" + Ws, "session=" + WithLogon},
       true,
       "",
       {"ini:" + WithLogon + ":TargetDB"},
       0,
       ""},
      {"no logon source",
       {"session=" + Plain},
       true,
       "",
       {},
       2,
       "Can not logon Target DB, no cmd params, no ini values."},
      {"parameter without a name",
       {"session=" + Plain, "server"},
       true,
       "",
       {},
       2,
       "Can not logon Target DB"},
      {"logon fails", {"session=" + Plain, "Database=x"}, false, "", {"cmd"}, 2, "Can not logon Target DB."},
      {"logon raises",
       {"session=" + Plain, "database=x"},
       true,
       "Can not via cmd login database MySQL",
       {"cmd"},
       2,
       "Can not via cmd login database MySQL"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::remove(Log.c_str());
    // A fresh fake side per case starts with no recorded calls.
    TFakeDBSide Dest;
    Dest.LogonResult = C.Result;
    Dest.LogonError = C.Error;
    std::vector<std::string> Args = C.Args;
    Args.push_back("logfile=" + Log);
    // The fake is passed as the destination only; no source side is given.
    EXPECT_EQ(Run(Args, &Dest), C.Code);
    // One element in Calls means exactly one logon, even in the workspace case, which runs two
    // sessions.
    EXPECT_EQ(Dest.Calls, C.Calls);
    std::string Text = ReadAll(Log);
    // An empty Logged is found in any text, so those cases check only the other expectations.
    EXPECT_NE(Text.find(C.Logged), std::string::npos) << Text;
    // Secret-77 is passed in several cases, and the log must still never contain it.
    EXPECT_EQ(Text.find("Secret-77"), std::string::npos) << "no password reaches the log";
    // "End Convert" appears exactly when the exit code is 0, that is, only after a successful
    // logon.
    EXPECT_EQ(Text.find("End Convert") != std::string::npos, C.Code == 0) << "nothing runs without a logon";
  }
}

TEST_F(CmdLineRunTest, SqlScriptsRunOnTheirSideAndAreLoggedByNameOnly) {
  std::string Sql = Dir + "fix.sql";
  // The script holds a password literal, so the check below can prove that the script's text stays
  // out of the log.
  WriteAll(Sql, "SET PASSWORD FOR u = PASSWORD('Hidden-42');\nDELETE FROM t;\n");
  // Each case gives whether a source side exists, the parameter naming the script, an error the
  // script raises, the side expected to run it, the exit code and a log text.
  struct Case {
    const char* Name;
    bool HasSource;
    std::string Param;
    std::string ScriptError;
    const char* SideRun; // "source", "dest" or ""
    int Code;
    const char* Logged;
  } Cases[] = {
      {"sql with only a destination", false, "sql", "", "dest", 0, "statements: 2"},
      {"sql prefers the source", true, "sql", "", "source", 0, "end execute sql."},
      {"dest_sql", true, "dest_sql", "", "dest", 0, "start execute sql."},
      {"source_sql without a source", false, "source_sql", "", "", 2,
       "can not execute sql file, check your parameter sql/source_sql/dest_sql."},
      {"failing script", false, "dest_sql", "Table 't' doesn't exist", "dest", 1,
       "exception: Table 't' doesn't exist"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::remove(Log.c_str());
    TFakeDBSide Source, Dest;
    // Both sides raise the same error, so the failing case fails whichever side runs it.
    Source.ScriptError = Dest.ScriptError = C.ScriptError;
    // mysql_server=db supplies a logon source. Source is passed only when the case has one.
    EXPECT_EQ(Run({C.Param + "=" + Sql, "mysql_server=db", "logfile=" + Log}, &Dest,
                  C.HasSource ? &Source : nullptr),
              C.Code);
    std::string Ran = std::string(C.SideRun);
    // Each side runs the script once or not at all. Plain "sql" goes to the source when there is
    // one and to the destination otherwise.
    EXPECT_EQ(std::count(Source.Calls.begin(), Source.Calls.end(), "script"), Ran == "source" ? 1 : 0);
    EXPECT_EQ(std::count(Dest.Calls.begin(), Dest.Calls.end(), "script"), Ran == "dest" ? 1 : 0);
    std::string Text = ReadAll(Log);
    EXPECT_NE(Text.find(C.Logged), std::string::npos) << Text;
    EXPECT_EQ(Text.find("Hidden-42"), std::string::npos) << "the script's text never reaches the log";
    // Any case where a side ran the script, even a failing one, logs the end line.
    if (!Ran.empty()) {
      EXPECT_NE(Text.find("end execute sql."), std::string::npos);
    }
  }
}

TEST_F(CmdLineRunTest, WithoutLogFileTheMessagesGoToStandardError) {
  FailingWriteRows().clear();
  std::string S = Session("err.xlf");
  // Standard error is captured to read what would otherwise have gone to a log file.
  testing::internal::CaptureStderr();
  // An empty logfile value sends the messages to standard error, stamped like log lines, which is
  // why "] End Convert\n" is searched.
  int Code = Run({"session=" + S, "logfile="});
  std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Code, 0);
  EXPECT_NE(Err.find("[info]\t" + S), std::string::npos) << Err;
  EXPECT_NE(Err.find("] End Convert\n"), std::string::npos) << Err;
  // With no parameters at all nothing runs, and the exit code is 2.
  EXPECT_EQ(Run({}), 2) << "no parameters: nothing runs";
}

TEST_F(CmdLineRunTest, AParameterWithoutEqualsSignShadowsNoName) {
  FailingWriteRows().clear();
  std::string S = Session("bare.xlf");
  // The bare "session" and "logfile" contain no '=', so they name nothing, and the later named
  // parameters apply.
  EXPECT_EQ(Run({"session", "session=" + S, "logfile", "logfile=" + Log}), 0)
      << "a bare word has no name, so the real session and logfile parameters count";
  EXPECT_NE(ReadAll(Log).find("End Convert"), std::string::npos);
}

TEST_F(CmdLineRunTest, ARunThatCannotRunSaysWhyOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"help"}, "usage: tabulon session="},
      {{"session=" + Dir + "x.xlf", "logfile=" + Dir + "no/such/folder.log"}, "cannot open the log file"},
      {{"logfile=" + Log}, "mysql_server"},
      {{"session=" + Dir + "missing.xlf", "logfile=" + Log}, "missing.xlf"},
  };
  const std::string S = Session("guarded.xlf");
  // The session text is kept to prove the refused run did not write into it.
  const std::string Before = ReadAll(S);
  testing::internal::CaptureStderr();
  // "./guarded.xlf" in the scratch folder is the session file itself under another spelling. The
  // run is refused with exit code 2 before anything is logged.
  EXPECT_EQ(Run({"session=" + S, "logfile=" + Dir + "./guarded.xlf"}), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Log File can not set to the session file"),
            std::string::npos);
  EXPECT_EQ(ReadAll(S), Before) << "the session file is not appended to";
  // Each remaining case must also exit with 2 and name its reason on standard error.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    int Code = Run(c.args);
    std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Code, 2) << c.args[0];
    EXPECT_NE(Err.find(c.expected), std::string::npos) << c.args[0] << ": " << Err;
  }
}

TEST_F(CmdLineRunTest, TheLogFileIsNeverAFileASessionReadsOrWrites) {
  // A session names its workbook and its output file; the log is refused before it is opened,
  // whether the session comes alone or from a workspace, and however the path is written.
  struct Case {
    const char* key;
    const char* role;
    bool viaWorkspace;
  } cases[] = {{"SourceFile", "source", false},
               {"DataFile", "source", false},
               {"DestFile", "destination", false},
               {"SourceFile", "source", true}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own names, so that data1.xlsx pairs with guard1.xlf, and so on up to 4.
    const std::string Name = "data" + std::to_string(++n) + ".xlsx";
    const std::string Data = Dir + Name;
    // The trailing NUL is appended separately, because a string literal would end at it.
    WriteAll(Data, std::string("PK\x03\x04 workbook bytes") + '\0');
    const std::string Before = ReadAll(Data);
    const std::string S = Session("guard" + std::to_string(n) + ".xlf");
    {
      // The block closes the ini after UpdateFile, before the session runs. The Load key points
      // the session at the data file.
      platform::rtl::IniFile Ini(S);
      Ini.WriteString("Load", c.key, Data);
      Ini.UpdateFile();
    }
    // "sub/../" names the data file by another path, and that path must still be recognised as the
    // same file.
    std::vector<std::string> Args{"logfile=" + Dir + "sub/../" + Name};
    if (c.viaWorkspace) {
      const std::string W = Dir + "list" + std::to_string(n) + ".txt";
      // In the workspace case a missing session comes first, so the refusal must come from the
      // second line.
      WriteAll(W, Dir + "missing.xlf\r\n" + S + "\r\n");
      Args.push_back("workspace=" + W);
    } else {
      Args.push_back("session=" + S);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run(Args), 2) << c.key;
    const std::string Err = testing::internal::GetCapturedStderr();
    // The message names the role of the file and the session that uses it.
    EXPECT_NE(Err.find(std::string("Log File can not set to the ") + c.role + " file of session " + S),
              std::string::npos)
        << Err;
    EXPECT_EQ(ReadAll(Data), Before) << c.key << ": the data file is not appended to";
  }
  // Another log file runs the same session.
  FailingWriteRows().clear();
  // guard1.xlf, whose SourceFile is data1.xlsx, runs with exit code 0 once the log is elsewhere
  // and no writes fail.
  EXPECT_EQ(Run({"session=" + Dir + "guard1.xlf", "logfile=" + Log}), 0);
}

} // namespace
