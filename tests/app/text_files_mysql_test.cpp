// Text files as users have them, through the built tabulon on the command line into the test
// MariaDB: the delimiter and the encoding each file must be read with, a line with more fields
// than the header, a NUL byte. The files and the rows Python's csv module reads from them come
// from tools/make-text-file-fixtures.py (tests/data/source/text/expected.txt).
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace program_run;

std::vector<std::string> Split(const std::string& Text, char By) {
  std::vector<std::string> Out(1);
  for (char C : Text)
    if (C == By)
      Out.emplace_back();
    else
      Out.back() += C;
  return Out;
}

std::string Join(const std::vector<std::string>& Parts, size_t From, const std::string& By) {
  std::string Out;
  for (size_t I = From; I < Parts.size(); ++I)
    Out += (I > From ? By : "") + Parts[I];
  return Out;
}

// What the expectation file says of one file.
struct TTextFile {
  std::vector<std::string> Said; // texts the run's log must hold
  Rows Stored;                   // "a|b|c" rows the table must hold
  struct TFailed {
    std::string Line, Fields, Header;
    std::vector<std::string> Values;
  };
  std::vector<TFailed> Failed; // lines that must fail as their own rows
  size_t Columns = 0;
};

std::vector<std::pair<std::string, TTextFile>> ReadExpectations() {
  std::ifstream In(DataFile("text/expected.txt"));
  std::vector<std::pair<std::string, TTextFile>> Files;
  std::map<std::string, size_t> Index;
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.empty()) continue;
    if (Line[0] == '=') {
      std::vector<std::string> Parts = Split(Line.substr(1), '\t');
      Index[Parts[0]] = Files.size();
      Files.push_back({Parts[0], {}});
      Files.back().second.Said.assign(Parts.begin() + 1, Parts.end());
      continue;
    }
    const bool Bad = Line[0] == '!';
    std::vector<std::string> Parts = Split(Bad ? Line.substr(1) : Line, '|');
    TTextFile& F = Files.at(Index.at(Parts[0])).second;
    if (Bad) {
      F.Failed.push_back({Parts[1], Parts[2], Parts[3], {Parts.begin() + 4, Parts.end()}});
    } else {
      F.Stored.push_back(Join(Parts, 1, "|"));
      F.Columns = Parts.size() - 1;
    }
  }
  return Files;
}

class TextFiles : public TTableImportTest {
protected:
  TextFiles() : TTableImportTest("text-files-", "txt") {}

  // A table of Columns text columns named as the files' headers (a, b, c), and the session's
  // mapping onto it.
  std::string Create(size_t Columns) {
    Conn->ExecSQL("DROP TABLE IF EXISTS `" + Table + "`");
    std::string Sql, Fields;
    for (size_t I = 0; I < Columns; ++I) {
      const std::string Name(1, static_cast<char>('a' + I));
      Sql += (I ? ", " : "") + Name + " VARCHAR(100)";
      Fields += (I ? "|" : "") + Name + "*varchar(100)**";
    }
    Conn->ExecSQL("CREATE TABLE `" + Table + "` (" + Sql + ") DEFAULT CHARSET=utf8mb4");
    return Fields;
  }
  // The session text of an import of the file into the table.
  std::string SessionText(const std::string& File, const std::string& Fields) const {
    std::ostringstream Text;
    Text << "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile=" << File
         << "\nSheet=\nHeader=1\nDestTable=" << Table << "\nLoadType=1\nDestFields=" << Fields
         << "\nErrorsToAllow=0\n";
    return Text.str();
  }
  // Prefix as for RunSession (MemoryLimit).
  int Run(const std::string& File, const std::string& Fields, const std::string& Prefix = "") {
    return RunSessionText(SessionText(File, Fields), "run", Prefix);
  }
  // The counts of the run's summary line, "R|S|F", '' when the log has none.
  std::string Counts() const {
    static const std::regex Line(R"(Rows read: (\d+), stored: (\d+), failed rows: (\d+))");
    std::smatch M;
    const std::string Text = Log();
    if (!std::regex_search(Text, M, Line)) return "";
    return M[1].str() + "|" + M[2].str() + "|" + M[3].str();
  }
  // The bad-row file the log names, '' when it names none.
  std::string BadFileText() const {
    const std::string Text = Log(), Mark = "Please see the Bad File: ";
    const size_t At = Text.find(Mark);
    if (At == std::string::npos) return "";
    std::string File = Text.substr(At + Mark.size());
    File = File.substr(0, File.find(".\n"));
    return platform::rtl::FileExists(File) ? platform::rtl::ReadFileText(File) : "";
  }
};

} // namespace

