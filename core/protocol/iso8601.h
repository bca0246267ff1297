// ISO-8601 times as the store data writes them: UTC with milliseconds,
// "2026-12-15T11:45:06.123Z".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::protocol {

// Milliseconds since the Unix epoch → "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string formatIso8601(std::int64_t epochMs);

// Reads "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.fff]]" with "Z", "+HH:MM" or
// "-HH:MM" (no zone means UTC); none when the text is not such a time.
std::optional<std::int64_t> parseIso8601(std::string_view text);

}  // namespace lumaro::protocol
