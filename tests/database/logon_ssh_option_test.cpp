/*
 * Tests the SSH tunnel settings: their round trip through an INI section, the rule that the
 * password is stored enciphered and only when it is to be saved, the defaults filled on load, and
 * the copying of settings to a TSSHConnection with AssignTo and back with AssignFrom.
 */
#include "database/SSHConnectionOption.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "core/DESCipher.h"
#include "database/SSHConnection.h"
#include "logon_test_env.h"
#include "platform/rtl/IniFile.h"

using platform::rtl::IniFile;

namespace {
class SshOptionTest : public logon_test::ConfigDirTest {};
} // namespace

TEST_F(SshOptionTest, ThePasswordIsStoredEncipheredOnlyWhenItIsToBeSaved) {
  // The third case saves with an empty password: nothing is stored, so no file mode is checked.
  struct Case {
    bool save;
    std::string password;
    std::string stored;
  } cases[] = {
      {true, "gate pw", EncryptPassword("gate pw")},
      {false, "gate pw", ""},
      {true, "", ""},
  };
  for (const Case& c : cases) {
    // The name holds the save flag and the password, so each case writes a file of its own.
    const std::string file = (base_ / ("ssh" + std::to_string(c.save) + c.password + ".ini")).string();
    TSSHConnectionOption o;
    o.SSHHost = "gw";
    o.SSHPort = 2200;
    o.SSHUserName = "me";
    o.SSHSavePassword = c.save;
    o.SSHPassword = c.password;
    o.SaveToIni(file, "S");

    IniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "SSHPassword", "?"), c.stored);
    // SSHPasswordEncrypted is 1 in every case, also when no password is stored.
    EXPECT_EQ(ini.ReadString("S", "SSHPasswordEncrypted", "?"), "1");
    EXPECT_EQ(ini.ReadString("S", "SSHSavePassword", "?"), c.save ? "1" : "0");
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("gate pw"), std::string::npos) << text;
    if (!c.stored.empty()) {
      struct stat st {};
      ::stat(file.c_str(), &st);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    TSSHConnectionOption back;
    back.LoadFromIni(file, "S");
    EXPECT_EQ(back.SSHHost, "gw");
    EXPECT_EQ(back.SSHPort, 2200);
    EXPECT_EQ(back.SSHUserName, "me");
    EXPECT_EQ(back.SSHSavePassword, c.save);
    // Without SSHSavePassword the password loads back empty.
    EXPECT_EQ(back.SSHPassword, c.save ? c.password : "");
  }
}

TEST_F(SshOptionTest, LoadsDefaultsAndMovesSettingsToAndFromTheTunnel) {
  const std::string file = (base_ / "s.ini").string();
  {
    std::ofstream out(file);
    // Section [s] is read below as "S"; SSHPort and SSHSavePassword are absent, and
    // SSHPasswordEncrypted=0 has the password read as plain text.
    out << "[s]\nSSHHost=gw\nSSHPasswordEncrypted=0\nSSHPassword=plain\n";
  }
  TSSHConnectionOption o;
  o.LoadFromIni(file, "S");
  EXPECT_EQ(o.SSHPort, 22);
  EXPECT_EQ(o.SSHPassword, "plain");
  EXPECT_FALSE(o.SSHSavePassword);

  TSSHConnection t;
  o.AssignTo(t);
  EXPECT_EQ(t.Host, "gw");
  EXPECT_EQ(t.Port, 22);
  EXPECT_EQ(t.Password, "plain");
  // Changing the tunnel after AssignTo shows that AssignFrom takes the tunnel's values, not the
  // option's earlier ones.
  t.UserName = "other";
  t.Port = 2022;
  TSSHConnectionOption from;
  from.AssignFrom(t);
  EXPECT_EQ(from.SSHHost, "gw");
  EXPECT_EQ(from.SSHPort, 2022);
  EXPECT_EQ(from.SSHUserName, "other");
  EXPECT_EQ(from.SSHPassword, "plain");
}
