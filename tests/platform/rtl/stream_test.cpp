#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/rtl/Stream.h"

namespace {

TEST(Stream, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.GetSize(), 5);
  m.SetPosition(3);
  m.WriteBuffer("p!", 2);
  m.WriteBuffer("?", 1);
  EXPECT_EQ(m.Bytes(), "help!?");
  m.Seek(-2, TSeekOrigin::soEnd);
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_STREQ(buf, "!?");
  EXPECT_EQ(m.Read(buf, 8), 0);
  m.SetPosition(0);
  EXPECT_THROW(m.ReadBuffer(buf, 7), EReadError);
}

TEST(Stream, FileStreamModes) {
  std::string name = ::testing::TempDir() + "stream_test.bin";
  {
    TFileStream w(name, fmCreate);
    w.WriteBuffer("abcdef", 6);
    w.SetPosition(1);
    w.WriteBuffer("X", 1);
    EXPECT_EQ(w.GetSize(), 6);
  }
  {
    TFileStream r(name, fmOpenRead | fmShareDenyNone);
    char buf[8] = {};
    r.Seek(1, TSeekOrigin::soBeginning);
    EXPECT_EQ(r.Read(buf, 8), 5);
    EXPECT_STREQ(buf, "Xcdef");
    EXPECT_EQ(r.Write("z", 1), 0);
    TMemoryStream copy;
    copy.CopyFrom(r, 0);
    EXPECT_EQ(copy.Bytes(), "aXcdef");
  }
  std::remove(name.c_str());
  EXPECT_THROW(TFileStream(name, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(::testing::TempDir(), fmOpenRead), EFOpenError);
}

// A memory stream that hands out at most three bytes a read, as pipes and sockets may, and fails
// once a read would go past FailAt.
class TrickleStream : public TMemoryStream {
public:
  explicit TrickleStream(std::string bytes, int64_t failAt = -1)
      : TMemoryStream(std::move(bytes)), FailAt(failAt) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (FailAt >= 0 && GetPosition() + std::min<int64_t>(count, 3) > FailAt)
      throw std::runtime_error("device error");
    return TMemoryStream::Read(buffer, std::min<int64_t>(count, 3));
  }

private:
  int64_t FailAt;
};

TEST(Stream, AFormatCheckSeesTheFirstBytesAndLeavesThePositionAsItWas) {
  struct Case {
    std::string bytes;
    int64_t position;
    int64_t count;
    std::string head;
  } cases[] = {
      {"PK\x03\x04rest", 6, 4, "PK\x03\x04"}, // from the start, wherever the stream stands
      {"abc", 1, 8, "abc"},                   // a shorter stream gives what it holds
      {"", 0, 4, ""},
      {"abcdefghij", 10, 10, "abcdefghij"}, // short reads are joined
      {"abc", 2, 0, ""},
  };
  for (const Case& c : cases) {
    TrickleStream s(c.bytes);
    s.SetPosition(c.position);
    EXPECT_EQ(ReadStreamHead(s, c.count), c.head) << c.bytes;
    EXPECT_EQ(s.GetPosition(), c.position) << c.bytes;
  }
  TrickleStream failing("abcdefghij", 5);
  failing.SetPosition(7);
  EXPECT_THROW(ReadStreamHead(failing, 8), std::runtime_error);
  EXPECT_EQ(failing.GetPosition(), 7);
}

TEST(Stream, AReaderGetsTheWholeStreamFromItsStart) {
  std::string bytes(200000, 'x');
  bytes[0] = 'a';
  bytes.back() = 'z';
  TMemoryStream m(bytes);
  m.SetPosition(1000);
  EXPECT_EQ(ReadWholeStream(m), bytes);
  TrickleStream trickle("abcdefgh");
  trickle.SetPosition(5);
  EXPECT_EQ(ReadWholeStream(trickle), "abcdefgh");
}

} // namespace
