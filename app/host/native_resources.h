// Native objects held for the user interface under an integer handle (`rid`),
// released with plugin:resources|close.
#pragma once

#include <QObject>
#include <map>
#include <memory>

namespace lumaro::app::host {

class NativeResources {
 public:
  int add(std::unique_ptr<QObject> object);
  QObject* get(int rid) const;
  bool close(int rid);  // false when no object has that handle
  std::size_t size() const { return objects_.size(); }

 private:
  int nextRid_ = 1;
  std::map<int, std::unique_ptr<QObject>> objects_;
};

}  // namespace lumaro::app::host
