#pragma once
// One database logon: the connection of one database kind with everything needed to open it
// (the SSH tunnel, the logon dialog when there is one, the logon settings).
#include <memory>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/NameValueList.h"

class TUniConnection;
class TSSHConnection;
class TDBLogonForm;
class TDBLogonOption;

// A logon from an INI section or from the command line that could not connect; the message
// says why and never holds a password.
class EDBLogonError : public Exception {
public:
  using Exception::Exception;
};

class TDBLogon {
public:
  explicit TDBLogon(const std::string& dbType);
  ~TDBLogon();
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  std::string DBType;
  // Name of the data-access provider of the kind; empty for a kind without one.
  std::string Provider;
  std::unique_ptr<TSSHConnection> SSHConnection;
  std::unique_ptr<TDBLogonForm> LogonForm;     // none in the command-line run
  std::unique_ptr<TDBLogonOption> LogonOption; // none for a kind without one
  std::unique_ptr<TUniConnection> Connection;

  TDBLogonOption* GetLogonOption() const { return LogonOption.get(); }
  // Raise EDBLogonError when the connection (or the tunnel) cannot be opened. Overrides, when
  // given, are command-line parameters: each logon setting they give takes the place of the
  // section's.
  bool LogonViaIni(const std::string& fileName, const std::string& section,
                   const TNameValueList* overrides = nullptr);
  bool LogonViaCmd(const TNameValueList& params);
  // Through the dialog; false when there is none or the user gave up.
  bool Logon();
  void Logoff();
  bool IsConnected() const;
  void SelectDatabase(const std::string& schema);
  std::string GetConnectionDescription() const;

  static std::string CreateProvider(const std::string& dbType);
};
