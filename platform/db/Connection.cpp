/*
 * Keeps one server timeout for the whole process (the seconds in an atomic, the setting's name
 * under its own mutex) and implements TUniConnection on a driver chosen in Connect by provider
 * name. Connect fills ConnectSettings from the fields and SpecificOptions, connects the driver
 * before storing it, records the server version under FVersionMutex and bumps FGeneration;
 * Disconnect undoes these steps. Methods that talk to the server take the recursive Hold lock, so
 * one of them may call another on the same thread. ServerConnectionId, ServerPacketLimit,
 * GetServerVersion and AbortWait skip Hold, so another thread can call them while a statement
 * runs.
 */
#include "platform/db/Connection.h"

#include "platform/db/DBError.h"
#include "platform/rtl/StrUtils.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <strings.h>

// Ordering by strcasecmp makes "useunicode" and "UseUnicode" the same key in SpecificOptions.
bool platform::db::CaseLess::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {
std::atomic<int> TimeoutSeconds{600};
std::mutex TimeoutNameMutex;
// The name is built on the first call, so the default exists before any SetServerTimeout, whatever
// order static objects are initialized in.
std::string& TimeoutName() {
  static std::string Name = "ServerTimeout";
  return Name;
}

// A value that YesNoValue cannot read counts as false.
bool OptionTrue(const std::string& v) {
  return platform::rtl::YesNoValue(v).value_or(false);
}
} // namespace

void platform::db::SetServerTimeout(int seconds, const std::string& settingName) {
  // A negative value is stored as 0.
  TimeoutSeconds = seconds < 0 ? 0 : seconds;
  std::lock_guard<std::mutex> lock(TimeoutNameMutex);
  TimeoutName() = settingName;
}

int platform::db::ServerTimeoutSeconds() {
  return TimeoutSeconds;
}

std::string platform::db::ServerTimeoutNote() {
  std::lock_guard<std::mutex> lock(TimeoutNameMutex);
  return "the server did not answer within " + std::to_string(TimeoutSeconds.load()) +
         " seconds, the limit set by " + TimeoutName();
}

TUniConnection::~TUniConnection() {
  Disconnect();
}

// A different kind closes the open connection, whose driver belongs to the old kind; the caller
// must call Connect again.
void TUniConnection::SetProviderName(const std::string& v) {
  if (v == FProviderName) return;
  Disconnect();
  FProviderName = v;
}

// An option that is present with an empty value returns the empty value, not def.
std::string TUniConnection::GetOption(const std::string& name, const std::string& def) const {
  auto it = SpecificOptions.find(name);
  return it == SpecificOptions.end() ? def : it->second;
}

void TUniConnection::SetDatabase(const std::string& v) {
  auto hold = Hold();
  // The driver switches only when the connection is open and the name changes; FDatabase is kept
  // either way, so the next Connect uses it.
  if (Connected() && v != FDatabase) FDriver->SelectDatabase(v);
  FDatabase = v;
}

