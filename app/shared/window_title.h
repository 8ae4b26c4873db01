#pragma once
// The main window's title.
#include <cstdint>
#include <string>

namespace kordal::app {

// "KordalRT <major>.<minor>" with " Hotfix <n>" when the hotfix number is not 0.
std::string VersionTitle(uint32_t major, uint32_t minor, uint32_t hotfix);
// The file name of `project_path` (its folders dropped); "*" after it when `modified` or when
// no file exists there; then " - " and `version`. `version` alone without a project.
std::string WindowTitle(const std::string& project_path, bool modified, bool file_exists, const std::string& version);

}  // namespace kordal::app
