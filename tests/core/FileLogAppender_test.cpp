/*
 * Checks the appender that writes each log message admitted by its level as one file line behind a
 * bracketed time stamp. It also checks AppendLogLineToFile, which adds a single line and reports
 * success. An empty file name drops messages. A file that cannot be opened is reported once per
 * file name on standard error, without throwing.
 */
#include "core/FileLogAppender.h"

#include "TempConfig.h"
#include "core/Logger.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/RegEx.h"

#include <gtest/gtest.h>

using platform::rtl::ReadFileText;
using platform::rtl::RegEx;

TEST(FileLogAppender, WritesOneTimeStampedLinePerMessage) {
  TempConfig tmp;
  std::string file = tmp.Scratch() + "run.log";
  TLogger logger;
  TFileLogAppender appender(file);
  appender.SetInfoLevel();
  logger.AddAppender(&appender);
  logger.Info("Start tabulon");
  logger.Debug("not at info level");
  logger.Error("Row 3: bad value");
  ASSERT_TRUE(AppendLogLineToFile(file, "direct line"));
  std::string text = ReadFileText(file);
  // Time parts are separated by dots to milliseconds, and each line ends in a bare LF.
  RegEx line(R"(^\[\d{4}-\d{2}-\d{2} \d{2}\.\d{2}\.\d{2}\.\d{3}\] (.*)$)", RegEx::MultiLine);
  auto lines = line.MatchAll(text);
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0][1], "[info]\tStart tabulon");
  EXPECT_EQ(lines[1][1], "[error]\tRow 3: bad value");
  EXPECT_EQ(lines[2][1], "direct line");
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(FileLogAppender, EmptyNameDropsAndUnwritableFileIsReportedOnceWithoutThrowing) {
  TempConfig tmp;
  TLogger logger;
  TFileLogAppender none("");
  TFileLogAppender broken(tmp.Scratch() + "missing-folder/x.log");
  logger.AddAppender(&none);
  logger.AddAppender(&broken);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(logger.Error("first"));
  EXPECT_NO_THROW(logger.Error("second"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("missing-folder/x.log"), std::string::npos);
  // The first and last positions match only when the name appears once in the captured output.
  EXPECT_EQ(err.find("x.log"), err.rfind("x.log")) << "one report per file";
  EXPECT_FALSE(AppendLogLineToFile(tmp.Scratch() + "missing-folder/x.log", "m"));
}
