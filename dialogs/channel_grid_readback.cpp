// The Edit Channel grid's read-backs into a channel (see dialogs/channel_grid_model.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "analysis/filedata.h"
#include "dialogs/channel_grid_model.h"

namespace kordal::dialogs {

namespace {

template <typename Field, typename Value>
void Store(Field* field, Value value, bool* changed) {
  const Field wanted = static_cast<Field>(value);
  if (*field == wanted) return;
  *field = wanted;
  *changed = true;
}

bool CrankAngle(const ChannelData* target) { return target && target->abscissa.type == ABSCISSA_CRANKANGLE; }

void StoreText(char* field, size_t size, const std::string& text, bool* changed) {
  Copy_Bounded_Text(field, size, AsciiText(text).c_str());
  *changed = true;
}

}  // namespace

std::string AsciiText(const std::string& utf8) {
  std::string out;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80)
      out += c;
    else if (byte >= 0xC0)
      out += '_';  // a character's first byte; its continuation bytes (0x80..0xBF) are dropped
  }
  return out;
}

bool ChannelGridModel::Read(const std::string& name, double* value) const {
  const GridRow* row = Find(name);
  if (!row || !row->modified || !std::isfinite(row->number)) return false;
  *value = row->number;
  return true;
}

// A reference channel is stored under its name as the file spells it in ASCII, and only when
// the file holds it.
void ChannelGridModel::ResolveReference(const std::string& text, char* field, size_t size, bool* changed) const {
  const std::string name = AsciiText(text);
  uint32_t index = 0;
  if (!file_ || Find_Channel_By_Name(file_, name.c_str(), 0, &index) != 1) return;
  if (std::strncmp(field, name.c_str(), size) == 0) return;
  Copy_Bounded_Text(field, size, name.c_str());
  *changed = true;
}

void ChannelGridModel::CheckPolytropicWindow(OffsetConfig* oc, bool* changed, GridMessages* messages) const {
  if (oc->start_window > oc->finish_window) {
    std::swap(oc->start_window, oc->finish_window);
    *changed = true;
    messages->push_back("The polytropic start and finish angles have been swapped");
  }
  if (oc->finish_window - oc->start_window < 1.0f) {
    oc->start_window -= 1.0f;
    oc->finish_window += 1.0f;
    *changed = true;
    messages->push_back("The polytropic start and finish angles has been adjusted for greater separation");
  }
}

void ChannelGridModel::GetOffsetFromGrid(ChannelData* target, bool* changed, GridMessages* messages) const {
  if (!CrankAngle(target)) return;
  OffsetConfig& oc = target->offset_config;
  const double limit = 90.0 * strokes_;
  double v = 0;
  auto angle = [&](const char* name, float* field) {
    if (Read(name, &v) && v >= -limit && v <= limit) Store(field, v, changed);
  };
  if (Read("OC Type", &v)) Store(&oc.type, static_cast<int64_t>(v), changed);
  if (oc.type > 7) {
    Store(&oc.type, 0, changed);
  } else {
    const bool reference = oc.type == 3 || oc.type == 5 || oc.type == 7;
    if (oc.type != 7 && oc.type >= 2) {
      angle("OC Window Start", &oc.start_window);
      angle("OC Window Finish", &oc.finish_window);
    }
    // The fixed value and the mean's target are levels in the channel's units, not angles.
    if ((oc.type == 1 || oc.type == 4) && Read("OC Value", &v)) Store(&oc.fixed_value, v, changed);
    if (reference && Read("OC Channel", &v))
      ResolveReference(SelectedLabel("OC Channel"), oc.channel, sizeof oc.channel, changed);
    if (oc.type == 2 || oc.type == 6) {
      if (Read("OC Polytropic Index", &v) && v > 0 && v < 3.0001) Store(&oc.polytropic_value, v, changed);
      if (Read("OC Window", &v) && v >= 0 && v <= 100) Store(&oc.window_size, v, changed);
      CheckPolytropicWindow(&oc, changed, messages);
    }
  }
  if (Read("OC Truncate", &v)) Store(&oc.truncate, v != 0 ? 1 : 0, changed);
}

void ChannelGridModel::GetSOCFromGrid(ChannelData* target, bool* changed) const {
  if (!CrankAngle(target)) return;
  SOCConfig& soc = target->soc_config;
  const double limit = 90.0 * strokes_;
  double v = 0;
  auto angle = [&](const char* name, float* field) {
    if (Read(name, &v)) Store(field, std::clamp(v, -limit, limit), changed);
  };
  if (Read("SOC Type", &v)) Store(&soc.type, static_cast<int64_t>(v), changed);
  switch (soc.type) {
    case SOC_FIXED:
      angle("SOC Value", &soc.fixed_value);
      soc.invert = 0;
      soc.aligned = 1;
      break;
    case SOC_CA_CHANNEL_RISE:
    case SOC_CA_CHANNEL_FALL:
    case SOC_CA_CHANNEL_AVG:
      angle("SOC Window Start", &soc.start_window);
      angle("SOC Window Finish", &soc.finish_window);
      if (Read("SOC Channel", &v))
        ResolveReference(SelectedLabel("SOC Channel"), soc.channel, sizeof soc.channel, changed);
      if (soc.type == SOC_CA_CHANNEL_AVG) {
        if (Read("SOC Invert", &v)) Store(&soc.invert, v != 0 ? 1 : 0, changed);
      } else {
        soc.invert = 0;
      }
      if (Read("SOC Align", &v)) Store(&soc.aligned, v != 0 ? 1 : 0, changed);
      break;
    case SOC_CYC_CHANNEL:
      if (Read("SOC Channel", &v)) {
        // A crank-angle channel is listed as "name.SOC": the suffix goes, a point in a name stays.
        std::string text = SelectedLabel("SOC Channel");
        const std::string suffix = ".SOC";
        if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
          text.resize(text.size() - suffix.size());
        ResolveReference(text, soc.channel, sizeof soc.channel, changed);
      }
      if (Read("SOC Invert", &v)) Store(&soc.invert, v != 0 ? 1 : 0, changed);
      soc.aligned = 1;
      break;
    case 6:
      soc.invert = 0;
      soc.aligned = 1;
      break;
    case SOC_DIGITAL_RISING_EDGE:
    case SOC_DIGITAL_FALLING_EDGE:
      angle("SOC Window Start", &soc.start_window);
      angle("SOC Window Finish", &soc.finish_window);
      break;
    default:
      Store(&soc.type, 0, changed);
      soc.invert = 0;
      soc.aligned = 1;
      break;
  }
}

