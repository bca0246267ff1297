// The statistics panel's texts and bars, counting up from zero over 2 s
// (easeOutCubic) each time the panel is shown or enabled again; at full
// value at once with reduced motion or while disabled (a store is open).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantAnimation>
#include <QVariantList>

#include "core/hub/hub_stats_panel.h"

namespace lumaro::hubview {

class HubStatsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the Hub screen")
  Q_PROPERTY(QString greeting READ greeting NOTIFY textsChanged)
  Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY textsChanged)
  // [{value, caption}] × 3
  Q_PROPERTY(QVariantList figures READ figures NOTIFY textsChanged)
  // [{icon, caption, subCaption, value, barPercent}] × 4
  Q_PROPERTY(QVariantList rows READ rows NOTIFY textsChanged)
  Q_PROPERTY(double reveal READ reveal NOTIFY textsChanged)

 public:
  explicit HubStatsModel(QObject* parent = nullptr);

  QString greeting() const;
  QString periodLabel() const;
  QVariantList figures() const;
  QVariantList rows() const;
  double reveal() const { return reveal_; }
  const hub::HubStatsPanelTexts& texts() const { return texts_; }

  void setInput(hub::HubStatsPanelInput input);
  // Enabled restarts the count-up from 0 (unless motion is reduced);
  // disabled shows the full values.
  void setRevealEnabled(bool enabled);
  void setReducedMotion(bool reduced);

 signals:
  void textsChanged();

 private:
  void setReveal(double reveal);
  void restart();

  // Nothing is shown before the account's figures arrive (an unset period has no dates).
  hub::HubStatsPanelInput input_;
  bool hasInput_ = false;
  hub::HubStatsPanelTexts texts_;
  double reveal_ = 1;
  bool enabled_ = false;
  bool reducedMotion_ = false;
  QVariantAnimation countUp_;
};

}  // namespace lumaro::hubview
