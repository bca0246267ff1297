#include "core/store/snapshot_reader.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value_stack.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "core/store/migrate_snapshot_parts.h"
#include "core/store/snapshot_members.h"

namespace lumaro::store {
namespace {

namespace json = boost::json;
using json::error_code;

// What the item being captured becomes when it is complete.
enum class ItemKind { product, tag, discarded };

// Strict reading refuses a number beyond double range; lenient reading (a
// snapshot's) keeps it as an infinity, as the JavaScript client reads it, and
// leaves it to the member rules, which drop or default it (writers write null).
enum class Reading { strict, lenient };

// Parser events. Everything goes into one JSON tree (`tree_`), except, when
// `split` is on, the members productsByReparto / productsByCategory (objects)
// and eslTags (an array) of the top-level object: their items are captured one
// at a time into a small scratch tree, converted, and the scratch memory is
// reused; the tree gets an empty placeholder of the same kind instead.
class SnapshotEvents {
 public:
  static constexpr std::size_t max_object_size = json::object::max_size();
  static constexpr std::size_t max_array_size = json::array::max_size();
  static constexpr std::size_t max_key_size = json::string::max_size();
  static constexpr std::size_t max_string_size = json::string::max_size();

  SnapshotEvents(json::storage_ptr treeStorage, bool split, Reading reading, std::int64_t nowMs,
                 std::string_view text = {})
      : treeStorage_(std::move(treeStorage)), split_(split), reading_(reading), nowMs_(nowMs), text_(text) {}

  bool on_document_begin(error_code&) {
    tree_.reset(treeStorage_);
    return true;
  }
  bool on_document_end(error_code&) { return true; }

  bool on_object_begin(error_code&) {
    ++depth_;
    if (capturing_) return true;
    if (depth_ == 1) {
      rootIsObject_ = true;
    } else if (region_ == Region::none && depth_ == 2 && isProductsKey(topKey_)) {
      region_ = Region::products;
      products_.clear();
    } else if (region_ == Region::products && depth_ == 3) {
      startCapture(ItemKind::discarded);  // a department that is not a list: no products
    } else if (region_ == Region::products && depth_ == 4) {
      startCapture(ItemKind::product);
    } else if (region_ == Region::tags && depth_ == 3) {
      startCapture(ItemKind::tag);
    }
    return true;
  }

  bool on_object_end(std::size_t n, error_code&) {
    if (capturing_) {
      scratch_.push_object(n);
      if (depth_ == captureDepth_) finishCapture();
    } else if (region_ == Region::products && depth_ == 2) {
      (topKey_ == "productsByReparto" ? parts_.productsByReparto : parts_.productsByCategory) = finishProducts();
      region_ = Region::none;
      tree_.push_object(0);
    } else {
      tree_.push_object(n);
    }
    --depth_;
    return true;
  }

  bool on_array_begin(error_code&) {
    ++depth_;
    if (capturing_) return true;
    if (region_ == Region::none && depth_ == 2 && split_ && rootIsObject_ && topKey_ == "eslTags") {
      region_ = Region::tags;
      tags_.clear();
    } else if (region_ == Region::products && depth_ == 3) {
      // The department's product list: its items are captured one by one.
    } else if ((region_ == Region::products && depth_ == 4) || (region_ == Region::tags && depth_ == 3)) {
      startCapture(ItemKind::discarded);  // a list item that is not an object
    }
    return true;
  }

  bool on_array_end(std::size_t n, error_code&) {
    if (capturing_) {
      scratch_.push_array(n);
      if (depth_ == captureDepth_) finishCapture();
    } else if (region_ == Region::tags && depth_ == 2) {
      parts_.eslTags = std::move(tags_);
      tags_ = {};
      region_ = Region::none;
      tree_.push_array(0);
    } else if (region_ == Region::products && depth_ == 3) {
      // End of one department's list.
    } else {
      tree_.push_array(n);
    }
    --depth_;
    return true;
  }

  bool on_key_part(json::string_view s, std::size_t, error_code&) {
    if (capturing_) {
      scratch_.push_chars(s);
    } else if (region_ == Region::products) {
      key_.append(s.data(), s.size());
    } else {
      if (depth_ == 1) key_.append(s.data(), s.size());
      tree_.push_chars(s);
    }
    return true;
  }

