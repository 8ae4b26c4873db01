#include "app/mdi/mdi_layout.h"

#include "app/mdi/frame_metrics.h"

#include <limits>

namespace kordal::app {

std::vector<LayoutRect> CascadeRects(int count, int area_width, int area_height, int step) {
  std::vector<LayoutRect> rects;
  if (count <= 0) return rects;
  const int width = std::max(1, area_width * 3 / 4);
  const int height = std::max(1, area_height * 3 / 4);
  int per_round = 1;
  if (step > 0) per_round = std::max(1, std::min((area_width - width) / step, (area_height - height) / step) + 1);
  for (int i = 0; i < count; ++i) {
    const int k = (i % per_round) * std::max(step, 0);
    rects.push_back({k, k, width, height});
  }
  return rects;
}

int IconGridColumns(int area_width, int slot_width) { return std::max(1, area_width / std::max(1, slot_width)); }

void IconSlotPosition(int slot, int area_width, int area_height, int slot_width, int slot_height, int& x, int& y) {
  const int columns = IconGridColumns(area_width, slot_width);
  x = (slot % columns) * slot_width;
  y = area_height - slot_height - (slot / columns) * slot_height;
}

int IconSlotOfPosition(int x, int y, int area_width, int area_height, int slot_width, int slot_height) {
  // In 64 bits: a frame may sit anywhere, and the products must not wrap into a real slot.
  const long long columns = IconGridColumns(area_width, slot_width);
  const long long column = x / std::max(1, slot_width);
  const long long row =
      std::clamp<long long>((static_cast<long long>(area_height) - y - slot_height) / std::max(1, slot_height),
                            -std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  const long long slot = row * columns + column;
  if (slot < 0) return -1;
  return static_cast<int>(std::min<long long>(slot, std::numeric_limits<int>::max()));
}

int LowestFreeIconSlot(const std::vector<int>& occupied) {
  std::vector<bool> taken(occupied.size(), false);
  for (int slot : occupied)
    if (slot >= 0 && static_cast<size_t>(slot) < taken.size()) taken[slot] = true;
  return static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
}

int IconGridRows(int count, int area_width, int slot_width) {
  if (count <= 0) return 0;
  const int columns = IconGridColumns(area_width, slot_width);
  return (count + columns - 1) / columns;
}

namespace {

int Clamp(int value, int low, int high) {
  if (high > 0) value = std::min(value, high);
  return std::max(value, std::max(low, 1));
}

}  // namespace

LayoutRect DragRect(const LayoutRect& start, int hit_test, int dx, int dy, LayoutSize min, LayoutSize max) {
  LayoutRect r = start;
  if (hit_test == HTCAPTION) {
    r.x += dx;
    r.y += dy;
    return r;
  }
  const bool left = hit_test == HTLEFT || hit_test == HTTOPLEFT || hit_test == HTBOTTOMLEFT;
  const bool right = hit_test == HTRIGHT || hit_test == HTTOPRIGHT || hit_test == HTBOTTOMRIGHT;
  const bool top = hit_test == HTTOP || hit_test == HTTOPLEFT || hit_test == HTTOPRIGHT;
  const bool bottom = hit_test == HTBOTTOM || hit_test == HTBOTTOMLEFT || hit_test == HTBOTTOMRIGHT;
  if (left) {
    r.width = Clamp(start.width - dx, min.width, max.width);
    r.x = start.x + start.width - r.width;
  } else if (right) {
    r.width = Clamp(start.width + dx, min.width, max.width);
  }
  if (top) {
    r.height = Clamp(start.height - dy, min.height, max.height);
    r.y = start.y + start.height - r.height;
  } else if (bottom) {
    r.height = Clamp(start.height + dy, min.height, max.height);
  }
  return r;
}

LayoutRect KeepReachable(const LayoutRect& rect, int area_width, int area_height, int grip) {
  LayoutRect r = rect;
  const int g = std::min(grip, std::max(1, r.width));
  // A frame lower than the grip (a caption strip) may sit right on the bottom edge.
  const int g_y = std::min(grip, std::max(1, r.height));
  r.x = std::clamp(r.x, g - r.width, std::max(g - r.width, area_width - g));
  r.y = std::clamp(r.y, 0, std::max(0, area_height - g_y));
  return r;
}

LayoutRect FollowResizedArea(const LayoutRect& rect, bool minimised, LayoutSize old_area, LayoutSize new_area,
                             LayoutSize slot, int grip) {
  LayoutRect r = rect;
  if (minimised) {
    const int index = IconSlotOfPosition(r.x, r.y, old_area.width, old_area.height, slot.width, slot.height);
    int x = 0, y = 0;
    if (index >= 0) IconSlotPosition(index, old_area.width, old_area.height, slot.width, slot.height, x, y);
    if (index >= 0 && x == r.x && y == r.y) {
      IconSlotPosition(index, new_area.width, new_area.height, slot.width, slot.height, r.x, r.y);
    } else {
      r.y += new_area.height - old_area.height;
    }
  }
  return KeepReachable(r, new_area.width, new_area.height, grip);
}

}  // namespace kordal::app
