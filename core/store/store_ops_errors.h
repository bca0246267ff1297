// What a failed batch of store operations means for the user.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace lumaro::store {

inline constexpr std::string_view STORE_OPS_UNAVAILABLE_MESSAGE =
    "Salvataggio non riuscito: endpoint ops non disponibile sul server. Riprova o aggiorna il backend.";
inline constexpr std::string_view STORE_OPS_FAILED_MESSAGE = "Salvataggio non riuscito";

// True when the service has no operations endpoint: an ApiError with status
// 404, or whose trimmed message is the words "not found" (any case, any white
// space or none between them). Every other error is false.
bool isStoreOpsUnavailable(const std::exception& error);

// The text shown for a failed batch: the unavailable-endpoint text, else the
// error's own message when not blank, else "Salvataggio non riuscito".
std::string storeOpsUserMessage(const std::exception& error);

}  // namespace lumaro::store
