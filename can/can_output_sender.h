#pragma once
// What the CAN output thread does in one run, apart from its thread: the messages' send
// intervals, the opening and reopening of the output channel, the sending passes that put
// every due message on the bus, the delay measurement for the status bar and the end of the
// run. The thread (can/can_output_thread.h) calls these in its loop; tests call them
// directly on an injected clock.
//
// The signals' sources were bound before the run (ResolveCANOutputSignals, called by the
// acquisition start): a sender only reads `source_data` by `source_data_type` and
// `value_form`. It takes no lock: it reads the analysed counts and the statistics position
// with acquire loads (what they publish is complete) and the cycle time stamps and source
// values as relaxed atomic loads, so a value may be one cycle newer than the count that made
// its message due.
#include <atomic>
#include <cstdint>
#include <vector>

#include "can/can_handle.h"
#include "daq/daq_structure.h"

namespace kordal::can {

// The interval of a message that goes out only on new values.
inline constexpr double kSendOnNewValues = 1.7976931348623157e308;

// The interval a run gives `message`, in ms: 1 with an engine parameter "CYCLE" or
// "STATUS"; 10 with an engine parameter "KNOCKCYC", "MISCYC", "FILE", "N_SEG", "RESYNCS",
// "N_TTH", "TOTCYC", "STATCYC" or "N_CYC", or with a standard channel of the live file;
// otherwise kSendOnNewValues. The configured `max_interval` is left as it is.
double CANMessageInterval(const CANOutputMessage& message, const DAQStructure& daq);

// The word can_encode_signal writes for `raw` sent as `data_type` in a field of `length`
// bits: Float and Double their bit patterns (Float limited to its range), UInt32 and Int32
// truncated toward zero and saturated to the 32-bit type and to what the field holds, the
// Int32 in two's complement. False, `*word` untouched, for any other data type.
bool CANRawWord(double raw, uint32_t data_type, uint32_t length, uint64_t* word);

// How a reader shares a ring index of a slot with the analysis thread that may rewrite it a
// lap on (acquisition/hand_over.h's TryClaimRead and EndRead, which the program passes in);
// without them every index is read unclaimed.
struct CANRingClaims {
  bool (*claim)(DAQStructure& daq, uint32_t slot, uint32_t index) = nullptr;
  void (*release)(DAQStructure& daq, uint32_t slot, uint32_t index) = nullptr;
};

// The newest analysed cycle index of each slot, and how its ring indices are claimed.
struct CANCycleView {
  const std::vector<uint32_t>* newest = nullptr;
  DAQStructure* daq = nullptr;
  CANRingClaims claims;
};

enum class CANSourceRead { kValue, kUnknownType, kBeingRewritten };

// The source value of `signal`: the first element (value form 2) or the one at the newest
// cycle index of the slot its source channel names (value form 3, read under a claim of that
// index), read as float, u32, i32 or double by its source data type. 0 without data (an
// unresolved source), for another value form or a slot that does not exist. kUnknownType
// for data of an unknown source data type (the signal is not encoded), kBeingRewritten when
// the index could not be claimed.
CANSourceRead CANSourceValue(const CANSignal& signal, const CANCycleView& cycles, double* value);

// Clears the payload and encodes every signal of `message` in it: (value - offset) /
// factor in double, converted by CANRawWord, at its start bit and length in its byte order.
// False when a signal's cycle was being rewritten: the payload is not to be sent.
bool EncodeCANOutputMessage(const CANOutputMessage& message, const CANCycleView& cycles, uint8_t* payload);

class CANOutputSender {
 public:
  using Clock = uint32_t (*)();
  // Prepares a run on `daq`: per-slot counts, every message's interval and `last_send` 0,
  // the CAN output status 0. `measure_delay` (may be null) is the status bar's information
  // choice; 6 ("CANbus Delay") measures the delay of each message sent. `clock` gives
  // microseconds (get_microseconds when null).
  CANOutputSender(DAQStructure* daq, const std::atomic<int32_t>* information_choice, Clock clock,
                  CANRingClaims claims = {});
  ~CANOutputSender();
  CANOutputSender(const CANOutputSender&) = delete;
  CANOutputSender& operator=(const CANOutputSender&) = delete;

  // When the channel is closed: opens the output selection's hardware (when its driver is
  // loaded) at the output bus-speed code and zeroes the CAN delays. True when it is open.
  bool OpenChannel();
  // Sends every due message once (one whose cycle is being rewritten a lap on waits for the
  // next pass that finds it due) and publishes the pass time.
  void SendingPass();
  // The end of a run: closes the channel; engine parameters "CYCLE" to "TOTCYC" lose their
  // data pointer, the others keep it.
  void Finish();

  const CANHandle& handle() const { return handle_; }
  const std::vector<double>& intervals() const { return intervals_; }

 private:
  void ReadCounts();
  bool MessageDue(const CANOutputMessage& message, double interval) const;
  bool SignalMakesDue(const CANSignal& signal) const;
  bool Send(CANOutputMessage& message);  // false: not sent, its cycle being rewritten
  void MeasureDelay(const CANOutputMessage& message);

  DAQStructure* daq_;
  const std::atomic<int32_t>* information_choice_;
  Clock clock_;
  CANRingClaims claims_;
  CANHandle handle_;
  bool fd_ = false;
  std::vector<double> intervals_;  // per message, in list order
  std::vector<uint32_t> current_, previous_, newest_;
  std::vector<uint8_t> fresh_;
  uint32_t statistics_seen_ = 0;
  bool statistics_fresh_ = false;
};

}  // namespace kordal::can
