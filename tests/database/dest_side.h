#pragma once
// The database tests' way to stand in for the application's logged-on destination side.
#include "database/DBObjectFactory.h"
#include "tests/platform/db/TestDb.h"

#include <memory>

namespace dest_side {

// Points C at the server the probe connection reached and connects it.
inline void ConnectLike(TUniConnection& C, const TUniConnection& Probe) {
  C.SetServer(Probe.Server());
  C.SetPort(Probe.Port());
  C.SetUsername(Probe.Username());
  C.SetPassword(Probe.Password());
  C.SetDatabase(Probe.Database());
  C.SpecificOptions = Probe.SpecificOptions;
  C.Connect();
}

// Makes a logged-on factory the application's destination side for the life of the object.
class TDestSide {
public:
  TDestSide() : Saved(DestDBObjectFactory) {}
  ~TDestSide() { DestDBObjectFactory = Saved; }
  TDestSide(const TDestSide&) = delete;
  TDestSide& operator=(const TDestSide&) = delete;
  // False (and the test skipped) without a test server.
  bool Connect() {
    Probe = testdb::MysqlOrSkip();
    if (!Probe) return false;
    ConnectLike(*Factory.GetConnection(), *Probe);
    DestDBObjectFactory = &Factory;
    return true;
  }
  TUniConnection& Conn() { return *Factory.GetConnection(); }
  TDBObjectFactory Factory{"MySQL"};
  std::unique_ptr<TUniConnection> Probe;

private:
  TDBObjectFactory* Saved;
};

} // namespace dest_side
