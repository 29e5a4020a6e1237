#include "session/SessionManager.h"

#include "core/AppSettings.h"
#include "core/MRUListFileStore.h"

TSessionManager* CurrentSessionManager = nullptr;

TSessionManager::TSessionManager()
    : SavedTasks(std::make_unique<TMRUListFileStore>(GetAppDataDir() + "saved_tasks.txt", 5)) {}

TSessionManager::~TSessionManager() {
  if (CurrentSessionManager == this) CurrentSessionManager = nullptr;
}

bool TSessionManager::AskSaveChanges(TTaskSession& Session, const TConfirm& Confirm) {
  if (Session.IsEmpty() || !Session.IsModified()) return false;
  return Confirm && Confirm("Save changed session now?\r\n" + Session.GetDisplayName());
}
