/*
 * Holds the MySQL logon settings as text fields and moves them between an INI section,
 * command-line parameters and a live connection. The CmdLineKeys table drives all three
 * command-line methods through member pointers, so each setting needs only one row there. Validate
 * checks the required fields, and PortNumber turns the Port text into the number that
 * AssignToConnection hands over. After a connection opens, AfterConnect raises the server's global
 * max_allowed_packet when the session's value is below MaxAllowedPacket, then reconnects so the
 * session sees the new limit.
 */
#include "database/MysqlDBLogonOption.h"

#include <charconv>

#include "core/Log.h"
#include "database/SSHConnection.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::IniFile;
using platform::rtl::StringList;

namespace {

// Accepts only when the whole text is a decimal integer that fits: "3306" passes, "33a" stops
// early at 'a', and an out-of-range value sets an error. from_chars takes no leading blanks or
// '+', so callers trim first.
bool ToInt64(const std::string& text, long long& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [p, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && p == last && !text.empty();
}

} // namespace

// Checks the fields in this order and keeps only the first missing one's message in ErrorMessage;
// Database is not required.
bool TMysqlDBLogonOption::Validate() {
  const char* message = nullptr;
  if (Username.empty())
    message = "Please enter Username.";
  else if (Password.empty())
    message = "Please enter Password.";
  else if (Server.empty())
    message = "Please enter Server (hostname or ip).";
  else if (Port.empty())
    message = "Please enter Port.";
  if (!message) return true;
  ErrorMessage = message;
  return false;
}

// The base class reads its part first. Port falls back to "3306" when the key is absent, the other
// fields to empty, and Password is not read here.
void TMysqlDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  IniFile ini(fileName);
  Server = ini.ReadString(section, "Server", "");
  Port = ini.ReadString(section, "Port", "3306");
  Username = ini.ReadString(section, "Username", "");
  Database = ini.ReadString(section, "Database", "");
}

void TMysqlDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  IniFile ini(fileName);
  // The four writes are held back until UpdateFile writes them out together; Password is not
  // written.
  ini.CacheUpdates = true;
  ini.WriteString(section, "Server", Server);
  ini.WriteString(section, "Port", Port);
  ini.WriteString(section, "Username", Username);
  ini.WriteString(section, "Database", Database);
  ini.UpdateFile();
}

// The first column is the name CmdLineSettings reports, then the long and the short parameter
// name, then the field that is filled; the count must match the header's declaration.
const TMysqlDBLogonOption::TCmdLineKey TMysqlDBLogonOption::CmdLineKeys[6] = {
    {"server", "mysql_server", "server", &TMysqlDBLogonOption::Server},
    {"port", "mysql_port", "port", &TMysqlDBLogonOption::Port},
    {"database", "mysql_database", "database", &TMysqlDBLogonOption::Database},
    {"user", "mysql_username", "username", &TMysqlDBLogonOption::Username},
    {"password", "mysql_password", "password", &TMysqlDBLogonOption::Password},
    {"Unicode", "mysql_unicode", "unicode", &TMysqlDBLogonOption::UseUnicode},
};

// The long name wins when it has text after trimming: with mysql_port=" " and port=3307 the result
// is "3307". Only UseUnicode is lowercased, so "True" becomes "true".
std::string TMysqlDBLogonOption::CmdLineValue(const TNameValueList& params, const TCmdLineKey& key) {
  std::string v = platform::rtl::Trim(params.Values(key.Long));
  if (v.empty()) v = platform::rtl::Trim(params.Values(key.Short));
  return key.Field == &TMysqlDBLogonOption::UseUnicode ? platform::rtl::LowerCase(v) : v;
}

// Overwrites every field, clearing one whose parameter is absent, unlike ApplyCmdLineParams, which
// keeps it.
void TMysqlDBLogonOption::LoadFromCmdLineParams(const TNameValueList& params) {
  for (const auto& key : CmdLineKeys)
    this->*key.Field = CmdLineValue(params, key);
}

// Returns five or six pairs: every setting except UseUnicode always appears, flagged with whether
// the command line gave it.
std::vector<std::pair<std::string, bool>> TMysqlDBLogonOption::CmdLineSettings(const TNameValueList& params) {
  std::vector<std::pair<std::string, bool>> out;
  for (const auto& key : CmdLineKeys) {
    const bool given = !CmdLineValue(params, key).empty();
    // The connection's character set is named only where the command line sets it: elsewhere it
    // is the section's or the default, not worth a word.
    if (given || key.Field != &TMysqlDBLogonOption::UseUnicode) out.emplace_back(key.Name, given);
  }
  return out;
}

void TMysqlDBLogonOption::ApplyCmdLineParams(const TNameValueList& params) {
  for (const auto& key : CmdLineKeys) {
    std::string v = CmdLineValue(params, key);
    if (!v.empty()) this->*key.Field = std::move(v);
  }
}

