// The flat-file writers: the bytes of each output encoding against golden files made by
// Python's csv module, date placeholders in file names, and the ".bak" kept by a rename.
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileUtils.h"
#include "session/TableStruct.h"
#include "source/TxtWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Scratch() {
  std::string T = ::testing::TempDir() + "writer_XXXXXX";
  if (!mkdtemp(T.data())) throw std::runtime_error("mkdtemp");
  return T + "/";
}

std::string ReadBytes(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Writes exactly the given bytes in binary mode, with no newline added.
void WriteBytes(const std::string& Name, const std::string& Bytes) {
  std::ofstream(Name, std::ios::binary) << Bytes;
}

std::vector<std::string> Files(const std::string& Dir) {
  std::vector<std::string> Names;
  if (DIR* D = opendir(Dir.c_str())) {
    while (dirent* E = readdir(D))
      if (std::string(E->d_name) != "." && std::string(E->d_name) != "..") Names.push_back(E->d_name);
    closedir(D);
  }
  std::sort(Names.begin(), Names.end());
  return Names;
}

// Returns 0 if stat fails. Equal inode numbers show a file was renamed, not copied.
ino_t Inode(const std::string& Name) {
  struct stat St {};
  return ::stat(Name.c_str(), &St) == 0 ? St.st_ino : 0;
}

// The values contain quotes, a comma, German, CJK and an emoji outside the Basic Multilingual
// Plane. Together they exercise quoting and each encoding, including UTF-16 surrogate pairs.
const std::vector<std::string> Header = {"Id", "Say \"hi\"", "Größe"};
const std::vector<std::vector<std::string>> Rows = {
    {"1", "a \"quoted\" word", "plain"}, {"2", "comma, inside", "中文 😀"}, {"3", "", "é"}};

// The call order a writer needs: BeforeWork once, then BeginRow, SetValue and Write for each row,
// then AfterWork.
void WriteRows(TTxtWriter& W) {
  W.BeforeWork();
  for (const auto& Row : Rows) {
    W.BeginRow();
    for (size_t I = 0; I < Row.size(); ++I)
      W.SetValue(static_cast<int>(I), Row[I]);
    W.Write();
  }
  W.AfterWork();
}

TEST(TxtWriterTest, EncodingsMatchGoldenFiles) {
  std::string Dir = Scratch();
  struct Case {
    const char* Encoding;
    const char* Golden;
    size_t SkipGolden; // bytes of the golden file's mark that this output does not carry
  } Cases[] = {
      {"ANSI", "ansi", 0},
      {"UTF-8", "utf8", 0},
      {"UTF-8 + BOM", "utf8bom", 0},
      {"Unicode", "utf16le", 0},
      {"Unicode Big Endian", "utf16be", 0},
      {"", "utf16le", 2}, // not set: UTF-16 little-endian without a mark
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Encoding);
    TTxtWriter W;
    W.SetFileName(Dir + "out.csv");
    W.SetEncoding(C.Encoding);
    W.SetDelimiter(",");
    W.SetQuoteChar("\"");
    W.SetWriteHeader(true);
    W.SetFieldNames(Header);
    WriteRows(W);
    // TABULON_TEST_DATA_DIR comes from the build. The ASSERT stops a missing golden file from
    // becoming an empty comparison.
    std::string Golden = ReadBytes(std::string(TABULON_TEST_DATA_DIR) + "/writers/rows." + C.Golden + ".csv");
    ASSERT_FALSE(Golden.empty());
    // For the unset encoding, SkipGolden drops the two-byte byte-order mark from the UTF-16LE
    // golden file, because that output has no mark.
    EXPECT_EQ(ReadBytes(Dir + "out.csv"), Golden.substr(C.SkipGolden));
  }
}

