#pragma once
// Seekable byte streams of the runtime: the abstract stream, a growable memory stream and a file
// stream. Readers take a stream by reference and never own it unless they say so.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"

// A file that cannot be opened or created.
class EFOpenError : public EInOutError {
public:
  using EInOutError::EInOutError;
};
// Fewer bytes than asked for could be read or written.
class EReadError : public EInOutError {
public:
  using EInOutError::EInOutError;
};
class EWriteError : public EInOutError {
public:
  using EInOutError::EInOutError;
};

// File open modes (the low nibble is the access, the next one the sharing; create is separate).
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to count bytes and returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes and returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position and returns the new one.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
  virtual int64_t GetSize();
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Reads exactly count bytes or raises EReadError.
  void ReadBuffer(void* buffer, int64_t count);
  // Writes exactly count bytes or raises EWriteError.
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source at its position (count 0: the whole source from position 0).
  int64_t CopyFrom(TStream& source, int64_t count);
};

// The first count bytes of the stream (fewer when it is shorter), as a format check looks at
// them: read from the start, with the stream's position left as it was, also when reading fails.
std::string ReadStreamHead(TStream& stream, int64_t count);
// Every byte of the stream from its start to its end: a memory stream's own bytes where they
// are, any other stream's read into holder.
std::string_view StreamBytes(TStream& stream, std::string& holder);

// A stream over a byte vector that it owns; writing past the end grows it.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes);
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetPosition() override { return Pos; }
  int64_t GetSize() override { return static_cast<int64_t>(Data.size()); }
  void Clear();
  void SetSize(int64_t size);
  const std::string& Bytes() const { return Data; }

private:
  std::string Data;
  int64_t Pos = 0;
};

// What tells a change of a file: its size, its modification time and which file it is.
struct TFileState {
  int64_t Size = -1;
  int64_t Modified = 0; // nanoseconds since the epoch
  uint64_t Device = 0, Inode = 0;
  bool operator==(const TFileState&) const = default;
};

// A stream over an open file. The mode is one of the fm* values above (access or create, plus
// sharing, which is ignored on this platform). A file that cannot be opened raises EFOpenError.
class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  const std::string& FileName() const { return Name; }
  // The state of the open file (Size -1 when it cannot be had).
  TFileState State() const;
  // The state of the file the path names now; false when none can be had.
  static bool StateOf(const std::string& path, TFileState& state);

private:
  std::string Name;
  int Fd = -1;
};
