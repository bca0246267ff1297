// Keys of the local settings store that belong to one store. The program
// never writes them; it removes those of the signed-in user's stores at
// sign-out, so that copies left by earlier versions do not survive.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::store {

inline constexpr std::string_view STORE_KEY_PREFIX = "lumaro.store.";

std::string storeKey(std::string_view storeId);

}  // namespace lumaro::store
