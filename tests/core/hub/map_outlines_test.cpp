/*
 * Checks the map outline decoder in two ways: against small files built byte by byte in memory,
 * and against the asset the program carries. The builder writes a header, then arcs numbered by
 * position, then named layers whose features refer to arcs by number; the decoder must turn these
 * back into closed rings of coordinates. Calls on the builder must follow that order, because
 * nothing in the bytes marks where a section starts. Malformed files must raise an error whose
 * text gives the reason.
 */
#include "core/hub/map_outlines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace lumaro::hub {
namespace {

// Writes the asset's byte layout, so each test states its data in units.
class OutlineBytes {
 public:
  OutlineBytes& raw(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  OutlineBytes& byte(std::uint8_t value) {
    bytes.push_back(value);
    return *this;
  }
  OutlineBytes& f64(double value) {
    std::uint8_t out[8];
    std::memcpy(out, &value, 8);
    bytes.insert(bytes.end(), out, out + 8);
    return *this;
  }
  // Puts seven bits in each byte, lowest first, with the top bit set while more follow. 300 is
  // 0x12C: the loop writes 0xAC and shifts down to 2, which becomes the last byte. Zero skips the
  // loop and still takes one byte.
  OutlineBytes& varint(std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
    bytes.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  // Folds the sign into the lowest bit, so 0, -1, 1, -2 become 0, 1, 2, 3 and small negatives stay
  // short. Adding one before negating keeps INT64_MIN in range; negating it directly would
  // overflow.
  OutlineBytes& zigzag(std::int64_t value) {
    return varint(value >= 0 ? std::uint64_t(value) << 1 : (std::uint64_t(-(value + 1)) << 1) | 1);
  }
  OutlineBytes& text(std::string_view value) { return varint(value.size()).raw(value); }
  // The grid starts at (10, 40) and moves in half degrees, so unit (1, 1) is (10.5, 40.5). Halves
  // are exact in binary, which lets the tests compare coordinates for equality.
  OutlineBytes& header(double step = 0.5) { return raw("LHMO").byte(1).f64(10).f64(40).f64(step); }
  // Stores each point as its difference from the one before, and the first from (0, 0). The points
  // (1,0) (2,0) (2,1) (1,1) are written as (1,0) (1,0) (0,1) (-1,0).
  OutlineBytes& arc(std::initializer_list<std::pair<int, int>> points) {
    varint(points.size());
    int x = 0;
    int y = 0;
    for (const auto& [px, py] : points) {
      zigzag(px - x).zigzag(py - y);
      x = px;
      y = py;
    }
    return *this;
  }
  // A ring is a list of arc numbers. A negative entry ~n stands for arc n walked backwards, so ~0,
  // which is -1, is arc 0 reversed.
  OutlineBytes& feature(std::string_view name, std::string_view code, std::vector<std::vector<int>> rings) {
    text(name).text(code).varint(rings.size());
    for (const auto& ring : rings) {
      varint(ring.size());
      for (const int ref : ring) zigzag(ref);
    }
    return *this;
  }

  std::vector<std::uint8_t> bytes;
};

// Two unit squares side by side sharing one border (arc 0), one region.
//   (0,1)──(1,1)──(2,1)
//     │  A  │0 B  │
//   (0,0)──(1,0)──(2,0)
OutlineBytes arcsOfTwoSquares() {
  OutlineBytes out;
  out.header().varint(3);
  out.arc({{1, 0}, {1, 1}});
  out.arc({{1, 1}, {0, 1}, {0, 0}, {1, 0}});
  out.arc({{1, 0}, {2, 0}, {2, 1}, {1, 1}});
  return out;
}

// The region leaves out arc 0, since the shared border lies inside it. Each province joins arc 0
// to its own outer arc, Beta in reverse.
std::vector<std::uint8_t> twoSquares() {
  auto out = arcsOfTwoSquares();
  out.varint(2);
  out.text("regions").varint(1).feature("Nord", "IT-N", {{1, 2}});
  out.text("provinces").varint(2).feature("Alfa", "IT-A", {{0, 1}}).feature("Beta", "IT-B", {{~0, 2}});
  return out.bytes;
}

TEST(HubMapOutlines, DecodesRingsFromSharedArcs) {
  const auto outlines = decodeMapOutlines(twoSquares());
  ASSERT_EQ(outlines.regions.size(), 1u);
  ASSERT_EQ(outlines.provinces.size(), 2u);
  EXPECT_EQ(outlines.regions[0].name, "Nord");
  EXPECT_EQ(outlines.regions[0].code, "IT-N");
  // Arcs 1 and 2 have four points each, but their joint (10.5, 40) appears once, so the ring has
  // seven points. The last one repeats the first to close it.
  const std::vector<LngLat> region{{10.5, 40.5}, {10, 40.5}, {10, 40},    {10.5, 40},
                                   {11, 40},     {11, 40.5}, {10.5, 40.5}};
  EXPECT_EQ(outlines.regions[0].rings, std::vector<std::vector<LngLat>>{region});

  EXPECT_EQ(outlines.provinces[0].name, "Alfa");
  const std::vector<LngLat> alfa{{10.5, 40}, {10.5, 40.5}, {10, 40.5}, {10, 40}, {10.5, 40}};
  EXPECT_EQ(outlines.provinces[0].rings, std::vector<std::vector<LngLat>>{alfa});
  // Beta walks the shared border backwards.
  const std::vector<LngLat> beta{{10.5, 40.5}, {10.5, 40}, {11, 40}, {11, 40.5}, {10.5, 40.5}};
  EXPECT_EQ(outlines.provinces[1].code, "IT-B");
  EXPECT_EQ(outlines.provinces[1].rings, std::vector<std::vector<LngLat>>{beta});
}

TEST(HubMapOutlines, ProjectsRingsToWorldPixels) {
  const auto outlines = decodeMapOutlines(twoSquares());
  const auto& ring = outlines.provinces[0].rings[0];
  const auto world = projectRing(ring, 6);
  ASSERT_EQ(world.size(), ring.size());
  // Exact equality holds projectRing to the same result as projecting each point alone.
  for (std::size_t i = 0; i < ring.size(); ++i) EXPECT_EQ(world[i], projectToWorld(ring[i], 6));
}

TEST(HubMapOutlines, EveryTruncationIsAnErrorNotACrash) {
  const auto whole = twoSquares();
  // Starts with no bytes at all and stops one byte short of the whole file, which is valid.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_THROW(decodeMapOutlines(part), MapOutlineError) << size << " bytes";
  }
}

struct BadCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string why;
};

class HubMapOutlinesMalformed : public ::testing::TestWithParam<BadCase> {};

TEST_P(HubMapOutlinesMalformed, IsRefusedWithTheReason) {
  // Only MapOutlineError is caught, so a different exception fails the test as well.
  try {
    decodeMapOutlines(GetParam().bytes);
    FAIL() << "decoded";
  } catch (const MapOutlineError& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().why), std::string::npos) << error.what();
  }
}

