// The price queue's rules on the generated stores of ../shared/peers
// (gen/gen.py): +10 % on every product, "Invia alla coda" of the resulting
// set (the plan, then the batch applied to the store as the store data does
// once the service accepts it), and the Ultimi cambi count and departments.
// The local calendar is the process's time zone (run_queue_peers.sh sets
// Europe/Rome for both sides). Two ways to run it:
//
//   bench_price_queue run SNAPSHOT        one whole process, like peers/js_price_queue.js:
//                                         read and parse, then the three steps; prints
//                                         their times and the check figures of the peer
//   bench_price_queue [benchmark options] the steps alone, repeated (Google Benchmark), on
//                                         LUMARO_BENCH_DATA/snapshot-LUMARO_BENCH_SIZE.json
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/apply_ops.h"
#include "core/workspace/price_queue.h"

#include "generated_store.h"

namespace {

using namespace lumaro;
using store::StoreSnapshot;

using bench::localTime;
using bench::NOW_MS;
using bench::readSnapshotFile;
constexpr double PERCENT = 10;

// The selection of "every product": their ids in the store's order.
std::vector<std::string> everyProductId(const StoreSnapshot& snapshot) {
  std::vector<std::string> ids;
  for (const auto& [key, list] : *snapshot.productsByReparto) {
    for (const auto& product : *list) ids.push_back(product->id);
  }
  return ids;
}

workspace::QueueContext context() { return workspace::QueueContext{NOW_MS, localTime, ""}; }

// Step (b): the plan, the batch applied locally, the list edits of the sent products dropped.
struct Sent {
  StoreSnapshot snapshot;
  workspace::PriceEdits edits;
  std::size_t sent = 0;
  std::size_t skipped = 0;
  std::size_t errors = 0;
};
Sent sendList(const StoreSnapshot& snapshot, workspace::PriceEdits edits) {
  auto plan = workspace::planListSend(snapshot, edits, context());
  if (!plan || plan->refusal) return Sent{snapshot, std::move(edits)};
  StoreSnapshot applied = store::applySnapshotOpsLocal(snapshot, plan->ops, NOW_MS);
  auto outcome = workspace::finishListSendAccepted(*plan, std::move(edits));
  return Sent{std::move(applied), std::move(outcome.edits), plan->sentCount, plan->skipped, plan->errors.size()};
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int runOnce(const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  const auto snapshot = readSnapshotFile(path);
  if (!snapshot) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<std::string> ids = everyProductId(*snapshot);
  const double readParse = msSince(start);

  auto at = std::chrono::steady_clock::now();
  auto percent = workspace::applyBulkPricePercent(*snapshot, {}, ids, PERCENT, context());
  const double percentMs = msSince(at);

  at = std::chrono::steady_clock::now();
  Sent sent = sendList(percent.step.snapshot ? *percent.step.snapshot : *snapshot, std::move(percent.step.edits));
  const double sendMs = msSince(at);

  at = std::chrono::steady_clock::now();
  const workspace::UltimiCambiWindow window(NOW_MS, localTime);
  const auto* queue = sent.snapshot.enqueuedPrices.get();
  const std::size_t rows = workspace::countUltimiCambiRows(*sent.snapshot.productsByReparto, queue, window);
  const auto repartos = workspace::repartosWithPendingPriceChange(*sent.snapshot.productsByReparto, queue, window);
  const double ultimiMs = msSince(at);

  std::printf(
      "{\"peer\":\"lumaro-queue\",\"ms\":{\"readParse\":%.1f,\"percent\":%.1f,\"send\":%.1f,\"ultimi\":%.1f},"
      "\"check\":{\"applied\":%zu,\"skippedEnqueued\":%zu,\"sent\":%zu,\"skipped\":%zu,\"errors\":%zu,"
      "\"queue\":%zu,\"listEdits\":%zu,\"rows\":%zu,\"repartos\":%zu}}\n",
      readParse, percentMs, sendMs, ultimiMs, percent.applied, percent.skippedEnqueued, sent.sent, sent.skipped,
      sent.errors, queue != nullptr ? queue->size() : std::size_t{0}, sent.edits.list.size(), rows, repartos.size());
  return 0;
}

// ---- repeated steps ----

const StoreSnapshot* benchStore() {
  static const std::optional<StoreSnapshot> loaded = [] {
    const char* dir = std::getenv("LUMARO_BENCH_DATA");
    const char* size = std::getenv("LUMARO_BENCH_SIZE");
    return readSnapshotFile(std::string(dir != nullptr ? dir : "data") + "/snapshot-" +
                            (size != nullptr ? size : "50k") + ".json");
  }();
  return loaded ? &*loaded : nullptr;
}

// The store after step (a), for the later steps.
const workspace::BulkPercentStep& raisedStore() {
  static const workspace::BulkPercentStep raised =
      workspace::applyBulkPricePercent(*benchStore(), {}, everyProductId(*benchStore()), PERCENT, context());
  return raised;
}

void BM_PercentOnEveryProduct(benchmark::State& state) {
  if (benchStore() == nullptr) return state.SkipWithError("data missing: set LUMARO_BENCH_DATA to gen.py's folder");
  const auto ids = everyProductId(*benchStore());
  for (auto _ : state) benchmark::DoNotOptimize(workspace::applyBulkPricePercent(*benchStore(), {}, ids, PERCENT, context()));
}

void BM_SendTheList(benchmark::State& state) {
  if (benchStore() == nullptr) return state.SkipWithError("data missing: set LUMARO_BENCH_DATA to gen.py's folder");
  const auto& raised = raisedStore();
  for (auto _ : state) benchmark::DoNotOptimize(sendList(*raised.step.snapshot, raised.step.edits));
}

void BM_UltimiCambiCountAndRepartos(benchmark::State& state) {
  if (benchStore() == nullptr) return state.SkipWithError("data missing: set LUMARO_BENCH_DATA to gen.py's folder");
  static const Sent sent = sendList(*raisedStore().step.snapshot, raisedStore().step.edits);
  for (auto _ : state) {
    const workspace::UltimiCambiWindow window(NOW_MS, localTime);
    const auto* queue = sent.snapshot.enqueuedPrices.get();
    benchmark::DoNotOptimize(workspace::countUltimiCambiRows(*sent.snapshot.productsByReparto, queue, window));
    benchmark::DoNotOptimize(workspace::repartosWithPendingPriceChange(*sent.snapshot.productsByReparto, queue, window));
  }
}

BENCHMARK(BM_PercentOnEveryProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendTheList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UltimiCambiCountAndRepartos)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "run") return runOnce(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
