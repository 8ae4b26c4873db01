/*
 * Reads indicating data from TDMS files into a FileData and writes a FileData's channels out as
 * TDMS. Loading descends from file properties to groups to channels, and each level returns a
 * status whose negative values stop the levels above. Group properties are applied before the
 * group's channels, because placing crank-angle samples depends on the engine data and resolution
 * in the shared FileData. The channels in turn settle its cycle count, which sizes their buffers.
 * `header_loaded`, set only after all groups were read, decides whether a load succeeded; saving
 * is a separate, flat pass over the channels.
 */
#include "project/tdms_file.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/lookups.h"
#include "util/log.h"

namespace {

// PlaceChannel stores these numbers as a channel's abscissa type, and SaveTDMSFile compares that
// type with ABSCISSA_CRANKANGLE, so they must stay in step with the abscissa constants.
// kSkippedGroup is never stored, as such groups return before any channel is read.
enum GroupKind : int { kSkippedGroup = 0, kCrankAngleGroup = 1, kResultsGroup = 2, kTimeGroup = 3 };

constexpr int kMaxChannelNumber = 8;

// A string property through its length: DDC_PropertyDoesNotExist (negative) when absent.
template <typename Handle>
int ReadText(Handle handle, const char* name, std::string* text, int (*length_of)(Handle, const char*, unsigned int*),
             int (*value_of)(Handle, const char*, void*, size_t)) {
  unsigned int length = 0;
  if (const int status = length_of(handle, name, &length); status < 0) return status;
  // The length leaves out the terminating null, so one more byte is needed: "MAP" has length 3, is
  // read into 4 bytes and cut back to 3. `text` is assigned only after both calls succeeded, so a
  // failure leaves the caller's string as it was.
  std::string buffer(length + 1u, '\0');
  if (const int status = value_of(handle, name, buffer.data(), buffer.size()); status < 0) return status;
  buffer.resize(length);
  *text = buffer;
  return 0;
}

int FileText(DDCFileHandle tdms, const char* name, std::string* text) {
  return ReadText(tdms, name, text, DDC_GetFileStringPropertyLength, DDC_GetFileProperty);
}

int GroupText(DDCChannelGroupHandle group, const char* name, std::string* text) {
  return ReadText(group, name, text, DDC_GetChannelGroupStringPropertyLength, DDC_GetChannelGroupProperty);
}

int ChannelText(DDCChannelHandle channel, const char* name, std::string* text) {
  return ReadText(channel, name, text, DDC_GetChannelStringPropertyLength, DDC_GetChannelProperty);
}

// ---- File properties ---------------------------------------------------------------------

struct FileProperties {
  // A property the file lacks leaves its string empty, which then fails the comparison in
  // IsIndicatingLayout.
  std::string name, description, title, author, datetime, state, source;
};

// Only the name is required: a file without it fails with the library's status.
int ReadFileProperties(DDCFileHandle tdms, FileProperties* p) {
  if (const int status = FileText(tdms, "name", &p->name); status < 0) return status;
  logmessage(LOG_DEBUG, "DDC_FILE_NAME: %s\n", p->name.c_str());
  const struct {
    const char* name;
    const char* label;
    std::string* text;
  } optional[] = {{"description", "DDC_FILE_DESCRIPTION", &p->description},
                  {"title", "DDC_FILE_TITLE", &p->title},
                  {"author", "DDC_FILE_AUTHOR", &p->author},
                  {"datetime", "DDC_FILE_DATETIME", &p->datetime},
                  {"State", "State", &p->state},
                  {"SWsource", "SWsource", &p->source}};
  for (const auto& property : optional) {
    // Asking for the length first separates two cases: an absent property is passed over, while
    // one that is present but cannot be read ends the load.
    unsigned int length = 0;
    if (DDC_GetFileStringPropertyLength(tdms, property.name, &length) < 0) continue;
    if (const int status = FileText(tdms, property.name, property.text); status < 0) return status;
    logtext(LOG_DEBUG, std::string(property.label) + ": " + *property.text + "\n");
  }
  return 0;
}

// All three must match exactly, including case. LoadTDMSFile's warning quotes the same texts, so
// change both together.
bool IsIndicatingLayout(const FileProperties& p) {
  return p.title == "Indicating Cycle Based" && p.author == "Ruda-Redurizev" && p.source == "Indicating Data";
}

// ---- Groups ------------------------------------------------------------------------------

int GroupKindOf(const std::string& name, const std::string* group_type) {
  // The name decides only when the type is absent or unknown. A group named "Indicating" with type
  // "Time Group" is a time group; with a type not listed below it holds results.
  int kind = name == "Indicating" ? kResultsGroup : kSkippedGroup;
  if (!group_type) return kind;
  if (*group_type == "Angle Group Overlap") return kCrankAngleGroup;
  // Needs its own line: falling through would turn an "Angle Group" named "Indicating" into a
  // results group.
  if (*group_type == "Angle Group") return kSkippedGroup;
  if (*group_type == "Time Group" || *group_type == "MainCrank") return kTimeGroup;
  if (*group_type == "CY Results") return kResultsGroup;
  return kind;
}

// Each property is optional, and an absent one leaves the engine value already in the FileData.
void ReadEngineProperties(DDCChannelGroupHandle group, int number, FileData* file) {
  EngineData& engine = file->engine;
  const auto real = [&](const char* name, auto apply) {
    double value = 0;
    if (DDC_GetChannelGroupPropertyDouble(group, name, &value) < 0) return;
    logmessage(LOG_DEBUG, "Channelgroup #%d %s: %f", number, name, value);
    apply(value);
  };
  real("Bore_mm_", [&](double v) { engine.bore = static_cast<float>(v); });
  real("Compression_Ratio", [&](double v) { engine.compression_ratio = static_cast<float>(v); });
  real("Conrod_Length_mm_", [&](double v) { engine.conrod_length = static_cast<float>(v); });
  real("EVC_deg_", [&](double v) { engine.evc_ca = static_cast<float>(v); });
  real("EVO_deg_", [&](double v) { engine.evo_ca = static_cast<float>(v); });
  real("IVC_deg_", [&](double v) { engine.ivc_ca = static_cast<float>(v); });
  real("IVO_deg_", [&](double v) { engine.ivo_ca = static_cast<float>(v); });
  // The file gives one pin offset, which is applied to every cylinder.
  real("Pin_Offset_mm_", [&](double v) { std::fill_n(engine.pin_offset, kMaxCylinders, static_cast<float>(v)); });
  // The stroke is twice the crank radius: 43 mm gives 86 mm.
  real("Radius_of_Crank_mm_", [&](double v) { engine.stroke = static_cast<float>(2 * v); });
  // The property is in degrees per sample, the resolution in samples per revolution: 0.5 gives
  // 720. The cap of 4e9 keeps the conversion within 32 unsigned bits, and the tests below also
  // drop NaN and an infinite quotient.
  real("GroupRES", [&](double v) {
    // A resolution of 0 or below means nothing; one above the library's limit is refused there.
    if (v > 0 && std::isfinite(360.0 / v)) Set_Crank_Resolution(file, static_cast<uint32_t>(std::min(360.0 / v, 4e9)));
  });
  int cylinders = 0;
  if (DDC_GetChannelGroupPropertyInt32(group, "NCyl", &cylinders) >= 0) {
    logmessage(LOG_DEBUG, "Channelgroup #%d NCyl: %d", number, cylinders);
    // Clamped while still signed, so -2 becomes 1 and does not wrap to a huge count.
    engine.number_of_cylinders = static_cast<uint32_t>(std::clamp(cylinders, 1, static_cast<int>(kMaxCylinders)));
  }
}

// A group without a name fails the whole load; a missing type or description does not.
int ReadGroup(DDCChannelGroupHandle group, int number, FileData* file) {
  std::string name, group_type, description;
  if (const int status = GroupText(group, "name", &name); status < 0) return status;
  logmessage(LOG_DEBUG, "Channelgroup #%d DDC_CHANNELGROUP_NAME: %s\n", number, name.c_str());
  const bool typed = GroupText(group, "GroupType", &group_type) >= 0;
  if (typed) logmessage(LOG_DEBUG, "Channelgroup #%d GroupType: %s\n", number, group_type.c_str());
  if (GroupText(group, "description", &description) >= 0)
    logmessage(LOG_DEBUG, "Channelgroup #%d DDC_CHANNELGROUP_DESCRIPTION: %s\n", number, description.c_str());
  const int kind = GroupKindOf(name, typed ? &group_type : nullptr);
  // Must precede the channels: the resolution set here determines the samples per cycle by which
  // PlaceChannel divides.
  if (kind == kCrankAngleGroup) ReadEngineProperties(group, number, file);
  return ReadTDMSGroupChannels(group, file, kind);
}

// ---- Channels ----------------------------------------------------------------------------

std::string Numbered(const char* pattern, int nn) {
  // Patterns take exactly one integer; number 3 turns "Name_Ch%02d" into "Name_Ch03". Longer
  // results would be cut at 63 characters, while the longest name built here has 26.
  char name[64];
  std::snprintf(name, sizeof name, pattern, nn);
  return name;
}

// The first NN of 1..8 with a non-empty "Name_ChNN"; 1 when none has one.
int ChannelNumber(DDCChannelHandle channel) {
  for (int nn = 1; nn <= kMaxChannelNumber; ++nn) {
    std::string name;
    if (ChannelText(channel, Numbered("Name_Ch%02d", nn).c_str(), &name) >= 0 && !name.empty()) return nn;
  }
  return 1;
}

void LogText(int number, const std::string& property, const std::string& value) {
  logtext(LOG_DEBUG, "Channel #" + std::to_string(number) + " \"" + property + "\": " + value + "\n");
}

// What reading one channel hands back to the group loop: whether its values are wanted, and the
// TDC position if the channel can serve as the group's reference.
struct ChannelRead {
  bool load = true;
  bool tdc_read = false;
  float tdc = 0;
};

// Fills the offset settings, using `type` as a working switch for which properties to read.
// ReadCrankAngleProperties resets it to OFFSET_NONE afterwards, so only the settings outlast the
// read.
void ReadOffsetProperties(DDCChannelHandle channel, int number, int nn, ChannelData* c) {
  OffsetConfig& offset = c->offset_config;
  std::string method;
  offset.type = OFFSET_NONE;
  if (ChannelText(channel, "Referencing_method", &method) >= 0) {
    LogText(number, "Referencing_method", method);
    // Accepts any leading part of "Polytropic", so "Poly" matches and "Polytropic 2pt" does not;
    // an empty text matches too.
    if (std::string("Polytropic").compare(0, method.size(), method) == 0) offset.type = OFFSET_POLYTROPIC_2PT;
  }
  if (offset.type == OFFSET_POLYTROPIC_2PT) {
    int window = 0;
    const std::string first = Numbered("Poly_Start_1st_window_Ch%02d", nn);
    const std::string second = Numbered("Poly_Start_2nd_window_Ch%02d", nn);
    if (DDC_GetChannelPropertyInt32(channel, first.c_str(), &window) >= 0) {
      logmessage(LOG_DEBUG, "Channel #%d %s: %d", number, first.c_str(), window);
      offset.start_window = static_cast<float>(window);
    }
    if (DDC_GetChannelPropertyInt32(channel, second.c_str(), &window) >= 0) {
      logmessage(LOG_DEBUG, "Channel #%d %s: %d", number, second.c_str(), window);
      offset.finish_window = static_cast<float>(window);
      // The window size is set only along with the second window; without that property it keeps
      // its earlier value.
      offset.window_size = 10;
    }
  }
  // The exponent and the fixed pressure are read whatever the method, each only if present.
  double value = 0;
  if (DDC_GetChannelPropertyDouble(channel, "Polytropic_Exp", &value) >= 0) {
    logmessage(LOG_DEBUG, "Channel #%d Polytropic_Exp: %f", number, value);
    offset.polytropic_value = static_cast<float>(value);
  }
  if (DDC_GetChannelPropertyDouble(channel, "Pressure_referencing_fixed_bar_", &value) >= 0) {
    logmessage(LOG_DEBUG, "Channel #%d Pressure_referencing_fixed_bar_: %f", number, value);
    offset.fixed_value = static_cast<float>(value);
  }
}

void ReadCrankAngleProperties(DDCChannelHandle channel, int number, ChannelData* c, ChannelRead* read) {
  // The number found here selects the numbered properties below, so number 2 reads "Type_Ch02" and
  // "TDC_Ch02_deg_".
  const int nn = ChannelNumber(channel);
  ReadOffsetProperties(channel, number, nn, c);
  std::string text;
  const std::string type_name = Numbered("Type_Ch%02d", nn);
  // Any type other than the two assigned below, "Not Used" included, leaves the channel unknown.
  c->type = CHANNEL_UNKNOWN;
  if (ChannelText(channel, type_name.c_str(), &text) >= 0) {
    LogText(number, type_name, text);
    if (text == "Indicating") c->type = CHANNEL_CYLPR;
    if (text == "MAP") c->type = CHANNEL_INLETPR;
    if (text == "Not Used") read->load = false;
  }
  const std::string enabled = Numbered("Referencing_enabled_Ch%02d", nn);
  // This setting is only logged; it does not influence the offset type.
  if (ChannelText(channel, enabled.c_str(), &text) >= 0) LogText(number, enabled, text);
  const std::string tdc_name = Numbered("TDC_Ch%02d_deg_", nn);
  float tdc = 0;
  if (DDC_GetChannelPropertyFloat(channel, tdc_name.c_str(), &tdc) >= 0) {
    logmessage(LOG_DEBUG, "Channel #%d %s: %f", number, tdc_name.c_str(), tdc);
    c->tdc_offset = tdc;
    // Only number 1 offers its TDC as the reference, and that includes channels for which
    // ChannelNumber fell back to 1.
    if (nn == 1) read->tdc_read = true, read->tdc = tdc;
  }
  c->offset_config.type = OFFSET_NONE;  // the settings read stay for a later choice
}

void ReadTimeProperties(DDCChannelHandle channel, int number, FileData* file) {
  double rate = 0;
  if (DDC_GetChannelPropertyDouble(channel, "Sample_Rate_kHz_", &rate) < 0) return;
  logmessage(LOG_DEBUG, "Channel #%d Sample_Rate_kHz_: %f", number, rate);
  // A rate in kHz inverts to milliseconds per sample: 50 gives 0.02. A rate of 0 or below is
  // ignored, which also avoids dividing by zero. The value belongs to the whole file, so the last
  // channel with a rate decides.
  if (rate > 0) file->time_resolution = static_cast<float>(1.0 / rate);
}

// Keeps the smallest count seen, treating a stored 0 or 1 as not yet set. Starting from 0,
// channels with 200, 150 and 180 cycles leave 200, 150 and 150.
void TakeFewerCycles(FileData* file, uint64_t cycles) {
  if (cycles < file->number_of_cycles || file->number_of_cycles <= 1)
    file->number_of_cycles = static_cast<uint32_t>(std::min<uint64_t>(cycles, UINT32_MAX));
}

// The abscissa of the group's kind; the values the channel's buffer holds.
int PlaceChannel(FileData* file, ChannelData* c, int kind, uint64_t values, uint64_t* length) {
  bool ok = false;
  if (kind == kCrankAngleGroup) {
    // Only whole cycles count: at 1440 samples per cycle, 145000 values make 100 cycles. Without a
    // resolution the count is 0, which avoids a division by zero.
    const uint32_t per_cycle = Get_Samples_Per_Cycle(file);
    TakeFewerCycles(file, per_cycle == 0 ? 0 : values / per_cycle);
    // Half a cycle before zero: -360 degrees for four strokes, -180 for two. A negative sample
    // index is raised to 0 below, as the abscissa start is unsigned.
    const float half_cycle = -90.0f * static_cast<float>(file->engine.number_of_strokes);
    ok = Set_Single_Abscissa_Block(&c->abscissa,
                                   static_cast<uint32_t>(std::max<int64_t>(Theta_To_Sample(file, half_cycle), 0)), 1,
                                   Degrees_To_Samples(file, 720.0f), "deg");
    c->soc_config.type = SOC_FIXED;
    c->soc_config.fixed_value = -30.0f;
  } else if (kind == kResultsGroup) {
    // A results channel has one value per cycle, and its axis uses the file's count after this
    // update: 120 values in a file already at 100 cycles are placed as 100.
    TakeFewerCycles(file, values);
    ok = Set_Single_Abscissa_Block(&c->abscissa, 0, 1, file->number_of_cycles, "cycle");
  } else {
    ok = Set_Single_Abscissa_Block(&c->abscissa, 0, 1, static_cast<uint32_t>(std::min<uint64_t>(values, UINT32_MAX)),
                                   "ms");
  }
  if (!ok) return kTdmsNoBuffer;
  c->abscissa.type = static_cast<uint32_t>(kind);
  // The block's count is kept as samples per cycle. For results and time channels that is the
  // whole channel, so only crank-angle data is multiplied by the cycles. The product is formed in
  // 64 bits: 3,000,000 cycles of 1440 samples would overflow 32.
  c->samples_per_cycle = c->abscissa.samples[0];
  *length = kind == kCrankAngleGroup ? uint64_t{file->number_of_cycles} * c->samples_per_cycle
            : kind == kResultsGroup  ? file->number_of_cycles
                                     : c->samples_per_cycle;
  return 0;
}

// The first `values` values (at most `length`) as floats after zeros to `length`.
int StoreValues(DDCChannelHandle channel, ChannelData* c, uint64_t values, uint64_t length) {
  // A channel shorter than its place is padded: 900 values for a length of 1000 leave 100 zeros,
  // provided by calloc. The caller ensures that `length` is above 0, as calloc may answer null for
  // 0 and that would be taken for lack of memory.
  const uint64_t stored = std::min(values, length);
  std::vector<double> read;
  float* data = static_cast<float*>(std::calloc(length, sizeof(float)));
  if (!data) return kTdmsNoBuffer;
  try {
    // The library delivers doubles, so a second buffer is needed. Its bad_alloc is caught so that
    // `data` is freed and the failure travels as a status.
    read.resize(stored);
  } catch (const std::bad_alloc&) {
    std::free(data);
    return kTdmsNoBuffer;
  }
  if (const int status = DDC_GetDataValuesAsDouble(channel, 0, stored, read.data()); status < 0) {
    std::free(data);
    return status;
  }
  std::transform(read.begin(), read.end(), data, [](double v) { return static_cast<float>(v); });
  // The old buffer is released only once the new one is complete, so a failed read leaves the
  // channel's data as it was. The channel owns the new buffer, which must be released with free.
  std::free(c->data);
  c->data = data;
  c->loaded = 1;
  return 0;
}

int ReadChannel(DDCChannelHandle channel, int number, FileData* file, int kind, ChannelRead* read) {
  std::string name;
  if (const int status = ChannelText(channel, "name", &name); status < 0) return status;
  logmessage(LOG_DEBUG, "Channel #%d name property: %s\n", number, name.c_str());
  // The channel joins the file before its properties and values are read, so a later failure
  // leaves it there partly filled.
  if (!Add_Channel(file, nullptr, name.c_str(), true)) return kTdmsChannelNotAdded;
  ChannelData* c = &file->channels[file->number_of_channels - 1];
  std::string text;
  if (ChannelText(channel, "description", &text) >= 0)
    logmessage(LOG_DEBUG, "Channel #%d description property: %s\n", number, text.c_str());
  if (ChannelText(channel, "unit_string", &text) >= 0) {
    logmessage(LOG_DEBUG, "Channel #%d unit string property: %s\n", number, text.c_str());
    Copy_Bounded_Text(c->units, sizeof c->units, text.c_str());
  }
  if (kind == kCrankAngleGroup) ReadCrankAngleProperties(channel, number, c, read);
  if (kind == kResultsGroup) c->type = CHANNEL_RESULTS;
  if (kind == kTimeGroup) {
    c->type = CHANNEL_UNKNOWN;
    ReadTimeProperties(channel, number, file);
  }
  unsigned long long values = 0;
  if (const int status = DDC_GetNumDataValues(channel, &values); status < 0) return status;
  // The count is converted to uint64_t because PRIu64 expects that type, which need not be the
  // unsigned long long the library uses.
  logmessage(LOG_DEBUG, "Channel #%d number of data values: %" PRIu64 "\n", number, uint64_t{values});
  uint64_t length = 0;
  if (const int status = PlaceChannel(file, c, kind, values, &length); status < 0) return status;
  // Comes after the branches above, which settle the channel's type.
  Set_Type_Description(c);
  c->selected = read->load ? 1 : 0;
  // A "Not Used" channel is still added and placed; it is just not selected and gets no data.
  return read->load && length > 0 ? StoreValues(channel, c, values, length) : 0;
}

// Offsets relative to the group's reference, to the nearest fifth of a degree (half away
// from zero, so that negative offsets round like positive ones).
void AlignTdcOffsets(FileData* file, uint32_t first_channel, float reference) {
  // Starts at the group's first channel, so groups aligned earlier are not shifted again. With
  // reference 0.5 an offset of 180.83 becomes 180.33, then 901.65 fifths, rounded to 902, which
  // gives 180.4. The reference channel itself ends at 0.
  for (uint32_t i = first_channel; i < file->number_of_channels; ++i) {
    ChannelData& c = file->channels[i];
    c.tdc_offset = std::round(5.0f * (c.tdc_offset - reference)) / 5.0f;
  }
}

}  // namespace

