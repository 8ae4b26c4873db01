#include "can/can_output_thread.h"

#include <chrono>
#include <new>
#include <thread>

#include "platform/threads/thread_name.h"
#include "util/utilities.h"

namespace kordal::can {
namespace {
constexpr uint32_t kThreadIdSlot = 3;
constexpr uint32_t kReopenPauseMs = 1000;
}  // namespace

CANOutputThread::CANOutputThread(DAQStructure* daq, std::condition_variable* condition,
                                 const std::atomic<int32_t>* information_choice, CANRingClaims claims)
    : RunConsumerThread("CAN Thread", daq, daq ? daq->can_mutex : nullptr, condition,
                        daq ? &daq->state_can_output : nullptr),
      information_choice_(information_choice),
      claims_(claims) {}

// The thread ends (and the sender closes its channel) before the members go; an ended
// thread's wait pair may be gone with its run, so only a running one is woken.
CANOutputThread::~CANOutputThread() {
  if (IsRunning()) Delete();
  Wait();
}

bool CANOutputThread::AwaitPass() {
  // A poll, not a wait on the condition: a starting run is not spun on either.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return false;
}

void CANOutputThread::Starting() {
  SetThreadName(-1, "CAN Thread");
  daq()->thread_ids[kThreadIdSlot].store(static_cast<uint32_t>(kordal::threads::CurrentThreadId()));
  sender_.reset(new (std::nothrow) CANOutputSender(daq(), information_choice_, nullptr, claims_));
}

void CANOutputThread::Pass() {
  if (!sender_) return;
  if (!sender_->OpenChannel()) SleepUnlessEnding(kReopenPauseMs);
  if (daq()->daq_status.load() == DAQ_RUNNING) sender_->SendingPass();
}

void CANOutputThread::Ending() {
  daq()->state_can_output.store(THREAD_FINISHING);
  if (sender_) sender_->Finish();
  sender_.reset();
}

}  // namespace kordal::can
