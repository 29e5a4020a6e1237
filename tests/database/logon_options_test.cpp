/*
 * Exercises the MySQL logon option through its round trips: settings written to an INI section and
 * read back, settings taken from command-line name=value pairs and written back as a parameter
 * string, validation that names the first empty required field, and the texts that describe the
 * option and a connection. Each test runs in the private folder of ConfigDirTest, so files named
 * by File land under base_ and go away afterwards. The INI checks read stored keys through IniFile
 * and the raw text through ReadAll, so a password must be absent both as a value and as plain
 * text.
 */
#include "database/MysqlDBLogonOption.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "core/DESCipher.h"
#include "logon_test_env.h"
#include "platform/db/Connection.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/NameValueList.h"

using platform::rtl::IniFile;

namespace {

// Reads the whole file into one string; a file that cannot be opened yields an empty string, since
// the stream then gives no characters.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns only the permission bits; if stat fails, st stays zeroed and the result is 0, so a
// missing file fails a 0600 check instead of passing it.
unsigned Mode(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mode & 0777;
}

class LogonOptionTest : public logon_test::ConfigDirTest {
protected:
  // Builds paths inside the per-test folder; the default name serves tests that need a single
  // file.
  std::string File(const char* name = "session.xlf") const { return (base_ / name).string(); }
};

} // namespace

TEST_F(LogonOptionTest, SavedPasswordsAreEncipheredOnlyWhenAskedForAndFilesWithOneArePrivate) {
  // The trailing space in "db pw " and the colon in "ssh:pw" must come back unchanged from the
  // file.
  struct Case {
    const char* name;
    bool savePassword;
    bool useSSH;
    bool sshSavePassword;
    std::string storedPassword;    // expected "Password" key
    std::string storedSSHPassword; // expected "SSHPassword" key ("-" = key absent)
    std::string loadedPassword, loadedSSHPassword;
  } cases[] = {
      {"both kept", true, true, true, EncryptPassword("db pw "), EncryptPassword("ssh:pw"), "db pw ",
       "ssh:pw"},
      {"nothing kept", false, true, false, "", "", "", ""},
      {"db kept, ssh not", true, true, false, EncryptPassword("db pw "), "", "db pw ", ""},
      {"no tunnel", true, false, true, EncryptPassword("db pw "), "-", "db pw ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One file per case, named after the case, so no case reads keys another case wrote.
    const std::string file = File((std::string(c.name) + ".xlf").c_str());
    TMysqlDBLogonOption o;
    o.Server = "db.example";
    o.Port = "3307";
    o.Username = "loader";
    o.Database = "stock";
    o.Password = "db pw ";
    o.SavePassword = c.savePassword;
    o.UseUnicode = "True";
    o.UseSSH = c.useSSH;
    o.SSHOption->SSHHost = "gw.example";
    o.SSHOption->SSHPort = 2222;
    o.SSHOption->SSHUserName = "tunnel";
    o.SSHOption->SSHPassword = "ssh:pw";
    o.SSHOption->SSHSavePassword = c.sshSavePassword;
    o.SaveToIni(file, "TargetDB");

    IniFile ini(file);
    EXPECT_EQ(ini.ReadString("TargetDB", "Password", "?"), c.storedPassword);
    // PasswordEncrypted follows SavePassword even when nothing is stored: "nothing kept" expects
    // "0".
    EXPECT_EQ(ini.ReadString("TargetDB", "PasswordEncrypted", "?"), c.savePassword ? "1" : "0");
    EXPECT_EQ(ini.ReadString("TargetDB", "SSHPassword", "-"), c.storedSSHPassword);
    EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "MySQL");
    // Tunnel keys are written only with UseSSH on; in "no tunnel" both SSHHost and SSHPassword are
    // absent.
    EXPECT_EQ(ini.ValueExists("TargetDB", "SSHHost"), c.useSSH);
    const std::string text = ReadAll(file);
    // Searching without the trailing space still catches any clear copy of the database password.
    EXPECT_EQ(text.find("db pw"), std::string::npos) << "no clear password in\n" << text;
    EXPECT_EQ(text.find("ssh:pw"), std::string::npos) << "no clear password in\n" << text;
    // The 0600 mode is required only when some password was asked to be kept.
    if (c.savePassword || c.sshSavePassword) {
      EXPECT_EQ(Mode(file), 0600u);
    }

    TMysqlDBLogonOption back;
    back.LoadFromIni(file, "TargetDB");
    EXPECT_EQ(back.Password, c.loadedPassword);
    EXPECT_EQ(back.SSHOption->SSHPassword, c.loadedSSHPassword);
    EXPECT_EQ(back.UseSSH, c.useSSH);
    // With UseSSH off nothing of the tunnel is loaded: host empty, port at its default 22,
    // SSHSavePassword false.
    EXPECT_EQ(back.SSHOption->SSHHost, c.useSSH ? "gw.example" : "");
    EXPECT_EQ(back.SSHOption->SSHPort, c.useSSH ? 2222 : 22);
    EXPECT_EQ(back.SSHOption->SSHSavePassword, c.useSSH && c.sshSavePassword);
    EXPECT_EQ(back.Server, "db.example");
    EXPECT_EQ(back.Port, "3307");
    EXPECT_EQ(back.Username, "loader");
    EXPECT_EQ(back.Database, "stock");
    EXPECT_EQ(back.UseUnicode, "True");
  }
}

