#pragma once
// Interned texts of a workbook: every distinct text is stored once, and cells hold a 32-bit
// handle to it. Texts live in chunks that never move, so the views handed out stay valid until
// the pool is cleared.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

class TsStringPool {
public:
  TsStringPool();
  TsStringPool(const TsStringPool&) = delete;
  TsStringPool& operator=(const TsStringPool&) = delete;

  // The handle of the text (0 for the empty text), adding it when new.
  uint32_t Intern(std::string_view text) { return Intern(text, HashOf(text)); }
  // The same for a caller that hashed the text already (hash == HashOf(text)), and may have
  // prefetched its slot while doing other work: over millions of distinct texts the table is
  // far larger than the caches, and the slot's cache miss is most of an intern.
  uint32_t Intern(std::string_view text, uint32_t hash);
  static uint32_t HashOf(std::string_view text) { return static_cast<uint32_t>(Hash(text)); }
  void Prefetch(uint32_t hash) const { __builtin_prefetch(Slots.get() + (hash & (SlotCount - 1))); }
  // The text of a handle; an unknown handle gives the empty text.
  std::string_view Get(uint32_t id) const {
    if (id == 0 || id >= Entries.size()) return {};
    const char* p = Entries[id];
    uint32_t len;
    __builtin_memcpy(&len, p, sizeof len);
    return {p + sizeof len, len};
  }
  // Makes room for count more texts at once, for a caller that knows how many will come: a
  // large table is then not grown (and every entry placed again) step by step.
  void Reserve(size_t count);
  size_t Count() const { return Entries.size() - 1; }
  // Bytes held by the pool (texts, handles and the hash table).
  size_t MemoryUsed() const;
  void Clear();

private:
  static uint64_t Hash(std::string_view s);
  void Grow();
  void Rehash(size_t count);
  const char* Store(std::string_view text);

  std::vector<const char*> Entries; // index = handle; entry 0 is a placeholder
  struct Slot {
    uint32_t Id = 0;   // 0 = free, else handle
    uint32_t Hash = 0; // low half of the text's hash
  };
  // Open addressing over zeroed memory straight from the allocator: a large table is not
  // written twice (once to clear it, once to fill it), and its untouched pages cost nothing.
  struct FreeSlots {
    void operator()(Slot* p) const { std::free(p); }
  };
  std::unique_ptr<Slot, FreeSlots> Slots;
  size_t SlotCount = 0;
  static std::unique_ptr<Slot, FreeSlots> NewSlots(size_t count);
  std::vector<std::unique_ptr<char[]>> Chunks;
  size_t ChunkBytes = 0;
  size_t ChunkUsed = 0;
  size_t StoredBytes = 0;
};
