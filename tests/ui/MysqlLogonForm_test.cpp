// The MySQL logon dialog against the test MariaDB, directly and through the test sshd: the
// recent logons fill the next showing, the database list comes from the server, a server key
// is asked about once (and remembered), a changed key is refused, a slow server never freezes
// the dialog, and the password shows up nowhere.
#include "ui/MysqlLogonForm.h"

#include "core/AppSettings.h"
#include "core/Log.h"
#include "core/MemoryLogAppender.h"
#include "core/Prompter.h"
#include "database/DBLogon.h"
#include "database/DBLogonFactory.h"
#include "database/DBLogonOption.h"
#include "database/MysqlDBLogonOption.h"
#include "database/SSHConnection.h"
#include "platform/db/Connection.h"
#include "tests/database/logon_test_env.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/GuiRun.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <sstream>

namespace {

// Adds a memory appender to the Global logger so tests can search everything logged for passwords,
// and registers the window maker so each TDBLogon gets a MySQL logon dialog; TearDown undoes both
// in reverse order.
class LogonFormTest : public ui_test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    TLog::GetLogger("Global")->AddAppender(&log_);
    TDBLogonForm::SetMaker(MakeWindowLogonForm);
  }
  void TearDown() override {
    TDBLogonForm::SetMaker(nullptr);
    TLog::GetLogger("Global")->RemoveAppender(&log_);
    WindowTest::TearDown();
  }
  static void FillMysql(TMysqlLogonForm& f, const logon_test::MysqlServer& m, const std::string& password,
                        const std::string& database) {
    f.edServer->setText(QString::fromStdString(m.Host));
    f.edPort->setText(QString::number(m.Port));
    f.edUsername->setText(QString::fromStdString(m.User));
    f.edPassword->setText(QString::fromStdString(password));
    // The database is set as combo text, so it need not be among the listed items.
    f.cbbDatabase->setCurrentText(QString::fromStdString(database));
  }
  static void FillSsh(TMysqlLogonForm& f, const logon_test::SshServer& s) {
    // The box is ticked first, because the SSH fields are enabled only while it is checked.
    f.chkUseSSH->setChecked(true);
    f.edSSHHost->setText(QString::fromStdString(s.Host));
    f.seSSHPort->setValue(s.Port);
    f.edSSHUserName->setText(QString::fromStdString(s.User));
    f.edSSHPassword->setText(QString::fromStdString(s.Password));
  }
  // Shows the logon's dialog; Act works on it while it is open.
  static bool LogonWith(TDBLogon& logon, std::function<void(TMysqlLogonForm&)> act) {
    // The callback runs once the dialog is modal; an ASSERT in it returns only from the callback.
    OnNextModal([act](QWidget* w) {
      auto* f = qobject_cast<TMysqlLogonForm*>(w);
      ASSERT_NE(f, nullptr);
      act(*f);
      // Rejects a dialog the action left open, so Logon returns instead of waiting for a person.
      if (f->isVisible()) f->reject();
    });
    return logon.Logon();
  }
  TMemoryLogAppender log_;
};

