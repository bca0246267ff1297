#include "core/store/optional_text.h"

#include <limits>
#include <stdexcept>

namespace lumaro::store {

void OptionalText::assign(std::string_view text) {
  // The new characters are copied before the old ones go: `text` may view this very value.
  if (text.size() <= INSIDE_MAX) {
    char inside[INSIDE_MAX];
    if (!text.empty()) std::memcpy(inside, text.data(), text.size());
    release();
    if (!text.empty()) std::memcpy(bytes_, inside, text.size());
    setTag(static_cast<std::uint8_t>(text.size()));
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("text too long");
  char* data = new char[text.size()];
  std::memcpy(data, text.data(), text.size());
  release();
  const auto size = static_cast<std::uint32_t>(text.size());
  std::memcpy(bytes_, &data, sizeof data);
  std::memcpy(bytes_ + sizeof data, &size, sizeof size);
  setTag(HEAP);
}

}  // namespace lumaro::store
