#pragma once
// What every task factory offers: which files are session files and the session stored in one.
#include "session/TaskSession.h"

#include <memory>
#include <string>

class TSessionExecutor;
class TOutputer;

class TSessionObjectFactory {
public:
  TSessionObjectFactory() = default;
  TSessionObjectFactory(const TSessionObjectFactory&) = delete;
  TSessionObjectFactory& operator=(const TSessionObjectFactory&) = delete;
  virtual ~TSessionObjectFactory() = default;

  // True when the file's extension belongs to a registered session kind.
  virtual bool IsSessionFile(const std::string& FileName) = 0;
  // A session loaded from a session file.
  virtual std::unique_ptr<TTaskSession> NewSession(const std::string& FileName) = 0;
  // An executor for that session file.
  virtual std::unique_ptr<TSessionExecutor> NewExecutor(const std::string& FileName) = 0;
  // An outputer that writes the run's messages to the log file.
  virtual std::unique_ptr<TOutputer> NewOutputer(const std::string& SessionFileName,
                                                 const std::string& LogFileName) = 0;
};
