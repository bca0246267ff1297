// Cost of answering one request for a built-in file (path resolution and headers).
#include <benchmark/benchmark.h>

#include <set>
#include <string>

#include "core/protocol/served_files.h"

namespace {

// Times path resolution and header building together for two paths: a store route that is not in
// the table, and a font that is. The set's transparent comparison lets the lookup take a
// string_view without building a string each time.
const std::set<std::string, std::less<>> TABLE{"/index.qml", "/favicon.svg", "/desktop/latest.json",
                                               "/assets/fonts/Roboto-Regular.ttf"};

void resolveAndHeaders(benchmark::State& state, const char* path) {
  for (auto _ : state) {
    auto served = lumaro::protocol::resolveServedPath(path, [](std::string_view p) { return TABLE.contains(p); });
    benchmark::DoNotOptimize(lumaro::protocol::responseHeadersForPath(served));
  }
}

BENCHMARK_CAPTURE(resolveAndHeaders, route, "/store/0b5f2c1e-7a34-4d0e-9a51-3f2e8d7c6b5a");
BENCHMARK_CAPTURE(resolveAndHeaders, font, "/assets/fonts/Roboto-Regular.ttf");

}  // namespace
