// The records an outside system pushes through the inbound integration:
// `{"items": [...]}` or a bare array, each record keyed by EAN. Reading
// checks every record and names each bad one by its position and EAN.
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace lumaro::server {

inline constexpr std::size_t MAX_INBOUND_RECORDS = 100'000;

enum class InboundKind { catalog, prices };

struct InboundRecord {
  std::size_t index = 0;
  std::string ean;
  std::string name;     // catalog only
  std::int64_t cents = 0;
  std::string section;  // catalog only; may be empty
};

struct InboundRead {
  std::vector<InboundRecord> records;  // all of them, or none when there are errors
  boost::json::array errors;           // {index, ean, field, message}: the first MAX_REPORTED_ERRORS
  std::size_t errorCount = 0;          // every error found
  std::string message;                 // the first error in the users' words, and how many more
};

// `price` is a number of euros (3.49) or a price text ("3,49 €").
InboundRead readInboundRecords(const boost::json::value& body, InboundKind kind);

}  // namespace lumaro::server
