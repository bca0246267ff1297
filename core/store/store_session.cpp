#include "core/store/store_session.h"

#include <memory>
#include <utility>

#include "core/plan/normalize_plan.h"
#include "core/plan/plan_status.h"
#include "core/plan/sample_plan.h"
#include "core/protocol/iso8601.h"
#include "core/store/apply_ops.h"
#include "core/store/snapshot_merge.h"

namespace lumaro::store {
namespace {

using namespace session;

constexpr char STORE_UNAVAILABLE[] = "Negozio non disponibile";
constexpr char SAVE_FAILED[] = "Salvataggio negozio non riuscito: ";

// Builds one step: the handlers change `state` and add effects.
struct Reducer {
  SessionState state;
  std::vector<SessionEffect> effects;

  void emit(SessionEffect effect) { effects.push_back(std::move(effect)); }
  void log(LogLevel level, std::string text) { emit(Log{level, std::move(text)}); }

  void setSnapshot(std::optional<StoreSnapshot> snapshot) {
    state.snapshot = std::move(snapshot);
    ++state.snapshotVersion;
  }
  void markSaved(std::string at) {
    state.lastSavedAt = std::move(at);
    state.saveStatus = SaveStatus::saved;
  }
  void scheduleSave() {
    state.saveScheduled = true;
    emit(ScheduleSave{state.saveDebounceMs});
  }
  void cancelSaveTimer() {
    state.saveScheduled = false;
    emit(CancelSaveTimer{});
  }
  void dropPending() {
    cancelSaveTimer();
    state.pendingSave.reset();
  }
  // The service's copy, taken as the user's: nothing local is left to save.
  void takeServiceCopy(StoreSnapshot fresh, std::optional<std::string> revision, std::int64_t nowMs) {
    state.revision = std::move(revision);
    state.serverBase = fresh;
    state.conflict.reset();
    setSnapshot(std::move(fresh));
    markSaved(protocol::formatIso8601(nowMs));
    emit(ReportSaved{});
  }
  // The local copy merged over the service's newer one.
  StoreSnapshot mergedOver(const StoreSnapshot& local, const StoreSnapshot& fresh, std::int64_t nowMs) const {
    return mergeSnapshotAfterConflict(state.serverBase ? &*state.serverBase : nullptr, local, fresh, nowMs)
        .snapshot;
  }
  // The conflict's words as a failed save gives them.
  std::string conflictFailure() const { return SAVE_FAILED + state.conflict->message; }
  // Takes the pending snapshot into flight, unless a conflict holds every save.
  void sendPending() {
    if (!state.pendingSave || state.conflict) return;
    state.sending = std::move(state.pendingSave);
    state.pendingSave.reset();
    state.saveStatus = SaveStatus::saving;
    emit(SendSave{*state.sending, state.revision});
  }

  void on(LoadStarted) { setSnapshot(std::nullopt); }

  void on(Loaded event) {
    state.revision = std::move(event.revision);
    state.conflict.reset();
    state.serverBase = event.snapshot;
    state.pendingSave.reset();
    markSaved(event.snapshot.updatedAt);
    setSnapshot(std::move(event.snapshot));
  }

  void on(Edited event) {
    setSnapshot(event.next);
    if (!state.canPersist) {
      state.saveStatus = SaveStatus::idle;
      return;
    }
    state.pendingSave = std::move(event.next);
    state.saveStatus = SaveStatus::dirty;
    scheduleSave();
  }

  void on(EditsForgotten) {
    dropPending();
    state.unsavedForgotten = true;
  }

  void on(SaveTimerFired) {
    state.saveScheduled = false;
    emit(FlushQuietly{});
  }

  // The event stream is back: what failed meanwhile is saved, and what other
  // clients changed while no event could arrive is fetched and merged.
  void on(Reconnected) {
    if (state.canPersist) emit(CatchUp{});
  }

  // Only what is pending is saved: a failed batch left nothing to save, and
  // saving the shown copy whole would send an unchanged store.
  void on(FlushRequested) {
    cancelSaveTimer();
    if (!state.canPersist) return;
    // A refused save waits for the user's choice in the conflict dialog; a
    // caller that waits for the flush (leaving the store) must not see success.
    if (state.conflict) {
      emit(Fail{conflictFailure()});
      return;
    }
    emit(TakeSaveTurn{});
  }

  void on(SaveTurn) { sendPending(); }

