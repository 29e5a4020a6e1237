/*
 * Gives a file stream a memory window (Buffer). BufPos is the file offset of the window's first
 * byte, so the position is BufPos plus the window's own position. The file is opened only on first
 * need (CreateFileStream). Read-only streams refill the window with FillBuffer. Writable streams
 * collect bytes in the window, and FlushBuffer writes them out; BufWritten marks a window already
 * written so it is not written twice.
 */
#include "spreadsheet/BufStream.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

int64_t DefaultBufStreamSize = 1048576;

namespace {

// A new, unique temporary file (created empty, so no other process can take the name).
std::string MakeTempFileName() {
  const char* dir = std::getenv("TMPDIR");
  // mkstemps fills in the six X and keeps the five-character suffix ".~abc"; the stream opens the
  // file again later by name.
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/tabulonXXXXXX.~abc";
  int fd = ::mkstemps(tmpl.data(), 5);
  if (fd < 0) throw EFOpenError("Cannot create a temporary file in \"" + tmpl + "\"");
  ::close(fd);
  return tmpl;
}

} // namespace

TBufStream::TBufStream(const std::string& fileName, bool keepFile, int64_t bufSize)
    : BufSize(bufSize == -1 ? DefaultBufStreamSize : std::max<int64_t>(bufSize, 1)), Keep(keepFile),
      Name(fileName.empty() ? MakeTempFileName() : fileName) {}

std::unique_ptr<TBufStream> TBufStream::CreateTemp(const std::string& fileName, bool keepFile,
                                                   int64_t bufSize) {
  return std::unique_ptr<TBufStream>(new TBufStream(fileName, keepFile, bufSize));
}

std::unique_ptr<TBufStream> TBufStream::Create(int64_t bufSize) {
  return CreateTemp("", false, bufSize);
}

std::unique_ptr<TBufStream> TBufStream::CreateForFile(const std::string& fileName, uint16_t mode,
                                                      int64_t bufSize) {
  // A writable mode keeps the file, so the destructor never deletes a file the caller named for
  // writing.
  auto s = CreateTemp(fileName, IsWritable(mode), bufSize);
  s->OpenMode = mode;
  return s;
}

TBufStream::~TBufStream() {
  // Only a kept file gets the window's last bytes; a temporary file is deleted anyway.
  if (Keep) {
    try {
      FlushBuffer();
    } catch (const std::exception&) {
      // A destructor cannot report; the file keeps what was written before.
    }
  }
  File.reset();
  // Read-only streams are never unlinked, so reading a given file leaves it in place.
  if (!Keep && !Name.empty() && Writable()) ::unlink(Name.c_str());
}

void TBufStream::CreateFileStream() {
  if (File) return;
  if (Name.empty()) Name = MakeTempFileName();
  File = std::make_unique<TFileStream>(Name, OpenMode);
  FileSize = File->GetSize();
  BufPos = 0;
}

void TBufStream::FillBuffer() {
  int64_t p = GetPosition();
  Buffer.Clear();
  CreateFileStream();
  File->SetPosition(p);
  // The window stops at the end of the file: with BufSize 1048576, FileSize 1500000 and p 1000000,
  // it takes 500000 bytes.
  int64_t n = std::min(BufSize, FileSize - p);
  if (n > 0) Buffer.CopyFrom(*File, n);
  Buffer.SetPosition(0);
  BufPos = p;
}

void TBufStream::FlushBuffer() {
  if (Buffer.GetSize() == 0 || BufWritten || !Writable()) return;
  CreateFileStream();
  File->WriteBuffer(Buffer.Bytes().data(), Buffer.GetSize());
  BufPos = File->GetPosition();
  FileSize = File->GetSize();
  Buffer.Clear();
  BufWritten = true;
}

int64_t TBufStream::GetPosition() {
  // Before the file opens, the window alone is the stream, starting at offset 0.
  return File ? BufPos + Buffer.GetPosition() : Buffer.GetPosition();
}

int64_t TBufStream::GetSize() {
  if (Writable()) {
    // The size is at least the position, so a seek past the end counts as written length.
    int64_t size = (File && FileSize > 0) ? FileSize : Buffer.GetSize();
    return std::max(size, GetPosition());
  }
  CreateFileStream();
  return FileSize;
}

int64_t TBufStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (Buffer.GetSize() == 0) {
    CreateFileStream();
    // A writable stream with an empty window reads straight from the file.
    if (Writable()) {
      int64_t n = File->Read(buffer, count);
      BufPos = File->GetPosition();
      return n;
    }
    FillBuffer();
    return Buffer.Read(buffer, count);
  }
  if (Buffer.GetPosition() + count <= Buffer.GetSize()) return Buffer.Read(buffer, count);
  int64_t p = GetPosition();
  if (Writable()) {
    // Pending bytes go to the file first, so a read that crosses the window's end sees them.
    FlushBuffer();
    CreateFileStream();
    File->SetPosition(p);
    int64_t n = File->Read(buffer, count);
    Buffer.Clear();
    BufPos = p + n;
    return n;
  }
  FillBuffer();
  return Buffer.Read(buffer, count);
}

int64_t TBufStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // The comparison is strict: with BufSize 10, window position 4 and count 6, the bytes go to the
  // file after a flush.
  if (Buffer.GetPosition() + count < BufSize) {
    int64_t n = Buffer.Write(buffer, count);
    BufWritten = false;
    return n;
  }
  int64_t p = GetPosition();
  FlushBuffer();
  CreateFileStream();
  File->SetPosition(p);
  int64_t n = File->Write(buffer, count);
  Buffer.Clear();
  BufPos = p + n;
  FileSize = File->GetSize();
  return n;
}

int64_t TBufStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target;
  switch (origin) {
  case TSeekOrigin::soBeginning:
    target = offset;
    break;
  case TSeekOrigin::soCurrent:
    target = GetPosition() + offset;
    break;
  default:
    target = GetSize() + offset;
    break;
  }
  if (target < 0) target = 0;
  // Before the file exists, a target inside the window (or 0 in an empty window) only moves the
  // window's position.
  if (!File && target < std::max<int64_t>(Buffer.GetSize(), 1)) {
    Buffer.SetPosition(target);
    return target;
  }
  CreateFileStream();
  if (target >= BufPos && target < BufPos + Buffer.GetSize()) {
    Buffer.SetPosition(target - BufPos);
    return target;
  }
  // Leaving the window sends pending bytes out, and the window restarts at the target; read-only
  // streams refill it there.
  if (Writable()) FlushBuffer();
  Buffer.Clear();
  File->SetPosition(target);
  BufPos = target;
  if (!Writable()) FillBuffer();
  return target;
}
