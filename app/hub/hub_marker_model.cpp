/*
 * Exposes clusters and their rectangles as list rows, with the emphasis derived from two ids. The
 * two vectors run in parallel, so row n of one belongs to row n of the other. Updates signal as
 * little as they can: a reset for different clusters, and otherwise only the roles that moved or
 * changed emphasis.
 */
#include "app/hub/hub_marker_model.h"

#include <algorithm>

namespace lumaro::app::hub {

int HubMarkerModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(clusters_.size());
}

QVariant HubMarkerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& cluster = clusters_[static_cast<std::size_t>(index.row())];
  const auto& rect = rects_[static_cast<std::size_t>(index.row())];
  const auto id = QString::fromStdString(cluster.id);
  switch (role) {
    case ClusterIdRole:
      return id;
    case MarkerXRole:
      return rect.x;
    case MarkerYRole:
      return rect.y;
    case MarkerWidthRole:
      return rect.width;
    case MarkerHeightRole:
      return rect.height;
    case SingleRole:
      return cluster.stores.size() <= 1;
    case CountRole:
      return static_cast<int>(cluster.stores.size());
    case AccessibleNameRole:
      return QString::fromStdString(lumaro::hub::hubMarkerAccessibleName(cluster));
    case ScaleRole:
      // An open card keeps its marker enlarged after the pointer has left it for the card.
      return id == hoveredId_ || id == cardId_ ? lumaro::hub::HUB_MARKER_HOVER_SCALE : 1.0;
    case RaisedRole:
      return id == cardId_;
    default:
      return {};
  }
}

QHash<int, QByteArray> HubMarkerModel::roleNames() const {
  return {{ClusterIdRole, "clusterId"},
          {MarkerXRole, "markerX"},
          {MarkerYRole, "markerY"},
          {MarkerWidthRole, "markerWidth"},
          {MarkerHeightRole, "markerHeight"},
          {SingleRole, "single"},
          {CountRole, "count"},
          {AccessibleNameRole, "accessibleName"},
          {ScaleRole, "emphasisScale"},
          {RaisedRole, "raised"}};
}

// Both lists must have the same length and order. A reset makes views rebuild their delegates, so
// a plain pan avoids it and announces only new positions. Pointers obtained from find must not be
// used after a call that replaces the clusters.
void HubMarkerModel::setClusters(std::vector<lumaro::hub::HubCluster> clusters, std::vector<lumaro::hub::ScreenRect> rects) {
  const bool sameClusters = std::equal(clusters.begin(), clusters.end(), clusters_.begin(), clusters_.end(),
                                       [](const auto& a, const auto& b) { return a == b; });
  if (!sameClusters) {
    beginResetModel();
    clusters_ = std::move(clusters);
    rects_ = std::move(rects);
    endResetModel();
    return;
  }
  if (rects == rects_) return;
  rects_ = std::move(rects);
  if (!clusters_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {MarkerXRole, MarkerYRole});
}

void HubMarkerModel::setEmphasis(const QString& hoveredId, const QString& cardId) {
  if (hoveredId == hoveredId_ && cardId == cardId_) return;
  hoveredId_ = hoveredId;
  cardId_ = cardId;
  // Announced for all rows, since both the old and the new emphasised marker change; the guard
  // avoids a range ending at row -1.
  if (!clusters_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {ScaleRole, RaisedRole});
}

// Returns null for an unknown id, such as one from before a regrouping.
const lumaro::hub::HubCluster* HubMarkerModel::find(const QString& clusterId) const {
  const auto id = clusterId.toStdString();
  const auto found =
      std::find_if(clusters_.begin(), clusters_.end(), [&](const auto& c) { return c.id == id; });
  return found == clusters_.end() ? nullptr : &*found;
}

}  // namespace lumaro::app::hub
