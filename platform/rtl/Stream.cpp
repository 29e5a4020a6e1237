/*
 * Gives byte streams one interface: TStream's helpers (ReadBuffer, WriteBuffer, CopyFrom) use only
 * the virtuals Read, Write and Seek, so they work on both streams here. TMemoryStream keeps its
 * bytes and position in memory and grows when written past its end. TFileStream wraps a POSIX
 * descriptor that it closes on destruction. ReadStreamHead and StreamBytes read a stream from its
 * start. TFileState values taken from fstat or stat let callers tell whether a file changed.
 */
#include "platform/rtl/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Finds the size by seeking to the end and then back to the saved position, so the caller's
// position is unchanged.
int64_t TStream::GetSize() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

// Read may return fewer bytes than asked, so this loops until count is met; a zero or negative
// result before that raises EReadError.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  while (count > 0) {
    int64_t n = Read(p, count);
    if (n <= 0) throw EReadError("Stream read error");
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  // One Write call is enough because both Write implementations here loop themselves; a short
  // count becomes EWriteError.
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.GetSize();
  }
  // The buffer is count clamped to 1..65536 bytes, so count 100000 copies in rounds of 65536 and
  // 34464; a negative count copies nothing and returns 0.
  std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), 1 << 16)));
  int64_t done = 0;
  while (done < count) {
    int64_t want = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), want);
    WriteBuffer(buf.data(), want);
    done += want;
  }
  return done;
}

std::string ReadStreamHead(TStream& stream, int64_t count) {
  const int64_t pos = stream.GetPosition();
  std::string head(static_cast<size_t>(std::max<int64_t>(count, 0)), '\0');
  int64_t n = 0;
  try {
    stream.SetPosition(0);
    while (n < count) {
      int64_t got = stream.Read(head.data() + n, count - n);
      // Unlike ReadBuffer, a short stream just ends the loop, and the string is cut to the bytes
      // read.
      if (got <= 0) break;
      n += got;
    }
  } catch (...) {
    stream.SetPosition(pos);
    throw;
  }
  stream.SetPosition(pos);
  head.resize(static_cast<size_t>(n));
  return head;
}

std::string_view StreamBytes(TStream& stream, std::string& holder) {
  // A memory stream's own bytes are returned without a copy and its position is untouched; the
  // view lasts only while that stream is unchanged.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) return memory->Bytes();
  holder.clear();
  // Room for what the stream says it holds, so that a large file is not copied again each time
  // the buffer grows; it is still read to its end, never sized from the length it claims.
  if (int64_t size = stream.GetSize(); size > 0)
    holder.reserve(static_cast<size_t>(std::min<int64_t>(size, 1 << 30)));
  stream.SetPosition(0);
  char buffer[65536];
  for (;;) {
    // Reads to the real end and leaves the position there; the view refers to holder.
    int64_t n = stream.Read(buffer, sizeof buffer);
    if (n <= 0) break;
    holder.append(buffer, static_cast<size_t>(n));
  }
  return holder;
}

TMemoryStream::TMemoryStream(std::string bytes) : Data(std::move(bytes)) {}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t size = GetSize();
  if (count <= 0 || Pos >= size) return 0;
  int64_t n = std::min(count, size - Pos);
  std::memcpy(buffer, Data.data() + Pos, static_cast<size_t>(n));
  Pos += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // resize zero-fills, so writing 2 bytes at Pos 10 into 4 bytes gives 12 bytes with bytes 4..9
  // zero.
  if (Pos + count > GetSize()) Data.resize(static_cast<size_t>(Pos + count));
  std::memcpy(Data.data() + Pos, buffer, static_cast<size_t>(count));
  Pos += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? Pos : GetSize();
  // Clamped at 0 but may lie past the end, where Read returns 0 and Write grows the data.
  Pos = std::max<int64_t>(0, base + offset);
  return Pos;
}

void TMemoryStream::Clear() {
  Data.clear();
  Pos = 0;
}

void TMemoryStream::SetSize(int64_t size) {
  Data.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  // Shrinking below the position pulls it back to the new end; a negative size empties the stream.
  Pos = std::min(Pos, GetSize());
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : Name(fileName) {
  int flags = O_RDONLY;
  // Create is tested on the whole high byte and access on the two low bits; the sharing bits play
  // no part.
  bool create = (mode & 0xFF00) == fmCreate;
  if (create)
    flags = O_RDWR | O_CREAT | O_TRUNC;
  else if ((mode & 0x3) == fmOpenWrite)
    flags = O_WRONLY;
  else if ((mode & 0x3) == fmOpenReadWrite)
    flags = O_RDWR;
  Fd = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
  struct stat st;
  // A directory can be opened for reading, so it is refused here with EISDIR for the message.
  if (Fd >= 0 && ::fstat(Fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(Fd);
    Fd = -1;
    errno = EISDIR;
  }
  if (Fd < 0)
    throw EFOpenError((create ? "Cannot create file \"" : "Cannot open file \"") + fileName + "\". " +
                      std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (Fd >= 0) ::close(Fd);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::read(Fd, p + done, static_cast<size_t>(count - done));
    // Interrupted calls are retried; a zero return is end of file, so fewer than count bytes means
    // the file ended.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Stream read error");
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::write(Fd, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // An error or zero-length write stops the loop and returns the short count for WriteBuffer to
    // report.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  off_t r = ::lseek(Fd, static_cast<off_t>(offset), whence);
  if (r < 0) throw EReadError("Stream seek error");
  return static_cast<int64_t>(r);
}

namespace {

TFileState StateFromStat(const struct stat& st) {
  TFileState state;
  state.Size = static_cast<int64_t>(st.st_size);
  state.Modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  state.Device = static_cast<uint64_t>(st.st_dev);
  state.Inode = static_cast<uint64_t>(st.st_ino);
  return state;
}

} // namespace

TFileState TFileStream::State() const {
  struct stat st;
  // An empty state keeps Size at -1, telling a failed fstat apart from any real file.
  if (::fstat(Fd, &st) != 0) return {};
  return StateFromStat(st);
}

bool TFileStream::StateOf(const std::string& path, TFileState& state) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  state = StateFromStat(st);
  return true;
}

int64_t TFileStream::GetSize() {
  struct stat st;
  if (::fstat(Fd, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}
