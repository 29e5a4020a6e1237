/*
 * Tests the session save dialog and the batch file dialog as the session manager opens them, with
 * a scripted prompter answering message boxes and file requests. The fixture registers both dialog
 * makers, builds a memory-to-memory session that loads the ten-row table into target, and makes
 * its own manager the current one. TearDown clears the makers and the manager in reverse order.
 * Nested OnModal handlers drive the save dialog, the batch dialog it opens, and the log viewer
 * that shows the script, each queued before the click that opens it. ExpectedScript builds by hand
 * the shell script the batch dialog should write.
 */
#include "ui/SessionSaveDlg.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "database/MysqlDBLogonOption.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "session/BatchFileCreator.h"
#include "session/BatchOptions.h"
#include "session/SessionManager.h"
#include "tests/session/support/CmdLineTestEdition.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FileNameEdit.h"
#include "ui/LogViewerForm.h"
#include "ui/SimpleBatchFileCreateDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace {

using ui_test::OnModal;

// The script as a shell reads it, written here by hand: the interpreter, the program's folder,
// and the program with both names single-quoted.
std::string ExpectedScript(const std::string& program, const std::string& session, const std::string& log) {
  // Shell single-quoting: each ' becomes '\'' (close, escaped quote, reopen), so a'b becomes
  // 'a'\''b'.
  auto q = [](const std::string& s) {
    std::string out = "'";
    for (char c : s)
      out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  };
  // The script changes into the program's folder, written with a trailing slash.
  const std::string folder = std::filesystem::path(program).parent_path().string() + "/";
  return "#!/bin/sh\ncd " + q(folder) + "\n" + q(program) + " session=" + q(session) + " logfile=" + q(log) +
         "\n";
}

class SessionDialogs : public ui_test::QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    TSimpleBatchFileCreateDlg::Register();
    TSessionSaveDlg::Register();
    AddTenRowTable();
    // Resets FailingWriteRows to empty so no setting from another test carries over.
    FailingWriteRows() = {};
    Manager = std::make_unique<TSessionManager>();
    Manager->BatchFileCreator = &Creator;
    // A global pointer, so TearDown clears it before Manager is destroyed.
    CurrentSessionManager = Manager.get();
    Session = Factory->NewSessionByType(TConvertTypeOptions::CreateFromConvertType("MemoryToMemTable"));
    Session->SetSessionFileSetting(Factory->GetFileSetting("MemoryToMemTable"));
    static_cast<TMemorySourceOptions&>(*Session->SourceSetOptions->SourceOptions).MemorySource = "ten";
    auto& dest = static_cast<TMemoryDestOptions&>(*Session->DestSetOptions->DestOptions);
    dest.TableName = "target";
    dest.FieldNames = {"Id", "Name"};
  }
  void TearDown() override {
    SetBatchFileDialogMaker(nullptr);
    SetSessionSaveDialogMaker(nullptr);
    CurrentSessionManager = nullptr;
    Session.reset();
    Manager.reset();
    QtTest::TearDown();
  }
  // Both callbacks return null here. The password test builds its own creator, whose second
  // callback returns a logon.
  TLogonBatchFileCreator Creator{[] { return nullptr; }, [] { return nullptr; }};
  std::unique_ptr<TSessionManager> Manager;
  std::unique_ptr<TCmdLineTestFactory> Factory = NewSessionObjectFactory<TCmdLineTestFactory>();
  std::unique_ptr<TConvertSession> Session;
};

