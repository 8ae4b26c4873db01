#pragma once
// Names of the process's threads as the system shows them: a debugger, `top -H` and
// /proc/<pid>/task/<tid>/comm. The kernel keeps at most 15 bytes of a name, so longer names
// are shortened here in a way that still tells the threads apart. Any thread may call these.
#include <string>

namespace kordal::threads {

inline constexpr std::size_t kMaximumNameLength = 15;

// The name as the kernel keeps it: a longer name first drops the " Thread" every worker's
// name ends in, then is cut, never inside a UTF-8 character.
std::string KernelThreadName(const std::string& name);

// Names the calling thread; false when the system refused.
bool NameCurrentThread(const std::string& name);
// Names thread `id` (a kernel thread id) of this process; false when there is no such thread.
bool NameThread(int id, const std::string& name);

// The name the system shows for the calling thread, or for thread `id` of this process;
// empty when it cannot be read.
std::string CurrentThreadName();
std::string ThreadName(int id);

// The kernel id of the calling thread.
int CurrentThreadId();

}  // namespace kordal::threads
