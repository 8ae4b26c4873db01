#pragma once
// Bookkeeping of the multiple-document client area without the widget library: the z-order
// of its child frames, and the geometry of cascading, of the grid of minimised frames along
// the bottom edge, and of moving or sizing a frame with the mouse.
//
// The client window (mdi.h) keeps one StackOrder and asks these functions where to put its
// frames. Everything here is arithmetic on plain values and cannot fail.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace kordal::app {

// Child frames bottom first; the last one is on top. T is a pointer or an id.
template <class T>
class StackOrder {
 public:
  // New frames come in on top; adding one already held raises it.
  void Add(T item) {
    if (!Raise(item)) items_.push_back(item);
  }
  bool Remove(T item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  // Puts the item on top (Raise) or at the bottom (Lower); false for an unknown item.
  bool Raise(T item) {
    if (!Remove(item)) return false;
    items_.push_back(item);
    return true;
  }
  bool Lower(T item) {
    if (!Remove(item)) return false;
    items_.insert(items_.begin(), item);
    return true;
  }
  bool Contains(T item) const { return std::find(items_.begin(), items_.end(), item) != items_.end(); }
  const std::vector<T>& BottomFirst() const { return items_; }
  // The highest item that `eligible` accepts, other than `except`.
  std::optional<T> Top(const std::function<bool(T)>& eligible, std::optional<T> except = std::nullopt) const {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
      if ((!except || *it != *except) && eligible(*it)) return *it;
    return std::nullopt;
  }
  // The lowest item that `eligible` accepts.
  std::optional<T> Bottom(const std::function<bool(T)>& eligible) const {
    for (const T& item : items_)
      if (eligible(item)) return item;
    return std::nullopt;
  }

 private:
  std::vector<T> items_;
};

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const LayoutRect&) const = default;
};

struct LayoutSize {
  int width = 0, height = 0;  // 0 or less: no limit
};

// Frames cascaded in an area: each three quarters of the area's width and height, the
// first at (0, 0) and each next one `step` pixels further right and down; when the next
// one would leave the area the cascade starts again at (0, 0). Index 0 is the back.
std::vector<LayoutRect> CascadeRects(int count, int area_width, int area_height, int step);

// The grid of minimised frames: slots of slot_width x slot_height filling the bottom row of
// the area from the left, further rows stacking upwards.
int IconGridColumns(int area_width, int slot_width);
void IconSlotPosition(int slot, int area_width, int area_height, int slot_width, int slot_height, int& x, int& y);
// The slot a frame at (x, y) occupies, or -1 when it lies below the bottom row; a position
// too far up for an int gives the largest int.
int IconSlotOfPosition(int x, int y, int area_width, int area_height, int slot_width, int slot_height);
// The lowest slot that no entry of `occupied` names. n frames leave one of the slots 0..n
// free, so only entries below n count; negative and higher ones (a frame parked far away)
// are ignored and never make the table of taken slots grow.
int LowestFreeIconSlot(const std::vector<int>& occupied);
// How many rows `count` slots take.
int IconGridRows(int count, int area_width, int slot_width);

// The frame rectangle while the mouse drags it by `hit_test` (HTCAPTION moves, an edge or
// corner code sizes from that edge) by (dx, dy) from where it started: the opposite edges
// stay put and the size keeps within min and max.
LayoutRect DragRect(const LayoutRect& start, int hit_test, int dx, int dy, LayoutSize min, LayoutSize max);

// A moved frame kept reachable in an area that does not scroll: its top stays inside the
// area, at least `grip` pixels of it (all of a lower frame) inside vertically and at least
// `grip` pixels inside horizontally.
LayoutRect KeepReachable(const LayoutRect& rect, int area_width, int area_height, int grip);

// Where a frame goes when the area it lies in changes from `old_area` to `new_area`. A
// minimised frame (`minimised`) that sits on its slot of the grid of `slot` sized slots keeps
// that slot at the new bottom edge; one moved elsewhere keeps its distance from the bottom.
// Every frame then stays reachable as KeepReachable says; a frame that was reachable keeps
// its place otherwise.
LayoutRect FollowResizedArea(const LayoutRect& rect, bool minimised, LayoutSize old_area, LayoutSize new_area,
                             LayoutSize slot, int grip);

}  // namespace kordal::app
