// The open store's save, conflict and revision machine, as a reducer: the
// session's state and one event give the next state and the effects that the
// program must run (send a save with a revision, send a batch, fetch the
// store, start or stop the save timer, tell the account, write the log, fail
// the action that waits). Nothing here waits, reads a clock or does I/O:
// the program runs each effect and feeds its outcome back as an event.
//
// The two roads to the service:
//   - local edits (Edited) stay pending and are saved whole once the save
//     timer fires (SaveTimerFired → FlushQuietly → FlushRequested →
//     SaveTurn → SendSave → SaveAccepted / SaveRefused / SaveFailed);
//   - actions go at once as a batch (BatchSending → SendBatch →
//     BatchAccepted / BatchFailed), after any unsaved edit is flushed.
// Every write carries the last revision received. A refused save (another
// client changed the store) becomes the conflict, and nothing more is sent
// until the user re-applies (ReapplyStarted → FetchStore → ReapplyFetched →
// SendSave → ReapplySaved) or discards (DiscardStarted → FetchStore →
// DiscardFetched) their edits.
//
// Edits made while a save or batch is in flight stay pending on top of what
// the service accepted and are saved after it, with its revision. A recorded
// conflict is unsaved work: no reload replaces it, a flush fails with it, and
// it stays recorded until a re-applied save is accepted or the user discards.
// A copy fetched from the service (a reload after another client's change, a
// catch-up after the event stream reconnects, a resync) is merged under any
// local work that is still unsaved when it arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/store/live_sync_rules.h"
#include "core/store/log_line.h"
#include "core/store/snapshot.h"
#include "core/store/store_ops.h"

