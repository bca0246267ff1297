// A script failure of the open store's own views: which engine errors count
// as one, what goes to the app log, and what its error card says.
#pragma once

#include <QQmlError>
#include <QString>
#include <QStringList>

namespace lumaro::app::store {

// Thrown script errors (TypeError, ReferenceError…) raised in the store's
// module, not layout warnings nor other screens' errors.
bool isStoreViewFailure(const QQmlError& error);
// The app log's lines for a failure: "Store crash: <message>", then where
// it happened (at most 400 characters) when known.
QStringList viewFailureLogLines(const QString& message, const QString& where);
// What the store's error card says.
QString viewFailureText(const QString& message);

}  // namespace lumaro::app::store
