#pragma once
// The program's folders, lowest first, as the layering test orders them and the other tests
// that read the sources tell the code with windows by.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace layering_test {

struct Layer {
  std::string folder;
  bool gui;                      // may use wxWidgets and the GUI folders
  bool beside_previous = false;  // a sibling of the folder before it: the same height
};

inline constexpr bool kBeside = true;

// Lowest first: a folder may include the folders listed before it, but not its siblings.
inline const std::vector<Layer> kLayers = {
    {"platform", false},  // our stand-ins for platform interfaces: below everything else
    {"util", false},
    {"util/gui", true},
    {"analysis", false},
    {"formats", false},
    {"script", false},
    {"diagram", false},
    {"daq", false},
    {"can", false},
    {"acquisition", false},
    {"realtime", false},
    {"plot", true},
    {"project", true},
    {"comms", true},
    // The windows of dialogs/ in their folders: what several of them use lowest, then each
    // window below the windows that open it; the dialogs of a few units stand at the top.
    {"dialogs/shared", true},
    {"dialogs/select_channels", true},
    {"dialogs/engine", true},
    {"dialogs/daq_channel", true},
    {"dialogs/configure_daq", true},
    {"dialogs/format", true},
    {"dialogs/alarms", true},
    {"dialogs", true},
    // The main window's units: what they all use, the four units that never reach one another
    // but through their hosts, the commands over them, the window that wires them, start-up.
    {"app/shared", true},
    {"app/projects", true},
    {"app/run", true, kBeside},
    {"app/mdi", true, kBeside},
    {"app/status", true, kBeside},
    {"app/commands", true},
    {"app", true},
    {"app/startup", true},
    {"app/program", true},
};

// The layer a path (relative to the source root) belongs to: the longest matching folder.
inline std::optional<size_t> LayerOf(const std::string& path) {
  std::optional<size_t> best;
  size_t best_length = 0;
  for (size_t i = 0; i < kLayers.size(); ++i) {
    const std::string& f = kLayers[i].folder;
    if (path.compare(0, f.size() + 1, f + "/") == 0 && f.size() > best_length) {
      best = i;
      best_length = f.size();
    }
  }
  return best;
}

inline std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

}  // namespace layering_test
