/*
 * Implements the session manager. The saved-tasks list is a five-entry recent-file store in the
 * per-user folder. Saving hands the work to a TSessionSaver with a dialog from
 * NewSessionSaveDialog. Afterwards the logons and the batch-file dialog go to the batch-file
 * creator, when one is attached.
 */
#include "session/SessionManager.h"

#include "core/AppSettings.h"
#include "core/MRUListFileStore.h"
#include "platform/rtl/FileUtils.h"
#include "session/BatchFileCreator.h"
#include "session/SessionSaver.h"

TSessionManager* CurrentSessionManager = nullptr;

TSessionManager::TSessionManager()
    : SavedTasks(std::make_unique<TMRUListFileStore>(GetAppDataDir() + "saved_tasks.txt", 5)) {}

TSessionManager::~TSessionManager() {
  // Clears the global pointer only while it still names this manager.
  if (CurrentSessionManager == this) CurrentSessionManager = nullptr;
}

bool TSessionManager::AskSaveChanges(TTaskSession& Session) {
  return TSessionSaver(&Session).AskSaveChanges();
}

bool TSessionManager::SaveSession(TTaskSession& Session) {
  TSessionSaver Saver(&Session);
  bool Saved;
  {
    auto Dialog = NewSessionSaveDialog();
    Saved = Saver.SaveWithDialog(*Dialog);
  }
  const bool Exists = !Session.FileName.empty() && platform::rtl::FileExists(Session.FileName);
  // The saved file runs from the command line as it ran here: with the same logons.
  if (Saved && Exists && BatchFileCreator) BatchFileCreator->SaveLogons(Session.FileName);
  if (Exists && Saver.MakeBatch && BatchFileCreator) BatchFileCreator->ShowDialogForSession(Session.FileName);
  return Exists;
}
