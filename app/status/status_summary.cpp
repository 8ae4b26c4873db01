#include "app/status/status_summary.h"

namespace kordal::app {

std::string JoinSummaryText(const std::string& state, const std::string& speed, const std::string& wheel,
                            const std::string& information) {
  std::string summary;
  for (const std::string* line : {&state, &speed, &wheel})
    if (!line->empty()) summary += *line + "\n";
  summary += information;
  return summary;
}

}  // namespace kordal::app
