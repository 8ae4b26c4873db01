#pragma once
// The child windows' arrangement as plain arithmetic: where tiled plot windows go, which
// names are plot windows', the items of the client area's diagram menu, the pairs of its
// "Change Sources" menu and the watermark's place.
//
// ChildWindows (child_windows_arrange.cpp) reads its windows into these records, asks here,
// and applies the answer; tests ask the same functions without a display. Nothing here can
// fail: a function given nothing to place returns nothing.
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shared/menu_rows.h"

namespace kordal::app {

// ---- Tiling ------------------------------------------------------------------------------

inline constexpr int kTileHorizontally = 4;  // wxHORIZONTAL
inline constexpr int kTileVertically = 8;    // wxVERTICAL

// One child window of the main window as tiling sees it.
struct TileWindow {
  wxString title;
  bool plotWindow = false;  // shown and named "frame_" or "dyno_"
  int32_t tab = 0;
  bool collapsed = false;
};

// The rectangle of every window in `windows` (same order) inside a client area of
// `client`: tiled windows get theirs, every other window none. Windows are tiled in natural
// title order; collapsed ones and those of other tabs keep their places. All none when no
// window qualifies.
std::vector<std::optional<wxRect>> TileRects(const std::vector<TileWindow>& windows, int32_t current_tab,
                                             const wxSize& client, int orientation);

// Whether a window name is a plot window's: "frame_" or "dyno_", case-sensitively.
bool IsPlotWindowName(const wxString& name);

// Natural order of window titles: case-insensitive, digit runs by value.
bool NaturalTitleLess(const wxString& a, const wxString& b);

// ---- Data lists ----------------------------------------------------------------------------

// A data list of this many items or more gets a channel column this narrow, so that the
// values stay in view.
inline constexpr uint32_t kDataListItemsForNarrowColumn = 24;
inline constexpr int kDataListNarrowColumn = 135;

// ---- Menus -----------------------------------------------------------------------------

// The diagram menu of the client area, without the "Change Sources" part.
std::vector<MenuItemSpec> DiagramMenuItems(bool windows_present, bool paste_possible);

inline constexpr int kChangeSourcesFirstId = 926;
inline constexpr int kChangeSourcesItems = 200;

struct ChangeSourcesTarget {
  int id = 0;
  std::size_t target = 0;  // index of the replacing source in the list
};
struct ChangeSourcesGroup {
  std::size_t source = 0;  // index of the source to replace
  std::vector<ChangeSourcesTarget> targets;
};
// The "From:" submenus for `source_count` sources: every ordered pair of two different
// sources, in list order, numbered from 926; only the first 200 pairs get items, and a
// source without items gets no group.
std::vector<ChangeSourcesGroup> ChangeSourcesGroups(std::size_t source_count);
// The (source, replacement) list indices of pair `pair_index`; none when there is no such
// pair.
std::optional<std::pair<std::size_t, std::size_t>> ChangeSourcesPair(std::size_t source_count, long pair_index);

// ---- Watermark -----------------------------------------------------------------------------

// The watermark text as the program stores it (scrambled) and as it is shown.
const char* ScrambledWatermark();
std::string WatermarkText();
// Top-left of a text `text` large, centred across an area `area` and a quarter of the way
// down.
wxPoint WatermarkOrigin(const wxSize& area, const wxSize& text);

}  // namespace kordal::app