void TUniConnection::Connect() {
  auto hold = Hold();
  if (Connected()) return;
  std::unique_ptr<platform::db::Driver> d;
  if (FProviderName == "MySQL")
    d = platform::db::NewMysqlDriver();
  else if (FProviderName == "SQLite")
    d = platform::db::NewSqliteDriver();
  else
    throw EDatabaseError("Database kind \"" + FProviderName + "\" is not supported on this platform");
  platform::db::ConnectSettings s;
  s.Server = FServer;
  s.Port = FPort;
  s.Username = FUsername;
  s.Password = FPassword;
  s.Database = FDatabase;
  s.UnixSocket = GetOption("UnixSocket");
  s.UseUnicode = OptionTrue(GetOption("UseUnicode", "True"));
  // A value that atoi cannot read gives 0 seconds.
  s.ConnectTimeoutSeconds = std::atoi(GetOption("ConnectionTimeout", "15").c_str());
  s.ServerTimeoutSeconds =
      std::atoi(GetOption("ServerTimeout", std::to_string(platform::db::ServerTimeoutSeconds())).c_str());
  // The driver is stored only after it connects, so a failing Connect throws and leaves FDriver,
  // the version and FGeneration unchanged.
  d->Connect(s);
  d->SetBulkBinding(OptionTrue(GetOption("UseBulkBinding", "True")));
  const long long maxBytes = std::atoll(GetOption("MaxRequestBytes", "0").c_str());
  // A value of 0, a negative value or one that cannot be read keeps the driver's own limit.
  if (maxBytes > 0) d->SetPacketLimit(static_cast<size_t>(maxBytes));
  {
    // The driver is asked before FVersionMutex is taken, so the lock covers only the copy and
    // GetServerVersion never waits on the driver.
    const std::string version = d->ServerVersion();
    platform::rtl::MutexLock lock(FVersionMutex);
    FServerVersion = version;
  }
  FDriver = std::move(d);
  FInTransaction = false;
  // Statements prepared on the old driver now see a different Generation, which marks them stale.
  ++FGeneration;
}

void TUniConnection::Disconnect() {
  auto hold = Hold();
  // Without a driver nothing happens, so a second Disconnect, or the destructor after Disconnect,
  // does nothing.
  if (!FDriver) return;
  FDriver->Disconnect();
  FDriver.reset();
  {
    platform::rtl::MutexLock lock(FVersionMutex);
    FServerVersion.clear();
  }
  FInTransaction = false;
  ++FGeneration;
}

// A driver whose link has dropped counts as closed even though FDriver is still set.
bool TUniConnection::Connected() const {
  return FDriver && FDriver->Connected();
}

int64_t TUniConnection::ServerConnectionId() const {
  return FDriver ? FDriver->ServerConnectionId() : -1;
}

uint64_t TUniConnection::ServerPacketLimit() const {
  return FDriver ? FDriver->ServerPacketLimit() : 0;
}

bool TUniConnection::Alive() {
  auto hold = Hold();
  return Connected() && FDriver->Ping();
}

void TUniConnection::AbortWait() {
  // Not under Hold: the request that waits holds it.
  if (FDriver) FDriver->AbortWait();
}

platform::db::Driver& TUniConnection::Driver() {
  if (!Connected()) throw EDatabaseError("Connection is not open");
  return *FDriver;
}

void TUniConnection::StartTransaction() {
  auto hold = Hold();
  Driver().StartTransaction();
  // The flag changes only after the driver call returns; if Commit or Rollback throws,
  // InTransaction still answers true.
  FInTransaction = true;
}

void TUniConnection::Commit() {
  auto hold = Hold();
  Driver().Commit();
  FInTransaction = false;
}

void TUniConnection::Rollback() {
  auto hold = Hold();
  Driver().Rollback();
  FInTransaction = false;
}

int64_t TUniConnection::ExecSQL(const std::string& sql) {
  auto hold = Hold();
  platform::db::Driver& d = Driver();
  platform::db::ParsedSql parsed;
  parsed.Text = sql;
  auto st = d.Prepare(parsed);
  auto cursor = st->Execute(platform::db::ArgColumns{}, true);
  // A statement that gives a cursor (one that returned rows) answers 0, not a count.
  return cursor ? 0 : st->RowsAffected();
}

std::string TUniConnection::GetServerVersion() const {
  // There is no Hold here: Connected() and the copy under FVersionMutex do not wait for a
  // statement that holds the connection.
  if (!Connected()) throw EDatabaseError("Connection is not open");
  platform::rtl::MutexLock lock(FVersionMutex);
  return FServerVersion;
}

std::string TUniConnection::EscapeString(const std::string& text) {
  auto hold = Hold();
  return Driver().EscapeString(text);
}

int TUniConnection::ServerInTransaction() {
  auto hold = Hold();
  // Without a driver the answer is -1, the header's "unknown".
  return FDriver ? FDriver->ServerInTransaction() : -1;
}
