/*
 * Works out from a snapshot alone, with no device or clock, how a write of the store's queue would
 * end. planStationWrites() groups the label codes by product, then makes one StationWrite for each
 * queue entry, with failures from its price, a lack of labels, or simulatedWriteError() on each
 * code.
 */
#include "server/simulated_station.h"

#include <charconv>
#include <unordered_map>

#include "core/store/price.h"

namespace lumaro::server {

std::optional<int> simulatedWriteError(std::string_view eslCode) {
  std::size_t digits = 0;
  // Counts up to 4 digits so that a run longer than 3 is noticed: "ESL-0042" gives 4 and asks for
  // no error, while "ESL-0042-E10" gives 2, with "-E" just before them.
  while (digits < eslCode.size() && digits < 4 && eslCode[eslCode.size() - 1 - digits] >= '0' &&
         eslCode[eslCode.size() - 1 - digits] <= '9') {
    ++digits;
  }
  if (digits == 0 || digits > 3 || eslCode.size() < digits + 2) return std::nullopt;
  const auto marker = eslCode.substr(eslCode.size() - digits - 2, 2);
  if (marker != "-E" && marker != "-e") return std::nullopt;
  int code = 0;
  const auto number = eslCode.substr(eslCode.size() - digits);
  std::from_chars(number.data(), number.data() + number.size(), code);
  return code;
}

std::string simulatedFailingCode(std::string_view eslCode, int errorCode) {
  // simulatedWriteError() reads the number back for 0 to 999; a fourth digit would make the label
  // count as written.
  return std::string(eslCode) + "-E" + std::to_string(errorCode);
}

namespace {

bool writablePrice(const store::QueuedCents& cents) {
  const auto whole = cents.whole();
  return whole && *whole >= 0 && *whole <= store::MAX_PRICE_CENTS;
}

}  // namespace

std::vector<StationWrite> planStationWrites(const store::StoreSnapshot& snapshot) {
  std::vector<StationWrite> writes;
  if (!snapshot.enqueuedPrices) return writes;
  std::unordered_map<std::string, std::vector<std::string>> labelsOf;
  if (snapshot.eslTags) {
    for (const auto& tag : *snapshot.eslTags) {
      if (tag.productId && tag.eslCode) labelsOf[*tag.productId].push_back(*tag.eslCode);
    }
  }
  for (const auto& [productId, cents] : snapshot.enqueuedPrices->entries()) {
    StationWrite write{productId, cents, {}, {}};
    if (const auto found = labelsOf.find(productId); found != labelsOf.end()) write.eslCodes = found->second;
    // Such a price fails once for the whole product, under an empty label code, and its labels are
    // not tried one by one.
    if (!writablePrice(cents)) {
      write.failures.push_back({"", std::nullopt, std::string(PRICE_NOT_WRITABLE_MESSAGE)});
      writes.push_back(std::move(write));
      continue;
    }
    if (write.eslCodes.empty()) write.failures.push_back({"", std::nullopt, std::string(NO_LABEL_MESSAGE)});
    for (const auto& code : write.eslCodes) {
      if (const auto error = simulatedWriteError(code)) {
        write.failures.push_back({code, *error, "error_code=" + std::to_string(*error)});
      }
    }
    writes.push_back(std::move(write));
  }
  return writes;
}

}  // namespace lumaro::server
