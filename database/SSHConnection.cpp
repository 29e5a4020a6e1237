/*
 * Opens an SSH tunnel. The client connects with the user name and password, and the server's host
 * key goes to CheckHostKey, which compares it against a per-user known-hosts file. A port
 * forwarder then listens on a local port and relays to RemotePort as seen from the gateway. Close
 * stops the forwarder before it disconnects the client, and both Open and the destructor call
 * Close, so a reopened tunnel starts from nothing.
 */
#include "database/SSHConnection.h"

#include "platform/rtl/FileUtils.h"
#include "platform/ssh/SshError.h"

using platform::ssh::HostKey;
using platform::ssh::HostKeyState;
using platform::ssh::HostKeyStore;
using platform::ssh::SshError;
using platform::ssh::SshHostKeyError;

// The known-hosts file is the file named KeyStorageFileName in the user configuration folder.
TSSHConnection::TSSHConnection() : KeyStorage(platform::rtl::GetUserConfigDir() + KeyStorageFileName) {}

TSSHConnection::~TSSHConnection() {
  Close();
}

void TSSHConnection::Open() {
  Close();
  platform::ssh::ConnectOptions options;
  options.Host = Host;
  options.Port = Port;
  options.User = UserName;
  options.Password = Password;
  options.TimeoutSeconds = 15;
  Client.Connect(options, [this](const HostKey& key) { CheckHostKey(key); });

  bool bound = false;
  // Up to three local ports are tried, and each failure moves LocalPort up by one. Example:
  // starting at 4217 with 4217 and 4218 taken, the tunnel listens on 4219 and LocalPort stays
  // 4219.
  for (int attempt = 0; attempt < 3 && !bound; ++attempt) {
    bound = Channel.Listen(LocalPort);
    if (!bound) ++LocalPort;
  }
  // When no port could be bound, the client is disconnected here, so a failed Open leaves no
  // session behind.
  if (!bound) {
    Client.Disconnect();
    throw SshError("Can not use SSH tunneling: bind listen port error.");
  }
  try {
    Channel.Start(Client, Host, RemotePort);
  } catch (...) {
    Close();
    throw;
  }
}

void TSSHConnection::Close() {
  Channel.Stop(); // the forwarding thread owns the session until it ends
  Client.Disconnect();
}

bool TSSHConnection::IsActive() const {
  return Channel.IsActive();
}

// A key already stored for host:port passes, and a changed key is refused. An unknown key passes
// only after the prompt confirms it; it is then stored, so the next connection passes without
// asking.
void TSSHConnection::CheckHostKey(const HostKey& key) {
  const std::string name = HostKeyStore::KeyName(Host, Port);
  switch (KeyStorage.Check(name, key)) {
  case HostKeyState::Known:
    return;
  case HostKeyState::Changed:
    throw SshHostKeyError("The key of SSH server " + name + " has changed (fingerprint " + key.Fingerprint +
                          "). The connection is refused; if the change is " +
                          "expected, remove the old key from " + KeyStorage.FileName() + ".");
  case HostKeyState::Unknown:
    break;
  }
  // Without a prompt, an unknown key is refused with a message that names the key file and an
  // ssh-keyscan command that adds the key.
  if (!HostKeyPrompt)
    throw SshHostKeyError("The authenticity of SSH server " + name +
                          " can not be verified: its key is not stored yet (fingerprint " + key.Fingerprint +
                          "). Log on once in the window to accept it, or add the key to " +
                          KeyStorage.FileName() + " (ssh-keyscan -p " + std::to_string(Port) + " " + Host +
                          " >> " + KeyStorage.FileName() + ", after checking its fingerprint).");
  const std::string text = "The authenticity of server can not be verified.\r\n"
                           "Fingerprint for the key received from server: " +
                           key.Fingerprint + ".\r\nKey length: " + std::to_string(key.Bits) +
                           " bits.\r\nAre you sure you want to continue connecting?";
  if (!HostKeyPrompt->ConfirmUnknownKey(text))
    throw SshHostKeyError("The key of SSH server " + name + " was not accepted.");
  KeyStorage.Add(name, key);
}
