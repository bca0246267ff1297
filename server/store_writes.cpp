/*
 * Decides whether a conditional write may go ahead and works out the figures stored beside a
 * snapshot. The revision a client sent is first read into an ExpectedRevision, then compared with
 * the current one; an unreadable value is kept as given without a number, so it blocks the write
 * instead of making it unconditional.
 */
#include "server/store_writes.h"

#include <boost/json/object.hpp>
#include <charconv>
#include <cmath>
#include <string_view>

namespace lumaro::server {

ExpectedRevision readExpectedRevision(const boost::json::object& body) {
  const auto* value = body.if_contains("expectedRevision");
  if (!value || value->is_null()) return {};
  ExpectedRevision expected{true, std::nullopt};
  if (value->is_int64()) {
    expected.value = value->get_int64();
  } else if (value->is_uint64()) {
    // Larger than any revision this service hands out: never matches.
  } else if (value->is_double()) {
    const double number = value->get_double();
    // Whole numbers written as doubles count, so 3.0 becomes 3 while 3.5 stays without a value.
    // The limit lies below 2^53, where a double still holds every integer exactly, and keeps the
    // cast in range.
    if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9.0e15) {
      expected.value = static_cast<std::int64_t>(number);
    }
  } else if (value->is_string()) {
    std::string_view text = value->get_string();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be consumed: " 42 " gives 42 after trimming, while "42x", "+42" and
    // numbers beyond 64 bits leave the value empty.
    if (!text.empty() && error == std::errc{} && end == text.data() + text.size()) expected.value = number;
  }
  return expected;
}

bool revisionMatches(const ExpectedRevision& expected, std::int64_t current) {
  // An empty optional is unequal to every number, so a given but unreadable revision is refused
  // here without a separate test.
  return !expected.given || expected.value == current;
}

SnapshotFacts snapshotFacts(const store::StoreSnapshot& snapshot) {
  SnapshotFacts facts{snapshot.storeName, snapshot.storePlan, snapshot.storeAvatarUrl, 0, 0};
  // A missing tag list or department map counts as zero, and so does a department whose product
  // list is null.
  if (snapshot.eslTags) facts.tagCount = static_cast<std::int64_t>(snapshot.eslTags->size());
  if (snapshot.productsByReparto) {
    for (const auto& [reparto, products] : snapshot.productsByReparto->entries()) {
      if (products) facts.productCount += static_cast<std::int64_t>(products->size());
    }
  }
  return facts;
}

}  // namespace lumaro::server
