// The Hub map's markers, one row per cluster, with where each sits on the
// map item and how it is named; the map updates the rows after every move.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <vector>

#include "core/hub/hub_markers.h"

namespace lumaro::app::hub {

class HubMarkerModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    ClusterIdRole = Qt::UserRole + 1,
    MarkerXRole,
    MarkerYRole,
    MarkerWidthRole,
    MarkerHeightRole,
    SingleRole,
    CountRole,
    AccessibleNameRole,
    ScaleRole,
    RaisedRole,
  };

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The clusters at the current camera with their marker rectangles; rows
  // are replaced only when the clusters themselves change.
  void setClusters(std::vector<lumaro::hub::HubCluster> clusters, std::vector<lumaro::hub::ScreenRect> rects);
  // The hovered marker and the one whose card is open are enlarged; the
  // latter is drawn above the others.
  void setEmphasis(const QString& hoveredId, const QString& cardId);

  const lumaro::hub::HubCluster* find(const QString& clusterId) const;
  const std::vector<lumaro::hub::HubCluster>& clusters() const { return clusters_; }
  const std::vector<lumaro::hub::ScreenRect>& rects() const { return rects_; }

 private:
  std::vector<lumaro::hub::HubCluster> clusters_;
  std::vector<lumaro::hub::ScreenRect> rects_;
  QString hoveredId_;
  QString cardId_;
};

}  // namespace lumaro::app::hub
