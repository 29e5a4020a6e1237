/*
 * GetSshServer and GetMysqlServer fill server settings from test_env and report through
 * ServerConfigured whether a host was given; the NEED_ macros declare the variable and skip the
 * test when none was. ConfigDirTest points XDG_CONFIG_HOME at a folder of its own for the length
 * of one test, so files the logon code writes per user land there and are removed in TearDown.
 */
#pragma once
// Test servers and a private per-user folder for the logon tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "tests/support/TestEnv.h"

namespace logon_test {

using test_env::MysqlServer;
using test_env::SshServer;

// False (and a failure in CI) when the test sshd is not configured.
inline bool GetSshServer(SshServer& s) {
  s = test_env::ReadSshServer();
  // A server counts as configured only when its host is not empty; the second argument names its
  // variables in the report.
  return test_env::ServerConfigured(!s.Host.empty(), "TABULON_TEST_SSH_*");
}

inline bool GetMysqlServer(MysqlServer& m) {
  m = test_env::ReadMysqlServer();
  return test_env::ServerConfigured(!m.Host.empty(), "TABULON_TEST_MYSQL_*");
}

// Points the per-user folder ($XDG_CONFIG_HOME) at a fresh folder for one test.
class ConfigDirTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The name joins process id and test name, so it differs between processes and tests; a
    // leftover from an earlier run is removed first.
    base_ = std::filesystem::temp_directory_path() /
            ("logon-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_);
    // Kept in an optional so that TearDown can end it before the folder is removed.
    configHome_.emplace("XDG_CONFIG_HOME", base_.string());
  }
  void TearDown() override {
    configHome_.reset();
    std::filesystem::remove_all(base_);
  }
  std::filesystem::path base_;
  std::optional<test_env::ScopedEnv> configHome_;
};

} // namespace logon_test

// Meant as the first statement of a test body: it declares the variable, and GTEST_SKIP returns
// from the test when no server is configured.
#define NEED_SSH(s)                                                                                          \
  logon_test::SshServer s;                                                                                   \
  if (!logon_test::GetSshServer(s))                                                                          \
  GTEST_SKIP() << "no test sshd: start tools/sshd-test-server.sh and export TABULON_TEST_SSH_*"

#define NEED_MYSQL(m)                                                                                        \
  logon_test::MysqlServer m;                                                                                 \
  if (!logon_test::GetMysqlServer(m))                                                                        \
  GTEST_SKIP() << "no test MariaDB: start tools/mariadb-test-server.sh and export TABULON_TEST_MYSQL_*"
