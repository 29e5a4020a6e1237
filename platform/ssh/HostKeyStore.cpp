/*
 * Keeps known SSH host keys in a text file of "name type base64" lines. Check reads the whole file
 * on each call and compares. Add rewrites the file through a temporary one that is renamed over
 * it.
 */
#include "platform/ssh/HostKeyStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ssh/SshError.h"

namespace platform::ssh {

HostKeyStore::HostKeyStore(std::string fileName) : fileName_(std::move(fileName)) {}

std::string HostKeyStore::KeyName(const std::string& host, int port) {
  // For example "[gw]:22".
  return "[" + host + "]:" + std::to_string(port);
}

std::vector<HostKeyStore::Entry> HostKeyStore::Read() const {
  std::vector<Entry> entries;
  // A missing file reads as empty, so every key is then Unknown.
  std::ifstream in(fileName_);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Entry e;
    // Lines with fewer than three fields are skipped; further fields are ignored.
    if (fields >> e.Name >> e.Type >> e.Base64) entries.push_back(std::move(e));
  }
  return entries;
}

HostKeyState HostKeyStore::Check(const std::string& keyName, const HostKey& key) const {
  // OpenSSH names a server on port 22 without brackets and port ("host" for "[host]:22"), as
  // ssh-keyscan prints it: such lines count too.
  const std::string port22 = ":22";
  // For "[gw]:22" this gives "gw"; any other port gives an empty bare name.
  const std::string bare =
      keyName.size() > port22.size() + 2 && keyName.front() == '[' &&
              keyName.compare(keyName.size() - port22.size() - 1, port22.size() + 1, "]" + port22) == 0
          ? keyName.substr(1, keyName.size() - port22.size() - 2)
          : std::string();
  bool named = false;
  for (const Entry& e : Read()) {
    if (e.Name != keyName && (bare.empty() || e.Name != bare)) continue;
    named = true;
    // One matching line is enough even if other lines for the name differ; only non-matching lines
    // give Changed.
    if (e.Type == key.Type && e.Base64 == key.Base64) return HostKeyState::Known;
  }
  return named ? HostKeyState::Changed : HostKeyState::Unknown;
}

void HostKeyStore::Add(const std::string& keyName, const HostKey& key) {
  std::string text;
  for (const Entry& e : Read())
    if (e.Name != keyName) text += e.Name + " " + e.Type + " " + e.Base64 + "\n";
  text += keyName + " " + key.Type + " " + key.Base64 + "\n";

  const std::string temp = fileName_ + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    throw SshError("Can not write the SSH host key file " + fileName_ + ": " + std::strerror(errno));
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is saved before close and unlink can change it.
      int err = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      throw SshError("Can not write the SSH host key file " + fileName_ + ": " + std::strerror(err));
    }
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so the renamed file holds the whole list.
  bool ok = ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), fileName_.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    throw SshError("Can not write the SSH host key file " + fileName_ + ": " + std::strerror(err));
  }
}

} // namespace platform::ssh
