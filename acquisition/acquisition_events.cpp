/*
 * Supplies the fallback EventSink: box and pop-up texts become log entries without their style,
 * and one static instance, built on first use, serves every caller.
 */
#include "acquisition/acquisition_events.h"

#include "util/log.h"

namespace kordal::acquisition {

namespace {

class LoggingSink final : public EventSink {
 public:
  void PostMessageBox(const std::string& text, int) override { kordal::log::Entry(text); }
  void PostPopupMessage(const std::string& text, int) override { kordal::log::Entry(text); }
  void PostEvent(RunEvent) override {}
};

}  // namespace

EventSink& LoggingEventSink() {
  static LoggingSink sink;
  return sink;
}

}  // namespace kordal::acquisition
