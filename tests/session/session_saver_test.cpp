// Saving a session under a typed name, and the batch file asked for on the way, as the session
// manager runs them.
#include "core/AppSettings.h"
#include "core/LogonOption.h"
#include "core/MRUListFileStore.h"
#include "core/Prompter.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "session/BatchFileCreator.h"
#include "session/SessionManager.h"
#include "session/SessionSaver.h"
#include "tests/session/support/CmdLineTestEdition.h"
#include "tests/session/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// A bare name goes to the configuration folder with spaces turned to underscores and xlf added. A
// path keeps any extension it has and gets xlf only when it has none. A blank name is refused as
// typed, and a name in a missing folder is refused with the system's reason. The file exists
// afterwards exactly when no error came back, so a successful check creates it.
TEST(SessionSaverTest, TypedNamesAreCompleted) {
  std::string Dir = NewScratchDir();
  struct Case {
    std::string Typed, Name, Error;
  } Cases[] = {
      {"my load", GetAppDataDir() + "my_load.xlf", ""},
      {Dir + "with space.xln", Dir + "with space.xln", ""},
      {Dir + "noext", Dir + "noext.xlf", ""},
      {"  ", "  ", "Please choose/enter Sessoin file."},
      {Dir + "no/such/folder/x.xlf", Dir + "no/such/folder/x.xlf",
       "Can not create Session file \"" + Dir +
           "no/such/folder/x.xlf\": No such file or directory, please select "
           "another file."},
  };
  for (const auto& C : Cases) {
    std::string Name = C.Typed;
    EXPECT_EQ(ValidateSessionFileName(Name, "xlf"), C.Error) << C.Typed;
    EXPECT_EQ(Name, C.Name);
    EXPECT_EQ(platform::rtl::FileExists(Name), C.Error.empty());
  }
}

// A save dialog whose answers are set beforehand; Preset keeps the offered name and extension
// joined by | and the description it was given.
class TScriptedDialog : public ISessionSaveDialog {
public:
  bool Save = true, Batch = false;
  std::string Name, Description, Preset_;
  void Preset(const std::string& FileName, const std::string&, const std::string& Ext,
              const std::string& Desc) override {
    Preset_ = FileName + "|" + Ext;
    Description = Desc;
  }
  bool Execute() override { return Save; }
  std::string GetFileName() override { return Name; }
  bool GetMakeBatch() override { return Batch; }
};

TEST(SessionSaverTest, SavesOnlyWhenTheUserSaves) {
  std::string Dir = NewScratchDir();
  MemoryTables().clear();
  AddTenRowTable();
  auto Factory = NewSessionObjectFactory<TCmdLineTestFactory>();
  auto S = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
  S->SetSessionFileSetting(Factory->GetFileSetting("MemoryToMemTable"));
  // Cancelling writes no file and turns off the batch request although the dialog asked for one;
  // in both runs the dialog gets a one-line description.
  for (bool Save : {false, true}) {
    TScriptedDialog D;
    D.Save = Save;
    D.Batch = true;
    D.Name = Dir + "saved.xlf";
    TSessionSaver Saver(S.get());
    EXPECT_EQ(Saver.SaveWithDialog(D), Save);
    EXPECT_EQ(Saver.MakeBatch, Save);
    EXPECT_EQ(platform::rtl::FileExists(D.Name), Save);
    EXPECT_EQ(D.Description.substr(0, 14), "Save Session (");
    EXPECT_EQ(D.Description.find("\r\n"), std::string::npos);
  }
}

// A target logon that accepts any settings and adds a Server entry to the section it saves,
// flushed by UpdateFile, so a saved session shows whether the target's settings were written.
class TServerLogon : public TLogonOption {
public:
  bool Validate() override { return true; }
  void SaveToIni(const std::string& FileName, const std::string& Section) override {
    TLogonOption::SaveToIni(FileName, Section);
    platform::rtl::IniFile Ini(FileName);
    Ini.WriteString(Section, "Server", "db.example");
    Ini.UpdateFile();
  }
  std::string GetTypeName() override { return "MySQL"; }
  void LoadFromCmdLineParams(const TNameValueList&) override {}
  std::string GetCmdLineParams() override { return ""; }
};

// The manager of a running program: its saved-tasks list, a batch-file creator with a target
// logon, and the dialogs of the test.
class SessionManagerSaveTest : public ::testing::Test {
protected:
  // TearDown clears the global manager and the dialog maker again, since the one points at this
  // fixture's member and the other may hold a lambda bound to a finished test's locals.
  void SetUp() override {
    Dir = NewScratchDir();
    MemoryTables().clear();
    AddTenRowTable();
    Manager.BatchFileCreator = &Creator;
    CurrentSessionManager = &Manager;
    Session = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
    Session->SetSessionFileSetting(Factory->GetFileSetting("MemoryToMemTable"));
  }
  void TearDown() override {
    SetSessionSaveDialogMaker(nullptr);
    CurrentSessionManager = nullptr;
  }
  std::string Dir;
  TServerLogon Target;
  // The second callback hands the creator the fixture's Target, declared above it; the first gives
  // nothing.
  TLogonBatchFileCreator Creator{[] { return nullptr; }, [this] { return &Target; }};
  TSessionManager Manager;
  std::unique_ptr<TCmdLineTestFactory> Factory = NewSessionObjectFactory<TCmdLineTestFactory>();
  std::unique_ptr<TConvertSession> Session;
  // P is declared before Scope, so Scope is destroyed first; while Scope lives, P answers the
  // prompts and records them.
  TScriptedPrompter P;
  TPrompterScope Scope{P};
};

