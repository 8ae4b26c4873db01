#include "app/shared/window_title.h"

namespace kordal::app {

std::string VersionTitle(uint32_t major, uint32_t minor, uint32_t hotfix) {
  std::string title = "KordalRT " + std::to_string(major) + "." + std::to_string(minor);
  if (hotfix != 0) title += " Hotfix " + std::to_string(hotfix);
  return title;
}

std::string WindowTitle(const std::string& project_path, bool modified, const std::string& version) {
  const std::size_t slash = project_path.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? project_path : project_path.substr(slash + 1);
  const std::string mark = modified ? "*" : "";
  if (name.empty()) return version + mark;
  return name + mark + " - " + version;
}

}  // namespace kordal::app
