/*
 * Checks TRunningWork, a registry of named work in progress. Run refuses a name that is already
 * running, lets different names nest, runs the optional stop callback on RequestStop, and removes
 * its entry even when the work throws. TScope objects from TryStart hold the entries, and here
 * they end in a different order from the one they began in.
 */
#include "ui/RunningWork.h"

#include <gtest/gtest.h>

namespace {

TEST(RunningWork, TheSameWorkIsRefusedWhileItRunsAndOtherWorkNests) {
  int runs = 0;
  bool innerRefused = false, otherRan = false;
  EXPECT_TRUE(TRunningWork::Run("load", [&] {
    ++runs;
    // The event loop delivers a second click on the same button while the load runs.
    innerRefused = !TRunningWork::Run("load", [&] { ++runs; });
    otherRan = TRunningWork::Run("query", [&] {
      // Running lists the names in the order they started.
      EXPECT_EQ(TRunningWork::Running(), (std::vector<std::string>{"load", "query"}));
    });
  }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(innerRefused);
  EXPECT_TRUE(otherRan);
  EXPECT_FALSE(TRunningWork::AnyRunning());
  // Once ended, it can start again.
  EXPECT_TRUE(TRunningWork::Run("load", [&] { ++runs; }));
  EXPECT_EQ(runs, 2);
}

TEST(RunningWork, StopRequestReachesTheRunningWorkAndAnExceptionEndsIt) {
  bool stopped = false;
  // With nothing running there is nothing to stop, so RequestStop returns false.
  EXPECT_FALSE(TRunningWork::RequestStop());
  EXPECT_THROW(TRunningWork::Run(
                   "load",
                   [&] {
                     // Inside the run, RequestStop reaches the stop callback, which sets stopped,
                     // and returns true.
                     EXPECT_TRUE(TRunningWork::RequestStop());
                     throw std::runtime_error("failed");
                   },
                   [&] { stopped = true; }),
               std::runtime_error);
  EXPECT_TRUE(stopped);
  // The exception passed out of Run, but the entry is gone.
  EXPECT_FALSE(TRunningWork::IsRunning("load"));
  EXPECT_FALSE(TRunningWork::RequestStop());
}

TEST(RunningWork, ScopesEndingOutOfOrderLeaveNoStaleEntry) {
  auto a = std::make_unique<TRunningWork::TScope>(TRunningWork::TryStart("a"));
  auto b = std::make_unique<TRunningWork::TScope>(TRunningWork::TryStart("b"));
  ASSERT_TRUE(static_cast<bool>(*a));
  ASSERT_TRUE(static_cast<bool>(*b));
  // Ending a first must remove only a, while b keeps running.
  a.reset();
  EXPECT_FALSE(TRunningWork::IsRunning("a"));
  EXPECT_TRUE(TRunningWork::IsRunning("b"));
  // The temporary scope ends with the statement, so a is free again before b ends.
  EXPECT_TRUE(static_cast<bool>(TRunningWork::TryStart("a")));
  b.reset();
  EXPECT_FALSE(TRunningWork::AnyRunning());
}

} // namespace
