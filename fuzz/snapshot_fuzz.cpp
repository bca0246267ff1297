// libFuzzer harness for reading store snapshots: any bytes, checked against
// the invariants in snapshot_invariants.h. Seed inputs: fuzz/snapshot_corpus/.
//
// Built by the `fuzz` preset (fuzz/CMakeLists.txt); run with -dict=fuzz/snapshot.dict.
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
