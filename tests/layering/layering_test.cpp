// The folders are the program's architecture: each may include only itself and the folders
// below it, folders beside each other never include one another, folders without windows
// include no wxWidgets header, and Tarvex stands alone.
// This test reads every #include of the program's sources and fails on any other edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "tests/layering/folder_layers.h"
#include "tests/layering/program_sources.h"
#include "tests/support/build_paths.h"

namespace fs = std::filesystem;

namespace {

using namespace layering_test;

// The height of each layer: siblings share one, so neither lies below the other.
std::vector<int> Ranks() {
  std::vector<int> ranks;
  for (const Layer& layer : kLayers)
    ranks.push_back(ranks.empty() ? 0 : ranks.back() + (layer.beside_previous ? 0 : 1));
  return ranks;
}

// Stands alone: includes nothing of the program, and the program includes nothing of it.
constexpr const char* kStandAlone = "tarvex";

// Top-level folders that hold no program code.
const std::set<std::string> kNotProgram = {"tests", "bench", "fuzz", "docs", "scripts",
                                           "cmake", "build", ".git", ".ci",  ".cache"};

bool IsSource(const fs::path& p) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
  return kExtensions.count(p.extension().string()) != 0;
}


struct Include {
  std::string target;
  bool angled;
  int line;
};

std::vector<Include> IncludesOf(const fs::path& file) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> includes;
  std::ifstream in(file);
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    std::smatch m;
    if (std::regex_search(text, m, kInclude)) includes.push_back({m[2].str(), m[1].str() == "<", number});
  }
  return includes;
}

// Checks one include of the file at `from` (relative path); returns the fault or "".
std::string Check(const fs::path& root, const std::string& from, const Include& inc) {
  const std::optional<size_t> layer = LayerOf(from);
  if (inc.angled) {
    const bool wx = inc.target.compare(0, 3, "wx/") == 0;
    if (wx && layer && !kLayers[*layer].gui) return "wxWidgets header in a folder without windows";
    return "";
  }
  // A quoted include names a file beside the includer or a path from the source root.
  const fs::path beside = fs::path(from).parent_path() / inc.target;
  const std::string target = fs::exists(root / beside) ? beside.lexically_normal().string() : inc.target;
  const bool from_stand_alone = TopFolder(from) == kStandAlone;
  const bool to_stand_alone = TopFolder(target) == kStandAlone;
  if (from_stand_alone || to_stand_alone) {
    return from_stand_alone == to_stand_alone || !fs::exists(root / target) ? ""
                                                                            : "Tarvex shares no code with the program";
  }
  const std::optional<size_t> to = LayerOf(target);
  if (!to || !layer) return "";  // a system or generated header
  static const std::vector<int> kRanks = Ranks();
  const std::string& to_folder = kLayers[*to].folder;
  const std::string& from_folder = kLayers[*layer].folder;
  if (kRanks[*to] > kRanks[*layer]) return "includes " + to_folder + "/, which lies above " + from_folder + "/";
  if (kRanks[*to] == kRanks[*layer] && *to != *layer)
    return "includes " + to_folder + "/, a sibling of " + from_folder + "/: siblings never include one another";
  if (kLayers[*to].gui && !kLayers[*layer].gui)
    return "a folder without windows includes the GUI folder " + kLayers[*to].folder + "/";
  return "";
}

}  // namespace

TEST(Layering, EveryIncludeFollowsTheFolderTable) {
  const fs::path root(KORDAL_SOURCE_DIR);
  std::vector<std::string> faults;
  size_t files = 0;
  for (const std::string& relative : layering_test::FilesInFolders(root, kNotProgram)) {
    if (!IsSource(relative)) continue;
    const std::string top = TopFolder(relative);
    if (top != kStandAlone && !LayerOf(relative)) {
      faults.push_back(relative + ": folder " + top + "/ is not in the layering table");
      continue;
    }
    ++files;
    for (const Include& inc : IncludesOf(root / relative)) {
      const std::string fault = Check(root, relative, inc);
      if (fault.empty()) continue;
      faults.push_back(relative + ":" + std::to_string(inc.line) + ": " + inc.target + ": " + fault);
    }
  }
  EXPECT_GT(files, 100u) << "the sources were not found under " << root;
  std::string report;
  for (const std::string& f : faults) report += f + "\n";
  EXPECT_TRUE(faults.empty()) << report;
}

