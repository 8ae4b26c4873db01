#pragma once
// How every worker thread of the program begins: with the program's set-up of a thread.
//
// Some of what a thread needs can only be given from inside it: the crash handler's alternate
// signal stack (so that a worker's stack overflow still leaves a report) and the widget
// library's per-thread logging switch (off, so that a worker's diagnostic line never becomes
// a box). These belong to layers above this one, so the program installs them as one hook
// at start-up, before its first worker starts, and every thread the program starts is made
// by StartThread, which runs that hook first on the new thread.
//
// Without a hook (tests of the lower layers, the tools) a thread starts bare. Any thread may
// call these; the hook is read once per thread start.
#include <thread>
#include <utility>

namespace kordal::util {

using ThreadStartHook = void (*)();
// Installs the hook every later StartThread runs first; null removes it.
void SetThreadStartHook(ThreadStartHook hook);
// Runs the installed hook on the calling thread; nothing without one.
void RunThreadStartHook();

// A std::thread that runs the start hook and then `body`; throws std::system_error as
// std::thread does when the system refuses a thread.
template <typename Body>
std::thread StartThread(Body&& body) {
  return std::thread([body = std::forward<Body>(body)]() mutable {
    RunThreadStartHook();
    body();
  });
}

}  // namespace kordal::util