int ReadTDMSGroupChannels(DDCChannelGroupHandle group, FileData* file, int kind) {
  // Tested before the handles, so a skipped group succeeds whatever the other arguments are.
  if (kind == kSkippedGroup) return 0;
  if (!group) return kTdmsNoGroupHandle;
  if (!file) return kTdmsNoDataFile;
  unsigned int count = 0;
  if (const int status = DDC_GetNumChannels(group, &count); status < 0) return status;
  std::vector<DDCChannelHandle> channels(count);
  if (const int status = DDC_GetChannels(group, channels.data(), count); status < 0) return status;
  const uint32_t first_channel = file->number_of_channels;
  ChannelRead reference;
  int status = 0;
  for (unsigned int i = 0; i < count && status >= 0; ++i) {
    // Made anew for each channel, so a "Not Used" mark does not carry over to the next.
    ChannelRead read;
    status = ReadChannel(channels[i], static_cast<int>(i + 1), file, kind, &read);
    // The first channel offering a reference wins.
    if (read.tdc_read && !reference.tdc_read) reference = read;
  }
  // Waits until the loop is over, because the reference channel may come after others that need
  // it. Without a reference the offsets are only rounded.
  AlignTdcOffsets(file, first_channel, reference.tdc_read ? reference.tdc : 0.0f);
  return status;
}

