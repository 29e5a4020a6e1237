#pragma once
// Inflates an entry on a thread of its own, a few pieces ahead of the thread that reads them:
// inflating a big part costs about as much as scanning it, so the two together take the time of
// the slower one. The pieces come in order; the inflater's error comes after the bytes before it,
// and a reader that stops early lets the inflater go at once.
#include "platform/rtl/ThreadAnnotations.h"
#include "platform/zip/Archive.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <thread>

namespace platform::zip {

class ReadAhead {
public:
  static constexpr std::size_t PieceSize = std::size_t(1) << 16;
  static constexpr int PieceCount = 8;

  // The entry (and its archive) is the inflater's until this object is gone: nothing else may
  // read the archive meanwhile.
  explicit ReadAhead(EntryReader& entry);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The next piece, valid until the next call; empty at the end (raising the inflater's error,
  // if any).
  std::string_view Take();
  // Fills up to size bytes as EntryReader::Read does; 0 at the end.
  std::size_t Read(char* to, std::size_t size);

private:
  void Inflate(EntryReader& entry);

  struct Piece {
    std::string text;
    std::size_t length = 0;
  };
  platform::rtl::Mutex mutex_;
  std::condition_variable changed_;
  // A piece's text is the inflater's alone from when it is counted as free until it is counted
  // as filled; the counts, the lengths and the ends are shared.
  Piece pieces_[PieceCount] GUARDED_BY(mutex_);
  std::uint64_t filled_ GUARDED_BY(mutex_) = 0;
  std::uint64_t taken_ GUARDED_BY(mutex_) = 0;
  bool held_ GUARDED_BY(mutex_) = false;   // the reading thread works on piece taken_
  bool ended_ GUARDED_BY(mutex_) = false;  // no piece after filled_
  bool closed_ GUARDED_BY(mutex_) = false; // the reading thread wants no more
  std::exception_ptr error_ GUARDED_BY(mutex_);
  std::string_view rest_; // what Read has not handed over of the piece held
  std::thread thread_;
};

} // namespace platform::zip
