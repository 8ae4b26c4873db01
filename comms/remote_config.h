#pragma once
// A configuration received from the remote acquisition unit: the remote-unit thread hands the
// bytes it received here, which stores them as the remote configuration file ("remote.daq")
// and loads them into the DAQStructure.
//
// The bytes come from the network, so nothing of them reaches the record except through the
// configuration file's own bounded reader (LoadDAQConfig), which reads into a scratch record
// and exchanges the stored half only after the whole file, its counts and its trailer passed.
// The file is written through a temporary file beside the target and loaded from there into a
// copy of the record, and the record takes that copy only once the file has its name: a
// malformed configuration, or a remote path that cannot take the file, leaves both the record
// and the previous remote file as they were. Runs on the calling thread (the remote-unit thread while the GUI
// thread waits in MainFrame::GetRemoteConfig).
#include <cstddef>
#include <functional>
#include <string>

struct DAQStructure;

namespace kordal::comms {

// Larger than any configuration the program writes by far; a bigger block is not one.
inline constexpr std::size_t kMaxRemoteConfigBytes = std::size_t{64} << 20;

// Stores and loads `size` bytes as described above; the vendor code stays the remote unit (9),
// whatever the unit's own file says. False, with the record and `remote_path` unchanged, for a
// null record or data, an empty block or one above kMaxRemoteConfigBytes (reported at
// LOG_WARNING), a file that cannot be written or renamed over `remote_path` (a temporary that
// cannot be written is reported at LOG_WARNING) and a configuration the reader refuses (the
// reader reports why).
bool AcceptRemoteConfig(DAQStructure* daq, const void* data, std::size_t size, const std::string& remote_path);

// Runs `step` holding the record's `device_mutex` and then its `config_mutex` (the record's order).
void WithConfigLocked(DAQStructure* daq, const std::function<void()>& step);

// What a loaded configuration keeps of the live one: called with the scratch record that
// holds the file and with the live record, under the live record's `device_mutex` and
// `config_mutex`, just before the two exchange their stored halves.
using ConfigSettle = std::function<void(DAQStructure* loaded, DAQStructure* live)>;

// The common form of AcceptRemoteConfig and the unit's side of a configuration sent to it:
// stores `size` bytes at `path` and loads them in the same safe way, then `settle` (which may
// be empty) adjusts the loaded record before it is swapped in. Fails as AcceptRemoteConfig.
bool AcceptConfigBytes(DAQStructure* daq, const void* data, std::size_t size, const std::string& path,
                       const ConfigSettle& settle);

}  // namespace kordal::comms
