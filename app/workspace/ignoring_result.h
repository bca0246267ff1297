// Owned tasks run coroutines without a result; the workspace's operations
// report whether they went through, which a caller started from a view does
// not wait for.
#pragma once

#include <qcoro/qcorotask.h>
#include <utility>

namespace lumaro::app::workspace {

template <class Result>
QCoro::Task<void> ignoringResult(QCoro::Task<Result> task) {
  co_await std::move(task);
}

}  // namespace lumaro::app::workspace
