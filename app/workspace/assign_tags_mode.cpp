/*
 * Records the label bindings on entry and compares them with the current ones at each snapshot
 * change. Saving drops the record, while cancelling first sends the updates that restore it. A
 * cancel suspends at each update, so busy_ holds off saving and a second cancel until it ends.
 */
#include "app/workspace/assign_tags_mode.h"

#include <QPointer>

#include "app/workspace/ignoring_result.h"

namespace lumaro::app::workspace {

namespace tags = lumaro::workspace;

AssignTagsMode::AssignTagsMode(store::StoreDataProvider& provider, std::function<void()> leaveUltimiCambi,
                               QObject* parent)
    : QObject(parent), provider_(provider), leaveUltimiCambi_(std::move(leaveUltimiCambi)), tasks_(provider.log()) {
  connect(&provider_, &store::StoreDataProvider::snapshotChanged, this, &AssignTagsMode::refresh);
}

AssignTagsMode::~AssignTagsMode() = default;

std::span<const lumaro::store::EslTag> AssignTagsMode::tags() const {
  // The span points into the provider's snapshot, so it must not be kept across a suspension, when
  // that snapshot may be replaced.
  const auto& snapshot = provider_.snapshot();
  if (!snapshot || !snapshot->eslTags) return {};
  return *snapshot->eslTags;
}

void AssignTagsMode::refresh() {
  // Worked out afresh from the record each time, so dirty_ can also fall back to false while the
  // mode stays on.
  const bool dirty = on_ && tags::hasAssignTagsChanges(remembered_, tags());
  if (dirty == dirty_) return;
  dirty_ = dirty;
  emit changed();
}

void AssignTagsMode::enterAssignTagsMode() {
  if (on_) return;
  remembered_ = tags::rememberBindings(tags());
  on_ = true;
  dirty_ = false;
  if (leaveUltimiCambi_) leaveUltimiCambi_();
  emit changed();
}

void AssignTagsMode::saveAssignTagsMode() {
  if (!on_ || busy_) return;
  remembered_.clear();
  on_ = false;
  dirty_ = false;
  emit changed();
}

QCoro::Task<bool> AssignTagsMode::cancelAssignTagsMode() {
  if (!on_ || busy_) co_return false;
  busy_ = true;
  emit changed();
  // This object may be destroyed while an update is awaited, so every resume checks self before
  // touching a member.
  QPointer<AssignTagsMode> self(this);
  bool restored = true;
  for (auto& op : tags::assignTagsRestoreOps(remembered_, tags())) {
    try {
      auto updating = provider_.updateEslTag(std::move(op.tagId), std::move(op.patch));
      co_await std::move(updating);
    } catch (const std::exception& error) {
      // The other labels are still put back.
      if (!self) co_return false;
      provider_.log().append(QStringLiteral("Ripristino assegnazione non riuscito: ") + QString::fromUtf8(error.what()),
                             service::LogLevel::error);
      // A failure changes only the result: if one of three updates fails, the other two are still
      // sent, the mode ends, the record is dropped and the answer is false.
      restored = false;
    }
    if (!self) co_return false;
  }
  remembered_.clear();
  on_ = false;
  dirty_ = false;
  busy_ = false;
  emit changed();
  co_return restored;
}

void AssignTagsMode::startCancelAssignTagsMode() {
  tasks_.start(ignoringResult(cancelAssignTagsMode()), QStringLiteral("Annullamento assegnazioni non riuscito"));
}

void AssignTagsMode::pressAssignButton() {
  switch (tags::assignButtonAction(on_, dirty_)) {
    case tags::AssignButtonAction::Enter: enterAssignTagsMode(); break;
    case tags::AssignButtonAction::Leave: startCancelAssignTagsMode(); break;
    case tags::AssignButtonAction::Nothing: break;
  }
}

}  // namespace lumaro::app::workspace
