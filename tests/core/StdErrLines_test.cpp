// Standard error as a terminal shows it: every message on a line of its own and whole, whoever
// writes it and from whichever thread, also right after a progress line.
#include "core/StdErrLines.h"

#include "core/Log.h"
#include "core/Logger.h"
#include "core/StdErrLogAppender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Standard error goes to a file for the scope, and comes back after it.
class StdErrToFile {
public:
  StdErrToFile() {
    const char* Dir = std::getenv("TMPDIR");
    Path = std::string(Dir && *Dir ? Dir : "/tmp") + "/tabulon-stderr-XXXXXX";
    std::vector<char> Buf(Path.begin(), Path.end());
    Buf.push_back('\0');
    const int Fd = ::mkstemp(Buf.data());
    Path = Buf.data();
    std::fflush(stderr);
    Saved = ::dup(STDERR_FILENO);
    ::dup2(Fd, STDERR_FILENO);
    ::close(Fd);
  }
  ~StdErrToFile() {
    Restore();
    ::unlink(Path.c_str());
  }
  // What was written, standard error back in its place.
  std::string Text() {
    Restore();
    std::string Out;
    if (FILE* F = std::fopen(Path.c_str(), "rb")) {
      char Buf[4096];
      size_t N;
      while ((N = std::fread(Buf, 1, sizeof Buf, F)) > 0)
        Out.append(Buf, N);
      std::fclose(F);
    }
    return Out;
  }

private:
  void Restore() {
    if (Saved < 0) return;
    std::fflush(stderr);
    ::dup2(Saved, STDERR_FILENO);
    ::close(Saved);
    Saved = -1;
  }
  std::string Path;
  int Saved = -1;
};

// The lines a terminal shows for Text: a carriage return goes back to the line's start, ESC [ K
// erases the rest of the line, other characters overwrite what stands at the cursor.
std::vector<std::string> Shown(const std::string& Text) {
  std::vector<std::string> Lines;
  std::string Line;
  size_t Col = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\n') {
      Lines.push_back(Line);
      Line.clear();
      Col = 0;
    } else if (C == '\r') {
      Col = 0;
    } else if (C == '\033' && Text.compare(I, 3, "\033[K") == 0) {
      Line.resize(std::min(Line.size(), Col));
      I += 2;
    } else {
      if (Col < Line.size())
        Line[Col] = C;
      else
        Line += C;
      ++Col;
    }
  }
  if (!Line.empty()) Lines.push_back(Line);
  return Lines;
}

// The text after the "[time stamp] " of a log line on standard error.
std::string AfterStamp(const std::string& Line) {
  const size_t End = Line.find("] ");
  return Line.size() > 0 && Line[0] == '[' && End != std::string::npos ? Line.substr(End + 2) : "?" + Line;
}

TEST(StdErrLines, AMessageAfterAProgressLineStandsOnALineOfItsOwn) {
  TStdErrLogAppender RunLog;
  TLogger Run;
  Run.AddAppender(&RunLog);
  struct Case {
    const char* Writer;
    std::function<void()> Write;
    std::string Shows;
  } Cases[] = {
      {"the run's log", [&] { Run.Error("No Sheet \"x\" in big.xlsx; its sheets are \"big1m\""); },
       "[error]\tNo Sheet \"x\" in big.xlsx; its sheets are \"big1m\""},
      {"a failure reported once",
       [] { TLogger::ReportFailureOnce("stderr-lines-test", "cannot write log file \"run.log\""); },
       "tabulon: cannot write log file \"run.log\""},
      {"a line of its own", [] { WriteStdErrLine("2026-12-14 17:56:33:312\t[error]\tagain\n"); },
       "2026-12-14 17:56:33:312\t[error]\tagain"},
  };
  for (const auto& C : Cases) {
    StdErrToFile Err;
    ShowStdErrProgress("150000 records / 1000000 records    Elapsed: 00:00:03");
    C.Write();
    ShowStdErrProgress("160000 records / 1000000 records    Elapsed: 00:00:04");
    ClearStdErrProgress();
    const std::vector<std::string> Lines = Shown(Err.Text());
    ASSERT_EQ(Lines.size(), 1u) << C.Writer;
    const std::string Line = C.Shows[0] == '[' ? AfterStamp(Lines[0]) : Lines[0];
    EXPECT_EQ(Line, C.Shows) << C.Writer;
  }
}

TEST(StdErrLines, MessagesOfSeveralThreadsAreWholeLines) {
  TStdErrLogAppender RunLog;
  TLogger Run;
  Run.AddAppender(&RunLog);
  constexpr int Threads = 4, Each = 300;
  std::set<std::string> Written;
  auto Message = [](int T, int I) {
    // Lengths from a few bytes to beyond what a pipe takes in one piece.
    return "thread " + std::to_string(T) + " message " + std::to_string(I) + " " +
           std::string(static_cast<size_t>((I * 37) % 5000), static_cast<char>('a' + T));
  };
  for (int T = 0; T < Threads; ++T)
    for (int I = 0; I < Each; ++I)
      Written.insert("[info]\t" + Message(T, I));
  StdErrToFile Err;
  std::vector<std::thread> Writers;
  for (int T = 0; T < Threads; ++T)
    Writers.emplace_back([&, T] {
      for (int I = 0; I < Each; ++I)
        Run.Info(Message(T, I));
    });
  // The main thread keeps a progress line going meanwhile.
  for (int I = 0; I < Each; ++I)
    ShowStdErrProgress(std::to_string(I) + " records");
  for (auto& W : Writers)
    W.join();
  ClearStdErrProgress();
  size_t Seen = 0;
  for (const std::string& Line : Shown(Err.Text())) {
    EXPECT_EQ(Written.count(AfterStamp(Line)), 1u) << Line.substr(0, 200);
    ++Seen;
  }
  EXPECT_EQ(Seen, Written.size());
}

} // namespace
