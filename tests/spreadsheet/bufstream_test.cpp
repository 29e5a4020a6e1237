/*
 * Tests for TBufStream, which serves a file through a window of a fixed number of bytes, so that
 * one Read stops at the end of the current window while ReadBuffer keeps loading windows until the
 * request is filled. Streams made with CreateForFile open their file only when it is first needed,
 * so a missing file fails at the first read and not when the stream is made. Create writes to a
 * temporary file that is gone once the stream is destroyed. CreateTemp with its flag set keeps the
 * named file and flushes the buffered bytes into it when the stream is destroyed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "spreadsheet/BufStream.h"

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

TEST(BufStream, ReadOnlyWindow) {
  std::string path = WriteFile("bufstream_abc.bin", "abc");
  auto s = TBufStream::CreateForFile(path, fmOpenRead | fmShareDenyNone, 2);
  EXPECT_FALSE(s->FileOpened());
  char buf[8] = {};
  // With a 2-byte window, a 3-byte request gets only the 2 bytes of the first window. The next
  // Read loads the second window and gets the last byte, and the third returns 0 at the end of the
  // file.
  EXPECT_EQ(s->Read(buf, 3), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  EXPECT_EQ(s->Read(buf, 3), 1);
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(s->Read(buf, 3), 0);
  EXPECT_EQ(s->GetPosition(), 3);
  EXPECT_EQ(s->GetSize(), 3);
  // Back into the current window, then out of it.
  EXPECT_EQ(s->Seek(0, TSeekOrigin::soBeginning), 0);
  EXPECT_EQ(s->Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "ab");
  s->Seek(-1, TSeekOrigin::soCurrent);
  EXPECT_EQ(s->Read(buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  // ReadBuffer gathers across windows.
  s->SetPosition(0);
  char all[3];
  s->ReadBuffer(all, 3);
  EXPECT_EQ(std::string(all, 3), "abc");
  s.reset();
  EXPECT_TRUE(Exists(path)); // a read-only stream never deletes its file
  // A buffer size of -1 picks the default window of 1048576 bytes.
  EXPECT_EQ(TBufStream::CreateForFile(path, fmOpenRead, -1)->BufferSize(), 1048576);
  std::remove(path.c_str());
}

TEST(BufStream, LargeFileReadsInWindows) {
  std::string data;
  for (int i = 0; i < 10000; ++i)
    data += static_cast<char>('a' + i % 26);
  std::string path = WriteFile("bufstream_big.bin", data);
  auto s = TBufStream::CreateForFile(path, fmOpenRead | fmShareDenyNone, 333);
  TMemoryStream copy;
  // With 333-byte windows the 10000 bytes take 31 windows. A count of 0 makes CopyFrom copy the
  // whole stream.
  copy.CopyFrom(*s, 0);
  EXPECT_EQ(copy.Bytes(), data);
  // 9990 is 30 * 333, the start of the last window, which holds only the final 10 bytes.
  s->SetPosition(9990);
  char buf[20];
  EXPECT_EQ(s->Read(buf, 20), 10);
  EXPECT_EQ(std::string(buf, 10), data.substr(9990));
  std::remove(path.c_str());
}

TEST(BufStream, TemporaryFileWritesAndVanishes) {
  std::string name;
  {
    auto s = TBufStream::Create(4);
    name = s->FileName();
    EXPECT_NE(name.find(".~abc"), std::string::npos);
    s->WriteBuffer("ab", 2);
    s->WriteBuffer("cdefgh", 6); // larger than the window: straight to the file
    s->WriteBuffer("i", 1);
    EXPECT_EQ(s->GetPosition(), 9);
    s->SetPosition(0);
    char buf[9];
    s->ReadBuffer(buf, 9);
    EXPECT_EQ(std::string(buf, 9), "abcdefghi");
    EXPECT_EQ(s->GetSize(), 9);
  }
  EXPECT_FALSE(Exists(name));
}

TEST(BufStream, KeptFileIsFlushed) {
  std::string path = ::testing::TempDir() + "bufstream_kept.bin";
  {
    auto s = TBufStream::CreateTemp(path, true, 100);
    s->WriteBuffer("hello", 5);
    s->SetPosition(1);
    s->WriteBuffer("E", 1);
    // Five bytes fit in the 100-byte window, so the file is still untouched here. Leaving the
    // scope writes the bytes out, with the E over position 1.
    EXPECT_FALSE(s->FileOpened());
  }
  EXPECT_EQ(ReadFile(path), "hEllo");
  std::remove(path.c_str());
  // A missing file fails on first need with the file-open error.
  auto s = TBufStream::CreateForFile(path, fmOpenRead | fmShareDenyNone);
  char c;
  EXPECT_THROW(s->Read(&c, 1), EFOpenError);
}

} // namespace