// Only the region's rings vary. The provinces layer is present but empty, so a refusal can only
// come from the rings.
std::vector<std::uint8_t> withLayers(std::vector<std::vector<int>> regionRings) {
  auto out = arcsOfTwoSquares();
  out.varint(2).text("regions").varint(1).feature("Nord", "IT-N", std::move(regionRings));
  out.text("provinces").varint(0);
  return out.bytes;
}

std::vector<std::uint8_t> trailing() {
  auto bytes = twoSquares();
  bytes.push_back(0);
  return bytes;
}

// In overlongNumber all eleven bytes announce another, while 64 bits need at most ten. The second
// point of pointOffTheGlobe has latitude 40 + 200 * 0.5 = 140. In arcsThatDoNotMeet, arc 0 ends at
// (1,1) but arc 2 starts at (1,0).
INSTANTIATE_TEST_SUITE_P(
    Table, HubMapOutlinesMalformed,
    ::testing::Values(
        BadCase{"wrongMagic", OutlineBytes().raw("PNG!").byte(1).bytes, "not a map outline file"},
        BadCase{"newerVersion", OutlineBytes().raw("LHMO").byte(2).bytes, "unknown version 2"},
        BadCase{"zeroStep", OutlineBytes().header(0).bytes, "bad coordinate grid"},
        BadCase{"hugeArcCount", OutlineBytes().header().varint(1ull << 40).bytes, "exceeds the data"},
        BadCase{"overlongNumber", OutlineBytes().header().raw(std::string(11, '\xff')).bytes, "number too"},
        BadCase{"onePointArc", OutlineBytes().header().varint(1).arc({{1, 1}}).varint(0).bytes,
                "an arc needs two points"},
        BadCase{"pointOffTheGlobe", OutlineBytes().header().varint(1).arc({{0, 0}, {0, 200}}).varint(0).bytes,
                "outside the globe"},
        BadCase{
            "pointFarAway",
            OutlineBytes().header().varint(1).varint(2).zigzag(0).zigzag(0).zigzag(INT64_MIN).zigzag(0).bytes,
            "far outside"},
        BadCase{"missingArc", withLayers({{1, 7}}), "arc 7 does not exist"},
        BadCase{"arcsThatDoNotMeet", withLayers({{0, 2}}), "do not meet"},
        BadCase{"openRing", withLayers({{0}}), "does not close"},
        BadCase{"emptyRing", withLayers({{}}), "empty ring"},
        BadCase{"noProvinces",
                [] {
                  // The single layer is itself valid, so the refusal comes from the absent
                  // provinces.
                  auto out = arcsOfTwoSquares();
                  out.varint(1).text("regions").varint(0);
                  return out.bytes;
                }(),
                "regions or provinces missing"},
        BadCase{"unknownLayer",
                [] {
                  auto out = arcsOfTwoSquares();
                  out.varint(1).text("comuni").varint(0);
                  return out.bytes;
                }(),
                "unknown layer comuni"},
        BadCase{"layerTwice",
                [] {
                  auto out = arcsOfTwoSquares();
                  out.varint(2).text("regions").varint(0).text("regions").varint(0);
                  return out.bytes;
                }(),
                "layer regions twice"},
        BadCase{"trailingBytes", trailing(), "unexpected data after the layers"}),
    [](const auto& info) { return info.param.name; });

