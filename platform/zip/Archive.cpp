#include "platform/zip/Archive.h"

#include "platform/zip/Crc32.h"
#include "platform/zip/ZipError.h"

#include <algorithm>
#include <new>
#include <zip.h>
#ifdef TABULON_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

namespace platform::zip {

// The raw deflate stream of an entry, inflated by ISA-L where the build has it (it inflates two to
// three times as fast as zlib, and a big sheet's XML is most of an import's reading), else by zlib.
class Inflater {
public:
  enum class Step { More, End, Error };

  Inflater() {
#ifdef TABULON_HAVE_ISAL
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_DEFLATE; // raw deflate; the entry's checksum is checked by the caller
#else
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
#endif
  }
  ~Inflater() {
#ifndef TABULON_HAVE_ISAL
    inflateEnd(&z_);
#endif
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  void Input(const char* bytes, std::size_t size) {
#ifdef TABULON_HAVE_ISAL
    state_.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes));
    state_.avail_in = static_cast<std::uint32_t>(size);
#else
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    z_.avail_in = static_cast<uInt>(size);
#endif
  }
  std::size_t InputLeft() const {
#ifdef TABULON_HAVE_ISAL
    return state_.avail_in;
#else
    return z_.avail_in;
#endif
  }
  // Inflates into [out, out + room) as far as the input allows; Produced tells how much.
  Step Run(char* out, std::uint32_t room, std::size_t& produced, std::string& why) {
#ifdef TABULON_HAVE_ISAL
    const std::uint32_t inBefore = state_.avail_in;
    state_.next_out = reinterpret_cast<std::uint8_t*>(out);
    state_.avail_out = room;
    const int rc = isal_inflate(&state_);
    produced = room - state_.avail_out;
    consumed_ += inBefore - state_.avail_in;
    if (rc < 0) {
      why = rc == ISAL_INVALID_BLOCK    ? "invalid block type"
            : rc == ISAL_INVALID_SYMBOL ? "invalid code"
                                        : "invalid distance too far back";
      return Step::Error;
    }
    // The bytes ISA-L holds in its bit buffer past the stream's end were read, not used.
    if (state_.block_state == ISAL_BLOCK_FINISH) {
      consumed_ -= std::min<std::uint64_t>(consumed_, state_.read_in_length / 8);
      return Step::End;
    }
    return Step::More;
#else
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = room;
    const int rc = inflate(&z_, Z_NO_FLUSH);
    produced = room - z_.avail_out;
    if (rc == Z_STREAM_END) return Step::End;
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      why = z_.msg ? z_.msg : "invalid compressed data";
      return Step::Error;
    }
    return Step::More;
#endif
  }
  // The compressed bytes used so far.
  std::uint64_t Consumed() const {
#ifdef TABULON_HAVE_ISAL
    return consumed_;
#else
    return z_.total_in;
#endif
  }

private:
#ifdef TABULON_HAVE_ISAL
  inflate_state state_{};
  std::uint64_t consumed_ = 0;
#else
  z_stream z_{};
#endif
};

namespace {

constexpr std::size_t kInputPiece = 64 * 1024;

std::string FoldAsciiCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return folded;
}

std::string ErrorText(zip_error_t* error) {
  return zip_error_strerror(error);
}

// The source that create makes (it reports into the error it gets); raises when there is none.
template <class Create> zip_source_t* NewSource(Create create) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = create(&error);
  if (!source) {
    std::string text = ErrorText(&error);
    zip_error_fini(&error);
    throw EZipError("Cannot read zip archive: " + text);
  }
  zip_error_fini(&error);
  return source;
}

} // namespace

Archive::Archive(std::string_view package, const ZipLimits& limits)
    : limits_(limits), packageSize_(package.size()), memory_(package) {
  // An empty buffer would open as an empty archive; it is no package at all.
  if (package.empty()) throw EZipError("Corrupt zip archive: no data");
  OpenSource(NewSource([&](zip_error_t* error) {
    return zip_source_buffer_create(package.data(), package.size(), 0, error);
  }));
}

Archive::Archive(File file, const ZipLimits& limits)
    : limits_(limits), packageSize_(file.size), path_(file.path) {
  if (file.size == 0) throw EZipError("Corrupt zip archive: no data");
  OpenSource(
      NewSource([&](zip_error_t* error) { return zip_source_file_create(file.path.c_str(), 0, -1, error); }));
}

