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

// One fixture. A known member is held in its typed field when its stored value
// has the expected type; otherwise it stays in `extra` under its own name.
// `extra` also keeps every unknown member, in stored order; nothing is lost.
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

  bool operator==(const Gondola&) const = default;
};

struct PlanDoor {
  std::optional<std::string> id;
  std::optional<std::string> wall;  // "n", "s", "e", "w"
  std::optional<double> offset;
  boost::json::object extra;

  bool operator==(const PlanDoor&) const = default;
};

// The same rule as Gondola for known members of the plan itself.
struct StorePlan {
  std::optional<double> version;
  std::optional<std::string> planSource;
  std::optional<double> planWidth;
  std::optional<double> planHeight;
  std::vector<Gondola> gondolas;
  std::vector<PlanDoor> doors;
  // The stored `gondolas` / `doors` when they were not lists of objects (kept
  // as stored until normalisation rebuilds them).
  std::optional<boost::json::value> gondolasAsStored;
  std::optional<boost::json::value> doorsAsStored;
  boost::json::object extra;

  bool operator==(const StorePlan&) const = default;
};

using StorePlanPtr = std::shared_ptr<const StorePlan>;

// JSON ⇄ model. Known members are written first in the order declared above,
// then `extra` in its stored order. A plan always writes `gondolas` and `doors`
// (empty lists when absent). Whole numbers are written as integers and
// non-finite numbers as null. The readers never fail: a non-object gives an
// empty record.
StorePlan planFromJson(const boost::json::value& value);
boost::json::value planToJson(const StorePlan& plan);
Gondola gondolaFromJson(const boost::json::value& value);
boost::json::value gondolaToJson(const Gondola& gondola);
PlanDoor doorFromJson(const boost::json::value& value);
boost::json::value doorToJson(const PlanDoor& door);

}  // namespace lumaro::plan
