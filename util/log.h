#pragma once
// The analysis library's one report channel.
//
// logmessage formats printf-style (at most 999 bytes) and reports when its level is at
// most debug_level: LOG_FATAL shows a fatal box and ends the process with exit code 1,
// any other level up to LOG_ERROR shows an error box and returns, levels above LOG_ERROR become one
// log entry. Boxes and log entries go through hooks so that this layer stays free of the
// GUI: the program installs hooks that reach its message helpers; without them boxes and
// entries go to standard error.
#include <atomic>
#include <functional>
#include <string>

enum LogLevel : int {
  LOG_SILENT = 10,
  LOG_FATAL = 20,
  LOG_ERROR = 30,
  LOG_WARNING = 40,
  LOG_NOTICE = 50,
  LOG_DEBUG = 60,
};

// Process-wide; starts at 60, start-up sets 10, the configuration script sets it.
extern std::atomic<int> debug_level;

inline constexpr std::size_t kLogMessageBuffer = 1000;  // 999 characters and the terminator

void logmessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reports an already formatted text (never used as a format).
void logtext(int level, const std::string& text);

namespace kordal::log {

// Shows a modal box (LOG_FATAL and LOG_ERROR reports); must return when the box is closed.
using BoxHook = std::function<void(const std::string& text, const std::string& caption)>;
// Receives one entry for levels above LOG_ERROR.
using EntryHook = std::function<void(int level, const std::string& text)>;
// Ends the process after a fatal box; tests replace it to stay alive.
using ExitHook = std::function<void(int code)>;

void SetBoxHook(BoxHook hook);
void SetEntryHook(EntryHook hook);
// test seam: the default ends the process, which is the program's behaviour.
void SetExitHook(ExitHook hook);

// Reports a formatted text at a level, as logmessage does after formatting. Every report
// leaves errno as it found it.
void Report(int level, const std::string& text);

// Writes one log entry at the "message" severity whatever the debug level: the
// program's own notices that the analysis library's level does not govern.
void Entry(const std::string& text);

// Every failed allocation is reported with this one text, at the level the caller's
// contract gives (LOG_FATAL ends the process, as the report of a fatal error does).
inline constexpr const char* kAllocationFailureText = "Memory could not be allocated\n";
void ReportAllocationFailure(int level);

inline constexpr const char* kFatalCaption = "FATAL ERROR from KordalRT";
inline constexpr const char* kErrorCaption = "ERROR from KordalRT";
inline constexpr const char* kProgramCaption = "KordalRT";

// The program's own error box (OK button, error icon) with `caption`, shown whatever the
// debug level: through the box hook, or on standard error without one. Returns when the
// box is closed (headless, at once).
void ShowErrorBox(const std::string& text, const std::string& caption = kProgramCaption);

// Keeps, while it lives, the last report at LOG_WARNING or a more severe level that its thread
// makes, whatever debug_level lets through: the reason a reader gave as it refused a file,
// which the caller's own box then shows beside its message. Captures nest; a report reaches
// the innermost only. The report itself goes on as before.
class ReasonCapture {
 public:
  ReasonCapture();
  ~ReasonCapture();
  ReasonCapture(const ReasonCapture&) = delete;
  ReasonCapture& operator=(const ReasonCapture&) = delete;
  // The report's text without its line end; empty when none came.
  const std::string& reason() const { return reason_; }
  void Clear() { reason_.clear(); }
  // Called by Report for every report on the thread.
  static void Offer(int level, const std::string& text);

 private:
  ReasonCapture* outer_;
  std::string reason_;
};

}  // namespace kordal::log
