// What the workspace benchmarks share: the generated store read from its
// file, at the fixed time its dates are relative to, and the process's own
// local calendar (both programs and their peers run under TZ=Europe/Rome).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "core/store/snapshot.h"
#include "core/store/snapshot_reader.h"
#include "core/workspace/local_calendar.h"

namespace lumaro::bench {

// 2025-03-12 12:00 UTC: the generator's "now".
inline constexpr std::int64_t NOW_MS = 1'741'780'800'000;

inline workspace::LocalDateTime localTime(std::int64_t epochMs) {
  const std::time_t seconds = static_cast<std::time_t>(epochMs / 1000 - (epochMs % 1000 < 0 ? 1 : 0));
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

inline std::optional<store::StoreSnapshot> readSnapshotFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char chunk[1 << 16];
  for (std::size_t read; (read = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, read);
  std::fclose(file);
  return store::readSnapshotText(text, NOW_MS);
}

}  // namespace lumaro::bench
