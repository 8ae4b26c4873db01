#pragma once
// The acquisition summary that the status-bar refresh publishes in the DAQStructure and the
// task-bar icon shows as its tool tip: the refresh's state, speed, wheel and information texts
// without the spinner and the progress texts. GUI thread; never fails.
#include <string>

namespace kordal::app {

// The non-empty texts in this order, the first three each followed by a new line; the
// information text ends it without one. Empty when all four are empty.
std::string JoinSummaryText(const std::string& state, const std::string& speed, const std::string& wheel,
                            const std::string& information);

}  // namespace kordal::app