TEST_F(LogonFormTest, FirstShowingHasTheDefaultsAndTheSshPageFollowsItsSwitch) {
  TDBLogon logon("MySQL");
  bool checked = false;
  LogonWith(logon, [&](TMysqlLogonForm& f) {
    EXPECT_EQ(f.windowTitle(), "Logon - Tabulon");
    EXPECT_EQ(f.edUsername->text(), "root");
    EXPECT_EQ(f.edServer->text(), "localhost");
    EXPECT_EQ(f.edPort->text(), "3306");
    EXPECT_EQ(f.edPassword->text(), "");
    EXPECT_EQ(f.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.edSSHPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(f.cbbDatabase->currentText(), "");
    EXPECT_TRUE(f.chkUseUnicode->isChecked());
    EXPECT_EQ(f.cbbRecentDatabases->count(), 0);
    EXPECT_EQ(f.lblConnect->text(), "Not Connected.");
    EXPECT_FALSE(f.btnHelp->isVisibleTo(&f)) << "no web service, no help page";
    EXPECT_EQ(f.seSSHPort->value(), 22);
    EXPECT_FALSE(f.edSSHHost->isEnabled());
    f.chkUseSSH->setChecked(true);
    EXPECT_TRUE(f.edSSHHost->isEnabled() && f.seSSHPort->isEnabled() && f.edSSHPassword->isEnabled());

    // Missing SSH inputs stop the attempt on the SSH page.
    TScriptedPrompter prompter;
    TPrompterScope scope(prompter);
    // One Ok answers the message about the missing password.
    prompter.Answers = {TPromptButton::Ok};
    f.edSSHHost->setText("gateway");
    f.edSSHUserName->setText("me");
    // Moving to the MySQL page first makes the later switch to the SSH page visible proof that
    // validation moved it.
    f.pgc1->setCurrentWidget(f.tsMysql);
    f.btnConnect->click();
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_EQ(prompter.Asked[0].Text, "Please input SSH Password.");
    EXPECT_EQ(f.pgc1->currentWidget(), f.tsSSH);
    EXPECT_EQ(f.lblConnect->text(), "Not Connected.") << "no attempt was made";
    checked = true;
  });
  EXPECT_TRUE(checked);
  EXPECT_FALSE(logon.IsConnected());
}

// The application object makes its logons before any window exists; the window run registers
// its dialog later, and the logon still gets it. Outside the window run there is none.
TEST_F(LogonFormTest, TheWindowRunsDialogReachesLogonsMadeBeforeIt) {
  // Without a maker, a logon made now gets no form and cannot log on.
  TDBLogonForm::SetMaker(nullptr);
  TDBLogon early("MySQL");
  EXPECT_EQ(early.LogonForm, nullptr);
  EXPECT_FALSE(early.Logon()) << "no window run, no dialog";

  bool inRun = false, shown = false;
  TGuiRunOptions options;
  options.OnStarted = [&] {
    // A zero timer defers the checks until the window run's event loop is running.
    QTimer::singleShot(0, [&] {
      inRun = TDBLogonFactory::NewLogonForm("MySQL") != nullptr;
      OnNextModal([&](QWidget* w) {
        shown = qobject_cast<TMysqlLogonForm*>(w) != nullptr;
        static_cast<QDialog*>(w)->reject();
      });
      // The early logon now shows the dialog, which the modal handler rejects, so it still returns
      // false.
      EXPECT_FALSE(early.Logon());
      // Closing every top-level window lets RunGUI return.
      for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    });
  };
  // Static so they outlive the application made by RunGUI, which keeps a reference to argc and a
  // pointer to argv.
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  app_.reset(); // the window run makes its own application
  EXPECT_EQ(RunGUI(argc, argv, options), 0);
  EXPECT_TRUE(inRun);
  EXPECT_TRUE(shown);
  ASSERT_NE(early.LogonForm, nullptr);
  // The early logon's form was bound to that logon's own option.
  EXPECT_EQ(early.LogonForm->LogonOption, early.GetLogonOption());
  EXPECT_EQ(TDBLogonFactory::NewLogonForm("MySQL"), nullptr) << "gone with the window run";
  EXPECT_EQ(TDBLogonFactory::NewLogonForm("SQLite"), nullptr);
}

TEST_F(LogonFormTest, LogsOnDirectlyAndTheRecentLogonFillsTheNextShowing) {
  NEED_MYSQL(m);
  {
    // This logon is destroyed at the brace, before the second one reads the recent logons.
    TDBLogon logon("MySQL");
    ASSERT_TRUE(LogonWith(logon, [&](TMysqlLogonForm& f) {
      FillMysql(f, m, m.Password, m.Database);
      f.btnConnect->click();
    }));
    EXPECT_TRUE(logon.IsConnected());
    EXPECT_EQ(logon.Connection->Database(), m.Database);
  }
  TDBLogon again("MySQL");
  std::string server, user, port, database, password, recent;
  int entries = 0;
  LogonWith(again, [&](TMysqlLogonForm& f) {
    server = f.edServer->text().toStdString();
    user = f.edUsername->text().toStdString();
    port = f.edPort->text().toStdString();
    database = f.cbbDatabase->currentText().toStdString();
    password = f.edPassword->text().toStdString();
    entries = f.cbbRecentDatabases->count();
    recent = f.cbbRecentDatabases->currentText().toStdString();
  });
  EXPECT_EQ(entries, 1);
  // A recent entry reads user@host:port:database.
  EXPECT_EQ(recent, m.User + "@" + m.Host + ":" + std::to_string(m.Port) + ":" + m.Database);
  EXPECT_EQ(server, m.Host);
  EXPECT_EQ(user, m.User);
  EXPECT_EQ(port, std::to_string(m.Port));
  EXPECT_EQ(database, m.Database);
  EXPECT_EQ(password, "") << "\"Save Password\" was not ticked";
  // An empty password would be found at offset zero of any log, so the check runs only for a real
  // one.
  if (!m.Password.empty()) {
    EXPECT_EQ(log_.GetText().find(m.Password), std::string::npos);
  }
}

TEST_F(LogonFormTest, TheDatabaseListComesFromTheServerAndAnEmptyChoiceGetsAUserDatabase) {
  NEED_MYSQL(m);
  TDBLogon logon("MySQL");
  std::vector<std::string> items;
  std::string picked, afterConnect;
  uint64_t generationAfterList = 0, generationAfterSecondDrop = 0;
  bool closedAfterList = false;
  LogonWith(logon, [&](TMysqlLogonForm& f) {
    FillMysql(f, m, m.Password, "");
    // The drop-down reads the database names from the server with the entered values.
    f.cbbDatabaseDropDown();
    for (int i = 0; i < f.cbbDatabase->count(); ++i)
      items.push_back(f.cbbDatabase->itemText(i).toStdString());
    picked = f.cbbDatabase->currentText().toStdString();
    // The connection opened for the list is closed again afterwards.
    closedAfterList = !logon.Connection->Connected();
    generationAfterList = logon.Connection->Generation();
    // With unchanged inputs, the same Generation shows that the connection was not touched again.
    f.cbbDatabaseDropDown(); // same text: not read again
    generationAfterSecondDrop = logon.Connection->Generation();
    // An empty database on connect must be filled with a user database, as the listing did.
    f.cbbDatabase->setCurrentText("");
    f.btnConnect->click();
    afterConnect = f.cbbDatabase->currentText().toStdString();
  });
  EXPECT_NE(std::find(items.begin(), items.end(), m.Database), items.end());
  EXPECT_NE(std::find(items.begin(), items.end(), "information_schema"), items.end());
  EXPECT_TRUE(closedAfterList);
  EXPECT_EQ(generationAfterSecondDrop, generationAfterList);
  for (const std::string& chosen : {picked, afterConnect}) {
    EXPECT_FALSE(chosen.empty());
    EXPECT_TRUE(chosen != "information_schema" && chosen != "mysql" && chosen != "performance_schema" &&
                chosen != "sys")
        << chosen;
  }
  ASSERT_TRUE(logon.IsConnected());
  EXPECT_EQ(logon.Connection->Database(), afterConnect);
}

TEST_F(LogonFormTest, AWrongPasswordShowsTheServersMessageAsPlainTextWithoutThePassword) {
  NEED_MYSQL(m);
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  prompter.Answers = {TPromptButton::Ok};
  // The wrong password holds markup and the real password, so a leak of either into the message or
  // the log would be found.
  const std::string wrong = "Wr0ng-<b>pass</b>-" + m.Password;
  TDBLogon logon("MySQL");
  std::string status;
  QColor color;
  bool stillOpen = false;
  LogonWith(logon, [&](TMysqlLogonForm& f) {
    FillMysql(f, m, wrong, m.Database);
    f.btnConnect->click();
    status = f.lblConnect->text().toStdString();
    // The status colour is read from the label's palette.
    color = f.lblConnect->palette().color(QPalette::WindowText);
    stillOpen = f.isVisible();
  });
  EXPECT_FALSE(logon.IsConnected());
  EXPECT_EQ(status, "Cannot Connect.");
  EXPECT_EQ(color, QColor(Qt::red));
  EXPECT_TRUE(stillOpen) << "the dialog stays open for another try";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is back";
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Kind, TPromptKind::Error);
  EXPECT_NE(prompter.Asked[0].Text.find("Access denied"), std::string::npos) << prompter.Asked[0].Text;
  EXPECT_EQ(prompter.Asked[0].Text.find(wrong), std::string::npos);
  EXPECT_EQ(log_.GetText().find(wrong), std::string::npos);
}

