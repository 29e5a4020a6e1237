#pragma once
// A file of the server keys that the user accepted, one line per key:
//   [host]:port <key type> <base64 of the public key blob>
// The key name always carries the port so that two servers behind one address stay apart; a
// line that names the host alone stands for its port 22, as OpenSSH's known_hosts lines and
// ssh-keyscan do, so that a host without a window can be given the key that ssh-keyscan prints.
// Lines starting with "#" are comments.
#include <string>
#include <vector>

namespace platform::ssh {

// A server's public key as received during the handshake.
struct HostKey {
  std::string Type;        // "ssh-ed25519", "ssh-rsa", ...
  std::string Base64;      // the public key blob
  std::string Fingerprint; // "SHA256:..."
  int Bits = 0;            // key size in bits, 0 when unknown
};

enum class HostKeyState { Known, Unknown, Changed };

class HostKeyStore {
public:
  explicit HostKeyStore(std::string fileName);

  static std::string KeyName(const std::string& host, int port);

  const std::string& FileName() const { return fileName_; }
  // Known: a stored key of that name equals the key; Changed: keys are stored under the name
  // but none equals it; Unknown: nothing is stored under the name.
  HostKeyState Check(const std::string& keyName, const HostKey& key) const;
  // Stores the key under the name, replacing what was stored there. The file is replaced
  // atomically and readable by its owner only.
  void Add(const std::string& keyName, const HostKey& key);

private:
  struct Entry {
    std::string Name, Type, Base64;
  };
  std::vector<Entry> Read() const;

  std::string fileName_;
};

} // namespace platform::ssh
