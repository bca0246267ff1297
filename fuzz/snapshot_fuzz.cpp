// libFuzzer harness for reading store snapshots: any bytes, checked against
// the invariants in snapshot_invariants.h. Seed inputs: fuzz/snapshot_corpus/.
//
// Build and run from the repository root (Debian clang):
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. fuzz/snapshot_fuzz.cpp
//     core/store/*.cpp core/plan/*.cpp core/protocol/iso8601.cpp core/protocol/json_input.cpp
//     -lboost_json -o /tmp/snapshot_fuzz          (one command line)
//   mkdir -p /tmp/snapshot_corpus && cp fuzz/snapshot_corpus/* /tmp/snapshot_corpus/
//   /tmp/snapshot_fuzz -dict=fuzz/snapshot.dict -max_len=8192 -max_total_time=300 /tmp/snapshot_corpus
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/snapshot_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string broken = lumaro::fuzz::checkSnapshotInvariants(input);
  if (!broken.empty()) {
    std::fprintf(stderr, "snapshot invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
