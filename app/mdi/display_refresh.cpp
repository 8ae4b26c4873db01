/*
 * Turns the acquisition's counters into the cycle to show and spreads redraws over the current
 * tab's child windows. DecideTick picks the target cycle and whether to show it, and leaves
 * storing the shown counters to its caller through flags. DisplayRefresher::Refresh then redraws
 * the windows that are due, carrying only its rotating start from one call to the next. The tab
 * functions renumber windows through the same name test, and the slider and entry functions share
 * one clamp.
 */
#include "app/mdi/display_refresh.h"
#include "util/shown_text.h"

#include <cstdlib>

namespace kordal::app {

ChildKind ChildKindOfName(std::string_view name) {
  if (name.substr(0, 6) == "frame_") return ChildKind::kView;
  if (name.substr(0, 5) == "dyno_") return ChildKind::kDyno;
  return ChildKind::kOther;
}

namespace {

// The view kinds of a child frame that the refresh tells apart.
constexpr int kDiagramView = 1;
constexpr int kDataListView = 2;

bool IsTabWindow(const DisplayChild* child) { return child && IsTabWindowName(child->GetName()); }

}  // namespace

void MoveTabWindows(const ChildList& children, int32_t from, int32_t to) {
  for (DisplayChild* child : children)
    if (IsTabWindow(child) && (from == -1 || child->GetTabNumber() == from)) child->SetTabNumber(to);
}

// Each window is visited once and its number read before it is changed, so one moved from a to b
// is not moved back. With a of -1 every tab window goes to b and nothing comes back.
void SwapTabWindows(const ChildList& children, int32_t a, int32_t b) {
  if (a == b) return;
  for (DisplayChild* child : children) {
    if (!IsTabWindow(child)) continue;
    const int32_t tab = child->GetTabNumber();
    if (a == -1 || tab == a)
      child->SetTabNumber(b);
    else if (tab == b)
      child->SetTabNumber(a);
  }
}

// Neighbour swaps carry the tab along: from 1 to 3 swaps 1 with 2, then 2 with 3, so old tab 2
// becomes 1 and old tab 3 becomes 2.
void MoveTab(const ChildList& children, int32_t from, int32_t to) {
  if (from < to)
    for (int32_t t = from; t < to; ++t) SwapTabWindows(children, t, t + 1);
  else
    for (int32_t t = from; t > to; --t) SwapTabWindows(children, t, t - 1);
}

uint32_t TargetCycle(uint32_t display_cycle, bool ring_wrapped, uint32_t ring_cycles) {
  if (ring_wrapped) return ring_cycles > 0 ? ring_cycles - 1 : 0;
  return display_cycle > 0 ? display_cycle - 1 : 0;
}

uint32_t ClampCycle(uint32_t cycle, uint32_t cycle_count) {
  if (cycle < cycle_count) return cycle;
  return cycle_count > 0 ? cycle_count - 1 : 0;
}

uint32_t SliderCycle(bool acquiring, uint32_t display_cycle, uint32_t slider_position, uint32_t cycle_count) {
  return ClampCycle(acquiring ? display_cycle : slider_position, cycle_count);
}

EntryCycleReading EntryCycle(bool acquiring, uint32_t display_cycle, const std::string& text, uint32_t cycle_count,
                             const kordal::util::TranslateText& translate) {
  if (acquiring) return {ClampCycle(display_cycle, cycle_count), ""};
  // Must come before the field is built, whose range would otherwise run from 1 to 0.
  if (cycle_count == 0) return {0u, ""};
  const kordal::util::NumberField field{kordal::util::Translated(translate, "Cycle"), kordal::util::NumberForm::kWhole,
                                        1.0, static_cast<double>(cycle_count), kordal::util::StorageOf<uint32_t>()};
  const kordal::util::NumberReading reading = kordal::util::ReadNumberField(field, text, translate);
  if (!reading.value) return {std::nullopt, reading.refusal};
  // The lower bound of 1 keeps this unsigned subtraction from wrapping; "5" gives cycle 4.
  return {static_cast<uint32_t>(*reading.value) - 1, ""};
}

TickDecision DecideTick(const TickInput& in) {
  TickDecision d;
  d.cycle = TargetCycle(in.display_cycle, in.ring_wrapped, in.ring_cycles);
  if (!in.idle_since_redraw) return d;
  if (in.display_cycle != in.refreshed_display_cycle) {
    d.show = true;
    d.store_display = true;
  } else {
    // Signed 64-bit arithmetic, so that a sample count that restarted lower gives a negative
    // difference instead of a huge one; its size alone decides.
    const int64_t moved = static_cast<int64_t>(in.samples_acquired) - static_cast<int64_t>(in.refreshed_samples);
    // Integer division: at 1000 samples per second 11 new samples are needed, and below 100 per
    // second one is enough.
    if (std::llabs(moved) > static_cast<int64_t>(in.sample_rate / 100)) {
      d.show = true;
      d.store_samples = true;
    }
  }
  return d;
}

RefreshResult DisplayRefresher::Refresh(const ChildList& children, int32_t current_tab, double min_interval_ms,
                                        bool force) {
  RefreshResult result;
  const uint32_t count = static_cast<uint32_t>(children.size());
  if (rotating_start_ >= count) rotating_start_ = 0;
  uint32_t start = rotating_start_;
  uint32_t visits = count;

  // A maximised window covers the others: it is the only one worth drawing.
  for (uint32_t i = 0; i < count; ++i) {
    const DisplayChild* c = children[i];
    if (c && c->IsShownOnScreen() && !c->IsFrozen() && c->IsMaximised() && IsTabWindow(c) &&
        c->GetTabNumber() == current_tab) {
      start = i;
      visits = 1;
      break;
    }
  }

  uint32_t considered = 0;
  for (uint32_t k = 0; k < visits; ++k) {
    // Without children there are no visits, so the modulo never divides by zero.
    DisplayChild* c = children[(start + k) % count];
    if (!c || !c->IsShownOnScreen() || c->IsFrozen() || c->IsMinimised()) continue;
    const ChildKind kind = ChildKindOfName(c->GetName());
    if (kind == ChildKind::kOther || c->GetTabNumber() != current_tab) continue;
    const double age = c->MsSinceRefresh();
    if (kind == ChildKind::kView) {
      const int view = c->GetViewKind();
      if (view == kDiagramView || view == kDataListView) {
        if (force || age > min_interval_ms) {
          // Pending rescales are applied just before a redraw that is due anyway, so the new axes
          // appear in that same redraw.
          if (view == kDiagramView && c->MsSinceRescale() > kRescaleIntervalMs) {
            c->ApplyPendingRescale();
            c->RestartRescaleTimer();
          }
          ++result.redrawn;
          c->RedrawView();
          c->RestartRefreshTimer();
        }
        // Added even when the window was not due, so the sum reflects the whole tab's drawing
        // cost.
        result.drawMs += c->LastDrawMs();
      }
    } else {
      // A dyno panel updates its values at its own pace, even on a new cycle.
      if (age > min_interval_ms) {
        ++result.redrawn;
        c->RedrawView();
        c->RestartRefreshTimer();
      }
      result.drawMs += c->LastDrawMs();
    }
    // The next refresh starts at the second eligible window, due or not: from start 0 with
    // eligible windows at 1 and 3, it becomes 3. A sum past the end restarts at 0 on the next
    // call.
    if (++considered == 2) rotating_start_ += k;
  }
  return result;
}

}  // namespace kordal::app
