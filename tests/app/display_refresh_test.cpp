#include "app/mdi/display_refresh.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kordal::app {
namespace {

// The view kinds of a child frame.
constexpr int kDiagram = 1, kDataList = 2, kDyno = 3;

// A child window that records what the refresh asked of it.
struct FakeChild : DisplayChild {
  FakeChild(std::string n, int32_t t, int v, std::vector<std::string>* log = nullptr)
      : name(std::move(n)), tab(t), view(v), order(log) {}
  std::string GetName() const override { return name; }
  int32_t GetTabNumber() const override { return tab; }
  void SetTabNumber(int32_t t) override { tab = t; }
  bool IsShownOnScreen() const override { return shown; }
  bool IsFrozen() const override { return frozen; }
  bool IsMinimised() const override { return minimised; }
  bool IsMaximised() const override { return maximised; }
  int GetViewKind() const override { return view; }
  double MsSinceRefresh() const override { return age; }
  void RestartRefreshTimer() override { age = 0; }
  double MsSinceRescale() const override { return rescale_age; }
  void RestartRescaleTimer() override { rescale_age = 0; }
  void ApplyPendingRescale() override { ++rescales; }
  void RedrawView() override {
    ++redraws;
    if (order) order->push_back(name);
  }
  double LastDrawMs() const override { return draw_ms; }