// A server that accepts the connection and then says nothing: the attempt ends with the
// connect timeout, and the dialog keeps handling events meanwhile.
TEST_F(LogonFormTest, ASilentServerNeverFreezesTheDialog) {
  // The kernel completes connections to this socket's backlog even though nothing accepts them, so
  // the client connects and then gets no greeting.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port zero lets the kernel pick a free loopback port, which getsockname then reads back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  prompter.Answers = {TPromptButton::Ok};
  TDBLogon logon("MySQL");
  // A two-second connect timeout ends the attempt well within the ten-second bound below.
  logon.Connection->SpecificOptions["ConnectionTimeout"] = "2";
  int ticks = 0;
  std::chrono::steady_clock::duration took{};
  bool closeRefused = false;
  LogonWith(logon, [&](TMysqlLogonForm& f) {
    logon_test::MysqlServer silent;
    silent.Host = "127.0.0.1";
    silent.Port = ntohs(a.sin_port);
    silent.User = "nobody";
    FillMysql(f, silent, "secret", "db");
    QTimer ticker;
    // Every 50 ms a tick is counted and, while an attempt runs, the dialog is asked to close; it
    // still being visible means the close was refused.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      ++ticks;
      if (f.IsBusy()) {
        f.reject();
        closeRefused = f.isVisible();
      }
    });
    ticker.start(50);
    auto start = std::chrono::steady_clock::now();
    f.btnConnect->click();
    took = std::chrono::steady_clock::now() - start;
  });
  ::close(listener);
  EXPECT_FALSE(logon.IsConnected());
  // More than ten ticks means the event loop ran for over half a second during the click.
  EXPECT_GT(ticks, 10) << "the window thread kept running while the server was silent";
  EXPECT_TRUE(closeRefused) << "the dialog is not closed under a running attempt";
  EXPECT_LT(took, std::chrono::seconds(10));
  ASSERT_EQ(prompter.Asked.size(), 1u);
}

