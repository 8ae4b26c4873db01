#include "util/log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

std::atomic<int> debug_level{LOG_DEBUG};

namespace kordal::log {
namespace {

struct Hooks {
  std::mutex mutex;  // guards replacement only; reports copy the hook they use
  BoxHook box;
  EntryHook entry;
  ExitHook exit;
};

Hooks& hooks() {
  static Hooks instance;
  return instance;
}

template <typename Hook>
Hook copy_hook(Hook Hooks::*member) {
  std::lock_guard lock(hooks().mutex);
  return hooks().*member;
}

void show_box(const std::string& text, const char* caption) {
  if (auto box = copy_hook(&Hooks::box))
    box(text, caption);
  else
    std::fprintf(stderr, "%s: %s", caption, text.c_str());
}

void write_entry(int level, const std::string& text) {
  if (auto entry = copy_hook(&Hooks::entry))
    entry(level, text);
  else
    std::fprintf(stderr, "%s", text.c_str());
}

[[noreturn]] void end_process() {
  if (auto exit_hook = copy_hook(&Hooks::exit)) exit_hook(1);
  std::exit(1);
}

}  // namespace

void SetBoxHook(BoxHook hook) {
  std::lock_guard lock(hooks().mutex);
  hooks().box = std::move(hook);
}
void SetEntryHook(EntryHook hook) {
  std::lock_guard lock(hooks().mutex);
  hooks().entry = std::move(hook);
}
void SetExitHook(ExitHook hook) {
  std::lock_guard lock(hooks().mutex);
  hooks().exit = std::move(hook);
}

void Entry(const std::string& text) { write_entry(LOG_WARNING, text); }

namespace {
thread_local ReasonCapture* current_capture = nullptr;
}  // namespace

ReasonCapture::ReasonCapture() : outer_(current_capture) { current_capture = this; }
ReasonCapture::~ReasonCapture() { current_capture = outer_; }

void ReasonCapture::Offer(int level, const std::string& text) {
  if (current_capture == nullptr || level > LOG_WARNING) return;
  std::string& reason = current_capture->reason_;
  reason = text;
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
}

void Report(int level, const std::string& text) {
  // A caller that reports a failed call names its reason from errno afterwards; a box or a
  // log line must not change it.
  struct KeepErrno {
    int value = errno;
    ~KeepErrno() { errno = value; }
  } keep;
  ReasonCapture::Offer(level, text);
  if (debug_level.load(std::memory_order_relaxed) < level) return;
  if (level == LOG_FATAL) {
    show_box(text, kFatalCaption);
    end_process();
  }
  if (level > LOG_ERROR)
    write_entry(level, text);
  else
    show_box(text, kErrorCaption);
}

void ReportAllocationFailure(int level) { Report(level, kAllocationFailureText); }

void ShowErrorBox(const std::string& text, const std::string& caption) { show_box(text, caption.c_str()); }

}  // namespace kordal::log

void logmessage(int level, const char* format, ...) {
  char buffer[kLogMessageBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  buffer[sizeof buffer - 1] = '\0';
  kordal::log::Report(level, buffer);
}

void logtext(int level, const std::string& text) { kordal::log::Report(level, text.substr(0, kLogMessageBuffer - 1)); }
