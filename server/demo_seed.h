// The demo data behind `lumaro-service --demo`.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumaro::server {

class ServiceData;

inline constexpr std::string_view DEMO_OWNER_USERNAME = "demo";
inline constexpr std::string_view DEMO_MEMBER_USERNAME = "operatore";

// Creates the owner "demo", the member "operatore" (member of two stores),
// five stores in Italian cities (one inactive) with the demo catalogue, the
// sample plan, label designs and device profiles for two tag types, and
// Base Station metadata. Does nothing when "demo" already exists; returns
// whether it created the data.
bool seedDemoData(ServiceData& data, std::string_view password, std::int64_t nowMs);

}  // namespace lumaro::server
