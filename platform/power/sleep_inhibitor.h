#pragma once
// Keeping the machine awake while the acquisition runs: a "sleep" inhibitor of the system's
// login manager (logind), taken over the system D-Bus with sd-bus and held as the file
// descriptor logind hands out. Closing that descriptor releases it; logind also releases it
// when the process ends, so a crash cannot leave the machine unable to sleep.
//
// The inhibitor blocks suspend and hibernation only (mode "block"); the screen may still
// blank. Where there is no system bus (a container, a bare test machine) or logind refuses,
// the request fails with the reason and nothing is held: the run goes on without it.
//
// The run's start takes it and the run's stop releases it, on the GUI thread; the calls are
// serialised by a lock, so any thread may call them. Nothing is reported here: the caller
// logs the failure.
#include <string>

namespace kordal::power {

// Takes the inhibitor for `who` (the program) and `why` unless it is held already. True when
// held afterwards; false with the reason in `*error` (may be null) when it could not be taken.
bool HoldSleepInhibitor(const std::string& who, const std::string& why, std::string* error);
// Releases the inhibitor; nothing when none is held.
void ReleaseSleepInhibitor();
bool IsSleepInhibitorHeld();

// Test seam: the D-Bus address to ask instead of the system bus (as sd_bus_set_address takes
// it, e.g. "unix:path=/tmp/bus"); empty: the system bus, which is the program's use.
void SetInhibitorBusAddress(const std::string& address);

}  // namespace kordal::power