  bool on_key(json::string_view s, std::size_t, error_code&) {
    if (capturing_) {
      if (captureKind_ == ItemKind::tag) lastTagKeyAt_ = offsetOf(s);
      scratch_.push_key(s);
    } else if (region_ == Region::products) {
      key_.append(s.data(), s.size());
      // A department named twice keeps its first place and its last list, as a JSON object does.
      currentList_ = &products_.insertOrAssign(key_, {});
      key_.clear();
    } else {
      if (depth_ == 1) {
        key_.append(s.data(), s.size());
        topKey_ = key_;
        key_.clear();
        if (topKey_ == "eslTags") tagsStartAt_ = offsetOf(s);
      }
      tree_.push_key(s);
    }
    return true;
  }

  bool on_string_part(json::string_view s, std::size_t, error_code&) {
    if (capturing_) {
      scratch_.push_chars(s);
    } else if (region_ == Region::none) {
      tree_.push_chars(s);
    }
    return true;
  }

  bool on_string(json::string_view s, std::size_t, error_code&) {
    if (capturing_) {
      scratch_.push_string(s);
    } else if (region_ == Region::none) {
      tree_.push_string(s);
    }
    return true;
  }

  bool on_number_part(json::string_view s, error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }

  bool on_int64(std::int64_t i, json::string_view, error_code&) {
    number_.clear();
    if (capturing_) {
      scratch_.push_int64(i);
    } else if (region_ == Region::none) {
      tree_.push_int64(i);
    }
    return true;
  }

  bool on_uint64(std::uint64_t u, json::string_view, error_code&) {
    number_.clear();
    if (capturing_) {
      scratch_.push_uint64(u);
    } else if (region_ == Region::none) {
      tree_.push_uint64(u);
    }
    return true;
  }

  bool on_double(double d, json::string_view s, error_code& ec) {
    const double exact = exactDouble(d, s);
    if (!std::isfinite(exact) && reading_ == Reading::strict) {
      // Beyond double range: JSON has no way to write it back.
      numberOutOfRange_ = true;
      ec = json::error::exponent_overflow;
      return false;
    }
    if (capturing_) {
      scratch_.push_double(exact);
    } else if (region_ == Region::none) {
      tree_.push_double(exact);
    }
    return true;
  }

  bool on_bool(bool b, error_code&) {
    if (capturing_) {
      scratch_.push_bool(b);
    } else if (region_ == Region::none) {
      tree_.push_bool(b);
    }
    return true;
  }

  bool on_null(error_code&) {
    if (capturing_) {
      scratch_.push_null();
    } else if (region_ == Region::none) {
      tree_.push_null();
    }
    return true;
  }

  bool on_comment_part(json::string_view, error_code&) { return true; }
  bool on_comment(json::string_view, error_code&) { return true; }

  json::value releaseTree() { return tree_.release(); }
  bool numberOutOfRange() const { return numberOutOfRange_; }
  detail::ReadParts releaseParts() { return std::move(parts_); }

 private:
  enum class Region { none, products, tags };

  bool isProductsKey(std::string_view key) const {
    return split_ && rootIsObject_ && (key == "productsByReparto" || key == "productsByCategory");
  }

