#pragma once
// An array that grows without ever moving its elements: it is made of segments that double in
// size (the first holds 2^FirstBits elements), so that an index finds its segment with one bit
// scan and growing copies nothing. One thread appends; any thread may read an element whose
// index it learnt from the appending thread through a synchronising step (a lock, or Size()),
// while more are appended.
#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/rtl/BigBlock.h"

template <class T, unsigned FirstBits = 10> class TsStableArray {
  // Elements are never destroyed one by one: their segments are freed whole.
  static_assert(std::is_trivially_destructible_v<T>);

public:
  TsStableArray() = default;
  TsStableArray(const TsStableArray&) = delete;
  TsStableArray& operator=(const TsStableArray&) = delete;

  // The elements appended so far; an index below it may be read.
  size_t Size() const { return Count.load(std::memory_order_acquire); }
  T& operator[](size_t index) const {
    const Place place = PlaceOf(index);
    return Segments[place.Segment].get()[place.Offset];
  }

  // Appends one element (by the appending thread only) and publishes it.
  void Append(T value) {
    const size_t index = Count.load(std::memory_order_relaxed);
    const Place place = PlaceOf(index);
    if (!Segments[place.Segment]) {
      // Not cleared first: each element is written once when it is appended, so a large segment
      // (whole huge pages) is touched only as it fills.
      const size_t bytes = SegmentSize(place.Segment) * sizeof(T);
      Segments[place.Segment] = std::unique_ptr<T, platform::rtl::BlockDeleter>(
          static_cast<T*>(platform::rtl::AllocateBlock(bytes)), platform::rtl::BlockDeleter{bytes});
    }
    new (Segments[place.Segment].get() + place.Offset) T(std::move(value));
    Count.store(index + 1, std::memory_order_release);
  }
  // Elements that fit without another segment.
  size_t Capacity() const {
    size_t total = 0;
    for (unsigned s = 0; s < kSegments && Segments[s]; ++s)
      total += SegmentSize(s);
    return total;
  }
  // Drops every element and segment; nobody may read meanwhile.
  void Clear() {
    for (auto& segment : Segments)
      segment.reset();
    Count.store(0, std::memory_order_relaxed);
  }

private:
  static constexpr unsigned kSegments = 8 * sizeof(size_t) - FirstBits;
  struct Place {
    unsigned Segment;
    size_t Offset;
  };
  static size_t SegmentSize(unsigned segment) { return size_t(1) << (segment + FirstBits); }
  // Segment s holds the indexes from (2^s - 1) * 2^FirstBits on: index + 2^FirstBits has its
  // highest bit at s + FirstBits.
  static Place PlaceOf(size_t index) {
    const size_t shifted = index + (size_t(1) << FirstBits);
    const unsigned segment = static_cast<unsigned>(std::bit_width(shifted)) - 1 - FirstBits;
    return {segment, shifted - SegmentSize(segment)};
  }
  std::unique_ptr<T, platform::rtl::BlockDeleter> Segments[kSegments];
  std::atomic<size_t> Count{0};
};
