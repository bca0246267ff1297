#include "tools/tool_io.h"

#include <boost/json/serialize.hpp>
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

boost::json::value readJsonInput(std::string_view path, std::string_view invalidMessage) {
  auto parsed = protocol::parseJsonLimited(readInput(path));
  if (auto* value = std::get_if<boost::json::value>(&parsed)) return std::move(*value);
  throw ToolError(std::string(invalidMessage));
}

void printJson(const boost::json::value& value) { std::cout << boost::json::serialize(value) << '\n'; }

void expectArgumentCount(Arguments args, std::size_t count, std::string_view usage) {
  if (args.size() != count) throw ToolError("usage: lumaro-tool " + std::string(usage));
}

}  // namespace lumaro::tool