  // Boost.JSON 1.81 may miss the nearest double by one unit in the last
  // place; the standard library's reader does not.
  double exactDouble(double parsed, json::string_view tail) {
    std::string_view text(tail.data(), tail.size());
    if (!number_.empty()) {
      number_.append(tail.data(), tail.size());
      text = number_;
    }
    double exact = parsed;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), exact);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) exact = parsed;
    number_.clear();
    return exact;
  }

  void startCapture(ItemKind kind) {
    capturing_ = true;
    captureKind_ = kind;
    captureDepth_ = depth_;
    scratch_.reset(json::storage_ptr(&scratchMemory_));
  }

  void finishCapture() {
    capturing_ = false;
    {
      const json::value item = scratch_.release();
      if (captureKind_ == ItemKind::product && currentList_ != nullptr) {
        currentList_->push_back(std::make_shared<const Product>(migrateProduct(item.get_object(), nowMs_)));
      } else if (captureKind_ == ItemKind::tag) {
        if (tags_.size() == tags_.capacity()) reserveTags();
        tags_.push_back(eslTagFromJson(item.get_object()));
      }
    }
    scratchMemory_.release();
  }

  // Where a string the parser hands over lies in the text; npos when it was
  // copied out (it had escapes or crossed a buffer).
  std::size_t offsetOf(json::string_view s) const {
    const char* at = s.data();
    if (text_.empty() || at < text_.data() || at >= text_.data() + text_.size()) return std::string_view::npos;
    return static_cast<std::size_t>(at - text_.data());
  }

  // A store's label list is one long array: growing it by doubling would
  // write it twice over into fresh memory. Once a few labels are read, their
  // average size in the text tells how many can still follow; room for that
  // many (never in use, so never touched, when fewer come) is made at once.
  void reserveTags() {
    constexpr std::size_t FIRST = 256;
    const std::size_t count = tags_.size();
    std::size_t wanted = count < FIRST ? FIRST : count * 2;
    if (count >= FIRST && tagsStartAt_ != std::string_view::npos && lastTagKeyAt_ != std::string_view::npos &&
        lastTagKeyAt_ > tagsStartAt_) {
      const std::size_t bytesPerTag = std::max<std::size_t>(1, (lastTagKeyAt_ - tagsStartAt_) / count);
      const std::size_t estimate = count + (text_.size() - lastTagKeyAt_) / bytesPerTag + 16;
      wanted = std::clamp(estimate, count + count / 4, count * 64);
    }
    tags_.reserve(wanted);
  }

  ProductsByReparto finishProducts() {
    ProductsByReparto map;
    map.reserve(products_.size());
    for (auto& [repartoId, list] : products_.releaseEntries()) {
      map.insertOrAssign(repartoId, std::make_shared<const ProductList>(std::move(list)));
    }
    currentList_ = nullptr;
    return map;
  }

  json::storage_ptr treeStorage_;
  bool split_;
  Reading reading_;
  std::int64_t nowMs_;

  json::value_stack tree_;
  unsigned char scratchBuffer_[16384];
  json::monotonic_resource scratchMemory_{scratchBuffer_, sizeof scratchBuffer_};
  json::value_stack scratch_;

  std::size_t depth_ = 0;
  bool rootIsObject_ = false;
  Region region_ = Region::none;
  std::string topKey_;
  std::string key_;
  std::string number_;

  bool numberOutOfRange_ = false;
  bool capturing_ = false;
  ItemKind captureKind_ = ItemKind::discarded;
  std::size_t captureDepth_ = 0;

  InsertionOrderedMap<ProductList> products_;
  ProductList* currentList_ = nullptr;
  std::vector<EslTag> tags_;
  std::string_view text_;
  std::size_t tagsStartAt_ = std::string_view::npos;
  std::size_t lastTagKeyAt_ = std::string_view::npos;
  detail::ReadParts parts_;
};

json::parse_options optionsFor(const protocol::JsonLimits& limits) {
  json::parse_options options;
  options.max_depth = limits.maxDepth;
  return options;
}

using SnapshotParser = json::basic_parser<SnapshotEvents>;

// Runs the parser over the whole text; false (with `error`) when it is not one JSON document.
bool parseAll(SnapshotParser& parser, std::string_view text, error_code& error) {
  const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
  if (!error && used < text.size()) error = json::error::extra_data;
  return !error;
}

// The UTF-16 unit of the escape "\uXXXX" at `at`, if there is one.
std::optional<unsigned> escapedUnit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  const auto* first = text.data() + at + 2;
  const auto result = std::from_chars(first, first + 4, unit, 16);
  if (result.ec != std::errc() || result.ptr != first + 4) return std::nullopt;
  return unit;
}

