/*
 * Checks TLogger and the TLog registry. A logger holds appender pointers it does not own, formats
 * each message with a level tag and a tab, and sends it to every appender whose level admits it.
 * Links are kept consistent both ways: a destroyed appender leaves every logger it joined, and a
 * destroyed logger leaves no back-pointer in its appenders. A throwing appender is reported once
 * on standard error and skipped.
 */
#include "core/Logger.h"

#include "core/Log.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Records each formatted message so tests can compare the exact text.
class Capture : public TLogAppender {
public:
  std::vector<std::string> got;
  void Append(const std::string& msg) override { got.push_back(msg); }
};

// Fails on every call to show that one broken appender does not stop delivery to the rest.
class Throwing : public TLogAppender {
public:
  void Append(const std::string&) override { throw std::runtime_error("disk gone"); }
};

TEST(Logger, LevelReachesAppendersAtOrBelowIt) {
  TLogger logger;
  Capture atDebug, atInfo, atError;
  atInfo.SetInfoLevel();
  atError.SetErrorLevel();
  logger.AddAppender(&atDebug);
  logger.AddAppender(&atInfo);
  logger.AddAppender(&atError);
  logger.Info("hello");
  logger.Debug("detail");
  logger.Error("bad");
  // A debug-level appender gets everything, an info-level one skips debug, and an error-level one
  // keeps errors only.
  EXPECT_EQ(atDebug.got, (std::vector<std::string>{"[info]\thello", "[debug]\tdetail", "[error]\tbad"}));
  EXPECT_EQ(atInfo.got, (std::vector<std::string>{"[info]\thello", "[error]\tbad"}));
  EXPECT_EQ(atError.got, (std::vector<std::string>{"[error]\tbad"}));
}

TEST(Logger, FormatMessagePrefixes) {
  struct Case {
    int level;
    const char* expected;
  } cases[] = {{0, "[debug]\tx"}, {1, "[info]\tx"},  {2, "[warn]\tx"},
               {3, "[error]\tx"}, {4, "[fatal]\tx"}, {7, "[debug]\tx"}};
  // A level outside 0 to 4 falls back to the debug tag, as the case with 7 shows.
  for (const auto& c : cases)
    EXPECT_EQ(TLogger::FormatMessage(static_cast<TLogLevel>(c.level), "x"), c.expected) << c.level;
}

TEST(Logger, ReleasedOrRemovedAppenderLeavesTheList) {
  TLogger a, b;
  Capture kept;
  {
    auto gone = std::make_unique<Capture>();
    a.AddAppender(gone.get());
    b.AddAppender(gone.get());
    a.AddAppender(&kept);
    a.AddAppender(&kept); // not added twice
    EXPECT_EQ(a.AppenderCount(), 2);
  }
  // The released appender had joined both loggers and left both when destroyed, so a keeps only
  // kept and b is empty.
  EXPECT_EQ(a.AppenderCount(), 1);
  EXPECT_EQ(b.AppenderCount(), 0);
  a.Info("after release"); // would touch freed memory if the appender had stayed
  EXPECT_EQ(kept.got.size(), 1u);
  a.RemoveAppender(&kept);
  a.Info("after removal");
  EXPECT_EQ(kept.got.size(), 1u);
  a.RemoveAppender(&kept); // harmless
  {
    auto logger = std::make_unique<TLogger>();
    logger->AddAppender(&kept);
  } // the appender outlives the logger and must not keep a dangling back-pointer
  EXPECT_EQ(a.AppenderCount(), 0);
}

TEST(Logger, FailingAppenderNeitherThrowsNorStopsTheOthers) {
  TLogger logger;
  Throwing bad;
  Capture good;
  logger.AddAppender(&bad);
  logger.AddAppender(&good);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(logger.Error("one"));
  EXPECT_NO_THROW(logger.Error("two"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(good.got.size(), 2u);
  EXPECT_NE(err.find("disk gone"), std::string::npos);
  // Equal first and last positions confirm that the exception text appears once across the two
  // messages.
  EXPECT_EQ(err.find("disk gone"), err.rfind("disk gone")) << "reported once";
}

TEST(Log, RegistryIgnoresCaseAndGlobalCarriesTheDebugLog) {
  // Registry names ignore case, and "Global" resolves to the same logger as GetGlobalLogger.
  EXPECT_EQ(TLog::GetLogger("GLOBAL"), TLog::GetGlobalLogger());
  EXPECT_EQ(TLog::GetLogger("cmdline"), TLog::GetLogger("CmdLine"));
  EXPECT_NE(TLog::GetLogger("cmdline"), TLog::GetGlobalLogger());
  EXPECT_GE(TLog::GetGlobalLogger()->AppenderCount(), 1) << "the debug log sits on Global from the start";
}

} // namespace
