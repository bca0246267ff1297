// The product list's rows on a generated store of ../shared/peers (gen/gen.py):
// the row texts prepared once per snapshot (ListProducts), then the rows of a
// fixed set of filters: searches for a common word, a rare EAN fragment, a
// department, an accented word and a word no product has, and the Ultimi
// cambi mode with no search. The local calendar is the process's time zone
// (run_list_peers.sh sets Europe/Rome for both sides). Two ways to run it:
//
//   bench_product_list run SNAPSHOT        one whole process, like peers/js_product_list.js:
//                                          read and parse, the texts, then the filters
//                                          (PASSES times; the median pass is "match"), wall
//                                          and processor time;
//                                          prints the times and, per filter, the row count
//                                          and a hash of the rows' product ids
//   bench_product_list [benchmark options] the steps alone, repeated (Google Benchmark), on
//                                          LUMARO_BENCH_DATA/snapshot-LUMARO_BENCH_SIZE.json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace/product_list.h"

#include "generated_store.h"

namespace {

using namespace lumaro;
using store::StoreSnapshot;

using bench::localTime;
using bench::NOW_MS;
using bench::readSnapshotFile;
// Filter passes in one process: the first one pays for cold caches (and the
// peer's compiler), the median one is what a user typing meets.
constexpr int PASSES = 7;

struct Query {
  const char* name;
  const char* search;
  bool ultimiCambi;
};
// Kept the same as QUERIES in peers/js_product_list.js.
constexpr std::array<Query, 6> QUERIES{{
    {"common", "integrale", false},
    {"ean", "5918095", false},
    {"reparto", " Pescheria ", false},
    {"accented", "BONTÀ", false},
    {"nonsense", "zqxwv", false},
    {"ultimi", "", true},
}};

workspace::ListFilter filterOf(const Query& query) {
  workspace::ListFilter filter;
  filter.search = query.search;
  filter.ultimiCambiMode = query.ultimiCambi;
  return filter;
}

// FNV-1a (32 bits) over the rows' product ids, each followed by '\n': the
// peer computes the same over the same bytes.
std::uint32_t idsHash(const workspace::ListProducts& products, const std::vector<std::uint32_t>& rows) {
  std::uint32_t hash = 2166136261U;
  const auto add = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619U;
  };
  for (const std::uint32_t row : rows) {
    for (const char c : products.entries()[row].product->id) add(static_cast<unsigned char>(c));
    add('\n');
  }
  return hash;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// This process's processor time: on a shared machine a step's wall time also
// holds the time others' processes held the cores.
double cpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

int runOnce(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const auto snapshot = readSnapshotFile(path);
  if (!snapshot) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const double readParse = msSince(start);

  auto at = std::chrono::steady_clock::now();
  const double textsCpuStart = cpuMs();
  const workspace::ListProducts products(*snapshot);
  const double textsMs = msSince(at);
  const double textsCpuMs = cpuMs() - textsCpuStart;

  const workspace::UltimiCambiWindow window(NOW_MS, localTime);
  const auto* queue = snapshot->enqueuedPrices.get();
  std::array<std::vector<std::uint32_t>, QUERIES.size()> rows;
  std::array<std::vector<double>, QUERIES.size()> queryMs;
  std::vector<double> passMs;
  std::vector<double> passCpuMs;
  for (int pass = 0; pass < PASSES; ++pass) {
    const auto passStart = std::chrono::steady_clock::now();
    const double passCpuStart = cpuMs();
    for (std::size_t q = 0; q < QUERIES.size(); ++q) {
      at = std::chrono::steady_clock::now();
      rows[q] = workspace::visibleRows(products, queue, filterOf(QUERIES[q]), window);
      queryMs[q].push_back(msSince(at));
    }
    passMs.push_back(msSince(passStart));
    passCpuMs.push_back(cpuMs() - passCpuStart);
  }

  std::string perQuery;
  std::string check;
  for (std::size_t q = 0; q < QUERIES.size(); ++q) {
    char field[96];
    std::snprintf(field, sizeof field, "%s\"%s\":%.2f", q == 0 ? "" : ",", QUERIES[q].name, median(queryMs[q]));
    perQuery += field;
    std::snprintf(field, sizeof field, "%s\"%s\":\"%zu/%08x\"", q == 0 ? "" : ",", QUERIES[q].name, rows[q].size(),
                  idsHash(products, rows[q]));
    check += field;
  }
  std::printf(
      "{\"peer\":\"lumaro-list\",\"ms\":{\"readParse\":%.1f,\"texts\":%.1f,\"match\":%.2f,\"firstMatch\":%.2f,"
      "\"textsCpu\":%.1f,\"matchCpu\":%.2f},"
      "\"queryMs\":{%s},\"check\":{\"products\":\"%zu\",%s}}\n",
      readParse, textsMs, median(passMs), passMs.front(), textsCpuMs, median(passCpuMs), perQuery.c_str(), products.size(), check.c_str());
  return 0;
}

// ---- repeated steps ----

const StoreSnapshot* benchStore() {
  static const std::optional<StoreSnapshot> loaded = [] {
    const char* dir = std::getenv("LUMARO_BENCH_DATA");
    const char* size = std::getenv("LUMARO_BENCH_SIZE");
    return readSnapshotFile(std::string(dir != nullptr ? dir : "data") + "/snapshot-" +
                            (size != nullptr ? size : "100k") + ".json");
  }();
  return loaded ? &*loaded : nullptr;
}

void BM_RowTexts(benchmark::State& state) {
  if (benchStore() == nullptr) return state.SkipWithError("data missing: set LUMARO_BENCH_DATA to gen.py's folder");
  for (auto _ : state) benchmark::DoNotOptimize(workspace::ListProducts(*benchStore()));
}

void BM_VisibleRows(benchmark::State& state) {
  if (benchStore() == nullptr) return state.SkipWithError("data missing: set LUMARO_BENCH_DATA to gen.py's folder");
  static const workspace::ListProducts products(*benchStore());
  const Query& query = QUERIES[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(query.name);
  const auto filter = filterOf(query);
  for (auto _ : state) {
    const workspace::UltimiCambiWindow window(NOW_MS, localTime);
    benchmark::DoNotOptimize(workspace::visibleRows(products, benchStore()->enqueuedPrices.get(), filter, window));
  }
}

BENCHMARK(BM_RowTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisibleRows)->DenseRange(0, QUERIES.size() - 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "run") return runOnce(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
