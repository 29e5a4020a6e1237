/*
 * Keeps one program-wide list of running work, in start order. TryStart appends an active entry
 * and returns a scope that holds its index. The scope's destructor marks the entry inactive and
 * pops any inactive entries from the end of the list. Every query walks the list from the front,
 * so keys come out oldest first.
 */
#include "ui/RunningWork.h"

#include <utility>

namespace {

// One registered work. Key names it and OnStop is its stop request, empty for a command without
// one. Active turns false when its scope ends; the entry stays in the list while a later entry is
// still active.
struct TEntry {
  std::string Key;
  std::function<void()> OnStop;
  bool Active = false;
};

// Few entries at any time (work nests only a few levels deep), so a list is the right shape.
std::vector<TEntry>& Entries() {
  static std::vector<TEntry> entries;
  return entries;
}

} // namespace

// The moved-from scope gets -1, so only one destructor ends the entry.
TRunningWork::TScope::TScope(TScope&& other) noexcept : Index(other.Index) {
  other.Index = -1;
}

TRunningWork::TScope::~TScope() {
  if (Index < 0) return;
  auto& entries = Entries();
  // Entries below the end stay in place so that the indexes other scopes hold remain valid. For
  // example, with A, B and C running, ending B only marks it inactive; ending C then pops C and B
  // and leaves A.
  entries[Index].Active = false;
  // The handler is dropped as soon as its work ends, so a later RequestStop cannot call it.
  entries[Index].OnStop = nullptr;
  while (!entries.empty() && !entries.back().Active)
    entries.pop_back();
}

TRunningWork::TScope TRunningWork::TryStart(const std::string& key, std::function<void()> onStop) {
  // A refused start returns index -1: the scope tests false and its destructor does nothing.
  if (IsRunning(key)) return TScope(-1);
  auto& entries = Entries();
  entries.push_back(TEntry{key, std::move(onStop), true});
  return TScope(static_cast<int>(entries.size()) - 1);
}

bool TRunningWork::Run(const std::string& key, const std::function<void()>& work,
                       std::function<void()> onStop) {
  TScope scope = TryStart(key, std::move(onStop));
  // The scope lives until Run returns, so the key stays registered while Work runs and is released
  // even when Work throws.
  if (!scope) return false;
  work();
  return true;
}

bool TRunningWork::IsRunning(const std::string& key) {
  for (const TEntry& e : Entries())
    if (e.Active && e.Key == key) return true;
  return false;
}

bool TRunningWork::AnyRunning() {
  for (const TEntry& e : Entries())
    if (e.Active) return true;
  return false;
}

bool TRunningWork::AnyStoppable() {
  for (const TEntry& e : Entries())
    if (e.Active && e.OnStop) return true;
  return false;
}

std::vector<std::string> TRunningWork::OpenCommands() {
  std::vector<std::string> keys;
  for (const TEntry& e : Entries())
    if (e.Active && !e.OnStop) keys.push_back(e.Key);
  return keys;
}

std::vector<std::string> TRunningWork::Running() {
  std::vector<std::string> keys;
  for (const TEntry& e : Entries())
    if (e.Active) keys.push_back(e.Key);
  return keys;
}

bool TRunningWork::RequestStop() {
  bool any = false;
  // Copies: a stop handler may end its work and so change the list.
  std::vector<std::function<void()>> handlers;
  for (const TEntry& e : Entries())
    if (e.Active && e.OnStop) handlers.push_back(e.OnStop);
  // The handlers are called in start order. Any is true once one has been called.
  for (auto& h : handlers) {
    h();
    any = true;
  }
  return any;
}