bool isLeadingSurrogate(unsigned unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool isTrailingSurrogate(unsigned unit) { return unit >= 0xdc00 && unit <= 0xdfff; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Text that Boost.JSON refuses but that a snapshot reads as the JavaScript
// client does, rewritten into text it accepts: an escaped surrogate without
// its partner becomes U+FFFD, and an exponent too large for the parser (it
// stops near 2^31) becomes 99999999, which gives the same infinity or zero for
// any number shorter than 10^8 digits. None when there is nothing to rewrite.
std::optional<std::string> repairedText(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  const auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    if (out.empty()) out.reserve(text.size());
    out.append(text.substr(copied, at - copied)).append(with);
    copied = at + length;
  };
  bool inString = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (inString && c == '\\') {
      const auto unit = escapedUnit(text, at);
      if (!unit) {
        at += 2;  // a one-letter escape (or a broken one, refused all the same)
        continue;
      }
      const auto partner = escapedUnit(text, at + 6);
      if (isLeadingSurrogate(*unit) && partner && isTrailingSurrogate(*partner)) {
        at += 12;
        continue;
      }
      if (isLeadingSurrogate(*unit) || isTrailingSurrogate(*unit)) replace(at, 6, "\\ufffd");
      at += 6;
    } else if (c == '"') {
      inString = !inString;
      ++at;
    } else if (!inString && (c == 'e' || c == 'E') && at > 0 && isDigit(text[at - 1])) {
      std::size_t digits = at + 1;
      if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
      std::size_t end = digits;
      while (end < text.size() && text[end] == '0') ++end;
      const std::size_t significant = end;
      while (end < text.size() && isDigit(text[end])) ++end;
      if (end - significant > 8) replace(digits, end - digits, "99999999");
      at = end;
    } else {
      ++at;
    }
  }
  if (copied == 0) return std::nullopt;  // nothing rewritten
  out.append(text.substr(copied));
  return out;
}

// A fresh parser in `parser`, run over the whole text; false when it is not one JSON document.
bool parseSnapshot(std::optional<SnapshotParser>& parser, std::string_view text, std::int64_t nowMs,
                   const protocol::JsonLimits& limits) {
  // The rest of the tree is small. Shared ownership: a kept value that still
  // refers to the tree's memory keeps that memory alive.
  parser.emplace(optionsFor(limits), json::make_shared_resource<json::monotonic_resource>(), true, Reading::lenient,
                 nowMs, text);
  error_code error;
  return parseAll(*parser, text, error);
}

protocol::JsonParseResult parseTree(std::string_view text, const protocol::JsonLimits& limits, Reading reading) {
  SnapshotParser parser(optionsFor(limits), json::storage_ptr(), false, reading, 0);
  error_code error;
  if (!parseAll(parser, text, error)) {
    if (parser.handler().numberOutOfRange()) return protocol::JsonParseError{"invalid JSON: a number is out of range"};
    return protocol::JsonParseError{"invalid JSON: " + error.message()};
  }
  return parser.handler().releaseTree();
}

protocol::JsonParseResult parseTreeWithin(std::string_view text, const protocol::JsonLimits& limits,
                                          Reading reading) {
  if (text.size() > limits.maxBytes) {
    return protocol::JsonParseError{"JSON document too large: " + std::to_string(text.size()) + " bytes, limit " +
                                    std::to_string(limits.maxBytes)};
  }
  try {
    auto parsed = parseTree(text, limits, reading);
    if (reading == Reading::strict || std::holds_alternative<json::value>(parsed)) return parsed;
    const auto repaired = repairedText(text);
    return repaired ? parseTree(*repaired, limits, reading) : parsed;
  } catch (const std::exception& failure) {
    return protocol::JsonParseError{std::string("JSON not read: ") + failure.what()};
  }
}

}  // namespace

std::optional<StoreSnapshot> readSnapshotText(std::string_view text, std::int64_t nowMs,
                                              const protocol::JsonLimits& limits) {
  if (text.size() > limits.maxBytes) return std::nullopt;
  try {
    std::optional<std::string> repaired;
    std::optional<SnapshotParser> parser;
    if (!parseSnapshot(parser, text, nowMs, limits)) {
      // Only refused text is looked at again: text read at once pays nothing for it.
      repaired = repairedText(text);
      if (!repaired || !parseSnapshot(parser, *repaired, nowMs, limits)) return std::nullopt;
    }
    const json::value tree = parser->handler().releaseTree();
    const auto* object = tree.if_object();
    if (object == nullptr) return std::nullopt;
    return detail::migrateSnapshotObject(*object, parser->handler().releaseParts(), nowMs);
  } catch (const std::exception&) {
    return std::nullopt;  // out of memory: the text cannot be read here
  }
}

protocol::JsonParseResult parseJsonExact(std::string_view text, const protocol::JsonLimits& limits) {
  return parseTreeWithin(text, limits, Reading::strict);
}

protocol::JsonParseResult parseSnapshotJson(std::string_view text, const protocol::JsonLimits& limits) {
  return parseTreeWithin(text, limits, Reading::lenient);
}

}  // namespace lumaro::store
