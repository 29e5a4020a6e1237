/*
 * Checks the debug helper, which collects what the Global logger receives at every level, each
 * line tab-separated with its level tag. It also keeps a set of logged keys compared without
 * regard to case, and Clear empties both. Also checks TExceptionStat, which counts errors only
 * between Initialize and Finalize by adding an appender to Global and passes reports to a
 * replaceable handler.
 */
#include "core/DebugHelper.h"

#include "core/ExceptionStat.h"
#include "core/Log.h"

#include <gtest/gtest.h>

TEST(DebugHelper, CollectsEveryLevelOfGlobalAndKeepsLoggedKeys) {
  TDebugHelper::Clear();
  TLog::GetGlobalLogger()->Debug("TTableStruct.ReadSourceSample");
  TLog::GetGlobalLogger()->Error("Boom");
  // Loggers other than Global do not feed the helper.
  TLog::GetLogger("cmdline")->Error("not on Global");
  std::string text;
  TDebugHelper::GetLogText(text);
  EXPECT_NE(text.find("\t[debug]\tTTableStruct.ReadSourceSample\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t[error]\tBoom\n"), std::string::npos);
  EXPECT_EQ(text.find("not on Global"), std::string::npos);
  TDebugHelper::AddLoggedKey("/data/Book1.xlsx");
  EXPECT_TRUE(TDebugHelper::IsKeyLogged("/DATA/book1.XLSX"));
  EXPECT_FALSE(TDebugHelper::IsKeyLogged("/data/Book2.xlsx"));
  TDebugHelper::Clear();
  EXPECT_FALSE(TDebugHelper::IsKeyLogged("/data/Book1.xlsx"));
  EXPECT_EQ(TDebugHelper::GetLogText(), "");
}

TEST(ExceptionStat, CountsErrorsOnlyDuringAWindowRun) {
  std::vector<std::string> reports;
  TExceptionStat::SetReportHandler([&](const std::string& m) { reports.push_back(m); });
  // The count taken before Initialize lets the test confirm that Finalize removes only the
  // appender it added.
  int appenders = TLog::GetGlobalLogger()->AppenderCount();
  TLog::GetGlobalLogger()->Error("before");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  TExceptionStat::ReportIfErrors("Import");
  EXPECT_TRUE(reports.empty()) << "outside a window run nothing is reported";

  TExceptionStat::Initialize();
  TLog::GetGlobalLogger()->Info("just info");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  TLog::GetGlobalLogger()->Error("Cannot open file");
  EXPECT_TRUE(TExceptionStat::HasErrors());
  TExceptionStat::ReportIfErrors("Import finished with errors");
  EXPECT_EQ(reports, (std::vector<std::string>{"Import finished with errors"}));
  // Reporting calls the handler with the given text and empties the collected errors.
  EXPECT_FALSE(TExceptionStat::HasErrors()) << "reporting clears the error log";
  TExceptionStat::Finalize();
  EXPECT_EQ(TLog::GetGlobalLogger()->AppenderCount(), appenders) << "the error log leaves Global";
  // Resetting the handler stops later tests from pushing into this test's local vector after it is
  // gone.
  TExceptionStat::SetReportHandler(nullptr);
}
