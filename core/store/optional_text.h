// A text member that may be absent, in 16 bytes: the type of every optional
// text member of the items a store holds in lists (products, labels,
// departments, legacy templates). Products and labels carry a dozen such
// members each, most of them short or absent, and a store holds tens of
// thousands of both: `std::optional<std::string>` takes 40 bytes per member
// whether or not it holds anything. The store's own members (its logo) and
// the operations' fields and patches stay `std::optional<std::string>`: one
// of each per store or per request, handed as they are to the programs that
// build them; only `upsertProductDevice`'s four optional texts are
// OptionalText, since that kind sets the size of every operation of a batch
// (store_ops.h). Texts of up to 14 bytes live inside
// the value; longer ones in one allocation that copies share (the characters
// never change once written), so copying a label or a product to change one
// member allocates nothing for the others.
//
// It reads like `std::optional<std::string>`: `*text` and `text.value()` give
// a view of the characters that converts to a `std::string` where one is
// needed, and it converts to and from `std::optional<std::string>`.
#pragma once

#include <atomic>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace lumaro::store {

// The characters of an OptionalText: a string_view that becomes a std::string
// wherever one is asked for. It views the text it came from, so it must not
// outlive it.
class TextView : public std::string_view {
 public:
  constexpr TextView() noexcept = default;
  constexpr TextView(std::string_view text) noexcept : std::string_view(text) {}
  operator std::string() const { return std::string(data(), size()); }

  friend std::string operator+(const std::string& a, TextView b) { return a + std::string(b); }
  friend std::string operator+(const char* a, TextView b) { return a + std::string(b); }
  friend std::string operator+(TextView a, std::string_view b) { return std::string(a).append(b); }
};

template <class T>
concept TextLike = std::convertible_to<const T&, std::string_view>;

class OptionalText {
 public:
  OptionalText() noexcept { becomeAbsent(); }
  OptionalText(std::nullopt_t) noexcept : OptionalText() {}
  template <TextLike T>
  OptionalText(const T& text) {
    becomeAbsent();
    assign(std::string_view(text));
  }
  OptionalText(const std::optional<std::string>& text) {
    becomeAbsent();
    if (text) assign(*text);
  }
  OptionalText(const OptionalText& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    retain();
  }
  OptionalText(OptionalText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.becomeAbsent();
  }
  ~OptionalText() { release(); }

  OptionalText& operator=(const OptionalText& other) noexcept {
    if (this != &other) {
      other.retain();  // first: both may share one allocation
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    }
    return *this;
  }
  OptionalText& operator=(OptionalText&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.becomeAbsent();
    }
    return *this;
  }

  bool has_value() const noexcept { return tag() != ABSENT; }
  explicit operator bool() const noexcept { return has_value(); }

  // The characters; empty when absent (unlike std::optional, reading an absent text is harmless).
  TextView operator*() const noexcept {
    const auto t = tag();
    if (t == HEAP) return std::string_view(shared()->chars(), heapSize());
    if (t == ABSENT) return {};
    return std::string_view(bytes_, t);
  }
  TextView value() const {
    if (!has_value()) throw std::bad_optional_access();
    return **this;
  }
  std::string value_or(std::string_view fallback) const {
    return std::string(has_value() ? **this : fallback);
  }

  // `text->size()` and the like, as on std::optional.
  struct Arrow {
    TextView view;
    const TextView* operator->() const noexcept { return &view; }
  };
  Arrow operator->() const noexcept { return {**this}; }

  TextView emplace(std::string_view text) {
    assign(text);
    return **this;
  }
  void reset() noexcept {
    release();
    becomeAbsent();
  }

  explicit operator std::optional<std::string>() const {
    if (!has_value()) return std::nullopt;
    return std::string(**this);
  }

  friend bool operator==(const OptionalText& a, const OptionalText& b) noexcept {
    return std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0 ||
           (a.has_value() == b.has_value() && *a == *b);
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a.has_value(); }
  friend bool operator==(const OptionalText& a, const std::optional<std::string>& b) noexcept {
    return a.has_value() == b.has_value() && (!b || *a == *b);
  }
  template <TextLike T>
  friend bool operator==(const OptionalText& a, const T& b) noexcept {
    return a.has_value() && *a == std::string_view(b);
  }
  // Absent first, then by characters, as std::optional orders.
  friend std::strong_ordering operator<=>(const OptionalText& a, const OptionalText& b) noexcept {
    if (a.has_value() != b.has_value()) return a.has_value() <=> b.has_value();
    return *a <=> *b;
  }

  friend std::ostream& operator<<(std::ostream& out, const OptionalText& text) {
    return text ? out << '"' << *text << '"' : out << "(absent)";
  }

 private:
  // Byte 15 tells what the value holds: 0..14 the length of a text held inside,
  // or HEAP (pointer to a Shared in bytes 0..7, length in 8..11), or ABSENT.
  // An absent value and a text held inside have their unused bytes zero, so
  // equal values are equal bytes.
  static constexpr std::uint8_t INSIDE_MAX = 14;
  static constexpr std::uint8_t HEAP = 0x40;
  static constexpr std::uint8_t ABSENT = 0x80;

  // A long text's characters follow this header in one allocation.
  struct Shared {
    std::atomic<std::uint32_t> owners;
    char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
    const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };

  std::uint8_t tag() const noexcept { return static_cast<std::uint8_t>(bytes_[15]); }
  void setTag(std::uint8_t t) noexcept { bytes_[15] = static_cast<char>(t); }
  void becomeAbsent() noexcept {
    std::memset(bytes_, 0, sizeof bytes_);
    setTag(ABSENT);
  }
  Shared* shared() const noexcept {
    Shared* block = nullptr;
    std::memcpy(&block, bytes_, sizeof block);  // NOLINT(bugprone-sizeof-expression): the pointer itself is stored
    return block;
  }
  std::size_t heapSize() const noexcept {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes_ + sizeof(char*), sizeof size);
    return size;
  }
  void retain() const noexcept {
    if (tag() == HEAP) shared()->owners.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (tag() == HEAP && shared()->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(shared());
  }
  static void destroy(Shared* block) noexcept;
  void assign(std::string_view text);

  alignas(char*) char bytes_[16];
};

static_assert(sizeof(OptionalText) == 16);

}  // namespace lumaro::store
