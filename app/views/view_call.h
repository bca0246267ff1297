// A view's call into C++ must not throw into the QML engine: a C++ exception
// cannot cross it, and the program would end. An object that views call runs
// each call's body through runViewCall, which hands a failure to the handler
// its owner gave it (the open store shows it on its error card).
#pragma once

#include <QString>
#include <functional>

namespace lumaro::app::views {

// The failure's message (empty when it had none) and the call it escaped from.
using ViewFailureHandler = std::function<void(const QString& message, const QString& where)>;

void runViewCall(const ViewFailureHandler& onFailure, const QString& where, const std::function<void()>& body) noexcept;

}  // namespace lumaro::app::views