// Each file reads with the delimiter and the encoding it was written with, says them in the log,
// and stores the rows Python's csv module reads from it: a comma file with ";" in its texts, a
// TAB file with commas in its first field, one odd line among the first ten, a quote inside an
// unquoted field, Excel's UTF-16 "Unicode Text" (TAB and comma), Shift-JIS (comma, and "|" with
// characters whose second byte is "|"), "|", one column. A line with more fields than the header
// fails as its own row (in the log with its line and field count, and in the bad-row file with
// all its values), the others are stored, a short line's missing fields are empty, and the run
// ends with failed rows (exit code 1). A NUL byte in a field becomes U+FFFD, said in the log.
TEST_F(TextFiles, EachFileReadsWithItsDelimiterAndEncodingAsPythonsCsvModuleReadsIt) {
  const auto Files = ReadExpectations();
  ASSERT_GE(Files.size(), 10u);
  for (const auto& [Name, F] : Files) {
    SCOPED_TRACE(Name);
    const std::string Fields = Create(F.Columns);
    const int Code = Run(DataFile("text/" + Name), Fields);
    EXPECT_EQ(Code, F.Failed.empty() ? 0 : 1) << Log();
    for (const std::string& Text : F.Said)
      EXPECT_NE(Log().find(Text), std::string::npos) << Text << "\n" << Log();
    Rows Got = Select(*Conn, "select * from `" + Table + "`");
    Rows Want = F.Stored;
    std::sort(Got.begin(), Got.end());
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(Got, Want) << Log();
    const std::string Bad = BadFileText();
    EXPECT_EQ(Bad.empty(), F.Failed.empty()) << Log();
    for (const auto& Failed : F.Failed) {
      EXPECT_NE(Log().find("line " + Failed.Line + ": " + Failed.Fields + " fields, the header has " +
                           Failed.Header),
                std::string::npos)
          << Log();
      std::string Row;
      for (const std::string& V : Failed.Values)
        Row += (Row.empty() ? "\"" : ",\"") + V + "\"";
      EXPECT_NE(Bad.find(Row + "\r\n"), std::string::npos) << Row << "\n" << Bad;
    }
  }
}

// A byte-order mark in front of text of another encoding (tests/data/source/text/refused.txt:
// UTF-8 behind UTF-16's and UTF-32's marks, UTF-16 of the other byte order, a Western code page
// and UTF-16 behind UTF-8's mark) is refused before anything is loaded: the log names the file
// and the encoding its mark names, nothing can run (exit code 2), and the Replace leaves the
// table as it was. So is a file large enough to be read while it is imported, its rows far past
// the first lines the same (the text of one of them, again and again, behind the mark).
TEST_F(TextFiles, TextThatIsNotInTheEncodingItsMarkNamesIsRefused) {
  std::vector<std::pair<std::string, std::string>> Files;
  {
    std::ifstream In(DataFile("text/refused.txt"));
    for (std::string Line; std::getline(In, Line);)
      if (!Line.empty())
        Files.emplace_back(DataFile("text/" + Line.substr(0, Line.find('\t'))),
                           Line.substr(Line.find('\t') + 1));
  }
  ASSERT_GE(Files.size(), 6u);
  {
    const std::string Body = platform::rtl::ReadFileText(Files.front().first).substr(2);
    std::ofstream Out(Dir + "large.csv", std::ios::binary);
    Out << "\xFF\xFE";
    for (size_t Written = 0; Written < (size_t(20) << 20); Written += Body.size())
      Out << Body;
  }
  Files.emplace_back(Dir + "large.csv", "UTF-16LE");
  const Rows Old = {"old|1|x", "old|2|y"};
  for (const auto& [File, Encoding] : Files) {
    SCOPED_TRACE(File);
    const std::string Fields = Create(3);
    Conn->ExecSQL("INSERT INTO `" + Table + "` VALUES ('old', '1', 'x'), ('old', '2', 'y')");
    EXPECT_EQ(Run(File, Fields), 2) << Log();
    EXPECT_TRUE(
        Logged("The text of " + File + " is not " + Encoding + ", the encoding its byte-order mark names"))
        << Log();
    EXPECT_EQ(Query("select * from `" + Table + "` order by b"), Old) << Log();
  }
}

