// Store operations and the three-way merge on the generated stores of
// ../shared/peers (gen/gen.py). Two ways to run it:
//
//   bench_store_ops apply SNAPSHOT OPS           one whole process, like js_ops.js: read and
//   bench_store_ops merge BASE LOCAL FRESH       parse, then the step; prints its phase times
//                                                and the same check figures as the JS peers
//   bench_store_ops [benchmark options]          the steps alone, repeated (Google Benchmark),
//                                                on the files of LUMARO_BENCH_DATA (default:
//                                                data) for LUMARO_BENCH_SIZE (default: 50k)
//
// run_ops_peers.sh times the first form against the JS peers.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/store/apply_ops.h"
#include "core/store/snapshot_merge.h"
#include "core/store/snapshot_reader.h"
#include "core/store/store_ops.h"

namespace {

using namespace lumaro::store;

// A fixed clock value, handed to reading, applying and merging alike, so repeated runs on the same
// files get the same input.
constexpr std::int64_t NOW_MS = 1'767'225'600'000;

// A file's bytes, mapped.
class Mapped {
 public:
  // Every failure (open, fstat, mmap, or a file of zero bytes) leaves data_ null, which ok()
  // reports. Empty files are turned away before mmap, which refuses a length of 0. MAP_POPULATE
  // brings the pages in up front, so the parse that follows meets fewer page faults.
  explicit Mapped(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > 0) {
      void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (mapped != MAP_FAILED) {
        data_ = mapped;
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    // The mapping outlives the descriptor, so closing it here is right on success and failure
    // alike.
    if (fd >= 0) ::close(fd);
  }
  ~Mapped() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  // A copy would unmap the same range a second time in its destructor.
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  // The view has no terminating zero and is valid only while this object lives.
  std::string_view text() const { return {static_cast<const char*>(data_), size_}; }
  bool ok() const { return data_ != nullptr; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// The mapping ends when this returns, so the snapshot must own its strings and not point into the
// text.
std::optional<StoreSnapshot> readSnapshot(const std::string& path) {
  const Mapped file(path);
  if (!file.ok()) return std::nullopt;
  return readSnapshotText(file.text(), NOW_MS);
}

// The batch of an ops file ({"expectedRevision", "ops"}).
std::optional<std::vector<StoreOp>> readBatch(const std::string& path) {
  const Mapped file(path);
  if (!file.ok()) return std::nullopt;
  auto parsed = parseJsonExact(file.text());
  const auto* value = std::get_if<boost::json::value>(&parsed);
  // The order matters: get_if gives null when the parse ended in an error, as_object() needs an
  // object, and at() below throws on a missing key. The expectedRevision field is not looked at.
  if (value == nullptr || !value->is_object() || !value->as_object().contains("ops")) return std::nullopt;
  auto read = readStoreOps(value->as_object().at("ops"));
  if (!read.ok()) {
    std::fprintf(stderr, "%s\n", read.error.c_str());
    return std::nullopt;
  }
  // A member of a local is not moved implicitly on return; without std::move the whole batch would
  // be copied.
  return std::move(read.ops);
}

// Adds up list lengths, so a product id present under two keys would count twice.
std::size_t productCount(const StoreSnapshot& snapshot) {
  std::size_t count = 0;
  for (const auto& [key, list] : *snapshot.productsByReparto) count += list->size();
  return count;
}

std::size_t boundTagCount(const StoreSnapshot& snapshot) {
  std::size_t count = 0;
  for (const auto& tag : *snapshot.eslTags) count += tag.productId ? 1 : 0;
  return count;
}

// The steady clock never jumps when the system time is adjusted, so a phase cannot come out
// negative.
double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The page faults and system time of a step: on a virtual machine, memory
// first touched in the step may have to come from the host, and that can
// outweigh the step's own work (see README.md).
class StepMemory {
 public:
  // The baseline is taken at construction and json() measures up to its own call, so build the
  // object right before the step.
  StepMemory() { ::getrusage(RUSAGE_SELF, &start_); }
  // ,"stepFaults":n,"stepSysMs":x
  std::string json() const {
    struct rusage now {};
    ::getrusage(RUSAGE_SELF, &now);
    // 2 s and 500000 µs give 2500 ms.
    const auto ms = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    char text[96];
    // ru_minflt holds only faults served without disk input. The text opens with a comma because
    // the callers append it after the "check" object.
    std::snprintf(text, sizeof text, ",\"stepFaults\":%ld,\"stepSysMs\":%.1f",
                  now.ru_minflt - start_.ru_minflt, ms(now.ru_stime) - ms(start_.ru_stime));
    return text;
  }

 private:
  struct rusage start_ {};
};

// Runs the step once in a fresh process, so the cost of first-touched memory is part of the apply
// time. Loading both files counts as readParse.
int runApply(const std::string& snapshotPath, const std::string& opsPath) {
  const auto start = std::chrono::steady_clock::now();
  const auto snapshot = readSnapshot(snapshotPath);
  const auto batch = readBatch(opsPath);
  if (!snapshot || !batch) {
    std::fprintf(stderr, "cannot read %s or %s\n", snapshotPath.c_str(), opsPath.c_str());
    return 1;
  }
  const double readParse = msSince(start);
  // Started after the reading, which keeps the faults of parsing out of the step's figures.
  const StepMemory memory;
  const auto applyStart = std::chrono::steady_clock::now();
  const auto result = applySnapshotOpsLocal(*snapshot, *batch, NOW_MS);
  // Taken before the counting below and while result is still alive, so neither the checks nor
  // freeing the new store is in the time.
  const double apply = msSince(applyStart);
  std::printf(
      "{\"peer\":\"lumaro-ops\",\"ms\":{\"readParse\":%.1f,\"apply\":%.1f},\"check\":{\"ops\":%zu,"
      "\"products\":%zu,\"boundTags\":%zu,\"queue\":%zu}%s}\n",
      readParse, apply, batch->size(), productCount(result), boundTagCount(result),
      result.enqueuedPrices ? result.enqueuedPrices->size() : std::size_t{0}, memory.json().c_str());
  return 0;
}

// Same shape as runApply, with three snapshots loaded one after the other inside readParse.
int runMerge(const std::string& basePath, const std::string& localPath, const std::string& freshPath) {
  const auto start = std::chrono::steady_clock::now();
  const auto base = readSnapshot(basePath);
  const auto local = readSnapshot(localPath);
  const auto fresh = readSnapshot(freshPath);
  if (!base || !local || !fresh) {
    std::fprintf(stderr, "cannot read the three snapshots\n");
    return 1;
  }
  const double readParse = msSince(start);
  const StepMemory memory;
  const auto mergeStart = std::chrono::steady_clock::now();
  // The base goes in as a pointer, the other two by reference; the check above has made sure that
  // all three hold a value.
  const auto merged = mergeSnapshotAfterConflict(&*base, *local, *fresh, NOW_MS);
  const double merge = msSince(mergeStart);
  std::printf(
      "{\"peer\":\"lumaro-merge\",\"ms\":{\"readParse\":%.1f,\"merge\":%.1f},\"check\":{\"products\":%zu,"
      "\"reappliedProducts\":%zu,\"reappliedTags\":%zu,\"localWins\":%zu}%s}\n",
      readParse, merge, productCount(merged.snapshot), merged.report.reappliedProductIds.size(),
      merged.report.reappliedTagIds.size(), merged.report.localWins.size(), memory.json().c_str());
  return 0;
}

// ---- repeated steps ----

// A data file's path; "{k}" in the name stands for the store size (50k, 200k).
std::string dataPath(std::string name) {
  const char* dir = std::getenv("LUMARO_BENCH_DATA");
  const char* size = std::getenv("LUMARO_BENCH_SIZE");
  // Only the first "{k}" is replaced, and 3 is its length: with no size set,
  // "merge-{k}-local.json" becomes "merge-50k-local.json".
  if (const auto at = name.find("{k}"); at != std::string::npos) name.replace(at, 3, size != nullptr ? size : "50k");
  return (std::filesystem::path(dir != nullptr ? dir : "data") / name).string();
}

// Loads each store once and keeps it until the process ends. Map nodes do not move, so pointers
// handed out earlier stay valid when more stores are added. The key is the name before "{k}" is
// filled in, so a later change of the environment has no effect on a loaded store.
const StoreSnapshot* storeOf(const std::string& name) {
  static std::map<std::string, std::optional<StoreSnapshot>> loaded;
  auto [at, inserted] = loaded.try_emplace(name);
  // A failed read is remembered too: the entry stays empty and later calls get null without trying
  // again.
  if (inserted) at->second = readSnapshot(dataPath(name));
  return at->second ? &*at->second : nullptr;
}

// Google Benchmark may call a benchmark function several times while it settles on an iteration
// count. The cached store keeps those calls cheap; the batch is read anew each time, but outside
// the timed loop.
void applyBatch(benchmark::State& state, const char* snapshotName, const char* opsName) {
  const StoreSnapshot* snapshot = storeOf(snapshotName);
  const auto batch = readBatch(dataPath(opsName));
  if (snapshot == nullptr || !batch) {
    state.SkipWithError("data missing: set LUMARO_BENCH_DATA to the folder gen.py wrote");
    return;
  }
  std::size_t products = 0;
  for (auto _ : state) {
    // Each iteration starts from the same const store. Counting the products and destroying result
    // at the end of the body fall inside the timing, unlike in runApply.
    auto result = applySnapshotOpsLocal(*snapshot, *batch, NOW_MS);
    products = productCount(result);
    benchmark::DoNotOptimize(result);
  }
  state.counters["ops"] = static_cast<double>(batch->size());
  state.counters["productsAfter"] = static_cast<double>(products);
}

void BM_DeleteEveryProduct(benchmark::State& state) { applyBatch(state, "snapshot-{k}.json", "ops-delete-{k}.json"); }
void BM_DeleteEveryProductShuffled(benchmark::State& state) {
  applyBatch(state, "snapshot-{k}.json", "ops-delete-{k}-shuffled.json");
}
// The batch name has no "{k}", so the same patches run against whichever store size is chosen.
void BM_PatchPrices5k(benchmark::State& state) { applyBatch(state, "snapshot-{k}.json", "ops-patch-5k.json"); }

void BM_MergeOnePercentEachSide(benchmark::State& state) {
  const StoreSnapshot* base = storeOf("snapshot-{k}.json");
  const StoreSnapshot* local = storeOf("merge-{k}-local.json");
  const StoreSnapshot* fresh = storeOf("merge-{k}-fresh.json");
  if (base == nullptr || local == nullptr || fresh == nullptr) {
    state.SkipWithError("data missing: set LUMARO_BENCH_DATA to the folder gen.py wrote");
    return;
  }
  std::size_t reapplied = 0;
  for (auto _ : state) {
    // As in applyBatch, freeing the merged store is part of each iteration.
    auto merged = mergeSnapshotAfterConflict(base, *local, *fresh, NOW_MS);
    reapplied = merged.report.reappliedProductIds.size();
    benchmark::DoNotOptimize(merged);
  }
  state.counters["reapplied"] = static_cast<double>(reapplied);
}

BENCHMARK(BM_DeleteEveryProduct)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEveryProductShuffled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatchPrices5k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeOnePercentEachSide)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  // The argument count must match exactly. "apply" with one file falls through to the benchmark
  // path, where it is reported as unrecognized and the exit code is 1.
  if (mode == "apply" && argc == 4) return runApply(argv[2], argv[3]);
  if (mode == "merge" && argc == 5) return runMerge(argv[2], argv[3], argv[4]);
  // Initialize removes the flags it knows from argv, so whatever remains for the next check is a
  // mistake.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
