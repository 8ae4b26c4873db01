#include "daq/recording_paths.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"

namespace kordal::daq {

namespace {

constexpr const char* kRecordingsSteps[] = {"KordalRT", "Recordings"};
constexpr const char* kFallbackName = "recording.dat";

struct Chosen {
  std::mutex mutex;
  std::vector<std::string> paths;  // oldest first
};

Chosen& chosen() {
  static Chosen instance;
  return instance;
}

// The steps of a path, with "." and empty steps dropped, ".." taking back the step before
// it, and a leading drive name ("C:") dropped.
std::vector<std::string> Steps(const std::string& path, bool* absolute) {
  std::string unified = path;
  std::replace(unified.begin(), unified.end(), '\\', '/');
  *absolute = !unified.empty() && unified.front() == '/';
  std::vector<std::string> steps;
  std::size_t start = 0;
  while (start <= unified.size()) {
    std::size_t end = unified.find('/', start);
    if (end == std::string::npos) end = unified.size();
    std::string step = unified.substr(start, end - start);
    start = end + 1;
    if (steps.empty() && step.size() == 2 && std::isalpha(static_cast<unsigned char>(step[0])) && step[1] == ':') {
      *absolute = true;
      continue;
    }
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (!steps.empty()) steps.pop_back();
      continue;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

bool SameStep(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Join(const std::string& folder, const std::vector<std::string>& steps, std::size_t from) {
  std::string path = folder;
  for (std::size_t i = from; i < steps.size(); ++i) path += "/" + steps[i];
  return path;
}

// The path as the file system reaches it: each step that is a symbolic link, a dangling one
// included, is replaced by its target. Steps past the last existing one stay as they are.
// Nothing for a path with more links than the system follows (a loop).
std::optional<std::filesystem::path> Resolved(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  constexpr int kMaximumLinks = 40;
  const fs::path relative = path.relative_path();
  std::deque<fs::path> steps(relative.begin(), relative.end());
  fs::path reached = path.root_path();
  int links = 0;
  while (!steps.empty()) {
    const fs::path step = steps.front();
    steps.pop_front();
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      reached = reached.parent_path();
      continue;
    }
    const fs::path next = reached / step;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(next, error))) {
      reached = next;
      continue;
    }
    if (++links > kMaximumLinks) return std::nullopt;
    const fs::path target = fs::read_symlink(next, error);
    if (error) return std::nullopt;
    if (target.is_absolute()) reached = target.root_path();
    const fs::path led_to = target.relative_path();
    steps.insert(steps.begin(), led_to.begin(), led_to.end());
  }
  return reached;
}

bool Within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto inside = path.begin();
  for (const auto& step : folder) {
    if (inside == path.end() || *inside != step) return false;
    ++inside;
  }
  return inside != path.end();
}

std::string LexicallyConfined(const std::string& path);

}  // namespace

std::string RecordingsFolder() {
  std::string folder = RecordingsPath("");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ConfineToRecordings(const std::string& path) {
  if (path.empty()) return path;
  // A link inside the folder may lead out of it: what counts is where the file system goes.
  // Each round confines the place a link led to; a chain of links that keeps leading out, or
  // loops, leaves no path.
  const std::optional<std::filesystem::path> folder = Resolved(std::filesystem::absolute(RecordingsFolder()));
  std::string confined = LexicallyConfined(path);
  for (int round = 0; folder && round < 8; ++round) {
    const std::optional<std::filesystem::path> reached = Resolved(std::filesystem::absolute(confined));
    if (!reached) break;
    if (Within(*reached, *folder)) return confined;
    confined = LexicallyConfined(reached->string());
  }
  return {};
}

namespace {

std::string LexicallyConfined(const std::string& path) {
  const std::string folder = RecordingsFolder();
  bool absolute = false, folder_absolute = false;
  const std::vector<std::string> steps = Steps(path, &absolute);
  const std::vector<std::string> folder_steps = Steps(folder, &folder_absolute);

  // Already inside the folder (compared step by step, as the file system does).
  if (absolute && steps.size() > folder_steps.size() &&
      std::equal(folder_steps.begin(), folder_steps.end(), steps.begin()))
    return Join(folder, steps, folder_steps.size());

  // A relative path is taken within the folder.
  if (!absolute && !steps.empty()) return Join(folder, steps, 0);

  // The recordings folder of another machine: what follows it.
  for (std::size_t i = steps.size(); i-- > 1;) {
    if (SameStep(steps[i - 1], kRecordingsSteps[0]) && SameStep(steps[i], kRecordingsSteps[1]) && i + 1 < steps.size())
      return Join(folder, steps, i + 1);
  }
  if (steps.empty() || (steps.size() >= 2 && SameStep(steps[steps.size() - 2], kRecordingsSteps[0]) &&
                        SameStep(steps.back(), kRecordingsSteps[1])))
    return folder + "/" + kFallbackName;
  return folder + "/" + steps.back();
}

}  // namespace

void RememberChosenRecordingPath(const std::string& path) {
  if (path.empty()) return;
  std::lock_guard lock(chosen().mutex);
  auto& paths = chosen().paths;
  paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
  paths.push_back(path);
  if (paths.size() > kChosenRecordingPaths) paths.erase(paths.begin(), paths.end() - kChosenRecordingPaths);
}

bool IsChosenRecordingPath(const std::string& path) {
  std::lock_guard lock(chosen().mutex);
  const auto& paths = chosen().paths;
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

std::vector<std::string> ChosenRecordingPaths() {
  std::lock_guard lock(chosen().mutex);
  return chosen().paths;
}

void SetChosenRecordingPaths(std::vector<std::string> paths) {
  paths.erase(std::remove(paths.begin(), paths.end(), std::string()), paths.end());
  if (paths.size() > kChosenRecordingPaths) paths.erase(paths.begin(), paths.end() - kChosenRecordingPaths);
  std::lock_guard lock(chosen().mutex);
  chosen().paths = std::move(paths);
}

void ConfineLoadedRecordingPaths(DAQStructure* daq, const std::string& file, const char* function) {
  if (daq == nullptr) return;
  const struct {
    std::string& path;
    const char* what;
  } paths[] = {{daq->recording_file, "recording file"}, {daq->ls_log_file, "low-speed log file"}};
  for (const auto& entry : paths) {
    if (entry.path.empty() || IsChosenRecordingPath(entry.path)) continue;
    const std::string confined = ConfineToRecordings(entry.path);
    if (confined == entry.path) continue;
    if (confined.empty())
      LogDAQFile(function, "The %s '%s' of '%s' leads out of the recordings folder: it is cleared", entry.what,
                 entry.path.c_str(), file.c_str());
    else
      LogDAQFile(function, "The %s '%s' of '%s' is kept inside the recordings folder: '%s'", entry.what,
                 entry.path.c_str(), file.c_str(), confined.c_str());
    entry.path = confined;
  }
}

}  // namespace kordal::daq
