// The outlines of Italy's regions and provinces that the Hub map draws,
// read from the compact asset the program carries (a quantised topology:
// each border is stored once and shared by the units on both sides).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/hub/web_mercator.h"

namespace lumaro::hub {

// The asset cannot be read; the message says where and why.
class MapOutlineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OutlineFeature {
  std::string name;
  std::string code;
  std::vector<std::vector<LngLat>> rings;  // closed: the last point repeats the first
};

struct MapOutlines {
  std::vector<OutlineFeature> regions;
  std::vector<OutlineFeature> provinces;
};

// Throws MapOutlineError for anything but a whole, well-formed asset with a
// "regions" and a "provinces" layer.
MapOutlines decodeMapOutlines(std::span<const std::uint8_t> bytes);

// A ring in world pixels at a zoom, for drawing.
std::vector<WorldPoint> projectRing(const std::vector<LngLat>& ring, double zoom);

}  // namespace lumaro::hub
