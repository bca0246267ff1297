/*
 * Runs a view's call and turns whatever it throws into one report for the owner's handler.
 */
#include "app/views/view_call.h"

#include <QtGlobal>
#include <exception>

namespace lumaro::app::views {
namespace {

void hand(const ViewFailureHandler& onFailure, const QString& message, const QString& where) noexcept {
  try {
    if (onFailure) {
      onFailure(message, where);
      return;
    }
  } catch (...) {
    // Nothing of it may reach the engine either.
  }
  // Reached when no handler is set or the handler itself threw; an exception leaving this noexcept
  // function would end the program.
  qCritical("%s: %s", qPrintable(where), qPrintable(message));
}

}  // namespace

void runViewCall(const ViewFailureHandler& onFailure, const QString& where, const std::function<void()>& body) noexcept {
  try {
    body();
  } catch (const std::exception& error) {
    hand(onFailure, QString::fromUtf8(error.what()), where);
  } catch (...) {
    hand(onFailure, QString(), where);
  }
}

}  // namespace lumaro::app::views
