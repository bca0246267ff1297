// A script failure of the open store's own views: which engine errors count
// as one, what goes to the app log, and what its error card says.
#pragma once

#include <QQmlError>
#include <QSet>
#include <QUrl>
#include <QString>
#include <QStringList>

namespace lumaro::app::store {

// Thrown script errors (TypeError, ReferenceError…) raised in the store's
// module or in a document the open store's views are made of (the shared
// controls and cards among them); not layout warnings nor the errors of
// other screens' own documents. (An engine error names the document, not the
// object: a shared control that fails on another screen while the store is
// open counts as the store's.)
bool isStoreViewFailure(const QQmlError& error, const QSet<QUrl>& storeDocuments);
// The app log's lines for a failure: "Store crash: <message>", then where
// it happened (at most 400 characters) when known.
QStringList viewFailureLogLines(const QString& message, const QString& where);
// What the store's error card says.
QString viewFailureText(const QString& message);

}  // namespace lumaro::app::store
