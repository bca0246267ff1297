// libFuzzer harness for the store event-stream parser.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/store_events_invariants.h"

// libFuzzer reports a crash and keeps the input when the process aborts, so the broken invariant
// is printed first; 0 means the input passed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken =
      lumaro::fuzz::checkStoreEventInvariants({reinterpret_cast<const char*>(data), size});
  if (!broken.empty()) {
    std::fprintf(stderr, "store event invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
