// The one stop request of a run: the flag is set at once, every registered end runs once, on a
// thread of its own (the caller never waits for a server), registrations made after the request
// or released before it are not called, and releasing waits for an end that runs.
#include "session/StopRequest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits until Done holds, at most two seconds.
template <class F> bool Eventually(F Done) {
  const auto Until = std::chrono::steady_clock::now() + 2s;
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(StopRequest, EndsEveryRegisteredWaitOnceOnAThreadOfItsOwn) {
  TStopRequest Stop;
  std::atomic<int> First{0}, Second{0}, Released{0};
  std::thread::id Caller = std::this_thread::get_id(), Ender;
  std::mutex M;
  auto A = Stop.OnRequest([&] {
    std::lock_guard<std::mutex> L(M);
    Ender = std::this_thread::get_id();
    ++First;
  });
  auto B = Stop.OnRequest([&] { ++Second; });
  auto C = Stop.OnRequest([&] { ++Released; });
  C.Release(); // its wait is over before the stop comes
  EXPECT_FALSE(Stop.Requested());
  Stop.Request();
  EXPECT_TRUE(Stop.Requested()) << "the flag is up before the request returns";
  Stop.Request(); // asked again: nothing more is ended
  ASSERT_TRUE(Eventually([&] { return First == 1 && Second == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(First, 1);
  EXPECT_EQ(Second, 1);
  EXPECT_EQ(Released, 0);
  {
    std::lock_guard<std::mutex> L(M);
    EXPECT_NE(Ender, Caller);
  }
  // A wait that starts after the request is not ended by it: the run looks at the flag instead.
  std::atomic<int> Late{0};
  auto D = Stop.OnRequest([&] { ++Late; });
  Stop.Request();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(Late, 0);

  // A new run: the flag goes down and the next request ends the waits registered then.
  Stop.Reset();
  EXPECT_FALSE(Stop.Requested());
  Stop.Request();
  ASSERT_TRUE(Eventually([&] { return Late == 1 && First == 2; }));
}

TEST(StopRequest, AReleaseWaitsForTheEndThatRuns) {
  TStopRequest Stop;
  std::mutex M;
  std::condition_variable CV;
  bool Inside = false, Go = false, Finished = false;
  auto R = Stop.OnRequest([&] {
    std::unique_lock<std::mutex> L(M);
    Inside = true;
    CV.notify_all();
    CV.wait(L, [&] { return Go; });
    Finished = true;
  });
  Stop.Request(); // returns while the end still runs
  {
    std::unique_lock<std::mutex> L(M);
    ASSERT_TRUE(CV.wait_for(L, 2s, [&] { return Inside; }));
  }
  std::thread Releaser([&] { R.Release(); });
  std::this_thread::sleep_for(50ms);
  {
    std::lock_guard<std::mutex> L(M);
    EXPECT_FALSE(Finished);
    Go = true;
  }
  CV.notify_all();
  Releaser.join();
  std::lock_guard<std::mutex> L(M);
  EXPECT_TRUE(Finished) << "the registration is gone only once its end has ended";
}

TEST(StopRequest, AnEndThatFailsLeavesTheOthersAndTheFlag) {
  TStopRequest Stop;
  std::atomic<int> After{0};
  auto A = Stop.OnRequest([] { throw std::runtime_error("no server"); });
  auto B = Stop.OnRequest([&] { ++After; });
  Stop.Request();
  EXPECT_TRUE(Eventually([&] { return After == 1; }));
  EXPECT_TRUE(Stop.Requested());
}

} // namespace
