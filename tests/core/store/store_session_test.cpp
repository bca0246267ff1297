// The store session's save, conflict and revision machine: stories of events
// told as tables, each step checked by the effects it asks for and the state
// it leaves.
#include "core/store/store_session.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <string>
#include <vector>

#include "core/plan/normalize_plan.h"
#include "core/plan/plan_status.h"
#include "core/plan/sample_plan.h"
#include "core/store/apply_ops.h"
#include "store_fixtures.h"

namespace lumaro::store {
namespace {

using namespace session;
using fixtures::findProduct;
using fixtures::NOW_ISO;
using fixtures::NOW_MS;

// Snapshots told apart by their store name.
StoreSnapshot named(const char* name) {
  // Only the name and the load time differ from an empty snapshot. The "loaded-" text is no real
  // time, so a test can tell a time taken from the store from one made from the clock.
  auto snapshot = emptySnapshot();
  snapshot.storeName = name;
  snapshot.updatedAt = std::string("loaded-") + name;
  return snapshot;
}

// "-" stands for no snapshot at all. A snapshot with an empty name prints as nothing, so the two
// remain distinct in a state text.
std::string nameOf(const std::optional<StoreSnapshot>& snapshot) {
  return snapshot ? snapshot->storeName : "-";
}

// Turns an effect into a short text that the tables can spell out. std::visit needs an overload
// for every alternative, so a new kind of effect does not compile until it has a wording here.
// Save and batch texts carry the revision they are sent with, which is what most stories are
// about.
std::string describe(const SessionEffect& effect) {
  struct {
    std::string operator()(const ScheduleSave& e) { return "schedule " + std::to_string(e.delayMs); }
    std::string operator()(const CancelSaveTimer&) { return "cancel-timer"; }
    std::string operator()(const FlushQuietly&) { return "flush-quietly"; }
    std::string operator()(const FlushFirst&) { return "flush-first"; }
    std::string operator()(const TakeSaveTurn&) { return "take-turn"; }
    std::string operator()(const SendSave& e) {
      // Name and revision, as in "save C@1"; "-" means that no revision is known.
      return "save " + e.snapshot.storeName + "@" + e.revision.value_or("-");
    }
    std::string operator()(const SendBatch& e) { return "batch@" + e.revision.value_or("-"); }
    std::string operator()(const AnswerAtOnce& e) { return "answer@" + e.revision; }
    std::string operator()(const FetchStore&) { return "fetch"; }
    std::string operator()(const ReportSaved&) { return "report"; }
    std::string operator()(const Log& e) {
      // Any level other than info and ok is printed as err.
      const char* level = e.level == LogLevel::info ? "info" : e.level == LogLevel::ok ? "ok" : "err";
      return std::string("log ") + level + " '" + e.text + "'";
    }
    std::string operator()(const Fail& e) { return "fail '" + e.text + "'"; }
    std::string operator()(const CatchUp&) { return "catch-up"; }
    std::string operator()(const SaveOnClose& e) {
      return "close-save " + e.snapshot.storeName + "@" + e.revision.value_or("-");
    }
  } visitor;
  return std::visit(visitor, effect);
}

// Joins the effects in the order they are asked for, so a table row checks the order too:
// "cancel-timer | take-turn" differs from the reverse. No effects give an empty text.
std::string describe(const std::vector<SessionEffect>& effects) {
  std::string out;
  for (const auto& effect : effects) out += (out.empty() ? "" : " | ") + describe(effect);
  return out;
}

// Prints the fields that decide what happens next. The first four parts and the revision are
// always there; timer, action and conflict appear only when set, so a row without them also states
// that they are off.
std::string view(const SessionState& state) {
  // Indexed by the numeric value of ConflictAction, so the order here must follow the order of the
  // enumerators.
  const char* actions[] = {"none", "reapply", "discard"};
  return std::string(saveStatusText(state.saveStatus)) + " shown=" + nameOf(state.snapshot) +
         " base=" + nameOf(state.serverBase) + " pending=" + nameOf(state.pendingSave) +
         " rev=" + state.revision.value_or("-") + (state.saveScheduled ? " timer" : "") +
         (state.conflictAction != ConflictAction::none
              ? std::string(" action=") + actions[static_cast<int>(state.conflictAction)]
              : "") +
         (state.conflict ? " conflict=" + state.conflict->local.storeName + ":" + state.conflict->message
                         : "");
}

// One event, the effects it must ask for and the state it must leave.
struct Step {
  // Steps run in sequence on one session: each event meets the state that the row before it left.
  SessionEvent event;
  // Compared whole, so "" means that the event must ask for nothing.
  std::string effects;
  std::string state;
};

// The sequence starts from store A loaded at revision 1, or from a session that cannot persist
// when canPersist is false.
struct Story {
  const char* what;
  std::vector<Step> steps;
  bool canPersist = true;
};

// 400 is the pause in milliseconds before edits are saved, the number that appears as "schedule
// 400". Without persistence nothing is loaded, so such a session has no base and no revision and
// its state prints "-" for both.
SessionState loadedAt(const char* name, const char* revision, bool canPersist) {
  auto state = initialSession(canPersist, 400);
  if (canPersist) state = reduceSession(std::move(state), Loaded{named(name), revision}).state;
  return state;
}

// Plays the role of the program around the machine: effects are only compared, never carried out,
// and their outcomes arrive as the later events of the table. After a mismatch it goes on from the
// state the machine really reached, so later rows may fail as a consequence; the first failing
// step is the one to look at.
void tell(const Story& story) {
  auto state = loadedAt("A", "1", story.canPersist);
  int index = 0;
  for (const auto& step : story.steps) {
    // The state is moved in and handed back inside the result. Until it is assigned again below,
    // the old variable must not be read.
    auto next = reduceSession(std::move(state), step.event);
    EXPECT_EQ(describe(next.effects), step.effects) << story.what << ", step " << index;
    EXPECT_EQ(view(next.state), step.state) << story.what << ", step " << index;
    state = std::move(next.state);
    ++index;
  }
}

// A std::string, to be compared with the session's optional-like time text.
const std::string SAVED_AT = std::string(NOW_ISO);

// ---- saving local edits --------------------------------------------------------------------------

TEST(StoreSessionTest, LocalEditsAreSavedWholeAfterThePause) {
  // SaveTurn moves the snapshot from pendingSave into the request, so pending is "-" while a save
  // is in flight. A failure puts it back unless a newer edit took its place: B failing after C was
  // typed leaves C pending. An accepted save with C waiting sends C at once with the new revision
  // 2. The timer armed for C stays on; when it fires later, the flush finds nothing pending and
  // SaveTurn asks for nothing. A failed batch never fills pendingSave, so no whole-store save
  // follows it.
  const Story stories[] = {
      {"quick edits make one save of the last snapshot",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {Edited{named("C")}, "schedule 400", "dirty shown=C base=A pending=C rev=1 timer"},
           {SaveTimerFired{}, "flush-quietly", "dirty shown=C base=A pending=C rev=1"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=C base=A pending=C rev=1"},
           {SaveTurn{}, "save C@1", "saving shown=C base=A pending=- rev=1"},
           {SaveAccepted{named("C"), "2", NOW_MS}, "report", "saved shown=C base=C pending=- rev=2"},
       }},
      {"an edit during the save is saved next with the new revision",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=B rev=1"},
           {SaveTurn{}, "save B@1", "saving shown=B base=A pending=- rev=1"},
           {Edited{named("C")}, "schedule 400", "dirty shown=C base=A pending=C rev=1 timer"},
           {SaveAccepted{named("B"), "2", NOW_MS}, "save C@2", "saving shown=C base=B pending=- rev=2 timer"},
           {SaveAccepted{named("C"), "3", NOW_MS}, "report", "saved shown=C base=C pending=- rev=3 timer"},
           {SaveTimerFired{}, "flush-quietly", "saved shown=C base=C pending=- rev=3"},
           {FlushRequested{}, "cancel-timer | take-turn", "saved shown=C base=C pending=- rev=3"},
           {SaveTurn{}, "", "saved shown=C base=C pending=- rev=3"},
       }},
      {"a failed save keeps the snapshot and goes again when the service is back",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=B rev=1"},
           {SaveTurn{}, "save B@1", "saving shown=B base=A pending=- rev=1"},
           {SaveFailed{"Servizio non raggiungibile"},
            "log err 'Salvataggio negozio non riuscito: Servizio non raggiungibile' | "
            "fail 'Salvataggio negozio non riuscito: Servizio non raggiungibile'",
            "error shown=B base=A pending=B rev=1"},
           {Reconnected{}, "catch-up", "error shown=B base=A pending=B rev=1"},
           {FlushRequested{}, "cancel-timer | take-turn", "error shown=B base=A pending=B rev=1"},
           {SaveTurn{}, "save B@1", "saving shown=B base=A pending=- rev=1"},
           {SaveAccepted{named("B"), "2", NOW_MS}, "report", "saved shown=B base=B pending=- rev=2"},
           {Reconnected{}, "catch-up", "saved shown=B base=B pending=- rev=2"},
       }},
      {"a failed save whose snapshot was edited again keeps the newer edit",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=B rev=1"},
           {SaveTurn{}, "save B@1", "saving shown=B base=A pending=- rev=1"},
           {Edited{named("C")}, "schedule 400", "dirty shown=C base=A pending=C rev=1 timer"},
           {SaveFailed{"giù"},
            "log err 'Salvataggio negozio non riuscito: giù' | fail 'Salvataggio negozio non riuscito: giù'",
            "error shown=C base=A pending=C rev=1 timer"},
       }},
      {"a flush sends only what is pending: nothing after the edits were forgotten",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {EditsForgotten{}, "cancel-timer", "dirty shown=B base=A pending=- rev=1"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=- rev=1"},
           {SaveTurn{}, "", "dirty shown=B base=A pending=- rev=1"},
       }},
      {"a failed batch leaves nothing to save: no whole-store save of an unchanged copy follows",
       {
           {BatchSending{}, "batch@1", "saving shown=A base=A pending=- rev=1"},
           {BatchFailed{"giù", false}, "log err 'Ops non riuscite: giù'", "error shown=A base=A pending=- rev=1"},
           {Reconnected{}, "catch-up", "error shown=A base=A pending=- rev=1"},
           {FlushRequested{}, "cancel-timer | take-turn", "error shown=A base=A pending=- rev=1"},
           {SaveTurn{}, "", "error shown=A base=A pending=- rev=1"},
           {BatchRequested{}, "", "error shown=A base=A pending=- rev=1"},
           {ResyncRequested{}, "fetch", "error shown=A base=A pending=- rev=1"},
           {Resynced{named("S"), "4", NOW_MS}, "report", "saved shown=S base=S pending=- rev=4"},
       }},
      {"a store without an id keeps every edit local",
       {
           {Edited{named("B")}, "", "idle shown=B base=- pending=- rev=-"},
           {FlushRequested{}, "cancel-timer", "idle shown=B base=- pending=- rev=-"},
           {BatchRequested{}, "fail 'Negozio non disponibile'", "idle shown=B base=- pending=- rev=-"},
           {Closing{}, "cancel-timer", "idle shown=B base=- pending=- rev=-"},
       },
       false},
  };
  // Each story gets a session of its own, so no story depends on the one before.
  for (const auto& story : stories) tell(story);
}