TEST_F(SessionManagerSaveTest, SaveAndMakeBatchChainsIntoTheBatchFile) {
  struct Case {
    bool Save, Batch;
  } Cases[] = {{false, true}, {true, false}, {true, true}};
  // Each case gets its own names, e.g. bs.xlf and bs.sh for save with batch, so one case's files
  // cannot satisfy another case's checks.
  for (const auto& C : Cases) {
    const std::string Name = Dir + (C.Batch ? "b" : "n") + (C.Save ? "s" : "c") + ".xlf";
    SetSessionSaveDialogMaker([&] {
      auto D = std::make_unique<TScriptedDialog>();
      D->Save = C.Save;
      D->Batch = C.Batch;
      D->Name = Name;
      return D;
    });
    // Clearing the file name makes each case go through the dialog; the single Ok answers the
    // notice that the script was created.
    Session->FileName.clear();
    P.Asked.clear();
    P.Answers = {TPromptButton::Ok};
    EXPECT_EQ(Manager.SaveSession(*Session), C.Save) << Name;
    EXPECT_EQ(platform::rtl::FileExists(Name), C.Save);
    EXPECT_EQ(Manager.GetSavedTasks()->Contains(Name), C.Save) << "a saved session joins the saved tasks";
    const std::string Script = Dir + (C.Batch ? "b" : "n") + (C.Save ? "s" : "c") + ".sh";
    EXPECT_EQ(platform::rtl::FileExists(Script), C.Save && C.Batch);
    if (C.Save && C.Batch) {
      // The target logon's Server value lands in the TargetDB section of the saved session.
      EXPECT_EQ(platform::rtl::IniFile(Name).ReadString("TargetDB", "Server"), "db.example");
      ASSERT_EQ(P.Asked.size(), 1u);
      EXPECT_EQ(P.Asked[0].Text, "File " + Script + " Created.");
    }
  }
}

// No dialog maker is installed here, so the manager asks the prompter for a save path; each pair
// in Paths answers one request with whether it was accepted and the path.
TEST_F(SessionManagerSaveTest, WithoutAWindowTheNameComesFromTheFileDialog) {
  // A name that cannot be created is refused with its reason and asked for again; a bare name
  // lands in the configuration folder.
  P.Paths = {{true, Dir + "no/such/folder/x.xlf"}, {true, "my load"}};
  P.Answers = {TPromptButton::Ok};
  EXPECT_TRUE(Manager.SaveSession(*Session));
  EXPECT_EQ(Session->FileName, GetAppDataDir() + "my_load.xlf");
  EXPECT_TRUE(platform::rtl::FileExists(Session->FileName));
  ASSERT_EQ(P.PathRequests.size(), 2u);
  EXPECT_EQ(P.PathRequests[0].Kind, TFileDialogKind::Save);
  // The filter comes from the session's file setting in the prompter's form, and the default
  // extension has no dot.
  EXPECT_EQ(P.PathRequests[0].Filter, "1 To 1 Memory Load Session (*.xlf)");
  EXPECT_EQ(P.PathRequests[0].DefaultExt, "xlf");
  ASSERT_EQ(P.Asked.size(), 1u);
  EXPECT_EQ(P.Asked[0].Text.substr(0, 23), "Can not create Session ");

  // Cancelled: the file saved before is still the session's file, so the answer is true (the
  // file exists), and nothing else is written.
  P.Paths = {{false, ""}};
  EXPECT_TRUE(Manager.SaveSession(*Session));
  EXPECT_EQ(P.PathRequests.back().InitialPath, Session->FileName);
}

// Filters given as description|pattern pairs become the prompter's form. Pairs are joined by ;;,
// patterns are separated by spaces, *.* becomes *, and commas in a description become spaces. A
// description without patterns gets them added in parentheses, and an empty filter stays empty.
TEST(SessionSaverTest, FiltersForTheFileDialog) {
  struct Case {
    const char* In;
    const char* Out;
  } Cases[] = {{"1 To 1 Excel Load Session (*.xlf)|*.xlf", "1 To 1 Excel Load Session (*.xlf)"},
               {"A (*.a)|*.a|B (*.b;*.c)|*.b;*.c", "A (*.a);;B (*.b *.c)"},
               {"Excel files (*.xls,*.xlsx)|*.xls;*.xlsx", "Excel files (*.xls *.xlsx)"},
               {"Log files (*.log)|*.log|All Files (*.*)|*.*", "Log files (*.log);;All Files (*)"},
               {"Workbooks|*.ods|All files|*", "Workbooks (*.ods);;All files (*)"},
               {"", ""}};
  for (const auto& C : Cases)
    EXPECT_EQ(FileFilterForPrompter(C.In), C.Out) << C.In;
}

} // namespace
