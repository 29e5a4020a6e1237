#pragma once
// Memory for arenas that grow with the input (the cells of a sheet, the nodes of its index).
// Filling fresh memory costs a page fault per 4 KiB page, which dominated reading a large
// sheet; a block of 2 MiB or more is therefore mapped on its own, aligned to 2 MiB and offered
// to the kernel for transparent huge pages, so that it faults once per 2 MiB. Smaller blocks
// come from the ordinary heap.
#include <cstddef>

namespace platform::rtl {

// At least bytes of memory aligned for any type; raises std::bad_alloc when there is none.
void* AllocateBlock(std::size_t bytes);
// The same, every byte zero: a large block comes zeroed from the kernel, so only a small one
// is cleared here.
void* AllocateZeroedBlock(std::size_t bytes);
// Returns a block; bytes must be the size it was allocated with.
void FreeBlock(void* block, std::size_t bytes) noexcept;

// Deleter for a std::unique_ptr that owns a block.
struct BlockDeleter {
  std::size_t bytes = 0;
  void operator()(void* block) const noexcept { FreeBlock(block, bytes); }
};

} // namespace platform::rtl
