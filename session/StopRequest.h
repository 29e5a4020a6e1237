#pragma once
// A stop is one request, whoever makes it: the window's Stop button, closing the window while a
// run goes on, SIGINT, SIGTERM or SIGHUP. The request sets the run's flag, which the run reads at
// its next row or batch, and ends once whatever the run is waiting on at that moment: a
// statement that waits on the server (a table another session has locked), a transfer that
// waits for bytes. Whoever starts such a wait registers how to end it (OnRequest) for as long as
// the wait can happen.
//
// The ends run on a thread of the request's own: the caller (the window thread, the watcher of
// the stop signals) never waits for a server. A wait that starts after the request is not ended
// by it; the run does not start new work once it sees the flag, and every wait on a server has
// a timeout of its own.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class TStopRequest {
public:
  TStopRequest() = default;
  // Waits for the ends still under way.
  ~TStopRequest();
  TStopRequest(const TStopRequest&) = delete;
  TStopRequest& operator=(const TStopRequest&) = delete;

  // Sets the flag and, the first time since Reset, ends the registered waits. From any thread,
  // but not from a signal handler.
  void Request();
  bool Requested() const { return Flag; }
  // The flag, for code that reads it at its own points.
  const std::atomic<bool>& FlagRef() const { return Flag; }
  // A new run: the flag goes down (the ends of the last request are waited for first).
  void Reset();

  // Ends a wait; runs on the request's thread, may take its time (a connection to the server)
  // and raise (the failure goes to the debug log).
  using TEnd = std::function<void()>;
  // Keeps an end registered while it lives; moving it moves the registration.
  class TRegistration {
  public:
    TRegistration() = default;
    TRegistration(TRegistration&& other) noexcept;
    TRegistration& operator=(TRegistration&& other) noexcept;
    TRegistration(const TRegistration&) = delete;
    TRegistration& operator=(const TRegistration&) = delete;
    // Unregisters; an end that has begun for it runs to its end first.
    ~TRegistration();
    void Release();

  private:
    friend class TStopRequest;
    struct TEntry;
    std::shared_ptr<TEntry> Entry;
  };
  // Registers End for the next request. Registered after the request, it is not called: the
  // caller looks at the flag before it starts to wait.
  [[nodiscard]] TRegistration OnRequest(TEnd end);

private:
  void RunEnds();
  std::atomic<bool> Flag{false};
  std::mutex Mutex;
  bool Ending = false; // the ends of this request have been started
  std::map<unsigned long, std::weak_ptr<TRegistration::TEntry>> Ends;
  unsigned long NextId = 0;
  std::thread Ender;
};

// The stop of the work that runs on this thread while the scope lives: a reading that the work
// starts without a stop given to it (a session's source, read while the session is loaded,
// before its run exists) follows this one, so that the stop ends that reading too.
class TStopScope {
public:
  explicit TStopScope(TStopRequest& Stop);
  ~TStopScope();
  TStopScope(const TStopScope&) = delete;
  TStopScope& operator=(const TStopScope&) = delete;
  // The innermost scope's stop on this thread, none outside every scope.
  static TStopRequest* Current();

private:
  TStopRequest* Previous;
};