TEST_F(LogonOptionTest, LoadingFillsDefaultsAndIgnoresWhatIsSwitchedOff) {
  {
    // [TargetDB] holds a password and tunnel keys whose switches are off; [Plain] holds passwords
    // stored unenciphered, their Encrypted flags at 0.
    std::ofstream out(File());
    out << "[TargetDB]\n"
           "SavePassword=0\nPassword=leftover\n"
           "UseSSH=0\nSSHHost=gw\nSSHPort=2022\n"
           "Server=db\n"
           "[Plain]\n"
           "SavePassword=1\nPasswordEncrypted=0\nPassword=plain text\n"
           "UseUnicode=1\nUseSSH=1\nSSHHost=gw\nSSHPasswordEncrypted=0\nSSHPassword=ssh plain\n";
  }
  TMysqlDBLogonOption o;
  // Asked for as "targetdb", yet Server comes back "db", so the section is found regardless of
  // case.
  o.LoadFromIni(File(), "targetdb");
  // SavePassword=0 makes "leftover" be ignored, and UseSSH=0 leaves SSHHost empty despite
  // SSHHost=gw.
  EXPECT_EQ(o.Password, "");
  EXPECT_FALSE(o.PasswordEncrypted);
  EXPECT_FALSE(o.UseSSH);
  EXPECT_EQ(o.SSHOption->SSHHost, "");
  EXPECT_EQ(o.Server, "db");
  // Keys absent from the section take defaults: Port "3306", UseUnicode "False".
  EXPECT_EQ(o.Port, "3306");
  EXPECT_EQ(o.UseUnicode, "False");

  // Server, absent from [Plain], goes back to empty instead of keeping "db", so a load resets
  // every field it does not find.
  o.LoadFromIni(File(), "Plain");
  EXPECT_EQ(o.Password, "plain text");
  EXPECT_EQ(o.UseUnicode, "True");
  EXPECT_TRUE(o.UseSSH);
  EXPECT_EQ(o.SSHOption->SSHHost, "gw");
  // SSHPort is absent from [Plain], so it is 22 here, not 2022 from the earlier section.
  EXPECT_EQ(o.SSHOption->SSHPort, 22);
  EXPECT_EQ(o.SSHOption->SSHPassword, "ssh plain");
  EXPECT_EQ(o.Server, "");
}

