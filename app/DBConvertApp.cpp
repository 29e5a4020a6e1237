/*
 * Creates and frees the database objects of the source and destination sides and reports the
 * servers they are connected to. CreateDBObjects derives both database kinds from the edition's
 * type-pair code, makes a database factory per side through AppHooks (one shared factory when
 * IsSameDB), wraps each side's connection in a TDBConvertObjectFactory and publishes all four
 * pointers as global variables. FreeDBObjects clears those globals before it frees the objects.
 * Without a command-line processor hook, RunCommandLine only reports that nothing ran and returns
 * 2.
 */
#include "app/DBConvertApp.h"

#include "app/AppHooks.h"
#include "core/DBNaming.h"
#include "core/FileLogAppender.h"
#include "core/Log.h"
#include "core/StrHelpers.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NameValueList.h"
#include "platform/rtl/StrUtils.h"

#include <cstdio>

TDBConvertApp::~TDBConvertApp() {
  // Only after a failed construction is anything left here.
  FreeDBObjects();
}

TDBObjectFactory* TDBConvertApp::NewDBObjectFactory(const std::string& dbType) {
  // A side with no database kind gets no factory, and the rest of the class treats that factory as
  // absent.
  if (dbType.empty()) return nullptr;
  if (!AppHooks().NewDBObjectFactory) {
    TLog::GetGlobalLogger()->Debug("TDBConvertApp.CreateDBObjects no database objects for " + dbType);
    return nullptr;
  }
  return AppHooks().NewDBObjectFactory(dbType);
}

void TDBConvertApp::SetSourceDBType() {
  // For a pair code "XToY", the source kind comes from "X" and the destination kind from "Y"; each
  // is expanded as an alias and then mapped from code to name.
  SourceDBType = DBTypeCodeToName(ExpandDBTypeAlias(StrBefore(GetTypePairCode(), "To")));
}

void TDBConvertApp::SetDestDBType() {
  DestDBType = DBTypeCodeToName(ExpandDBTypeAlias(StrAfter(GetTypePairCode(), "To")));
}

TDBObjectFactory* TDBConvertApp::CreateSourceDBObjectFactory() {
  return NewDBObjectFactory(SourceDBType);
}

TDBObjectFactory* TDBConvertApp::CreateDestDBObjectFactory() {
  // Both sides share one factory; FreeDBObjects frees it only once.
  if (IsSameDB()) return SourceDBObjectFactory;
  return NewDBObjectFactory(DestDBType);
}

void TDBConvertApp::CreateDBObjects() {
  SetSourceDBType();
  SetDestDBType();
  SourceDBObjectFactory = CreateSourceDBObjectFactory();
  DestDBObjectFactory = CreateDestDBObjectFactory();
  // Both convert factories exist even when a database factory is missing; they then have no
  // connection set.
  SourceConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
  DestConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
  auto& connectionOf = AppHooks().DBObjectFactoryConnection;
  if (SourceDBObjectFactory && connectionOf)
    SourceConvertObjectFactory->SetConnection(connectionOf(SourceDBObjectFactory));
  if (DestDBObjectFactory && connectionOf)
    DestConvertObjectFactory->SetConnection(connectionOf(DestDBObjectFactory));
  if (AppHooks().PublishDBObjectFactories)
    AppHooks().PublishDBObjectFactories(SourceDBObjectFactory, DestDBObjectFactory);
  ::SourceConvertObjectFactory = SourceConvertObjectFactory.get();
  ::DestConvertObjectFactory = DestConvertObjectFactory.get();
}

