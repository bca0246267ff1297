// The failures of the last "Cambia", kept for the queue's notices until a
// new publish replaces or clears them, or the queue empties.
#pragma once

#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app/service/text_conversion.h"
#include "core/workspace/station_publish.h"

namespace lumaro::app::workspace {

struct StationAlert {
  Q_GADGET
  QML_VALUE_TYPE(stationAlert)
  Q_PROPERTY(int okCount MEMBER okCount)
  Q_PROPERTY(int failCount MEMBER failCount)
  Q_PROPERTY(QString userMessage MEMBER userMessage)
  Q_PROPERTY(QString userHint MEMBER userHint)
  Q_PROPERTY(QString technicalDetail MEMBER technicalDetail)
  // The device codes of the labels not written, in the job's order.
  Q_PROPERTY(QStringList eslCodes MEMBER eslCodes)

 public:
  int okCount = 0;
  int failCount = 0;
  QString userMessage;
  QString userHint;
  QString technicalDetail;
  QStringList eslCodes;

  static StationAlert from(const lumaro::workspace::StationFailureSummary& summary) {
    StationAlert alert;
    alert.okCount = static_cast<int>(summary.okCount);
    alert.failCount = static_cast<int>(summary.failCount);
    alert.userMessage = toQString(summary.userMessage);
    alert.userHint = toQString(summary.userHint.value_or(""));
    alert.technicalDetail = toQString(summary.technicalDetail);
    for (const auto& failure : summary.failures) alert.eslCodes << toQString(failure.eslCode);
    return alert;
  }
};

}  // namespace lumaro::app::workspace
