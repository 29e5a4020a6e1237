/*
 * Tests the database logon against a MySQL test server and, where one is set up, an SSH gateway.
 * It covers logging on from command-line parameters and from a saved logon section, keeping a
 * wrong password out of errors and the log, tunnelling through SSH, and building the logon parts
 * by database kind. The fixture attaches an in-memory appender to the global logger so everything
 * logged can be searched. WriteSection saves a MySQL logon section to a file. Dialog stands in for
 * the logon window, recording that it was shown and accepting any host key.
 */
#include "database/DBLogon.h"

#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/Logger.h"
#include "core/MemoryLogAppender.h"
#include "database/DBLogonFactory.h"
#include "database/DBLogonForm.h"
#include "database/DBObjectFactory.h"
#include "database/MysqlDBLogonOption.h"
#include "database/SSHConnection.h"
#include "logon_test_env.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtl/NameValueList.h"
#include "platform/ssh/SshError.h"

namespace {

// Answers the first column of the first row as text, or <no row> when the query returns nothing.
std::string QueryText(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string("<no row>") : q.Fields(0).AsString();
}

// Builds the command-line parameters for a MySQL logon; the password is passed separately so a
// test can give a wrong one.
TNameValueList Params(const logon_test::MysqlServer& m, const std::string& password) {
  return TNameValueList{"session=x.xlf",
                        "mysql_server=" + m.Host,
                        "mysql_port=" + std::to_string(m.Port),
                        "mysql_username=" + m.User,
                        "mysql_password=" + password,
                        "mysql_database=" + m.Database};
}

class MysqlLogonTest : public logon_test::ConfigDirTest {
protected:
  void SetUp() override {
    ConfigDirTest::SetUp();
    // Added in SetUp and removed in TearDown, so the fixture's appender is never left on the
    // global logger after the test.
    TLog::GetLogger("Global")->AddAppender(&log_);
  }
  void TearDown() override {
    TLog::GetLogger("Global")->RemoveAppender(&log_);
    ConfigDirTest::TearDown();
  }
  // Writes a logon section as the batch-file maker would.
  std::string WriteSection(const logon_test::MysqlServer& m, const std::string& password,
                           const logon_test::SshServer* ssh = nullptr, const std::string& sshPassword = "") {
    const std::string file = (base_ / "run.xlf").string();
    TMysqlDBLogonOption o;
    o.Server = m.Host;
    o.Port = std::to_string(m.Port);
    o.Username = m.User;
    o.Password = password;
    // The password is saved with the section; the test later reads it back from the logon option.
    o.SavePassword = true;
    o.Database = m.Database;
    o.UseUnicode = "True";
    if (ssh) {
      o.UseSSH = true;
      o.SSHOption->SSHHost = ssh->Host;
      o.SSHOption->SSHPort = ssh->Port;
      o.SSHOption->SSHUserName = ssh->User;
      o.SSHOption->SSHPassword = sshPassword;
      o.SSHOption->SSHSavePassword = true;
    }
    // Written under TargetDB, the section name the tests pass to LogonViaIni.
    o.SaveToIni(file, "TargetDB");
    return file;
  }
  TMemoryLogAppender log_;
};

class Dialog : public TDBLogonForm {
public:
  bool shown = false;
  // Records the show instead of opening a window; the other two overrides do nothing and accept
  // any key.
  void ShowModalOrFront() override { shown = true; }
  void InitControls(TUniConnection&) override {}
  bool ConfirmUnknownKey(const std::string&) override { return true; }
};

} // namespace

TEST_F(MysqlLogonTest, LogsOnFromParametersAndFromALogonSection) {
  NEED_MYSQL(m);
  {
    TDBLogon logon("MySQL");
    ASSERT_TRUE(logon.LogonViaCmd(Params(m, m.Password)));
    EXPECT_TRUE(logon.IsConnected());
    EXPECT_EQ(QueryText(*logon.Connection, "select database()"), m.Database);
    // The packet limit is raised (the test user may) and the connection opened afresh for it.
    EXPECT_GE(std::stoll(QueryText(*logon.Connection, "select @@max_allowed_packet")),
              TMysqlDBLogonOption::MaxAllowedPacket);
    // Generation counts opens and closes: open, close for the packet limit, open again, giving 3.
    EXPECT_EQ(logon.Connection->Generation(), 3u) << "opened, closed and opened again, once";
    EXPECT_EQ(logon.GetConnectionDescription(),
              m.User + "@" + m.Host + ":" + std::to_string(m.Port) + ":" + m.Database);
    logon.SelectDatabase("information_schema");
    EXPECT_EQ(QueryText(*logon.Connection, "select database()"), "information_schema");
    logon.Logoff();
    EXPECT_FALSE(logon.IsConnected());
  }
  const std::string file = WriteSection(m, m.Password);
  TDBLogon logon("MySQL");
  ASSERT_TRUE(logon.LogonViaIni(file, "TargetDB"));
  // current_user answers user@host, so only the prefix is compared.
  EXPECT_EQ(QueryText(*logon.Connection, "select current_user()").rfind(m.User + "@", 0), 0u);
  EXPECT_EQ(logon.GetLogonOption()->Password, m.Password);
  // The limit is already high enough now: nothing to set, the connection is still reopened.
  EXPECT_EQ(logon.Connection->Generation(), 3u);
  // Nothing logged may contain the password.
  EXPECT_EQ(log_.GetText().find(m.Password), std::string::npos);
}