  void on(SaveAccepted event) {
    state.sending.reset();
    state.revision = std::move(event.revision);
    state.serverBase = std::move(event.saved);
    if (state.pendingSave) {
      sendPending();  // edits made while the save was in flight
      return;
    }
    markSaved(protocol::formatIso8601(event.nowMs));
    emit(ReportSaved{});
  }

  void on(SaveRefused event) {
    log(LogLevel::error, "Conflitto di revisione negozio: " + event.message);
    state.conflict = SessionConflict{state.sending.value_or(state.snapshot.value_or(emptySnapshot())),
                                     std::move(event.message)};
    state.sending.reset();
    state.saveStatus = SaveStatus::error;
    emit(Fail{conflictFailure()});
  }

  void on(const SaveFailed& event) {
    if (!state.pendingSave) state.pendingSave = std::move(state.sending);
    state.sending.reset();
    state.saveStatus = SaveStatus::error;
    log(LogLevel::error, SAVE_FAILED + event.message);
    emit(Fail{SAVE_FAILED + event.message});
  }

  void on(BatchRequested event) {
    if (!state.canPersist) {
      emit(Fail{STORE_UNAVAILABLE});
      return;
    }
    if (event.empty) {
      emit(AnswerAtOnce{state.revision.value_or("0")});
      return;
    }
    if (needsFlushBeforeBatch(state)) emit(FlushFirst{});
  }

  // A batch on top of a refused save would be refused too: the dialog decides first.
  void on(BatchTurn) {
    if (state.conflict) emit(Fail{state.conflict->message});
  }

  void on(BatchSending) {
    state.saveStatus = SaveStatus::saving;
    emit(SendBatch{state.revision});
  }

  void on(BatchAccepted event) {
    if (!state.snapshot) {
      emit(Fail{std::string(INVALID_SNAPSHOT_MESSAGE)});
      return;
    }
    auto applied = applySnapshotOpsLocal(*state.snapshot, event.ops, event.nowMs);
    state.revision = std::move(event.revision);
    if (state.pendingSave) {
      // Edits made while the batch was in flight stay pending on top of it.
      state.serverBase = applySnapshotOpsLocal(state.serverBase ? *state.serverBase : *state.snapshot,
                                               event.ops, event.nowMs);
      state.pendingSave = applied;
      setSnapshot(std::move(applied));
      state.saveStatus = SaveStatus::dirty;
      if (!state.saveScheduled) scheduleSave();
      return;
    }
    state.serverBase = applied;
    setSnapshot(std::move(applied));
    markSaved(protocol::formatIso8601(event.nowMs));
  }

  void on(const BatchFailed& event) {
    state.saveStatus = SaveStatus::error;
    log(LogLevel::error, event.rejected ? "Ops rifiutate: " + event.message
                                        : "Ops non riuscite: " +
                                              (event.message.empty() ? "errore sconosciuto" : event.message));
  }

  void on(OpsUnavailable event) {
    const std::string kind = event.ops.empty() ? "ops" : std::string(storeOpKind(event.ops.front()));
    log(LogLevel::info, kind + ": fallback PUT (ops non disponibile)");
    // Nothing loaded, nothing to save the action into: it must not look done.
    if (!state.snapshot) {
      emit(Fail{std::string(INVALID_SNAPSHOT_MESSAGE)});
      return;
    }
    on(Edited{event.localEdit ? event.localEdit(*state.snapshot)
                              : applySnapshotOpsLocal(*state.snapshot, event.ops, event.nowMs)});
    emit(FlushFirst{});
  }

  void on(ResyncRequested) {
    if (state.conflict) {
      state.saveStatus = SaveStatus::error;
      return;
    }
    emit(FetchStore{});
  }

  // The service's copy as it arrives. Whether local work is unsaved is asked
  // now, not when the fetch started: an edit typed meanwhile is merged, never
  // overwritten. A recorded conflict keeps everything: the re-apply fetches
  // its own fresh copy.
  void takeFresh(StoreSnapshot fresh, std::optional<std::string> revision, std::int64_t nowMs) {
    if (state.conflict) return;
    const bool unsaved = state.pendingSave || state.saveScheduled || state.sending;
    StoreSnapshot next = unsaved && state.snapshot ? mergedOver(*state.snapshot, fresh, nowMs) : fresh;
    state.revision = std::move(revision);
    state.serverBase = std::move(fresh);
    setSnapshot(next);
    emit(ReportSaved{});
    if (!unsaved) {
      markSaved(protocol::formatIso8601(nowMs));
      return;
    }
    state.pendingSave = std::move(next);
    state.saveStatus = SaveStatus::dirty;
    if (!state.saveScheduled) emit(FlushQuietly{});
  }

