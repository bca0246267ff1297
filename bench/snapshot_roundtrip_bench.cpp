// Reading, migrating and writing a store snapshot, in process. The snapshot
// file comes from the command line or LUMARO_BENCH_SNAPSHOT (for example
// peers/data/snapshot-50k.json, made by peers/gen/gen.py):
//
//   bench_snapshot_roundtrip [benchmark options] FILE
//
// The whole-process figure that is compared with the peers is
// `lumaro-tool snapshot migrate FILE`; see run_snapshot_peers.sh.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <variant>

#include "core/protocol/json_input.h"
#include "core/store/json_text_writer.h"
#include "core/store/migrate_snapshot.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"

namespace {

using namespace lumaro::store;

constexpr std::int64_t NOW_MS = 1'767'225'600'000;

std::string& snapshotText() {
  static std::string text;
  return text;
}

std::int64_t productCount(const StoreSnapshot& snapshot) {
  std::int64_t count = 0;
  for (const auto& [repartoId, list] : *snapshot.productsByReparto) count += static_cast<std::int64_t>(list->size());
  return count;
}

// Text → migrated snapshot, items streamed.
void BM_ReadSnapshot(benchmark::State& state) {
  std::int64_t products = 0;
  for (auto _ : state) {
    auto snapshot = readSnapshotText(snapshotText(), NOW_MS);
    if (!snapshot) {
      state.SkipWithError("not a snapshot");
      return;
    }
    products = productCount(*snapshot);
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(snapshotText().size()));
  state.counters["products"] = static_cast<double>(products);
}

// The same through a whole JSON tree: what a caller with a parsed value pays.
void BM_ParseTreeAndMigrate(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = lumaro::protocol::parseJsonLimited(snapshotText());
    auto* value = std::get_if<boost::json::value>(&parsed);
    if (value == nullptr) {
      state.SkipWithError("not JSON");
      return;
    }
    auto snapshot = migrateSnapshot(*value, NOW_MS);
    benchmark::DoNotOptimize(snapshot);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(snapshotText().size()));
}

// Snapshot → text, in pieces from one reused buffer.
void BM_WriteSnapshot(benchmark::State& state) {
  const auto snapshot = readSnapshotText(snapshotText(), NOW_MS);
  if (!snapshot) {
    state.SkipWithError("not a snapshot");
    return;
  }
  std::string buffer;
  buffer.reserve(std::size_t{1} << 20);
  std::size_t written = 0;
  for (auto _ : state) {
    written = 0;
    JsonTextWriter out(buffer, [&](std::string_view piece) { written += piece.size(); });
    writeSnapshotText(*snapshot, out);
    out.finish();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(written));
}

// Read and write again: the work of `lumaro-tool snapshot migrate` without the process around it.
void BM_RoundTrip(benchmark::State& state) {
  std::string buffer;
  buffer.reserve(std::size_t{1} << 20);
  for (auto _ : state) {
    auto snapshot = readSnapshotText(snapshotText(), NOW_MS);
    if (!snapshot) {
      state.SkipWithError("not a snapshot");
      return;
    }
    JsonTextWriter out(buffer, [](std::string_view piece) { benchmark::DoNotOptimize(piece.data()); });
    writeSnapshotText(*snapshot, out);
    out.finish();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(snapshotText().size()));
}

BENCHMARK(BM_ReadSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseTreeAndMigrate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* path = argc > 1 ? argv[1] : std::getenv("LUMARO_BENCH_SNAPSHOT");
  if (path == nullptr) {
    std::cerr << "usage: " << argv[0] << " [benchmark options] SNAPSHOT_FILE (or LUMARO_BENCH_SNAPSHOT)\n";
    return 2;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << path << '\n';
    return 2;
  }
  snapshotText().assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