// A long text file is stored while it is read, its rows let go as they are stored: the rows far
// past the first runs are those the file holds, its lines with more fields than the header fail as
// their own rows with every value in the bad-row file, the log says which and how many, and the run
// ends with failed rows (exit code 1). The file is made here: each line is a plain function of its
// number, 30,000 lines are more than an import holds at once, and their 17 MiB (a long last field)
// make a file that is read while it is imported.
TEST_F(TextFiles, ALongFileIsStoredWhileItIsReadWithItsFaultyLinesFarDown) {
  const std::string File = Dir + "long.csv";
  const std::string Padding(600, 'x');
  {
    std::ofstream Out(File, std::ios::binary);
    Out << "a,b,c,d\r\n";
    for (int I = 1; I <= 30000; ++I) {
      Out << I << ",name " << I % 50 << ",note " << I << "; box," << Padding;
      if (I == 25000) Out << ",extra";
      if (I == 29000) Out << ",x,y";
      Out << "\r\n";
    }
  }
  TTableImportTest::Create("a VARCHAR(100), b VARCHAR(100), c VARCHAR(100), d VARCHAR(1000)");
  EXPECT_EQ(Run(File, "a*varchar(100)**|b*varchar(100)**|c*varchar(100)**|d*varchar(1000)**"), 1) << Log();
  EXPECT_EQ(
      Query("select count(*), sum(a), count(distinct c), min(d = '" + Padding + "') from `" + Table + "`"),
      (Rows{"29998|" + std::to_string(30000LL * 30001 / 2 - 25000 - 29000) + "|29998|1"}));
  EXPECT_EQ(Query("select a, b, c from `" + Table +
                  "` where a in ('1', '4097', '24999', '25001', '30000') order by a + 0"),
            (Rows{"1|name 1|note 1; box", "4097|name 47|note 4097; box", "24999|name 49|note 24999; box",
                  "25001|name 1|note 25001; box", "30000|name 0|note 30000; box"}));
  for (const char* Said : {"line 25001: 5 fields, the header has 4", "line 29001: 6 fields, the header has 4",
                           "Warning: 2 lines of this CSV file have more fields than its first line"})
    EXPECT_TRUE(Logged(Said)) << Said << "\n" << Log();
  const std::string Bad = BadFileText();
  for (const std::string& Row :
       {"\"25000\",\"name 0\",\"note 25000; box\",\"" + Padding + "\",\"extra\"\r\n",
        "\"29000\",\"name 0\",\"note 29000; box\",\"" + Padding + "\",\"x\",\"y\"\r\n"})
    EXPECT_NE(Bad.find(Row), std::string::npos) << Row << "\n" << Bad;
}

// The memory a run of the program may hold (resident) while it reads the hostile files below:
// well above what a run of a small file holds, well below what those files took when they were
// gathered whole (several hundred megabytes).
constexpr int RunMemoryMb = 400;

