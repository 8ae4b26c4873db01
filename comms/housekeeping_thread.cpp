#include "comms/housekeeping_thread.h"

#include <wx/intl.h>

#include <random>

#include "util/log.h"

namespace kordal::comms {
namespace {

constexpr int64_t kMinuteMs = 60 * 1000;
constexpr int64_t kLongestIntervalMs = 7200 * 1000;
constexpr uint32_t kIdle = 0, kCompressing = 1, kUploading = 4, kUpdateRequested = 5;

}  // namespace

HouseKeeping::HouseKeeping(DAQStructure* daq, HouseKeepingServices services)
    : daq_(daq), services_(std::move(services)) {}

int64_t HouseKeeping::Now() const {
  if (services_.nowMilliseconds) return services_.nowMilliseconds();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint32_t HouseKeeping::RandomZeroToFour() {
  if (services_.randomZeroToFour) return services_.randomZeroToFour() % 5;
  static thread_local std::mt19937 random(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  return std::uniform_int_distribution<uint32_t>(0, 4)(random);
}

void HouseKeeping::Start() {
  interval_ms_ = (5 + RandomZeroToFour()) * kMinuteMs;
  next_due_ms_ = 0;
  checks_off_ = !(services_.checksOn && services_.checksOn());
  daq_->housekeeping_activity = kCompressing;
  daq_->upload_index = 0;
  daq_->upload_total = 0;
}

void HouseKeeping::CheckWhenDue() {
  if (checks_off_ || Now() < next_due_ms_) return;
  if (interval_ms_ > kLongestIntervalMs) {
    checks_off_ = true;
    announce_ = true;
    return;
  }
  logmessage(LOG_NOTICE, "Checking for updates\n");
  if (services_.checkForUpdate && services_.checkForUpdate()) {
    checks_off_ = true;
    announce_ = true;
    return;
  }
  next_due_ms_ = Now() + interval_ms_;
  interval_ms_ *= 2;
}

void HouseKeeping::Compress() {
  if (services_.compressCrashDumps && services_.compressCrashDumps()) return;
  daq_->housekeeping_activity = kIdle;
  const int32_t waiting = services_.countCrashDumps ? services_.countCrashDumps() : 0;
  daq_->upload_total = waiting < 1 ? 0u : static_cast<uint32_t>(waiting);
}

void HouseKeeping::UploadOne() {
  daq_->upload_index = batch_;
  if (!services_.countCrashDumps || services_.countCrashDumps() < 1) {
    if (batch_ > 1 && services_.popup)
      services_.popup(wxString::Format(_("Thank you!  Your assistance in reporting issues is appreciated.  %u crash "
                                         "reports were successfully uploaded."),
                                       batch_));
    else if (batch_ == 1 && services_.popup)
      services_.popup(_("Thank you!  Your assistance in reporting issues is appreciated.  A crash report was "
                        "successfully uploaded."));
    daq_->housekeeping_activity = kIdle;
    batch_ = 0;
    return;
  }
  if (backoff_ > 0) {
    --backoff_;
    return;
  }
  uint32_t uploaded = 0;
  const int32_t failed = services_.uploadCrashDumps ? services_.uploadCrashDumps(&uploaded) : 1;
  batch_ += uploaded;
  if (failed > 0) backoff_ = (5 + RandomZeroToFour()) * 60;
}

void HouseKeeping::Announce() {
  if (announce_) {
    announce_ = false;
    announced_ = true;
  } else {
    daq_->housekeeping_activity = kIdle;
  }
}

void HouseKeeping::TakeRequests() {
  if (daq_->update_check_request.exchange(0) != 0) {
    checks_off_ = false;
    announce_ = true;
  }
  if (services_.takeCrashUploadRequest && services_.takeCrashUploadRequest())
    daq_->housekeeping_activity = kUploading;
  else if (!checks_off_ && announce_ && !announced_)
    daq_->housekeeping_activity = kUpdateRequested;
}

void HouseKeeping::Pass() {
  CheckWhenDue();
  switch (daq_->housekeeping_activity.load()) {
    case kCompressing: Compress(); break;
    case kUploading: UploadOne(); break;
    case kUpdateRequested: Announce(); break;
    default: TakeRequests(); break;
  }
}

HouseKeepingThread::HouseKeepingThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex)
    : ResidentThread("HouseKeeping", mutex, condition, daq ? &daq->wait_timeout : nullptr), daq_(daq) {}

void HouseKeepingThread::Connect(HouseKeepingServices services) {
  services_ = std::move(services);
  connected_ = true;
}

void HouseKeepingThread::Body() {
  if (!daq_ || !connected_) {
    ResidentThread::Body();
    return;
  }
  daq_->state_housekeeping = THREAD_RUNNING;
  HouseKeeping work(daq_, services_);
  work.Start();
  // Each pass runs before its wait, so a request to end leaves the loop after the pass.
  std::unique_lock<std::mutex> lock(*WaitMutex());
  do {
    lock.unlock();
    work.Pass();
    lock.lock();
    WaitCondition()->wait_for(lock, std::chrono::seconds(1), [this] { return TestDestroy(); });
  } while (!TestDestroy());
  daq_->state_housekeeping = THREAD_FINISHING;
}

}  // namespace kordal::comms
