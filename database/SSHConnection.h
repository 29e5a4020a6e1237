#pragma once
// The SSH tunnel in front of a database connection: an SSH session to the gateway and a local
// port on 127.0.0.1 whose connections the gateway forwards to the database port.
#include <string>

#include "platform/ssh/Client.h"
#include "platform/ssh/HostKeyStore.h"
#include "platform/ssh/PortForwarder.h"

// Asks the user whether to trust a server key seen for the first time. The window run's
// logon dialog implements it; without one (the command-line run) only stored keys pass.
class TSSHHostKeyPrompt {
public:
  virtual ~TSSHHostKeyPrompt() = default;
  // Text is the whole question; true when the user accepts the key.
  virtual bool ConfirmUnknownKey(const std::string& text) = 0;
};

class TSSHConnection {
public:
  // Accepted server keys are kept in the per-user folder, in the file named here.
  static constexpr const char* KeyStorageFileName = "ssh_known_hosts";
  static constexpr int FirstLocalPort = 4217;

  TSSHConnection();
  ~TSSHConnection();
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  std::string Host;
  int Port = 22;
  std::string UserName;
  std::string AuthenticationKind = "Password";
  std::string Password;
  // Raised by one after each port that cannot be bound, and kept raised for the next Open.
  int LocalPort = FirstLocalPort;
  int RemotePort = 0;

  // Connects to Host:Port, checks the server key, logs on and forwards a local port (up to
  // three tries from LocalPort) to Host:RemotePort as seen from the gateway. Set RemotePort
  // first.
  void Open();
  void Close();
  bool IsActive() const;
  // Why the SSH server could not open the forwarded channel to Host:RemotePort; empty when it
  // could (or nothing was tried).
  std::string ForwardFailure() const { return Channel.ChannelFailure(); }

  // Not owned; none refuses every key that is not stored yet.
  void SetHostKeyPrompt(TSSHHostKeyPrompt* prompt) { HostKeyPrompt = prompt; }
  const std::string& KeyStorageFile() const { return KeyStorage.FileName(); }

private:
  void CheckHostKey(const platform::ssh::HostKey& key);

  platform::ssh::Client Client;
  platform::ssh::PortForwarder Channel;
  platform::ssh::HostKeyStore KeyStorage;
  TSSHHostKeyPrompt* HostKeyPrompt = nullptr;
};
