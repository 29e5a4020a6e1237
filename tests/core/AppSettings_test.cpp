/*
 * Checks the application settings layer inside the temporary configuration folder that TempConfig
 * sets up. File names resolve into that folder, and App-section keys are read and written through
 * conf.ini with case-insensitive names. The last open folder falls back to the home folder, and
 * IniReadBoolText maps stored text to booleans.
 */
#include "core/AppSettings.h"

#include "TempConfig.h"
#include "platform/rtl/FileUtils.h"

#include <gtest/gtest.h>

using platform::rtl::ReadFileText;

TEST(AppSettings, ConfIniSectionAppIsReadAndWrittenAtOnce) {
  TempConfig tmp;
  EXPECT_EQ(GetConfIniFileName(), tmp.ConfigDir() + "conf.ini");
  // The argument passed here does not change the resulting name.
  EXPECT_EQ(GetExceptionLogFileName("ignored"), tmp.ConfigDir() + "exception.log");
  EXPECT_EQ(ReadAppSetting("ShowTaskListOnLaunch"), "") << "missing file reads as empty";
  WriteAppSetting("ShowTaskListOnLaunch", "0");
  WriteAppSetting("CheckUpdateDate", "20261213");
  // Keys sit under one [App] section in the order they were first written, with bare LF line
  // breaks.
  EXPECT_EQ(ReadFileText(GetConfIniFileName()), "[App]\nShowTaskListOnLaunch=0\nCheckUpdateDate=20261213\n");
  // A key written in another letter case replaces the existing entry instead of adding a second
  // one.
  WriteAppSetting("showtasklistonlaunch", "-1");
  EXPECT_EQ(ReadAppSetting("SHOWTASKLISTONLAUNCH"), "-1");
}

TEST(AppSettings, LastOpenFolderFallsBackToTheHomeFolder) {
  TempConfig tmp;
  EXPECT_EQ(GetLastOpenFolder(), platform::rtl::GetHomeDir());
  SetLastOpenFolder(tmp.Scratch());
  EXPECT_EQ(GetLastOpenFolder(), tmp.Scratch());
  // A folder that no longer exists reads back as the home folder.
  SetLastOpenFolder(tmp.Scratch() + "gone");
  EXPECT_EQ(GetLastOpenFolder(), platform::rtl::GetHomeDir());
}

TEST(AppSettings, IniReadBoolTextAcceptsIniAndRuntimeBooleans) {
  struct Case {
    const char* stored; // nullptr: key missing
    bool def;
    bool expected;
  } cases[] = {{"1", false, true},    {"True", false, true},   {"true", false, true}, {"-1", false, true},
               {"0", true, false},    {"False", true, false},  {"maybe", true, true}, {"maybe", false, false},
               {nullptr, true, true}, {nullptr, false, false}, {"", true, true}};
  // "-1" and "True" count as true, while unrecognised text or an empty value yields the default,
  // just as a missing key does.
  for (const auto& c : cases) {
    platform::rtl::IniFile ini("");
    ini.SetText(c.stored ? std::string("[App]\nKey=") + c.stored + "\n" : std::string("[App]\n"));
    EXPECT_EQ(IniReadBoolText(ini, "App", "Key", c.def), c.expected)
        << (c.stored ? c.stored : "(missing)") << " default " << c.def;
  }
}