int ReadTDMSChannelGroups(DDCFileHandle tdms, FileData* file) {
  if (!tdms) return kTdmsNoFileHandle;
  if (!file) return kTdmsNoDataFile;
  unsigned int count = 0;
  int status = DDC_GetNumChannelGroups(tdms, &count);
  // A failed count gives an empty list, so the loop below does nothing and the status reaches the
  // end.
  std::vector<DDCChannelGroupHandle> groups(status < 0 ? 0 : count);
  if (status >= 0) status = DDC_GetChannelGroups(tdms, groups.data(), groups.size());
  for (std::size_t i = 0; i < groups.size() && status >= 0; ++i)
    status = ReadGroup(groups[i], static_cast<int>(i + 1), file);
  // Time groups do not change the cycle count, so they alone cannot make a file without cycles
  // count as loaded.
  if (status >= 0 && file->number_of_cycles > 0 && file->number_of_channels > 0) file->header_loaded = 1;
  if (status < 0) logmessage(LOG_DEBUG, "TDMS Error: %d", status);
  return status;
}

namespace {

// What the segments of an opened file left: its bytes, the end they state, the stray bytes after
// the last whole one.
struct TdmsDamage {
  unsigned long long size = 0, stated_end = 0, trailing = 0;
  bool cut() const { return stated_end > size; }
};

TdmsDamage DamageOf(DDCFileHandle tdms) {
  TdmsDamage damage;
  // If the library cannot answer, both sizes become 0 and cut() is false, so no damage is claimed.
  if (DDC_GetFileCut(tdms, &damage.size, &damage.stated_end) < 0) damage.stated_end = damage.size = 0;
  if (DDC_GetFileTrailingBytes(tdms, &damage.trailing) < 0) damage.trailing = 0;
  return damage;
}

// Names, for the caller's box (the reader's reports are log entries), what an indicating file's
// segments could not give: a cut, or stray bytes after its whole segments.
void ReportDamage(const FileData* file, const char* path, const TdmsDamage& damage) {
  const std::string read =
      file->header_loaded != 0
          ? "its channels hold only the " + std::to_string(file->number_of_cycles) + " cycles that lie within it"
          : "no channel group holds a cycle of data within it";
  // A cut takes precedence: stray bytes are mentioned only when the file is not cut.
  if (damage.cut()) {
    logmessage(LOG_WARNING, "TDMS file '%s' is cut short: it holds %llu bytes where its segments need %llu; %s\n", path,
               damage.size, damage.stated_end, read.c_str());
  } else if (damage.trailing > 0) {
    const std::string held =
        file->header_loaded != 0
            ? "its channels hold the " + std::to_string(file->number_of_cycles) + " cycles of its whole segments"
            : "no channel group holds a cycle of data";
    logmessage(LOG_WARNING,
               "TDMS file '%s' ends in %llu bytes after its last whole segment that begin no TDMS segment: they are "
               "passed over; %s\n",
               path, damage.trailing, held.c_str());
  }
}

}  // namespace

