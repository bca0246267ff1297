// Finding a store's labels in a snapshot, as the tests check them.
#pragma once

#include <string_view>

#include "core/store/snapshot.h"

namespace lumaro::testing {

inline const store::EslTag* tagWithId(const store::StoreSnapshot& snapshot, std::string_view id) {
  for (const auto& tag : *snapshot.eslTags) {
    if (tag.id && std::string_view(*tag.id) == id) return &tag;
  }
  return nullptr;
}

inline const store::EslTag* tagWithCode(const store::StoreSnapshot& snapshot, std::string_view code) {
  for (const auto& tag : *snapshot.eslTags) {
    if (tag.eslCode && std::string_view(*tag.eslCode) == code) return &tag;
  }
  return nullptr;
}

}  // namespace lumaro::testing