TEST_F(MysqlLogonTest, AWrongPasswordFailsWithTheLogonErrorAndNeverShowsIt) {
  NEED_MYSQL(m);
  const std::string wrong = "Wrong-" + m.Password + "-x";
  {
    TDBLogon logon("MySQL");
    try {
      logon.LogonViaCmd(Params(m, wrong));
      FAIL() << "logged on with a wrong password";
    } catch (const EDBLogonError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("Can not via cmd login database " + m.Database + ". ", 0), 0u) << text;
      // Text follows the fixed prefix: the reason for the failure.
      EXPECT_GT(text.size(), ("Can not via cmd login database " + m.Database + ". ").size());
      EXPECT_EQ(text.find(wrong), std::string::npos) << text;
    }
    EXPECT_FALSE(logon.IsConnected());
  }
  TDBLogon logon("MySQL");
  try {
    logon.LogonViaIni(WriteSection(m, wrong), "TargetDB");
    FAIL() << "logged on with a wrong password";
  } catch (const EDBLogonError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("Can not via ini login database " + m.Database + ". ", 0), 0u) << text;
    EXPECT_EQ(text.find(wrong), std::string::npos) << text;
  }
  EXPECT_EQ(log_.GetText().find(wrong), std::string::npos);
}

TEST_F(MysqlLogonTest, ALogonSectionWithSshGoesThroughTheTunnel) {
  NEED_MYSQL(m);
  NEED_SSH(s);
  // The command-line run accepts only a server key stored before, as the window run does.
  {
    TSSHConnection trust;
    trust.Host = s.Host;
    trust.Port = s.Port;
    trust.UserName = s.User;
    trust.Password = s.Password;
    Dialog yes;
    trust.SetHostKeyPrompt(&yes);
    trust.RemotePort = m.Port;
    trust.LocalPort = 4217 + 97; // out of the way of the logon's own tunnel below
    // Opening once with the accepting dialog stores the gateway's key, which the section logon
    // below then finds.
    trust.Open();
    trust.Close();
  }
  TDBLogon logon("MySQL");
  ASSERT_TRUE(logon.LogonViaIni(WriteSection(m, m.Password, &s, s.Password), "TargetDB"));
  // Through the tunnel the connection points at the local end, while the option keeps the real
  // server and port.
  EXPECT_EQ(logon.Connection->Server(), "127.0.0.1");
  EXPECT_EQ(logon.Connection->Port(), logon.SSHConnection->LocalPort);
  EXPECT_GE(logon.SSHConnection->LocalPort, TSSHConnection::FirstLocalPort);
  EXPECT_TRUE(logon.SSHConnection->IsActive());
  auto* option = static_cast<TMysqlDBLogonOption*>(logon.GetLogonOption());
  EXPECT_EQ(option->Server, m.Host);
  EXPECT_EQ(option->Port, std::to_string(m.Port));
  EXPECT_EQ(QueryText(*logon.Connection, "select database()"), m.Database);
  // The description names the SSH host with the MySQL port and database.
  EXPECT_EQ(logon.GetConnectionDescription(),
            "SSH " + m.User + "@" + s.Host + ":" + std::to_string(m.Port) + ":" + m.Database);

  // The command line never opens a tunnel, even with UseSSH left over from the section.
  logon.Logoff();
  EXPECT_FALSE(logon.SSHConnection->IsActive());
  ASSERT_TRUE(logon.LogonViaCmd(Params(m, m.Password)));
  // UseSSH stays set on the option, yet the command-line logon connects straight to the MySQL
  // port.
  EXPECT_TRUE(option->UseSSH);
  EXPECT_FALSE(logon.SSHConnection->IsActive());
  EXPECT_EQ(logon.Connection->Port(), m.Port);
  logon.Logoff();

  // A gateway that refuses the logon.
  TDBLogon refused("MySQL");
  try {
    refused.LogonViaIni(WriteSection(m, m.Password, &s, "wrong-" + s.Password), "TargetDB");
    FAIL() << "the gateway let a wrong password in";
  } catch (const EDBLogonError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("Can not via ini login database " + m.Database + ". At SSH connect: ", 0), 0u)
        << text;
    EXPECT_EQ(text.find("wrong-" + s.Password), std::string::npos) << text;
  }
  EXPECT_FALSE(refused.IsConnected());

  // A gateway that cannot reach the MySQL port (nothing listens there): said so, not as a lost
  // handshake of the client.
  logon_test::MysqlServer closed = m;
  closed.Port = 9; // discard: nothing listens on it here
  TDBLogon unreachable("MySQL");
  try {
    unreachable.LogonViaIni(WriteSection(closed, m.Password, &s, s.Password), "TargetDB");
    FAIL() << "a logon through a tunnel to a closed port succeeded";
  } catch (const EDBLogonError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("The SSH server " + s.Host + ":" + std::to_string(s.Port) + " could not reach " +
                        s.Host + ":9"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("handshake"), std::string::npos) << text;
  }
  EXPECT_FALSE(unreachable.IsConnected());
}

