#include "util/timed_wait.h"

namespace kordal::util {

void SystemTimedWait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                     std::chrono::milliseconds limit, const std::function<bool()>& wake) {
  if (wake)
    condition.wait_for(lock, limit, wake);
  else
    condition.wait_for(lock, limit);
}

}  // namespace kordal::util
