// The batch script of a saved session: its three lines, shell quoting that no file name can
// break out of, a real run of the script by sh, the logon stored in the session file, and the
// creator's dialog with its OK and schedule buttons.
#include "core/AppSettings.h"
#include "core/LogonOption.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "session/BatchFileCreator.h"
#include "session/BatchOptions.h"
#include "tests/session/support/CmdLineTestEdition.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Tests TBatchOptions and the dialogs built on it. BuildBatchText produces a three-line sh script:
// the shebang, a cd into the program's folder, and the program started with session= and logfile=
// arguments, each path passed through ShellQuote. ShellQuote wraps text in single quotes and
// writes each embedded quote as '\''. DeriveBatchFileNames replaces the last extension of the
// session file name with .log and .sh, or appends them when there is none. TLogonBatchOptions also
// writes the target logon into the session file, and TBatchFileCreateDlg and
// TLogonBatchFileCreator report through the scoped prompter, whose answers the tests script and
// whose messages they inspect.
TEST(BatchFileTest, ScriptLinesAndQuoting) {
  struct Case {
    const char* Text;
    const char* Quoted;
  } Cases[] = {{"plain", "'plain'"},
               {"", "''"},
               {"it's", "'it'\\''s'"},
               {"a b $(rm -rf x) `id` \"q\" \\ ;|&", "'a b $(rm -rf x) `id` \"q\" \\ ;|&'"}};
  // Dollar signs, backquotes, backslashes and separators stay literal inside single quotes, and
  // only the quote itself needs the '\'' sequence.
  for (const auto& C : Cases)
    EXPECT_EQ(ShellQuote(C.Text), C.Quoted) << C.Text;

  TBatchOptions O;
  // A space in the program folder shows that both the cd line and the command are quoted, and the
  // cd target keeps its trailing slash.
  O.ProgramPath = "/opt/tab ulon/bin/tabulon";
  O.SessionFile = "/home/u/my 'load'.xlf";
  O.LogFile = "/home/u/my.log";
  EXPECT_EQ(O.BuildBatchText(), "#!/bin/sh\n"
                                "cd '/opt/tab ulon/bin/'\n"
                                "'/opt/tab ulon/bin/tabulon' session='/home/u/my '\\''load'\\''.xlf' "
                                "logfile='/home/u/my.log'\n");

  // The extension at the end of the name goes, wherever else the same text stands in the path.
  struct Names {
    const char *Session, *Log, *Batch;
  } Derived[] = {{"/data/load.xlf", "/data/load.log", "/data/load.sh"},
                 {"/x/a.xlf.d/b.xlf", "/x/a.xlf.d/b.log", "/x/a.xlf.d/b.sh"},
                 {"/data/x.xlf/load.xlf", "/data/x.xlf/load.log", "/data/x.xlf/load.sh"},
                 {"/data/load.xlf.xlf", "/data/load.xlf.log", "/data/load.xlf.sh"},
                 {"/data/load", "/data/load.log", "/data/load.sh"}};
  // "/x/a.xlf.d/b.xlf" keeps its folder, and "/data/load.xlf.xlf" loses only its final ".xlf".
  for (const auto& N : Derived) {
    std::string Log, Batch;
    DeriveBatchFileNames(N.Session, Log, Batch);
    EXPECT_EQ(Log, N.Log) << N.Session;
    EXPECT_EQ(Batch, N.Batch) << N.Session;
  }
}

TEST(BatchFileTest, ValidationNamesTheMissingFile) {
  struct Case {
    const char *Session, *Log, *Batch, *Error;
  } Cases[] = {{"", "l", "b", "Please enter sessoin file name."},
               {"s", "", "b", "Please enter log file name."},
               {"s", "l", "", "Please enter batch file name."},
               {"s", "l", "b", ""}};
  for (const auto& C : Cases) {
    TBatchOptions O;
    O.SessionFile = C.Session;
    O.LogFile = C.Log;
    O.BatchFile = C.Batch;
    // Validate succeeds exactly when the expected message is empty, and a success leaves
    // ErrorMessage empty.
    EXPECT_EQ(O.Validate(), std::string(C.Error).empty());
    EXPECT_EQ(O.ErrorMessage, C.Error);
  }
}

