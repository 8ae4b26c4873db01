#include "can/dbc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "can/can_signal_codec.h"
#include "util/log.h"
#include "util/version.h"

using kordal::can::DbcDatabase;
using kordal::can::DbcMessage;
using kordal::can::DbcSignal;

namespace {

// The buffers a database library fills with a name: longer names come back cut to fit.
constexpr size_t kListedNameSize = 100;

std::string NameAsListed(const std::string& name) { return name.substr(0, kListedNameSize - 1); }

template <size_t N>
void CopyText(char (&to)[N], const std::string& from) {
  const size_t length = std::min(from.size(), N - 1);
  std::memcpy(to, from.data(), length);
  to[length] = '\0';
}

// What a signal filled from a database feeds from: a raw channel's single value, no
// statistic, nothing resolved yet.
void ResetSourceFields(CANSignal& record) {
  record.source_kind = CAN_SOURCE_RAW_CHANNEL;
  record.type_index = 0;
  record.source_channel_index = 0;
  record.source_data = nullptr;
  record.source_file = nullptr;
  record.next = nullptr;
  record.selected = 0;
  record.value_form = 2;
  record.statistic = -1;
  record.last_value = 0;
  record.updated = 0;
}

// The program's data type of a database representation.
uint32_t DataTypeOf(int representation) {
  switch (representation) {
    case kordal::can::DBC_REPRESENTATION_SIGNED: return CAN_DATA_INT32;
    case kordal::can::DBC_REPRESENTATION_UNSIGNED: return CAN_DATA_UINT32;
    case kordal::can::DBC_REPRESENTATION_FLOAT: return CAN_DATA_FLOAT;
    case kordal::can::DBC_REPRESENTATION_DOUBLE: return CAN_DATA_DOUBLE;
    default: return 1;  // not defined
  }
}

void FillGeometry(const DbcSignal& signal, CANSignal& record) {
  record.start_bit = signal.size ? static_cast<uint32_t>(signal.size->start_bit) : 0;
  record.length = signal.size ? static_cast<uint32_t>(signal.size->length) : 0;
  if (signal.representation) record.data_type = DataTypeOf(*signal.representation);
  if (!signal.encoding) return;
  record.byte_order = *signal.encoding == kordal::can::kDbcEncodingMotorola ? 1 : 0;
  if (record.byte_order == 1) record.start_bit = kordal::can::MotorolaStartBit(record.start_bit, record.length);
}

}  // namespace

namespace kordal::can {

std::string DBCMessageLabel(const DbcMessage& message) {
  const bool extended = (message.identifier & kCANExtendedIdentifier) != 0;
  char identifier[16];
  std::snprintf(identifier, sizeof identifier, extended ? "0x%08X" : "0x%03X",
                extended ? message.identifier & 0x1FFFFFFFu : message.identifier);
  return NameAsListed(message.name) + " [" + identifier + "]";
}

uint32_t MotorolaStartBit(uint32_t low_bit, uint32_t length) {
  const uint32_t mirrored_low = MirrorBitInByte(low_bit);
  if (length == 0 || mirrored_low + 1 < length) return low_bit;
  return MirrorBitInByte(mirrored_low + 1 - length);
}

int DBCReaderVersion(int* major, int* minor, int* build) {
  if (major) *major = static_cast<int>(GetVersionMajor());
  if (minor) *minor = static_cast<int>(GetVersionMinor());
  if (build) *build = static_cast<int>(GetVersionBuild());
  return 0;
}

}  // namespace kordal::can

DBC::DBC() {
  auto empty = std::make_unique<DbcDatabase>();
  empty->name = "Database";
  database_ = std::move(empty);
}

DBC::DBC(const std::string& path) { Open(path); }

bool DBC::Open(const std::string& path) {
  Close();
  std::optional<DbcDatabase> loaded = kordal::can::ReadDbcFile(path);
  if (!loaded) return false;
  database_ = std::make_unique<const DbcDatabase>(std::move(*loaded));
  file_name_ = path;
  return true;
}

void DBC::Close() {
  database_.reset();
  file_name_.clear();
}

std::vector<std::string> DBC::GetMessageList() const {
  std::vector<std::string> labels;
  if (!database_) return labels;
  for (const DbcMessage& message : database_->messages) labels.push_back(kordal::can::DBCMessageLabel(message));
  return labels;
}

DBCMessage DBC::FindMessage(const std::string& label) const {
  if (!database_ || label.empty()) return nullptr;
  for (const DbcMessage& message : database_->messages)
    if (kordal::can::DBCMessageLabel(message) == label) return &message;
  return nullptr;
}

DBCMessage DBC::GetMessageById(uint32_t identifier) const {
  if (!database_) return nullptr;
  for (const DbcMessage& message : database_->messages)
    if (message.identifier == identifier) return &message;
  return nullptr;
}

uint32_t DBC::GetMessageId(DBCMessage message) const { return database_ && message ? message->identifier : 0; }

std::vector<std::string> DBC::GetSignalNames(DBCMessage message) const {
  std::vector<std::string> names;
  if (!database_ || !message) return names;
  for (const DbcSignal& signal : message->signals) names.push_back(NameAsListed(signal.name));
  return names;
}

DBCSignal DBC::FindSignal(DBCMessage message, const std::string& name) const {
  if (!database_ || !message || name.empty()) return nullptr;
  DBCSignal found = nullptr;
  for (const DbcSignal& signal : message->signals)
    if (NameAsListed(signal.name) == name) found = &signal;
  return found;
}

bool DBC::GetSignalInfo(DBCSignal signal, CANSignal* record) const {
  if (!database_ || !signal || !record) return false;
  ResetSourceFields(*record);
  CopyText(record->name, signal->name);
  CopyText(record->comment, signal->comment);
  CopyText(record->unit, signal->unit);
  const kordal::can::DbcScaling scaling = signal->scaling.value_or(kordal::can::DbcScaling{});
  record->factor = static_cast<float>(scaling.factor);
  record->offset = static_cast<float>(scaling.offset);
  FillGeometry(*signal, *record);
  record->multiplex_value = signal->mode.value_or(-1);
  return true;
}

bool DBC::GetMultiplexer(DBCMessage message, CANSignal* record) const {
  if (!database_ || !message || !record) return false;
  const auto multiplexer = std::find_if(message->signals.begin(), message->signals.end(),
                                        [](const DbcSignal& signal) { return signal.multiplexer; });
  return multiplexer != message->signals.end() && GetSignalInfo(&*multiplexer, record);
}

bool DBC::DecodeMessage(DBCMessage message, uint32_t length, const uint8_t* data) const {
  if (!database_ || !message || !data || length == 0) return false;
  // The decoder reads eight bytes: a shorter frame is read with its missing bytes zero, never
  // beyond the caller's data.
  uint8_t frame[8] = {};
  std::memcpy(frame, data, std::min<size_t>(length, sizeof frame));
  for (const DbcSignal& signal : message->signals) {
    CANSignal record{};
    const double value = GetSignalInfo(&signal, &record) ? can_decode_signal(frame, &record) : -1;
    logmessage(LOG_NOTICE, "DBC::DecodeMessage: %s: %f", NameAsListed(signal.name).c_str(), value);
  }
  return true;
}
