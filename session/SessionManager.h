#pragma once
// Owns the saved-tasks list (the recent session files, newest first, at most 5), asks whether a
// changed session shall be saved, and saves it, followed by the batch-file dialog when the user
// asks for one. Questions go through the prompter; the dialogs come from their makers
// (SessionSaver.h, BatchFileCreator.h), which the windows install.
#include "session/TaskSession.h"

#include <memory>
#include <string>

class TMRUListFileStore;
class TBatchFileCreator;

class TSessionManager {
public:
  // The list lives in the per-user configuration folder as "saved_tasks.txt".
  TSessionManager();
  ~TSessionManager();
  TSessionManager(const TSessionManager&) = delete;
  TSessionManager& operator=(const TSessionManager&) = delete;

  TBatchFileCreator* BatchFileCreator = nullptr; // the application's, not owned

  TMRUListFileStore* GetSavedTasks() { return SavedTasks.get(); }

  // True only when the session is not empty, is modified, and the user answers Yes to
  // "Save changed session now?"; nothing is asked for an empty or unchanged session.
  bool AskSaveChanges(TTaskSession& Session);
  // Runs the save-session dialog; true when the session's file exists afterwards. When it does
  // and the user asked for a batch file as well, the batch-file dialog follows for that file.
  bool SaveSession(TTaskSession& Session);

private:
  std::unique_ptr<TMRUListFileStore> SavedTasks;
};

// The session manager of the running application (its saved-tasks list is the recent list of
// every new session); set by the application object.
extern TSessionManager* CurrentSessionManager;
