/*
 * Tests path-string helpers, how the per-user config folder is found from XDG_CONFIG_HOME or HOME
 * and the mode it is created with, and reading whole files. TestDir gives each test a scratch
 * folder whose Path ends with a slash.
 */
#include "platform/rtl/FileUtils.h"

#include "TestDir.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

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
  // Only the last dot in the last path part starts the extension. "c.tar.gz" gives .gz, while
  // "/a.b/c" gives none, because its dot lies in the folder.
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
  // The environment is process-wide, so both variables are saved here and put back at the end of
  // the test.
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
  // A relative XDG_CONFIG_HOME falls back to HOME plus .config/.
  EXPECT_EQ(GetUserConfigDir(), dir.Path() + ".config/tabulon/") << "a relative XDG_CONFIG_HOME is ignored";
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", savedHome.c_str(), 1);
  // The application name is global state, and it is set back to the lower-case name.
  SetApplicationName("tabulon");
}

// A file is read whole, byte for byte, whatever its size against the pieces it is read in: empty,
// small, exactly a piece, larger than a piece and not a multiple of it; and something that is no
// regular file (its size unknown beforehand) too.
TEST(FileUtils, ReadFileTextReadsEveryByte) {
  TestDir Dir;
  // The sizes sit around 65536: one below, exactly at it, one over, and several times over.
  for (size_t Size : {size_t(0), size_t(5), size_t(65536), size_t(65537), size_t(300001)}) {
    SCOPED_TRACE(Size);
    std::string Bytes(Size, '\0');
    for (size_t I = 0; I < Size; ++I)
      Bytes[I] = static_cast<char>((I * 7 + I / 251) & 0xFF);
    const std::string Name = Dir.File("f" + std::to_string(Size));
    WriteFileAtomic(Name, Bytes);
    EXPECT_EQ(ReadFileText(Name), Bytes);
  }
  const std::string Fifo = Dir.File("fifo");
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  std::string Bytes(100000, 'x');
  // Opening a FIFO for writing blocks until a reader opens it. The writer therefore runs on its
  // own thread while ReadFileText reads on this one.
  std::thread Writer([&] { std::ofstream(Fifo, std::ios::binary) << Bytes; });
  EXPECT_EQ(ReadFileText(Fifo), Bytes);
  Writer.join();
}
