// The AK client of a remote acquisition unit (see comms/remote_client.h).
#include "comms/remote_client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "comms/ak_guards.h"
#include "comms/remote_blocks.h"
#include "comms/remote_config.h"
#include "comms/socket.h"
#include "daq/can_records.h"
#include "daq/daq_file.h"
#include "daq/daq_structure.h"
#include "daq/device_backup.h"
#include "daq/device_info.h"
#include "daq/log_entry.h"
#include "daq/records.h"
#include "util/log.h"
#include "util/version.h"

namespace kordal::comms {

namespace {

MillisecondClock ClockOf(const RemoteLink& link) {
  return link.clock ? link.clock : MillisecondClock(SteadyMilliseconds);
}

uint64_t Now(const RemoteLink& link) { return ClockOf(link)(); }

void Pause(const RemoteLink& link, uint32_t ms) {
  if (link.sleep) {
    link.sleep(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

bool Cancelled(const RemoteLink& link) { return link.cancelled && link.cancelled(); }

// The connection an operation works on: the caller's, or one of its own that it closes.
class LinkUse {
 public:
  LinkUse(StreamSocket* given, const RemoteLink& link) : socket_(given) {
    if (socket_ == nullptr) {
      own_ = Remote_AK_Connect(link);
      socket_ = own_.get();
    }
  }
  StreamSocket* get() const { return socket_; }

 private:
  std::unique_ptr<TcpSocket> own_;
  StreamSocket* socket_;
};

// Runs a block's transfer under the floor rate. A block given up leaves the rest of it in the
// stream, which then cannot be read as frames again: the connection is closed.
template <typename Transfer>
auto UnderBlockGuard(StreamSocket* socket, const RemoteLink& link, const char* block, Transfer transfer) {
  socket->SetTransferGuard(AKBlockGuard(ClockOf(link), link.cancelled));
  auto result = transfer();
  const bool gave_up = socket->GaveUp();
  socket->SetTransferGuard({});
  if (gave_up) {
    if (!Cancelled(link)) kordal::daq::LogEntry("Remote unit too slow for the %s: connection closed", block);
    socket->Close();
  }
  return result;
}

// Sends `code` and logs the reply as "code: rest"; the reply's rest, or false.
bool Ask(StreamSocket* socket, const char* code, const RemoteLink& link, std::string* rest = nullptr) {
  std::string command = code, reply;
  if (!Remote_AK_SendCommand(socket, &command, &reply, link)) return false;
  logmessage(LOG_NOTICE, "%s: %s", command.c_str(), reply.c_str());
  if (rest != nullptr) *rest = reply;
  return true;
}

// The value after a reply's status field ("" without one).
std::string ReplyValue(const std::string& rest) {
  const std::size_t blank = rest.find(' ');
  return blank == std::string::npos ? std::string() : rest.substr(blank + 1);
}

bool ReadWhole(const std::string& field, uint32_t* value) {
  if (field.empty() || field.size() > 10 || field.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long number = std::strtoull(field.c_str(), nullptr, 10);
  if (number > UINT32_MAX) return false;
  *value = uint32_t(number);
  return true;
}

bool ReadFraction(const std::string& field, float* value) {
  if (field.empty()) return false;
  char* end = nullptr;
  const double number = std::strtod(field.c_str(), &end);
  if (end != field.c_str() + field.size() || !(number > -1e30 && number < 1e30)) return false;
  *value = float(number);
  return true;
}

std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', from);
    fields.push_back(text.substr(from, blank - from));
    if (blank == std::string::npos) return fields;
    from = blank + 1;
  }
}

// The current configuration as the unit's release reads it, saved through the remote file
// under the record's mutexes; empty when the save or the reading back fails.
std::vector<uint8_t> SavedConfiguration(DAQStructure* daq, uint32_t version, const std::string& path) {
  bool saved = false;
  WithConfigLocked(daq, [&] { saved = SaveDAQConfig(daq, path, version); });
  if (!saved) {
    logmessage(LOG_NOTICE, "Failed to save DAQ config");
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    logmessage(LOG_NOTICE, "Failed to open DAQ config for input");
    return {};
  }
  std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  if (bytes.empty()) {
    logmessage(LOG_NOTICE, "DAQ config file is zero size");
    return {};
  }
  return bytes;
}

// The unit's hardware in place of the record's: its CAN list unless it lists none, its
// devices appended with the remote flag.
void ApplyRemoteHardware(DAQStructure* daq, RemoteHardware* hardware) {
  std::lock_guard lock(daq->device_mutex);
  logmessage(LOG_NOTICE, "%u CAN devices", daq::ListLength(hardware->can));
  if (hardware->can != nullptr) {
    daq::FreeCANHardwareList(&daq->can_hardware);
    daq->can_hardware = std::exchange(hardware->can, nullptr);
  }
  logmessage(LOG_NOTICE, "%u DAQ devices", daq::ListLength(hardware->devices));
  for (DAQDeviceInfo* device = hardware->devices; device != nullptr; device = device->next) {
    device->remote = 1;
    logmessage(LOG_NOTICE, "%s", device->product_type);
  }
  daq::AppendRecord(&daq->devices, std::exchange(hardware->devices, nullptr));
}

bool RunCommand(StreamSocket* connection, const char* code, const RemoteLink& link) {
  LinkUse use(connection, link);
  return use.get() != nullptr && Ask(use.get(), "SREM", link) && Ask(use.get(), code, link);
}

}  // namespace

std::unique_ptr<TcpSocket> Remote_AK_Connect(const RemoteLink& link) {
  const RemoteEndpoint at = link.endpoint ? link.endpoint() : RemoteEndpoint{};
  logmessage(LOG_NOTICE, "Thread connecting to AK server %s:%d", at.host.c_str(), int(at.port));
  const uint64_t start = Now(link);
  for (uint64_t waited = 0; waited < link.connect_timeout_ms && !Cancelled(link); waited = Now(link) - start) {
    const uint64_t before = Now(link);
    std::string error;
    const uint32_t wait = uint32_t(std::min<uint64_t>(kRemoteConnectRetryMs, link.connect_timeout_ms - waited));
    std::unique_ptr<TcpSocket> socket = TcpSocket::Connect(at.host, at.port, wait, &error);
    if (socket) {
      socket->SetTimeout(link.block_timeout_ms);
      logmessage(LOG_NOTICE, "Connected OK");
      return socket;
    }
    const uint64_t spent = Now(link) - before;
    if (spent < wait) Pause(link, uint32_t(wait - spent));
  }
  logmessage(LOG_NOTICE, "Remote_AK_Connect: Failed to connect");
  return nullptr;
}

bool Remote_AK_SendCommand(StreamSocket* connection, std::string* command, std::string* reply,
                           const RemoteLink& link) {
  if (connection == nullptr || command == nullptr || reply == nullptr || command->empty()) return false;
  const MillisecondClock clock = ClockOf(link);
  connection->SetTransferGuard(AKFrameGuard(clock, link.cancelled));
  const bool sent = ak_send(connection, *command);
  const bool stuck = connection->GaveUp();
  connection->SetTransferGuard({});
  if (!sent) {
    logmessage(LOG_NOTICE, "Remote_AK_SendCommand: %s failed to send", command->c_str());
    // A frame cut short may sit in the stream: the unit would read the next one as its rest.
    if (stuck) connection->Close();
    return false;
  }
  if (ak_read(connection, command, reply, link.reply_timeout_ms, clock, {kAKFrameDeadlineMs, link.cancelled}))
    return true;
  if (!Cancelled(link)) logmessage(LOG_NOTICE, "Remote_AK_SendCommand: Could not read response");
  reply->clear();
  return false;
}

uint32_t ConfigVersionForUnit(const std::string& version) {
  uint32_t parts[4] = {GetVersionMajor(), GetVersionMinor(), GetVersionHotfix(), GetVersionBuild()};
  const std::vector<std::string> fields = [&] {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t dot; (dot = version.find('.', from)) != std::string::npos; from = dot + 1)
      out.push_back(version.substr(from, dot - from));
    out.push_back(version.substr(from));
    return out;
  }();
  uint32_t read[4];
  bool all = fields.size() == 4;
  for (std::size_t i = 0; all && i < 4; ++i) all = ReadWhole(fields[i], &read[i]);
  if (all) std::copy(read, read + 4, parts);
  logmessage(LOG_NOTICE, "Version %u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
  const uint32_t file_version = ReleaseToDAQFileVersion(parts[0], parts[1], parts[3], parts[2]);
  logmessage(LOG_NOTICE, "Config file version %u", file_version);
  return file_version;
}

void Remote_UploadConfig(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link) {
  if (daq == nullptr || daq->vendor != VENDOR_REMOTE) return;
  LinkUse use(connection, link);
  std::string aver;
  if (use.get() == nullptr || !Ask(use.get(), "AVER", link, &aver)) return;
  const uint32_t version = ConfigVersionForUnit(ReplyValue(aver));
  if (!Ask(use.get(), "SREM", link)) logmessage(LOG_NOTICE, "SREM failed");
  if (!Ask(use.get(), "XCFG", link)) return;
  logmessage(LOG_NOTICE, "XCFG successful.  Switching to binary mode");
  const std::vector<uint8_t> bytes = SavedConfiguration(daq, version, link.remote_path);
  if (!bytes.empty()) logmessage(LOG_NOTICE, "Sending %u bytes", unsigned(bytes.size()));
  const ConfigBlockWrite wrote = UnderBlockGuard(use.get(), link, "configuration block",
                                                 [&] { return WriteConfigBlock(use.get(), kBlockMarker, bytes); });
  if (wrote.bytes != bytes.size())
    logmessage(LOG_NOTICE, "Failed to send correct number of bytes (%u versus %u)", unsigned(bytes.size()),
               unsigned(wrote.bytes));
}

void Remote_GetInfo(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link) {
  if (daq == nullptr || daq->vendor != VENDOR_REMOTE) return;
  {
    std::lock_guard lock(daq->device_mutex);
    RemoveVendorDevices(&daq->devices, DEVICE_NIDAQMX);
  }
  LinkUse use(connection, link);
  if (use.get() == nullptr || !Ask(use.get(), "AVER", link) || !Ask(use.get(), "XHDW", link)) return;
  logmessage(LOG_NOTICE, "XHDW successful.  Switching to binary mode");
  RemoteHardware hardware;
  if (!UnderBlockGuard(use.get(), link, "hardware block", [&] { return ReadHardwareBlock(use.get(), &hardware); }))
    return;
  logmessage(LOG_NOTICE, "Magic response is valid");
  ApplyRemoteHardware(daq, &hardware);
  FreeRemoteHardware(&hardware);
}

void Remote_GetDAQConfig(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link) {
  if (daq == nullptr || daq->vendor != VENDOR_REMOTE) return;
  LinkUse use(connection, link);
  if (use.get() == nullptr || !Ask(use.get(), "AVER", link) || !Ask(use.get(), "XGET", link)) return;
  logmessage(LOG_NOTICE, "XGET successful.  Switching to binary mode");
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  const ConfigBlockRead read = UnderBlockGuard(use.get(), link, "configuration block", [&] {
    return ReadConfigBlock(use.get(), kDownloadMarker, &bytes, &size);
  });
  if (read == ConfigBlockRead::kWrongMarker || read == ConfigBlockRead::kShort) {
    logmessage(LOG_NOTICE, "Remote configuration refused: %s", read == ConfigBlockRead::kShort ? "it ends early" : "wrong marker");
    return;
  }
  logmessage(LOG_NOTICE, "%u bytes config file", size);
  if (read != ConfigBlockRead::kRead) return;
  logmessage(LOG_NOTICE, "Read %u bytes", unsigned(bytes.size()));
  if (AcceptRemoteConfig(daq, bytes.data(), bytes.size(), link.remote_path))
    logmessage(LOG_NOTICE, "DAQ config loaded OK");
}

bool Remote_StartDAQ(StreamSocket* connection, const RemoteLink& link) { return RunCommand(connection, "SMON", link); }
bool Remote_StopDAQ(StreamSocket* connection, const RemoteLink& link) { return RunCommand(connection, "STBY", link); }
bool Remote_StartRecording(StreamSocket* connection, const RemoteLink& link) {
  return RunCommand(connection, "SMES", link);
}
bool Remote_StopRecording(StreamSocket* connection, const RemoteLink& link) {
  return RunCommand(connection, "SSTP", link);
}

bool Remote_GetExtendedStatus(DAQStructure* daq, StreamSocket* connection, const RemoteLink& link) {
  if (daq == nullptr) return false;
  LinkUse use(connection, link);
  if (use.get() == nullptr) {
    daq->remote_state = 0;
    return false;
  }
  std::string command = "AXST", reply;
  if (!Remote_AK_SendCommand(use.get(), &command, &reply, link)) return false;
  ApplyExtendedStatus(daq, reply);
  return true;
}

void ApplyExtendedStatus(DAQStructure* daq, const std::string& reply) {
  const std::vector<std::string> fields = SplitAtBlanks(reply);
  uint32_t status = 1;
  if (!ReadWhole(fields[0], &status) || status != 0) {
    daq->daq_sub_state = kRemoteCommsError;
    return;
  }
  std::atomic<uint32_t>* const words[] = {&daq->daq_sub_state, &daq->resync_count,    &daq->stop_count,
                                          &daq->activity_count, &daq->recorded_cycles, nullptr,
                                          &daq->search_teeth,   &daq->search_gaps,     nullptr,
                                          &daq->display_cycle,  &daq->run_cycle_count, &daq->daq_errors,
                                          &daq->remote_state};
  bool unreadable = false;
  for (std::size_t i = 0; i < std::size(words); ++i) {
    const std::string field = i + 1 < fields.size() ? fields[i + 1] : std::string();
    uint32_t whole = 0;
    float speed = 0;
    if (i == 5) {
      if (ReadFraction(field, &speed)) daq->engine_speed = speed; else unreadable = true;
    } else if (!ReadWhole(field, &whole)) {
      unreadable = true;
    } else if (i == 8) {
      daq->double_gap_seen = whole >= 1 ? 1 : 0;
    } else {
      words[i]->store(whole);
    }
  }
  if (unreadable) daq->daq_sub_state = kRemoteCommsError;
}

}  // namespace kordal::comms
