/*
 * Checks that LargeBufferAllocator hands out memory that can be written from the first byte to the
 * last, on both sides of its large-block threshold, and that two large blocks alive together stay
 * separate.
 */
#include "core/import/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace lumaro::import {
namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

TEST(LargeBufferAllocator, GivesWholeWritableBlocksOnEitherSideOfTheThreshold) {
  const std::size_t sizes[]{
      // One byte below, at and above the threshold, so that an off-by-one in the choice of path
      // shows up.
      1, detail::LARGE_BLOCK_BYTES - 1, detail::LARGE_BLOCK_BYTES, detail::LARGE_BLOCK_BYTES + 1,
      6 * MIB + 123, 8 * MIB};
  LargeBufferAllocator<char> allocator;
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    char* block = allocator.allocate(size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5a, size);
    EXPECT_EQ(block[0], 0x5a);
    EXPECT_EQ(block[size - 1], 0x5a);
#if defined(__linux__)
    // Large blocks start on a huge-page boundary, so that they can be backed by huge pages.
    if (size >= detail::LARGE_BLOCK_BYTES) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2 * MIB), 0U);
#endif
    allocator.deallocate(block, size);
  }
}

TEST(LargeBufferAllocator, LargeBlocksDoNotOverlap) {
  LargeBufferAllocator<char> allocator;
  // Above the threshold, so both blocks take the large path.
  const std::size_t size = detail::LARGE_BLOCK_BYTES + MIB;
  char* first = allocator.allocate(size);
  char* second = allocator.allocate(size);
  std::memset(first, 1, size);
  std::memset(second, 2, size);
  // Read only after both fills, so a second block starting inside the first would have overwritten
  // this byte.
  EXPECT_EQ(first[size - 1], 1);
  EXPECT_EQ(second[0], 2);
  allocator.deallocate(first, size);
  allocator.deallocate(second, size);
}

}  // namespace
}  // namespace lumaro::import
