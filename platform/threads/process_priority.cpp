/*
 * Moves the caller between kRunNiceValue and nice 0.
 */
#include "platform/threads/process_priority.h"

#include <sys/resource.h>

namespace kordal::threads {

bool RaiseProcessPriority() { return setpriority(PRIO_PROCESS, 0, kRunNiceValue) == 0; }

// Sets 0, not the earlier value; failure is ignored.
void RestoreProcessPriority() { (void)setpriority(PRIO_PROCESS, 0, 0); }

}  // namespace kordal::threads
