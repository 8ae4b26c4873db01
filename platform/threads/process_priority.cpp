#include "platform/threads/process_priority.h"

#include <sys/resource.h>

namespace kordal::threads {

bool RaiseProcessPriority() { return setpriority(PRIO_PROCESS, 0, kRunNiceValue) == 0; }

void RestoreProcessPriority() { (void)setpriority(PRIO_PROCESS, 0, 0); }

// Nothing to ask of the system here (see the header); the callers log the request.
void KeepSystemAwake() {}

void ReleaseSystemAwake() {}

}  // namespace kordal::threads
