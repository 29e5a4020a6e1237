#pragma once
// Long work runs on the GUI thread and lets the event loop run now and then (a load, a query, a
// logon). While it runs, the event loop may deliver a second click on the button that started
// it, or a close of the window that owns the objects it works on. Both must be refused: work is
// started through TRunningWork, and windows ask it before they close.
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
  // what a request to stop this work does (sets the loop's stop flag).
  static TScope TryStart(const std::string& key, std::function<void()> onStop = {});
  // Runs Work under Key; false (and Work not run) when Key is running already.
  static bool Run(const std::string& key, const std::function<void()>& work,
                  std::function<void()> onStop = {});
  static bool IsRunning(const std::string& key);
  static bool AnyRunning();
  // The keys of the running work, the oldest first.
  static std::vector<std::string> Running();
  // Asks every running work that can be stopped to stop; true when one could.
  static bool RequestStop();
};
