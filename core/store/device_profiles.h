// The tag types a store describes in its snapshot (`deviceProfiles`).
#pragma once

#include <boost/json/fwd.hpp>
#include <optional>
#include <vector>

#include "core/store/snapshot.h"

namespace lumaro::store {

// A list that is not an array gives no profiles. An entry that is not an
// object, whose trimmed `tagType` is empty or not a string, or whose `width`
// or `height` is not a finite number of at least 1 is skipped. Other members
// take their defaults when missing or of the wrong kind; every element of
// `packetHeader` is converted to a number as JavaScript's Number() does and
// kept only when it is a whole number. Unknown members are dropped.
std::vector<DeviceProfile> migrateDeviceProfiles(const boost::json::value& stored);

// JavaScript's Number() for a JSON value: numbers as they are, booleans 1/0,
// null 0, strings as JavaScript reads them ("" and blanks 0, "0x1A" 26,
// " 12 " 12, "Infinity"); none (NaN) for other strings, arrays and objects.
std::optional<double> javascriptNumber(const boost::json::value& value);

}  // namespace lumaro::store
