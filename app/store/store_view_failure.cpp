#include "app/store/store_view_failure.h"

#include <QRegularExpression>

namespace lumaro::app::store {

bool isStoreViewFailure(const QQmlError& error) {
  static const QRegularExpression thrown(QStringLiteral("^\\w*Error\\b"));
  return error.url().path().contains(QLatin1String("/Lumaro/Store/")) && thrown.match(error.description()).hasMatch();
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