std::unique_ptr<Archive> Archive::Another() const {
  auto another = path_.empty() ? std::make_unique<Archive>(memory_, limits_)
                               : std::make_unique<Archive>(File{path_, packageSize_}, limits_);
  another->produced_ = another->startProduced_ = produced_;
  return another;
}

void Archive::OpenSource(zip_source_t* source) {
  zip_error_t error;
  zip_error_init(&error);
  archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive_) {
    zip_source_free(source);
    std::string text = ErrorText(&error);
    zip_error_fini(&error);
    throw EZipError("Corrupt zip archive: " + text);
  }
  zip_error_fini(&error);

  try {
    zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0) RaiseArchiveError("Corrupt zip archive");
    if (static_cast<std::uint64_t>(count) > limits_.maxEntries)
      throw EZipError("Zip archive lists " + std::to_string(count) + " entries; at most " +
                      std::to_string(limits_.maxEntries) + " are read");
    names_.reserve(static_cast<std::size_t>(count));
    firstByFoldedName_.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      if (!name) RaiseArchiveError("Corrupt zip archive");
      names_.emplace_back(name);
      // emplace keeps the entry already there: the first in directory order wins.
      firstByFoldedName_.emplace(FoldAsciiCase(names_.back()), names_.size() - 1);
    }
  } catch (...) {
    zip_discard(archive_);
    throw;
  }
}

Archive::~Archive() {
  zip_discard(archive_);
}

void Archive::RaiseArchiveError(const std::string& what) {
  throw EZipError(what + ": " + ErrorText(zip_get_error(archive_)));
}

std::optional<std::size_t> Archive::Find(std::string_view name) const {
  auto it = firstByFoldedName_.find(FoldAsciiCase(name));
  if (it == firstByFoldedName_.end()) return std::nullopt;
  return it->second;
}

std::unique_ptr<EntryReader> Archive::Open(std::string_view name, EntryUse use) {
  std::optional<std::size_t> index = Find(name);
  if (!index) return nullptr;
  return OpenAt(*index, use);
}

std::unique_ptr<EntryReader> Archive::OpenAt(std::size_t index, EntryUse use) {
  const std::string& name = names_.at(index);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, index, 0, &st) != 0)
    RaiseArchiveError("Cannot read zip entry \"" + name + "\"");
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw EZipError("Zip entry \"" + name + "\" is encrypted");
  // Compressed data can never be larger than the package, whatever the header says.
  std::uint64_t compressed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : packageSize_;
  compressed = std::min<std::uint64_t>(compressed, packageSize_);
  bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
  zip_file_t* file = zip_fopen_index(archive_, index, deflated ? ZIP_FL_COMPRESSED : 0);
  if (!file) RaiseArchiveError("Cannot read zip entry \"" + name + "\"");
  std::unique_ptr<EntryReader> reader(new EntryReader(*this, file, name, compressed, use));
  reader->declaredSize_ = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
  if (deflated) {
    reader->inflater_ = std::make_unique<Inflater>();
    reader->input_ = std::make_unique<char[]>(kInputPiece);
    reader->checkSize_ = (st.valid & ZIP_STAT_SIZE) != 0;
    reader->checkCrc_ = (st.valid & ZIP_STAT_CRC) != 0;
    reader->declaredCrc_ = st.crc;
  }
  return reader;
}

bool Archive::Extract(std::string_view name, std::string& out) {
  std::optional<std::size_t> index = Find(name);
  if (!index) return false;
  ExtractAt(*index, out);
  return true;
}

void Archive::ExtractAt(std::size_t index, std::string& out) {
  std::size_t before = out.size();
  try {
    std::unique_ptr<EntryReader> reader = OpenAt(index);
    // The declared size is only a hint for the piece size, never a limit or a promise.
    const std::size_t kPiece =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(reader->declaredSize_ + 1, 4096, 256 * 1024));
    for (;;) {
      std::size_t at = out.size();
      // Grow geometrically: growing by one piece at a time copies the whole text each time.
      if (out.capacity() < at + kPiece) out.reserve(std::max(at + kPiece, 2 * out.capacity()));
      out.resize(at + kPiece);
      std::size_t n = reader->Read(out.data() + at, kPiece);
      out.resize(at + n);
      if (n == 0) break;
    }
  } catch (...) {
    out.resize(before);
    throw;
  }
}

EntryReader::EntryReader(Archive& archive, zip_file_t* file, std::string name, std::uint64_t compressedSize,
                         EntryUse use)
    : archive_(archive), file_(file), name_(std::move(name)), compressedSize_(compressedSize), use_(use) {}

