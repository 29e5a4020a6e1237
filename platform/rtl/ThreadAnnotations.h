#pragma once
// Locking rules that the compiler checks. Under clang, -Wthread-safety reads these annotations:
// a member GUARDED_BY(M) touched without M held, a function REQUIRES(M) called without it, is a
// warning (an error in the test build). Elsewhere they expand to nothing.
//
// libstdc++'s std::mutex carries no annotations, so state that threads share is guarded by
// Mutex below, locked through MutexLock (a scope) or UniqueMutexLock (a scope that can let go
// and wait on a std::condition_variable through Native()). The analysis follows one function at
// a time: a lambda that runs with the lock held says so with REQUIRES, and a wait's condition is
// best written as a loop in the function that holds the lock.
#include <mutex>

#if defined(__clang__)
#define TABULON_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TABULON_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) TABULON_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY TABULON_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) TABULON_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) TABULON_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ACQUIRED_AFTER(...) TABULON_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define REQUIRES(...) TABULON_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TABULON_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TABULON_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TABULON_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TABULON_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) TABULON_THREAD_ATTRIBUTE(assert_capability(x))
#define RETURN_CAPABILITY(x) TABULON_THREAD_ATTRIBUTE(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TABULON_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace platform::rtl {

// A std::mutex that the analysis knows as a lock.
class CAPABILITY("mutex") Mutex {
public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { Native_.lock(); }
  void unlock() RELEASE() { Native_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return Native_.try_lock(); }
  // The mutex itself, for what must name a std::mutex (UniqueMutexLock's waits).
  std::mutex& Native() { return Native_; }

private:
  std::mutex Native_;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
public:
  explicit MutexLock(Mutex& M) ACQUIRE(M) : M_(M) { M_.lock(); }
  ~MutexLock() RELEASE() { M_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

private:
  Mutex& M_;
};

// Holds a Mutex for its scope, or until Unlock; a std::condition_variable waits on Native(),
// which gives the lock up during the wait and holds it again when the wait returns.
class SCOPED_CAPABILITY UniqueMutexLock {
public:
  explicit UniqueMutexLock(Mutex& M) ACQUIRE(M) : Lock_(M.Native()) {}
  ~UniqueMutexLock() RELEASE() {}
  UniqueMutexLock(const UniqueMutexLock&) = delete;
  UniqueMutexLock& operator=(const UniqueMutexLock&) = delete;

  void Lock() ACQUIRE() { Lock_.lock(); }
  void Unlock() RELEASE() { Lock_.unlock(); }
  std::unique_lock<std::mutex>& Native() { return Lock_; }

private:
  std::unique_lock<std::mutex> Lock_;
};

} // namespace platform::rtl
