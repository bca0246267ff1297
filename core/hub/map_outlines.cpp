/*
 * Decodes the binary outline asset into named features whose rings are in degrees, and projects a
 * ring to world pixels. One Reader walks the bytes once, front to back: header, shared arcs, then
 * the layers, whose rings refer to arcs by index. The order of the reads is therefore the format
 * itself. A failed check throws MapOutlineError with the byte position, so the caller gets a whole
 * result or none.
 */
#include "core/hub/map_outlines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace lumaro::hub {
namespace {

constexpr std::string_view MAGIC = "LHMO";
constexpr std::uint8_t VERSION = 1;
// Units beyond this are no coordinate on Earth at any step the asset uses.
constexpr std::int64_t MAX_UNITS = std::int64_t{1} << 40;

// Whole grid steps from the origin. Integers let arc ends be compared exactly when a ring is
// joined.
struct Units {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const Units&) const = default;
};

using Arc = std::vector<Units>;

bool outOfRange(std::int64_t units) {
  return units < -MAX_UNITS || units > MAX_UNITS;
}

// Holds a view, so the bytes must outlive it. at_ never passes the end, which keeps the remaining
// size from wrapping below zero.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[noreturn]] void fail(const std::string& why) const {
    throw MapOutlineError("map outlines: " + why + " at byte " + std::to_string(at_));
  }

  std::span<const std::uint8_t> take(std::size_t count) {
    // Compares with what remains; at_ + count could wrap for a huge count.
    if (bytes_.size() - at_ < count) fail("data ends early");
    const auto part = bytes_.subspan(at_, count);
    at_ += count;
    return part;
  }

  double f64() {
    static_assert(std::endian::native == std::endian::little, "the asset stores little-endian doubles");
    double value = 0;
    // Copied bytewise because a double may start at any offset in the data.
    std::memcpy(&value, take(sizeof value).data(), sizeof value);
    return value;
  }

  // Seven bits per byte, lowest first; a set high bit means more follow. The bytes AC 02 give 44 +
  // (2 << 7) = 300.
  std::uint64_t varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t byte = take(1)[0];
      // The tenth byte has room for bit 63 alone; a larger one would lose bits in the shift.
      if (shift == 63 && byte > 1) fail("number too large");
      value |= std::uint64_t{byte & 0x7Fu} << shift;
      if (!(byte & 0x80)) return value;
    }
    fail("number too long");
  }

  // The lowest bit carries the sign, so small negative numbers stay short: 0, 1, 2, 3 read as 0,
  // -1, 1, -2.
  std::int64_t zigzag() {
    const auto raw = varint();
    return static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
  }

  // A count of items that take at least minBytes each: never more than the
  // rest of the data could hold, so a bad count cannot ask for huge memory.
  std::size_t count(std::size_t minBytes) {
    const auto value = varint();
    if (value > (bytes_.size() - at_) / minBytes)
      fail("count " + std::to_string(value) + " exceeds the data");
    return static_cast<std::size_t>(value);
  }

  std::string text() {
    const auto part = take(count(1));
    return {part.begin(), part.end()};
  }

  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

struct Grid {
  double originLng = 0;
  double originLat = 0;
  double step = 0;

  LngLat place(Units units) const {
    return {originLng + static_cast<double>(units.x) * step, originLat + static_cast<double>(units.y) * step};
  }
};

Grid readHeader(Reader& in) {
  const auto magic = in.take(MAGIC.size());
  if (!std::equal(magic.begin(), magic.end(), MAGIC.begin())) in.fail("not a map outline file");
  if (const auto version = in.take(1)[0]; version != VERSION)
    in.fail("unknown version " + std::to_string(version));
  // Braces evaluate from left to right, which keeps the three reads in file order.
  Grid grid{in.f64(), in.f64(), in.f64()};
  // Written as !(step > 0) so that NaN is refused too.
  if (!std::isfinite(grid.originLng) || !std::isfinite(grid.originLat) || !(grid.step > 0) ||
      !std::isfinite(grid.step)) {
    in.fail("bad coordinate grid");
  }
  return grid;
}

