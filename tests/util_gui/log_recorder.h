#pragma once
// Captures the widget library's log entries for the lifetime of the recorder.
#include <wx/log.h>

#include <mutex>
#include <string>
#include <vector>

namespace kordal::test {

class LogRecorder : public wxLog {
 public:
  LogRecorder() : previous_(wxLog::SetActiveTarget(this)) {}
  ~LogRecorder() override { wxLog::SetActiveTarget(previous_); }

  std::vector<std::string> Entries() {
    wxLog::FlushActive();
    std::lock_guard lock(mutex_);
    return entries_;
  }

 protected:
  void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
    std::lock_guard lock(mutex_);
    entries_.push_back(message.utf8_string());
  }

 private:
  wxLog* previous_;
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace kordal::test
