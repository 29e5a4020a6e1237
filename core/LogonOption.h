#pragma once
// Base of every logon-settings object: the password and its two flags, kept in one section of
// an INI file with the password enciphered. Subclasses add their own keys in the same section
// and call these LoadFromIni and SaveToIni.
#include "platform/rtl/NameValueList.h"

#include <string>

class TLogonOption {
public:
  virtual ~TLogonOption() = default;

  std::string Password;           // plain while in memory
  bool SavePassword = false;      // the user wants the password kept in files
  bool PasswordEncrypted = false; // as read: the stored password is enciphered
  std::string ErrorMessage;       // why the last Validate failed

  virtual bool Validate() = 0;
  // Reads SavePassword; when set, PasswordEncrypted and Password (deciphered when enciphered
  // and not empty); otherwise clears both. A damaged stored password raises
  // "Error: not a Hex String".
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  // Writes SavePassword, PasswordEncrypted and Password (enciphered, or empty when the
  // password is not to be kept). The file is given mode 0600 because it may hold a password.
  virtual void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string GetTypeName() = 0;
  virtual void LoadFromCmdLineParams(const TNameValueList& params) = 0;
  virtual std::string GetCmdLineParams() = 0;
  virtual std::string GetDescription() { return std::string(); }
};