std::vector<Arc> readArcs(Reader& in, const Grid& grid) {
  std::vector<Arc> arcs(in.count(3));
  for (auto& arc : arcs) {
    arc.resize(in.count(2));
    if (arc.size() < 2) in.fail("an arc needs two points");
    // Points are stored as steps from the one before, the first from the grid origin: (5, 2) then
    // (-1, 3) gives (5, 2) and (4, 5). Each arc starts over.
    Units at;
    for (auto& point : arc) {
      const auto dx = in.zigzag();
      const auto dy = in.zigzag();
      // The steps are checked before they are added: both terms then lie within 2^40, so the sum
      // cannot overflow.
      if (outOfRange(dx) || outOfRange(dy)) in.fail("point far outside the map");
      at = {at.x + dx, at.y + dy};
      if (outOfRange(at.x) || outOfRange(at.y)) in.fail("point far outside the map");
      const auto place = grid.place(at);
      if (std::abs(place.lng) > 180 || std::abs(place.lat) > 90) in.fail("point outside the globe");
      point = at;
    }
  }
  return arcs;
}

std::vector<LngLat> readRing(Reader& in, const std::vector<Arc>& arcs, const Grid& grid) {
  const auto refs = in.count(1);
  if (refs == 0) in.fail("empty ring");
  Arc ring;
  for (std::size_t n = 0; n < refs; ++n) {
    const auto ref = in.zigzag();
    // A negative reference means the arc runs backwards: -1 is arc 0 reversed, -3 is arc 2
    // reversed. Unlike negation, ~ also holds for the smallest 64-bit value.
    const auto index = static_cast<std::uint64_t>(ref >= 0 ? ref : ~ref);
    if (index >= arcs.size()) in.fail("arc " + std::to_string(index) + " does not exist");
    Arc arc = arcs[index];
    if (ref < 0) std::reverse(arc.begin(), arc.end());
    if (!ring.empty() && ring.back() != arc.front()) in.fail("ring arcs do not meet");
    // Neighbouring arcs share the point where they meet, so later arcs skip their first: arcs of 3
    // and 4 points make 6.
    ring.insert(ring.end(), arc.begin() + (ring.empty() ? 0 : 1), arc.end());
  }
  // Four points are the least for a closed ring: a triangle with its first point repeated.
  if (ring.size() < 4 || ring.front() != ring.back()) in.fail("ring does not close");
  std::vector<LngLat> points;
  points.reserve(ring.size());
  for (const auto& units : ring) points.push_back(grid.place(units));
  return points;
}

std::vector<OutlineFeature> readFeatures(Reader& in, const std::vector<Arc>& arcs, const Grid& grid) {
  // At least three bytes each: the two text lengths and the ring count.
  std::vector<OutlineFeature> features(in.count(3));
  for (auto& feature : features) {
    feature.name = in.text();
    feature.code = in.text();
    feature.rings.resize(in.count(2));
    for (auto& ring : feature.rings) ring = readRing(in, arcs, grid);
  }
  return features;
}

}  // namespace

MapOutlines decodeMapOutlines(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  const auto grid = readHeader(in);
  const auto arcs = readArcs(in, grid);
  std::optional<std::vector<OutlineFeature>> regions;
  std::optional<std::vector<OutlineFeature>> provinces;
  const auto layers = in.count(2);
  for (std::size_t n = 0; n < layers; ++n) {
    const auto name = in.text();
    // The optional also records that a layer was read, so an empty layer differs from a missing
    // one.
    auto* slot = name == "regions" ? &regions : name == "provinces" ? &provinces : nullptr;
    if (!slot) in.fail("unknown layer " + name);
    if (*slot) in.fail("layer " + name + " twice");
    *slot = readFeatures(in, arcs, grid);
  }
  if (!regions || !provinces) in.fail("regions or provinces missing");
  if (!in.atEnd()) in.fail("unexpected data after the layers");
  return {std::move(*regions), std::move(*provinces)};
}

std::vector<WorldPoint> projectRing(const std::vector<LngLat>& ring, double zoom) {
  std::vector<WorldPoint> points;
  points.reserve(ring.size());
  for (const auto& point : ring) points.push_back(projectToWorld(point, zoom));
  return points;
}

}  // namespace lumaro::hub
