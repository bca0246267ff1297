// The built-in gazetteer behind the address search: Italian municipalities
// (every provincial capital and a few more large towns) with the coordinates
// of their centre. No network service is involved.
#pragma once

#include <span>
#include <string_view>

namespace lumaro::server {

struct Municipality {
  std::string_view name;      // as written in Italian, accents included
  std::string_view province;  // the two-letter code
  std::string_view region;
  double lat;
  double lng;
};

std::span<const Municipality> italianMunicipalities();

}  // namespace lumaro::server
