#pragma once
// The application object reaches the objects of the session layer, the database side and the
// windows through these makers. InstallAppHooks (AppWiring.cpp) fills them at start-up; a maker
// left empty means that the object does not exist in this build, and the application goes on
// without it (the command-line run then reports that nothing could run).
#include <functional>
#include <string>

class TConvertSessionObjectFactory;
class TSessionManager;
class TBatchFileCreator;
class TDBObjectFactory;
class TUniConnection;
class TLogonOption;
class TLoadOptionDlg;
class TDBConvertApp;

struct TAppHooks {
  // TRowvane.CreateSessionObjectFactory: a new TRowvaneSessionObjectFactory.
  std::function<TConvertSessionObjectFactory*()> NewRowvaneSessionObjectFactory;
  std::function<void(TConvertSessionObjectFactory*)> FreeSessionObjectFactory;
  // Sets the session layer's CurrentSessionObjectFactory.
  std::function<void(TConvertSessionObjectFactory*)> SetCurrentSessionObjectFactory;

  // A new TLogonBatchFileCreator.
  std::function<TBatchFileCreator*()> NewLogonBatchFileCreator;
  std::function<void(TBatchFileCreator*)> FreeBatchFileCreator;
  // A new TSessionManager that uses the batch-file creator; also sets CurrentSessionManager.
  std::function<TSessionManager*(TBatchFileCreator*)> NewSessionManager;
  std::function<void(TSessionManager*)> FreeSessionManager;

  // A new TDBObjectFactory for a database kind name ("MySQL").
  std::function<TDBObjectFactory*(const std::string& dbType)> NewDBObjectFactory;
  std::function<void(TDBObjectFactory*)> FreeDBObjectFactory;
  // The connection of the factory's logon.
  std::function<TUniConnection*(TDBObjectFactory*)> DBObjectFactoryConnection;
  // The logon option of the factory's logon.
  std::function<TLogonOption*(TDBObjectFactory*)> DBObjectFactoryLogonOption;
  // The server version of the factory's connection; empty when it is not connected.
  std::function<std::string(TDBObjectFactory*)> ConnectedServerVersion;
  // Sets the target layer's SourceDBObjectFactory and DestDBObjectFactory.
  std::function<void(TDBObjectFactory* source, TDBObjectFactory* dest)> PublishDBObjectFactories;

  // Runs TDBConvertCmdLineProcessor with the application's factories; returns the exit code
  // (0 all ran, 1 rows or items failed, 2 nothing could run).
  std::function<int(TDBConvertApp& app)> RunCmdLineProcessor;

  // The error-report dialog for a message (window run only).
  std::function<void(const std::string& message)> ShowExceptionReport;
  // A new TLoadOptionDlg.
  std::function<TLoadOptionDlg*()> NewLoadOptionDlg;
};

TAppHooks& AppHooks();
// Fills AppHooks with the makers of the layers present in this build.
void InstallAppHooks();
