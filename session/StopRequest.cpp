#include "session/StopRequest.h"

#include "core/Log.h"

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

struct TStopRequest::TRegistration::TEntry {
  std::mutex Mutex; // held while the end runs, so that unregistering waits for it
  TEnd End;
  bool Active = true;
};

TStopRequest::TRegistration::TRegistration(TRegistration&& other) noexcept : Entry(std::move(other.Entry)) {}

TStopRequest::TRegistration& TStopRequest::TRegistration::operator=(TRegistration&& other) noexcept {
  if (this != &other) {
    Release();
    Entry = std::move(other.Entry);
  }
  return *this;
}

TStopRequest::TRegistration::~TRegistration() {
  Release();
}

void TStopRequest::TRegistration::Release() {
  if (!Entry) return;
  {
    std::lock_guard<std::mutex> Lock(Entry->Mutex);
    Entry->Active = false;
    Entry->End = nullptr;
  }
  Entry.reset();
}

TStopRequest::~TStopRequest() {
  Reset();
}

TStopRequest::TRegistration TStopRequest::OnRequest(TEnd end) {
  TRegistration R;
  R.Entry = std::make_shared<TRegistration::TEntry>();
  R.Entry->End = std::move(end);
  std::lock_guard<std::mutex> Lock(Mutex);
  // Entries of registrations that are gone are dropped here: the list stays as short as the
  // waits that can happen at once.
  for (auto It = Ends.begin(); It != Ends.end();)
    It = It->second.expired() ? Ends.erase(It) : std::next(It);
  Ends[NextId++] = R.Entry;
  return R;
}

void TStopRequest::Request() {
  Flag = true;
  {
    std::lock_guard<std::mutex> Lock(Mutex);
    if (Ending) return;
    Ending = true;
    if (Ends.empty()) return;
    try {
      Ender = std::thread([this] { RunEnds(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: the ends run here (below, without the lock they take).
    }
  }
  RunEnds();
}

void TStopRequest::RunEnds() {
  std::vector<std::shared_ptr<TRegistration::TEntry>> Now;
  {
    std::lock_guard<std::mutex> Lock(Mutex);
    for (const auto& [Id, Weak] : Ends)
      if (auto E = Weak.lock()) Now.push_back(std::move(E));
  }
  const auto EndOne = [](TRegistration::TEntry& E) {
    std::lock_guard<std::mutex> Lock(E.Mutex);
    if (!E.Active || !E.End) return;
    try {
      E.End();
    } catch (const std::bad_alloc&) {
      // Nothing to end with: the flag still stops the run at its next row.
    } catch (const std::exception& X) {
      TLog::GetGlobalLogger()->Debug(std::string("The stop could not end a wait: ") + X.what());
    }
  };
  // Side by side: an end may wait for a server that does not answer, and the others must not
  // wait behind it (the waits are few: the connections of one load).
  std::vector<std::thread> Threads;
  for (const auto& E : Now) {
    try {
      Threads.emplace_back(EndOne, std::ref(*E));
    } catch (const std::system_error&) {
      EndOne(*E);
    }
  }
  for (auto& T : Threads)
    T.join();
}

void TStopRequest::Reset() {
  std::thread Last;
  {
    std::lock_guard<std::mutex> Lock(Mutex);
    Last = std::move(Ender);
    Ending = false;
    Flag = false;
  }
  if (Last.joinable()) Last.join();
}

namespace {
thread_local TStopRequest* ScopeStop = nullptr;
} // namespace

TStopScope::TStopScope(TStopRequest& Stop) : Previous(ScopeStop) {
  ScopeStop = &Stop;
}

TStopScope::~TStopScope() {
  ScopeStop = Previous;
}

TStopRequest* TStopScope::Current() {
  return ScopeStop;
}
