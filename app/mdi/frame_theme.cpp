#include "app/mdi/frame_theme.h"

#include <algorithm>
#include <cmath>

namespace kordal::app {

Rgb BlendRgb(Rgb from, Rgb to, int amount) {
  const int a = std::clamp(amount, 0, 255);
  auto mix = [a](int f, int t) { return static_cast<std::uint8_t>((f * (255 - a) + t * a) / 255); };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
}

namespace {

double RelativeLuminance(Rgb colour) {
  const auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

}  // namespace

double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb ReadableTextColour(Rgb preferred, Rgb second, Rgb background, double minimum_ratio) {
  if (ContrastRatio(preferred, background) >= minimum_ratio) return preferred;
  if (ContrastRatio(second, background) >= minimum_ratio) return second;
  constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};
  return ContrastRatio(kBlack, background) >= ContrastRatio(kWhite, background) ? kBlack : kWhite;
}

double Luminance(Rgb colour) { return (0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue) / 255.0; }

Rgb DarkCaptionBackground(bool active) { return active ? Rgb{32, 32, 32} : Rgb{43, 43, 43}; }

Rgb DarkCaptionText(bool active) { return active ? Rgb{255, 255, 255} : Rgb{128, 128, 128}; }

Rgb OutlineFromCaption(Rgb caption) {
  return Luminance(caption) < 0.5 ? BlendRgb(caption, {255, 255, 255}, 34) : BlendRgb(caption, {0, 0, 0}, 22);
}

bool IsDarkThemeSetting(std::optional<std::uint32_t> apps_use_light_theme) {
  return apps_use_light_theme && *apps_use_light_theme == 0;
}

bool AppThemeCache::IsDark() {
  if (state_ < 0) state_ = IsDarkThemeSetting(reader_ ? reader_() : std::nullopt) ? 1 : 0;
  return state_ != 0;
}

void AppThemeCache::SetReader(AppThemeReader reader) {
  reader_ = std::move(reader);
  state_ = -1;
}

}  // namespace kordal::app
