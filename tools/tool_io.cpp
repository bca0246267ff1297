/*
 * Brings input bytes into the tool and sends JSON out. A regular file is mapped where possible,
 * and whatever can't be mapped goes through the copying reader, which also handles standard input
 * and raises the error for a file that won't open. JSON input uses the copying reader directly and
 * then the limited parser.
 */
#include "tools/tool_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/store/json_text_writer.h"
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "core/protocol/json_input.h"

namespace lumaro::tool {

std::string readInput(std::string_view path) {
  if (path == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    return buffer.str();
  }
  std::ifstream file{std::string(path), std::ios::binary};
  if (!file) throw ToolError("Impossibile leggere il file: " + std::string(path));
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

InputBytes::InputBytes(std::string_view path) {
  if (path != "-") {
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // mmap refuses a length of zero, and a pipe has no fixed size to map, so both are left to the
    // copy below.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* mapped =
          ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (mapped != MAP_FAILED) {
        mapped_ = mapped;
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    // A mapping stays valid after its descriptor is closed, so only the address and size are kept.
    if (fd >= 0) ::close(fd);
  }
  // A failed open, fstat or mmap isn't reported above; readInput tries again and throws if the
  // file can't be opened.
  if (mapped_ == nullptr) copy_ = readInput(path);
}

InputBytes::~InputBytes() {
  if (mapped_ != nullptr) ::munmap(mapped_, size_);
}

// The view is valid only as long as this object lives, since the destructor unmaps the memory.
std::string_view InputBytes::bytes() const {
  return mapped_ != nullptr ? std::string_view(static_cast<const char*>(mapped_), size_) : std::string_view(copy_);
}

boost::json::value readJsonInput(std::string_view path, std::string_view invalidMessage) {
  auto parsed = protocol::parseJsonLimited(readInput(path));
  if (auto* value = std::get_if<boost::json::value>(&parsed)) return std::move(*value);
  throw ToolError(std::string(invalidMessage));
}

void printJson(const boost::json::value& value) { std::cout << store::jsonText(value) << '\n'; }

// The count includes the command word, so plan sample expects 1 and plan check FILE expects 2.
void expectArgumentCount(Arguments args, std::size_t count, std::string_view usage) {
  if (args.size() != count) throw ToolError("usage: lumaro-tool " + std::string(usage));
}

}  // namespace lumaro::tool
