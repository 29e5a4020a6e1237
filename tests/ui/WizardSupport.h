#pragma once
// What the wizard tests share: the program's session factory with the workbook source and the
// table target, the wizard pages, a logon to the test MariaDB in a database of the test's own
// (the tests run side by side), the `mariadb` client to read tables and run scripts, and a
// prompter that answers plain messages itself and takes the answers to questions and file
// dialogs from the test.
#include "core/ExceptionStat.h"
#include "core/Prompter.h"
#include "database/DBLogon.h"
#include "database/StructDateFormatParser.h"
#include "database/TableDestDataViewer.h"
#include "database/TableDestOptions.h"
#include "platform/db/Connection.h"
#include "session/IDateFormatParser.h"
#include "session/RowvaneSessionObjectFactory.h"
#include "session/SessionManager.h"
#include "source/ExcelSourceOptions.h"
#include "source/FolderChoiceOptions.h"
#include "source/MysqlDateFormatParser.h"
#include "spreadsheet/readers/SpreadFormats.h"
#include "tests/ui/UiDbSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ConvertWizard.h"
#include "ui/WizardPageFactory.h"

#include <QComboBox>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ui_test {

// Messages (a single OK button) are answered with OK and kept; questions and file dialogs take
// the test's scripted answers.
class TWizardPrompter : public TScriptedPrompter {
public:
  std::vector<std::string> Messages;
  TPromptButton Ask(const TPromptRequest& request) override {
    if (request.Buttons.size() == 1 && request.Buttons[0] == TPromptButton::Ok) {
      Asked.push_back(request);
      Messages.push_back(request.Text);
      return TPromptButton::Ok;
    }
    return TScriptedPrompter::Ask(request);
  }
};

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The output of a shell command (standard output only).
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    out.append(buffer, n);
  const int rc = ::pclose(p);
  if (status) *status = rc;
  return out;
}

class WizardDbTest : public QtTest {
protected:
  void SetUp() override {
    QtTest::SetUp();
    if (!MysqlConfigured()) return;
    Side = std::make_unique<TTargetSide>();
    RegisterAllSpreadFormats();
    RegisterExcelSourceOptions();
    RegisterFolderChoiceOptions();
    RegisterTableDestOptions();
    RegisterTableDestDataViewer();
    Factory = NewSessionObjectFactory<TRowvaneSessionObjectFactory>();
    CurrentSessionObjectFactory = Factory.get();
    SavedMakers = WizardPageMakers();
    RegisterWizardPages();
    SetDateFormatParserCreator([](const std::string&) -> std::unique_ptr<IDateFormatParser> {
      return std::make_unique<TStructDateFormatParser>(new TMysqlDateFormatParser());
    });
    Manager = std::make_unique<TSessionManager>();
    CurrentSessionManager = Manager.get();
    Scope = std::make_unique<TPrompterScope>(Prompter);
    Side->Factory->GetLogon()->Logon();
    ASSERT_TRUE(Side->Factory->GetLogon()->IsConnected());
    // A database of this test's own: the tests run side by side.
    Schema = "wiz_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (Schema.size() > 60) Schema.resize(60);
    Exec("drop database if exists `" + Schema + "`");
    Exec("create database `" + Schema + "` character set utf8mb4");
    Side->Connection().SetDatabase(Schema);
  }
  void TearDown() override {
    if (Side) {
      Wizard.reset();
      Exec("drop database if exists `" + Schema + "`");
      Scope.reset();
      CurrentSessionManager = nullptr;
      Manager.reset();
      SetDateFormatParserCreator(nullptr);
      WizardPageMakers() = SavedMakers;
      TTableDestDataViewer::SetViewers(nullptr, nullptr);
      CurrentSessionObjectFactory = nullptr;
      Factory.reset();
      Side.reset();
    }
    QtTest::TearDown();
  }

  void Exec(const std::string& sql) { Side->Connection().ExecSQL(sql); }
  // The table of the sample workbook; with the outdated row of the demo when asked.
  void CreateOrders(bool outdatedRow) {
    Exec("create table orders (OrderId INT PRIMARY KEY, Customer VARCHAR(50), OrderDate DATE, Quantity INT, "
         "UnitPrice DECIMAL(10,2), Paid BOOLEAN) DEFAULT CHARSET=utf8mb4");
    if (outdatedRow) Exec("insert into orders values (1001, 'Grace Hopper (old)', '2025-12-31', 1, 0.99, 0)");
  }

