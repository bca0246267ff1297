// A batch of store operations as the service applies it: read every
// operation (all errors, by index), then apply them in order with the core
// rules, running the catalogue and tag import effects here.
#pragma once

#include <boost/json/array.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "core/store/snapshot.h"
#include "core/store/store_ops.h"

namespace lumaro::server {

struct OpsBatchRead {
  std::vector<store::StoreOp> ops;
  // {index, op, reason (Italian)} for the first MAX_REPORTED_ERRORS operations that cannot be read
  boost::json::array errors;
  std::size_t errorCount = 0;  // all of them
};

// `ops` must be an array; anything else is one error with index -1.
OpsBatchRead readOpsBatch(const boost::json::value* ops);

struct OpsBatchOutcome {
  store::StoreSnapshot snapshot;
  boost::json::array applied;           // one entry per operation: `op`, and `result` for imports
  std::vector<std::string> productIds;  // products the batch names, each once
  std::vector<std::string> kinds;       // its kinds, each once, in order
};

OpsBatchOutcome applyOpsBatch(const store::StoreSnapshot& snapshot, const std::vector<store::StoreOp>& ops,
                              std::int64_t nowMs);

}  // namespace lumaro::server
