/*
 * Picks out script errors raised by the store's own views, and builds the log lines and card text
 * for a failure.
 */
#include "app/store/store_view_failure.h"

#include <QRegularExpression>

namespace lumaro::app::store {

bool isStoreViewFailure(const QQmlError& error, const QSet<QUrl>& storeDocuments) {
  // Matches "TypeError: x is null" or a plain "Error: x", but not a warning such as "Binding loop
  // detected".
  static const QRegularExpression thrown(QStringLiteral("^\\w*Error\\b"));
  if (!thrown.match(error.description()).hasMatch()) return false;
  return error.url().path().contains(QLatin1String("/Lumaro/Store/")) || storeDocuments.contains(error.url());
}

QStringList viewFailureLogLines(const QString& message, const QString& where) {
  QStringList lines{QStringLiteral("Store crash: ") + message};
  if (!where.isEmpty()) lines << where.left(400);
  return lines;
}

QString viewFailureText(const QString& message) {
  return message.isEmpty() ? QStringLiteral("Qualcosa è andato storto") : message;
}

}  // namespace lumaro::app::store
