#pragma once
// Colours and app theme of the frames that draw their own captions, without the widget
// library: colour blending, the contrast of text on its background, the dark caption
// palette, the outline that follows the caption colour, and the cache of the user's light
// or dark app theme.
//
// display_services.h wraps these for windows (the widget library's colour type, system
// colours for the light theme). Everything here is plain arithmetic and cannot fail; the
// cache is for the GUI thread only.
#include <cstdint>
#include <functional>
#include <optional>

namespace kordal::app {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// (from x (255 - amount) + to x amount) / 255 per channel, integer division, with the
// amount clamped to 0..255: 0 gives `from`, 255 gives `to`.
Rgb BlendRgb(Rgb from, Rgb to, int amount);

// 0.299 R + 0.587 G + 0.114 B over 255, as the widget library computes it.
double Luminance(Rgb colour);

// The contrast ratio of two colours as WCAG 2 defines it, from 1 (the same luminance) to 21
// (black on white): (L1 + 0.05) / (L2 + 0.05) of their relative luminances, lighter first.
double ContrastRatio(Rgb a, Rgb b);

// Text that can be read on `background`: `preferred` when it reaches `minimum_ratio` there,
// else `second` when that does, else black or white, whichever contrasts more (one of the
// two always reaches 4.58).
Rgb ReadableTextColour(Rgb preferred, Rgb second, Rgb background, double minimum_ratio);

// Dark theme: caption (32, 32, 32) active, (43, 43, 43) inactive; title white active,
// (128, 128, 128) inactive.
Rgb DarkCaptionBackground(bool active);
Rgb DarkCaptionText(bool active);

// The 1-pixel frame outline follows its caption: toward white by 34 on a dark caption
// (luminance below 0.5), toward black by 22 on a light one.
Rgb OutlineFromCaption(Rgb caption);

// The user's "apps use light theme" setting: 0 means dark, any other value and a missing
// or unreadable value (none) mean light.
bool IsDarkThemeSetting(std::optional<std::uint32_t> apps_use_light_theme);

using AppThemeReader = std::function<std::optional<std::uint32_t>()>;

// Reads the setting once and answers from memory until invalidated, so that captions,
// which ask on every paint, do not read the system each time.
class AppThemeCache {
 public:
  explicit AppThemeCache(AppThemeReader reader) : reader_(std::move(reader)) {}

  bool IsDark();
  void Invalidate() { state_ = -1; }
  // -1 not read yet, 0 light, 1 dark.
  int State() const { return state_; }
  // Replaces the reader and forgets the cached answer.
  void SetReader(AppThemeReader reader);

 private:
  AppThemeReader reader_;
  int state_ = -1;
};

}  // namespace kordal::app
