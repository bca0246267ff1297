// The open store's states as the views see them: enums registered with QML
// as StoreStates.<Value>, so that views compare states, never texts.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumaro::app::store {
namespace StoreStates {
Q_NAMESPACE
QML_NAMED_ELEMENT(StoreStates)

// Loading the store, loaded, or failed with bootError.
enum class BootState { Loading, Ready, Failed };
Q_ENUM_NS(BootState)

// The loading card in front (Boot), fading out over the workspace (BgFade), gone (App).
enum class BootPhase { Boot, BgFade, App };
Q_ENUM_NS(BootPhase)

// What the conflict dialog is doing.
enum class ConflictAction { NoAction, Reapply, Discard };
Q_ENUM_NS(ConflictAction)

// The save state as the workspace shows it.
enum class SaveStatus { Idle, Dirty, Saving, Saved, SaveError };
Q_ENUM_NS(SaveStatus)

}  // namespace StoreStates
}  // namespace lumaro::app::store
