#include "core/import/large_buffer.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace lumaro::import::detail {

#if defined(__linux__)

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

std::size_t roundUp(std::size_t bytes) { return (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE; }

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
  const std::size_t size = roundUp(bytes);
  // Map one huge page more and trim it, so that the block starts on a huge-page boundary.
  void* mapped = ::mmap(nullptr, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  // Offsets from the mapping, not integers turned back into pointers.
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::size_t lead = (HUGE_PAGE - start % HUGE_PAGE) % HUGE_PAGE;
  char* const block = static_cast<char*>(mapped) + lead;
  if (lead > 0) ::munmap(mapped, lead);
  if (HUGE_PAGE > lead) ::munmap(block + size, HUGE_PAGE - lead);
  ::madvise(block, size, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
  return block;
}

void releaseLargeBlock(void* block, std::size_t bytes) { ::munmap(block, roundUp(bytes)); }

#else

void* allocateLargeBlock(std::size_t bytes) { return std::malloc(bytes); }

void releaseLargeBlock(void* block, std::size_t) { std::free(block); }

#endif

}  // namespace lumaro::import::detail
