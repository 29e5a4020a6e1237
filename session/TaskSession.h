#pragma once
// Base of a stored task: the session file it lives in, its section, and the recent list that
// learns where it was saved or loaded.
#include "session/SessionFileSetting.h"

#include <memory>
#include <string>

class TMRUListFileStore;

class TTaskSession {
public:
  TTaskSession() = default;
  TTaskSession(const TTaskSession&) = delete;
  TTaskSession& operator=(const TTaskSession&) = delete;
  virtual ~TTaskSession() = default;

  std::string FileFilter;
  std::string DefaultExt;
  std::string Operation;                   // the section that holds the session's keys
  std::string FileName;                    // empty for a new session
  TMRUListFileStore* RecentList = nullptr; // not owned

  void SetSessionFileSetting(const TSessionFileSetting& Setting);
  // Adds FileName to the recent list when it is not there yet.
  void AddToRecentList();

  // Writes the session into a temporary file beside FileName (starting from a copy of the
  // existing file, so that other sections survive), keeps the earlier file as FileName + ".bak"
  // and then renames the new file over it.
  virtual void SaveToFile(const std::string& AFileName);
  virtual void LoadFromFile(const std::string& AFileName);
  virtual bool IsEqual(const TTaskSession& Other) = 0;
  // Writes the keys of the session into FileName (no ".bak", no recent list).
  virtual void SaveModels(const std::string& AFileName) = 0;
  virtual bool IsEmpty() = 0;
  virtual std::unique_ptr<TTaskSession> Clone() = 0;
  virtual std::string GetDescription() = 0;

  // True for a session without a file, or when a copy loaded from its file differs from it.
  bool IsModified();
  // FileName when set, else the description.
  std::string GetDisplayName();
};
