#include "core/store/store_ops_errors.h"

#include "core/protocol/api_error.h"
#include "core/store/price.h"

namespace lumaro::store {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// "not", any white space or none, "found"; letters in any case.
bool isNotFoundText(std::string_view text) {
  const auto startsWithWord = [](std::string_view rest, std::string_view word) {
    if (rest.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = rest[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (!startsWithWord(text, "not")) return false;
  std::string_view rest = text.substr(3);
  while (!rest.empty() && isSpace(rest.front())) rest.remove_prefix(1);
  return rest.size() == 5 && startsWithWord(rest, "found");
}

}  // namespace

bool isStoreOpsUnavailable(const std::exception& error) {
  const auto* api = dynamic_cast<const protocol::ApiError*>(&error);
  if (api == nullptr) return false;
  return api->status() == 404 || isNotFoundText(trimWhitespace(api->what()));
}

std::string storeOpsUserMessage(const std::exception& error) {
  if (isStoreOpsUnavailable(error)) return std::string(STORE_OPS_UNAVAILABLE_MESSAGE);
  const std::string_view message = error.what();
  if (!trimWhitespace(message).empty()) return std::string(message);
  return std::string(STORE_OPS_FAILED_MESSAGE);
}

}  // namespace lumaro::store
