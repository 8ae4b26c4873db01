#pragma once
// The icons of the channel selection's tree and lists: 23 pictures of 16 by 16 pixels
// (platform/resources, drawn by draw_icons.py), by index. A plot axis stores its icon's index
// in project and settings files, and the alarm-trigger and low-speed-log lists show the first
// twenty, so an index always names the same picture. GUI thread.
#include <wx/bitmap.h>

class wxImageList;

namespace kordal::gui {

inline constexpr int kChannelListIconCount = 23;
inline constexpr int kChannelListIconSize = 16;

// The icon at `index`; an empty bitmap (IsOk() false) for an index outside 0 to 22.
wxBitmap ChannelListIcon(int index);

// A new image list (16 by 16, with transparency) holding the first `count` icons in index
// order, `count` clamped to 0..23; the caller owns it.
wxImageList* NewChannelListIcons(int count = kChannelListIconCount);

}  // namespace kordal::gui