#ifdef TABULON_CMDLINE_RUNNER
// Compiled only when the build defines the path of a command-line runner.
TEST(BatchFileTest, ScriptRunBySh_ReproducesTheRunAndRunsNothingElse) {
  std::string Dir = NewScratchDir();
  // A session file name with a quote, a space and a command substitution, in a folder whose
  // name holds the session's extension too.
  Dir += "sessions.xlf.d/";
  ASSERT_EQ(mkdir(Dir.c_str(), 0700), 0);
  // If a shell evaluated this name, its two substitutions would create the files pwned and pwned2,
  // which the end of the test looks for.
  std::string Session = Dir + "it's a $(touch pwned) `touch pwned2`.xlf";
  WriteOneItemSession(Session, "ten", 0);
  TBatchOptions O;
  O.ProgramPath = TABULON_CMDLINE_RUNNER;
  O.SessionFile = Session;
  DeriveBatchFileNames(Session, O.LogFile, O.BatchFile);
  ASSERT_TRUE(O.Validate());
  O.WriteBatchFile();
  struct stat St {};
  ASSERT_EQ(stat(O.BatchFile.c_str(), &St), 0);
  // The owner's execute bit must be set on the written script.
  EXPECT_NE(St.st_mode & S_IXUSR, 0u) << "the script can be started";

  EXPECT_EQ(O.LogFile, Dir + "it's a $(touch pwned) `touch pwned2`.log");
  EXPECT_EQ(O.BatchFile, Dir + "it's a $(touch pwned) `touch pwned2`.sh");
  // The script's own path is quoted too, since it shares the session's odd name.
  std::string Command = "sh " + ShellQuote(O.BatchFile) + " >/dev/null 2>&1";
  int Status = std::system(Command.c_str());
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 1) << "two rows of the run fail";
  std::string Log = ReadAll(O.LogFile);
  EXPECT_NE(Log.find("] [info]\t" + Session + "\n"), std::string::npos) << Log;
  EXPECT_NE(Log.find("] Total Convert Records: 8\n"), std::string::npos) << Log;
  EXPECT_NE(Log.find(".  2 rows can not convert.\n"), std::string::npos) << Log;
  // The script runs in the program's folder.
  std::string ProgramDir = platform::rtl::ExtractFilePath(TABULON_CMDLINE_RUNNER);
  // Neither the session folder nor the program folder, where the script runs, may contain the
  // marker files.
  for (const std::string& Folder : {Dir, ProgramDir})
    for (const char* Name : {"pwned", "pwned2"})
      EXPECT_FALSE(platform::rtl::FileExists(Folder + Name)) << Folder + Name;
}
#endif

// A logon whose Validate fails on an empty Server, and whose SaveToIni adds Server to the section
// the base class writes.
class TPasswordLogon : public TLogonOption {
public:
  std::string Server = "db.example";
  bool Validate() override {
    ErrorMessage = Server.empty() ? "Please enter server name." : "";
    return !Server.empty();
  }
  void SaveToIni(const std::string& FileName, const std::string& Section) override {
    // The base keys are written first; this IniFile then opens the same file and adds Server, and
    // UpdateFile writes it out.
    TLogonOption::SaveToIni(FileName, Section);
    platform::rtl::IniFile Ini(FileName);
    Ini.WriteString(Section, "Server", Server);
    Ini.UpdateFile();
  }
  std::string GetTypeName() override { return "MySQL"; }
  void LoadFromCmdLineParams(const TNameValueList&) override {}
  std::string GetCmdLineParams() override { return ""; }
};

