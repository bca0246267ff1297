// The floor plan of one store: fixtures (gondolas, islands, walls) and doors
// on a rectangle of plan units (x east, y south, angles in radians).
#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::plan {

// The records below hold a known member in its typed field when its stored
// value has the expected type; otherwise it stays in `extra` under its own
// name. `extra` also keeps every unknown member; nothing is lost.
//
// `storedOrder` names the members as they were stored, in their order: they
// are written back in that order, so that reading and writing a plan keeps it
// as stored. Members set afterwards follow: known ones in the order declared
// here, then the rest of `extra`. Empty (as normalisation leaves it): known
// members first, in declaration order.

// One fixture.
struct Gondola {
  std::optional<std::string> id;
  std::optional<std::string> type;  // "gondola", "isola", "wall" (or as stored)
  std::optional<double> cx;
  std::optional<double> cy;
  std::optional<double> width;
  std::optional<double> depth;
  std::optional<double> rotation;
  std::optional<double> elevation;
  std::optional<std::string> label;
  std::optional<std::string> icon;
  std::optional<std::string> repartoId;
  std::optional<std::string> fixture;
  std::optional<std::string> side;
  std::optional<std::string> category;  // legacy name of repartoId; removed by normalisation
  boost::json::object extra;
  std::vector<std::string> storedOrder;

  bool operator==(const Gondola&) const = default;
};

struct PlanDoor {
  std::optional<std::string> id;
  std::optional<std::string> wall;  // "n", "s", "e", "w"
  std::optional<double> offset;
  boost::json::object extra;
  std::vector<std::string> storedOrder;

  bool operator==(const PlanDoor&) const = default;
};

// The same rules for the plan itself.
struct StorePlan {
  std::optional<double> version;
  std::optional<std::string> planSource;
  std::optional<double> planWidth;
  std::optional<double> planHeight;
  std::vector<Gondola> gondolas;
  std::optional<std::vector<PlanDoor>> doors;  // none when the stored plan has none
  // The stored `gondolas` / `doors` when they were not lists of objects (kept
  // as stored until normalisation rebuilds them).
  std::optional<boost::json::value> gondolasAsStored;
  std::optional<boost::json::value> doorsAsStored;
  boost::json::object extra;
  std::vector<std::string> storedOrder;

  bool operator==(const StorePlan&) const = default;
};

using StorePlanPtr = std::shared_ptr<const StorePlan>;

// JSON ⇄ model, members in the order described above. A plan always writes
// `gondolas` (an empty list when absent), and `doors` when it has them. Whole
// numbers are written as integers and non-finite numbers as null. The readers
// never fail: a non-object gives an empty record.
StorePlan planFromJson(const boost::json::value& value);
boost::json::value planToJson(const StorePlan& plan);
Gondola gondolaFromJson(const boost::json::value& value);
boost::json::value gondolaToJson(const Gondola& gondola);
PlanDoor doorFromJson(const boost::json::value& value);
boost::json::value doorToJson(const PlanDoor& door);

}  // namespace lumaro::plan
