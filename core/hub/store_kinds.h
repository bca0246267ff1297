// The kinds of store the directory knows, with the labels the store form
// lists. The service accepts only these; the program reads any other value
// (or none) as a supermarket, so a store written by another client still opens.
#pragma once

#include <array>
#include <string_view>

namespace lumaro::hub {

struct StoreKindLabel {
  std::string_view kind;
  std::string_view label;
};

// In the order the form lists them.
inline constexpr std::array<StoreKindLabel, 6> STORE_KIND_LABELS{{
    {"market", "Supermercato"},
    {"perfume", "Profumeria"},
    {"pharmacy", "Farmacia"},
    {"baby", "Prenatal"},
    {"fish", "Pescheria"},
    {"toys", "Giocattoli"},
}};

inline constexpr std::string_view DEFAULT_STORE_KIND = "market";

bool isStoreKind(std::string_view value);
// The value when it is a kind, else "market".
std::string_view normalizeStoreKind(std::string_view value);

}  // namespace lumaro::hub
