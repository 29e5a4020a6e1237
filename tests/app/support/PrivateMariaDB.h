#pragma once
// A MariaDB of one test's own, for server settings that the shared test server must not change
// under the tests that run beside it (a small max_allowed_packet, a server-wide time zone, the
// host's zone of the server process): tools/mariadb-test-server.sh starts it in a folder of its own
// with the mariadbd options and the environment given, and the object stops it and removes the
// folder. Starting takes a few seconds (a fresh data folder, whose zone tables are filled).
#include "platform/db/Connection.h"
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace program_run {

class TPrivateMariaDB {
public:
  // Options: mariadbd options, already quoted for the shell. Environment: shell words that set
  // the environment of the server process ("TZ=Europe/Berlin"), already quoted.
  TPrivateMariaDB(const std::string& ADir, const std::string& Options, const std::string& Environment = "")
      : Dir(ADir) {
    std::filesystem::remove_all(Dir);
    const std::string Env = Dir + ".env", Err = Dir + ".err";
    const std::string Cmd = (Environment.empty() ? "" : "env " + Environment + " ") + "bash " +
                            Quote(Script()) + " start " + Quote(Dir) + " '' " + Options + " >" + Quote(Env) +
                            " 2>" + Quote(Err);
    const int Status = std::system(Cmd.c_str());
    // The script says where the server is as lines "export NAME=value".
    std::ifstream In(Env);
    for (std::string Line; std::getline(In, Line);) {
      const std::string Export = "export ";
      const size_t Eq = Line.find('=');
      if (Line.compare(0, Export.size(), Export) != 0 || Eq == std::string::npos) continue;
      Exports.emplace_back(Line.substr(Export.size(), Eq - Export.size()), Line.substr(Eq + 1));
    }
    for (const auto& [Name, Value] : Exports)
      if (Name == "TABULON_TEST_MYSQL_PORT") Port = std::atoi(Value.c_str());
    if (Status != 0 || Port == 0) {
      Port = 0;
      Error = platform::rtl::FileExists(Err) ? platform::rtl::ReadFileText(Err) : "the script did not run";
    }
    std::remove(Env.c_str());
    std::remove(Err.c_str());
  }
  ~TPrivateMariaDB() {
    // The tests after this one in the same process use the shared server again.
    for (const auto& [Name, Value] : Saved)
      if (Value)
        ::setenv(Name.c_str(), Value->c_str(), 1);
      else
        ::unsetenv(Name.c_str());
    std::system(("bash " + Quote(Script()) + " stop " + Quote(Dir) + " >/dev/null 2>&1").c_str());
    std::filesystem::remove_all(Dir);
  }
  TPrivateMariaDB(const TPrivateMariaDB&) = delete;
  TPrivateMariaDB& operator=(const TPrivateMariaDB&) = delete;

  // Makes it the test MariaDB of this process until it is gone: the TABULON_TEST_MYSQL_*
  // variables name it, so that the program's logons (SessionCommand), the mariadb client
  // (RunClient) and testdb::MysqlOrSkip go there.
  void BecomeTestServer() {
    for (const auto& [Name, Value] : Exports) {
      const char* Before = std::getenv(Name.c_str());
      Saved.emplace_back(Name, Before ? std::optional<std::string>(Before) : std::nullopt);
      ::setenv(Name.c_str(), Value.c_str(), 1);
    }
  }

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
  std::vector<std::pair<std::string, std::string>> Exports; // what the script said, in order
  // The variables BecomeTestServer set, with their values before.
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

} // namespace program_run
