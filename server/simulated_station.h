// The simulated Base Station: which labels a write reaches and which it does
// not. The rule is deterministic so that demos and tests can set it up:
//
//   A label whose device code ends in "-E" followed by 1 to 3 digits (any
//   letter case, e.g. "ESL-0042-E10") is not written; the digits are the
//   station's error code (1, 5, 6, 9, 10, 200, 201 are the ones the program
//   explains; any other number is an unknown code). Every other label is
//   written. A queued product without a label cannot be written.
//
// A price that is not whole cents from 0 to MAX_PRICE_CENTS (another client
// may have queued 1e30) is not written either: a label cannot show it.
//
// A product leaves the queue only when every label bound to it was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/snapshot.h"

namespace lumaro::server {

inline constexpr std::string_view NO_LABEL_MESSAGE = "Nessuna etichetta associata al prodotto";
inline constexpr std::string_view PRICE_NOT_WRITABLE_MESSAGE = "Prezzo fuori dall'intervallo delle etichette";

// The error code that the device code asks for, or none when the label is written.
std::optional<int> simulatedWriteError(std::string_view eslCode);

// The device code that makes the label fail with `errorCode` (demos and tests set labels up with it).
std::string simulatedFailingCode(std::string_view eslCode, int errorCode);

struct StationFailure {
  std::string eslCode;
  std::optional<int> errorCode;
  std::string errorMsg;
  friend bool operator==(const StationFailure&, const StationFailure&) = default;
};

// One queued product as the station writes it.
struct StationWrite {
  std::string productId;
  store::QueuedCents cents;            // the price written, as queued
  std::vector<std::string> eslCodes;    // its labels
  std::vector<StationFailure> failures;  // empty: written
  bool written() const { return failures.empty(); }
};

// The queue of the snapshot, in queue order, with each product's outcome.
std::vector<StationWrite> planStationWrites(const store::StoreSnapshot& snapshot);

}  // namespace lumaro::server
