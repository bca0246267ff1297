/*
 * Checks the kinds of a snapshot's members on its JSON tree, changing nothing. checkSnapshotShape
 * goes through the members in a fixed order (top-level texts, templateId, plan, catalogues, lists,
 * price queue) and returns the first failure, so one call names one problem at most. Every helper
 * answers in the same way: nullopt for fine, or a path with an Italian text. Paths are built on
 * the way down, each level handing its own path to the level below.
 */
#include "core/store/snapshot_shape.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <initializer_list>

namespace lumaro::store {
namespace {

namespace json = boost::json;

constexpr std::string_view AN_OBJECT = "atteso un oggetto";
constexpr std::string_view AN_ARRAY = "atteso un elenco";
constexpr std::string_view A_TEXT = "atteso un testo";
constexpr std::string_view A_NUMBER = "atteso un numero";

using Result = std::optional<SnapshotShapeError>;

Result fail(std::string path, std::string_view what) { return SnapshotShapeError{std::move(path), std::string(what)}; }

std::string itemPath(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }
// An empty path stands for the snapshot itself and gets no leading dot: memberPath("", "eslTags")
// gives "eslTags", and itemPath then makes "eslTags[3]" of it.
std::string memberPath(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Texts are read as their digits when stored as numbers.
bool isText(const json::value& value) { return value.is_string() || value.is_number(); }

// Each member named, when present, must be text (or null when `nullable`).
Result checkTexts(const json::object& object, const std::string& path, std::initializer_list<std::string_view> keys,
                  bool nullable) {
  // Keys are tried in the order listed, so with both `name` and `price` wrong the error names
  // `name`.
  for (const auto key : keys) {
    const auto* value = object.if_contains(key);
    if (value != nullptr && !isText(*value) && !(nullable && value->is_null())) return fail(memberPath(path, key), A_TEXT);
  }
  return std::nullopt;
}

// A missing list passes but a null one does not, since if_array gives nothing for null. checkItem
// receives the item and its finished path, which is built for each item even if the item passes.
template <class CheckItem>
Result checkArray(const json::object& object, std::string_view key, const std::string& path, CheckItem checkItem) {
  const auto* value = object.if_contains(key);
  if (value == nullptr) return std::nullopt;
  const auto here = memberPath(path, key);
  const auto* array = value->if_array();
  if (array == nullptr) return fail(here, AN_ARRAY);
  for (std::size_t i = 0; i < array->size(); ++i) {
    if (auto error = checkItem((*array)[i], itemPath(here, i))) return error;
  }
  return std::nullopt;
}

Result anyItem(const json::value&, const std::string&) { return std::nullopt; }

Result objectItem(const json::value& item, const std::string& path) {
  if (!item.is_object()) return fail(path, AN_OBJECT);
  return std::nullopt;
}

// The two text calls differ in null: a null `name` is an error, a null `brand` is not, and a
// `price` of 1.5 passes as a text. `attributes` may be null or an object, whose own members are
// not looked at.
Result product(const json::value& item, const std::string& path) {
  const auto* object = item.if_object();
  if (object == nullptr) return fail(path, AN_OBJECT);
  if (auto error = checkTexts(*object, path, {"name", "ean", "price"}, false)) return error;
  if (auto error = checkTexts(*object, path, {"id", "img", "brand", "internalCode", "priceOriginal", "priceChangedAt",
                                               "preferredDeviceType", "priceType"},
                              true)) {
    return error;
  }
  if (const auto* attributes = object->if_contains("attributes");
      attributes != nullptr && !attributes->is_object() && !attributes->is_null()) {
    return fail(memberPath(path, "attributes"), AN_OBJECT);
  }
  return std::nullopt;
}

// checkArray looks the department up again by its key so that the key ends up in the path: a first
// product of `bakery` that is no object gives "productsByReparto.bakery[0]". A null catalogue is
// an error, while an empty object passes.
Result catalogue(const json::object& snapshot, std::string_view key) {
  const auto* value = snapshot.if_contains(key);
  if (value == nullptr) return std::nullopt;
  const std::string path(key);
  const auto* departments = value->if_object();
  if (departments == nullptr) return fail(path, AN_OBJECT);
  for (const auto& department : *departments) {
    if (auto error = checkArray(*departments, department.key(), path, product)) return error;
  }
  return std::nullopt;
}

Result queue(const json::object& snapshot) {
  const auto* value = snapshot.if_contains("enqueuedPrices");
  if (value == nullptr || value->is_null()) return std::nullopt;
  // Its entries are read one by one (texts parsed, other kinds dropped).
  if (!value->is_object()) return fail("enqueuedPrices", AN_OBJECT);
  return std::nullopt;
}

// A plan without `gondolas` or `doors` passes; where present, both must be arrays of objects, and
// what those objects hold is not checked.
Result plan(const json::object& snapshot) {
  const auto* value = snapshot.if_contains("plan");
  if (value == nullptr) return std::nullopt;  // the migration refuses the whole snapshot
  const auto* object = value->if_object();
  if (object == nullptr) return fail("plan", AN_OBJECT);
  if (auto error = checkArray(*object, "gondolas", "plan", objectItem)) return error;
  return checkArray(*object, "doors", "plan", objectItem);
}

}  // namespace

std::optional<SnapshotShapeError> checkSnapshotShape(const json::object& snapshot) {
  try {
    if (auto error = checkTexts(snapshot, "", {"storeName", "storePlan"}, false)) return error;
    if (auto error = checkTexts(snapshot, "", {"storeAvatarUrl", "updatedAt"}, true)) return error;
    if (const auto* id = snapshot.if_contains("templateId"); id != nullptr && !id->is_number() && !id->is_null()) {
      return fail("templateId", A_NUMBER);
    }
    if (auto error = plan(snapshot)) return error;
    // The present and the former name are both checked, so a snapshot that carries the two must
    // have both right.
    for (const auto key : {"productsByReparto", "productsByCategory"}) {
      if (auto error = catalogue(snapshot, key)) return error;
    }
    for (const auto key : {"repartos", "categories"}) {
      if (auto error = checkArray(snapshot, key, "", objectItem)) return error;
    }
    // Labels and departments keep every member as stored; only an item that is
    // not an object would be lost.
    if (auto error = checkArray(snapshot, "eslTags", "", objectItem)) return error;
    // Their items are read (or skipped) one by one by the migration.
    for (const auto key : {"designTemplates", "deviceProfiles", "eslTemplates"}) {
      if (auto error = checkArray(snapshot, key, "", anyItem)) return error;
    }
    return queue(snapshot);
  } catch (const std::exception&) {
    return fail("", AN_OBJECT);  // out of memory while naming a path
  }
}

}  // namespace lumaro::store
