// The Ultimi cambi mode: the product list shows only the prices changed today
// or waiting in the queue, the plan marks their departments, and the top
// bar's "Nuovi Prezzi" button carries a dot while rows appeared that the user
// has not looked at. The filter's "today" moves on every minute, when the
// program comes back to the front, and on request.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <string>

#include "app/store/store_data_provider.h"
#include "core/workspace/local_calendar.h"
#include "core/workspace/ultimi_cambi.h"

namespace lumaro::app::workspace {

class UltimiCambi : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(bool ultimiCambiMode READ ultimiCambiMode NOTIFY changed)
  Q_PROPERTY(qint64 filterNowMs READ filterNowMs NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(int ultimiCambiBadgeCount READ ultimiCambiBadgeCount NOTIFY changed)
  Q_PROPERTY(bool showAlertDot READ showAlertDot NOTIFY changed)
  Q_PROPERTY(QStringList ultimiCambiRepartoIds READ ultimiCambiRepartoIds NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)

 public:
  UltimiCambi(store::StoreDataProvider& provider, lumaro::workspace::LocalCalendar calendar,
              QObject* parent = nullptr);

  bool ultimiCambiMode() const { return mode_; }
  qint64 filterNowMs() const { return filterNowMs_; }
  int rowCount() const { return static_cast<int>(rows_.count); }
  int ultimiCambiBadgeCount() const;
  bool showAlertDot() const { return ultimiCambiBadgeCount() > 0; }
  QStringList ultimiCambiRepartoIds() const { return repartoIds_; }
  // "Nuovi Prezzi", "Nuovi Prezzi attiva" while the mode is on.
  QString buttonText() const;
  // Whether the list shows this product while the mode is on (at the filter time).
  bool isRow(const lumaro::store::Product& product) const;

  Q_INVOKABLE void toggleUltimiCambiMode();
  Q_INVOKABLE void refreshUltimiCambiFilter();
  // A price import or an approved price review: the mode on, over a fresh filter time.
  Q_INVOKABLE void showNewPrices();

 signals:
  void changed();

 private:
  void recount();
  lumaro::workspace::UltimiCambiWindow window() const;

  store::StoreDataProvider& provider_;
  lumaro::workspace::LocalCalendar calendar_;
  bool mode_ = false;
  std::int64_t filterNowMs_ = 0;
  lumaro::workspace::UltimiCambiRows rows_;
  std::string seenSignature_;
  QStringList repartoIds_;
  QTimer tick_;
};

}  // namespace lumaro::app::workspace
