// One catalogue file read and mapped as the product import does it, timed as a
// whole process against the peers by run_import_peers.sh. Prints its phase
// times and a check line, as the peers do.
//
//   bench_import_file catalogue-100k.csv|.xlsx
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "core/import/apply_column_mapping.h"
#include "core/import/column_mapping.h"
#include "core/import/load_import_table.h"

namespace {

// Three phases run in order, each with its own start time: mapping the file into memory, parsing
// it into a table, and turning the table's columns into products. The view of the mapped bytes
// serves the parsing alone; the later steps work from the table, so the mapping can go before they
// start. A successful run prints one JSON line on standard output, and every failure gives a
// non-zero exit code.
double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumaro::import;
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_import_file FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  const auto t0 = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // An empty file is refused here because mmap fails on a length of zero.
  if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // MAP_POPULATE loads the pages during the call, so disk reading counts in "read" and not in
  // "table". The mapping stays valid after its descriptor is closed.
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return 1;
  const std::string_view bytes(static_cast<const char*>(mapped), size);
  const double readMs = msSince(t0);

  try {
    const auto t1 = std::chrono::steady_clock::now();
    const auto slash = path.rfind('/');
    // Passes the bare file name: "/data/a.csv" has its last slash at 5, so the name starts at 6;
    // with no slash it starts at 0.
    const ImportTable table =
        loadImportTable({std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1), {}}, bytes);
    // The file is not needed once read, as in the import dialog.
    ::munmap(mapped, size);
    // Cleared so that the check at the end of main does not unmap the same range twice.
    mapped = nullptr;
    const double tableMs = msSince(t1);
    const auto t2 = std::chrono::steady_clock::now();
    const auto mapping = buildColumnMapping(table.headers());
    const ApplyMappingResult result = applyColumnMapping(table, mapping);
    const double mapMs = msSince(t2);
    std::size_t nameChars = 0;
    ProductImportRow product;
    for (std::size_t i = 0; i < result.products.size(); ++i) {
      // One row object is reused for all products; this check loop runs after mapMs is taken, so
      // it is not timed.
      result.products.copyTo(i, product);
      nameChars += product.name.size();
    }
    std::printf(
        "{\"peer\":\"lumaro\",\"ms\":{\"read\":%.1f,\"table\":%.1f,\"map\":%.1f},"
        "\"check\":{\"rows\":%zu,\"products\":%zu,\"invalid\":%zu,\"duplicates\":%zu,\"nameBytes\":%zu}}\n",
        readMs, tableMs, mapMs, table.rowCount() + 1, result.products.size(), result.invalidCount,
        result.duplicateCount, nameChars);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  if (mapped) ::munmap(mapped, size);
  return 0;
}