TEST(BatchFileTest, LogonIsStoredInTheSessionFileWithoutItsPlainPassword) {
  std::string Dir = NewScratchDir();
  TPasswordLogon Target;
  // The password is saved, so it must reach the file only in encrypted form.
  Target.Password = "Plain-Secret";
  Target.SavePassword = true;
  TLogonBatchOptions O;
  O.TargetLogon = &Target;
  O.ProgramPath = "/usr/bin/tabulon";
  O.SessionFile = Dir + "s.xlf";
  // The session file already holds a Load section that writing the logon must keep.
  WriteAll(O.SessionFile, "[Load]\nConvertType=MemoryToMemTable\n");
  DeriveBatchFileNames(O.SessionFile, O.LogFile, O.BatchFile);
  ASSERT_TRUE(O.Validate());
  O.WriteBatchFile();
  platform::rtl::IniFile Ini(O.SessionFile);
  EXPECT_EQ(Ini.ReadString("Load", "ConvertType"), "MemoryToMemTable") << "the session keys stay";
  EXPECT_EQ(Ini.ReadString("TargetDB", "Server"), "db.example");
  EXPECT_EQ(Ini.ReadString("TargetDB", "SavePassword"), "1");
  EXPECT_EQ(Ini.ReadString("TargetDB", "PasswordEncrypted"), "1");
  EXPECT_FALSE(Ini.ReadString("TargetDB", "Password").empty());
  // Neither the session file nor the script contains the plain password text.
  EXPECT_EQ(ReadAll(O.SessionFile).find("Plain-Secret"), std::string::npos);
  EXPECT_EQ(ReadAll(O.BatchFile).find("Plain-Secret"), std::string::npos);
  struct stat St {};
  ASSERT_EQ(stat(O.SessionFile.c_str(), &St), 0);
  // After writing, the session file is readable and writable by its owner only.
  EXPECT_EQ(St.st_mode & 0777, 0600u);

  // The options' Validate defers to the target logon and takes over its message.
  Target.Server.clear();
  EXPECT_FALSE(O.Validate());
  EXPECT_EQ(O.ErrorMessage, "Please enter server name.");
}

TEST(BatchFileTest, LogonCreatorWritesTheScriptForTheSessionWithTheCurrentLogon) {
  std::string Dir = NewScratchDir();
  TPasswordLogon First, Second;
  Second.Server = "second.example";
  TLogonOption* Current = &First;
  // The callables are asked when the dialog is shown, so the logon current at that moment, Second,
  // is the one written.
  TLogonBatchFileCreator Creator([] { return nullptr; }, [&] { return Current; });
  Current = &Second; // a logon after the start: the dialog takes the logon of its time
  const std::string Session = Dir + "load.xlf";
  WriteAll(Session, "[Load]\nConvertType=MemoryToMemTable\n");

  TScriptedPrompter P;
  TPrompterScope Scope(P);
  // One OK answers the "Created" message.
  P.Answers = {TPromptButton::Ok};
  EXPECT_TRUE(Creator.ShowDialogForSession(Session));
  ASSERT_EQ(P.Asked.size(), 1u);
  EXPECT_EQ(P.Asked[0].Text, "File " + Dir + "load.sh Created.");
  const std::string Script = ReadAll(Dir + "load.sh");
  EXPECT_NE(
      Script.find(" session=" + ShellQuote(Session) + " logfile=" + ShellQuote(Dir + "load.log") + "\n"),
      std::string::npos)
      << Script;
  platform::rtl::IniFile Ini(Session);
  EXPECT_EQ(Ini.ReadString("TargetDB", "Server"), "second.example");
  platform::rtl::StringList Sections;
  Ini.ReadSections(Sections);
  // The source callable returns null, so no SourceDB section is written.
  EXPECT_EQ(Sections.IndexOf("SourceDB"), -1) << "no source side, no section";

  // A logon that does not validate: its reason is shown and nothing is written.
  Second.Server.clear();
  const std::string Other = Dir + "other.xlf";
  WriteAll(Other, "[Load]\n");
  P.Asked.clear();
  P.Answers = {TPromptButton::Ok};
  // With an invalid logon, the only message is the logon's reason as a warning, no script is
  // written, and the session file is unchanged.
  EXPECT_FALSE(Creator.ShowDialogForSession(Other));
  ASSERT_EQ(P.Asked.size(), 1u);
  EXPECT_EQ(P.Asked[0].Text, "Please enter server name.");
  EXPECT_EQ(P.Asked[0].Kind, TPromptKind::Warning);
  EXPECT_FALSE(platform::rtl::FileExists(Dir + "other.sh"));
  EXPECT_EQ(ReadAll(Other), "[Load]\n");
}

