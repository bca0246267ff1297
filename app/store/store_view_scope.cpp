#include "app/store/store_view_scope.h"

#include <QQmlContext>

#include "app/store/store_session_controller.h"

namespace lumaro::app::store {

void StoreViewScope::setSessions(StoreSessionController* sessions) {
  if (sessions_ == sessions) return;
  sessions_ = sessions;
  if (sessions_) sessions_->adoptViews(this);
  emit sessionsChanged();
}

QSet<QUrl> StoreViewScope::documents() const {
  // Every object below, by owner and by visual parent (a popup's content
  // hangs from the window's overlay), and every document up its context
  // chain, short of the one that placed these views.
  const QQmlContext* placer = qmlContext(this);
  QSet<QUrl> urls;
  QSet<const QObject*> seen;
  QList<const QObject*> pending{this};
  while (!pending.isEmpty()) {
    const QObject* object = pending.takeLast();
    if (seen.contains(object)) continue;
    seen.insert(object);
    for (const QQmlContext* context = qmlContext(object); context && context != placer;
         context = context->parentContext()) {
      urls.insert(context->baseUrl());
    }
    for (const QObject* child : object->children()) pending << child;
    if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
      for (const QQuickItem* child : item->childItems()) pending << child;
    }
  }
  return urls;
}

}  // namespace lumaro::app::store
