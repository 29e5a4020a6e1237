/*
 * Manages the application object's session-side objects and its lifetime through the makers in
 * AppHooks. An edition's constructor calls Construct once the object is complete; Run runs the
 * inherited sequence and then calls Destroy, which frees the objects and deletes the application
 * itself. Each maker or freer that is not installed is skipped, so its field stays null.
 */
#include "app/ConvertApp.h"

#include "app/AppHooks.h"
#include "platform/rtl/Exception.h"

bool DateTimeAsISOText = false;

TConvertApp::TConvertApp() {
  // The base constructor has already thrown EAbort if another instance existed, so this object is
  // the only one.
  AppInstance = this;
}

TConvertApp::~TConvertApp() {
  // Normally Destroy has released everything already; this covers a failed construction.
  if (SessionObjectFactory && AppHooks().FreeSessionObjectFactory)
    AppHooks().FreeSessionObjectFactory(SessionObjectFactory);
  SessionObjectFactory = nullptr;
  if (SessionManager && AppHooks().FreeSessionManager) AppHooks().FreeSessionManager(SessionManager);
  SessionManager = nullptr;
  if (BatchFileCreator && AppHooks().FreeBatchFileCreator) AppHooks().FreeBatchFileCreator(BatchFileCreator);
  BatchFileCreator = nullptr;
}

void TConvertApp::Construct() {
  CreateSessionObjectFactory();
  CreateDBObjects();
  if (AppHooks().SetCurrentSessionObjectFactory)
    AppHooks().SetCurrentSessionObjectFactory(SessionObjectFactory);
  // Construct runs after the most derived constructor, so an edition's override of
  // UseISODateTimeText decides this value.
  DateTimeAsISOText = UseISODateTimeText();
  if (AppHooks().NewLogonBatchFileCreator) BatchFileCreator = AppHooks().NewLogonBatchFileCreator();
  // The manager receives the batch-file creator, which is null when its maker is not installed.
  if (AppHooks().NewSessionManager) SessionManager = AppHooks().NewSessionManager(BatchFileCreator);
}

void TConvertApp::Destroy() {
  if (SessionObjectFactory && AppHooks().FreeSessionObjectFactory)
    AppHooks().FreeSessionObjectFactory(SessionObjectFactory);
  SessionObjectFactory = nullptr;
  FreeDBObjects();
  if (SessionManager && AppHooks().FreeSessionManager) AppHooks().FreeSessionManager(SessionManager);
  SessionManager = nullptr;
  if (BatchFileCreator && AppHooks().FreeBatchFileCreator) AppHooks().FreeBatchFileCreator(BatchFileCreator);
  BatchFileCreator = nullptr;
  if (AppInstance == this) AppInstance = nullptr;
  // Every field is null by now, so the destructors that follow free nothing a second time; nothing
  // may touch the object after this line.
  delete this;
}

int TConvertApp::Run() {
  int rc;
  try {
    rc = TDataApp::Run();
  } catch (...) {
    // The object is released whether the run fails or succeeds; the exception then goes on to the
    // caller.
    Destroy();
    throw;
  }
  Destroy();
  return rc;
}

TConvertApp* TConvertApp::GetInstance() {
  if (!AppInstance) throw Exception("TConvertApp not create.");
  auto* app = dynamic_cast<TConvertApp*>(AppInstance);
  if (!app) throw Exception("Invalid type cast");
  return app;
}
