// Text files as users have them, through the built tabulon on the command line into the test
// MariaDB: the delimiter and the encoding each file must be read with, a line with more fields
// than the header, a NUL byte. The files and the rows Python's csv module reads from them come
// from tools/make-text-file-fixtures.py (tests/data/source/text/expected.txt).
#include "platform/rtl/FileUtils.h"
#include "tests/app/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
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
  int Run(const std::string& File, const std::string& Fields) {
    std::ostringstream Text;
    Text << "[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile=" << File
         << "\nSheet=\nHeader=1\nDestTable=" << Table << "\nLoadType=1\nDestFields=" << Fields
         << "\nErrorsToAllow=0\n";
    return RunSessionText(Text.str());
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
