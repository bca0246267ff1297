// An allocator for the few large buffers an import fills (table text and
// cells, product texts, shared strings): on Linux, blocks of 4 MiB and more are
// mapped on their own and offered huge pages, so that filling 30 MiB costs a
// handful of page faults instead of thousands. Smaller blocks, and other
// systems, use the ordinary allocator.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace lumaro::import {

namespace detail {
inline constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{4} << 20;
void* allocateLargeBlock(std::size_t bytes);         // null when the system gives none
void releaseLargeBlock(void* block, std::size_t bytes);
}  // namespace detail

template <typename T>
struct LargeBufferAllocator {
  using value_type = T;

  LargeBufferAllocator() = default;
  template <typename U>
  LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= detail::LARGE_BLOCK_BYTES) {
      if (void* block = detail::allocateLargeBlock(bytes)) return static_cast<T*>(block);
      throw std::bad_alloc();
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes >= detail::LARGE_BLOCK_BYTES) {
      detail::releaseLargeBlock(p, bytes);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  template <typename U>
  friend bool operator==(const LargeBufferAllocator&, const LargeBufferAllocator<U>&) noexcept {
    return true;
  }
};

using LargeText = std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>>;
template <typename T>
using LargeVector = std::vector<T, LargeBufferAllocator<T>>;

}  // namespace lumaro::import
