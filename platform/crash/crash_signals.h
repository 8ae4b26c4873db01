#pragma once
// Crash signals: turns a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) on any thread,
// and a std::terminate, into a crash report file and a notice to the user, after which the
// signal's default action ends the process (and, where the system allows it, writes a core).
//
// A signal handler may only make async-signal-safe calls, so everything it needs is settled
// when it is installed: the level, the folder and name of the report, the version, the notice
// helper's command line. The handler itself reads the clock, formats the file name by hand,
// writes the report with open/write/close, starts the helper with _Fork and execve without
// waiting for it, and raises the signal again with its default action.
//
// The report is text: the signal and its code and address, the registers, the call stack, a
// stretch of stack memory and a copy of /proc/self/maps. It is created with mode 0600 because it
// holds process memory. Level 1 names it as a mini dump; level 2 names it as a full dump and
// lifts the core-size limit so the kernel writes a core as well.
//
// Install and Remove are called on the GUI thread (or a test's main thread); they are not
// thread-safe against each other. The handler runs on whichever thread crashed, on that
// thread's alternate stack: the installing thread gets one from Install, every other thread
// from PrepareThread as it begins (the program does that for each thread it starts), so a
// stack overflow on a worker still leaves a report. Nothing here reports errors: the crash
// path has nobody to tell.
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace kordal::crash {

// The length of a report's file name, as a buffer of 260 characters whose last is the end.
inline constexpr size_t kMaxReportName = 259;

struct CrashSettings {
  // 1 mini, 2 full; Install refuses anything else.
  int level = 1;
  // The folder the report goes into; it is not created here.
  std::string folder;
  // The four parts of the program version, in file-version order.
  uint32_t version[4] = {0, 0, 0, 0};
  // The notice helper and its two arguments (caption and text); an empty program starts none.
  std::string notice_program;
  std::string notice_caption;
  std::string notice_text;
  // The crash time; null reads the system clock. Must itself be async-signal-safe.
  time_t (*clock)() = nullptr;
};

// The report's file name for `when` (UTC): "<folder>/KordalRT64_MiniDump_YYYYMMDD_hhmmss_
// a-b-c-d.dmp" for level 1, "FullDump" for level 2, cut to kMaxReportName characters. Writes
// into `out` (at least kMaxReportName + 1 bytes) and returns the length. Async-signal-safe.
size_t FormatReportName(char* out, const char* folder, int level, time_t when, const uint32_t version[4]);

// Installs the handlers with these settings (replacing any earlier settings), the alternate
// stack of the calling thread (PrepareThread) and the terminate handler. False (and nothing installed) for a
// level other than 1 or 2 or when the signal actions cannot be set.
bool Install(const CrashSettings& settings);
// Gives every signal back its action from before Install and the terminate handler its old
// one. Nothing when not installed.
void Remove();
// The level of the installed handlers, 0 when none is installed.
int InstalledLevel();

// Gives the calling thread an alternate signal stack of its own for the rest of its life,
// unless it has one of that size already (one given before). Any thread, once as it begins;
// independent of Install. False when no stack could be given.
bool PrepareThread();

// Whether a tracer (debugger) is attached to this process: the TracerPid of
// /proc/self/status is not 0. False when that cannot be read. Async-signal-safe.
bool IsDebuggerPresent();

}  // namespace kordal::crash