// The checker itself: edges it must refuse and accept.
TEST(Layering, CheckerRefusesUpwardGuiAndTarvexEdges) {
  const fs::path root(KORDAL_SOURCE_DIR);
  auto fault = [&](const std::string& from, const std::string& target, bool angled = false) {
    return !Check(root, from, Include{target, angled, 1}).empty();
  };
  EXPECT_TRUE(fault("analysis/x.cpp", "formats/ifile_reader.h"));
  EXPECT_TRUE(fault("formats/x.cpp", "script/script.h"));
  EXPECT_TRUE(fault("analysis/x.cpp", "util/gui/messages.h"));
  EXPECT_TRUE(fault("realtime/x.cpp", "wx/thread.h", true));
  EXPECT_TRUE(fault("util/x.cpp", "platform/secret/secret.h") == false);  // platform lies below util
  EXPECT_TRUE(fault("platform/secret/x.cpp", "util/log.h"));
  EXPECT_TRUE(fault("analysis/x.cpp", "tarvex/include/tarvex.h"));
  EXPECT_FALSE(fault("script/x.cpp", "formats/ifile_reader.h"));
  EXPECT_FALSE(fault("util/gui/x.cpp", "wx/frame.h", true));
  EXPECT_FALSE(fault("app/x.cpp", "util/gui/messages.h"));
  EXPECT_TRUE(fault("dialogs/shared/x.cpp", "dialogs/select_channels/select_channels_dlg.h"));
  EXPECT_TRUE(fault("dialogs/daq_channel/x.cpp", "dialogs/configure_daq/configure_daq_dlg.h"));
  EXPECT_FALSE(fault("dialogs/configure_daq/x.cpp", "dialogs/daq_channel/edit_daq_channel_dlg.h"));
  EXPECT_FALSE(fault("dialogs/x.cpp", "dialogs/engine/edit_engine_dlg.h"));
  EXPECT_FALSE(fault("analysis/x.cpp", "vector", true));
}

// The main window's folders: siblings and upward edges refused, downward ones accepted.
TEST(Layering, CheckerRefusesSiblingAndUpwardEdgesInApp) {
  const fs::path root(KORDAL_SOURCE_DIR);
  auto fault = [&](const std::string& from, const std::string& target) {
    return !Check(root, from, Include{target, false, 1}).empty();
  };
  EXPECT_TRUE(fault("app/projects/x.cpp", "app/mdi/child_frame.h"));
  EXPECT_TRUE(fault("app/projects/x.cpp", "app/mdi/child_windows.h"));
  EXPECT_TRUE(fault("app/mdi/x.cpp", "app/projects/project_controller.h"));
  EXPECT_TRUE(fault("app/status/x.cpp", "app/commands/main_commands.h"));
  EXPECT_TRUE(fault("app/run/x.cpp", "app/status/status_panel.h"));
  EXPECT_TRUE(fault("app/status/x.cpp", "app/projects/window_layout.h"));
  EXPECT_TRUE(fault("app/mdi/x.cpp", "app/commands/main_menus.h"));
  EXPECT_TRUE(fault("app/commands/x.cpp", "app/main_frame.h"));
  EXPECT_TRUE(fault("app/x.cpp", "app/startup/kordal_rt.h"));
  EXPECT_TRUE(fault("app/shared/x.cpp", "app/run/run_control.h"));
  EXPECT_TRUE(fault("app/startup/x.cpp", "app/program/kordalrt_main.cpp"));
  EXPECT_FALSE(fault("app/commands/x.cpp", "app/projects/project_commands.h"));
  EXPECT_FALSE(fault("app/commands/x.cpp", "app/mdi/child_windows.h"));
  EXPECT_FALSE(fault("app/commands/x.cpp", "app/status/status_text.h"));
  EXPECT_FALSE(fault("app/x.cpp", "app/commands/main_menus.h"));
  EXPECT_FALSE(fault("app/startup/x.cpp", "app/main_frame.h"));
  EXPECT_FALSE(fault("app/program/x.cpp", "app/startup/kordal_rt.h"));
  EXPECT_FALSE(fault("app/status/x.cpp", "app/shared/app_options.h"));
  EXPECT_FALSE(fault("app/mdi/x.cpp", "dialogs/format/format_dlg.h"));
}
