/*
 * Reads the settings of a test SSH server and a test MySQL/MariaDB server from environment
 * variables, and gives tests a fixture that points XDG_CONFIG_HOME at a throwaway folder. Each Get
 * function fills its struct and returns false when the host variable is empty. When CI is "true",
 * that case also records a non-fatal failure, so a missing server cannot pass unnoticed in CI. The
 * NEED_SSH and NEED_MYSQL macros declare the struct inside the test body and skip the test when it
 * cannot be filled. ConfigDirTest saves the old variable in SetUp, then restores or unsets it and
 * deletes the folder in TearDown.
 */
#pragma once
// Test servers and a private per-user folder for the logon tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace logon_test {

// Only the exact text "true" counts, so "1" or "TRUE" give false.
inline bool InCI() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one both give "", and callers treat either as not configured.
  return v ? v : "";
}

struct SshServer {
  std::string Host, User, Password;
  int Port = 0;
};

// False (and a failure in CI) when the test sshd is not configured.
inline bool GetSshServer(SshServer& s) {
  s.Host = Env("TABULON_TEST_SSH_HOST");
  if (s.Host.empty()) {
    if (InCI()) ADD_FAILURE() << "TABULON_TEST_SSH_* must be set in CI";
    return false;
  }
  // atoi gives 0 for an unset or non-numeric port ("" → 0), because only Host decides whether the
  // server counts as configured.
  s.Port = std::atoi(Env("TABULON_TEST_SSH_PORT").c_str());
  s.User = Env("TABULON_TEST_SSH_USER");
  s.Password = Env("TABULON_TEST_SSH_PASSWORD");
  return true;
}

struct MysqlServer {
  std::string Host, User, Password, Database;
  int Port = 0;
};

inline bool GetMysqlServer(MysqlServer& m) {
  m.Host = Env("TABULON_TEST_MYSQL_HOST");
  if (m.Host.empty()) {
    if (InCI()) ADD_FAILURE() << "TABULON_TEST_MYSQL_* must be set in CI";
    return false;
  }
  m.Port = std::atoi(Env("TABULON_TEST_MYSQL_PORT").c_str());
  m.User = Env("TABULON_TEST_MYSQL_USER");
  m.Password = Env("TABULON_TEST_MYSQL_PASSWORD");
  m.Database = Env("TABULON_TEST_MYSQL_DATABASE");
  return true;
}

// Points the per-user folder ($XDG_CONFIG_HOME) at a fresh folder for one test.
class ConfigDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The pid and the test name keep the folders of parallel runs and of separate tests apart, for
    // example "logon-1234-Foo" under the temp directory.
    base_ = std::filesystem::temp_directory_path() /
            ("logon-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left over from an earlier run that had the same pid and test name, so each
    // test starts with an empty folder.
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Tells an unset variable from an empty one, so TearDown can unset it rather than set it to
    // "".
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    ::setenv("XDG_CONFIG_HOME", base_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_)
      ::setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(base_);
  }
  std::filesystem::path base_;
  std::string old_;
  bool hadOld_ = false;
};

} // namespace logon_test

// Declares s in the enclosing scope so the rest of the test body can use it; when the server is
// not configured, GTEST_SKIP returns from the test body.
#define NEED_SSH(s)                                                                                          \
  logon_test::SshServer s;                                                                                   \
  if (!logon_test::GetSshServer(s))                                                                          \
  GTEST_SKIP() << "no test sshd: start tools/sshd-test-server.sh and export TABULON_TEST_SSH_*"

#define NEED_MYSQL(m)                                                                                        \
  logon_test::MysqlServer m;                                                                                 \
  if (!logon_test::GetMysqlServer(m))                                                                        \
  GTEST_SKIP() << "no test MariaDB: start tools/mariadb-test-server.sh and export TABULON_TEST_MYSQL_*"