namespace lumaro::store {

// What the conflict dialog is doing.
enum class ConflictAction { none, reapply, discard };

struct SessionConflict {
  StoreSnapshot local;  // the refused snapshot
  std::string message;  // the service's words
};

struct SessionState {
  bool canPersist = false;  // false keeps every edit local
  int saveDebounceMs = 400;
  std::optional<StoreSnapshot> snapshot;    // what the user sees
  std::optional<StoreSnapshot> serverBase;  // the service's copy at `revision`
  std::optional<StoreSnapshot> pendingSave;
  std::optional<StoreSnapshot> sending;  // the save in flight
  std::optional<std::string> revision;
  std::optional<SessionConflict> conflict;
  ConflictAction conflictAction = ConflictAction::none;
  SaveStatus saveStatus = SaveStatus::idle;
  std::string lastSavedAt;  // ISO-8601
  bool saveScheduled = false;
  bool unsavedForgotten = false;
  std::uint64_t snapshotVersion = 0;  // counts every replacement of `snapshot`
};

SessionState initialSession(bool canPersist, int saveDebounceMs);

// Unsaved local work as the live synchronisation sees it, a recorded conflict included.
bool hasUnsavedEdits(const SessionState& state);
// Whether a batch must wait for a flush of unsaved edits first.
bool needsFlushBeforeBatch(const SessionState& state);

// The plan as the program shows it: normalised, and an outdated seed replaced
// by the sample plan. Returns whether the stored plan was replaced.
bool replaceOutdatedSeedPlan(StoreSnapshot& snapshot);

// ---- events ----
namespace session {

using LocalEdit = std::function<StoreSnapshot(const StoreSnapshot&)>;

struct LoadStarted {};
struct Loaded {  // the store as loaded (and saved again when its plan was replaced)
  StoreSnapshot snapshot;
  std::optional<std::string> revision;
};
struct Edited {
  StoreSnapshot next;
};
struct EditsForgotten {};
struct SaveTimerFired {};
struct Reconnected {};
struct FlushRequested {};
struct SaveTurn {};  // the save gate is held
struct SaveAccepted {
  StoreSnapshot saved;
  std::optional<std::string> revision;
  std::int64_t nowMs;
};
struct SaveRefused {
  std::string message;
};
struct SaveFailed {
  std::string message;
};
struct BatchRequested {
  bool empty = false;
};
struct BatchTurn {};  // unsaved edits were flushed; the gate is not yet held
struct BatchSending {};
struct BatchAccepted {
  std::vector<StoreOp> ops;
  std::optional<std::string> revision;
  std::int64_t nowMs;
};
struct BatchFailed {
  std::string message;
  bool rejected;  // the service refused the operations themselves
};
// No operations endpoint: the batch's local effect (or `localEdit`) is saved whole.
struct OpsUnavailable {
  std::vector<StoreOp> ops;
  LocalEdit localEdit;
  std::int64_t nowMs;
};
struct ResyncRequested {};
struct Resynced {
  StoreSnapshot fresh;
  std::optional<std::string> revision;
  std::int64_t nowMs;
};
struct Reloaded {
  StoreSnapshot fresh;
  std::optional<std::string> revision;
  std::int64_t nowMs;
};
struct ReapplyStarted {};
struct ReapplyFetched {
  StoreSnapshot fresh;
  std::optional<std::string> revision;
  std::int64_t nowMs;
};
struct ReapplySaved {
  StoreSnapshot saved;
  std::optional<std::string> revision;
  std::int64_t nowMs;
};
struct ReapplyFailed {
  std::string message;
};
struct DiscardStarted {};
struct DiscardFetched {
  StoreSnapshot fresh;
  std::optional<std::string> revision;
  std::int64_t nowMs;
};
struct DiscardFailed {
  std::string message;
};
struct Closing {};

// ---- effects ----

struct ScheduleSave {
  int delayMs;
};
struct CancelSaveTimer {};
struct FlushQuietly {};  // start a flush whose failure only the save state shows
struct FlushFirst {};    // the waiting action flushes before going on
struct TakeSaveTurn {};  // wait for the save gate, then SaveTurn
struct SendSave {
  StoreSnapshot snapshot;
  std::optional<std::string> revision;
};
struct SendBatch {
  std::optional<std::string> revision;
};
struct AnswerAtOnce {  // an empty batch: nothing is sent
  std::string revision;
};
struct FetchStore {};
struct ReportSaved {};  // the store's name and plan name may have changed
using Log = LogLine;
struct Fail {  // the waiting action fails with these words
  std::string text;
};
struct SaveOnClose {
  StoreSnapshot snapshot;
  std::optional<std::string> revision;
};
struct CatchUp {};  // save what is pending, then fetch the store and merge (a resync)

}  // namespace session

using SessionEvent =
    std::variant<session::LoadStarted, session::Loaded, session::Edited, session::EditsForgotten,
                 session::SaveTimerFired, session::Reconnected, session::FlushRequested, session::SaveTurn,
                 session::SaveAccepted, session::SaveRefused, session::SaveFailed, session::BatchRequested,
                 session::BatchTurn, session::BatchSending, session::BatchAccepted, session::BatchFailed,
                 session::OpsUnavailable, session::ResyncRequested, session::Resynced, session::Reloaded,
                 session::ReapplyStarted, session::ReapplyFetched, session::ReapplySaved,
                 session::ReapplyFailed, session::DiscardStarted, session::DiscardFetched,
                 session::DiscardFailed, session::Closing>;

using SessionEffect = std::variant<session::ScheduleSave, session::CancelSaveTimer, session::FlushQuietly,
                                   session::FlushFirst, session::TakeSaveTurn, session::SendSave,
                                   session::SendBatch, session::AnswerAtOnce, session::FetchStore,
                                   session::ReportSaved, session::Log, session::Fail, session::SaveOnClose,
                                   session::CatchUp>;

struct SessionStep {
  SessionState state;
  std::vector<SessionEffect> effects;
};

SessionStep reduceSession(SessionState state, SessionEvent event);

// The first effect of type E in `effects`, or null.
template <typename E>
const E* findEffect(const std::vector<SessionEffect>& effects) {
  for (const auto& effect : effects) {
    if (const auto* found = std::get_if<E>(&effect)) return found;
  }
  return nullptr;
}

}  // namespace lumaro::store
