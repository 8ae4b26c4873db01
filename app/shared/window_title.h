#pragma once
// The main window's title.
#include <cstdint>
#include <string>

namespace kordal::app {

// "KordalRT <major>.<minor>" with " Hotfix <n>" when the hotfix number is not 0.
std::string VersionTitle(uint32_t major, uint32_t minor, uint32_t hotfix);
// The file name of `project_path` (its folders dropped), "*" after it when `modified`, then
// " - " and `version`; without a project `version` alone, with the "*" after it when
// `modified`. The mark says the user has changed something not yet saved: a project file
// not written yet (the first start's) is no change of the user's.
std::string WindowTitle(const std::string& project_path, bool modified, const std::string& version);

}  // namespace kordal::app