// A type the dialog does not offer (1 to 4, 9, 10, or beyond 15) stays as stored: the user
// cannot have chosen it, and turning the channel's filter off would lose a setting made
// elsewhere.
void ChannelGridModel::GetFilterFromGrid(ChannelData* target, bool* changed) const {
  if (!target || (target->abscissa.type != ABSCISSA_CRANKANGLE && target->abscissa.type != ABSCISSA_TIME)) return;
  FilterConfig& filter = target->filter;
  double v = 0;
  if (Read("Filter Type", &v)) Store(&filter.type, v, changed);
  const int32_t t = filter.type;
  const bool lower = t == 5 || t == 12 || t == 7 || t == 8 || t == 14 || t == 15;
  const bool upper = t == 6 || t == 13 || t == 7 || t == 8 || t == 14 || t == 15;
  if (lower && Read("Filter Lower Frequency", &v) && v > 0) Store(&filter.lower_frequency, v, changed);
  if (upper && Read("Filter Upper Frequency", &v) && v > 0) Store(&filter.upper_frequency, v, changed);
}

void ChannelGridModel::GetDigitiseFromGrid(ChannelData* target, bool* changed) const {
  if (!CrankAngle(target)) return;
  DigitalConfig& digital = target->digital;
  double v = 0;
  if (Read("Digitise Type", &v)) Store(&digital.type, v, changed);
  if (digital.type != DIGITAL_AUTO && digital.type != DIGITAL_THRESHOLD) return;
  if (Read("Digitise Filter", &v)) Store(&digital.filter, v, changed);
  if (digital.type != DIGITAL_THRESHOLD) return;
  if (Read("Digitise Latch High", &v)) Store(&digital.set_high, v, changed);
  if (Read("Digitise Latch Low", &v)) Store(&digital.clear_low, v, changed);
  if (Read("Digitise Invert", &v)) Store(&digital.invert, v != 0 ? 1 : 0, changed);
}

void ChannelGridModel::GetCamshaftFromGrid(ChannelData* target, bool* changed) const {
  if (!CrankAngle(target)) return;
  CamConfig& cam = target->camshaft;
  double v = 0;
  if (Read("Camshaft Type", &v)) Store(&cam.type, v, changed);
  if (Read("Camshaft Reference Angle", &v)) Store(&cam.reference_angle, v, changed);
  if (Read("Camshaft Offset", &v)) Store(&cam.offset, v, changed);
  if (Read("Camshaft Edge", &v)) Store(&cam.edge, v, changed);
  if (Read("Camshaft Invert", &v)) Store(&cam.invert, v != 0 ? 1 : 0, changed);
}

void ChannelGridModel::ReadProcessingPages(ChannelData* target, bool* changed, GridMessages* messages) const {
  GetFilterFromGrid(target, changed);
  GetOffsetFromGrid(target, changed, messages);
  GetSOCFromGrid(target, changed);
  GetCamshaftFromGrid(target, changed);
  GetDigitiseFromGrid(target, changed);
}

void ChannelGridModel::ReadIdentity(ChannelData* target, bool* changed) const {
  double v = 0;
  if (!flags_.hideIdentity) {
    if (Modified("Channel Name")) StoreText(target->name, sizeof target->name, Text("Channel Name"), changed);
    if (Modified("Channel Description"))
      StoreText(target->description, sizeof target->description, Text("Channel Description"), changed);
    if (Modified("Channel Units")) StoreText(target->units, sizeof target->units, Text("Channel Units"), changed);
    if (Read("Channel Type", &v) && v >= 0 && v < kNumberOfChannelTypes) {
      target->type = static_cast<uint32_t>(v);
      *changed = true;
    }
  }
  if (flags_.fixedCylinder) return;
  if (Read("Cylinder", &v) && v >= 0) {
    target->cylinder = static_cast<uint32_t>(v);
    *changed = true;
  }
  if (Read("TDC Offset", &v)) {
    target->tdc_offset = static_cast<float>(v);
    *changed = true;
  }
}

void ChannelGridModel::Ok(ChannelData* target, bool* changed, GridMessages* messages) const {
  if (!target) return;
  // The name goes first, so that the pages resolve a reference to the renamed channel.
  ReadIdentity(target, changed);
  if (target->abscissa.type == ABSCISSA_CRANKANGLE || target->abscissa.type == ABSCISSA_TIME)
    ReadProcessingPages(target, changed, messages);
}

}  // namespace kordal::dialogs
