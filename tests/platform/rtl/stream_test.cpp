#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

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

} // namespace
