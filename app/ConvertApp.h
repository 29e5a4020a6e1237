#pragma once
// Adds the session object factory, the session manager and the batch-file creator, and the
// order in which the application object is built and released.
#include "app/DataApp.h"

class TConvertSessionObjectFactory;
class TSessionManager;
class TBatchFileCreator;

class TConvertApp : public TDataApp {
public:
  ~TConvertApp() override;

  TConvertSessionObjectFactory* SessionObjectFactory = nullptr; // owned
  TSessionManager* SessionManager = nullptr;                    // owned
  TBatchFileCreator* BatchFileCreator = nullptr;                // owned

  // Runs the inherited sequence, then releases the application object (Destroy). Returns the
  // exit code.
  int Run() override;
  virtual void CreateDBObjects() = 0;
  virtual void FreeDBObjects() = 0;
  virtual void CreateSessionObjectFactory() = 0;
  virtual bool UseISODateTimeText() { return false; }
  static TConvertApp* GetInstance();

  // Releases the object in the specified order: session object factory, database objects,
  // session manager and batch-file creator; then clears AppInstance and deletes the object.
  void Destroy();

protected:
  // First steps of construction: fails with EAbort when an application object exists (nothing
  // is built then); takes the application name; becomes AppInstance.
  TConvertApp();
  // The remaining steps, once the most derived class exists (its overrides must take part):
  // session object factory, database objects, the published variables, batch-file creator,
  // session manager.
  void Construct();
};

// True when the database reader renders dates and times as ISO text.
extern bool DateTimeAsISOText;
