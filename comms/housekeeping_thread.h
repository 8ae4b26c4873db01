#pragma once
// The housekeeping thread: compresses the crash reports the crash handler left, uploads them
// when the main window asks and thanks the user, and asks the update service for a later
// version at start-up (on a doubling back-off while it cannot be reached) or when the user
// chooses "Check For Updates...".
//
// The acquisition initialisation creates it with its wait objects, connects the program's
// services (Connect) and runs it; the main window's close ends it. One pass a second: the
// pass logic is HouseKeeping, which runs without a thread in tests on an injected clock and
// random numbers. It reports in the DAQStructure: `housekeeping_activity` (0 idle,
// 1 compressing, 4 uploading dumps, 5 update requested), `upload_index` and `upload_total`,
// and takes the `update_check_request` flag. All of them are atomic words.
#include <wx/string.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "daq/daq_structure.h"
#include "util/resident_thread.h"

namespace kordal::comms {

// What a pass uses of the program.
struct HouseKeepingServices {
  std::function<bool()> checksOn;                     // "CheckForUpdates" is a non-zero number
  std::function<bool()> checkForUpdate;               // CheckForUpdate(false, ...)
  std::function<bool()> compressCrashDumps;           // true while more wait
  std::function<int32_t()> countCrashDumps;           // -1 when the folder cannot be listed
  std::function<int32_t(uint32_t* uploaded)> uploadCrashDumps;  // one at a time; the failures
  std::function<bool()> takeCrashUploadRequest;       // the main window's one-shot request
  std::function<void(const wxString& text)> popup;    // an information pop-up
  // Test seams: the monotonic clock in milliseconds and a random number from 0 to 4; null
  // use the steady clock and <random> seeded from the time, which the program uses.
  std::function<int64_t()> nowMilliseconds;
  std::function<uint32_t()> randomZeroToFour;
};

// One pass a second of the housekeeping work.
class HouseKeeping {
 public:
  HouseKeeping(DAQStructure* daq, HouseKeepingServices services);
  // The state before the first pass: compressing, counters 0, the first check due at once
  // with an interval of 5 to 9 minutes.
  void Start();
  void Pass();

  int64_t intervalMilliseconds() const { return interval_ms_; }

 private:
  void CheckWhenDue();
  void Compress();
  void UploadOne();
  void Announce();
  void TakeRequests();
  int64_t Now() const;
  uint32_t RandomZeroToFour();

  DAQStructure* daq_;
  HouseKeepingServices services_;
  int64_t interval_ms_ = 0;
  int64_t next_due_ms_ = 0;
  bool checks_off_ = true;
  bool announce_ = false;
  bool announced_ = false;
  uint32_t batch_ = 0;
  uint32_t backoff_ = 0;
};

class HouseKeepingThread : public kordal::util::ResidentThread {
 public:
  // The condition is the one the owner broadcasts, on `mutex`; both outlive the thread.
  HouseKeepingThread(DAQStructure* daq, std::condition_variable* condition, std::mutex* mutex);

  DAQStructure* daq() const { return daq_; }
  // The program's services; before Run. Without them the thread only waits.
  void Connect(HouseKeepingServices services);

 protected:
  void Body() override;

 private:
  DAQStructure* daq_;
  HouseKeepingServices services_;
  bool connected_ = false;
};

}  // namespace kordal::comms
