/*
 * Checks how the host context is built and what it grants. The builder passed to
 * buildContextOnThread runs on a thread with a large stack, and its result or its exception comes
 * back as an outcome holding either a context or a fatal message.
 */
#include "app/host/host_context.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

namespace lumaro::app::host {
namespace {

// Reports on the calling thread, so it has to be called inside the builder to measure the right
// one. The attributes filled in by pthread_getattr_np must be destroyed afterwards.
std::size_t currentThreadStackBytes() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(BuildContextOnThread, BuildsOnAThreadWithAnEightMebibyteStack) {
  std::size_t stackBytes = 0;
  const auto outcome = buildContextOnThread([&] {
    stackBytes = currentThreadStackBytes();
    return buildHostContext();
  });
  ASSERT_TRUE(outcome.context.has_value()) << outcome.fatalMessage.toStdString();
  EXPECT_TRUE(outcome.fatalMessage.isEmpty());
  // The system may round a stack size up, so the measured size is only required to reach the
  // constant; the constant itself is pinned to 8 * 1024 * 1024 = 8388608.
  EXPECT_GE(stackBytes, CONTEXT_THREAD_STACK_BYTES);
  EXPECT_EQ(CONTEXT_THREAD_STACK_BYTES, 8388608u);
}

TEST(BuildContextOnThread, AFailingBuildStopsWithTheContextMessage) {
  const auto outcome = buildContextOnThread([]() -> HostContext { throw std::runtime_error("resource table damaged"); });
  EXPECT_FALSE(outcome.context.has_value());
  // The exception's own text is kept after a fixed prefix, so the cause stays visible.
  EXPECT_EQ(outcome.fatalMessage, "the generated context failed during creation: resource table damaged");
}

TEST(HostContext, GrantsTheWindowItsNativeCalls) {
  const auto context = buildHostContext();
  for (const auto* call : {"plugin:app|version", "plugin:resources|close", "plugin:process|restart",
                           "plugin:process|exit", "plugin:updater|check", "plugin:updater|download",
                           "plugin:updater|install", "plugin:updater|download_and_install"}) {
    EXPECT_TRUE(context.grantedCalls.contains(call)) << call;
  }
  // Together with the loop, the size makes the list exact: granting a ninth call fails the test.
  EXPECT_EQ(context.grantedCalls.size(), 8);
  EXPECT_TRUE(context.files.contains("/favicon.svg"));
}

}  // namespace
}  // namespace lumaro::app::host