EntryReader::~EntryReader() {
  zip_fclose(file_);
}

void EntryReader::Corrupt(const std::string& why) {
  ended_ = true;
  throw EZipError("Corrupt zip entry \"" + name_ + "\": " + why);
}

std::size_t EntryReader::Read(char* buffer, std::size_t size) {
  if (ended_ || size == 0) return 0;
  const ZipLimits& limits = archive_.limits_;
  // Never ask for more than one byte past the tightest budget, so that passing it is
  // noticed after at most one piece.
  auto room = [](std::uint64_t limit, std::uint64_t used) {
    std::uint64_t left = limit - std::min(limit, used);
    return left == UINT64_MAX ? left : left + 1; // a limit may be "no limit"
  };
  std::size_t want = size;
  if (use_ == EntryUse::Whole)
    want = static_cast<std::size_t>(std::min<std::uint64_t>(
        {size, room(limits.maxEntryBytes, produced_), room(limits.maxArchiveBytes, archive_.produced_)}));
  std::size_t n = inflater_ ? ReadInflated(buffer, want) : ReadThroughLibrary(buffer, want);
  if (n == 0) {
    ended_ = true;
    return 0;
  }
  Account(n);
  return n;
}

std::size_t EntryReader::ReadThroughLibrary(char* buffer, std::size_t size) {
  zip_int64_t n = zip_fread(file_, buffer, size);
  if (n < 0) Corrupt(zip_error_strerror(zip_file_get_error(file_)));
  return static_cast<std::size_t>(n);
}

std::size_t EntryReader::ReadInflated(char* buffer, std::size_t size) {
  if (streamEnded_) return 0;
  Inflater& z = *inflater_;
  // Both inflaters count in 32 bits.
  const std::uint32_t room = static_cast<std::uint32_t>(std::min<std::size_t>(size, std::size_t(1) << 30));
  std::size_t n = 0;
  while (n == 0) {
    if (z.InputLeft() == 0 && !inputEnded_) {
      zip_int64_t got = zip_fread(file_, input_.get(), kInputPiece);
      if (got < 0) Corrupt(zip_error_strerror(zip_file_get_error(file_)));
      if (got == 0) inputEnded_ = true;
      z.Input(input_.get(), static_cast<std::size_t>(got));
    }
    std::string why;
    const Inflater::Step step = z.Run(buffer, room, n, why);
    if (step == Inflater::Step::End) {
      streamEnded_ = true;
      break;
    }
    if (step == Inflater::Step::Error) Corrupt(why);
    if (z.InputLeft() == 0 && inputEnded_ && n == 0) Corrupt("the compressed data ends early");
  }
  crc_ = Crc32(crc_, buffer, n);
  if (streamEnded_) {
    if (checkSize_ && produced_ + n != declaredSize_)
      Corrupt("its size differs from the size in the directory");
    if (checkCrc_ && crc_ != declaredCrc_) Corrupt("checksum mismatch");
  }
  return n;
}

std::uint64_t EntryReader::Consumed() const {
  // What inflate really took, not what was read ahead for it.
  return inflater_ ? inflater_->Consumed() : compressedSize_;
}

void EntryReader::Account(std::size_t n) {
  const ZipLimits& limits = archive_.limits_;
  produced_ += n;
  const bool whole = use_ == EntryUse::Whole;
  if (whole) archive_.produced_ += n;
  bool overEntry = whole && produced_ > limits.maxEntryBytes;
  bool overArchive = whole && archive_.produced_ > limits.maxArchiveBytes;
  bool overRatio = produced_ > limits.ratioCheckAfter &&
                   produced_ / std::max<std::uint64_t>(Consumed(), 1) > limits.maxRatio;
  // Past a budget the reader stays at its end: the caller must not get the rest.
  if (overEntry || overArchive || overRatio) ended_ = true;
  if (overEntry)
    throw EZipError("Zip entry \"" + name_ + "\" inflates to more than " +
                    std::to_string(limits.maxEntryBytes) + " bytes");
  if (overArchive)
    throw EZipError("Zip archive inflates to more than " + std::to_string(limits.maxArchiveBytes) + " bytes");
  if (overRatio)
    throw EZipError("Zip entry \"" + name_ + "\" inflates more than " + std::to_string(limits.maxRatio) +
                    " times its compressed size");
}

} // namespace platform::zip