  void on(Resynced event) { takeFresh(std::move(event.fresh), std::move(event.revision), event.nowMs); }

  void on(Reloaded event) { takeFresh(std::move(event.fresh), std::move(event.revision), event.nowMs); }

  void on(ReapplyStarted) {
    if (!state.conflict || state.conflictAction != ConflictAction::none) return;
    state.conflictAction = ConflictAction::reapply;
    state.saveStatus = SaveStatus::saving;
    emit(FetchStore{});
  }

  // The conflict stays recorded, now over the merged copy, until the service
  // accepts the merged save: a refused or failed re-apply loses nothing.
  void on(ReapplyFetched event) {
    // The local copy holds the refused snapshot and any edit made since.
    const StoreSnapshot& local = state.snapshot   ? *state.snapshot
                                 : state.conflict ? state.conflict->local
                                                  : event.fresh;
    auto merged = mergedOver(local, event.fresh, event.nowMs);
    state.revision = std::move(event.revision);
    state.serverBase = std::move(event.fresh);
    setSnapshot(merged);
    if (state.conflict) state.conflict->local = merged;
    dropPending();
    emit(SendSave{std::move(merged), state.revision});
  }

  void on(ReapplySaved event) {
    state.revision = std::move(event.revision);
    state.serverBase = std::move(event.saved);
    state.conflict.reset();
    state.conflictAction = ConflictAction::none;
    emit(ReportSaved{});
    if (state.pendingSave) {  // edited while the merged copy was being saved
      state.saveStatus = SaveStatus::dirty;
      if (!state.saveScheduled) emit(FlushQuietly{});
      return;
    }
    markSaved(protocol::formatIso8601(event.nowMs));
  }

  void on(const ReapplyFailed& event) {
    state.saveStatus = SaveStatus::error;
    log(LogLevel::error, "Riapplicazione modifiche non riuscita: " + event.message);
    state.conflictAction = ConflictAction::none;
  }

  void on(DiscardStarted) {
    if (state.conflictAction != ConflictAction::none) return;
    state.conflictAction = ConflictAction::discard;
    emit(FetchStore{});
  }

  void on(DiscardFetched event) {
    dropPending();
    takeServiceCopy(std::move(event.fresh), std::move(event.revision), event.nowMs);
    state.conflictAction = ConflictAction::none;
  }

  void on(const DiscardFailed& event) {
    log(LogLevel::error, "Ricarica negozio non riuscita: " + event.message);
    state.conflictAction = ConflictAction::none;
  }

  // One last save of pending edits, unless the user chose to forget them. A
  // recorded conflict sends nothing: its revision is stale and the service
  // would refuse it (leaving asks the user first). A save still in flight
  // ends with the session, so its snapshot goes again when nothing newer is
  // pending.
  void on(Closing) {
    cancelSaveTimer();
    if (!state.canPersist || state.unsavedForgotten || state.conflict) return;
    const auto& last = state.pendingSave ? state.pendingSave : state.sending;
    if (last) emit(SaveOnClose{*last, state.revision});
  }
};

}  // namespace

SessionState initialSession(bool canPersist, int saveDebounceMs) {
  SessionState state;
  state.canPersist = canPersist;
  state.saveDebounceMs = saveDebounceMs;
  state.saveStatus = canPersist ? SaveStatus::saved : SaveStatus::idle;
  return state;
}

bool hasUnsavedEdits(const SessionState& state) {
  return state.conflict || isLocalDirty({state.pendingSave.has_value(), state.saveScheduled, state.saveStatus});
}

bool needsFlushBeforeBatch(const SessionState& state) { return state.pendingSave || state.saveScheduled; }

bool replaceOutdatedSeedPlan(StoreSnapshot& snapshot) {
  if (!snapshot.plan) return false;
  auto normalized = plan::normalizePlan(*snapshot.plan);
  const bool replace = plan::shouldReplaceWithSamplePlan(normalized);
  snapshot.plan =
      std::make_shared<const plan::StorePlan>(replace ? plan::createSamplePlan() : std::move(normalized));
  return replace;
}

SessionStep reduceSession(SessionState state, SessionEvent event) {
  Reducer reducer{std::move(state), {}};
  std::visit([&reducer](auto&& e) { reducer.on(std::forward<decltype(e)>(e)); }, std::move(event));
  return {std::move(reducer.state), std::move(reducer.effects)};
}

}  // namespace lumaro::store
