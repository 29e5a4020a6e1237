#include "platform/rtl/FileUtils.h"

#include "TestDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform::rtl;

TEST(FileUtils, PathPieces) {
  struct Case {
    const char* path;
    const char* name;
    const char* dir;
    const char* ext;
  } cases[] = {{"/a/b/c.xlsx", "c.xlsx", "/a/b", ".xlsx"},
               {"c.tar.gz", "c.tar.gz", "", ".gz"},
               {"/a.b/c", "c", "/a.b", ""},
               {"/x", "x", "/", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
  EXPECT_EQ(ChangeFileExt("/a.b/c", ".sh"), "/a.b/c.sh");
  EXPECT_EQ(ChangeFileExt("/a/s.xlf", ".log"), "/a/s.log");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
}

TEST(FileUtils, ConfigFolderFollowsXdgAndIsPrivate) {
  TestDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_CONFIG_HOME", (dir.Path() + "cfg").c_str(), 1);
  SetApplicationName("Tabulon");
  std::string cfg = GetUserConfigDir();
  EXPECT_EQ(cfg, dir.Path() + "cfg/tabulon/");
  struct stat st {};
  ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
  ::setenv("HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(GetUserConfigDir(), dir.Path() + ".config/tabulon/") << "a relative XDG_CONFIG_HOME is ignored";
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", savedHome.c_str(), 1);
  SetApplicationName("tabulon");
}
