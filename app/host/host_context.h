// The compiled context the window runs with: the built-in files, the native
// calls the window is allowed to make, and its icon. Built once at start on a
// thread with a large stack.
#pragma once

#include <QSet>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "app/host/builtin_files.h"

namespace lumaro::app::host {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = std::size_t{8} << 20;

inline constexpr char FATAL_THREAD_CREATION[] = "unable to create thread with 8MiB stack";
inline constexpr char FATAL_CONTEXT_CREATION[] = "the generated context failed during creation";
inline constexpr char FATAL_RUNNING[] = "error while running the Lumaro application";

struct HostContext {
  BuiltinFiles files;
  QSet<QString> grantedCalls;  // native calls the window "main" may make
  QString windowIconResource;
};

// The context of this build: built-in files under ":/builtin", the entry view
// of the Lumaro.Host module, and the capability of the window "main".
HostContext buildHostContext();

struct ContextBuildOutcome {
  std::optional<HostContext> context;
  QString fatalMessage;  // set when context is empty
};

// Runs `build` on a new thread with a stack of `stackBytes` and waits for it.
ContextBuildOutcome buildContextOnThread(const std::function<HostContext()>& build,
                                         std::size_t stackBytes = CONTEXT_THREAD_STACK_BYTES);

}  // namespace lumaro::app::host
