/*
 * Logon settings shared by the database kinds, built on TLogonOption: the Unicode and SSH flags
 * with the tunnel's settings, and INI storage that protects the file before any password is
 * written. It also keeps a most-recent list, in which each remembered logon gets its own
 * timestamped INI file in the application data directory.
 */
#include "database/DBLogonOption.h"

#include <ctime>

#include "core/AppSettings.h"
#include "core/DBNaming.h"
#include "core/YesNoKey.h"
#include "database/SSHConnection.h"
#include "database/SecretFile.h"
#include "platform/db/Connection.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"

using platform::rtl::IniFile;
using platform::rtl::StringList;

namespace {

std::string FormatNow(const std::tm& t, const char* format) {
  char buf[64];
  std::strftime(buf, sizeof buf, format, &t);
  return buf;
}

} // namespace

TDBLogonOption::TDBLogonOption()
    : RecentDesc(std::make_unique<TStoreInfoDesc>()), SSHOption(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

// True when a database or SSH password would actually be saved; the SSH password counts only when
// SSH is in use.
bool TDBLogonOption::WritesSecret() const {
  return (SavePassword && !Password.empty()) ||
         (UseSSH && SSHOption->SSHSavePassword && !SSHOption->SSHPassword.empty());
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TLogonOption::LoadFromIni(fileName, section);
  IniFile ini(fileName);
  // UseUnicode is kept as the text "True" or "False", and SSH settings are read only when the
  // section enables SSH.
  UseUnicode = ReadYesNoKey(ini, section, "UseUnicode", false) ? "True" : "False";
  UseSSH = ReadYesNoKey(ini, section, "UseSSH", false);
  if (UseSSH) SSHOption->LoadFromIni(fileName, section);
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  // Before the first key lands, so that no moment exists in which the password is readable.
  if (WritesSecret()) ProtectSecretFile(fileName);
  TLogonOption::SaveToIni(fileName, section);
  {
    IniFile ini(fileName);
    // Keys are cached and written together by UpdateFile, and the block ends before the SSH
    // settings are saved.
    ini.CacheUpdates = true;
    ini.WriteBool(section, "UseUnicode", platform::rtl::StrToBoolDef(UseUnicode, false));
    ini.WriteBool(section, "UseSSH", UseSSH);
    ini.WriteString(section, "DBType", GetDBType());
    ini.UpdateFile();
  }
  if (UseSSH) SSHOption->SaveToIni(fileName, section);
}

std::string TDBLogonOption::GetTypeName() {
  return GetDBType();
}

std::string TDBLogonOption::GetDescription() {
  // UseSSH appears as "-1" or "0".
  return "DBType: " + GetDBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::AssignFromLogon(TUniConnection& connection, TSSHConnection& tunnel) {
  // UseSSH follows whether the tunnel is active right now, not any stored setting.
  UseSSH = tunnel.IsActive();
  SSHOption->AssignFrom(tunnel);
  AssignFromConnection(connection);
}

void TDBLogonOption::AssignToLogon(TUniConnection& connection, TSSHConnection& tunnel) {
  SSHOption->AssignTo(tunnel);
  AssignToConnection(connection);
}

void TDBLogonOption::PrepareConnection(TUniConnection&) {}

void TDBLogonOption::AfterConnect(TUniConnection&) {}

std::string TDBLogonOption::GetConnectionDescription(TUniConnection& connection) {
  std::string text;
  if (!connection.Username().empty()) text += connection.Username() + "@";
  if (!connection.Server().empty()) text += connection.Server() + ":";
  if (connection.Port() > 0) text += std::to_string(connection.Port()) + ":";
  text += connection.Database();
  // The parts present are joined and a trailing colon is dropped: user "u", server "h", port 3306
  // and no database give "u@h:3306", while port 0 with database "db" gives "u@h:db".
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

void TDBLogonOption::InitRecentList(const std::string& prefix) {
  std::string name = platform::rtl::LowerCase(DBTypeNameToCode(GetDBType()));
  // The list name is the lowercase kind code, prefixed by the lowercase prefix and "_" when a
  // prefix is given.
  if (!prefix.empty()) name = platform::rtl::LowerCase(prefix) + "_" + name;
  RecentList = std::make_unique<TStoreInfoMRUList>(name, 20);
}

void TDBLogonOption::FillRecentList(StringList& items) {
  items.Clear();
  if (!RecentList) return;
  TStoreInfoDesc desc;
  for (int i = 0; i < RecentList->Count(); ++i) {
    RecentList->GetItem(i, desc);
    items.Add(desc.Description);
  }
}

void TDBLogonOption::LoadRecent(const std::string& description) {
  if (!RecentList) return;
  // The entry's file is read with the kind code as section, the same section AddToRecent writes.
  LoadFromIni(RecentList->GetFileName(description), DBTypeNameToCode(GetDBType()));
}

void TDBLogonOption::AddToRecent(const std::string& description) {
  if (!RecentList) InitRecentList("");
  const std::string code = DBTypeNameToCode(GetDBType());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string base = GetAppDataDir() + code + "_" + FormatNow(local, "%Y_%m_%d_%H_%M_%S");
  // Two logons within one second must not share a file: each entry owns its own.
  std::string file = base + ".ini";
  // A clash adds _1, _2 and so on until a free name is found, so base.ini is followed by
  // base_1.ini.
  for (int n = 1; platform::rtl::FileExists(file); ++n)
    file = base + "_" + std::to_string(n) + ".ini";
  // Per-logon files are private whatever they hold.
  ProtectSecretFile(file);
  SaveToIni(file, code);
  RecentDesc->SaveTime = FormatNow(local, "%Y-%m-%d %H:%M:%S");
  RecentDesc->FileName = file;
  RecentDesc->Description = description;
  RecentList->Add(*RecentDesc);
}
