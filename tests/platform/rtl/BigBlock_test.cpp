#include "platform/rtl/BigBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

using platform::rtl::AllocateBlock;
using platform::rtl::BlockDeleter;

TEST(BigBlock, BlocksOfEverySizeHoldTheirBytes) {
  constexpr std::size_t kHuge = std::size_t(2) << 20;
  for (std::size_t size : {std::size_t(1), std::size_t(4096), kHuge - 1, kHuge, 5 * kHuge + 3}) {
    std::unique_ptr<void, BlockDeleter> block(AllocateBlock(size), BlockDeleter{size});
    ASSERT_NE(block, nullptr) << size;
    auto* bytes = static_cast<unsigned char*>(block.get());
    const auto at = reinterpret_cast<std::uintptr_t>(bytes);
    EXPECT_EQ(at % alignof(std::max_align_t), 0u) << size;
    // Large blocks start on a huge-page boundary, so that whole huge pages can back them.
    if (size >= kHuge) {
      EXPECT_EQ(at % kHuge, 0u) << size;
    }
    std::memset(bytes, 0xA5, size);
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[size - 1], 0xA5);
  }
}

TEST(BigBlock, ZeroedBlocksAreZeroWhateverTheMemoryHeldBefore) {
  constexpr std::size_t kHuge = std::size_t(2) << 20;
  for (std::size_t size : {std::size_t(8), std::size_t(4096), kHuge - 8, kHuge, 3 * kHuge + 8}) {
    // Memory just given back, full of ones, is what a small block is likely to get again.
    {
      std::unique_ptr<void, BlockDeleter> dirty(AllocateBlock(size), BlockDeleter{size});
      std::memset(dirty.get(), 0xFF, size);
    }
    std::unique_ptr<void, BlockDeleter> block(platform::rtl::AllocateZeroedBlock(size), BlockDeleter{size});
    ASSERT_NE(block, nullptr) << size;
    const auto* bytes = static_cast<const unsigned char*>(block.get());
    std::size_t nonZero = 0;
    for (std::size_t i = 0; i < size; ++i)
      nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 0u) << size;
  }
}
