#pragma once
// The process-wide run settings a run of the acquisition asks of the system: a higher
// scheduling priority for the whole process, and keeping the machine awake.
//
// Linux gives a process a higher priority by a lower nice value, which an ordinary user may
// not take (it needs CAP_SYS_NICE); the usual answer is therefore a refusal, which the caller
// reports and then carries on at normal priority. The machine is not kept awake here: a
// desktop session's idle inhibition belongs to the session, and a test cell's machine has
// its power management set up for the purpose; the request is only logged.
//
// Any thread may call these; the acquisition start and stop call them on the GUI thread.
namespace kordal::threads {

// The nice value of a run: the counterpart of a high-priority process class.
inline constexpr int kRunNiceValue = -10;

// Sets the process's nice value to kRunNiceValue; false when the system refused (errno is
// left as the refusal set it), the priority then unchanged.
bool RaiseProcessPriority();
// Returns the process to nice 0 (a refusal leaves it as it is; nothing is reported).
void RestoreProcessPriority();
// Asks that the machine stay awake during a run / releases that request. Logged, nothing more.
void KeepSystemAwake();
void ReleaseSystemAwake();

}  // namespace kordal::threads
