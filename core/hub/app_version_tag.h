// The version pill in the Hub's header.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::hub {

// "V " + version; a version that already starts with V or v is kept as it
// is, and a blank one reads "V —".
std::string formatAppVersionTag(std::string_view version);

}  // namespace lumaro::hub