// Uses the long names, each value quoted as it stands: Username "root" adds `
// mysql_username="root"`.
std::string TMysqlDBLogonOption::GetCmdLineParams() {
  const std::pair<const char*, const std::string*> pairs[] = {
      {"mysql_username", &Username}, {"mysql_password", &Password}, {"mysql_server", &Server},
      {"mysql_database", &Database}, {"mysql_port", &Port},         {"mysql_unicode", &UseUnicode},
  };
  std::string text;
  for (const auto& [name, value] : pairs)
    text += std::string(" ") + name + "=\"" + *value + "\"";
  return text;
}

int TMysqlDBLogonOption::PortNumber() const {
  long long n = 0;
  // Trims first; text that is no integer or lies outside 0..65535 gives 3306, so "70000" and ""
  // give 3306, while " 3307 " gives 3307.
  if (!ToInt64(platform::rtl::Trim(Port), n) || n < 0 || n > 65535) return 3306;
  return static_cast<int>(n);
}

void TMysqlDBLogonOption::AssignFromConnection(TUniConnection& connection) {
  Server = connection.Server();
  Port = std::to_string(connection.Port());
  Username = connection.Username();
  Password = connection.Password();
  Database = connection.Database();
  // An empty option text here leads AssignToConnection to remove the option again.
  UseUnicode = connection.GetOption("UseUnicode");
}

void TMysqlDBLogonOption::AssignToConnection(TUniConnection& connection) {
  connection.SetServer(Server);
  connection.SetPort(PortNumber());
  connection.SetUsername(Username);
  connection.SetPassword(Password);
  connection.SetDatabase(Database);
  // Never set: the provider's own default holds.
  if (UseUnicode.empty())
    connection.SpecificOptions.erase("UseUnicode");
  else
    connection.SpecificOptions["UseUnicode"] = UseUnicode;
}

std::string TMysqlDBLogonOption::GetDBType() {
  return "MySQL";
}

void TMysqlDBLogonOption::AssignFromLogon(TUniConnection& connection, TSSHConnection& tunnel) {
  TDBLogonOption::AssignFromLogon(connection, tunnel);
  // The connection points at the local end of the tunnel; the option keeps the real port.
  if (tunnel.IsActive()) Port = std::to_string(tunnel.RemotePort);
}

namespace {
// Throws when no row comes back or the value is no integer; AfterConnect catches this and only
// logs it.
long long GlobalMaxAllowedPacket(TUniConnection& connection) {
  TUniQuery query(&connection);
  query.SetSQL("select @@global.max_allowed_packet");
  query.Open();
  long long v = 0;
  if (query.Eof() || !ToInt64(platform::rtl::Trim(query.Fields(0).AsString()), v))
    throw Exception("max_allowed_packet: the global value cannot be read");
  query.Close();
  return v;
}
} // namespace

// Does nothing without a connection. Any failure to read the session value, except running out of
// memory, leaves value at 0, which forces the raise attempt. Example: 67108864 is below 524288000,
// so the global value becomes the greater of the two.
void TMysqlDBLogonOption::AfterConnect(TUniConnection& connection) {
  if (!connection.Connected()) return;
  long long value = 0;
  try {
    TUniQuery query(&connection);
    query.SetSQL("SHOW VARIABLES LIKE '%max_allowed_packet%'");
    query.Open();
    // The LIKE pattern can match several variables; only the first row's second column is read.
    if (query.Eof() || query.FieldCount() < 2 ||
        !ToInt64(platform::rtl::Trim(query.Fields(1).AsString()), value))
      value = 0;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    value = 0;
  }
  if (value < MaxAllowedPacket) {
    // A setting of the whole server: it is only ever raised, and the run's log says so when it
    // changed. The global value is compared on the server itself, so a limit that someone raised
    // after this session began (or one that could not be read) is never lowered.
    try {
      const long long before = GlobalMaxAllowedPacket(connection);
      connection.ExecSQL("set global max_allowed_packet = greatest(@@global.max_allowed_packet, " +
                         std::to_string(MaxAllowedPacket) + ")");
      // Logged even when the server's value was already high enough and nothing changed.
      TLog::GetLogger("Global")->Debug("set max_allowed_packet to " + std::to_string(MaxAllowedPacket));
      const long long after = GlobalMaxAllowedPacket(connection);
      if (after != before)
        LogRunWarning("The server's global max_allowed_packet was raised from " + std::to_string(before) +
                      " to " + std::to_string(after) +
                      " bytes: a setting of the whole server, for every connection that starts after it");
    } catch (const std::exception& e) {
      // Any other failure to raise the limit is only logged, and the reconnect below still
      // happens.
      RethrowIfOutOfMemory(e);
      TLog::GetLogger("Global")->Debug("max_allowed_packet system value: " + std::to_string(value));
      TLog::GetLogger("Global")->Debug(std::string("max_allowed_packet set exception: ") + e.what());
    }
  }
  // The new limit holds only for sessions that start after it was set.
  connection.Close();
  connection.Open();
}

std::string TMysqlDBLogonOption::GetConnectionDescription(TUniConnection& connection) {
  if (!UseSSH) return TDBLogonOption::GetConnectionDescription(connection);
  // Shows the SSH host instead of Server and keeps Port, which AssignFromLogon sets to the real
  // port: "SSH root@host:3306:shop".
  return "SSH " + Username + "@" + SSHOption->SSHHost + ":" + Port + ":" + Database;
}
