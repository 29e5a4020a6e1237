// The batch script of a saved session: its three lines, shell quoting that no file name can
// break out of, a real run of the script by sh, and the logon stored in the session file.
#include "core/LogonOption.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "session/BatchOptions.h"
#include "tests/session/support/CmdLineTestEdition.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

TEST(BatchFileTest, ScriptLinesAndQuoting) {
  struct Case {
    const char* Text;
    const char* Quoted;
  } Cases[] = {{"plain", "'plain'"},
               {"", "''"},
               {"it's", "'it'\\''s'"},
               {"a b $(rm -rf x) `id` \"q\" \\ ;|&", "'a b $(rm -rf x) `id` \"q\" \\ ;|&'"}};
  for (const auto& C : Cases)
    EXPECT_EQ(ShellQuote(C.Text), C.Quoted) << C.Text;

  TBatchOptions O;
  O.ProgramPath = "/opt/tab ulon/bin/tabulon";
  O.SessionFile = "/home/u/my 'load'.xlf";
  O.LogFile = "/home/u/my.log";
  EXPECT_EQ(O.BuildBatchText(), "#!/bin/sh\n"
                                "cd '/opt/tab ulon/bin/'\n"
                                "'/opt/tab ulon/bin/tabulon' session='/home/u/my '\\''load'\\''.xlf' "
                                "logfile='/home/u/my.log'\n");

  std::string Log, Batch;
  DeriveBatchFileNames("/data/x.xlf/load.xlf", Log, Batch);
  EXPECT_EQ(Log, "/data/x.log/load.xlf") << "the first occurrence of the extension is replaced";
  DeriveBatchFileNames("/data/load.xlf", Log, Batch);
  EXPECT_EQ(Log, "/data/load.log");
  EXPECT_EQ(Batch, "/data/load.sh");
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
    EXPECT_EQ(O.Validate(), std::string(C.Error).empty());
    EXPECT_EQ(O.ErrorMessage, C.Error);
  }
}

#ifdef TABULON_CMDLINE_RUNNER
TEST(BatchFileTest, ScriptRunBySh_ReproducesTheRunAndRunsNothingElse) {
  std::string Dir = NewScratchDir();
  // A session file name with a quote, a space and a command substitution.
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
  EXPECT_NE(St.st_mode & S_IXUSR, 0u) << "the script can be started";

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
  for (const std::string& Folder : {Dir, ProgramDir})
    for (const char* Name : {"pwned", "pwned2"})
      EXPECT_FALSE(platform::rtl::FileExists(Folder + Name)) << Folder + Name;
}
#endif

class TPasswordLogon : public TLogonOption {
public:
  std::string Server = "db.example";
  bool Validate() override {
    ErrorMessage = Server.empty() ? "Please enter server name." : "";
    return !Server.empty();
  }
  void SaveToIni(const std::string& FileName, const std::string& Section) override {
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
  Target.Password = "Plain-Secret";
  Target.SavePassword = true;
  TLogonBatchOptions O;
  O.TargetLogon = &Target;
  O.ProgramPath = "/usr/bin/tabulon";
  O.SessionFile = Dir + "s.xlf";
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
  EXPECT_EQ(ReadAll(O.SessionFile).find("Plain-Secret"), std::string::npos);
  EXPECT_EQ(ReadAll(O.BatchFile).find("Plain-Secret"), std::string::npos);
  struct stat St {};
  ASSERT_EQ(stat(O.SessionFile.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);

  Target.Server.clear();
  EXPECT_FALSE(O.Validate());
  EXPECT_EQ(O.ErrorMessage, "Please enter server name.");
}

} // namespace
