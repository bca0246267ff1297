/*
 * Joins the prefix and the id as given, without checking either.
 */
#include "core/store/store_key.h"

namespace lumaro::store {

std::string storeKey(std::string_view storeId) {
  std::string key(STORE_KEY_PREFIX);
  key += storeId;
  return key;
}

}  // namespace lumaro::store
