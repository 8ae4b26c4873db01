#include "util/gui/channel_icons.h"

#include <wx/image.h>
#include <wx/imaglist.h>

#include <algorithm>

#include "util/gui/resource_bundle.h"

namespace kordal::gui {

wxBitmap ChannelListIcon(int index) {
  if (index < 0 || index >= kChannelListIconCount) return wxBitmap();
  const wxBitmapBundle bundle = BundleFromResources(wxString::Format("CHANNEL_LIST_%02d_16", index));
  if (!bundle.IsOk()) return wxBitmap();
  return bundle.GetBitmap(wxSize(kChannelListIconSize, kChannelListIconSize));
}

wxImageList* NewChannelListIcons(int count) {
  count = std::clamp(count, 0, kChannelListIconCount);
  auto* icons = new wxImageList(kChannelListIconSize, kChannelListIconSize, true, count);
  for (int index = 0; index < count; ++index) {
    wxBitmap icon = ChannelListIcon(index);
    // A picture that failed to decode still takes its place, so that every later index keeps
    // naming its own picture.
    if (!icon.IsOk()) {
      wxImage blank(kChannelListIconSize, kChannelListIconSize);
      blank.InitAlpha();
      std::fill_n(blank.GetAlpha(), kChannelListIconSize * kChannelListIconSize, 0);
      icon = wxBitmap(blank);
    }
    icons->Add(icon);
  }
  return icons;
}

}  // namespace kordal::gui
