/*
 * Builds a JSON tree from a sequence of begin, key, value and end calls. Open containers sit on
 * the stack open_, with keys_ running parallel to hold the pending key of each level. put() is
 * where every finished value goes: into the innermost open container, or into result_ when none is
 * open. A container joins its parent only when closed, so release() gives the full tree only after
 * the outermost one has ended.
 */
#include "core/store/json_value_builder.h"

#include <cmath>
#include <utility>

namespace lumaro::store {

JsonValueBuilder::JsonValueBuilder(boost::json::storage_ptr storage)
    : storage_(std::move(storage)), result_(storage_) {}

void JsonValueBuilder::put(boost::json::value value) {
  if (open_.empty()) {
    result_ = std::move(value);
    return;
  }
  auto& container = open_.back();
  if (auto* object = container.if_object()) {
    // Relies on key() having been called for this member. A repeated key replaces the earlier
    // value.
    object->insert_or_assign(keys_.back(), std::move(value));
  } else {
    container.get_array().push_back(std::move(value));
  }
}

void JsonValueBuilder::beginObject() {
  open_.emplace_back(boost::json::object(storage_));
  keys_.emplace_back();
}

void JsonValueBuilder::endObject() {
  // Taken off both stacks before put(), which must see the parent: in {"a":[1]} the closed array
  // lands under "a" of the object now on top.
  boost::json::value done = std::move(open_.back());
  open_.pop_back();
  keys_.pop_back();
  put(std::move(done));
}

void JsonValueBuilder::beginArray() {
  open_.emplace_back(boost::json::array(storage_));
  // Arrays get an unused key slot as well, which keeps the stacks equally deep and lets endArray()
  // share endObject().
  keys_.emplace_back();
}

void JsonValueBuilder::endArray() { endObject(); }

void JsonValueBuilder::key(std::string_view name) { keys_.back().assign(name); }

void JsonValueBuilder::string(std::string_view text) { put(boost::json::value(text, storage_)); }

void JsonValueBuilder::integer(std::int64_t number) { put(boost::json::value(number, storage_)); }

// Whole numbers become integers, as the same number read back from text.
void JsonValueBuilder::number(double number) {
  constexpr double TWO_TO_63 = 9223372036854775808.0;
  constexpr double TWO_TO_64 = 18446744073709551616.0;
  // The range checks keep both casts defined. 3.0 becomes the signed integer 3, 2^63 an unsigned
  // one, and 1e20 or 2.5 stays a double; -0.0 becomes plain 0.
  const bool whole = number == std::trunc(number);
  if (!std::isfinite(number)) {
    null();
  } else if (whole && number >= -TWO_TO_63 && number < TWO_TO_63) {
    put(boost::json::value(static_cast<std::int64_t>(number), storage_));
  } else if (whole && number >= TWO_TO_63 && number < TWO_TO_64) {
    put(boost::json::value(static_cast<std::uint64_t>(number), storage_));
  } else {
    put(boost::json::value(number, storage_));
  }
}

void JsonValueBuilder::boolean(bool flag) { put(boost::json::value(flag, storage_)); }

void JsonValueBuilder::null() { put(boost::json::value(nullptr, storage_)); }

// Walked rather than copied, so that numbers come out as they would from text.
void JsonValueBuilder::value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::double_:
      number(value.get_double());
      break;
    case boost::json::kind::array:
      beginArray();
      for (const auto& item : value.get_array()) this->value(item);
      endArray();
      break;
    case boost::json::kind::object:
      beginObject();
      for (const auto& member : value.get_object()) {
        key(member.key());
        this->value(member.value());
      }
      endObject();
      break;
    default:
      // The remaining kinds need no conversion and are copied into this builder's storage.
      put(boost::json::value(value, storage_));
  }
}

boost::json::value JsonValueBuilder::release() {
  boost::json::value done = std::move(result_);
  // Back to null on the same storage, so the builder can take another value after the handover.
  result_ = boost::json::value(storage_);
  return done;
}

}  // namespace lumaro::store
