// The keys under which EANs are compared.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::import {

// Trimmed and lower-cased: the key of the catalogue and of the product import.
std::string normalizeEan(std::string_view ean);

// The key a price list is matched by, forgiving what spreadsheets do to
// barcodes: trimmed; one leading and one trailing quote (' or ") removed;
// scientific notation ("8.00123456789E+12") read as the rounded integer's
// digits; otherwise only the digits; normalizeEan when no digit is left.
std::string normalizeEanForMatch(std::string_view text);

}  // namespace lumaro::import
