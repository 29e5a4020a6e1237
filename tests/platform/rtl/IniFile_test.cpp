/*
 * Tests IniFile end to end. Reading covers LF, CRLF, a byte order mark, case-insensitive section
 * and key names, and values kept as written. Booleans are parsed, and writing keeps comments and
 * order. A save replaces the file by rename, UpdateFile saves updates held by CacheUpdates, the
 * file mode is kept, and failures raise. Put writes each fixture with WriteFileAtomic.
 */
#include "platform/rtl/IniFile.h"

#include "TestDir.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform::rtl;

namespace {

void Put(const std::string& path, const std::string& text) {
  WriteFileAtomic(path, text);
}

TEST(IniFile, ReadsLfCrLfAndByteOrderMarkWithCaseInsensitiveNamesAndVerbatimValues) {
  TestDir dir;
  // The same settings are spelled three ways. The first uses LF. The second uses CRLF after a byte
  // order mark. The third mixes endings, adds a leading comment, a spaced section name and a
  // spaced key, and has no final newline. Every check must pass for each body.
  const std::string bodies[] = {
      "[Load]\nSourceFile= C:\\a b.xlsx \nCount=12\n[Other]\nx=1\n",
      "\xEF\xBB\xBF[Load]\r\nSourceFile= C:\\a b.xlsx \r\nCount=12\r\n[Other]\r\nx=1\r\n",
      "; leading comment\r\n[ Load ]\nSourceFile= C:\\a b.xlsx \r\ncount = 12\n[Other]\nx=1",
  };
  for (const auto& body : bodies) {
    Put(dir.File("s.ini"), body);
    IniFile ini(dir.File("s.ini"));
    SCOPED_TRACE(body);
    // The spaces on both sides of the value are kept.
    EXPECT_EQ(ini.ReadString("LOAD", "sourcefile"), " C:\\a b.xlsx ");
    // In the third body the stored text is " 12", yet it still reads as 12.
    EXPECT_EQ(ini.ReadInteger("load", "COUNT", -1), 12);
    EXPECT_TRUE(ini.SectionExists("other"));
    EXPECT_TRUE(ini.ValueExists("Other", "X"));
    EXPECT_FALSE(ini.ValueExists("Other", "y"));
    EXPECT_EQ(ini.ReadString("Missing", "x", "dflt"), "dflt");
    StringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Join(","), "Load,Other") << "section names trimmed";
  }
}

TEST(IniFile, ValueKeepsEverythingAfterTheFirstEqualsSign) {
  // An empty path gives an IniFile with no file, filled here by SetText.
  IniFile ini("");
  ini.SetText("[S]\nSql=select a=b, c from t where x = '='\nEmpty=\n");
  EXPECT_EQ(ini.ReadString("s", "sql"), "select a=b, c from t where x = '='");
  EXPECT_TRUE(ini.ValueExists("S", "Empty"));
  // A key that is present with an empty value returns the empty string, not the default.
  EXPECT_EQ(ini.ReadString("S", "Empty", "d"), "");
}

// Booleans are written as 1 and 0 and read as every yes/no key is: 1/0, yes/no, true/false,
// on/off in any letter case or an integer; anything else gives the default.
TEST(IniFile, BooleansAreWrittenAsOneOrZeroAndReadAsYesOrNo) {
  struct Case {
    const char* stored;
    bool def;
    bool expected;
  } cases[] = {{"1", false, true},    {"10", false, true},   {"0", true, false},     {"True", false, true},
               {"-1", false, true},   {"", true, true},      {"", false, false},     {" 1", false, true},
               {"yes", false, true},  {"NO", true, false},   {"false", true, false}, {"Off", true, false},
               {"maybe", true, true}, {"1abc", false, false}};
  // Any integer counts, so "10" and "-1" are true. Text that reads as neither yes nor no, such as
  // "maybe" or "", gives the default. "1abc" is not an integer, so it gives the default too.
  for (const auto& c : cases) {
    IniFile ini("");
    ini.SetText(std::string("[A]\nB=") + c.stored + "\n");
    EXPECT_EQ(ini.ReadBool("A", "B", c.def), c.expected) << "'" << c.stored << "'";
  }
  IniFile ini("");
  ini.WriteBool("A", "On", true);
  ini.WriteBool("A", "Off", false);
  // Text uses LF and keeps keys in the order they were written.
  EXPECT_EQ(ini.Text(), "[A]\nOn=1\nOff=0\n");
  EXPECT_FALSE(ini.ReadBool("A", "missing", false));
}

