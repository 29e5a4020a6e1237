#pragma once
// The window tests against the test MariaDB: a logon form that the test answers (connect or
// give up) and a target factory made with it, published as the application's target side.
#include "database/DBLogon.h"
#include "database/DBLogonForm.h"
#include "database/DBObjectFactory.h"
#include "platform/db/Connection.h"
#include "tests/support/TestEnv.h"

#include <memory>
#include <string>

namespace ui_test {

class TTestLogonForm : public TDBLogonForm {
public:
  static inline bool Accept = true;
  static inline int Shown = 0;
  static inline std::vector<std::string>* Events = nullptr; // what happened, in order

  bool ConfirmUnknownKey(const std::string&) override { return false; }
  void InitControls(TUniConnection& c) override {
    const test_env::MysqlServer m = test_env::ReadMysqlServer();
    c.SetServer(m.Host);
    c.SetPort(m.Port);
    c.SetUsername(m.User);
    c.SetPassword(m.Password);
    c.SetDatabase(m.Database);
    if (m.Host.empty()) c.SpecificOptions["UnixSocket"] = m.Socket;
  }
  void ShowModalOrFront() override {
    ++Shown;
    if (Events) Events->push_back("logon");
    if (Accept) DoConnect();
  }
};

// A connection of the test's own to the test server (to make and check tables).
inline void ConnectTestServer(TUniConnection& c) {
  c.SetProviderName("MySQL");
  TTestLogonForm().InitControls(c);
  c.Connect();
}

inline bool MysqlConfigured() {
  const test_env::MysqlServer m = test_env::ReadMysqlServer();
  return test_env::ServerConfigured(!m.Host.empty() || !m.Socket.empty(), "TABULON_TEST_MYSQL_*");
}

// The application's target side for one test: a MySQL factory whose logon dialog is the test's.
class TTargetSide {
public:
  TTargetSide() {
    TTestLogonForm::Accept = true;
    TTestLogonForm::Shown = 0;
    TDBLogonForm::SetMaker([](const std::string&) { return std::make_unique<TTestLogonForm>(); });
    Factory = std::make_unique<TDBObjectFactory>("MySQL");
    DestDBObjectFactory = Factory.get();
  }
  ~TTargetSide() {
    DestDBObjectFactory = nullptr;
    Factory.reset();
    TDBLogonForm::SetMaker(nullptr);
    TTestLogonForm::Events = nullptr;
  }
  TUniConnection& Connection() { return *Factory->GetConnection(); }
  std::unique_ptr<TDBObjectFactory> Factory;
};

} // namespace ui_test

#define NEED_MYSQL_UI()                                                                                      \
  if (!ui_test::MysqlConfigured())                                                                           \
  GTEST_SKIP() << "no test MariaDB: start tools/mariadb-test-server.sh and export TABULON_TEST_MYSQL_*"