// Field n is typed as an integer. With QuoteAll off, it is written bare while the string field is
// quoted. A quote character other than '"' is not doubled inside a value.
TEST(TxtWriterTest, ValueForms) {
  std::string Dir = Scratch();
  TTableStruct Struct;
  Struct.FieldNames = {"n", "s"};
  Struct.FieldTypes = {{"n", ftInteger}, {"s", ftString}};
  struct Case {
    const char* Name;
    std::string Quote;
    bool QuoteAll, Trailing, ReplaceBreaks;
    std::vector<std::string> Values;
    std::string Expected;
  } Cases[] = {
      {"numbers bare when not quoting all", "\"", false, false, true, {"42", "x"}, "42;\"x\"\r\n"},
      {"quote all", "\"", true, false, true, {"42", "x"}, "\"42\";\"x\"\r\n"},
      {"other quote not doubled", "'", true, false, true, {"it's", "a\"b"}, "'it's';'a\"b'\r\n"},
      {"trailing delimiter", "\"", true, true, true, {"1", "2"}, "\"1\";\"2\";\r\n"},
      {"line breaks replaced", "\"", true, false, true, {"a\r\nb", "c\nd"}, "\"a b\";\"cd\"\r\n"},
      {"line breaks kept", "\"", true, false, false, {"a\r\nb", ""}, "\"a\r\nb\";\"\"\r\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTxtWriter W;
    W.SetFileName(Dir + "v.txt");
    W.SetEncoding("UTF-8");
    W.SetDelimiter(";");
    W.SetQuoteChar(C.Quote);
    W.QuoteAll = C.QuoteAll;
    W.TrailingDelimiter = C.Trailing;
    W.ReplaceLineBreaks = C.ReplaceBreaks;
    W.InitBySourceTableStruct(Struct);
    W.BeforeWork();
    W.BeginRow();
    W.SetValue(0, C.Values[0]);
    W.SetValue(1, C.Values[1]);
    W.Write();
    W.AfterWork();
    EXPECT_EQ(ReadBytes(Dir + "v.txt"), C.Expected);
  }
}

TEST(TxtWriterTest, UnknownSourceFieldAndClosedFileFail) {
  std::string Dir = Scratch();
  TTxtWriter W;
  W.SetFileName(Dir + "x.txt");
  W.SetFieldNames({"a"});
  W.SourceFieldNames = {"a"};
  W.QuoteAll = false;
  // "a" has a source name but no type. With QuoteAll off, SetValue needs the type to decide on
  // quoting, so it throws.
  EXPECT_THROW(W.SetValue(0, "1"), EListError) << "a field without a type";
  W.QuoteAll = true;
  W.BeginRow();
  W.SetValue(0, "1");
  // With QuoteAll on, SetValue succeeds. Write still throws because BeforeWork never opened the
  // file.
  EXPECT_THROW(W.Write(), EInOutError) << "writing before BeforeWork";
}

TEST(FileWriterTest, PlaceholdersNameTheFileAndMissingFoldersAreMade) {
  std::string Dir = Scratch();
  TTxtWriter W;
  std::time_t Now = std::time(nullptr);
  std::tm Tm{};
  localtime_r(&Now, &Tm);
  char Day[16];
  std::strftime(Day, sizeof Day, "%Y%m%d", &Tm);
  // SetFileName replaces #yyyy#, #mm# and #dd# with today's local date and keeps the template.
  // BeforeWork creates the missing folders a/b.
  W.SetFileName(Dir + "a/b/out_#yyyy##mm##dd#.csv");
  EXPECT_EQ(W.FileNameTemplate, Dir + "a/b/out_#yyyy##mm##dd#.csv");
  EXPECT_EQ(W.FileName, Dir + "a/b/out_" + Day + ".csv");
  EXPECT_EQ(W.GetDestDesc(), "To File: " + W.FileName);
  W.BeforeWork();
  W.AfterWork();
  EXPECT_TRUE(platform::rtl::FileExists(W.FileName));
}

TEST(FileWriterTest, PreviousOutputIsKeptAsBakByRename) {
  std::string Dir = Scratch();
  std::string Out = Dir + "out.csv";
  WriteBytes(Out, "previous");
  WriteBytes(Out + ".bak", "older");
  // BeforeWork renames the existing output to ".bak", replacing the older ".bak". The inode checks
  // prove it was a rename. The new file is a fresh one.
  ino_t Previous = Inode(Out);
  TTxtWriter W;
  W.SetEncoding("UTF-8 + BOM");
  W.SetFileName(Out);
  W.BeforeWork();
  EXPECT_EQ(ReadBytes(Out + ".bak"), "previous") << "the older .bak is replaced";
  EXPECT_EQ(Inode(Out + ".bak"), Previous) << "renamed, not copied";
  EXPECT_NE(Inode(Out), Previous);
  W.AfterWork();
  // Even with no rows, the UTF-8 + BOM output holds its three-byte mark.
  EXPECT_EQ(ReadBytes(Out), "\xEF\xBB\xBF") << "the new file starts empty";

  // Opened again for the next run: the first run's output becomes the .bak.
  W.BeforeWork();
  W.WriteText("second");
  W.AfterWork();
  EXPECT_EQ(ReadBytes(Out + ".bak"), "\xEF\xBB\xBF");
  EXPECT_EQ(ReadBytes(Out), "\xEF\xBB\xBFsecond");

  // When the previous file cannot be kept (its ".bak" name is too long), it stays where it was
  // and nothing else is left in the folder.
  std::string Long = Dir + std::string(252, 'n');
  WriteBytes(Long, "keep me");
  TTxtWriter Failing;
  Failing.SetFileName(Long);
  EXPECT_THROW(Failing.BeforeWork(), EInOutError);
  EXPECT_EQ(ReadBytes(Long), "keep me");
  EXPECT_EQ(Files(Dir), (std::vector<std::string>{std::string(252, 'n'), "out.csv", "out.csv.bak"}));
}

// A file written whole only takes its name when complete: until then the previous file is under
// the name, untouched, and a run that drops it (a stop) leaves nothing beside it. Opening it removes
// the unfinished files of runs whose process is gone, and only those: a live process's file, and
// names or kinds it did not write, stay.
TEST(FileWriterTest, AWholeFileTakesItsNameOnlyWhenComplete) {
  const std::string Dir = Scratch(), Out = Dir + "out.sql";
  WriteBytes(Out, "previous");
  const ino_t Previous = Inode(Out);
  // The child exits at once and is reaped, so its pid names a process that has ended. The name
  // below uses the pattern .tabulon-<pid>-<number>.tmp.
  const pid_t Gone = fork();
  if (Gone == 0) _exit(0);
  ASSERT_GT(Gone, 0);
  ::waitpid(Gone, nullptr, 0);
  const std::string Dead = ".tabulon-" + std::to_string(Gone) + "-0.tmp";
  // These must survive: this live process's own file, pid 1's file, a non-numeric counter, a name
  // with an extra suffix, and (made next) a folder that matches the pattern.
  const std::vector<std::string> Kept = {".tabulon-" + std::to_string(::getpid()) + "-9.tmp",
                                         ".tabulon-1-0.tmp", ".tabulon-" + std::to_string(Gone) + "-x.tmp",
                                         ".tabulon-" + std::to_string(Gone) + "-0.tmp.keep"};
  WriteBytes(Dir + Dead, "half");
  for (const auto& K : Kept)
    WriteBytes(Dir + K, "other");
  ::mkdir((Dir + ".tabulon-" + std::to_string(Gone) + "-1.tmp").c_str(), 0700);
  TTxtWriter W;
  W.WholeFileOnly = true;
  W.WriteHeaderLine = false;
  W.SetEncoding("UTF-8");
  std::vector<std::string> Said;
  W.SetOnWarning([&](const std::string& T) { Said.push_back(T); });
  W.SetFileName(Out);
  W.BeforeWork();
  W.WriteText("new");
  W.Flush();
  // After Flush, the target still holds the old bytes under the same inode, and no ".bak" exists
  // yet. The new text sits in a temporary file.
  EXPECT_EQ(ReadBytes(Out), "previous");
  EXPECT_EQ(Inode(Out), Previous);
  EXPECT_FALSE(platform::rtl::FileExists(Out + ".bak"));
  EXPECT_FALSE(platform::rtl::FileExists(Dir + Dead));
  // Exactly one warning is given, and it names the removed file of the ended process.
  ASSERT_EQ(Said.size(), 1u);
  EXPECT_NE(Said[0].find(Dir + Dead), std::string::npos) << Said[0];
  for (const auto& K : Kept)
    EXPECT_EQ(ReadBytes(Dir + K), "other") << K;
  EXPECT_TRUE(platform::rtl::DirectoryExists(Dir + ".tabulon-" + std::to_string(Gone) + "-1.tmp"));

  // Dropped: nothing of it stays, and the previous file is as it was.
  EXPECT_TRUE(W.TargetUntouched());
  // Before includes this run's temporary file. Discarding removes only that file, so the count
  // drops by one.
  const size_t Before = Files(Dir).size();
  W.DiscardUnsent();
  W.AfterWork();
  EXPECT_EQ(Files(Dir).size(), Before - 1);
  EXPECT_EQ(ReadBytes(Out), "previous");

  // Complete: it takes the name, and the previous file becomes the ".bak".
  W.BeforeWork();
  W.WriteText("new");
  W.AfterWork();
  EXPECT_FALSE(W.TargetUntouched());
  EXPECT_EQ(ReadBytes(Out), "new");
  EXPECT_EQ(ReadBytes(Out + ".bak"), "previous");
  EXPECT_EQ(Inode(Out + ".bak"), Previous);
  // The temporary file is gone and one ".bak" has been added, so the count is back at Before.
  EXPECT_EQ(Files(Dir).size(), Before) << "no temporary file left, one \".bak\" more";
}

TEST(FileWriterTest, InitBySourceTableStructKeepsGivenNames) {
  TTableStruct Struct;
  Struct.TableName = "src";
  Struct.FieldNames = {"a", "b"};
  Struct.FieldTypes = {{"a", ftInteger}, {"", ftString}};
  TTxtWriter W;
  W.SetFieldNames({"x", "y"});
  // Names given earlier are kept. The source's names go to SourceFieldNames, and entries with an
  // empty name are left out of FieldTypes.
  W.InitBySourceTableStruct(Struct);
  EXPECT_EQ(W.SourceStructName, "src");
  EXPECT_EQ(W.FieldNames, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(W.SourceFieldNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(W.FieldTypes.size(), 1u) << "empty names are left out";
  TTxtWriter Fresh;
  Fresh.InitBySourceTableStruct(Struct);
  // Without given names, the writer takes the source's field names.
  EXPECT_EQ(Fresh.FieldNames, Struct.FieldNames);
}

} // namespace
