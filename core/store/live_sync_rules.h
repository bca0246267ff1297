// The rules that keep an open store in step with other operators: when a
// revision is newer, when local work counts as unsaved, how long to wait
// before reconnecting the event stream, and what the notice says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/protocol/store_events.h"
#include "core/store/snapshot.h"

namespace lumaro::store {

enum class SaveStatus { idle, dirty, saving, saved, error };

// "idle", "dirty", "saving", "saved" or "error".
std::string_view saveStatusText(SaveStatus status);

// True when local is none or empty; when both are integer texts, true when
// remote is the greater number (any number of digits); otherwise true when
// the two texts differ.
bool isRemoteRevisionNewer(std::string_view remote, const std::optional<std::string>& local);

// What of the provider's state tells whether local edits wait to be saved.
struct LocalSaveState {
  bool hasPendingSave = false;
  bool saveTimerRunning = false;
  SaveStatus status = SaveStatus::idle;
};

// A pending save, a running save timer, or the state "dirty" or "saving".
// "error" alone does not count: the failed snapshot is retried by the next flush.
bool isLocalDirty(const LocalSaveState& state);

// The wait before reconnecting after `failuresBefore` consecutive failures:
// 800 ms doubling up to 25.6 s.
std::int64_t reconnectDelayMs(int failuresBefore);

// The notice shown after reloading for another device's change.
std::string toastMessageFor(const protocol::StoreLiveEvent& event, const StoreSnapshot& snapshot);

}  // namespace lumaro::store