TEST_F(LogonOptionTest, CommandLineParametersLongNamesFirstThenShortOnes) {
  // Case one: long mysql_ names win and values are trimmed (" db1 " gives "db1"), inner spaces
  // stay, "TRUE" comes back lowercased. Case two: an empty mysql_server falls back to server, and
  // a port that is no number is kept as text. Case three: with no logon keys every field is empty.
  struct Case {
    TNameValueList params;
    std::string server, port, user, password, database, unicode;
  } cases[] = {
      {{"mysql_server= db1 ", "server=db2", "mysql_port=3307", "mysql_username=u", "mysql_password=p w",
        "mysql_database=d", "mysql_unicode=TRUE"},
       "db1",
       "3307",
       "u",
       "p w",
       "d",
       "true"},
      {{"mysql_server=", "server= db2", "port=x", "username=u2", "password=p2", "database=d2",
        "unicode=False"},
       "db2",
       "x",
       "u2",
       "p2",
       "d2",
       "false"},
      {{"session=a.xlf"}, "", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    TMysqlDBLogonOption o;
    // Set beforehand to show that loading from the command line never switches these off.
    o.UseSSH = true;
    o.SavePassword = true;
    o.LoadFromCmdLineParams(c.params);
    EXPECT_EQ(o.Server, c.server);
    EXPECT_EQ(o.Port, c.port);
    EXPECT_EQ(o.Username, c.user);
    EXPECT_EQ(o.Password, c.password);
    EXPECT_EQ(o.Database, c.database);
    EXPECT_EQ(o.UseUnicode, c.unicode);
    EXPECT_TRUE(o.UseSSH && o.SavePassword) << "the command line leaves these alone";
  }
  TMysqlDBLogonOption o;
  o.LoadFromCmdLineParams(cases[1].params);
  EXPECT_EQ(o.PortNumber(), 3306) << "a port that is no number connects to 3306";
  // The parameter string uses long names only, each pair led by a space and its value in double
  // quotes, in the order user, password, server, database, port, unicode.
  EXPECT_EQ(o.GetCmdLineParams(), " mysql_username=\"u2\" mysql_password=\"p2\" mysql_server=\"db2\""
                                  " mysql_database=\"d2\" mysql_port=\"x\" mysql_unicode=\"false\"");
}

TEST_F(LogonOptionTest, ValidateNamesTheFirstMissingSetting) {
  // Each row fills one more required field; the order of checks is Username, Password, Server,
  // Port, and Database is never required.
  struct Case {
    std::string user, password, server, port, message;
  } cases[] = {
      {"", "", "", "", "Please enter Username."},
      {"u", "", "", "", "Please enter Password."},
      {"u", "p", "", "", "Please enter Server (hostname or ip)."},
      {"u", "p", "s", "", "Please enter Port."},
      {"u", "p", "s", "1", ""},
  };
  for (const Case& c : cases) {
    TMysqlDBLogonOption o;
    o.Username = c.user;
    o.Password = c.password;
    o.Server = c.server;
    o.Port = c.port;
    // Validate returns true exactly when ErrorMessage stays empty.
    EXPECT_EQ(o.Validate(), c.message.empty()) << c.message;
    EXPECT_EQ(o.ErrorMessage, c.message);
  }
}

TEST_F(LogonOptionTest, DescriptionsOfTheOptionAndOfItsConnection) {
  TMysqlDBLogonOption o;
  EXPECT_EQ(o.GetTypeName(), "MySQL");
  // UseSSH prints as 0, or -1 when true; UseUnicode prints as its text, empty by default.
  EXPECT_EQ(o.GetDescription(), "DBType: MySQL, UseSSH: 0, UseUnicode: ");
  o.UseUnicode = "True";
  o.UseSSH = true;
  EXPECT_EQ(o.GetDescription(), "DBType: MySQL, UseSSH: -1, UseUnicode: True");

  // The text is user@server:port:database, dropping ":port" when it is 0 and ":database" when
  // empty; a server alone has no "@", while a user without a server still ends with "@".
  struct Case {
    std::string user, server;
    int port;
    std::string database, text;
  } cases[] = {
      {"u", "db", 3306, "stock", "u@db:3306:stock"},
      {"", "db", 0, "", "db"},
      {"u", "", 0, "", "u@"},
      {"u", "db", 3307, "", "u@db:3307"},
      {"", "", 0, "", ""},
  };
  o.UseSSH = false;
  for (const Case& c : cases) {
    TUniConnection conn;
    conn.SetUsername(c.user);
    conn.SetServer(c.server);
    conn.SetPort(c.port);
    conn.SetDatabase(c.database);
    EXPECT_EQ(o.GetConnectionDescription(conn), c.text);
  }
  // With UseSSH on, the empty connection is ignored: the text comes from the option's Username,
  // Port and Database with the SSH host, after "SSH ".
  o.UseSSH = true;
  o.Username = "u";
  o.Port = "3306";
  o.Database = "stock";
  o.SSHOption->SSHHost = "gw";
  TUniConnection conn;
  EXPECT_EQ(o.GetConnectionDescription(conn), "SSH u@gw:3306:stock");
}
