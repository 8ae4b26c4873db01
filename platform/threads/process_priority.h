#pragma once
// The process-wide scheduling priority a run of the acquisition asks of the system.
//
// Linux gives a process a higher priority by a lower nice value, which an ordinary user may
// not take (it needs CAP_SYS_NICE); the usual answer is therefore a refusal, which the caller
// reports and then carries on at normal priority. Keeping the machine awake during a run is
// platform/power's.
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

}  // namespace kordal::threads
