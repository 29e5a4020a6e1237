#pragma once
// Owns the saved-tasks list (the recent session files, newest first, at most 5) and asks
// whether a changed session shall be saved. The windows that show the questions and the save
// dialog pass their answers in.
#include "session/TaskSession.h"

#include <functional>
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

  // Shows a Yes/No question with Text and answers true for Yes.
  using TConfirm = std::function<bool(const std::string& Text)>;
  // True only when the session is not empty, is modified, and the user answers Yes to
  // "Save changed session now?"; nothing is asked for an empty or unchanged session.
  bool AskSaveChanges(TTaskSession& Session, const TConfirm& Confirm);

private:
  std::unique_ptr<TMRUListFileStore> SavedTasks;
};

// The session manager of the running application (its saved-tasks list is the recent list of
// every new session); set by the application object.
extern TSessionManager* CurrentSessionManager;
