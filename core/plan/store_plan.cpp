/*
 * Converts plans, fixtures and doors between JSON and typed records without dropping members.
 * Tables of names and member pointers drive both directions: the readers fill a typed field when
 * the JSON type fits and put the rest in `extra`, noting each name in `storedOrder`. The writers
 * walk `storedOrder` first, then the known names, then `extra`. The two lists of a plan are
 * handled by name, because a list that can't be taken apart is held whole beside the typed vector.
 */
#include "core/plan/store_plan.h"

#include <boost/json/array.hpp>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

namespace lumaro::plan {
namespace {

namespace json = boost::json;

// A known member: its name and where the typed value lives. The order of each
// table is the order members are written back.
template <class T>
struct Field {
  std::string_view name;
  // Two kinds of member pointer in one variant let a single table mix text and number members;
  // std::visit later picks the matching branch.
  std::variant<std::optional<std::string> T::*, std::optional<double> T::*> member;
};

// A new typed member of a fixture needs a row here. Without it the reader leaves the value in
// `extra` and the writer never looks at the typed field.
const std::array<Field<Gondola>, 14> GONDOLA_FIELDS{{
    {"id", &Gondola::id},
    {"type", &Gondola::type},
    {"cx", &Gondola::cx},
    {"cy", &Gondola::cy},
    {"width", &Gondola::width},
    {"depth", &Gondola::depth},
    {"rotation", &Gondola::rotation},
    {"elevation", &Gondola::elevation},
    {"label", &Gondola::label},
    {"icon", &Gondola::icon},
    {"repartoId", &Gondola::repartoId},
    {"fixture", &Gondola::fixture},
    {"side", &Gondola::side},
    {"category", &Gondola::category},
}};

const std::array<Field<PlanDoor>, 3> DOOR_FIELDS{{
    {"id", &PlanDoor::id},
    {"wall", &PlanDoor::wall},
    {"offset", &PlanDoor::offset},
}};

const std::array<Field<StorePlan>, 4> PLAN_SCALAR_FIELDS{{
    {"version", &StorePlan::version},
    {"planSource", &StorePlan::planSource},
    {"planWidth", &StorePlan::planWidth},
    {"planHeight", &StorePlan::planHeight},
}};

// Stores `stored` in the typed member when its JSON type fits; false otherwise.
template <class T>
bool readField(T& target, const Field<T>& field, const json::value& stored) {
  return std::visit(
      [&](auto member) {
        // The slot's type is known only per alternative, so the branch is chosen at compile time;
        // the other one would not compile for it.
        auto& slot = target.*member;
        using Slot = std::remove_reference_t<decltype(slot)>;
        if constexpr (std::is_same_v<Slot, std::optional<std::string>>) {
          if (!stored.is_string()) return false;
          slot.emplace(stored.get_string());
        } else {
          if (!stored.is_number()) return false;
          // Integers are widened to double here; numberToJson turns whole values back into
          // integers.
          slot = stored.to_number<double>();
        }
        return true;
      },
      field.member);
}

// Whole numbers go back out as integers so that a stored 3 stays 3 (and
// compares equal to an untouched copy); a non-finite number has no JSON form.
json::value numberToJson(double number) {
  if (!std::isfinite(number)) return nullptr;
  constexpr double INT64_BOUND = 9223372036854775808.0;  // 2^63
  // The bound is strict because 2^63 itself does not fit in int64 and the cast would be undefined.
  // Negative zero stays a double, since an integer would lose its sign. So 3.0 is written as 3,
  // while 2.5 and 1e300 stay doubles.
  if (number == std::trunc(number) && std::abs(number) < INT64_BOUND && !(number == 0 && std::signbit(number))) {
    return static_cast<std::int64_t>(number);
  }
  return number;
}

// False when the member is not set.
template <class T>
bool writeField(json::object& out, const T& source, const Field<T>& field) {
  return std::visit(
      [&](auto member) {
        const auto& slot = source.*member;
        if (!slot) return false;
        using Slot = std::remove_cvref_t<decltype(slot)>;
        if constexpr (std::is_same_v<Slot, std::optional<std::string>>) {
          out.emplace(field.name, *slot);
        } else {
          out.emplace(field.name, numberToJson(*slot));
        }
        return true;
      },
      field.member);
}

template <class T, std::size_t N>
const Field<T>* findField(const std::array<Field<T>, N>& fields, std::string_view name) {
  for (const auto& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

template <class T, std::size_t N>
T recordFromJson(const json::value& value, const std::array<Field<T>, N>& fields) {
  T record;
  const auto* object = value.if_object();
  // Callers get a record with nothing set, not an error, so a list entry or document of the wrong
  // type can't stop the reading.
  if (object == nullptr) return record;
  record.storedOrder.reserve(object->size());
  for (const auto& member : *object) {
    // The name is noted before the value is sorted into field or `extra`, so both kinds keep their
    // place.
    record.storedOrder.emplace_back(member.key());
    const auto* field = findField(fields, member.key());
    // A known name with an unexpected type ends up in `extra` too: "cx": "12" stays a string
    // there, `cx` stays unset, and the string is written back.
    if (field == nullptr || !readField(record, *field, member.value())) {
      record.extra.emplace(member.key(), member.value());
    }
  }
  return record;
}

// The members of a record: those stored, in stored order, then the known
// ones set since, in declaration order, then the rest of `extra`.
// `writeKnown(out, name)` writes a known member and is false when it is not
// one or not set; a typed value wins over an extra one of the same name.
template <class T, class WriteKnown>
json::object orderedMembers(const T& record, std::span<const std::string_view> known, WriteKnown writeKnown) {
  json::object out;
  out.reserve(known.size() + record.extra.size());
  const auto write = [&](std::string_view name) {
    // The three passes below may offer the same name again, and the first one written keeps its
    // place. A stored name that has since been cleared from both the field and `extra` is skipped.
    if (out.contains(name) || writeKnown(out, name)) return;
    if (const auto* value = record.extra.if_contains(name)) out.emplace(name, *value);
  };
  // A fixture stored as cx, foo, id and given a label later comes out as cx, foo, id, label.
  for (const auto& name : record.storedOrder) write(name);
  for (const auto name : known) write(name);
  for (const auto& member : record.extra) write(member.key());
  return out;
}

template <class T, std::size_t N>
std::array<std::string_view, N> namesOf(const std::array<Field<T>, N>& fields) {
  std::array<std::string_view, N> names;
  for (std::size_t i = 0; i < N; ++i) names[i] = fields[i].name;
  return names;
}

template <class T, std::size_t N>
json::value recordToJson(const T& record, const std::array<Field<T>, N>& fields) {
  // Built once for each combination of T and N, from the table of the first call. This holds
  // because each record type has a single table.
  static const auto names = namesOf(fields);
  return orderedMembers(record, names, [&](json::object& out, std::string_view name) {
    const auto* field = findField(fields, name);
    return field != nullptr && writeField(out, record, *field);
  });
}

// A list is taken apart only when every entry is an object, so that a list
// holding anything else is written back exactly as it came.
bool isListOfObjects(const json::value& value) {
  const auto* list = value.if_array();
  if (list == nullptr) return false;
  for (const auto& entry : *list) {
    if (!entry.is_object()) return false;
  }
  return true;
}

template <class Item, class Convert>
void readList(const json::value& stored, std::vector<Item>& items, std::optional<json::value>& asStored,
              Convert convert) {
  // An empty list counts as a list of objects, so it gives no items and leaves `asStored` unset.
  if (!isListOfObjects(stored)) {
    asStored = stored;
    return;
  }
  const auto& list = stored.get_array();
  items.reserve(list.size());
  for (const auto& entry : list) items.push_back(convert(entry));
}

template <class Item, class Convert>
json::value writeList(const std::vector<Item>& items, const std::optional<json::value>& asStored, Convert convert) {
  // The stored value wins over the items. Code that fills the typed list after such a read must
  // reset `asStored`, or its items won't be written.
  if (asStored) return *asStored;
  json::array list;
  list.reserve(items.size());
  for (const auto& item : items) list.push_back(convert(item));
  return list;
}

const std::vector<PlanDoor> NO_DOORS;

}  // namespace

Gondola gondolaFromJson(const json::value& value) { return recordFromJson(value, GONDOLA_FIELDS); }

json::value gondolaToJson(const Gondola& gondola) { return recordToJson(gondola, GONDOLA_FIELDS); }

PlanDoor doorFromJson(const json::value& value) { return recordFromJson(value, DOOR_FIELDS); }

json::value doorToJson(const PlanDoor& door) { return recordToJson(door, DOOR_FIELDS); }

StorePlan planFromJson(const json::value& value) {
  StorePlan plan;
  const auto* object = value.if_object();
  if (object == nullptr) return plan;
  plan.storedOrder.reserve(object->size());
  for (const auto& member : *object) {
    const auto key = member.key();
    plan.storedOrder.emplace_back(key);
    if (key == "gondolas") {
      readList(member.value(), plan.gondolas, plan.gondolasAsStored, gondolaFromJson);
    } else if (key == "doors") {
      // Read into a local first, so that `doors` is set only if the list could be taken apart. A
      // stored empty list thus gives an empty vector, not an unset one, and is written back as an
      // empty list.
      std::vector<PlanDoor> doors;
      readList(member.value(), doors, plan.doorsAsStored, doorFromJson);
      if (!plan.doorsAsStored) plan.doors = std::move(doors);
    } else if (const auto* field = findField(PLAN_SCALAR_FIELDS, key);
               field == nullptr || !readField(plan, *field, member.value())) {
      plan.extra.emplace(key, member.value());
    }
  }
  return plan;
}

json::value planToJson(const StorePlan& plan) {
  static constexpr std::array<std::string_view, 6> KNOWN{"version",   "planSource", "planWidth",
                                                         "planHeight", "gondolas",   "doors"};
  // The names in KNOWN reach either a list branch or the scalar table; a name in neither returns
  // false and is then looked up in `extra`.
  return orderedMembers(plan, KNOWN, [&](json::object& out, std::string_view name) {
    if (name == "gondolas") {
      // Written even when never stored: {"version": 1} comes back as {"version": 1, "gondolas":
      // []}.
      out.emplace(name, writeList(plan.gondolas, plan.gondolasAsStored, gondolaToJson));
    } else if (name == "doors") {
      if (!plan.doors && !plan.doorsAsStored) return false;
      // NO_DOORS only fills the parameter when `doors` is unset; `doorsAsStored` is set in that
      // case and is what gets written. Being a named constant, it also lets the conditional yield
      // a reference and avoid copying the doors.
      out.emplace(name, writeList(plan.doors ? *plan.doors : NO_DOORS, plan.doorsAsStored, doorToJson));
    } else {
      const auto* field = findField(PLAN_SCALAR_FIELDS, name);
      return field != nullptr && writeField(out, plan, *field);
    }
    return true;
  });
}

}  // namespace lumaro::plan
