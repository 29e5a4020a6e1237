/*
 * GetInstance builds and constructs the object on first call, deleting it again if Construct
 * throws, then checks its class.
 */
#include "app/Tabulon.h"

#include "platform/rtl/Exception.h"

TTabulon* TTabulon::GetInstance() {
  if (!AppInstance) {
    auto* app = new TTabulon();
    try {
      app->Construct();
    } catch (...) {
      delete app; // clears AppInstance
      throw;
    }
  }
  auto* app = dynamic_cast<TTabulon*>(AppInstance);
  if (!app) throw Exception("Invalid type cast");
  return app;
}
