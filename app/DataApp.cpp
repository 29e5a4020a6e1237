/*
 * Holds the progress cap with its reset, and the accessor that returns the application object only
 * once it exists as a TDataApp.
 */
#include "app/DataApp.h"

#include "platform/rtl/Exception.h"

int ProgressStepCap = 1000;

void TDataApp::Initialize() {
  ProgressStepCap = 1000;
}

TDataApp* TDataApp::GetInstance() {
  if (!AppInstance) throw Exception("TDataApp not create.");
  auto* app = dynamic_cast<TDataApp*>(AppInstance);
  if (!app) throw Exception("Invalid type cast");
  return app;
}
