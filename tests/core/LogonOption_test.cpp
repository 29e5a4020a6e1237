/*
 * Checks how TLogonOption keeps a connection password in an ini section. SaveToIni writes the
 * SavePassword and PasswordEncrypted flags, and writes the password enciphered only when saving is
 * asked for. It creates the file with owner-only permissions. LoadFromIni reads the section in any
 * letter case, deciphers an enciphered password and sets PasswordEncrypted from the file. The
 * subclass stubs the abstract members so the base class can be exercised directly.
 */
#include "core/LogonOption.h"

#include "TempConfig.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class TTestLogonOption : public TLogonOption {
public:
  bool Validate() override { return true; }
  std::string GetTypeName() override { return "Test"; }
  void LoadFromCmdLineParams(const TNameValueList&) override {}
  std::string GetCmdLineParams() override { return std::string(); }
};

TEST(LogonOption, SavesPasswordEncipheredOnlyWhenAsked) {
  TempConfig tmp;
  std::string file = tmp.Scratch() + "s.xlf";
  TTestLogonOption o;
  o.Password = "secret";
  o.SavePassword = true;
  o.SaveToIni(file, "TargetDB");
  EXPECT_EQ(platform::rtl::ReadFileText(file),
            "[TargetDB]\nSavePassword=1\nPasswordEncrypted=1\nPassword=243864BD65A01DB0\n");
  EXPECT_FALSE(o.PasswordEncrypted) << "saving does not touch the field";
  struct stat st {};
  ::stat(file.c_str(), &st);
  // Mode 0600 leaves the file with the stored password readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TTestLogonOption back;
  back.LoadFromIni(file, "targetdb");
  EXPECT_EQ(back.Password, "secret");
  EXPECT_TRUE(back.SavePassword);
  EXPECT_TRUE(back.PasswordEncrypted);

  // Without SavePassword, both flags are written as 0 and the password is written empty.
  o.SavePassword = false;
  o.SaveToIni(file, "TargetDB");
  EXPECT_EQ(platform::rtl::ReadFileText(file),
            "[TargetDB]\nSavePassword=0\nPasswordEncrypted=0\nPassword=\n");
}

TEST(LogonOption, LoadsEachStoredCombination) {
  TempConfig tmp;
  struct Case {
    const char* section;
    const char* password;
    bool encrypted;
  } cases[] = {
      {"SavePassword=0\nPassword=243864BD65A01DB0\nPasswordEncrypted=1\n", "", false},
      {"SavePassword=1\nPasswordEncrypted=0\nPassword=plain text\n", "plain text", false},
      {"SavePassword=1\nPasswordEncrypted=1\nPassword=\n", "", true},
      {"SavePassword=1\nPasswordEncrypted=1\nPassword=24ef8931f55be654\n", "secret", true},
      {"", "", false},
  };
  // Each case starts from "stale" to show that loading replaces the password every time. With
  // SavePassword=0 or no keys, the result is empty, and lower-case hex deciphers like upper-case.
  for (const auto& c : cases) {
    std::string file = tmp.Scratch() + "l.ini";
    platform::rtl::WriteFileAtomic(file, std::string("[L]\n") + c.section);
    TTestLogonOption o;
    o.Password = "stale";
    o.LoadFromIni(file, "L");
    EXPECT_EQ(o.Password, c.password) << c.section;
    EXPECT_EQ(o.PasswordEncrypted, c.encrypted) << c.section;
  }
  platform::rtl::WriteFileAtomic(tmp.Scratch() + "bad.ini",
                                 "[L]\nSavePassword=1\nPasswordEncrypted=1\nPassword=XYZ1\n");
  TTestLogonOption o;
  // A stored value with non-hex characters makes decryption throw, and LoadFromIni lets that
  // exception through.
  EXPECT_THROW(o.LoadFromIni(tmp.Scratch() + "bad.ini", "L"), Exception);
}

} // namespace
