/*
 * Counts the lines of a text file in one of two ways, chosen by its detected encoding. UTF-16
 * files are read whole in even-sized chunks and their two-byte line feeds counted. Other files
 * have their '\n' bytes counted exactly up to a byte limit, and above it the count is scaled to
 * whole thousands. TFileLineCountCache keeps one result per path together with a size-and-time
 * stamp, and counts again only when the stamp differs.
 */
#include "source/LineCounter.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"
#include "source/TextFileHelpers.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <vector>

TCountLineResult TTxtFileLineCounter::Count() {
  std::string Encoding = DetectEncoding(FileName);
  if (Encoding == EncodingUtf16Le) return CountUtf16LineFeeds(true);
  if (Encoding == EncodingUtf16Be) return CountUtf16LineFeeds(false);
  return CountLineFeedBytes();
}

TCountLineResult TTxtFileLineCounter::CountUtf16LineFeeds(bool LittleEndian) {
  TCountLineResult Result;
  TFileStream F(FileName, fmOpenRead | fmShareDenyNone);
  const long long Size = F.GetSize();
  // Chunk is kept even and at least 2, so a full read never splits a character: ChunkSize 5 gives
  // 4.
  long long Chunk = ChunkSize < 2 ? 2 : ChunkSize - ChunkSize % 2;
  std::vector<unsigned char> Buf(static_cast<size_t>(std::min(Chunk, std::max<long long>(Size, 2))));
  const unsigned char B1 = LittleEndian ? 0x0A : 0x00, B2 = LittleEndian ? 0x00 : 0x0A;
  long long Lines = 0, Done = 0;
  unsigned char Last[2] = {0, 0};
  bool HaveLast = false;
  while (Done < Size) {
    long long Got = F.Read(Buf.data(), static_cast<long long>(Buf.size()));
    if (Got <= 0) break;
    long long Even = Got - Got % 2;
    for (long long I = 0; I < Even; I += 2)
      if (Buf[I] == B1 && Buf[I + 1] == B2) ++Lines;
    if (Even >= 2) {
      Last[0] = Buf[Even - 2];
      Last[1] = Buf[Even - 1];
      HaveLast = true;
    }
    Done += Got;
    if (Got % 2) break; // an odd trailing byte is no character
  }
  // A last line without a line feed; a file that holds only its byte-order mark has no line.
  bool OnlyMark = Size == 2 && ((Last[0] == 0xFF && Last[1] == 0xFE) || (Last[0] == 0xFE && Last[1] == 0xFF));
  // The last character read counts as one more line unless it is a line feed; a 2-byte file
  // holding only FF FE or FE FF stays at 0.
  if (HaveLast && !(Last[0] == B1 && Last[1] == B2) && !OnlyMark) ++Lines;
  Result.LineCount = Lines;
  return Result;
}

TCountLineResult TTxtFileLineCounter::CountLineFeedBytes() {
  TCountLineResult Result;
  TFileStream F(FileName, fmOpenRead | fmShareDenyNone);
  const long long Size = F.GetSize();
  // A limit of 0 or less means the default; a file at or under the limit is counted exactly, with
  // Limit set to its size.
  long long Limit = EstimateLimit > 0 ? EstimateLimit : DefaultEstimateLimit;
  if (Size > Limit)
    Result.LineCountEstimated = true;
  else
    Limit = Size;
  const long long ReadSize = 4194304;
  std::vector<char> Buf(static_cast<size_t>(std::min(ReadSize, std::max<long long>(Limit, 1))));
  long long Lines = 0, Done = 0;
  char Prev = 0, LastByte = 0;
  long long LastGot = 0;
  while (Done < Limit) {
    long long Want = std::min<long long>(static_cast<long long>(Buf.size()), Limit - Done);
    long long Got = F.Read(Buf.data(), Want);
    if (Got <= 0) break;
    const char* P = Buf.data();
    const char* End = P + Got;
    while ((P = static_cast<const char*>(std::memchr(P, '\n', End - P))) != nullptr) {
      ++Lines;
      ++P;
    }
    // Prev, the byte before the last, carries across reads: a read of a single byte takes the
    // previous read's last byte.
    Prev = Got >= 2 ? Buf[Got - 2] : LastByte;
    LastByte = Buf[Got - 1];
    LastGot = Done + Got;
    Done += Got;
  }
  if (Result.LineCountEstimated) {
    // 1,000,000 line feeds in the first 256 MiB of a 512 MiB file give 2,000,000. A scaled 1,500
    // gives 2,000 and 2,500 also gives 2,000. A scaled 500 or less gives 0 thousands and so
    // becomes 1.
    double Scaled = static_cast<double>(Lines) * static_cast<double>(Size) / static_cast<double>(Limit);
    long long Thousands = static_cast<long long>(std::nearbyint(Scaled / 1000.0)); // halves to even
    Result.LineCount = Thousands * 1000;
    if (Result.LineCount == 0 && Size > 0) Result.LineCount = 1;
    return Result;
  }
  if (LastGot > 0) {
    // A trailing NUL is not a line's text: "a\0" counts 1 line, "a\n\0" stays at 1, and a file of
    // a single NUL counts 0.
    if (LastByte != '\n' && LastByte != 0)
      ++Lines;
    else if (LastByte == 0 && LastGot >= 2 && Prev != '\n')
      ++Lines;
  }
  Result.LineCount = Lines;
  return Result;
}

TCountLineResult CountLines(const std::string& FileName) {
  return TTxtFileLineCounter(FileName).Count();
}

namespace {
// Size and modification time: an edited file gets another stamp even within one second.
std::string FileStamp(const std::string& FileName) {
  struct stat St {};
  if (::stat(FileName.c_str(), &St) != 0) return "";
  return std::to_string(static_cast<long long>(St.st_size)) + "/" +
         std::to_string(static_cast<long long>(St.st_mtim.tv_sec)) + "." +
         std::to_string(static_cast<long long>(St.st_mtim.tv_nsec));
}
} // namespace

TCountLineResult TFileLineCountCache::GetLineCount(const std::string& FileName) {
  std::string Stamp = FileStamp(FileName);
  auto It = Entries.find(FileName);
  // An empty stamp, from a failed stat, never hits, so such a file is counted on every call; when
  // counting raises, nothing is stored and Counted is not raised.
  if (It != Entries.end() && !Stamp.empty() && It->second.Stamp == Stamp) return It->second.Result;
  TCountLineResult Result = CountLines(FileName);
  ++Counted;
  Entries[FileName] = {Stamp, Result};
  return Result;
}

void TFileLineCountCache::Clear() {
  Entries.clear();
}

TFileLineCountCache& TFileLineCountCache::Instance() {
  static TFileLineCountCache Cache;
  return Cache;
}
