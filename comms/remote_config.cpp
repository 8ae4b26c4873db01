// Storing and loading a configuration received from the remote unit (see comms/remote_config.h).
#include "comms/remote_config.h"

#include <cstdio>

#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::comms {

bool AcceptRemoteConfig(DAQStructure* daq, const void* data, std::size_t size, const std::string& remote_path) {
  if (!daq || !data) return false;
  if (size == 0 || size > kMaxRemoteConfigBytes) {
    logmessage(LOG_WARNING, "Remote configuration of %zu bytes refused", size);
    return false;
  }
  bool checked = false;
  bool loaded = false;
  const bool stored = SaveThroughTemporaryFile(
      remote_path, DefaultFileMode(), true,
      [data, size](FILE* file) { return std::fwrite(data, 1, size, file) == size; },
      [daq, &checked, &loaded](const std::string& temporary) {
        checked = true;
        loaded = LoadDAQConfig(daq, temporary, kordal::daq::kDAQFileVersion);
        return loaded;
      });
  // The unit's file names its own hardware; this program reaches that hardware through the unit.
  if (loaded) daq->vendor = VENDOR_REMOTE;
  if (!checked) logmessage(LOG_WARNING, "Remote configuration could not be written beside %s", remote_path.c_str());
  if (loaded && !stored)
    logmessage(LOG_WARNING, "Remote configuration loaded but not stored as %s", remote_path.c_str());
  return loaded;
}

}  // namespace kordal::comms
