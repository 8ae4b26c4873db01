// Storing and loading a configuration received from the remote unit (see comms/remote_config.h).
#include "comms/remote_config.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "daq/config_copy.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::comms {

void WithConfigLocked(DAQStructure* daq, const std::function<void()>& step) {
  const std::lock_guard device_lock(daq->device_mutex);
  const std::lock_guard config_lock(daq->config_mutex);
  step();
}

bool AcceptConfigBytes(DAQStructure* daq, const void* data, std::size_t size, const std::string& remote_path,
                       const ConfigSettle& settle) {
  if (!daq || !data) return false;
  if (size == 0 || size > kMaxRemoteConfigBytes) {
    logmessage(LOG_WARNING, "Remote configuration of %zu bytes refused", size);
    return false;
  }
  // The file loads into a copy, which the record takes only once the file has its name: a
  // remote path that cannot take it (a folder, say) leaves the record as it was.
  auto scratch = std::make_unique<DAQStructure>();
  WithConfigLocked(daq, [&] { kordal::daq::CopyDAQConfig(daq, scratch.get()); });
  bool checked = false;
  const bool stored = SaveThroughTemporaryFile(
      remote_path, DefaultFileMode(), true,
      [data, size](FILE* file) { return std::fwrite(data, 1, size, file) == size; },
      [&scratch, &checked](const std::string& temporary) {
        checked = true;
        return LoadDAQConfig(scratch.get(), temporary, kordal::daq::kDAQFileVersion);
      });
  if (stored) {
    WithConfigLocked(daq, [&] {
      if (settle) settle(scratch.get(), daq);
      kordal::daq::SwapDAQConfig(daq, scratch.get());
    });
  } else if (!checked) {
    logmessage(LOG_WARNING, "Remote configuration could not be written beside %s", remote_path.c_str());
  }
  FreeDAQConfig(scratch.get());
  return stored;
}

bool AcceptRemoteConfig(DAQStructure* daq, const void* data, std::size_t size, const std::string& remote_path) {
  // The unit's file names its own hardware; this program reaches that hardware through the unit.
  return AcceptConfigBytes(daq, data, size, remote_path,
                           [](DAQStructure* loaded, DAQStructure*) { loaded->vendor = VENDOR_REMOTE; });
}

}  // namespace kordal::comms
