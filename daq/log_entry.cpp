/*
 * Formats a printf-style text into a stack buffer, or into a string of the right size when it does
 * not fit, and passes it to the log as one entry.
 */
#include "daq/log_entry.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "util/log.h"

namespace kordal::daq {

void LogEntry(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up `args`; the second pass for a long text needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    return;
  }
  std::string text;
  if (static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(length));
  } else {
    // One character more than the text, because vsnprintf also writes a terminating null; the
    // second resize drops it.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  kordal::log::Entry(text);
}

}  // namespace kordal::daq