// A quote that is never closed ends its field with its line: that line fails as its own row
// (the log names it and the quote's field, the bad-row file keeps the rest of the line), and the
// lines after it are stored as any others, the run ending with failed rows (exit code 1). With
// megabytes of lines after the quote, the rest of the file is never gathered into one field:
// the run stays within the memory of a small one.
TEST_F(TextFiles, AQuoteNeverClosedFailsItsLineAndTheLinesAfterItAreStored) {
  const std::string Pad(2000, 'x');
  const struct {
    const char* Name;
    int Lines; // after the quote's line
  } Cases[] = {{"a few lines after it", 3}, {"40 MB of lines after it", 20000}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir + "unclosed.csv";
    {
      std::ofstream Out(File, std::ios::binary);
      Out << "a,b,c\r\n1,one,x\r\n2,\"two, y\r\n";
      for (int I = 3; I < 3 + C.Lines; ++I)
        Out << I << ",name " << I << "," << Pad << "\r\n";
    }
    TTableImportTest::Create("a INT, b VARCHAR(100), c TEXT");
    EXPECT_EQ(Run(File, "a*int**|b*varchar(100)**|c*text**", MemoryLimit(RunMemoryMb)), 1) << Log();
    const long long Last = 2 + C.Lines, Sum = Last * (Last + 1) / 2 - 3; // lines 3 to Last
    EXPECT_EQ(Query("select count(*), sum(a), min(c = '" + Pad + "') from `" + Table + "` where a > 1"),
              (Rows{std::to_string(C.Lines) + "|" + std::to_string(Sum) + "|1"}));
    EXPECT_EQ(Query("select a, b, c from `" + Table + "` where a < 2"), (Rows{"1|one|x"}));
    EXPECT_EQ(Counts(), std::to_string(C.Lines + 2) + "|" + std::to_string(C.Lines + 1) + "|1") << Log();
    for (const char* Said :
         {"line 3: the quote that opens its field 2 is never closed",
          "1 lines of this CSV file hold a quote that is never closed (the first: line 3)"})
      EXPECT_TRUE(Logged(Said)) << Said << "\n" << Log();
    EXPECT_NE(BadFileText().find("\"2\",\"two, y\",\"\"\r\n"), std::string::npos) << BadFileText();
  }
}

