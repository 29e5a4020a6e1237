#pragma once
// The logon dialog as the logon sees it. The window run supplies the dialog (a subclass made
// by the registered maker); the command-line run has none. The dialog also answers the
// question about a server key seen for the first time.
#include <functional>
#include <memory>
#include <string>

#include "database/SSHConnection.h"

class TUniConnection;
class TDBLogonOption;

class TDBLogonForm : public TSSHHostKeyPrompt {
public:
  using Maker = std::function<std::unique_ptr<TDBLogonForm>(const std::string& dbType)>;

  ~TDBLogonForm() override = default;

  // Not owned.
  TUniConnection* Connection = nullptr;
  TSSHConnection* SSHConnection = nullptr;
  TDBLogonOption* LogonOption = nullptr;
  int Mode = 0; // 1: logon

  // Also makes the form the tunnel's judge of unknown server keys.
  virtual void SetSSHConnection(TSSHConnection* tunnel);
  virtual void SetLogonOption(TDBLogonOption* option) { LogonOption = option; }
  // Keeps the connection and fills the controls from it (recent logons, defaults).
  virtual void SetConnection(TUniConnection& connection);
  virtual void SetMode(int mode) { Mode = mode; }
  // Shows the dialog modally, or brings it to the front when it is already showing. The
  // dialog connects by itself and closes after a successful connection.
  virtual void ShowModalOrFront() = 0;

  virtual void InitControls(TUniConnection& connection) = 0;
  // Opens the SSH tunnel when the option says so, then the connection.
  virtual void DoConnect();
  // The steps of a connect attempt that a dialog fills in: checks of its inputs (false stops
  // the attempt), the moments before and after "Connecting ..." shows, a hint added to a
  // failure's message, and the transfer between its controls and the logon settings.
  virtual bool ValidateInputs() { return true; }
  virtual void BeforeConnecting() {}
  virtual void AfterConnectingShown() {}
  virtual std::string GetConnectErrorHint() { return {}; }
  virtual void OptionToControls(TDBLogonOption&) {}
  virtual void ControlsToOption(TDBLogonOption&) {}
  // After a successful connect: the logon goes first into the recent list, and its settings
  // (never a password) into the debug log.
  void RememberLogon();

  // The window run registers the maker of its dialogs; none is registered otherwise.
  static void SetMaker(Maker maker);
  static std::unique_ptr<TDBLogonForm> Make(const std::string& dbType);
};
