/*
 * Interns texts through a linear-probing hash table whose slots hold a handle and the text's hash.
 * The texts themselves are length-prefixed copies packed into growing chunks, and Entries maps
 * each handle to its copy. Intern runs InternLocked, under Lock when shared, which probes to a
 * match or to a free slot; Add then stores the text, appends its entry and fills that slot. The
 * table grows once it is more than three quarters full.
 */
#include "spreadsheet/StringPool.h"

#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace {
constexpr size_t MinChunk = 4096;
constexpr size_t MaxChunk = 4 << 20;
} // namespace

TsStringPool::TsStringPool() {
  Clear();
}

void TsStringPool::Clear() {
  Entries.Clear();
  // Handle 0 stands for both a free slot and the empty text, so real handles start at 1.
  Entries.Append(nullptr);
  // Slot counts stay powers of two, since a slot index is the hash masked with SlotCount - 1.
  Slots = NewSlots(16);
  SlotCount = 16;
  Chunks.clear();
  ChunkBytes = ChunkUsed = StoredBytes = 0;
}

const char* TsStringPool::Store(std::string_view text) {
  // Each entry is a 4-byte length followed by the bytes, unaligned and with no terminator, so
  // "abc" takes 7 bytes.
  const size_t need = sizeof(uint32_t) + text.size();
  char* p = ChunkUsed + need <= ChunkBytes ? Chunks.back().get() + ChunkUsed : NewChunk(need);
  const uint32_t len = static_cast<uint32_t>(text.size());
  std::memcpy(p, &len, sizeof len);
  std::memcpy(p + sizeof len, text.data(), text.size());
  ChunkUsed += need;
  StoredBytes += need;
  return p;
}

char* TsStringPool::NewChunk(size_t need) {
  // Chunks double from 4 KiB up to 4 MiB. A longer text gets a chunk of exactly its own size, and
  // the rest of the previous chunk goes unused.
  size_t size = Chunks.empty() ? MinChunk : std::min(ChunkBytes * 2, MaxChunk);
  if (size < need) size = need;
  Chunks.push_back(std::unique_ptr<char, platform::rtl::BlockDeleter>(
      static_cast<char*>(platform::rtl::AllocateBlock(size)), platform::rtl::BlockDeleter{size}));
  ChunkBytes = size;
  ChunkUsed = 0;
  return Chunks.back().get();
}

std::unique_ptr<TsStringPool::Slot, TsStringPool::FreeSlots> TsStringPool::NewSlots(size_t count) {
  static_assert(std::is_trivially_copyable_v<Slot> && sizeof(Slot) == 8, "a zeroed slot is a free slot");
  const size_t bytes = count * sizeof(Slot);
  return std::unique_ptr<Slot, FreeSlots>(static_cast<Slot*>(platform::rtl::AllocateZeroedBlock(bytes)),
                                          FreeSlots{bytes});
}

void TsStringPool::Grow() {
  Rehash(SlotCount * 2);
}

void TsStringPool::Reserve(size_t count) {
  if (Shared.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> hold(Lock);
    ReserveLocked(count);
  } else {
    ReserveLocked(count);
  }
}

void TsStringPool::ReserveLocked(size_t count) {
  // The handle table grows without copying: only the hash table is made large at once.
  const size_t entries = Entries.Size() + count;
  size_t slots = SlotCount;
  // With 16 slots, 10 entries and a count of 100, the 110 entries need 256 slots to stay at most
  // three quarters full.
  while (entries * 4 > slots * 3)
    slots *= 2;
  if (slots > SlotCount) Rehash(slots);
}

void TsStringPool::Rehash(size_t count) {
  // The stored hashes place every entry again without reading its text.
  auto slots = NewSlots(count);
  Slot* to = slots.get();
  const size_t mask = count - 1;
  const Slot* from = Slots.get();
  for (size_t k = 0; k < SlotCount; ++k) {
    const Slot& slot = from[k];
    if (!slot.Id) continue;
    size_t i = slot.Hash & mask;
    while (to[i].Id)
      i = (i + 1) & mask;
    to[i] = slot;
  }
  Slots = std::move(slots);
  SlotCount = count;
}

uint32_t TsStringPool::InternShared(std::string_view text, uint32_t hash, const char*& stored) {
  std::lock_guard<std::mutex> hold(Lock);
  return InternLocked(text, hash, stored);
}

uint32_t TsStringPool::InternLocked(std::string_view text, uint32_t hash, const char*& stored) {
  stored = nullptr;
  if (text.empty()) return 0;
  const size_t mask = SlotCount - 1;
  const Slot* slots = Slots.get();
  // Only an entry of the same hash is compared: a text of another entry is a cache miss away.
  size_t i = hash & mask;
  // The probe ends at a free slot, which always exists while the load stays at most three
  // quarters. That slot is where Add places a new text.
  while (uint32_t id = slots[i].Id) {
    if (slots[i].Hash == hash) {
      const std::string_view known = Get(id);
      if (known == text) {
        stored = known.data();
        return id;
      }
    }
    i = (i + 1) & mask;
  }
  return Add(text, hash, i, stored);
}

// A new text into the free slot its look-up ended at.
uint32_t TsStringPool::Add(std::string_view text, uint32_t hash, size_t slot, const char*& stored) {
  if (text.size() > std::numeric_limits<uint32_t>::max() - 8) throw std::bad_alloc();
  const size_t count = Entries.Size();
  if (count >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  const uint32_t id = static_cast<uint32_t>(count);
  const char* entry = Store(text);
  Entries.Append(entry);
  stored = entry + sizeof(uint32_t);
  Slots.get()[slot] = Slot{id, hash};
  // Entries include the placeholder. With 16 slots, the eleventh text leaves 12 entries (48, not
  // above 48), and the twelfth makes 13 entries and doubles the table.
  if ((count + 1) * 4 > SlotCount * 3) Grow();
  return id;
}

size_t TsStringPool::MemoryUsed() const {
  return StoredBytes + Entries.Capacity() * sizeof(const char*) + SlotCount * sizeof(Slot);
}