  static std::string ClientCommand(const std::string& schema) {
    const test_env::MysqlServer m = test_env::ReadMysqlServer();
    std::string c =
        "mariadb --batch --skip-column-names -u " + ShellQuote(m.User) + " -p" + ShellQuote(m.Password);
    if (!m.Host.empty())
      c += " --protocol=tcp -h " + ShellQuote(m.Host) + " -P " + std::to_string(m.Port);
    else
      c += " -S " + ShellQuote(m.Socket);
    return c + " " + ShellQuote(schema);
  }
  // The rows of a table as the `mariadb` client prints them.
  std::string ClientRows(const std::string& select) {
    return RunCommand(ClientCommand(Schema) + " -e " + ShellQuote(select) + " 2>&1");
  }
  // Runs a script file through the `mariadb` client; its exit status.
  int ClientScript(const std::string& file) {
    int status = 0;
    RunCommand(ClientCommand(Schema) + " < " + ShellQuote(file) + " 2>&1", &status);
    return status;
  }

  // Runs the program on a session file into this test's database, with its settings under
  // configHome; the exit status. The run's messages go to the log file.
  int RunCommandLine(const std::string& session, const std::string& log, const std::string& configHome) {
    const test_env::MysqlServer m = test_env::ReadMysqlServer();
    std::string command = "env XDG_CONFIG_HOME=" + ShellQuote(configHome) + " " + ShellQuote(TABULON_EXE) +
                          " session=" + ShellQuote(session) + " logfile=" + ShellQuote(log) +
                          " mysql_username=" + ShellQuote(m.User) +
                          " mysql_password=" + ShellQuote(m.Password) +
                          " mysql_database=" + ShellQuote(Schema);
    command += m.Host.empty()
                   ? " mysql_server=localhost"
                   : " mysql_server=" + ShellQuote(m.Host) + " mysql_port=" + std::to_string(m.Port);
    int status = -1;
    RunCommand(command + " >/dev/null 2>&1", &status);
    return status;
  }

  static std::string SamplePath() {
    return std::string(TABULON_TEST_DATA_DIR) + "/../../samples/sample.xlsx";
  }
  static std::string ExpectedOrders() {
    FILE* f = std::fopen((std::string(TABULON_TEST_DATA_DIR) + "/wizard/sample-orders.tsv").c_str(), "r");
    std::string text;
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      text.append(buffer, n);
    std::fclose(f);
    return text;
  }

  // Picks an entry of a drop-down with the keyboard, as a user does.
  static void Choose(QComboBox* box, const QString& text) {
    const int target = box->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    box->setFocus();
    for (int guard = 0; box->currentIndex() != target && guard < 200; ++guard)
      QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(box->currentIndex(), target);
  }

  // The wizard of a conversion kind, started without waiting.
  void StartWizard(const std::string& convertType = "ExcelToTable") {
    auto options = TConvertTypeOptions::CreateFromConvertType(convertType);
    options->SourceStoreType = "File";
    Wizard = TConvertWizardFactory::NewWizard(std::move(options));
    Wizard->Start();
  }
  template <class T> T* Page(int i) { return dynamic_cast<T*>(Wizard->Pages.at(i).get()); }
  TWizardDlg* VisiblePage() {
    for (auto& p : Wizard->Pages)
      if (p->isVisible()) return p.get();
    return nullptr;
  }

  std::unique_ptr<TTargetSide> Side;
  std::unique_ptr<TRowvaneSessionObjectFactory> Factory;
  TWizardPageMakers SavedMakers;
  std::unique_ptr<TSessionManager> Manager;
  TWizardPrompter Prompter;
  std::unique_ptr<TPrompterScope> Scope;
  std::string Schema;
  std::unique_ptr<TConvertWizard> Wizard;
};

} // namespace ui_test

// While it lives, the exception reports that a window run would show are caught here instead, as
// the window run sets them up: a test checks that none is raised for what is no fault of the
// program.
struct TReportCatcher {
  std::vector<std::string> Reports;
  TReportCatcher() {
    TExceptionStat::Initialize();
    TExceptionStat::SetReportHandler([this](const std::string& m) { Reports.push_back(m); });
  }
  ~TReportCatcher() {
    TExceptionStat::SetReportHandler(nullptr);
    TExceptionStat::Finalize();
  }
  TReportCatcher(const TReportCatcher&) = delete;
  TReportCatcher& operator=(const TReportCatcher&) = delete;
};
