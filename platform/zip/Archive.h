#pragma once
// Read-only access to a zip package held in the caller's memory or read from a file (libzip
// underneath).
//
// An archive over memory never owns the package bytes: they must stay valid and unchanged while
// the Archive and its EntryReaders live. An archive over a file reads the compressed bytes from
// the file as entries are inflated, so a large package is never held whole. Entry names are found without
// regard to ASCII letter case, the first entry in directory order winning. Sizes declared in the archive are
// never trusted: every entry is inflated in pieces and reading stops with EZipError as soon
// as the bytes really produced pass a budget (per entry, per archive, and a ratio to the
// compressed size), so a zip bomb costs a bounded amount of time and memory.
//
// An entry that the caller holds whole (its text, or a tree of it) is bounded by all three
// budgets. An entry that the caller streams, keeping only what it bounds itself (rows handed
// on one at a time under its own cell limits), may be of any size: only the ratio applies to
// it, so a bomb still stops early, while a real sheet of several GB reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;
struct zip_file;
struct zip_source;

namespace platform::zip {

class Inflater;

struct ZipLimits {
  // Bytes one entry may inflate to.
  std::uint64_t maxEntryBytes = std::uint64_t(1) << 30;
  // Bytes all entries read through one Archive may inflate to together.
  std::uint64_t maxArchiveBytes = std::uint64_t(4) << 30;
  // Once an entry has inflated more than ratioCheckAfter bytes, its output may not exceed
  // maxRatio times the compressed bytes consumed so far. Real spreadsheet XML stays far
  // below 100:1; deflate's ceiling is about 1030:1, reached only by degenerate content such
  // as runs of zeros. (For compression methods other than deflate the ratio is taken to
  // the entry's whole compressed size.)
  std::uint64_t ratioCheckAfter = std::uint64_t(4) << 20;
  std::uint64_t maxRatio = 500;
  // Entries an archive may list.
  std::uint64_t maxEntries = 100000;
};

class Archive;

// How the caller takes in an entry's bytes; see the header comment.
enum class EntryUse { Whole, Streamed };

// Reads one entry in pieces; see Archive::Open.
class EntryReader {
public:
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // Fills up to size bytes; returns 0 at the end of the entry. Raises EZipError on damaged
  // data (including a checksum mismatch at the end) and when a budget is passed.
  std::size_t Read(char* buffer, std::size_t size);
  // Bytes produced so far.
  std::uint64_t Position() const { return produced_; }
  // The entry's compressed size (never more than the package).
  std::uint64_t CompressedSize() const { return compressedSize_; }
  // The entry's name as stored.
  const std::string& Name() const { return name_; }

private:
  friend class Archive;
  EntryReader(Archive& archive, struct zip_file* file, std::string name, std::uint64_t compressedSize,
              EntryUse use);

  std::size_t ReadInflated(char* buffer, std::size_t size);
  std::size_t ReadThroughLibrary(char* buffer, std::size_t size);
  void Account(std::size_t n);
  std::uint64_t Consumed() const;
  [[noreturn]] void Corrupt(const std::string& why);

  Archive& archive_;
  struct zip_file* file_;
  std::string name_;
  std::uint64_t compressedSize_;
  EntryUse use_;
  std::uint64_t produced_ = 0;
  bool ended_ = false;
  // Deflated entries are inflated here rather than by libzip, which knows how many
  // compressed bytes each piece of output cost (the honest ratio for the bomb check).
  std::unique_ptr<Inflater> inflater_;
  std::unique_ptr<char[]> input_;
  std::uint64_t declaredSize_ = 0;
  std::uint32_t declaredCrc_ = 0;
  std::uint32_t crc_ = 0;
  bool checkSize_ = false;
  bool checkCrc_ = false;
  bool inputEnded_ = false;
  bool streamEnded_ = false;
};

class Archive {
public:
  // Reads the central directory; raises EZipError when the bytes are not a readable archive.
  explicit Archive(std::string_view package, const ZipLimits& limits = {});
  // The bytes must outlive the archive: a temporary string would not.
  explicit Archive(std::string&& package, const ZipLimits& limits = {}) = delete;
  // Reads the package from the file at path, whose size is size bytes (an empty file is no
  // package, as for memory); raises EZipError as for memory.
  struct File {
    const std::string& path;
    std::uint64_t size;
  };
  explicit Archive(File file, const ZipLimits& limits = {});
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  std::size_t EntryCount() const { return names_.size(); }
  const std::string& EntryName(std::size_t index) const { return names_.at(index); }
  // Index of the first entry whose name equals name ignoring ASCII letter case (looked up in an
  // index of the names: a workbook of many sheets finds each part at once).
  std::optional<std::size_t> Find(std::string_view name) const;

  // Appends the entry's bytes to out and returns true; returns false, leaving out alone,
  // when no entry has that name. On an exception out keeps its earlier content.
  bool Extract(std::string_view name, std::string& out);
  void ExtractAt(std::size_t index, std::string& out);

  // A reader for the entry, or nullptr when no entry has that name. The Archive must
  // outlive the reader. A Streamed entry is bounded by the ratio only, and its bytes do not
  // count against the archive's budget for the entries read whole.
  std::unique_ptr<EntryReader> Open(std::string_view name, EntryUse use = EntryUse::Whole);
  std::unique_ptr<EntryReader> OpenAt(std::size_t index, EntryUse use = EntryUse::Whole);

  const ZipLimits& Limits() const { return limits_; }

  // A second reader of the same package for another thread (an Archive serves one thread at a
  // time): over the same memory, or the same file opened again. Its budget for the entries read
  // whole starts where this one's stands; CountInflatedBy adds what it inflated since to this
  // one's, as if this one had read it.
  std::unique_ptr<Archive> Another() const;
  void CountInflatedBy(const Archive& another) { produced_ += another.produced_ - another.startProduced_; }

private:
  friend class EntryReader;
  [[noreturn]] void RaiseArchiveError(const std::string& what);
  void OpenSource(zip_source* source);

  struct zip* archive_ = nullptr;
  ZipLimits limits_;
  std::uint64_t packageSize_;
  std::uint64_t produced_ = 0;
  std::uint64_t startProduced_ = 0; // produced_ when made by Another
  std::string_view memory_;         // the package in memory, or
  std::string path_;                // the file it is read from
  std::vector<std::string> names_;
  // Entry names in ASCII lower case -> the first entry of that name.
  std::unordered_map<std::string, std::size_t> firstByFoldedName_;
};

} // namespace platform::zip
