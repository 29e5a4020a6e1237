#pragma once
// Interned texts of a workbook: every distinct text is stored once, and cells hold a 32-bit
// handle to it. Texts and the handle table live in pieces that never move, so the views handed
// out stay valid until the pool is cleared, and a handle may be looked up on any thread that got
// it from the interning one while more texts are added.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/rtl/BigBlock.h"
#include "spreadsheet/StableArray.h"

class TsStringPool {
public:
  TsStringPool();
  TsStringPool(const TsStringPool&) = delete;
  TsStringPool& operator=(const TsStringPool&) = delete;

  // The handle of the text (0 for the empty text), adding it when new.
  uint32_t Intern(std::string_view text) { return Intern(text, HashOf(text)); }
  // While shared, two threads may intern at once (a reader of a table of texts beside the one
  // reading cells): each Intern and Reserve then takes a lock. Switched on and off by the thread
  // that interns otherwise, while no other thread interns.
  void SetShared(bool shared) { Shared.store(shared, std::memory_order_relaxed); }
  // The same for a caller that hashed the text already (hash == HashOf(text)), and may have
  // prefetched its slot while doing other work: over millions of distinct texts the table is
  // far larger than the caches, and the slot's cache miss is most of an intern.
  uint32_t Intern(std::string_view text, uint32_t hash) {
    const char* stored;
    return Intern(text, hash, stored);
  }
  // The same, and the pool's copy of the text as Get(handle).data() gives it (nullptr for the
  // empty text), without a look-up of the handle.
  uint32_t Intern(std::string_view text, uint32_t hash, const char*& stored) {
    if (Shared.load(std::memory_order_relaxed)) return InternShared(text, hash, stored);
    return InternLocked(text, hash, stored);
  }
  // Inline: it runs on most fields of a file, and a call costs a fifth of it.
  [[gnu::always_inline]] static uint32_t HashOf(std::string_view text) {
    return static_cast<uint32_t>(Hash(text));
  }
  void Prefetch(uint32_t hash) const { __builtin_prefetch(Slots.get() + (hash & (SlotCount - 1))); }
  // Whether the pool's copy of a text, from the first byte of it that Get handed out (its length
  // is kept just before it), equals text. Inline: the short texts of a column are compared in two
  // loads a side.
  static bool SameTextAt(const char* stored, std::string_view text) {
    uint32_t len;
    __builtin_memcpy(&len, stored - sizeof len, sizeof len);
    const size_t n = text.size();
    if (len != n) return false;
    const char* p = text.data();
    if (n > 16) return __builtin_memcmp(stored, p, n) == 0;
    if (n >= 8) return ((Load8(stored) ^ Load8(p)) | (Load8(stored + n - 8) ^ Load8(p + n - 8))) == 0;
    if (n >= 4) return ((Load4(stored) ^ Load4(p)) | (Load4(stored + n - 4) ^ Load4(p + n - 4))) == 0;
    for (size_t i = 0; i < n; ++i)
      if (stored[i] != p[i]) return false;
    return true;
  }
  // The text of a handle; an unknown handle gives the empty text.
  std::string_view Get(uint32_t id) const {
    if (id == 0 || id >= Entries.Size()) return {};
    const char* p = Entries[id];
    uint32_t len;
    __builtin_memcpy(&len, p, sizeof len);
    return {p + sizeof len, len};
  }
  // Makes room for count more texts at once, for a caller that knows how many will come: a
  // large table is then not grown (and every entry placed again) step by step.
  void Reserve(size_t count);
  size_t Count() const { return Entries.Size() - 1; }
  // Bytes held by the pool (texts, handles and the hash table).
  size_t MemoryUsed() const;
  void Clear();

private:
  // Deterministic (the same text hashes alike in every run and process) and short for the short
  // texts of cells: a text of up to 16 bytes is two loads and three multiplications, without a
  // loop. Every step can be undone (multiplying by an odd constant loses nothing), so no word of
  // a text cancels the others.
  [[gnu::always_inline]] static uint64_t Hash(std::string_view s) {
    constexpr uint64_t M1 = 0x9e3779b97f4a7c15ull, M2 = 0xd6e8feb86659fd93ull;
    const char* p = s.data();
    const size_t n = s.size();
    uint64_t h = 0x243f6a8885a308d3ull ^ n;
    uint64_t a = 0, b = 0;
    if (n > 16) {
      // Whole 16-byte blocks, then the last 16 bytes (overlapping bytes hashed already).
      const char* end = p + n - 16;
      for (; p < end; p += 16) {
        h = (h ^ Load8(p)) * M1;
        h = ((h << 29 | h >> 35) ^ Load8(p + 8)) * M2;
      }
      a = Load8(end);
      b = Load8(end + 8);
    } else if (n >= 8) {
      a = Load8(p);
      b = Load8(p + n - 8);
    } else if (n >= 4) {
      a = Load4(p);
      b = Load4(p + n - 4);
    } else if (n > 0) {
      a = uint64_t(static_cast<unsigned char>(p[0])) | uint64_t(static_cast<unsigned char>(p[n / 2])) << 8 |
          uint64_t(static_cast<unsigned char>(p[n - 1])) << 16;
    }
    h = (h ^ a) * M1;
    h = ((h << 29 | h >> 35) ^ b) * M2;
    // A product carries a difference only upwards: the high half is folded down and mixed once
    // more, so that the low bits, which a table's slot is taken from, depend on every byte.
    h = (h ^ h >> 32) * M1;
    return h ^ h >> 29;
  }
  static uint64_t Load8(const char* p) {
    uint64_t w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
  }
  static uint64_t Load4(const char* p) {
    uint32_t w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
  }
  uint32_t InternShared(std::string_view text, uint32_t hash, const char*& stored);
  uint32_t InternLocked(std::string_view text, uint32_t hash, const char*& stored);
  uint32_t Add(std::string_view text, uint32_t hash, size_t slot, const char*& stored);
  void ReserveLocked(size_t count);
  void Grow();
  void Rehash(size_t count);
  const char* Store(std::string_view text);
  char* NewChunk(size_t need);

  TsStableArray<const char*> Entries; // index = handle; entry 0 is a placeholder
  std::atomic<bool> Shared{false};
  std::mutex Lock; // taken by Intern and Reserve while Shared
  struct Slot {
    uint32_t Id = 0;   // 0 = free, else handle
    uint32_t Hash = 0; // low half of the text's hash
  };
  // Open addressing over zeroed memory straight from the kernel: a large table is not written
  // twice (once to clear it, once to fill it), and it lies in huge pages, since every text
  // looks at a random slot of it and a page-table walk per look cost more than the look.
  using FreeSlots = platform::rtl::BlockDeleter;
  std::unique_ptr<Slot, FreeSlots> Slots;
  size_t SlotCount = 0;
  static std::unique_ptr<Slot, FreeSlots> NewSlots(size_t count);
  // The texts: the large pieces are whole huge pages, as each page of a large pool is first
  // touched while it is filled, and a fault per 4 KiB page cost more than the copies.
  std::vector<std::unique_ptr<char, platform::rtl::BlockDeleter>> Chunks;
  size_t ChunkBytes = 0;
  size_t ChunkUsed = 0;
  size_t StoredBytes = 0;
};