// `header_loaded` should be 0 on entry, since the result is read from it: a value left from an
// earlier load would make a failed one look successful.
bool LoadTDMSFile(FileData* file, const char* path, void* /*progress*/) {
  if (!file || !path) return false;
  DDCFileHandle tdms = nullptr;
  // The 1 asks for read-only access.
  int status = DDC_OpenFileEx(path, "TDMS", 1, &tdms);
  if (status >= 0) {
    FileProperties properties;
    status = ReadFileProperties(tdms, &properties);
    // Happens before the layout check, so even a file then turned down leaves its description in
    // `comment`.
    if (status >= 0) Copy_Bounded_Text(file->comment, sizeof file->comment, properties.description.c_str());
    const bool indicating = status >= 0 && IsIndicatingLayout(properties);
    if (indicating) status = ReadTDMSChannelGroups(tdms, file);
    // Must be asked while the file is open; the answer is kept for the report after closing.
    const TdmsDamage damage = DamageOf(tdms);
    DDC_CloseFile(tdms);
    // At most one of these warnings appears, and none when the status is negative, which has its
    // own message below.
    if (status >= 0 && indicating && (damage.cut() || damage.trailing > 0)) {
      ReportDamage(file, path, damage);
    } else if (status >= 0 && !indicating) {
      logmessage(LOG_WARNING,
                 "TDMS file '%s' is not indicating data: its title, author and source must be \"Indicating Cycle "
                 "Based\", \"Ruda-Redurizev\" and \"Indicating Data\"\n",
                 path);
    } else if (status >= 0 && file->header_loaded == 0) {
      logmessage(LOG_WARNING, "TDMS file '%s' holds no channel group with cycles of data\n", path);
    }
  }
  if (status < 0) {
    logmessage(LOG_DEBUG, "TDMS Error: %d\n", status);
    logmessage(LOG_WARNING, "TDMS file '%s' could not be read: %s\n", path, DDC_GetLibraryErrorDescription(status));
  }
  return file->header_loaded != 0;
}

