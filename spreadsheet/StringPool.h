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
  uint32_t Intern(std::string_view text, uint32_t hash);
  static uint32_t HashOf(std::string_view text) { return static_cast<uint32_t>(Hash(text)); }
  void Prefetch(uint32_t hash) const { __builtin_prefetch(Slots.get() + (hash & (SlotCount - 1))); }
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
  static uint64_t Hash(std::string_view s);
  uint32_t InternLocked(std::string_view text, uint32_t hash);
  void ReserveLocked(size_t count);
  void Grow();
  void Rehash(size_t count);
  const char* Store(std::string_view text);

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