// ---- The asset the program carries ---------------------------------------------

std::vector<std::uint8_t> readAsset() {
  // A file that cannot be opened gives an empty vector, which the test reports together with the
  // path.
  std::ifstream file(LUMARO_ITALY_OUTLINES_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool insideItaly(const LngLat& point) {
  return point.lng > 6 && point.lng < 19 && point.lat > 35.4 && point.lat < 47.2;
}

TEST(HubMapOutlines, CarriedAssetHoldsItalysRegionsAndProvinces) {
  const auto bytes = readAsset();
  ASSERT_FALSE(bytes.empty()) << LUMARO_ITALY_OUTLINES_PATH;
  EXPECT_LT(bytes.size(), 1u << 20);
  const auto outlines = decodeMapOutlines(bytes);
  EXPECT_EQ(outlines.regions.size(), 20u);
  EXPECT_GE(outlines.provinces.size(), 107u);
  std::set<std::string> names;
  for (const auto* layer : {&outlines.regions, &outlines.provinces}) {
    for (const auto& feature : *layer) {
      // Both layers feed one set, so the name check below does not tell which layer holds a name.
      names.insert(feature.name);
      EXPECT_FALSE(feature.rings.empty()) << feature.name;
      for (const auto& ring : feature.rings) {
        // The assertion ends the test at the first stray point, so a wrong grid does not print a
        // failure for each point.
        for (const auto& point : ring) ASSERT_TRUE(insideItaly(point)) << feature.name;
      }
    }
  }
  for (const char* name : {"Lombardia", "Toscana", "Sardegna", "Milano", "Roma", "Palermo"}) {
    EXPECT_TRUE(names.contains(name)) << name;
  }
}

}  // namespace
}  // namespace lumaro::hub
