// Text compared "ignoring letter case" (department labels, device codes,
// EANs, tag-list codes, column headers): Unicode full case folding, so that
// "ŁÓD-1" and "łód-1", "ΑΒΓ" and "αβγ", "STRASSE" and "straße" are the same.
// Letters are folded, nothing else: accents, composed or decomposed forms and
// spaces stay as written.
#pragma once

#include <string>
#include <string_view>

namespace lumaro::store {

// The folded text. Text that is not valid UTF-8 has only its ASCII letters
// lower-cased.
std::string foldCase(std::string_view text);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace lumaro::store
