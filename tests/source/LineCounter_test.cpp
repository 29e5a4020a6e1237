#include "source/LineCounter.h"
#include "source/TextFileHelpers.h"

#include "tests/source/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace textfile_test;

namespace {
TCountLineResult CountWith(const std::string& File, long long Chunk, long long Limit) {
  TTxtFileLineCounter C(File);
  C.ChunkSize = Chunk;
  C.EstimateLimit = Limit;
  return C.Count();
}
} // namespace

TEST(LineCounter, ExactCountsInEveryEncodingAndChunkSize) {
  struct Case {
    const char* Encoding;
    std::string Text; // UTF-8, encoded into Encoding with its byte-order mark
    long long Lines;
  } Cases[] = {
      {EncodingUtf8, "", 0},
      {EncodingUtf8, "a\nb", 2},
      {EncodingUtf8, "a\nb\n", 2},
      {EncodingUtf8, std::string("a\n\0", 3), 1},
      {EncodingUtf8, std::string("a\nb\0", 4), 2},
      {EncodingUtf8, "a\rb\r", 1},
      {EncodingUtf8Bom, "x\xC3\xA9\r\ny\r\n", 2},
      {EncodingAnsi, "caf\xC3\xA9\r\nz", 2},
      {EncodingUtf16Le, "one\r\ntwo\r\nthree\r\n", 3},
      {EncodingUtf16Le, "\xE2\x80\x8A\r\n\xC4\x8A", 2}, // units 200A and 010A are not line feeds
      {EncodingUtf16Be, "one\r\ntwo\r\nthree", 3},
      {EncodingUtf16Be, "", 0},
  };
  std::string Dir = NewDir();
  int N = 0;
  for (const auto& C : Cases) {
    std::string File = Dir + std::to_string(++N);
    Write(File, EncodingBOM(C.Encoding) + EncodeUtf8Text(C.Text, C.Encoding));
    for (long long Chunk : {2LL, 3LL, 4LL, 6LL, TTxtFileLineCounter::DefaultChunkSize}) {
      TCountLineResult R = CountWith(File, Chunk, TTxtFileLineCounter::DefaultEstimateLimit);
      EXPECT_EQ(R.LineCount, C.Lines) << N << " chunk " << Chunk;
      EXPECT_FALSE(R.LineCountEstimated);
    }
  }
}

TEST(LineCounter, EstimateBeyondTheLimitRoundsToThousands) {
  std::string Dir = NewDir();
  // 2,000,400 line feeds within the limit of a file 1.5 times as large: 3,000.6 thousands give
  // 3,001,000 lines, marked as estimated.
  Write(Dir + "lf", std::string(3000600, '\n'));
  TCountLineResult R = CountWith(Dir + "lf", 0, 2000400);
  EXPECT_TRUE(R.LineCountEstimated);
  EXPECT_EQ(R.LineCount, 3001000);

  // A generated file of lines of varying length: the estimate is within a thousand lines plus
  // the spread of the line lengths.
  std::string Big;
  long long Lines = 0;
  for (int I = 0; Big.size() < 6000000; ++I, ++Lines)
    Big += std::string(20 + I % 37, 'x') + "\r\n";
  Write(Dir + "big", Big);
  R = CountWith(Dir + "big", 0, 1048576);
  EXPECT_TRUE(R.LineCountEstimated);
  EXPECT_NEAR(static_cast<double>(R.LineCount), static_cast<double>(Lines), 1000 + Lines * 0.01);
  EXPECT_EQ(R.LineCount % 1000, 0);

  Write(Dir + "few", std::string(10, 'x'));
  R = CountWith(Dir + "few", 0, 4);
  EXPECT_TRUE(R.LineCountEstimated);
  EXPECT_EQ(R.LineCount, 1);
}

TEST(LineCounter, CacheCountsAgainOnlyWhenTheFileChanged) {
  std::string Dir = NewDir();
  std::string F = Dir + "c.txt";
  Write(F, "a\nb\n");
  TFileLineCountCache Cache;
  EXPECT_EQ(Cache.GetLineCount(F).LineCount, 2);
  EXPECT_EQ(Cache.GetLineCount(F).LineCount, 2);
  EXPECT_EQ(Cache.CountsDone(), 1);

  // Same size, new content, same second: the modification time's fraction or the size tells.
  Write(F, "a\nbc");
  EXPECT_EQ(Cache.GetLineCount(F).LineCount, 2);
  Write(F, "a\n\n\n");
  struct timespec Times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, F.c_str(), Times, 0), 0);
  EXPECT_EQ(Cache.GetLineCount(F).LineCount, 3);
  EXPECT_EQ(Cache.GetLineCount(F).LineCount, 3);
  EXPECT_EQ(Cache.CountsDone(), 3);

  // Same size, only the modification time differs.
  Write(F, "a\nb\n");
  ASSERT_EQ(utimensat(AT_FDCWD, F.c_str(), Times, 0), 0);
  Times[1].tv_nsec = 6;
  ASSERT_EQ(utimensat(AT_FDCWD, F.c_str(), Times, 0), 0);
  EXPECT_EQ(Cache.GetLineCount(F).LineCount, 2);
}
