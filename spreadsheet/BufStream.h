#pragma once
// A seekable stream that keeps one window of a file in memory. Read-only use (a file opened for
// reading) fills the window from the file; write use collects bytes in the window and writes
// them out when the window is full or the position leaves it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Stream.h"

// Window size used when a constructor is given -1.
extern int64_t DefaultBufStreamSize;

class TBufStream : public TStream {
public:
  // A stream on a temporary file (a fresh name with extension ".~abc" when fileName is empty),
  // opened on first need in create mode. The file is deleted when the stream is freed unless
  // keepFile is set.
  static std::unique_ptr<TBufStream> CreateTemp(const std::string& fileName, bool keepFile,
                                                int64_t bufSize = -1);
  static std::unique_ptr<TBufStream> Create(int64_t bufSize = -1);
  // A stream on a given file with a given open mode; a writable mode keeps the file.
  static std::unique_ptr<TBufStream> CreateForFile(const std::string& fileName, uint16_t mode,
                                                   int64_t bufSize = -1);
  ~TBufStream() override;

  static bool IsWritable(uint16_t mode) { return mode == fmCreate || (mode & 0xFF01) != 0; }

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetPosition() override;
  int64_t GetSize() override;

  const std::string& FileName() const { return Name; }
  bool KeepTmpFile() const { return Keep; }
  int64_t BufferSize() const { return BufSize; }
  // Whether the file is open yet (it is opened on first need).
  bool FileOpened() const { return File != nullptr; }

private:
  TBufStream(const std::string& fileName, bool keepFile, int64_t bufSize);
  bool Writable() const { return IsWritable(OpenMode); }
  void CreateFileStream();
  void FillBuffer();
  void FlushBuffer();

  std::unique_ptr<TFileStream> File;
  TMemoryStream Buffer;
  int64_t BufPos = 0;
  int64_t FileSize = 0;
  bool BufWritten = false;
  int64_t BufSize;
  bool Keep;
  std::string Name;
  uint16_t OpenMode = fmCreate;
};
