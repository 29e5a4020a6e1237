#pragma once
// Connections for the database tests: MariaDB from the TABULON_TEST_MYSQL_* variables (skipped
// with a message when they are unset outside CI), SQLite in a temporary file.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace testdb {

// Null (and the test skipped) when no server is configured outside CI.
inline std::unique_ptr<TUniConnection> MysqlOrSkip(bool bulk = true) {
  const test_env::MysqlServer m = test_env::ReadMysqlServer();
  if (!test_env::ServerConfigured(!m.Host.empty() || !m.Socket.empty(), "TABULON_TEST_MYSQL_*"))
    return nullptr;
  auto c = std::make_unique<TUniConnection>();
  c->SetProviderName("MySQL");
  c->SetServer(m.Host);
  c->SetPort(m.Port);
  c->SetUsername(m.User);
  c->SetPassword(m.Password);
  c->SetDatabase(m.Database);
  if (c->Server().empty()) c->SpecificOptions["UnixSocket"] = m.Socket;
  c->SpecificOptions["UseUnicode"] = "True";
  c->SpecificOptions["UseBulkBinding"] = bulk ? "True" : "False";
  c->Connect();
  return c;
}

#define TABULON_MYSQL_OR_SKIP(var, ...)                                                                      \
  auto var = testdb::MysqlOrSkip(__VA_ARGS__);                                                               \
  if (!var) GTEST_SKIP() << "no test MariaDB: set TABULON_TEST_MYSQL_* (tools/mariadb-test-server.sh)"

// The rows a query returns, each as its fields joined by '|', NULL as "NULL".
inline std::vector<std::string> SelectRows(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  std::vector<std::string> out;
  for (; !q.Eof(); q.Next()) {
    std::string line;
    for (size_t i = 0; i < q.FieldCount(); ++i)
      line += (i ? "|" : "") + (q.Fields(i).IsNull() ? std::string("NULL") : q.Fields(i).AsString());
    out.push_back(line);
  }
  return out;
}

// Drops the tables when the test ends, whatever their names hold.
struct DropTables {
  TUniConnection& C;
  std::vector<std::string> Tables;
  ~DropTables() {
    for (const auto& t : Tables) {
      std::string quoted = "`";
      for (char ch : t)
        quoted += ch == '`' ? std::string("``") : std::string(1, ch);
      try {
        C.ExecSQL("drop table if exists " + quoted + "`");
      } catch (...) {
      }
    }
  }
};

// A table name that no other test process uses at the same time.
inline std::string UniqueName(const std::string& stem) {
  static int counter = 0;
  return stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// A SQLite database in a fresh temporary file, removed with the object.
class SqliteFile {
public:
  SqliteFile() {
    char tmpl[] = "/tmp/tabulon-sqlite-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd >= 0) ::close(fd);
    Path = tmpl;
    Connection.SetProviderName("SQLite");
    Connection.SetDatabase(Path);
    Connection.Connect();
  }
  ~SqliteFile() {
    Connection.Disconnect();
    ::unlink(Path.c_str());
  }
  std::string Path;
  TUniConnection Connection;
};

// Drops the MySQL table when the test ends, also when it fails.
class DropTable {
public:
  DropTable(TUniConnection& c, std::string name) : FConn(c), FName(std::move(name)) {}
  ~DropTable() {
    try {
      FConn.ExecSQL("DROP TABLE IF EXISTS `" + FName + "`");
    } catch (...) {
    }
  }

private:
  TUniConnection& FConn;
  std::string FName;
};

} // namespace testdb