// lastSavedAt comes from the store's updatedAt on a load, but from the event's clock value when a
// save is accepted. The accepted snapshot carries "loaded-B", which must not be used.
TEST(StoreSessionTest, TheSaveTimeIsTheClocksAndALoadTakesTheStoresOwn) {
  auto state = loadedAt("A", "1", true);
  EXPECT_EQ(state.lastSavedAt, "loaded-A");
  // The steps up to SaveTurn bring the session to a save in flight, the state in which an
  // acceptance normally arrives.
  state = reduceSession(std::move(state), Edited{named("B")}).state;
  state = reduceSession(std::move(state), FlushRequested{}).state;
  state = reduceSession(std::move(state), SaveTurn{}).state;
  state = reduceSession(std::move(state), SaveAccepted{named("B"), "2", NOW_MS}).state;
  EXPECT_EQ(state.lastSavedAt, SAVED_AT);
}

// ---- batches -------------------------------------------------------------------------------------

TEST(StoreSessionTest, BatchesGoAfterUnsavedEditsAndKeepEditsMadeMeanwhile) {
  // Changes the plan text and not the store name, so the names shown in the tables stay put when
  // the batch is applied. That the content does change is checked in the next test.
  const auto rename = fixtures::opsFrom(R"([{"op":"updateStoreInfo","patch":{"storePlan":"Nuovo"}}])");
  // A batch passes through three events. BatchRequested asks for a flush if an edit is pending,
  // BatchTurn is the check once it is the batch's turn, and BatchSending sends with the revision
  // known by then: after B is saved as 2, the batch goes as batch@2. Acceptance raises the
  // revision but leaves a newer edit pending, and arms a timer only if none is running, since
  // otherwise that edit would wait with nothing to start its save. The flag of BatchFailed chooses
  // between "rifiutate" and "non riuscite", and an empty reason becomes "errore sconosciuto".
  const Story stories[] = {
      {"a clean store sends the batch at once",
       {
           {BatchRequested{}, "", "saved shown=A base=A pending=- rev=1"},
           {BatchTurn{}, "", "saved shown=A base=A pending=- rev=1"},
           {BatchSending{}, "batch@1", "saving shown=A base=A pending=- rev=1"},
           {BatchAccepted{rename, "2", NOW_MS}, "", "saved shown=A base=A pending=- rev=2"},
       }},
      {"an edit is flushed first and the batch uses the save's revision",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {BatchRequested{}, "flush-first", "dirty shown=B base=A pending=B rev=1 timer"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=B rev=1"},
           {SaveTurn{}, "save B@1", "saving shown=B base=A pending=- rev=1"},
           {SaveAccepted{named("B"), "2", NOW_MS}, "report", "saved shown=B base=B pending=- rev=2"},
           {BatchTurn{}, "", "saved shown=B base=B pending=- rev=2"},
           {BatchSending{}, "batch@2", "saving shown=B base=B pending=- rev=2"},
           {BatchAccepted{rename, "3", NOW_MS}, "", "saved shown=B base=B pending=- rev=3"},
       }},
      {"an edit made while the batch is in flight stays pending on top of it",
       {
           {BatchSending{}, "batch@1", "saving shown=A base=A pending=- rev=1"},
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {BatchAccepted{rename, "2", NOW_MS}, "", "dirty shown=B base=A pending=B rev=2 timer"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=B rev=2"},
           {SaveTurn{}, "save B@2", "saving shown=B base=A pending=- rev=2"},
       }},
      {"a pending edit whose timer already fired gets a new one",
       {
           {BatchSending{}, "batch@1", "saving shown=A base=A pending=- rev=1"},
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {SaveTimerFired{}, "flush-quietly", "dirty shown=B base=A pending=B rev=1"},
           {BatchAccepted{rename, "2", NOW_MS}, "schedule 400", "dirty shown=B base=A pending=B rev=2 timer"},
       }},
      {"a failed batch is reported by its kind of failure",
       {
           {BatchSending{}, "batch@1", "saving shown=A base=A pending=- rev=1"},
           {BatchFailed{"Prodotto inesistente", true}, "log err 'Ops rifiutate: Prodotto inesistente'",
            "error shown=A base=A pending=- rev=1"},
           {BatchRequested{}, "", "error shown=A base=A pending=- rev=1"},
           {BatchSending{}, "batch@1", "saving shown=A base=A pending=- rev=1"},
           {BatchFailed{"", false}, "log err 'Ops non riuscite: errore sconosciuto'",
            "error shown=A base=A pending=- rev=1"},
           {BatchSending{}, "batch@1", "saving shown=A base=A pending=- rev=1"},
           {BatchFailed{"Timeout", false}, "log err 'Ops non riuscite: Timeout'",
            "error shown=A base=A pending=- rev=1"},
       }},
      {"an empty batch sends nothing and answers with the known revision",
       {
           {BatchRequested{true}, "answer@1", "saved shown=A base=A pending=- rev=1"},
       }},
  };
  for (const auto& story : stories) tell(story);
}

// The batch changes the price of p2 while the user renames p1. After acceptance the shown copy has
// both changes, but the base has only the price, because the base stands for what the service
// holds. If the rename reached the base as well, a later merge could no longer see it as a local
// change.
TEST(StoreSessionTest, AnAcceptedBatchIsAppliedToTheShownCopyAndTheServiceBase) {
  auto state = initialSession(true, 400);
  // Uses the full shop instead of a named empty store, since the check needs products to change.
  state = reduceSession(std::move(state), Loaded{fixtures::snapshotFrom(fixtures::SHOP), "4"}).state;
  const auto price =
      fixtures::opsFrom(R"([{"op":"patchProduct","productId":"p2","patch":{"price":"9,99 €"}}])");
  // Puts the batch in flight before the edit below, so the edit is made on a copy without the new
  // price.
  state = reduceSession(std::move(state), BatchSending{}).state;
  // Edited here meanwhile: the name of p1.
  const auto edited = *state.snapshot;
  // Touches another product than the batch, so each change can be recognised on its own in the
  // results.
  const auto rename =
      fixtures::opsFrom(R"([{"op":"patchProduct","productId":"p1","patch":{"name":"MELE ROSSE"}}])");
  state = reduceSession(std::move(state), Edited{applySnapshotOpsLocal(edited, rename, NOW_MS)}).state;
  // The operations come with the acceptance and are applied here; the service's answer brings only
  // the new revision.
  state = reduceSession(std::move(state), BatchAccepted{price, "5", NOW_MS}).state;

  // The next save has to name revision 5, or the service would see it as based on an outdated
  // store.
  EXPECT_EQ(state.revision, "5");
  EXPECT_EQ(findProduct(*state.snapshot, "p2")->price, "9,99 €");
  EXPECT_EQ(findProduct(*state.snapshot, "p1")->name, "MELE ROSSE");
  EXPECT_EQ(findProduct(*state.serverBase, "p2")->price, "9,99 €");
  // Still the loaded name: the rename has not been sent.
  EXPECT_EQ(findProduct(*state.serverBase, "p1")->name, "MELE");
  // The rename is still waiting to be saved after the batch.
  EXPECT_EQ(findProduct(*state.pendingSave, "p1")->name, "MELE ROSSE");
}

// When the service has no endpoint for operations, the change is made locally and goes out as a
// whole-store save. The four parts cover the operations applied here, the caller's own edit, and
// the two events that meet a session with no snapshot.
TEST(StoreSessionTest, WithoutAnOperationsEndpointTheBatchIsSavedWhole) {
  const auto rename =
      fixtures::opsFrom(R"([{"op":"patchProduct","productId":"p1","patch":{"name":"SALVATO"}}])");
  // Builds a new session for each use, as reduceSession consumes the one it is given.
  auto loaded = [] {
    return reduceSession(initialSession(true, 400), Loaded{fixtures::snapshotFrom(fixtures::SHOP), "4"})
        .state;
  };

  // The empty braces mean that the caller brings no edit of its own, so the operations are applied
  // to the shown copy.
  auto byOps = reduceSession(loaded(), OpsUnavailable{rename, {}, NOW_MS});
  // The log names the kind of the operation. The timer is armed as for any edit, and flush-first
  // then asks for the save without waiting for the pause.
  EXPECT_EQ(describe(byOps.effects),
            "log info 'patchProduct: fallback PUT (ops non disponibile)' | schedule 400 | flush-first");
  EXPECT_EQ(byOps.state.saveStatus, SaveStatus::dirty);
  // The change must be in both copies: the pending one is what gets sent, the shown one is what
  // the user sees.
  EXPECT_EQ(findProduct(*byOps.state.pendingSave, "p1")->name, "SALVATO");
  EXPECT_EQ(findProduct(*byOps.state.snapshot, "p1")->name, "SALVATO");

  // When the caller gives a function, it replaces the operations rather than adding to them: the
  // store gets the caller's name while p1 keeps the name MELE.
  auto byOwnEdit = reduceSession(loaded(), OpsUnavailable{rename,
                                                          [](const StoreSnapshot& current) {
                                                            auto next = current;
                                                            next.storeName = "DAL CHIAMANTE";
                                                            return next;
                                                          },
                                                          NOW_MS});
  EXPECT_EQ(byOwnEdit.state.pendingSave->storeName, "DAL CHIAMANTE");
  EXPECT_EQ(findProduct(*byOwnEdit.state.pendingSave, "p1")->name, "MELE");

  auto nothingLoaded = initialSession(true, 400);
  // Passed as a copy and not moved, because the same empty session is used again below.
  auto refused = reduceSession(nothingLoaded, OpsUnavailable{rename, {}, NOW_MS});
  EXPECT_EQ(describe(refused.effects),
            "log info 'patchProduct: fallback PUT (ops non disponibile)' | "
            "fail 'Snapshot negozio non valido'");
  // With nothing loaded there is no store to change, so nothing may be left waiting to be saved.
  EXPECT_FALSE(refused.state.pendingSave);

  // An acceptance without a snapshot fails as well, and revision "9" is not taken over: the
  // session would otherwise hold a revision for a store it does not have.
  auto acceptedWithoutSnapshot = reduceSession(nothingLoaded, BatchAccepted{rename, "9", NOW_MS});
  EXPECT_EQ(describe(acceptedWithoutSnapshot.effects), "fail 'Snapshot negozio non valido'");
  EXPECT_FALSE(acceptedWithoutSnapshot.state.revision);
}

// ---- conflicts -----------------------------------------------------------------------------------

const std::vector<Step> REFUSED_SAVE = {
    {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
    {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=B rev=1"},
    {SaveTurn{}, "save B@1", "saving shown=B base=A pending=- rev=1"},
    {SaveRefused{"Il negozio è stato modificato"},
     "log err 'Conflitto di revisione negozio: Il negozio è stato modificato' | "
     "fail 'Salvataggio negozio non riuscito: Il negozio è stato modificato'",
     "error shown=B base=A pending=- rev=1 conflict=B:Il negozio è stato modificato"},
};

// Puts the four steps of a refused save in front of the story's own. The step numbers in a failure
// count them too, so step 4 is the first one written in the story.
std::vector<Step> afterRefusal(std::vector<Step> more) {
  auto steps = REFUSED_SAVE;
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

TEST(StoreSessionTest, ARefusedSaveWaitsForTheUsersChoice) {
  // The conflict as the refusal records it, with B as the local copy.
  const char* conflict = " conflict=B:Il negozio è stato modificato";
  // Appends the conflict to a state text. It fits only while the recorded copy is B; once a merge
  // has replaced it with C, the row spells the conflict out in full.
  const auto with = [&](const std::string& state) { return state + conflict; };
  // A refused save is not put back as pending; its snapshot is kept in the conflict. Until the
  // user chooses, flushes and batches fail and resyncs fetch nothing. A second DiscardStarted or
  // ReapplyStarted is ignored because an action is already running. Re-applying C over the
  // service's S at revision 7 makes S the base, records the merged C in the conflict and sends
  // "save C@7". Only ReapplySaved ends the conflict, so a failure in between leaves the merged
  // copy for another try. Closing sends nothing meanwhile.
  const Story stories[] = {
      {"nothing more is sent, not even a batch",
       afterRefusal({
           {Edited{named("C")}, "schedule 400", with("dirty shown=C base=A pending=C rev=1 timer")},
           {SaveTimerFired{}, "flush-quietly", with("dirty shown=C base=A pending=C rev=1")},
           {FlushRequested{}, "cancel-timer | fail 'Salvataggio negozio non riuscito: Il negozio è stato modificato'",
            with("dirty shown=C base=A pending=C rev=1")},
           {SaveTurn{}, "", with("dirty shown=C base=A pending=C rev=1")},
           {Reconnected{}, "catch-up", with("dirty shown=C base=A pending=C rev=1")},
           {BatchRequested{}, "flush-first", with("dirty shown=C base=A pending=C rev=1")},
           {BatchTurn{}, "fail 'Il negozio è stato modificato'",
            with("dirty shown=C base=A pending=C rev=1")},
           {ResyncRequested{}, "", with("error shown=C base=A pending=C rev=1")},
       })},
      {"discarding takes the service's copy",
       afterRefusal({
           {DiscardStarted{}, "fetch", with("error shown=B base=A pending=- rev=1 action=discard")},
           {DiscardStarted{}, "", with("error shown=B base=A pending=- rev=1 action=discard")},
           {DiscardFetched{named("S"), "7", NOW_MS}, "cancel-timer | report",
            "saved shown=S base=S pending=- rev=7"},
       })},
      {"a failed discard leaves the conflict for another try",
       afterRefusal({
           {DiscardStarted{}, "fetch", with("error shown=B base=A pending=- rev=1 action=discard")},
           {DiscardFailed{"giù"}, "log err 'Ricarica negozio non riuscita: giù'",
            with("error shown=B base=A pending=- rev=1")},
       })},
      {"re-applying saves the merged copy with the service's revision",
       afterRefusal({
           {Edited{named("C")}, "schedule 400", with("dirty shown=C base=A pending=C rev=1 timer")},
           {ReapplyStarted{}, "fetch", with("saving shown=C base=A pending=C rev=1 timer action=reapply")},
           {ReapplyStarted{}, "", with("saving shown=C base=A pending=C rev=1 timer action=reapply")},
           {ReapplyFetched{named("S"), "7", NOW_MS}, "cancel-timer | save C@7",
            "saving shown=C base=S pending=- rev=7 action=reapply conflict=C:Il negozio è stato modificato"},
           {ReapplySaved{named("C"), "8", NOW_MS}, "report", "saved shown=C base=C pending=- rev=8"},
       })},
      {"an edit made while the merged copy is being saved is saved after it",
       afterRefusal({
           {ReapplyStarted{}, "fetch", with("saving shown=B base=A pending=- rev=1 action=reapply")},
           {ReapplyFetched{named("S"), "7", NOW_MS}, "cancel-timer | save B@7",
            "saving shown=B base=S pending=- rev=7 action=reapply conflict=B:Il negozio è stato modificato"},
           {Edited{named("D")}, "schedule 400",
            "dirty shown=D base=S pending=D rev=7 timer action=reapply conflict=B:Il negozio è stato modificato"},
           {ReapplySaved{named("B"), "8", NOW_MS}, "report", "dirty shown=D base=B pending=D rev=8 timer"},
       })},
      {"a re-applied save that fails keeps the merged copy under the conflict until one is accepted",
       afterRefusal({
           {ReapplyStarted{}, "fetch", with("saving shown=B base=A pending=- rev=1 action=reapply")},
           {ReapplyFetched{named("S"), "7", NOW_MS}, "cancel-timer | save B@7",
            "saving shown=B base=S pending=- rev=7 action=reapply conflict=B:Il negozio è stato modificato"},
           {ReapplyFailed{"cambiato ancora"}, "log err 'Riapplicazione modifiche non riuscita: cambiato ancora'",
            "error shown=B base=S pending=- rev=7 conflict=B:Il negozio è stato modificato"},
           {Reloaded{named("T"), "9", NOW_MS}, "",
            "error shown=B base=S pending=- rev=7 conflict=B:Il negozio è stato modificato"},
           {Closing{}, "cancel-timer",
            "error shown=B base=S pending=- rev=7 conflict=B:Il negozio è stato modificato"},
           {ReapplyStarted{}, "fetch",
            "saving shown=B base=S pending=- rev=7 action=reapply conflict=B:Il negozio è stato modificato"},
       })},
      {"a failed re-apply is reported and can be tried again",
       afterRefusal({
           {ReapplyStarted{}, "fetch", with("saving shown=B base=A pending=- rev=1 action=reapply")},
           {ReapplyFailed{"giù"}, "log err 'Riapplicazione modifiche non riuscita: giù'",
            with("error shown=B base=A pending=- rev=1")},
           {ReapplyStarted{}, "fetch", with("saving shown=B base=A pending=- rev=1 action=reapply")},
       })},
      {"without a conflict there is nothing to re-apply",
       {
           {ReapplyStarted{}, "", "saved shown=A base=A pending=- rev=1"},
       }},
      {"another client's change neither ends the conflict nor replaces the edits",
       afterRefusal({
           {Edited{named("C")}, "schedule 400", with("dirty shown=C base=A pending=C rev=1 timer")},
           {Reloaded{named("S"), "7", NOW_MS}, "", with("dirty shown=C base=A pending=C rev=1 timer")},
           {Resynced{named("T"), "8", NOW_MS}, "", with("dirty shown=C base=A pending=C rev=1 timer")},
           {Closing{}, "cancel-timer", with("dirty shown=C base=A pending=C rev=1")},
       })},
  };
  // The story without a conflict does not use afterRefusal, so its step numbers start with its own
  // first row.
  for (const auto& story : stories) tell(story);
}

// A three-way merge with the loaded shop as its base: here p1 was renamed, elsewhere p1 was
// deleted and p2 renamed. The result must keep the local rename even though it means bringing p1
// back, and must also keep the other operator's p2.
TEST(StoreSessionTest, ReapplyMergesTheLocalEditsOverTheOtherOperatorsChanges) {
  auto state =
      reduceSession(initialSession(true, 400), Loaded{fixtures::snapshotFrom(fixtures::SHOP), "4"}).state;
  // Edits the very product that the other side deletes, which is the hard case for the merge.
  const auto here =
      fixtures::opsFrom(R"([{"op":"patchProduct","productId":"p1","patch":{"name":"MODIFICATO QUI"}}])");
  // Two changes: one collides with the local edit and one does not.
  const auto there = fixtures::opsFrom(
      R"([{"op":"deleteProduct","productId":"p1"},{"op":"patchProduct","productId":"p2","patch":{"name":"ALTROVE"}}])");
  // Worked out before the next call, which moves from state. The order in which the arguments of
  // one call are evaluated is not fixed, so reading the snapshot inside that call could not be
  // relied on.
  auto editedHere = applySnapshotOpsLocal(*state.snapshot, here, NOW_MS);
  state = reduceSession(std::move(state), Edited{std::move(editedHere)}).state;
  // The flush, the turn and the refusal are needed to reach a conflict; without one,
  // ReapplyStarted does nothing.
  state = reduceSession(std::move(state), FlushRequested{}).state;
  state = reduceSession(std::move(state), SaveTurn{}).state;
  state = reduceSession(std::move(state), SaveRefused{"cambiato"}).state;
  state = reduceSession(std::move(state), ReapplyStarted{}).state;
  // Built from the base and not from the shown copy, so it is the service's store without the
  // local rename. The refused save left the base as it was loaded.
  const auto fresh = applySnapshotOpsLocal(*state.serverBase, there, NOW_MS);
  auto step = reduceSession(std::move(state), ReapplyFetched{fresh, "5", NOW_MS});

  // A pointer into step.effects, valid as long as step is. Null means that no save was asked for,
  // and the checks below would then dereference it.
  const auto* send = findEffect<SendSave>(step.effects);
  ASSERT_NE(send, nullptr);
  // The revision that came with the fetched store, not the stale 4 that was refused.
  EXPECT_EQ(send->revision, "5");
  // The local edit wins over the deletion, so p1 is back in the copy being sent.
  ASSERT_NE(findProduct(send->snapshot, "p1"), nullptr);
  EXPECT_EQ(findProduct(send->snapshot, "p1")->name, "MODIFICATO QUI");
  // Unchanged here, so the other operator's name is taken.
  EXPECT_EQ(findProduct(send->snapshot, "p2")->name, "ALTROVE");
  // The user sees exactly what is being saved.
  EXPECT_EQ(*step.state.snapshot, send->snapshot);
  // Recorded until the service accepts the merged copy.
  ASSERT_TRUE(step.state.conflict);
  // The conflict now holds the merged copy and no longer the first refused one, so a failed save
  // can be tried again from it.
  EXPECT_EQ(step.state.conflict->local, send->snapshot);
}

// ---- reloads after other clients' changes --------------------------------------------------------

TEST(StoreSessionTest, AResyncMergesUnsavedEditsAndSavesThem) {
  // What happens after a resync depends on two things. Without unsaved edits the service's copy
  // replaces everything. With B pending, the merge result stays pending on the new base S at
  // revision 5: if the timer is still running it will do the save, and if it has already fired the
  // session asks for a flush, since nothing else would start one.
  const Story stories[] = {
      {"nothing unsaved: the service's copy is taken",
       {
           {ResyncRequested{}, "fetch", "saved shown=A base=A pending=- rev=1"},
           {Resynced{named("S"), "5", NOW_MS}, "report", "saved shown=S base=S pending=- rev=5"},
       }},
      {"an edit waiting for its timer is merged and left to the timer",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {ResyncRequested{}, "fetch", "dirty shown=B base=A pending=B rev=1 timer"},
           {Resynced{named("S"), "5", NOW_MS}, "report", "dirty shown=B base=S pending=B rev=5 timer"},
       }},
      {"a pending edit without a timer is saved at once",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {SaveTimerFired{}, "flush-quietly", "dirty shown=B base=A pending=B rev=1"},
           {Resynced{named("S"), "5", NOW_MS}, "report | flush-quietly",
            "dirty shown=B base=S pending=B rev=5"},
       }},
  };
  for (const auto& story : stories) tell(story);
}

// Reloaded carries the fetched store, and no earlier event announces the request. The session
// therefore looks for unsaved work at the moment of arrival, which covers an edit typed while the
// fetch was running.
TEST(StoreSessionTest, AReloadAsksAboutUnsavedWorkWhenTheStoreArrivesNotWhenItWasAsked) {
  // In the last story pending is "-" because B is already on its way, yet B is still unsaved. It
  // is merged over S and becomes pending again with revision 5. Its timer was cancelled by the
  // flush, so the session asks for a new flush itself.
  const Story stories[] = {
      {"nothing typed meanwhile: the service's copy is taken",
       {
           {Reloaded{named("S"), "5", NOW_MS}, "report", "saved shown=S base=S pending=- rev=5"},
       }},
      {"an edit typed while the store was being fetched is merged and saved",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {Reloaded{named("S"), "5", NOW_MS}, "report", "dirty shown=B base=S pending=B rev=5 timer"},
       }},
      {"an edit whose save is in flight stays shown and is saved again on top of the fresh copy",
       {
           {Edited{named("B")}, "schedule 400", "dirty shown=B base=A pending=B rev=1 timer"},
           {FlushRequested{}, "cancel-timer | take-turn", "dirty shown=B base=A pending=B rev=1"},
           {SaveTurn{}, "save B@1", "saving shown=B base=A pending=- rev=1"},
           {Reloaded{named("S"), "5", NOW_MS}, "report | flush-quietly", "dirty shown=B base=S pending=B rev=5"},
       }},
  };
  for (const auto& story : stories) tell(story);
}

// The same merge with real content: the two sides change different products, so both changes must
// survive, and the three copies kept by the session must each hold the right mixture.
TEST(StoreSessionTest, AReloadKeepsBothTheEditTypedMeanwhileAndTheOtherOperatorsChange) {
  auto state =
      reduceSession(initialSession(true, 400), Loaded{fixtures::snapshotFrom(fixtures::SHOP), "4"}).state;
  // Renames p1 only, in the shown copy.
  const auto here =
      fixtures::opsFrom(R"([{"op":"patchProduct","productId":"p1","patch":{"name":"MODIFICATO QUI"}}])");
  const auto there =
      fixtures::opsFrom(R"([{"op":"patchProduct","productId":"p2","patch":{"name":"ALTROVE"}}])");
  // Taken from the base while state still holds it, before the following calls move from state.
  const auto fresh = applySnapshotOpsLocal(*state.serverBase, there, NOW_MS);
  state = reduceSession(std::move(state), Edited{applySnapshotOpsLocal(*state.snapshot, here, NOW_MS)}).state;
  const auto step = reduceSession(std::move(state), Reloaded{fresh, "5", NOW_MS});

  // The local rename is kept and p2 comes from the service, so neither side overwrites the other.
  EXPECT_EQ(findProduct(*step.state.snapshot, "p1")->name, "MODIFICATO QUI");
  EXPECT_EQ(findProduct(*step.state.snapshot, "p2")->name, "ALTROVE");
  // The pending copy must be the merged one. Saving the copy from before the reload with revision
  // 5 would undo the other operator's change without a conflict.
  EXPECT_EQ(*step.state.pendingSave, *step.state.snapshot);
  // The base is the service's copy without the local rename, so the rename still counts as a local
  // change in the next merge.
  EXPECT_EQ(*step.state.serverBase, fresh);
  EXPECT_EQ(step.state.revision, "5");
}

// hasUnsavedEdits cannot go by the save state alone. A failed batch and a refused save both end in
// the error state with nothing pending, but the batch changed nothing here, while the refused
// snapshot is still held in the conflict.
TEST(StoreSessionTest, UnsavedEditsAreWhatThePendingSaveTheTimerAndTheStateSay) {
  // A forgotten edit still counts as unsaved: forgetting clears the pending save and the timer,
  // but the shown copy still differs from the service's. A save in flight counts too until it is
  // accepted.
  const struct {
    const char* what;
    std::vector<SessionEvent> events;
    bool unsaved;
  } cases[] = {
      {"just loaded", {}, false},
      {"an edit", {Edited{named("B")}}, true},
      {"an edit forgotten", {Edited{named("B")}, EditsForgotten{}}, true},
      {"a save in flight", {Edited{named("B")}, FlushRequested{}, SaveTurn{}}, true},
      {"a failed save", {Edited{named("B")}, FlushRequested{}, SaveTurn{}, SaveFailed{"x"}}, true},
      {"a refused save", {Edited{named("B")}, FlushRequested{}, SaveTurn{}, SaveRefused{"x"}}, true},
      {"a failed batch", {BatchSending{}, BatchFailed{"x", false}}, false},
      {"a saved edit",
       {Edited{named("B")}, FlushRequested{}, SaveTurn{}, SaveAccepted{named("B"), "2", NOW_MS}},
       false},
  };
  for (const auto& c : cases) {
    auto state = loadedAt("A", "1", true);
    // The effects are ignored; only the state reached matters. An empty list leaves the session as
    // it was loaded.
    for (const auto& event : c.events) state = reduceSession(std::move(state), event).state;
    EXPECT_EQ(hasUnsavedEdits(state), c.unsaved) << c.what;
  }
}

// ---- leaving ---------------------------------------------------------------------------------------

TEST(StoreSessionTest, ClosingSendsUnsavedEditsOnceUnlessTheyWereForgotten) {
  // Close to the table of unsaved edits, with two differences: forgotten edits and a refused save
  // are unsaved but are not sent. The refused one would go out with revision 1 again, which the
  // service has already turned down. A save in flight is sent once more because it ends with the
  // session, and if C was typed meanwhile, C goes instead of B. The timer is cancelled in every
  // case.
  const struct {
    const char* what;
    std::vector<SessionEvent> events;
    const char* effects;
  } cases[] = {
      {"nothing unsaved", {}, "cancel-timer"},
      {"an edit waiting for its timer", {Edited{named("B")}}, "cancel-timer | close-save B@1"},
      {"a failed save",
       {Edited{named("B")}, FlushRequested{}, SaveTurn{}, SaveFailed{"x"}},
       "cancel-timer | close-save B@1"},
      {"a save in flight, which ends with the session", {Edited{named("B")}, FlushRequested{}, SaveTurn{}},
       "cancel-timer | close-save B@1"},
      {"an edit made while a save is in flight",
       {Edited{named("B")}, FlushRequested{}, SaveTurn{}, Edited{named("C")}},
       "cancel-timer | close-save C@1"},
      {"a failed batch (nothing of it was applied)", {BatchSending{}, BatchFailed{"x", false}}, "cancel-timer"},
      {"a refused save, whose revision is stale",
       {Edited{named("B")}, FlushRequested{}, SaveTurn{}, SaveRefused{"x"}},
       "cancel-timer"},
      {"edits the user chose to forget", {Edited{named("B")}, EditsForgotten{}}, "cancel-timer"},
      {"a saved edit",
       {Edited{named("B")}, FlushRequested{}, SaveTurn{}, SaveAccepted{named("B"), "2", NOW_MS}},
       "cancel-timer"},
  };
  for (const auto& c : cases) {
    auto state = loadedAt("A", "1", true);
    for (const auto& event : c.events) state = reduceSession(std::move(state), event).state;
    // Only the effects are compared, as nothing follows Closing in these cases.
    EXPECT_EQ(describe(reduceSession(std::move(state), Closing{}).effects), c.effects) << c.what;
  }
}

// While a load is running no old store may stay on show, and the change of snapshotVersion must
// also mark the moment when the copy disappears, not only when a new one comes.
TEST(StoreSessionTest, ALoadClearsTheShownCopyUntilTheStoreArrives) {
  auto state = loadedAt("A", "1", true);
  // Kept as a plain value, since state is moved from in the next call.
  const auto version = state.snapshotVersion;
  state = reduceSession(std::move(state), LoadStarted{}).state;
  EXPECT_FALSE(state.snapshot);
  // Compared as greater, not as one more, so the test does not fix how far the version moves.
  EXPECT_GT(state.snapshotVersion, version);
  state = reduceSession(std::move(state), Loaded{named("B"), "9"}).state;
  // The new store replaces everything of the old one, the revision included.
  EXPECT_EQ(view(state), "saved shown=B base=B pending=- rev=9");
}

// ---- the plan at load ----------------------------------------------------------------------------

TEST(StoreSessionTest, AnOutdatedSeedPlanGivesWayToTheSamplePlan) {
  // The mark of an outdated plan is its source, not the ids in it: gond-1 appears both in the
  // legacy seed, which is replaced, and in the authored plan, which is kept. An empty plan is kept
  // as well, as a store may have nothing drawn yet.
  const struct {
    const char* what;
    const char* plan;
    bool replaced;
  } cases[] = {
      {"a legacy seed", R"({"planSource":"legacy-seed","gondolas":[{"id":"gond-1"},{"id":"gond-2"}]})", true},
      {"an authored plan", R"({"planSource":"svg-import@1","gondolas":[{"id":"gond-1"}]})", false},
      {"an empty plan", R"({"planSource":"empty","gondolas":[]})", false},
  };
  for (const auto& c : cases) {
    auto snapshot = fixtures::snapshotFrom(fixtures::SHOP);
    // The plan goes through normalizePlan, because the snapshot holds a typed plan and not raw
    // JSON. The snapshot shares it as const, so a replacement means pointing to another plan, not
    // changing this one.
    snapshot.plan = std::make_shared<const plan::StorePlan>(plan::normalizePlan(boost::json::parse(c.plan)));
    EXPECT_EQ(replaceOutdatedSeedPlan(snapshot), c.replaced) << c.what;
    // Stops before the plan is dereferenced below.
    ASSERT_TRUE(snapshot.plan) << c.what;
    // Checks both directions: a replaced plan equals the sample, and a kept one must not.
    EXPECT_EQ(*snapshot.plan == plan::createSamplePlan(), c.replaced) << c.what;
    // Holds for every case afterwards, so a second call would find nothing to replace; the sample
    // plan itself must not count as outdated.
    EXPECT_FALSE(plan::shouldReplaceWithSamplePlan(*snapshot.plan)) << c.what;
  }
  // A store without a plan stays without one: the sample takes the place of an outdated plan but
  // does not fill a missing one.
  auto planless = emptySnapshot();
  planless.plan = nullptr;
  EXPECT_FALSE(replaceOutdatedSeedPlan(planless));
  EXPECT_FALSE(planless.plan);
}

}  // namespace
}  // namespace lumaro::store
