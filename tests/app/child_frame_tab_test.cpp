// The four steps of a tab switch for one child frame, without a display: what each step asks
// of a frame on or off the new tab, and how the saved state survives switches among other tabs.
#include <gtest/gtest.h>

#include "app/mdi/child_frame.h"

namespace kordal::app {
namespace {

struct Case {
  const char* what;
  TabState before;
  bool on_tab;
  int step;
  bool maximised;
  bool minimised;
  TabState after;
  TabStepActions actions;
};

bool Same(const TabState& a, const TabState& b) {
  return a.saved_maximised == b.saved_maximised && a.saved_minimised == b.saved_minimised &&
         a.state_saved == b.state_saved;
}
bool Same(const TabStepActions& a, const TabStepActions& b) {
  return a.restore == b.restore && a.show == b.show && a.hide == b.hide && a.maximise == b.maximise &&
         a.minimise == b.minimise && a.refresh_menu == b.refresh_menu;
}

TEST(TabStep, EachStepDoesItsShare) {
  const Case cases[] = {
      {"leaving maximised saves and restores", {}, false, 1, true, false, {true, false, true}, {true}},
      {"leaving minimised saves and restores", {}, false, 1, false, true, {false, true, true}, {true}},
      {"leaving normal saves nothing to undo", {}, false, 1, false, false, {false, false, true}, {}},
      {"off the tab again keeps the first state", {true, false, true}, false, 1, false, false, {true, false, true}, {}},
      {"back on the tab clears the saved flag", {true, false, true}, true, 1, false, false, {true, false, false}, {}},
      {"step 2 shows a frame of the tab", {}, true, 2, false, false, {}, {false, true}},
      {"step 2 hides the others", {}, false, 2, false, false, {}, {false, false, true}},
      {"step 3 maximises again", {true, true, false}, true, 3, false, false, {false, true, false}, {.maximise = true}},
      {"step 3 minimises again", {false, true, false}, true, 3, false, false, {}, {.minimise = true}},
      {"step 3 leaves frames of other tabs", {true, false, true}, false, 3, false, false, {true, false, true}, {}},
      {"step 4 refreshes the window menu", {}, true, 4, false, false, {}, {.refresh_menu = true}},
      {"later steps too", {}, false, 7, false, false, {}, {.refresh_menu = true}},
  };
  for (const Case& c : cases) {
    TabState state = c.before;
    const TabStepActions actions = PlanTabStep(state, c.on_tab, c.step, c.maximised, c.minimised);
    EXPECT_TRUE(Same(state, c.after)) << c.what;
    EXPECT_TRUE(Same(actions, c.actions)) << c.what;
  }
}

TEST(TabStep, AMaximisedFrameSurvivesSwitchesAmongOtherTabs) {
  TabState state;
  bool maximised = true;
  auto switch_to = [&](bool on_tab) {
    for (int step = 1; step <= 4; ++step) {
      const TabStepActions a = PlanTabStep(state, on_tab, step, maximised, false);
      if (a.restore) maximised = false;
      if (a.maximise) maximised = true;
    }
  };
  switch_to(false);
  EXPECT_FALSE(maximised);
  switch_to(false);
  switch_to(false);
  EXPECT_TRUE(state.saved_maximised);
  switch_to(true);
  EXPECT_TRUE(maximised);
  EXPECT_FALSE(state.state_saved || state.saved_maximised || state.saved_minimised);
}

}  // namespace
}  // namespace kordal::app
