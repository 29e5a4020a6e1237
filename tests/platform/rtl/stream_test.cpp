/*
 * Checks the stream classes: a memory stream that overwrites and grows from its position, a file
 * stream whose open mode decides whether writes land, and the helpers ReadStreamHead and
 * StreamBytes, which read from the start of any stream. TrickleStream returns at most three bytes
 * per read, so these helpers must join short reads and put the position back.
 */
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
  // Writing at position 3 overwrites "lo" with "p!", and the next write, past the end, grows the
  // stream to 6 bytes.
  m.WriteBuffer("p!", 2);
  m.WriteBuffer("?", 1);
  EXPECT_EQ(m.Bytes(), "help!?");
  m.Seek(-2, TSeekOrigin::soEnd);
  char buf[8] = {};
  // Seeking 2 back from the end of the 6 bytes leaves position 4, so a read of 8 returns only 2.
  // Read reports short counts, while ReadBuffer throws EReadError when fewer bytes than asked are
  // there.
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
    // A stream opened only for reading takes no bytes: Write returns 0 and does not throw.
    EXPECT_EQ(r.Write("z", 1), 0);
    TMemoryStream copy;
    // A count of 0 copies the whole source from its start, even though the read above left it at
    // the end.
    copy.CopyFrom(r, 0);
    EXPECT_EQ(copy.Bytes(), "aXcdef");
  }
  std::remove(name.c_str());
  EXPECT_THROW(TFileStream(name, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(::testing::TempDir(), fmOpenRead), EFOpenError);
}

// A stream that is no memory stream and hands out at most three bytes a read, as pipes and
// sockets may; a read that would go past FailAt fails.
class TrickleStream : public TStream {
public:
  explicit TrickleStream(std::string bytes, int64_t failAt = -1) : Data(std::move(bytes)), FailAt(failAt) {}
  int64_t Read(void* buffer, int64_t count) override {
    // The count is clamped to the request, to three, and to what is left after Pos. At the end the
    // last of these is 0 or negative, so the read returns 0.
    count = std::min<int64_t>({count, 3, static_cast<int64_t>(Data.size()) - Pos});
    if (count <= 0) return 0;
    if (FailAt >= 0 && Pos + count > FailAt) throw std::runtime_error("device error");
    Data.copy(static_cast<char*>(buffer), static_cast<size_t>(count), static_cast<size_t>(Pos));
    Pos += count;
    return count;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? Pos
                                                            : static_cast<int64_t>(Data.size());
    // A seek before the start lands on 0 instead of failing.
    Pos = std::max<int64_t>(0, base + offset);
    return Pos;
  }

private:
  std::string Data;
  int64_t Pos = 0;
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
  // Reading from 0 with eight bytes wanted reaches past byte 5 on the second three-byte read (3 +
  // 3 = 6), so it throws, and the position must still be 7 afterwards.
  EXPECT_THROW(ReadStreamHead(failing, 8), std::runtime_error);
  EXPECT_EQ(failing.GetPosition(), 7);
}

TEST(Stream, AReaderGetsEveryByteOfAStreamFromItsStart) {
  std::string bytes(200000, 'x');
  bytes[0] = 'a';
  bytes.back() = 'z';
  TrickleStream trickle(bytes);
  trickle.SetPosition(1000);
  std::string holder;
  EXPECT_EQ(StreamBytes(trickle, holder), bytes);
  // A memory stream's bytes are read where they are.
  TMemoryStream memory("abcdefgh");
  memory.SetPosition(5);
  std::string unused;
  std::string_view view = StreamBytes(memory, unused);
  EXPECT_EQ(view, "abcdefgh");
  EXPECT_EQ(view.data(), memory.Bytes().data());
}

} // namespace
