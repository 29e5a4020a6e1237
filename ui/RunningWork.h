#pragma once
// Long work (an import, a download, the statements of an SQL tab) runs on a worker thread while
// the window's event loop goes on. Meanwhile that loop may deliver a second click on the button
// that started it, or a close of the window that owns the objects it works on. Both must be
// refused: work is registered here while it runs, and the main window asks before it closes,
// making each work's stop request instead (OnStop).
#include <functional>
#include <string>
#include <vector>

class TRunningWork {
public:
  // Marks Key as running for the lifetime of the scope.
  class TScope {
  public:
    TScope(TScope&& other) noexcept;
    TScope& operator=(TScope&&) = delete;
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;
    ~TScope();
    // False when the work was refused (the same work runs already).
    explicit operator bool() const { return Index >= 0; }

  private:
    friend class TRunningWork;
    explicit TScope(int index) : Index(index) {}
    int Index;
  };

  // Starts Key; the scope is empty (false) when Key is running already. OnStop, when given, is
  // what a request to stop this work does (the work's one stop request).
  static TScope TryStart(const std::string& key, std::function<void()> onStop = {});
  // Runs Work under Key; false (and Work not run) when Key is running already.
  static bool Run(const std::string& key, const std::function<void()>& work,
                  std::function<void()> onStop = {});
  static bool IsRunning(const std::string& key);
  static bool AnyRunning();
  // Whether running work has a stop of its own (an import, a download, a statement, a look-up):
  // work that a stop request ends, rather than the closing of a window.
  static bool AnyStoppable();
  // The keys of the running work without a stop of its own (a command that waits in its dialog
  // or wizard), the oldest first.
  static std::vector<std::string> OpenCommands();
  // The keys of the running work, the oldest first.
  static std::vector<std::string> Running();
  // Asks every running work that can be stopped to stop; true when one could.
  static bool RequestStop();
};
