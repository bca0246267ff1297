// Failures of reading an import file. The message is the Italian text the
// import dialogs show unchanged.
#pragma once

#include <stdexcept>
#include <string_view>

namespace lumaro::import {

inline constexpr std::string_view UNSUPPORTED_FORMAT_MESSAGE = "Formato non supportato";
inline constexpr std::string_view UNREADABLE_FILE_MESSAGE = "Impossibile leggere il file";

struct ImportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The file is neither a CSV nor an XLSX file.
[[noreturn]] void throwUnsupportedFormat();

// The file cannot be read: not a workbook, damaged, or beyond the reader's limits.
[[noreturn]] void throwUnreadableFile();

}  // namespace lumaro::import
