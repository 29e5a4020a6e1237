#pragma once
// What the test environment provides: the private servers of tools/mariadb-test-server.sh and
// tools/sshd-test-server.sh (a test without its server skips, except in CI where it fails),
// environment variables set for one test, and the listening sockets of this machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace test_env {

// The variable's value, empty when unset.
inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

inline bool InCI() {
  return Env("CI") == "true";
}

// Present as it is; a missing server is a failure in CI, where every server must run.
inline bool ServerConfigured(bool present, const char* variables) {
  if (!present && InCI()) ADD_FAILURE() << variables << " must be set in CI";
  return present;
}

struct SshServer {
  std::string Host, User, Password;
  int Port = 0;
};

inline SshServer ReadSshServer() {
  SshServer s;
  s.Host = Env("TABULON_TEST_SSH_HOST");
  s.Port = std::atoi(Env("TABULON_TEST_SSH_PORT").c_str());
  s.User = Env("TABULON_TEST_SSH_USER");
  s.Password = Env("TABULON_TEST_SSH_PASSWORD");
  return s;
}

struct MysqlServer {
  std::string Host, Socket, User, Password, Database;
  int Port = 0;
};

inline MysqlServer ReadMysqlServer() {
  MysqlServer m;
  m.Host = Env("TABULON_TEST_MYSQL_HOST");
  m.Port = std::atoi(Env("TABULON_TEST_MYSQL_PORT").c_str());
  m.Socket = Env("TABULON_TEST_MYSQL_SOCKET");
  m.User = Env("TABULON_TEST_MYSQL_USER");
  m.Password = Env("TABULON_TEST_MYSQL_PASSWORD");
  m.Database = Env("TABULON_TEST_MYSQL_DATABASE");
  return m;
}

// Sets an environment variable for its lifetime and restores the former state (set or unset).
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_, old_;
  bool had_ = false;
};

// The IPv4 address (hex, as /proc/net/tcp shows it) of the socket listening on port; empty when
// none listens.
inline std::string ListeningAddress(int port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    size_t colon = local.find(':');
    if (state == "0A" && colon != std::string::npos &&
        std::stoi(local.substr(colon + 1), nullptr, 16) == port)
      return local.substr(0, colon);
  }
  return "";
}

} // namespace test_env
