// libFuzzer harness for the price parser: any bytes, checked against the
// invariants in price_invariants.h.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/price_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string broken = lumaro::fuzz::checkPriceInvariants(input);
  if (!broken.empty()) {
    std::fprintf(stderr, "price invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