TEST(BatchFileTest, ScheduleHandsTheScriptToTheConfiguredProgramAsOneArgument) {
  // A folder name that a shell would expand: the scheduler must receive it as it is.
  std::string Dir = NewScratchDir() + "a b $(touch pwned);x/";
  ASSERT_EQ(mkdir(Dir.c_str(), 0700), 0);
  const std::string Args = Dir + "args.txt";
  const std::string Scheduler = Dir + "scheduler";
  // The scheduler records its argument count and first argument in args.txt beside itself, then
  // exits with $STATUS.
  WriteAll(Scheduler,
           "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\nexit \"$STATUS\"\n");
  chmod(Scheduler.c_str(), 0700);
  TScriptedPrompter P;
  TPrompterScope Scope(P);

  struct Case {
    std::string Program;
    const char* Status;
    bool Created;
  } Cases[] = {
      {Scheduler, "0", true}, {Scheduler, "3", false}, {Dir + "missing", "0", false}, {"", "0", false}};
  for (const auto& C : Cases) {
    WriteAppSetting("SchedulerProgram", C.Program);
    setenv("STATUS", C.Status, 1);
    std::remove(Args.c_str());
    TBatchFileCreateDlg D(std::make_unique<TBatchOptions>());
    D.SetSessionFile(Dir + "s.xlf");
    P.Asked.clear();
    P.Answers = {TPromptButton::Ok};
    // SchedulePressed returns true in every case, and Created follows whether the scheduler
    // succeeded.
    EXPECT_TRUE(D.SchedulePressed()) << C.Program;
    EXPECT_EQ(D.Created, C.Created) << C.Program << " " << C.Status;
    EXPECT_TRUE(platform::rtl::FileExists(Dir + "s.sh"));
    if (C.Program == Scheduler) {
      // The scheduler receives exactly one argument, "application=" followed by the script's path.
      EXPECT_EQ(ReadAll(Args), "1\napplication=" + Dir + "s.sh\n");
      EXPECT_TRUE(P.Asked.empty()) << "no message besides the scheduler";
    }
    if (C.Program.empty()) {
      ASSERT_EQ(P.Asked.size(), 1u);
      EXPECT_NE(P.Asked[0].Text.find("No task scheduler program is configured"), std::string::npos);
    }
  }
  // The environment variable and the setting are cleared so that other tests do not inherit them.
  unsetenv("STATUS");
  WriteAppSetting("SchedulerProgram", "");

  // A failed validation neither writes nor starts the scheduler.
  WriteAppSetting("SchedulerProgram", Scheduler);
  std::remove(Args.c_str());
  TBatchFileCreateDlg D(std::make_unique<TBatchOptions>());
  D.SetSessionFile(Dir + "t.xlf");
  // With the log file name empty, validation fails before anything is written.
  D.LogFile.clear();
  P.Asked.clear();
  P.Answers = {TPromptButton::Ok};
  EXPECT_FALSE(D.SchedulePressed());
  EXPECT_EQ(P.Asked.at(0).Text, "Please enter log file name.");
  // No args.txt means the scheduler was never started.
  EXPECT_FALSE(platform::rtl::FileExists(Args));
  EXPECT_FALSE(platform::rtl::FileExists(Dir + "t.sh"));
  WriteAppSetting("SchedulerProgram", "");
}

TEST(BatchFileTest, DialogDerivesNamesAndFilters) {
  TBatchFileCreateDlg D(std::make_unique<TBatchOptions>());
  // The folder name holds ".xln", yet only the file's own extension is replaced, and the session
  // filter follows that extension.
  D.SetSessionFile("/data/x.xln/load.xln");
  EXPECT_EQ(D.BatchFile, "/data/x.xln/load.sh");
  EXPECT_EQ(D.LogFile, "/data/x.xln/load.log");
  EXPECT_EQ(D.SessionFileFilter, "Session File (*.xln)|*.xln");
  EXPECT_EQ(D.BatchFileFilter, "Batch File (*.sh)|*.sh");
  EXPECT_EQ(D.GetOptions().Key, "session");
}

} // namespace
