#pragma once
// A MariaDB of one test's own, for server settings that the shared test server must not change
// under the tests that run beside it (a small max_allowed_packet, say): tools/mariadb-test-server.sh
// starts it in a folder of its own with the mariadbd options given, and the object stops it and
// removes the folder. Starting takes a few seconds (a fresh data folder).
#include "platform/db/Connection.h"
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

namespace program_run {

class TPrivateMariaDB {
public:
  // Options: mariadbd options, already quoted for the shell.
  TPrivateMariaDB(const std::string& ADir, const std::string& Options) : Dir(ADir) {
    std::filesystem::remove_all(Dir);
    const std::string Env = Dir + ".env", Err = Dir + ".err";
    const std::string Cmd = "bash " + Quote(Script()) + " start " + Quote(Dir) + " '' " + Options + " >" +
                            Quote(Env) + " 2>" + Quote(Err);
    const int Status = std::system(Cmd.c_str());
    const std::string Said = platform::rtl::FileExists(Env) ? platform::rtl::ReadFileText(Env) : "";
    std::smatch M;
    if (Status == 0 && std::regex_search(Said, M, std::regex(R"(TABULON_TEST_MYSQL_PORT=(\d+))")))
      Port = std::stoi(M[1]);
    else
      Error = platform::rtl::FileExists(Err) ? platform::rtl::ReadFileText(Err) : "the script did not run";
    std::remove(Env.c_str());
    std::remove(Err.c_str());
  }
  ~TPrivateMariaDB() {
    std::system(("bash " + Quote(Script()) + " stop " + Quote(Dir) + " >/dev/null 2>&1").c_str());
    std::filesystem::remove_all(Dir);
  }
  TPrivateMariaDB(const TPrivateMariaDB&) = delete;
  TPrivateMariaDB& operator=(const TPrivateMariaDB&) = delete;

  // A connection to its test database; the script's test account by default, which may do
  // everything (set global variables, grant).
  std::unique_ptr<TUniConnection> Connect(const std::string& User = "tabulon",
                                          const std::string& Password = "tabulon_test") const {
    auto C = std::make_unique<TUniConnection>();
    C->SetProviderName("MySQL");
    C->SetServer("127.0.0.1");
    C->SetPort(Port);
    C->SetUsername(User);
    C->SetPassword(Password);
    C->SetDatabase(Database);
    C->SpecificOptions["UseUnicode"] = "True";
    C->Connect();
    return C;
  }
  // The program's logon parameters for an account, each shell-quoted, with a leading space.
  std::string LogonArgs(const std::string& User, const std::string& Password) const {
    return " mysql_server=127.0.0.1 mysql_port=" + std::to_string(Port) + " mysql_username=" + Quote(User) +
           " mysql_password=" + Quote(Password) + " mysql_database=" + Quote(Database);
  }

  std::string Dir;
  int Port = 0; // 0: it did not start (Error says why)
  std::string Error;
  const std::string Database = "tabulon_test";

private:
  static std::string Script() {
    return std::filesystem::path(TABULON_TEST_DATA_DIR).parent_path().parent_path().string() +
           "/tools/mariadb-test-server.sh";
  }
};

} // namespace program_run
