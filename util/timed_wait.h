#pragma once
// A wait on a condition for at most a time, held by a thread as a value so that a test can put
// the thread's waits on a clock of its own: each such thread takes a TimedWait (its test seam)
// whose default is SystemTimedWait, the system clock's wait.
//
// The caller holds `lock` on the condition's mutex. `wake`, when given, ends the wait as soon
// as it is true (and is tested first); without it any notification ends the wait. Callable
// from any thread; nothing is reported.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace kordal::util {

using TimedWait = std::function<void(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                                     std::chrono::milliseconds limit, const std::function<bool()>& wake)>;

void SystemTimedWait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                     std::chrono::milliseconds limit, const std::function<bool()>& wake);

}  // namespace kordal::util