// A last line of empty fields, more of them than the header has, fails as its own row as it does
// in the middle of the file: counted among the failed rows, exit code 1.
TEST_F(TextFiles, ALineOfEmptyFieldsPastTheHeaderFailsAlsoAsTheLastLine) {
  const struct {
    const char* Name;
    const char* Text;
    const char* Line;
  } Cases[] = {{"in the middle", "a,b\r\n1,x\r\n,,,\r\n2,y\r\n", "line 3: 4 fields, the header has 2"},
               {"last", "a,b\r\n1,x\r\n2,y\r\n,,,\r\n", "line 4: 4 fields, the header has 2"},
               {"last, no line break", "a,b\r\n1,x\r\n2,y\r\n,,,", "line 4: 4 fields, the header has 2"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir + "empty-fields.csv";
    std::ofstream(File, std::ios::binary) << C.Text;
    const std::string Fields = Create(2);
    EXPECT_EQ(Run(File, Fields), 1) << Log();
    EXPECT_EQ(Query("select a, b from `" + Table + "` order by a"), (Rows{"1|x", "2|y"}));
    EXPECT_EQ(Counts(), "3|2|1") << Log();
    EXPECT_TRUE(Logged(C.Line)) << Log();
    EXPECT_NE(BadFileText().find("\"\",\"\",\"\",\"\"\r\n"), std::string::npos) << BadFileText();
  }
}

// A file cut short while it is read (truncate, as a writer that starts the file again does): the
// log says the file changed while it was read, the rows read before the cut are stored, and the
// last line, which the cut ended in its middle, fails as its own row (exit code 1). The file is
// large enough (20 MB) to be imported while it is read, its reading a bounded way ahead of the
// rows stored: the run is held still once its first rows are stored, the file is cut far past
// what it has read, and the run goes on.
TEST_F(TextFiles, AFileCutWhileItIsReadSaysSoAndFailsItsCutLine) {
  const std::string File = Dir + "cut.csv";
  const int Lines = 200000, Kept = 150000;
  const std::string Pad(80, 'x');
  std::streamoff CutAt = 0;
  {
    std::ofstream Out(File, std::ios::binary);
    Out << "a,b\r\n";
    for (int I = 1; I <= Lines; ++I) {
      if (I == Kept + 1) CutAt = Out.tellp() + std::streamoff(4); // inside the line after the last kept
      Out << I << ",name " << I << Pad << "\r\n";
    }
  }
  TTableImportTest::Create("a INT, b VARCHAR(100)");
  const std::string Session = Dir + "cut.xlf";
  std::ofstream(Session) << SessionText(File, "a*int**|b*varchar(100)**");
  LogFile = Dir + "cut.log";
  const std::string Cmd = "exec " + SessionCommand(Session, LogFile, Dir + "config") + " >/dev/null 2>&1";
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    ::execl("/bin/sh", "sh", "-c", Cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(Pid, 0);
  auto StoredRows = [&] { return std::stoll(Query("select count(*) from `" + Table + "`").front()); };
  for (int I = 0; I < 6000 && StoredRows() == 0; ++I)
    ::usleep(10000);
  ::kill(Pid, SIGSTOP);
  const long long Before = StoredRows();
  EXPECT_GT(Before, 0);
  EXPECT_LT(Before, Kept / 4) << "the run went too far to be cut where it has not read";
  const int Cut = ::truncate(File.c_str(), static_cast<off_t>(CutAt));
  ::kill(Pid, SIGCONT);
  int Status = 0;
  ASSERT_EQ(::waitpid(Pid, &Status, 0), Pid);
  ASSERT_EQ(Cut, 0);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 1) << Log();
  EXPECT_EQ(Query("select count(*), min(a), max(a), sum(b = concat('name ', a, '" + Pad + "')) from `" +
                  Table + "`"),
            (Rows{std::to_string(Kept) + "|1|" + std::to_string(Kept) + "|" + std::to_string(Kept)}))
      << Log();
  EXPECT_EQ(Counts(), std::to_string(Kept + 1) + "|" + std::to_string(Kept) + "|1") << Log();
  for (const std::string& Said : std::vector<std::string>{
           "the file changed while it was read (its size went from ",
           " to " + std::to_string(CutAt) + " bytes",
           "line " + std::to_string(Kept + 2) + ": the file ended inside this line while it changed"})
    EXPECT_TRUE(Logged(Said)) << Said << "\n" << Log();
}

// A line with more fields than a sheet has columns (16,384): a first line is refused with the
// limit named (nothing can run, exit code 2); a later one fails as its own row, named with its
// field count, and the other lines are stored (exit code 1). A line of millions of commas is
// read within the memory of a small file.
TEST_F(TextFiles, ALineWithMoreFieldsThanASheetHasColumnsIsRefusedOrFails) {
  const std::string Commas(4000000, ',');
  const struct {
    const char* Name;
    std::string Text;
    int Code;
    Rows Stored;
    const char* Counts;
    const char* Said;
  } Cases[] = {
      {"first line",
       "a,b" + Commas + "\r\n1,x\r\n",
       2,
       {},
       "",
       "has more than 16384 fields, the most a line of a CSV file may have"},
      {"third line",
       "a,b\r\n1,x\r\n2" + Commas + "\r\n3,z\r\n",
       1,
       {"1|x", "3|z"},
       "3|2|1",
       "line 3: 4000001 fields, more than the 16384 a line may have"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir + "wide.csv";
    std::ofstream(File, std::ios::binary) << C.Text;
    const std::string Fields = Create(2);
    EXPECT_EQ(Run(File, Fields, MemoryLimit(RunMemoryMb)), C.Code) << Log();
    EXPECT_EQ(Query("select a, b from `" + Table + "` order by a"), C.Stored);
    EXPECT_EQ(Counts(), C.Counts) << Log();
    EXPECT_TRUE(Logged(C.Said)) << Log();
  }
}

// A page of tables nested without end (each a sheet) is refused, the limit named, within the
// memory of a small page (nothing can run, exit code 2).
TEST_F(TextFiles, TablesNestedPastTheLimitAreRefused) {
  const std::string File = Dir + "nested.html";
  {
    std::ofstream Out(File, std::ios::binary);
    Out << "<html><body>";
    for (int I = 0; I < 200000; ++I)
      Out << "<table><tr><td>";
    Out << "deep</body></html>";
  }
  const std::string Fields = Create(1);
  EXPECT_EQ(Run(File, Fields, MemoryLimit(RunMemoryMb)), 2) << Log();
  EXPECT_TRUE(Logged("nests tables deeper than 256 levels")) << Log();
}
