// The bottom toolbar's actions on the list's selection: the department and
// price-type drafts, the percentage, deletion, "Cancella" and "Salva". The
// drafts start from what the selected products share and start again
// whenever the set of selected products changes.
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <set>
#include <string>

#include "app/views/option_list.h"
#include "core/workspace/bulk_edit.h"

namespace lumaro::app::workspace {

class WorkspaceController;
class ProductListModel;

class BulkEditor : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Held by the workspace controller")
  Q_PROPERTY(QString repartoDraft READ repartoDraft NOTIFY changed)
  // The department button: the chosen department, else "Reparti".
  Q_PROPERTY(QString repartoButtonText READ repartoButtonText NOTIFY changed)
  Q_PROPERTY(QString priceTypeDraft READ priceTypeDraft NOTIFY changed)
  // "Prezzo", or the percentage as "+5%".
  Q_PROPERTY(QString percentButtonText READ percentButtonText NOTIFY changed)
  // The popover's field starts from the set percentage.
  Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
  Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
  Q_PROPERTY(QString deleteButtonText READ deleteButtonText NOTIFY changed)
  Q_PROPERTY(lumaro::app::views::OptionList* repartoOptions READ repartoOptions CONSTANT)
  Q_PROPERTY(lumaro::app::views::OptionList* priceTypeOptions READ priceTypeOptions CONSTANT)

 public:
  BulkEditor(WorkspaceController& workspace, ProductListModel& list, QObject* parent = nullptr);

  QString repartoDraft() const;
  QString repartoButtonText() const;
  QString priceTypeDraft() const;
  QString percentButtonText() const;
  QString percentText() const;
  bool saveEnabled() const;
  QString deleteButtonText() const;
  views::OptionList* repartoOptions() { return &repartoOptions_; }
  views::OptionList* priceTypeOptions() { return &priceTypeOptions_; }

  Q_INVOKABLE void setRepartoDraft(const QString& repartoId);
  Q_INVOKABLE void setPriceTypeDraft(const QString& priceType);
  // The popover's "OK": false (and nothing set) for a text the percentage refuses.
  Q_INVOKABLE bool setPercentText(const QString& text);
  // "Cancella": the selection and the drafts go.
  Q_INVOKABLE void cancel();
  // "Salva": the drafts that differ, applied in order, then the selection goes.
  Q_INVOKABLE void save();
  // Asks to delete every selected product.
  Q_INVOKABLE void deleteSelected();

 signals:
  void changed();

 private:
  void selectionChanged();
  void storeChanged();

  WorkspaceController& workspace_;
  ProductListModel& list_;
  std::set<std::string> selected_;  // sorted: the drafts reset when this set changes
  lumaro::workspace::BulkCommon common_;
  lumaro::workspace::BulkDrafts drafts_;
  views::OptionList repartoOptions_;
  views::OptionList priceTypeOptions_;
};

}  // namespace lumaro::app::workspace