// Writes names, descriptions, units and values in a single group. Engine data, offsets and
// abscissas are not saved.
bool SaveTDMSFile(const FileData* file, const char* path) {
  if (!file || !path) return false;
  DDCFileHandle tdms = nullptr;
  if (DDC_CreateFile(path, "TDMS", "KordalRT Combustion Data", "Combustion Data", "", "", &tdms) < 0) return false;
  DDCChannelGroupHandle group = nullptr;
  int status = DDC_AddChannelGroup(tdms, "Raw Data", "Combustion data from KordalRT", &group);
  for (uint32_t i = 0; i < file->number_of_channels && status >= 0; ++i) {
    const ChannelData& c = file->channels[i];
    DDCChannelHandle channel = nullptr;
    // DDC_Float matches the float buffers the channels hold, so the values are written without
    // conversion.
    status = DDC_AddChannel(group, DDC_Float, c.name, c.description, c.units, &channel);
    // Crank-angle data spans all cycles, for example 1440 samples times 100 cycles, 144000 values;
    // any other channel is already counted in full by `samples_per_cycle`.
    const uint64_t values = c.abscissa.type == ABSCISSA_CRANKANGLE
                                ? uint64_t{c.samples_per_cycle} * file->number_of_cycles
                                : c.samples_per_cycle;
    // A channel without a buffer is still written, with its names but no values.
    if (status >= 0 && c.data) status = DDC_SetDataValues(channel, c.data, values);
  }
  // Saved only when every step succeeded, but closed on either path so that the handle is
  // released.
  if (status >= 0) status = DDC_SaveFile(tdms);
  DDC_CloseFile(tdms);
  return status >= 0;
}
