/*
 * Inflates an entry on a thread of its own into a ring of PieceCount pieces, while Take and Read
 * hand the filled pieces on in order. filled_ and taken_ only grow; their difference is the pieces
 * waiting, never more than PieceCount, and the piece Take returned stays held_ until the next
 * Take, so the inflater cannot overwrite it while it is read. An exception from the entry is kept
 * and rethrown once every piece filled before it has been taken.
 */
#include "platform/zip/ReadAhead.h"

#include <algorithm>
#include <cstring>

namespace platform::zip {

ReadAhead::ReadAhead(EntryReader& entry) {
  for (Piece& piece : pieces_)
    piece.text.resize(PieceSize);
  thread_ = std::thread([this, &entry] { Inflate(entry); });
}

ReadAhead::~ReadAhead() {
  {
    platform::rtl::MutexLock lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  thread_.join();
}

void ReadAhead::Inflate(EntryReader& entry) {
  std::exception_ptr error;
  try {
    for (;;) {
      std::string* text;
      {
        platform::rtl::UniqueMutexLock lock(mutex_);
        // A held piece still counts as not taken: with PieceCount 4 and taken_ 2, filling waits at
        // filled_ 6.
        while (!closed_ && filled_ - taken_ >= PieceCount)
          changed_.wait(lock.Native());
        if (closed_) break;
        text = &pieces_[filled_ % PieceCount].text;
      }
      // The piece is the inflater's alone until it is counted as filled.
      const std::size_t n = entry.Read(text->data(), text->size());
      if (n == 0) break;
      platform::rtl::MutexLock lock(mutex_);
      pieces_[filled_ % PieceCount].length = n;
      ++filled_;
      changed_.notify_all();
    }
  } catch (...) {
    error = std::current_exception();
  }
  platform::rtl::MutexLock lock(mutex_);
  ended_ = true;
  error_ = error;
  changed_.notify_all();
}

std::string_view ReadAhead::Take() {
  platform::rtl::UniqueMutexLock lock(mutex_);
  // Each Take releases the piece handed out by the one before, freeing its slot for the inflater.
  if (held_) {
    held_ = false;
    ++taken_;
    changed_.notify_all();
  }
  while (!ended_ && filled_ <= taken_)
    changed_.wait(lock.Native());
  // Nothing left and the inflater ended: the end of the entry, or its error.
  if (filled_ == taken_) {
    if (error_) std::rethrow_exception(error_);
    return {};
  }
  held_ = true;
  const Piece& piece = pieces_[taken_ % PieceCount];
  return std::string_view(piece.text.data(), piece.length);
}

std::size_t ReadAhead::Read(char* to, std::size_t size) {
  if (size == 0) return 0;
  if (rest_.empty()) rest_ = Take();
  if (rest_.empty()) return 0;
  const std::size_t n = std::min(size, rest_.size());
  std::memcpy(to, rest_.data(), n);
  rest_.remove_prefix(n);
  return n;
}

} // namespace platform::zip