  std::string name;
  int32_t tab;
  int view;
  std::vector<std::string>* order;
  bool shown = true, frozen = false, minimised = false, maximised = false;
  double age = 1000, rescale_age = 1000, draw_ms = 2.0;
  int redraws = 0, rescales = 0;
};

ChildList Pointers(std::vector<std::unique_ptr<FakeChild>>& owned) {
  ChildList list;
  for (auto& c : owned) list.push_back(c.get());
  return list;
}

TEST(ChildKindOfName, RecognisesOnlyTheTwoPrefixes) {
  const struct {
    const char* name;
    ChildKind kind;
  } cases[] = {{"frame_1", ChildKind::kView}, {"frame_", ChildKind::kView},   {"dyno_12", ChildKind::kDyno},
               {"frame1", ChildKind::kOther}, {"dynoX", ChildKind::kOther},   {"dyno", ChildKind::kOther},
               {"", ChildKind::kOther},       {"Frame_1", ChildKind::kOther}, {"xframe_1", ChildKind::kOther}};
  for (const auto& c : cases) EXPECT_EQ(ChildKindOfName(c.name), c.kind) << c.name;
}

TEST(TabOperations, MoveTabZeroToTwoRotatesTheTabsBetween) {
  std::vector<std::unique_ptr<FakeChild>> w;
  w.push_back(std::make_unique<FakeChild>("frame_1", 0, 1));
  w.push_back(std::make_unique<FakeChild>("frame_2", 1, 1));
  w.push_back(std::make_unique<FakeChild>("dyno_3", 2, 3));
  MoveTab(Pointers(w), 0, 2);
  EXPECT_EQ(w[0]->tab, 2);
  EXPECT_EQ(w[1]->tab, 0);
  EXPECT_EQ(w[2]->tab, 1);
  MoveTab(Pointers(w), 2, 0);  // and back
  EXPECT_EQ(w[0]->tab, 0);
  EXPECT_EQ(w[1]->tab, 1);
  EXPECT_EQ(w[2]->tab, 2);
}

TEST(TabOperations, SwapWithEveryTabPutsAllWindowsOnOneTabAndIgnoresOtherNames) {
  std::vector<std::unique_ptr<FakeChild>> w;
  w.push_back(std::make_unique<FakeChild>("frame_1", 0, 1));
  w.push_back(std::make_unique<FakeChild>("frame_2", 3, 1));
  w.push_back(std::make_unique<FakeChild>("dyno_3", 5, 3));
  w.push_back(std::make_unique<FakeChild>("dynoX", 0, 3));
  w.push_back(std::make_unique<FakeChild>("frame1", 0, 1));
  SwapTabWindows(Pointers(w), -1, 3);
  EXPECT_EQ(w[0]->tab, 3);
  EXPECT_EQ(w[1]->tab, 3);
  EXPECT_EQ(w[2]->tab, 3);
  EXPECT_EQ(w[3]->tab, 0);
  EXPECT_EQ(w[4]->tab, 0);
}

TEST(TabOperations, SwapDecidesOnTheNumbersBeforeTheCall) {
  std::vector<std::unique_ptr<FakeChild>> w;
  w.push_back(std::make_unique<FakeChild>("frame_1", 1, 1));
  w.push_back(std::make_unique<FakeChild>("frame_2", 2, 1));
  w.push_back(std::make_unique<FakeChild>("frame_3", 4, 1));
  SwapTabWindows(Pointers(w), 1, 2);
  EXPECT_EQ(w[0]->tab, 2);
  EXPECT_EQ(w[1]->tab, 1);
  EXPECT_EQ(w[2]->tab, 4);
  SwapTabWindows(Pointers(w), 2, 2);
  EXPECT_EQ(w[0]->tab, 2);
  MoveTabWindows(Pointers(w), 4, 7);
  EXPECT_EQ(w[2]->tab, 7);
  MoveTabWindows(Pointers(w), -1, 0);
  for (auto& c : w) EXPECT_EQ(c->tab, 0);
}

TEST(TargetCycle, FollowsTheDisplayCycleAndTheWrappedRing) {
  EXPECT_EQ(TargetCycle(0, false, 100), 0u);
  EXPECT_EQ(TargetCycle(1, false, 100), 0u);
  EXPECT_EQ(TargetCycle(37, false, 100), 36u);
  EXPECT_EQ(TargetCycle(5, true, 100), 99u);
  EXPECT_EQ(TargetCycle(5, true, 0), 0u);
}

TEST(ClampCycle, ShowsTheLastCycleForOneBeyondAndZeroWithoutCycles) {
  EXPECT_EQ(ClampCycle(250, 100), 99u);
  EXPECT_EQ(ClampCycle(100, 100), 99u);
  EXPECT_EQ(ClampCycle(99, 100), 99u);
  EXPECT_EQ(ClampCycle(0, 100), 0u);
  EXPECT_EQ(ClampCycle(7, 0), 0u);
  EXPECT_EQ(ClampCycle(0xFFFFFFFFu, 0), 0u);
}

TEST(CycleRelays, TheSliderAndTheBoxChooseExistingCycles) {
  EXPECT_EQ(SliderCycle(false, 50, 7, 100), 7u);
  EXPECT_EQ(SliderCycle(false, 50, 250, 100), 99u);
  EXPECT_EQ(SliderCycle(true, 50, 7, 100), 50u) << "acquiring follows the display cycle";
  EXPECT_EQ(SliderCycle(false, 0, 0, 0), 0u) << "no cycles at all";
  // The box's text: a cycle of the ring, or refused naming the field and the text.
  const struct {
    const char* text;
    std::optional<uint32_t> cycle;
    const char* refusal;
  } cases[] = {{"1", 0u, ""},
               {"42", 41u, ""},
               {" 100 ", 99u, ""},
               {"101", {}, "Cycle: \"101\" is not between 1 and 100."},
               {"0", {}, "Cycle: \"0\" is not between 1 and 100."},
               {"-5", {}, "Cycle: \"-5\" is not between 1 and 100."},
               {"", {}, "Cycle: \"\" is not a number."},
               {"12x", {}, "Cycle: \"12x\" is not a number."},
               {"1.5", {}, "Cycle: \"1.5\" is not a whole number."},
               {"99999999999999999999", {}, "Cycle: \"99999999999999999999\" is not between 1 and 100."}};
  for (const auto& c : cases) {
    const EntryCycleReading reading = EntryCycle(false, 0, c.text, 100);
    EXPECT_EQ(reading.cycle, c.cycle) << c.text;
    EXPECT_EQ(reading.refusal, c.refusal) << c.text;
  }
  EXPECT_EQ(EntryCycle(true, 30, "5", 100).cycle, 30u);
  EXPECT_EQ(EntryCycle(true, 30, "abc", 100).cycle, 30u) << "acquiring, the text is not read";
  EXPECT_EQ(EntryCycle(false, 0, "5", 0).cycle, 0u);
}

TEST(DecideTick, ANewDisplayCycleIsShownAtOnce) {
  TickInput in;
  in.display_cycle = 12;
  in.refreshed_display_cycle = 11;
  const TickDecision d = DecideTick(in);
  EXPECT_TRUE(d.show);
  EXPECT_TRUE(d.store_display);
  EXPECT_FALSE(d.store_samples);
  EXPECT_EQ(d.cycle, 11u);
  in.refreshed_display_cycle = 12;
  EXPECT_FALSE(DecideTick(in).show);
}

TEST(DecideTick, NothingIsShownBeforeTheToolkitWasIdleSinceTheLastRedraw) {
  TickInput in;
  in.display_cycle = 12;
  in.refreshed_display_cycle = 11;
  in.sample_rate = 1000;
  in.samples_acquired = 6000;
  in.refreshed_samples = 5000;
  in.idle_since_redraw = false;
  const TickDecision waiting = DecideTick(in);
  EXPECT_FALSE(waiting.show);
  EXPECT_FALSE(waiting.store_display) << "the next tick must still see the cycle as new";
  EXPECT_FALSE(waiting.store_samples);
  in.idle_since_redraw = true;
  EXPECT_TRUE(DecideTick(in).show);
}

TEST(DecideTick, TimeBasedMovesOnlyAfterMoreThanAHundredthOfASecond) {
  TickInput in;
  in.sample_rate = 1000;
  in.refreshed_samples = 5000;
  const struct {
    uint32_t samples;
    bool show;
  } cases[] = {{5000, false}, {5010, false}, {5011, true}, {4990, false}, {4989, true}};
  for (const auto& c : cases) {
    in.samples_acquired = c.samples;
    const TickDecision d = DecideTick(in);
    EXPECT_EQ(d.show, c.show) << c.samples;
    EXPECT_EQ(d.store_samples, c.show) << c.samples;
    EXPECT_FALSE(d.store_display);
  }
}

TEST(DisplayRefresher, AMaximisedWindowIsTheOnlyOneRedrawn) {
  std::vector<std::unique_ptr<FakeChild>> w;
  w.push_back(std::make_unique<FakeChild>("frame_1", 0, kDiagram));
  w.push_back(std::make_unique<FakeChild>("frame_2", 0, kDiagram));
  w.push_back(std::make_unique<FakeChild>("frame_3", 0, kDiagram));
  w[2]->maximised = true;
  DisplayRefresher r;
  const RefreshResult res = r.Refresh(Pointers(w), 0, 100, true);
  EXPECT_EQ(res.redrawn, 1u);
  EXPECT_EQ(w[0]->redraws, 0);
  EXPECT_EQ(w[1]->redraws, 0);
  EXPECT_EQ(w[2]->redraws, 1);
  EXPECT_DOUBLE_EQ(res.drawMs, 2.0);
}

TEST(DisplayRefresher, AMaximisedWindowOfAnotherTabDoesNotCount) {
  std::vector<std::unique_ptr<FakeChild>> w;
  w.push_back(std::make_unique<FakeChild>("frame_1", 0, kDiagram));
  w.push_back(std::make_unique<FakeChild>("frame_2", 1, kDiagram));
  w[1]->maximised = true;
  DisplayRefresher r;
  EXPECT_EQ(r.Refresh(Pointers(w), 0, 100, true).redrawn, 1u);
  EXPECT_EQ(w[0]->redraws, 1);
  EXPECT_EQ(w[1]->redraws, 0);
}

TEST(DisplayRefresher, MinimisedFrozenAndHiddenWindowsAreNeverRedrawnNorTimed) {
  std::vector<std::unique_ptr<FakeChild>> w;
  for (int i = 0; i < 4; ++i) w.push_back(std::make_unique<FakeChild>("frame_" + std::to_string(i), 0, kDiagram));
  w[0]->minimised = true;
  w[1]->frozen = true;
  w[2]->shown = false;
  w[3]->draw_ms = 5.0;
  DisplayRefresher r;
  const RefreshResult res = r.Refresh(Pointers(w), 0, 100, true);
  EXPECT_EQ(res.redrawn, 1u);
  EXPECT_DOUBLE_EQ(res.drawMs, 5.0);
  EXPECT_EQ(w[0]->redraws + w[1]->redraws + w[2]->redraws, 0);
}

TEST(DisplayRefresher, PacesByTheIntervalAndForceSkipsItExceptForDyno) {
  std::vector<std::unique_ptr<FakeChild>> w;
  w.push_back(std::make_unique<FakeChild>("frame_1", 0, kDiagram));
  w.push_back(std::make_unique<FakeChild>("frame_2", 0, kDataList));
  w.push_back(std::make_unique<FakeChild>("dyno_3", 0, kDyno));
  w.push_back(std::make_unique<FakeChild>("frame_4", 1, kDiagram));  // another tab
  w.push_back(std::make_unique<FakeChild>("panel", 0, kDiagram));    // not ours
  for (auto& c : w) c->age = 50;
  DisplayRefresher r;
  const ChildList list = Pointers(w);
  RefreshResult res = r.Refresh(list, 0, 100, false);
  EXPECT_EQ(res.redrawn, 0u);
  EXPECT_DOUBLE_EQ(res.drawMs, 6.0);  // timed although not redrawn
  res = r.Refresh(list, 0, 100, true);
  EXPECT_EQ(res.redrawn, 2u);
  EXPECT_EQ(w[2]->redraws, 0);
  w[2]->age = 150;
  res = r.Refresh(list, 0, 100, false);
  EXPECT_EQ(res.redrawn, 1u);
  EXPECT_EQ(w[2]->redraws, 1);
  EXPECT_EQ(w[3]->redraws + w[4]->redraws, 0);
}

TEST(DisplayRefresher, RescalesADiagramAtMostEveryHalfSecond) {
  std::vector<std::unique_ptr<FakeChild>> w;
  w.push_back(std::make_unique<FakeChild>("frame_1", 0, kDiagram));
  w.push_back(std::make_unique<FakeChild>("frame_2", 0, kDataList));
  DisplayRefresher r;
  r.Refresh(Pointers(w), 0, 100, true);
  EXPECT_EQ(w[0]->rescales, 1);
  EXPECT_EQ(w[1]->rescales, 0);
  w[0]->rescale_age = 400;
  r.Refresh(Pointers(w), 0, 100, true);
  EXPECT_EQ(w[0]->rescales, 1);
  EXPECT_EQ(w[0]->redraws, 2);
}

TEST(DisplayRefresher, RotatingStartSpreadsTheFirstRedrawOverTheWindows) {
  std::vector<std::string> order;
  std::vector<std::unique_ptr<FakeChild>> w;
  for (int i = 0; i < 4; ++i)
    w.push_back(std::make_unique<FakeChild>("frame_" + std::to_string(i), 0, kDiagram, &order));
  DisplayRefresher r;
  std::vector<int> first(4, 0);
  for (int tick = 0; tick < 20; ++tick) {
    order.clear();
    EXPECT_EQ(r.Refresh(Pointers(w), 0, 100, true).redrawn, 4u);
    ASSERT_EQ(order.size(), 4u);
    ++first[order.front().back() - '0'];
  }
  // Starts 0, 1, 2, 3, then over again: every window leads the refresh five times.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i], 5) << i;
  for (auto& c : w) EXPECT_EQ(c->redraws, 20);
}

TEST(DisplayRefresher, NoChildrenIsHarmless) {
  DisplayRefresher r;
  const RefreshResult res = r.Refresh({}, 0, 100, true);
  EXPECT_EQ(res.redrawn, 0u);
  EXPECT_EQ(r.RotatingStart(), 0u);
}

}  // namespace
}  // namespace kordal::app