TEST_F(LogonFormTest, ThroughSshAnUnknownKeyIsAskedOnceAndAChangedKeyIsRefused) {
  NEED_MYSQL(m);
  NEED_SSH(s);
  TScriptedPrompter prompter;
  TPrompterScope scope(prompter);
  // Each call makes a fresh logon and records whether it connected and the status text.
  auto connectVia = [&](bool& connected, std::string& status) {
    TDBLogon logon("MySQL");
    LogonWith(logon, [&](TMysqlLogonForm& f) {
      FillMysql(f, m, m.Password, m.Database);
      FillSsh(f, s);
      f.btnConnect->click();
      status = f.lblConnect->text().toStdString();
    });
    connected = logon.IsConnected();
    if (connected) {
      EXPECT_EQ(logon.Connection->Server(), "127.0.0.1");
      EXPECT_NE(logon.Connection->Port(), m.Port) << "through the tunnel's local end";
      EXPECT_EQ(logon.Connection->Database(), m.Database);
    }
  };
  bool connected = false;
  std::string status;
  const std::string keys = GetAppDataDir() + TSSHConnection::KeyStorageFileName;

  // "No": refused, nothing stored.
  prompter.Answers = {TPromptButton::No, TPromptButton::Ok};
  connectVia(connected, status);
  EXPECT_FALSE(connected);
  ASSERT_EQ(prompter.Asked.size(), 2u);
  EXPECT_EQ(prompter.Asked[0].Kind, TPromptKind::Confirmation);
  EXPECT_NE(prompter.Asked[0].Text.find("Fingerprint for the key received from server: SHA256:"),
            std::string::npos);
  EXPECT_EQ(prompter.Asked[0].DefaultButton, TPromptButton::No);
  EXPECT_NE(prompter.Asked[1].Text.find("was not accepted"), std::string::npos) << prompter.Asked[1].Text;
  // Refusing stores no key, so the key file does not exist.
  EXPECT_FALSE(std::ifstream(keys).good());

  // "Yes": connected through the tunnel and the key stored.
  prompter.Asked.clear();
  prompter.Answers = {TPromptButton::Yes};
  connectVia(connected, status);
  EXPECT_TRUE(connected);
  EXPECT_EQ(status, "Connected.");
  EXPECT_EQ(prompter.Asked.size(), 1u);
  EXPECT_TRUE(std::ifstream(keys).good());

  // Remembered: nobody is asked again (an unexpected question would fail the test).
  prompter.Asked.clear();
  connectVia(connected, status);
  EXPECT_TRUE(connected);
  EXPECT_TRUE(prompter.Asked.empty());

  // The next showing has the SSH page filled from the recent logon, the passwords not kept.
  {
    TDBLogon logon("MySQL");
    LogonWith(logon, [&](TMysqlLogonForm& f) {
      EXPECT_TRUE(f.chkUseSSH->isChecked());
      EXPECT_EQ(f.edSSHHost->text().toStdString(), s.Host);
      EXPECT_EQ(f.seSSHPort->value(), s.Port);
      EXPECT_EQ(f.edSSHUserName->text().toStdString(), s.User);
      EXPECT_EQ(f.edSSHPassword->text(), "");
      EXPECT_EQ(f.cbbRecentDatabases->currentText().toStdString(),
                "SSH " + m.User + "@" + s.Host + ":" + std::to_string(m.Port) + ":" + m.Database);
    });
  }

  // A changed key: refused with a message that says so, and the user is not asked to accept it.
  std::string stored;
  {
    std::ifstream in(keys);
    std::getline(in, stored);
  }
  // Keeps the host name of the stored line and writes it with another key, so the next connection
  // finds a stored key that does not match.
  const std::string name = stored.substr(0, stored.find(' '));
  std::ofstream(keys, std::ios::trunc)
      << name << " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIBadKeyBadKeyBadKeyBadKeyBadKeyBadKeyBadKey\n";
  prompter.Asked.clear();
  // Only the error is answered; a question about accepting the key would find no answer.
  prompter.Answers = {TPromptButton::Ok};
  connectVia(connected, status);
  EXPECT_FALSE(connected);
  EXPECT_EQ(status, "Cannot Connect.");
  ASSERT_EQ(prompter.Asked.size(), 1u);
  EXPECT_EQ(prompter.Asked[0].Kind, TPromptKind::Error);
  EXPECT_NE(prompter.Asked[0].Text.find("has changed"), std::string::npos) << prompter.Asked[0].Text;
  EXPECT_EQ(log_.GetText().find(s.Password), std::string::npos);
  if (!m.Password.empty()) {
    EXPECT_EQ(log_.GetText().find(m.Password), std::string::npos);
  }
}

} // namespace