TEST_F(MysqlLogonTest, TheFactoryMakesTheLogonPartsByKind) {
  TDBLogon mysql("MySQL");
  EXPECT_EQ(mysql.Provider, "TMySQLUniProvider");
  EXPECT_EQ(mysql.Connection->ProviderName(), "MySQL");
  EXPECT_FALSE(mysql.Connection->LoginPrompt);
  EXPECT_NE(dynamic_cast<TMysqlDBLogonOption*>(mysql.GetLogonOption()), nullptr);
  EXPECT_EQ(mysql.LogonForm, nullptr) << "no dialog without a window run";
  // With no form to show, Logon answers false.
  EXPECT_FALSE(mysql.Logon());

  EXPECT_EQ(TDBLogonFactory::NewLogonOption("SQLite"), nullptr);
  EXPECT_EQ(TDBLogon::CreateProvider("Azure SQL"), "TSQLServerUniProvider");
  // The kind names are matched as written, so lowercase mysql gets no provider.
  EXPECT_EQ(TDBLogon::CreateProvider("mysql"), "");

  TDBLogon other("SQLite");
  EXPECT_EQ(other.GetLogonOption(), nullptr);
  other.SelectDatabase("elsewhere");
  // The call does nothing here, so the database name stays empty.
  EXPECT_EQ(other.Connection->Database(), "") << "only a MySQL connection switches databases";
  EXPECT_THROW(other.LogonViaCmd(TNameValueList{}), EDBLogonError);

  // The window run registers its dialog; the logon shows it and wires the tunnel to it.
  Dialog* made = nullptr;
  // Called with the kind for each new logon; keeping a pointer to the Dialog lets the test see how
  // the logon wires it.
  TDBLogonForm::SetMaker([&](const std::string& kind) -> std::unique_ptr<TDBLogonForm> {
    auto d = std::make_unique<Dialog>();
    made = d.get();
    EXPECT_EQ(kind, "MySQL");
    return d;
  });
  {
    TDBLogon withForm("MySQL");
    ASSERT_EQ(withForm.LogonForm.get(), made);
    EXPECT_EQ(made->SSHConnection, withForm.SSHConnection.get());
    EXPECT_EQ(made->LogonOption, withForm.GetLogonOption());
    EXPECT_FALSE(withForm.Logon());
    EXPECT_TRUE(made->shown);
    // Logon shows the form in mode 1 and hands it the connection.
    EXPECT_EQ(made->Mode, 1);
    EXPECT_EQ(made->Connection, withForm.Connection.get());
  }
  // Cleared, so later logons get no dialog.
  TDBLogonForm::SetMaker(nullptr);

  // The database object factory's objects share the logon's connection.
  TDBObjectFactory factory("MySQL");
  ASSERT_NE(factory.GetLogon(), nullptr);
  // The factory's connection is the one its logon holds.
  EXPECT_EQ(factory.GetConnection(), factory.GetLogon()->Connection.get());
  EXPECT_NE(factory.GetDictionary(), nullptr);
  auto option = TDBObjectFactory::NewLogonOption("MySQL");
  EXPECT_NE(dynamic_cast<TMysqlDBLogonOption*>(option.get()), nullptr);
}