void TDBConvertApp::FreeDBObjects() {
  auto& free = AppHooks().FreeDBObjectFactory;
  TDBObjectFactory* source = SourceDBObjectFactory;
  TDBObjectFactory* dest = DestDBObjectFactory;
  SourceDBObjectFactory = nullptr;
  DestDBObjectFactory = nullptr;
  // The published variables would otherwise point at released objects.
  if ((source || dest) && AppHooks().PublishDBObjectFactories)
    AppHooks().PublishDBObjectFactories(nullptr, nullptr);
  if (source && free) free(source);
  // A shared factory was already freed as the source one.
  if (dest && dest != source && !IsSameDB() && free) free(dest);
  // A global is cleared only while it still points at this object's factory.
  if (::SourceConvertObjectFactory == SourceConvertObjectFactory.get())
    ::SourceConvertObjectFactory = nullptr;
  if (::DestConvertObjectFactory == DestConvertObjectFactory.get()) ::DestConvertObjectFactory = nullptr;
  SourceConvertObjectFactory.reset();
  DestConvertObjectFactory.reset();
}

int TDBConvertApp::RunCommandLine() {
  if (AppHooks().RunCmdLineProcessor) return AppHooks().RunCmdLineProcessor(*this);
  // Without the command-line processor the run can only say so, on standard error and in the
  // log file the caller asked for.
  const std::string msg = "The command-line run is not available in this build: nothing was run.";
  std::fprintf(stderr, "%s: %s\n", AppName.c_str(), msg.c_str());
  TLog::GetGlobalLogger()->Error(msg);
  const TNameValueList params(GetCommandLineParams());
  // The "logfile" parameter, trimmed; when it is empty, the message goes only to standard error
  // and the global log.
  std::string logFile = platform::rtl::Trim(params.Values("logfile"));
  if (!logFile.empty()) {
    TFileLogAppender appender(logFile);
    appender.SetInfoLevel();
    TLogger* cmdline = TLog::GetLogger("cmdline");
    cmdline->AddAppender(&appender);
    cmdline->Error(msg);
  }
  return 2;
}

std::string TDBConvertApp::ServerVersion(TDBObjectFactory* factory) {
  if (!factory || !AppHooks().ConnectedServerVersion) return std::string();
  return AppHooks().ConnectedServerVersion(factory);
}

std::string TDBConvertApp::GetSystemInfo() {
  std::string info = TConvertApp::GetSystemInfo();
  std::string v = ServerVersion(SourceDBObjectFactory);
  // Each connected side adds a CR LF line; a source reporting version "8.0" adds "\r\nSource DB
  // Version: 8.0".
  if (!v.empty()) info += "\r\nSource DB Version: " + v;
  v = ServerVersion(DestDBObjectFactory);
  if (!v.empty()) info += "\r\nDest DB Version: " + v;
  return info;
}

std::string TDBConvertApp::GetSourceDBInfo() {
  std::string v = ServerVersion(SourceDBObjectFactory);
  return v.empty() ? std::string() : "DB Type: " + SourceDBType + "\r\nVersion: " + v;
}

std::string TDBConvertApp::GetDestDBInfo() {
  std::string v = ServerVersion(DestDBObjectFactory);
  return v.empty() ? std::string() : "DB Type: " + DestDBType + "\r\nVersion: " + v;
}

TLogonOption* TDBConvertApp::GetSourceLogonOption() {
  if (!SourceDBObjectFactory || !AppHooks().DBObjectFactoryLogonOption) return nullptr;
  return AppHooks().DBObjectFactoryLogonOption(SourceDBObjectFactory);
}

TLogonOption* TDBConvertApp::GetDestLogonOption() {
  if (!DestDBObjectFactory || !AppHooks().DBObjectFactoryLogonOption) return nullptr;
  return AppHooks().DBObjectFactoryLogonOption(DestDBObjectFactory);
}

TDBConvertApp* TDBConvertApp::GetInstance() {
  if (!AppInstance) throw Exception("TDBConvertApp not create.");
  // The instance exists but is not this class or one derived from it.
  auto* app = dynamic_cast<TDBConvertApp*>(AppInstance);
  if (!app) throw Exception("Invalid type cast");
  return app;
}
