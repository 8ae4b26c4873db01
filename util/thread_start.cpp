#include "util/thread_start.h"

#include <atomic>

namespace kordal::util {

namespace {
std::atomic<ThreadStartHook> start_hook{nullptr};
}

void SetThreadStartHook(ThreadStartHook hook) { start_hook.store(hook); }

void RunThreadStartHook() {
  if (ThreadStartHook hook = start_hook.load()) hook();
}

}  // namespace kordal::util
