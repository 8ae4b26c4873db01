/*
 * Turns the newest analysed values into 8-byte CAN frames and transmits those that are due.
 * Construction sizes the per-slot buffers and fixes each message's interval; the owner then
 * repeats OpenChannel and SendingPass and ends with Finish. A pass first takes one snapshot of the
 * analysed counts, then walks the message list, testing each message for elapsed time or fresh
 * sources before encoding and transmitting it. The snapshot becomes the previous one only after
 * the walk, so all messages of a pass judge freshness by the same counts. Status, delays and pass
 * time go back through the shared DAQ record.
 */
#include "can/can_output_sender.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "can/can_drivers.h"
#include "can/can_signal_codec.h"
#include "util/utilities.h"

namespace kordal::can {
namespace {

// Engine-parameter numbers (realtime/engine_parameters.cpp's table).
constexpr uint32_t kCycle = 7, kKnockCycles = 8, kMisfireCycles = 9, kFile = 13, kSegmentSpeed = 14, kResyncs = 15,
                   kToothSpeed = 16, kTotalCycles = 17, kStatisticsCycles = 18, kStatus = 19, kCycleSpeed = 31;
constexpr uint32_t kCANbusDelay = 6;      // the status bar's "CANbus Delay" item
constexpr int32_t kFirstGroupStatistic = 11;  // statistic selectors from here read the statistics thread's results
constexpr uint32_t kPayloadBytes = 8;

bool IsEngineParameter(const CANSignal& signal) { return signal.source_kind == CAN_SOURCE_ENGINE_PARAMETER; }

bool IsStandardChannel(const DAQStructure& daq, uint32_t channel) {
  // An index of 0 counts as an unused entry, so channel 0 is never a standard channel.
  for (uint32_t index : daq.standard_channel_index)
    if (index != 0 && index == channel) return true;
  return false;
}

// Gives the longest time in ms the signal may go unsent. kSendOnNewValues is the largest double,
// which no elapsed time exceeds, so such a signal never makes its message due by time.
double SignalInterval(const CANSignal& signal, const DAQStructure& daq) {
  if (IsEngineParameter(signal)) {
    switch (signal.type_index) {
      case kCycle:
      case kStatus: return 1.0;
      case kKnockCycles:
      case kMisfireCycles:
      case kFile:
      case kSegmentSpeed:
      case kResyncs:
      case kToothSpeed:
      case kTotalCycles:
      case kStatisticsCycles:
      case kCycleSpeed: return 10.0;
      default: return kSendOnNewValues;
    }
  }
  // The acquisition start binds every signal to the live file, so a bound file is the live one.
  const bool live_file = signal.source_file != nullptr;
  if (signal.source_kind == CAN_SOURCE_RAW_CHANNEL && live_file && IsStandardChannel(daq, signal.source_channel_index))
    return 10.0;
  return kSendOnNewValues;
}

// The largest value of `bits` bits, unsigned, and its signed limits.
double UnsignedLimit(uint32_t bits) { return std::ldexp(1.0, static_cast<int>(bits)) - 1.0; }
double SignedMaximum(uint32_t bits) { return std::ldexp(1.0, static_cast<int>(bits) - 1) - 1.0; }

uint64_t UnsignedWord(double raw, uint32_t length) {
  // A length of 0 is taken as 32, and longer fields still hold a 32-bit number. For 8 bits the
  // limit is 255: 300 becomes 255 and 12.9 becomes 12. Limiting comes before the cast because
  // converting an out-of-range double to an integer is undefined.
  const double limit = UnsignedLimit(std::min<uint32_t>(length == 0 ? 32 : length, 32));
  if (!(raw > 0.0)) return 0;  // below 0, and not a number
  if (raw > limit) return static_cast<uint64_t>(limit);
  return static_cast<uint64_t>(std::trunc(raw));
}

uint64_t SignedWord(double raw, uint32_t length) {
  // For 8 bits the limits are 127 and -128, so -200 becomes -128.
  const double maximum = SignedMaximum(std::min<uint32_t>(length == 0 ? 32 : length, 32));
  const double minimum = -maximum - 1.0;
  // Stays 0 for a value that is not a number, since that fails all three comparisons below.
  int64_t value = 0;
  if (raw < minimum) {
    value = static_cast<int64_t>(minimum);
  } else if (raw > maximum) {
    value = static_cast<int64_t>(maximum);
  } else if (raw == raw) {
    value = static_cast<int64_t>(std::trunc(raw));
  }
  // Going through 32 bits leaves the upper half of the word zero: -128 gives 0xFFFFFF80, of which
  // an 8-bit field takes 0x80.
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

uint64_t FloatWord(double raw) {
  constexpr double kFloatMaximum = 3.4028234663852886e38;
  // Limited first, because a double beyond the float range has no defined conversion; an infinity
  // goes out as the largest float of its sign.
  const float value = static_cast<float>(std::clamp(raw, -kFloatMaximum, kFloatMaximum));
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Relies on the four element types being numbered consecutively from float to double. ElementAt
// treats whatever it does not recognise as a double, so this check has to come before it.
bool KnownElementType(uint32_t element_type) {
  return element_type >= CAN_DATA_FLOAT && element_type <= CAN_DATA_DOUBLE;
}

// Other threads keep writing the sources (some through atomics of the same width), so each
// element is read as one relaxed atomic load: a value may be a cycle newer, never torn.
template <typename T>
double LoadElement(const void* data, uint32_t index) {
  // The const is cast away only to form the atomic_ref; the element is loaded and never written.
  T& element = const_cast<T*>(static_cast<const T*>(data))[index];
  return static_cast<double>(std::atomic_ref<T>(element).load(std::memory_order_relaxed));
}

double ElementAt(const void* data, uint32_t element_type, uint32_t index) {
  switch (element_type) {
    case CAN_DATA_FLOAT: return LoadElement<float>(data, index);
    case CAN_DATA_UINT32: return LoadElement<uint32_t>(data, index);
    case CAN_DATA_INT32: return LoadElement<int32_t>(data, index);
    default: return LoadElement<double>(data, index);
  }
}

constexpr uint32_t kValueFormSingle = 2, kValueFormPerCycle = 3;

}  // namespace

// The most demanding signal decides: one signal at 10 ms and one at 1 ms give the message 1 ms. A
// message without signals keeps kSendOnNewValues.
double CANMessageInterval(const CANOutputMessage& message, const DAQStructure& daq) {
  double interval = kSendOnNewValues;
  for (const CANSignal* signal = message.signals; signal; signal = signal->next)
    interval = std::min(interval, SignalInterval(*signal, daq));
  return interval;
}

bool CANRawWord(double raw, uint32_t data_type, uint32_t length, uint64_t* word) {
  switch (data_type) {
    case CAN_DATA_FLOAT: *word = FloatWord(raw); return true;
    case CAN_DATA_UINT32: *word = UnsignedWord(raw, length); return true;
    case CAN_DATA_INT32: *word = SignedWord(raw, length); return true;
    case CAN_DATA_DOUBLE: std::memcpy(word, &raw, sizeof raw); return true;
    default: return false;
  }
}

CANSourceRead CANSourceValue(const CANSignal& signal, const CANCycleView& cycles, double* value) {
  *value = 0.0;
  if (!signal.source_data) return CANSourceRead::kValue;  // an unresolved source sends the conversion of 0
  if (!KnownElementType(signal.source_data_type)) return CANSourceRead::kUnknownType;
  if (signal.value_form == kValueFormSingle) {
    *value = ElementAt(signal.source_data, signal.source_data_type, 0);
    return CANSourceRead::kValue;
  }
  const uint32_t slot = signal.source_channel_index;
  // These cases report a value of 0 rather than an error, so the message still goes out with the
  // conversion of 0 in this field.
  if (signal.value_form != kValueFormPerCycle || !cycles.newest || slot >= cycles.newest->size())
    return CANSourceRead::kValue;
  const uint32_t index = (*cycles.newest)[slot];
  // A claim is taken only when the record and both functions are present, so that each successful
  // claim can be released.
  const bool claimed = cycles.daq && cycles.claims.claim && cycles.claims.release;
  // A refused claim holds nothing, hence the return without a release.
  if (claimed && !cycles.claims.claim(*cycles.daq, slot, index)) return CANSourceRead::kBeingRewritten;
  *value = ElementAt(signal.source_data, signal.source_data_type, index);
  if (claimed) cycles.claims.release(*cycles.daq, slot, index);
  return CANSourceRead::kValue;
}

bool EncodeCANOutputMessage(const CANOutputMessage& message, const CANCycleView& cycles, uint8_t* payload) {
  // Encoding changes only the bits of each signal's own field, so bits that no signal covers are 0
  // because of this clearing.
  std::memset(payload, 0, kPayloadBytes);
  for (const CANSignal* signal = message.signals; signal; signal = signal->next) {
    double value = 0.0;
    const CANSourceRead read = CANSourceValue(*signal, cycles, &value);
    // Gives up the whole message, leaving the payload partly filled; an unknown type below merely
    // leaves its own field at 0.
    if (read == CANSourceRead::kBeingRewritten) return false;
    if (read == CANSourceRead::kUnknownType) continue;
    // Inverts the decoding rule value = raw * factor + offset. With factor 0.5 and offset -40, a
    // value of 25.5 gives (25.5 + 40) / 0.5 = 131.
    const double raw = (value - static_cast<double>(signal->offset)) / static_cast<double>(signal->factor);
    uint64_t word = 0;
    if (!CANRawWord(raw, signal->data_type, signal->length, &word)) continue;
    can_encode_signal(payload, &word, signal->start_bit, signal->length, signal->byte_order == 1);
  }
  return true;
}

CANOutputSender::CANOutputSender(DAQStructure* daq, const std::atomic<int32_t>* information_choice, Clock clock,
                                 CANRingClaims claims)
    : daq_(daq), information_choice_(information_choice), clock_(clock ? clock : get_microseconds), claims_(claims) {
  // Without analysed counts the vectors stay empty, no slot is ever fresh, and messages become due
  // only by time or through new statistics.
  const uint32_t slots = daq_->analysed_counts ? daq_->slot_count : 0;
  current_.assign(slots, 0);
  previous_.assign(slots, 0);
  newest_.assign(slots, 0);
  fresh_.assign(slots, 0);
  daq_->can_output_status.store(0);
  for (CANOutputMessage* message = daq_->can_output_messages; message; message = message->next) {
    // Intervals are matched to messages by position alone, so the list must keep its order
    // throughout the run.
    intervals_.push_back(CANMessageInterval(*message, *daq_));
    message->last_send = 0;
  }
}

CANOutputSender::~CANOutputSender() { can_close(&handle_); }

bool CANOutputSender::OpenChannel() {
  // An open channel returns here, which keeps the measured delays; they are zeroed only on an
  // attempt to open.
  if (handle_.isOpen) return true;
  fd_ = false;
  CANHardwareChannel hardware;
  if (can_driver_loaded(daq_, &daq_->can_output) && CopyCANHardware(daq_, daq_->can_output, &hardware)) {
    int32_t status = 0;
    can_initialise(&hardware, &handle_, daq_->can_output_bit_rate, false, &fd_, &status);
    // Stored for a failed opening too, so the record shows why the channel is closed.
    daq_->can_output_status.store(status);
  }
  daq_->can_delay_mean.store(0.0);
  daq_->can_delay_max.store(0.0);
  return handle_.isOpen != 0;
}

void CANOutputSender::ReadCounts() {
  for (size_t slot = 0; slot < current_.size(); ++slot) {
    // Acquire: the cycles the count publishes are complete before they are read.
    current_[slot] = daq_->analysed_counts[slot].load(std::memory_order_acquire);
    // A slot is fresh when its count differs from the one of the last pass. Going from 5 to 6
    // makes it fresh with newest index 5; a count of 0 is never fresh and leaves index 0 as a
    // placeholder.
    fresh_[slot] = current_[slot] != 0 && current_[slot] != previous_[slot];
    newest_[slot] = current_[slot] == 0 ? 0 : current_[slot] - 1;
  }
  const uint32_t statistics = daq_->stats_done_cycles.load(std::memory_order_acquire);
  statistics_fresh_ = statistics != statistics_seen_ && statistics != 0;
  statistics_seen_ = statistics;
}

bool CANOutputSender::SignalMakesDue(const CANSignal& signal) const {
  // Engine parameters follow slot 0; if that slot has nothing new, the signal is still judged by
  // the tests below.
  if (IsEngineParameter(signal) && !fresh_.empty() && fresh_[0]) return true;
  // Such a signal waits for the statistics thread alone: a new cycle in its source channel does
  // not make it due.
  if (signal.statistic >= kFirstGroupStatistic) return statistics_fresh_;
  return signal.source_channel_index < fresh_.size() && fresh_[signal.source_channel_index];
}

bool CANOutputSender::MessageDue(const CANOutputMessage& message, double interval) const {
  // Unsigned subtraction survives the wrap of the microsecond counter: from 0xFFFFFF00 to
  // 0x00000300 it gives 0x400, that is 1024 us or 1.024 ms, which exceeds an interval of 1.
  const uint32_t since = clock_() - static_cast<uint32_t>(message.last_send);
  if (since / 1000.0 > interval) return true;
  for (const CANSignal* signal = message.signals; signal; signal = signal->next)
    if (SignalMakesDue(*signal)) return true;
  return false;
}

bool CANOutputSender::Send(CANOutputMessage& message) {
  uint8_t payload[kPayloadBytes];
  // Leaves `last_send` alone on failure, so a message that was due by time is still due in the
  // next pass.
  if (!EncodeCANOutputMessage(message, CANCycleView{&newest_, daq_, claims_}, payload)) return false;
  // Stamped before transmitting, so the delay measured from it does not include the driver call.
  message.last_send = clock_();
  int32_t status = daq_->can_output_status.load();
  can_transmit(&handle_, static_cast<int32_t>(message.identifier), fd_, kPayloadBytes, payload, &status);
  daq_->can_output_status.store(status);
  CloseLostCANChannel(&handle_, status);
  // True means the frame was handed to can_transmit; whether that succeeded is in the stored
  // status.
  return true;
}

void CANOutputSender::MeasureDelay(const CANOutputMessage& message) {
  double sum = 0.0, largest = 0.0;
  uint32_t count = 0;
  for (const CANSignal* signal = message.signals; signal; signal = signal->next) {
    const uint32_t slot = signal->source_channel_index;
    // Only per-cycle values have a cycle time stamp to measure from.
    if (signal->value_form != kValueFormPerCycle || slot >= newest_.size() || !daq_->slot_cycle_times) continue;
    const uint32_t stamp = daq_->slot_cycle_times[slot][newest_[slot]].load(std::memory_order_relaxed);
    // Microseconds to ms, again by wrapping subtraction. Sent at 12500 with stamps 10000 and
    // 12000, the delays are 2.5 and 0.5, so the mean is 1.5 and the maximum 2.5.
    const double delay = (static_cast<uint32_t>(message.last_send) - stamp) / 1000.0;
    sum += delay;
    largest = count == 0 ? delay : std::max(largest, delay);
    ++count;
  }
  // Avoids dividing by zero and keeps the figures of the last message that could be measured.
  if (count == 0) return;
  daq_->can_delay_mean.store(sum / count);
  daq_->can_delay_max.store(largest);
}

void CANOutputSender::SendingPass() {
  const auto start = std::chrono::steady_clock::now();
  ReadCounts();
  const bool measure = information_choice_ && information_choice_->load() == static_cast<int32_t>(kCANbusDelay);
  size_t index = 0;
  for (CANOutputMessage* message = daq_->can_output_messages; message; message = message->next, ++index) {
    // A skipped message still advances `index` in the loop header, which keeps intervals and
    // messages paired.
    if (index >= intervals_.size() || !MessageDue(*message, intervals_[index])) continue;
    if (Send(*message) && measure) MeasureDelay(*message);
  }
  // Done even for messages that could not be encoded: one that was due only through fresh counts
  // waits until a count changes again.
  previous_ = current_;
  const std::chrono::duration<float, std::milli> spent = std::chrono::steady_clock::now() - start;
  daq_->time_can_output.store(spent.count());
}

void CANOutputSender::Finish() {
  can_close(&handle_);
  for (CANOutputMessage* message = daq_->can_output_messages; message; message = message->next)
    for (CANSignal* signal = message->signals; signal; signal = signal->next)
      if (IsEngineParameter(*signal) && signal->type_index >= kCycle && signal->type_index <= kTotalCycles)
        signal->source_data = nullptr;
}

}  // namespace kordal::can
