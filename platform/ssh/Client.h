#pragma once
// One SSH session to a gateway, authenticated by user name and password. After Connect the
// session may be handed to a PortForwarder, which then is its only user until it stops.
#include <functional>
#include <string>

#include "platform/ssh/HostKeyStore.h"

struct ssh_session_struct;

namespace platform::ssh {

struct ConnectOptions {
  std::string Host;
  int Port = 22;
  std::string User;
  std::string Password;
  long TimeoutSeconds = 15;
};

class Client {
public:
  // Called with the server's key before the password is sent; throws to refuse the key.
  using HostKeyCheck = std::function<void(const HostKey&)>;

  Client() = default;
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects, lets checkHostKey judge the server key, then authenticates. Any failure leaves
  // the client disconnected and raises SshError (SshAuthError for a refused password; the
  // password never appears in a message).
  void Connect(const ConnectOptions& options, const HostKeyCheck& checkHostKey);
  void Disconnect();
  bool IsConnected() const;

  ssh_session_struct* Handle() const { return session_; }

private:
  ssh_session_struct* session_ = nullptr;
};

} // namespace platform::ssh
