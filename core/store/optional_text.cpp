#include "core/store/optional_text.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace lumaro::store {

void OptionalText::assign(std::string_view text) {
  // The new characters are copied before the old ones go: `text` may view this very value.
  if (text.size() <= INSIDE_MAX) {
    char inside[INSIDE_MAX];
    if (!text.empty()) std::memcpy(inside, text.data(), text.size());
    release();
    std::memset(bytes_, 0, sizeof bytes_);
    if (!text.empty()) std::memcpy(bytes_, inside, text.size());
    setTag(static_cast<std::uint8_t>(text.size()));
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
  void* memory = ::operator new(sizeof(Shared) + text.size());
  Shared* block = new (memory) Shared{1};
  std::memcpy(block->chars(), text.data(), text.size());
  release();
  const auto size = static_cast<std::uint32_t>(text.size());
  std::memset(bytes_, 0, sizeof bytes_);
  // The pointer itself is stored, then the length after it.
  std::memcpy(bytes_, &block, sizeof block);                // NOLINT(bugprone-sizeof-expression)
  std::memcpy(bytes_ + sizeof block, &size, sizeof size);  // NOLINT(bugprone-sizeof-expression)
  setTag(HEAP);
}

void OptionalText::destroy(Shared* block) noexcept {
  block->~Shared();
  ::operator delete(block);
}

}  // namespace lumaro::store
