#pragma once
// The crash handler's settings side: which crash-dump level the registry asks for, and
// installing or withdrawing the crash signal handlers of platform/crash with that level, the
// application-data folder, the program version and the notice helper beside the executable.
//
// A signal handler cannot read the registry, so the level is taken when the handler is
// installed: start-up installs it before the options are read and again after it has written
// "CrashDumps"; the options command and the update service install it again whenever they
// change "CrashDumps" or "ActiveDebugging". Under a debugger, or at level 0, nothing is
// installed and handlers installed before are withdrawn.
//
// GUI thread only. Nothing here reports: a handler that cannot be installed leaves the
// system's default crash path.
#include <wx/confbase.h>

#include <cstdint>
#include <string>

namespace kordal::app {

// The number "ActiveDebugging" holds when the maker asks for full dumps; the update service
// writes it and the crash-report prompt compares "Active Debugging" with it.
inline constexpr uint32_t kActiveDebuggingCode = 0x4B52D7A6u;

// The name of the notice helper that shows the crash message box, beside the executable.
inline constexpr char kCrashNoticeProgram[] = "kordalrt-crash-notice";
// The message box's caption and text.
inline constexpr char kCrashNoticeCaption[] = "KordalRT Crash Reporter";
inline constexpr char kCrashNoticeText[] =
    "KordalRT has exited due to an internal error.  If the error persists please contact support@meridel.example "
    "for assistance.";

// The level from these values: "CrashDumps" when it is 0, 1 or 2 (compared unsigned, any
// other number gives 1); without it "ExtendedMiniDumps" (non-zero 2, zero 1); without both
// "ActiveDebugging" (the code 2, anything else 1); without all three 1.
int ReadCrashDumpLevel(wxConfigBase& registry);

}  // namespace kordal::app

// The level of the program's registry, as above.
int ReadCrashDumpLevel();
// Installs the handlers with the registry's level, or withdraws them under a debugger or at
// level 0.
void InstallCrashHandler();
// Withdraws the handlers; the system's default crash path holds until the next install.
void remove_crash_handler();
