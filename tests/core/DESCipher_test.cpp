/*
 * Pins the password cipher. EncryptPassword turns text into upper-case hex of DES blocks keyed
 * from a pass phrase, and DecryptPassword reverses it. The phrase is the built-in one unless the
 * PasswordPassPhrase setting holds a non-empty value. The block function is checked against the
 * standard's test vector, and the helpers for key text, hex pairs, key padding and partial blocks
 * are checked directly.
 */
#include "core/DESCipher.h"

#include "TempConfig.h"
#include "core/AppSettings.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

TEST(DESCipher, StoredFormsOfKnownPasswordsAndRoundTrips) {
  TempConfig tmp; // no conf.ini: the built-in pass phrase
  struct Case {
    const char* plain;
    const char* stored;
  } cases[] = {{"secret", "243864BD65A01DB0"},
               {"password", "66032011B26CBB33"},
               {"password1", "662701BFCC4433A64B33F9EBC960CF07"},
               {"", ""}};
  // Each 8-byte block gives 16 hex digits, so "password" fills one block and "password1" needs
  // two. Empty text gives empty output.
  for (const auto& c : cases) {
    EXPECT_EQ(EncryptPassword(c.plain), c.stored) << c.plain;
    EXPECT_EQ(DecryptPassword(c.stored), c.plain);
  }
  EXPECT_EQ(DecryptPassword("66032011b26cbb33"), "password") << "lower-case digits read alike";
  // Decryption reads only whole hex pairs and whole blocks, so a trailing odd digit is dropped.
  EXPECT_EQ(DecryptPassword("66CFDA31E5EE631C1"), "password") << "a last single digit is ignored";
  for (const char* p : {"trailing  ", "\xC3\xA9t\xC3\xA9", "exactly8", "a;b=c\"d'e"})
    EXPECT_EQ(DecryptPassword(EncryptPassword(p)), p);
  EXPECT_EQ(EncryptPassword("exactly8").size(), 16u);
  EXPECT_EQ(EncryptPassword("exactly9!").size(), 32u);
}

TEST(DESCipher, ErrorTexts) {
  TempConfig tmp;
  try {
    // A NUL byte at the end of the text is refused; a non-hex character in a stored form fails
    // decryption in the same way.
    EncryptPassword(std::string("ab\0", 3));
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
  try {
    DecryptPassword("66871981G26ETO94");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Error: not a Hex String");
  }
}

TEST(DESCipher, BlockCipherIsStandardDes) {
  // The classic worked example of the standard: key 133457799BBCDFF1, plain 0123456789ABCDEF.
  std::string key("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8);
  std::string plain("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
  std::string cipher("\x85\xE8\x13\x54\x0F\x0A\xB4\x05", 8);
  EXPECT_EQ(DESCryptBlock(0, plain, key), cipher);
  EXPECT_EQ(DESCryptBlock(1, cipher, key), plain);
  EXPECT_EQ(MakeKeyText("80716").size(), 32u);
  EXPECT_EQ(HexPairToByte("aF"), 0xAF);
  EXPECT_EQ(DESEncryptString("x", "short"), DESEncryptString(std::string("x"), std::string("short\0\0\0", 8)))
      << "a short key is filled up with bytes 0";
  EXPECT_EQ(DESDecryptString(DESEncryptString("abc", "k") + "xyz", "k"), "abc")
      << "an incomplete block is ignored";
}

TEST(DESCipher, PassPhraseIsASetting) {
  TempConfig tmp;
  std::string stored = EncryptPassword("secret");
  WriteAppSetting("PasswordPassPhrase", "another phrase");
  // Changing the phrase changes the stored form, so a stored password reads back only under the
  // phrase it was stored with.
  EXPECT_NE(EncryptPassword("secret"), stored);
  EXPECT_EQ(DecryptPassword(EncryptPassword("secret")), "secret");
  WriteAppSetting("PasswordPassPhrase", "");
  EXPECT_EQ(EncryptPassword("secret"), "243864BD65A01DB0") << "empty means the built-in phrase";
}