TEST(IniFile, WritesLfKeepsCommentsAndOrderAndUpdatesInPlace) {
  TestDir dir;
  std::string path = dir.File("conf.ini");
  // The fixture has a byte order mark and CRLF endings. The expected output has neither.
  Put(path, "\xEF\xBB\xBF; settings\r\n[App]\r\nA=1\r\n\r\n[Next]\r\nB=2\r\n");
  {
    IniFile ini(path);
    ini.WriteString("app", "a", "one");      // existing key keeps its spelling and place
    // The CR and the LF each become one space, so "x\r\ny" is stored as "x  y".
    ini.WriteString("App", "New", "x\r\ny"); // a value cannot span lines
    // A new section is added at the end, after a blank line.
    ini.WriteString("Third", "C", "3");
  }
  // The file changed without UpdateFile, because each write is saved at once unless CacheUpdates
  // is set.
  EXPECT_EQ(ReadFileText(path), "; settings\n[App]\nA=one\nNew=x  y\n\n[Next]\nB=2\n\n[Third]\nC=3\n");
  IniFile again(path);
  again.DeleteKey("APP", "new");
  // Erasing [Next] removes its header, its key and the blank line after it.
  again.EraseSection("next");
  EXPECT_EQ(ReadFileText(path), "; settings\n[App]\nA=one\n\n[Third]\nC=3\n");
  StringList keys, values;
  // ReadSection gives key names only, while ReadSectionValues gives name=value lines.
  again.ReadSection("app", keys);
  again.ReadSectionValues("third", values);
  EXPECT_EQ(keys.Join(","), "A");
  EXPECT_EQ(values.Join(","), "C=3");
}

TEST(IniFile, WritesAtomicallyThroughTemporaryFileAndCachesWhenAsked) {
  TestDir dir;
  std::string path = dir.File("s.ini");
  Put(path, "[S]\nK=old\n");
  ::chmod(path.c_str(), 0640);
  struct stat before {};
  ::stat(path.c_str(), &before);
  {
    IniFile ini(path);
    ini.CacheUpdates = true;
    ini.WriteString("S", "K", "new");
    EXPECT_EQ(ReadFileText(path), "[S]\nK=old\n") << "nothing written before UpdateFile";
    ini.UpdateFile();
  }
  struct stat after {};
  ::stat(path.c_str(), &after);
  EXPECT_EQ(ReadFileText(path), "[S]\nK=new\n");
  // A new inode shows the old file was replaced by a rename.
  EXPECT_NE(before.st_ino, after.st_ino) << "the file is replaced by rename, not rewritten";
  EXPECT_EQ(after.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
  // Only s.ini may remain at this point, because logon.ini is created later.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.Path()))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  IniFile secret(dir.File("logon.ini"));
  secret.SetExactFileMode(0600);
  secret.WriteString("TargetDB", "Password", "ABCD");
  struct stat st {};
  ::stat(dir.File("logon.ini").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(IniFile, FailuresRaiseInOutErrorAndReadsNeverCreateTheFile) {
  TestDir dir;
  {
    IniFile ini(dir.File("absent.ini"));
    EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
  }
  EXPECT_FALSE(FileExists(dir.File("absent.ini")));
  // The folder does not exist, so the write cannot create the file.
  IniFile ini(dir.File("no-such-folder/x.ini"));
  EXPECT_THROW(ini.WriteString("A", "B", "C"), EInOutError);
}

} // namespace