#ifdef TABULON_CMDLINE_RUNNER
TEST_F(SessionDialogs, SavedSessionAndItsBatchFileRunFromTheCommandLine) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  // The dialog says "Created." through the prompter, then shows the script.
  prompter.Answers = {TPromptButton::Ok};
  // The expected path is the bare name typed below, with its spaces turned into "_", put in the
  // app data folder with .xlf added. The apostrophe stays.
  const std::string saved = GetAppDataDir() + "my_load's_run.xlf";
  QString description;
  std::string shownLog, shownBatch, script;
  OnModal<TSessionSaveDlg>([&](TSessionSaveDlg* d) {
    description = d->LblSessionDesc->text();
    // A bare name with spaces goes to the configuration folder, its spaces as "_".
    d->edtSessionFile->Edit->setText("my load's run");
    OnModal<TSimpleBatchFileCreateDlg>([&](TSimpleBatchFileCreateDlg* b) {
      shownLog = b->edtLogFile->FileName();
      shownBatch = b->edtBatchFile->FileName();
      EXPECT_TRUE(b->edtLogFile->Edit->isReadOnly());
      // ProgramPath is set to the built runner, so the written script can really run.
      b->GetOptions().ProgramPath = TABULON_CMDLINE_RUNNER;
      OnModal<TLogViewerForm>([&](TLogViewerForm* v) {
        script = v->memLog->toPlainText().toStdString();
        v->reject();
      });
      b->BtnOK->click();
    });
    // The batch button opens the batch dialog, whose handler is queued just above.
    d->BtnBatch->click();
  });
  // All the nested handlers run inside this call, which returns true once the session is saved.
  ASSERT_TRUE(Manager->SaveSession(*Session));
  EXPECT_EQ(description.left(14), "Save Session (");
  EXPECT_EQ(Session->FileName, saved);
  EXPECT_EQ(shownLog, GetAppDataDir() + "my_load's_run.log");
  EXPECT_EQ(shownBatch, GetAppDataDir() + "my_load's_run.sh");
  ASSERT_EQ(prompter.Asked.size(), 1u);
  // The only prompt is the creation notice with the script's path.
  EXPECT_EQ(prompter.Asked[0].Text, "File " + shownBatch + " Created.");
  const std::string expected = ExpectedScript(TABULON_CMDLINE_RUNNER, saved, shownLog);
  EXPECT_EQ(platform::rtl::ReadFileText(shownBatch), expected);
  // The viewer's text lacks the final newline that the file ends with.
  EXPECT_EQ(script + "\n", expected) << "the dialog shows the script it wrote";

  // Runs the written script through the shell; its output is discarded, and only the exit status
  // and the log are checked.
  const int status = std::system(("sh " + ShellQuote(shownBatch) + " >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // Exit status 1 means the load failed; the log still reports 8 records converted.
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the runner's table fails at two rows";
  const std::string log = platform::rtl::ReadFileText(shownLog);
  EXPECT_NE(log.find("] Total Convert Records: 8\n"), std::string::npos) << log;
}
#endif

TEST_F(SessionDialogs, NamesThatCannotBeUsedKeepTheDialogOpen) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  prompter.Answers = {TPromptButton::Ok, TPromptButton::Ok};
  bool openAfterBlank = false, openAfterBadFolder = false;
  OnModal<TSessionSaveDlg>([&](TSessionSaveDlg* d) {
    // A name of only spaces counts as no name: the prompt is answered with Ok and the dialog stays
    // open.
    d->edtSessionFile->Edit->setText("   ");
    d->BtnSave->click();
    openAfterBlank = d->isVisible();
    d->edtSessionFile->Edit->setText(QString::fromStdString(Path("no/such/folder/x")));
    d->BtnSave->click();
    openAfterBadFolder = d->isVisible();
    // .xlf is added to the typed name even though the save failed.
    EXPECT_EQ(d->edtSessionFile->FileName(), Path("no/such/folder/x.xlf")) << "the completed name is shown";
    d->BtnCancel->click();
  });
  // Cancel makes SaveSession return false.
  EXPECT_FALSE(Manager->SaveSession(*Session));
  EXPECT_TRUE(openAfterBlank);
  EXPECT_TRUE(openAfterBadFolder);
  ASSERT_EQ(prompter.Asked.size(), 2u);
  EXPECT_EQ(prompter.Asked[0].Text, "Please choose/enter Sessoin file.");
  // Only the start of the message is compared, because the rest names the file.
  EXPECT_EQ(prompter.Asked[1].Text.substr(0, 29), "Can not create Session file \"");
}

TEST_F(SessionDialogs, BatchDialogRefusesMissingNamesAndWritesNothing) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  prompter.Answers = {TPromptButton::Ok};
  const std::string session = Path("load.xlf");
  bool stillOpen = false;
  OnModal<TSimpleBatchFileCreateDlg>([&](TSimpleBatchFileCreateDlg* b) {
    EXPECT_EQ(b->windowTitle(), "Create Batch File");
    EXPECT_EQ(b->edtSessionFile->Filter, "Session File (*.xlf)|*.xlf");
    EXPECT_FALSE(b->BtnScheduleTask->isVisible()) << "no scheduler configured";
    // With the log name cleared, OK must show a prompt, keep the dialog open and write no .sh
    // file.
    b->edtLogFile->SetFileName("");
    b->BtnOK->click();
    stillOpen = b->isVisible();
    b->BtnCancel->click();
  });
  EXPECT_FALSE(Creator.ShowDialogForSession(session));
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Text, "Please enter log file name.");
  EXPECT_FALSE(platform::rtl::FileExists(Path("load.sh")));
}

TEST_F(SessionDialogs, BatchDialogPicksAnExistingSessionAndWarnsOfAPasswordThatWasNotSaved) {
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  const std::string session = Path("load.xlf");
  // A small session file that exists, so the open dialog can pick it.
  platform::rtl::WriteFileAtomic(session, "[Load]\nConvertType=MemoryToMemTable\n");
  TMysqlDBLogonOption logon;
  logon.Server = "db.example";
  logon.Port = "3306";
  logon.Username = "loader";
  logon.Password = "secret";
  // The password is known but marked not to be saved, so it must stay out of the file and the user
  // is warned.
  logon.SavePassword = false;
  TLogonBatchFileCreator creator([] { return nullptr; }, [&] { return &logon; });
  // The next path request is answered with true and the session file.
  prompter.Paths = {{true, session}};
  prompter.Answers = {TPromptButton::Ok};
  OnModal<TSimpleBatchFileCreateDlg>([&](TSimpleBatchFileCreateDlg* b) {
    // The session is one that exists: an open dialog, which asks nothing about replacing it.
    b->edtSessionFile->Button->click();
    OnModal<TLogViewerForm>([](TLogViewerForm* v) { v->reject(); });
    b->BtnOK->click();
  });
  EXPECT_TRUE(creator.ShowDialog());
  ASSERT_EQ(prompter.PathRequests.size(), 1u);
  // Picking an existing session uses an Open request, not Save, so no question about replacing it
  // comes.
  EXPECT_EQ(prompter.PathRequests[0].Kind, TFileDialogKind::Open);
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Kind, TPromptKind::Warning);
  // rfind at position 0 checks that the message starts with the creation notice followed by the
  // warning.
  EXPECT_EQ(prompter.Asked[0].Text.rfind("File " + Path("load.sh") +
                                             " Created.\n\nThe password of the logon was "
                                             "not saved",
                                         0),
            0u)
      << prompter.Asked[0].Text;
  const std::string stored = platform::rtl::ReadFileText(session);
  // The session file is read back to confirm the password text is not in it.
  EXPECT_EQ(stored.find("secret"), std::string::npos) << "an unsaved password stays out of the file";
}

} // namespace
