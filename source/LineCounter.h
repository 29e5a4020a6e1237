#pragma once
// Line counts of text files, quick also for files of several gigabytes: line feeds are counted in
// the file's encoding, exactly up to a limit (256 MiB) and scaled from the first part beyond it.
// The process-wide cache counts a file again only when its size or modification time changed.
#include <string>
#include <unordered_map>

struct TCountLineResult {
  long long LineCount = 0;
  bool LineCountEstimated = false; // the file is larger than the limit (never for UTF-16 files)
};

class TTxtFileLineCounter {
public:
  static constexpr long long DefaultEstimateLimit = 268435456;
  static constexpr long long DefaultChunkSize = 67108864;

  explicit TTxtFileLineCounter(std::string AFileName) : FileName(std::move(AFileName)) {}

  std::string FileName;
  long long EstimateLimit = DefaultEstimateLimit; // bytes counted exactly
  long long ChunkSize = DefaultChunkSize;         // bytes per read (kept even)

  // Raises the system's error when the file cannot be opened.
  TCountLineResult Count();

private:
  TCountLineResult CountUtf16LineFeeds(bool LittleEndian);
  TCountLineResult CountLineFeedBytes();
};

TCountLineResult CountLines(const std::string& FileName);

class TFileLineCountCache {
public:
  // The count of the file, counted when the file is new to the cache or changed since.
  TCountLineResult GetLineCount(const std::string& FileName);
  void Clear();
  // How many times a file was actually counted (for the tests of the cache).
  long long CountsDone() const { return Counted; }

  static TFileLineCountCache& Instance();

private:
  struct TEntry {
    std::string Stamp;
    TCountLineResult Result;
  };
  std::unordered_map<std::string, TEntry> Entries;
  long long Counted = 0;
};
