// The statistics panel's texts and bars, counting up from zero over 2 s
// (easeOutCubic) each time the panel is shown or enabled again; at full
// value at once with reduced motion or while disabled (a store is open).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantAnimation>

#include "app/views/row_model.h"
#include "core/hub/hub_stats_panel.h"

namespace lumaro::app::hub {

class HubStatsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the Hub screen")
  Q_PROPERTY(QString greeting READ greeting NOTIFY textsChanged)
  Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY textsChanged)
  // Roles value, caption; three rows.
  Q_PROPERTY(QAbstractItemModel* figures READ figures CONSTANT)
  // Roles icon, caption, subCaption, value, barPercent; four rows.
  Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
  Q_PROPERTY(double reveal READ reveal NOTIFY textsChanged)

 public:
  explicit HubStatsModel(QObject* parent = nullptr);

  QString greeting() const;
  QString periodLabel() const;
  views::RowModel<lumaro::hub::HubStatsFigure>* figures() { return &figures_; }
  views::RowModel<lumaro::hub::HubStatsRow>* rows() { return &rows_; }
  double reveal() const { return reveal_; }
  const lumaro::hub::HubStatsPanelTexts& texts() const { return texts_; }

  void setInput(lumaro::hub::HubStatsPanelInput input);
  // Enabled restarts the count-up from 0 (unless motion is reduced);
  // disabled shows the full values.
  void setRevealEnabled(bool enabled);
  void setReducedMotion(bool reduced);

 signals:
  void textsChanged();

 private:
  void setReveal(double reveal);
  void restart();
  void setTexts(lumaro::hub::HubStatsPanelTexts texts);

  // Nothing is shown before the account's figures arrive (an unset period has no dates).
  lumaro::hub::HubStatsPanelInput input_;
  bool hasInput_ = false;
  lumaro::hub::HubStatsPanelTexts texts_;
  double reveal_ = 1;
  bool enabled_ = false;
  bool reducedMotion_ = false;
  QVariantAnimation countUp_;
  views::RowModel<lumaro::hub::HubStatsFigure> figures_;
  views::RowModel<lumaro::hub::HubStatsRow> rows_;
};

}  // namespace lumaro::app::hub
