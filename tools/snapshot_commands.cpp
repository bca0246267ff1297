#include "tools/snapshot_commands.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/store/default_snapshot.h"
#include "core/store/json_text_writer.h"
#include "core/store/snapshot_json.h"
#include "core/store/snapshot_reader.h"
#include "core/store/snapshot_wire.h"

namespace lumaro::tool {

namespace {

constexpr std::string_view USAGE =
    "  snapshot migrate FILE|-       the snapshot as the program reads it (migrated)\n"
    "  snapshot wire FILE|-          the migrated snapshot as it is sent to the service\n"
    "  snapshot default STORE_ID STORE_NAME PLAN_NAME [--demo]\n"
    "                                a new store's snapshot, with the demo catalogue on --demo\n";

// The bytes of an input, mapped rather than copied when it is a regular file:
// a large store is read without a second copy in fresh memory.
class InputText {
 public:
  explicit InputText(std::string_view path) {
    if (path != "-") {
      const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
      struct stat info {};
      if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                              fd, 0);
        if (mapped != MAP_FAILED) {
          mapped_ = mapped;
          size_ = static_cast<std::size_t>(info.st_size);
        }
      }
      if (fd >= 0) ::close(fd);
    }
    if (mapped_ == nullptr) copy_ = readInput(path);
  }
  ~InputText() {
    if (mapped_ != nullptr) ::munmap(mapped_, size_);
  }
  InputText(const InputText&) = delete;
  InputText& operator=(const InputText&) = delete;

  std::string_view text() const {
    return mapped_ != nullptr ? std::string_view(static_cast<const char*>(mapped_), size_) : std::string_view(copy_);
  }

 private:
  void* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string copy_;
};

store::StoreSnapshot readSnapshot(std::string_view path, const ToolContext& context) {
  const InputText input(path);
  auto snapshot = store::readSnapshotText(input.text(), context.nowMs);
  if (!snapshot) throw ToolError(std::string(store::INVALID_SNAPSHOT_MESSAGE));
  return std::move(*snapshot);
}

// Compact JSON and a newline on stdout, handed on in pieces from one buffer.
template <class Write>
void printStreamed(Write write) {
  std::string buffer;
  buffer.reserve(std::size_t{1} << 20);
  store::JsonTextWriter out(buffer, [](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), stdout); });
  write(out);
  buffer += '\n';
  out.finish();
  if (std::fflush(stdout) != 0) throw ToolError("Impossibile scrivere su stdout");
}

int runSnapshot(Arguments args, const ToolContext& context) {
  const std::string_view command = args.empty() ? std::string_view{} : args.front();
  if (command == "migrate") {
    expectArgumentCount(args, 2, "snapshot migrate FILE|-");
    const auto snapshot = readSnapshot(args[1], context);
    printStreamed([&](store::JsonTextWriter& out) { store::writeSnapshotText(snapshot, out); });
    return 0;
  }
  if (command == "wire") {
    expectArgumentCount(args, 2, "snapshot wire FILE|-");
    const auto wire = store::snapshotForApiWire(readSnapshot(args[1], context));
    printStreamed([&](store::JsonTextWriter& out) { out.value(wire); });
    return 0;
  }
  if (command == "default") {
    const bool demo = args.size() == 5 && args[4] == "--demo";
    if (!demo) expectArgumentCount(args, 4, "snapshot default STORE_ID STORE_NAME PLAN_NAME [--demo]");
    const auto snapshot =
        store::createDefaultSnapshot(args[1], args[2], args[3], {.loadDemoData = demo}, context.nowMs);
    printStreamed([&](store::JsonTextWriter& out) { store::writeSnapshotText(snapshot, out); });
    return 0;
  }
  throw ToolError("usage:\n" + std::string(USAGE.substr(0, USAGE.size() - 1)));
}

}  // namespace

// Constant-initialised, so main's table may copy it during static initialisation.
constinit const CommandFamily SNAPSHOT_COMMANDS{"snapshot", USAGE, runSnapshot};

}  // namespace lumaro::tool
