/*
 * Turns a TAR archive that holds an XML description and binary tracks into the channels of a
 * FileData. load_open_v1_header drives it: LoadDescription reads the description, ReadEngine and
 * AddChannel fill the engine and the channels from it, and ReadTracks walks the archive again for
 * the samples. An Import carries what the steps share, above all the map from a track's entry name
 * to the channels waiting for it. Engine values go into the channels' abscissas and offset
 * settings, so they have to be read first. Channels that are refused, absent or short are
 * collected on the way and reported in one warning at the end.
 */
#include "project/open_archive.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/tarstrm.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/lookups.h"
#include "project/open_tracks.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"

namespace {

constexpr const char* kDescriptionEntry = "ArchiveContent1.xml";
constexpr std::size_t kReadStep = 1 << 20;

// ---- The archive ----------------------------------------------------------------------------

enum class TarResult { kRead, kNoArchive, kUnreadable };

// An entry's bytes, in memory that is not cleared first: the read fills it.
struct EntryBytes {
  std::unique_ptr<unsigned char, decltype(&std::free)> data{nullptr, &std::free};
  std::size_t size = 0;
  std::size_t capacity = 0;

  // Makes room for at least `wanted` bytes and keeps those already read. It never shrinks, so one
  // buffer serves all wanted entries of an archive. When realloc fails the old block is still
  // valid and `data` still owns it.
  bool Reserve(std::size_t wanted) {
    if (wanted <= capacity) return true;
    void* grown = std::realloc(data.get(), wanted);
    if (!grown) return false;
    // The realloc has already freed or reused the old block, so the pointer must be let go without
    // a free; a plain reset would free it a second time.
    data.release();
    data.reset(static_cast<unsigned char*>(grown));
    capacity = wanted;
    return true;
  }
};

using TakeEntry = std::function<void(const std::string& name, const unsigned char* bytes, std::size_t size)>;

// Reads the current entry whole; its stated size only sizes the first read, within the
// archive's own length: what the stream delivers counts.
bool ReadEntry(wxTarInputStream& tar, wxFileOffset stated, wxFileOffset archive_size, EntryBytes* bytes) {
  bytes->size = 0;
  // A stated size of zero or less, or one above the archive's length, is not believed and the read
  // starts with 1 MiB (1 << 20), so a damaged header cannot ask for a huge allocation.
  if (!bytes->Reserve(stated > 0 && stated <= archive_size ? static_cast<std::size_t>(stated) : kReadStep))
    return false;
  // `got` starts at 1 only to enter the loop; a read that delivers nothing ends it, even when the
  // stream does not report its end.
  for (std::size_t got = 1; got > 0 && !tar.Eof();) {
    // A full buffer grows by one step before the next read, so the read is not asked for zero
    // bytes and an entry longer than stated is still taken whole.
    if (bytes->size == bytes->capacity && !bytes->Reserve(bytes->capacity + kReadStep)) return false;
    got = tar.Read(bytes->data.get() + bytes->size, bytes->capacity - bytes->size).LastRead();
    bytes->size += got;
  }
  // Reaching the end of the entry is the normal way out; any other stream error makes the entry
  // unreadable, although part of it may be in the buffer.
  return tar.GetLastError() == wxSTREAM_NO_ERROR || tar.GetLastError() == wxSTREAM_EOF;
}

// Walks the archive once and hands each entry named in `wanted` to `take` with its bytes.
TarResult ReadEntries(const std::string& path, const std::set<std::string>& wanted, const TakeEntry& take) {
  wxLogNull quiet;  // a missing or damaged archive is reported by the import's own messages
  // `tar` reads through `file`, so `file` has to be declared first and outlive it.
  wxFFileInputStream file(wxString::FromUTF8(path.c_str()));
  if (!file.IsOk()) return TarResult::kNoArchive;
  const wxFileOffset archive_size = file.GetLength();
  wxTarInputStream tar(file);
  if (!tar.IsOk()) return TarResult::kUnreadable;
  EntryBytes bytes;
  for (std::unique_ptr<wxTarEntry> entry(tar.GetNextEntry()); entry; entry.reset(tar.GetNextEntry())) {
    // The Unix form gives names with forward slashes on every platform, so they compare equal to
    // the names written in the description.
    const std::string name = entry->GetName(wxPATH_UNIX).ToStdString(wxConvUTF8);
    if (entry->IsDir() || wanted.count(name) == 0) continue;
    // Entries handed over before this point stay taken: a result of kUnreadable does not mean that
    // nothing was read, and callers check what they received.
    if (!ReadEntry(tar, entry->GetSize(), archive_size, &bytes)) return TarResult::kUnreadable;
    // The bytes are valid only during this call, since the next wanted entry overwrites the
    // buffer; `take` has to copy or convert what it keeps.
    take(name, bytes.data.get(), bytes.size);
  }
  return TarResult::kRead;
}

// ---- Description helpers ---------------------------------------------------------------------

std::string Ascii(const wxString& text) {
  std::string ascii;
  // Each character outside ASCII becomes one '_', so "Öl" gives "_l" and the length in characters
  // stays the same.
  for (wxUniChar c : text) ascii += c.IsAscii() ? static_cast<char>(c.GetValue()) : '_';
  return ascii;
}

std::optional<uint32_t> ReadUnsigned(const wxString& text) {
  unsigned long value = 0;
  // Trim changes the string in place, hence the copy. The conversion must use up the whole text,
  // so "12 mm" is no number, and the upper limit matters where unsigned long has 64 bits.
  if (wxString(text).Trim(true).Trim(false).ToCULong(&value, 10) && value <= UINT32_MAX)
    return static_cast<uint32_t>(value);
  return std::nullopt;
}

// The format's signed values fall back to the unsigned reading (a cycle number written as its
// 32-bit pattern).
std::optional<int32_t> ReadSigned(const wxString& text) {
  long value = 0;
  if (wxString(text).Trim(true).Trim(false).ToCLong(&value, 10) && value >= INT32_MIN && value <= INT32_MAX)
    return static_cast<int32_t>(value);
  // For example "4294967286" exceeds the signed range, is read as unsigned and becomes -10.
  const std::optional<uint32_t> pattern = ReadUnsigned(text);
  if (pattern) return static_cast<int32_t>(*pattern);
  return std::nullopt;
}

std::optional<double> ReadDouble(const wxString& text) {
  double value = 0;
  // The C-locale conversion expects a decimal point whatever the user's locale is; the ordinary
  // one would misread "0.5" where a comma is the separator.
  if (wxString(text).Trim(true).Trim(false).ToCDouble(&value)) return value;
  return std::nullopt;
}

uint32_t ParseUnsigned(const wxString& text) { return ReadUnsigned(text).value_or(0); }
int32_t ParseSigned(const wxString& text) { return ReadSigned(text).value_or(0); }
double ParseDouble(const wxString& text) { return ReadDouble(text).value_or(0.0); }

// A null element reads as empty text, which together with the null check in Find lets lookups be
// chained without testing each step.
wxString Content(wxXmlNode* element) { return element ? element->GetNodeContent() : wxString(); }

wxXmlNode* Find(wxXmlNode* element, const char* name) { return element ? FindXmlNode(element, name) : nullptr; }

// The numbers of a channel element, 0 where a text is none, as the format has them; each text
// that is no number is noted with the element that holds it, for the warning that names it.
struct ElementNumbers {
  std::vector<std::string>* unreadable;

  template <typename T>
  T Noted(wxXmlNode* node, const char* name, const std::optional<T>& value) {
    // A null node counts as unreadable too: a StartAngle element without a Value child is noted as
    // "StartAngle ''". An element that is absent altogether is never visited and so is not noted.
    if (!value) unreadable->push_back(std::string(name) + " '" + Content(node).ToStdString(wxConvUTF8) + "'");
    return value.value_or(T{});
  }
  uint32_t Unsigned(wxXmlNode* node, const char* name) { return Noted(node, name, ReadUnsigned(Content(node))); }
  int32_t Signed(wxXmlNode* node, const char* name) { return Noted(node, name, ReadSigned(Content(node))); }
  double Double(wxXmlNode* node, const char* name) { return Noted(node, name, ReadDouble(Content(node))); }
};

// A measure given as `Value` and `Unit`: in millimetres when the unit is metres.
bool Millimetres(wxXmlNode* measure, float* millimetres) {
  // Any unit other than "m", or a missing measure, returns false and leaves the target as it was.
  // With "m", a Value of 0.086 becomes 86.
  if (get_xml_child_content(measure, "Unit") != "m") return false;
  *millimetres = static_cast<float>(get_xml_child_double(measure, "Value") * 1000.0);
  return true;
}

void ForEachChild(wxXmlNode* element, const std::function<void(wxXmlNode*, const wxString&)>& visit) {
  // Text and comment nodes between the elements are skipped, and a null element visits nothing.
  for (wxXmlNode* child = element ? element->GetChildren() : nullptr; child; child = child->GetNext())
    if (child->GetType() == wxXML_ELEMENT_NODE) visit(child, child->GetName());
}

// ---- The import ------------------------------------------------------------------------------

struct ChannelElement {
  OpenTrackValues track;
  std::string signal_data_type, signal_name, unit_type, result_ref;
  wxString signal_type;
  bool has_signal_type = false;
  uint32_t cylinder = 0;
  double sample_interval = 0;
  std::vector<std::string> unreadable;  // "Element 'text'" of each number that is none
};

// State of one import, handed by reference through all the reading steps. `root` is borrowed from
// the XML document, which has to live as long as the import. `tracks` is a multimap because
// several channels may take their data from the same entry; its values hold the channel's index
// rather than a pointer to it.
struct Import {
  FileData* file = nullptr;
  wxXmlNode* root = nullptr;
  float polytropic[kMaxCylinders] = {};
  int32_t first_cycle = 0;  // these three carry over from channel to channel
  double start_angle = 0;
  double sample_interval = 0;
  std::multimap<std::string, std::pair<uint32_t, OpenTrackValues>> tracks;  // by entry name
  std::vector<std::string> skipped;     // channels of a kind read whose description fails the validity test, named
  std::vector<std::string> unreadable;  // "channel: Element 'text', ..." of numbers that are none, taken as 0
};

// Reads one cylinder into the engine. The number is looked up before the children are walked, so
// its position among them does not matter. Bore, stroke, conrod length and compression ratio exist
// once per engine, so the last cylinder that gives one decides it.
void ReadCylinder(Import& in, wxXmlNode* cylinder) {
  EngineData& engine = in.file->engine;
  const uint32_t n = get_xml_child_uint(cylinder, "CylinderNumber");
  // The count is the highest cylinder number seen, capped at kMaxCylinders because the
  // per-cylinder arrays end there; cylinders numbered 1, 3 and 4 give 4.
  engine.number_of_cylinders = std::min(std::max(engine.number_of_cylinders, n), kMaxCylinders);
  // Numbers count from 1. This test keeps a missing number, read as 0, from turning n - 1 into a
  // huge index.
  const bool indexed = n >= 1 && n <= kMaxCylinders;
  // Both offset elements are added up below, so the sum must start from zero: 0.001 m and 0.0005 m
  // give a pin offset of 1.5 mm.
  if (indexed) engine.pin_offset[n - 1] = 0;
  ForEachChild(cylinder, [&](wxXmlNode* child, const wxString& name) {
    float millimetres = 0;
    if ((name == "AxiallaryOffset" || name == "CrankshaftOffset") && indexed && Millimetres(child, &millimetres)) {
      engine.pin_offset[n - 1] += millimetres;
    } else if (name == "DiffToReferenceAngle") {
      logmessage(LOG_NOTICE, "DiffToReferenceAngle of cylinder %u: %g %s\n", n, get_xml_child_double(child, "Value"),
                 get_xml_child_content(child, "Unit").c_str());
    } else if (name == "PolytropicExponent" && indexed) {
      in.polytropic[n - 1] = static_cast<float>(get_xml_node_double(child));
    } else if (name == "CylinderGeometry") {
      Millimetres(Find(child, "Bore"), &engine.bore);
      Millimetres(Find(child, "Stroke"), &engine.stroke);
      Millimetres(Find(child, "PistonRodLength"), &engine.conrod_length);
      // The ratio may stand in a Value child or directly as the element's text; both forms are
      // accepted.
      if (wxXmlNode* ratio = Find(child, "CompressionRatio"))
        engine.compression_ratio = static_cast<float>(Find(ratio, "Value") ? get_xml_child_double(ratio, "Value")
                                                                           : get_xml_node_double(ratio));
    }
  });
}

// Fills the engine from its element. An unknown stroke or type is logged and leaves the earlier
// value in place. SetAbscissa later needs the stroke count and SetOffsetCorrection the type.
void ReadEngine(Import& in, wxXmlNode* engine_element) {
  EngineData& engine = in.file->engine;
  ForEachChild(engine_element, [&](wxXmlNode* child, const wxString& name) {
    const wxString text = Content(child);
    if (name == "EngineName") {
      Copy_Bounded_Text(engine.name, sizeof engine.name, Ascii(text).c_str());
    } else if (name == "EngineStroke") {
      if (text == "Stroke4" || text == "Stroke2")
        engine.number_of_strokes = text == "Stroke4" ? 4 : 2;
      else
        logmessage(LOG_NOTICE, "Unknown EngineStroke\n");
    } else if (name == "EngineType") {
      if (text == "Gasoline" || text == "Diesel")
        engine.type = text == "Gasoline" ? ENGINE_SPARK_IGNITION : ENGINE_DIRECT_INJECTION_DIESEL;
      else
        logmessage(LOG_NOTICE, "Unknown EngineType\n");
    } else if (name == "Cylinder") {
      ReadCylinder(in, child);
    }
  });
}

// Collects a channel's children in whatever order they come. First cycle, start angle and sample
// interval are written to the import and copied from there at the end, so a channel that omits one
// inherits the last value read, even from a channel that was then refused. If one channel gives
// StartAngle -6.28 and the next gives none, both start at -6.28.
ChannelElement ReadChannelElement(Import& in, wxXmlNode* element, OpenDataKind kind) {
  ChannelElement c;
  c.track.kind = kind;
  ElementNumbers number{&c.unreadable};
  ForEachChild(element, [&](wxXmlNode* child, const wxString& name) {
    if (name == "DataTrackFileName")
      c.track.track_name = Content(child).ToStdString(wxConvUTF8);
    else if (name == "NumberOfCycles")
      c.track.cycles = number.Unsigned(child, "NumberOfCycles");
    else if (name == "FirstCycleNumber")
      in.first_cycle = number.Signed(child, "FirstCycleNumber");
    else if (name == "SignalDataType")
      c.signal_data_type = Content(child).ToStdString(wxConvUTF8);
    else if (name == "SampleDataType")
      c.track.sample_type = Content(child).ToStdString(wxConvUTF8);
    else if (name == "SignalType")
      c.signal_type = Content(child), c.has_signal_type = true;
    else if (name == "SignalName")
      c.signal_name = Ascii(Content(child));
    else if (name == "CylinderNumber")
      c.cylinder = number.Unsigned(child, "CylinderNumber");
    else if (name == "UnitDataType")
      c.unit_type = Content(child).ToStdString(wxConvUTF8);
    else if (name == "StartAngle")
      in.start_angle = number.Double(Find(child, "Value"), "StartAngle");
    else if (name == "SampleInterval")
      in.sample_interval = number.Double(Find(child, "Value"), "SampleInterval");
    else if (name == "ValueDescription")
      c.track.values = number.Unsigned(Find(child, "NumberOfValues"), "NumberOfValues");
    else if (name == "ADCDescription") {
      c.track.adc_factor = number.Double(Find(child, "AdcuToPhuFactor"), "AdcuToPhuFactor");
      c.track.adc_offset = number.Double(Find(child, "AdcuToPhuOffset"), "AdcuToPhuOffset");
    } else if (name == "PeggingCorrection") {
      c.result_ref = get_xml_child_content(child, "IndicationResultRef");
    }
  });
  c.track.first_cycle = in.first_cycle;
  c.track.start_angle = in.start_angle;
  c.sample_interval = in.sample_interval;
  return c;
}

// Maps the SignalType to a channel type. The specific types, such as cylinder pressure or
// injector, hold only for angle-based data; the same signal sampled over time becomes
// CHANNEL_RESULTS, while digital and universal signals keep their type. A signal outside the table
// is also CHANNEL_RESULTS, and a missing one is CHANNEL_UNKNOWN.
uint32_t ChannelTypeOf(OpenDataKind kind, const ChannelElement& c) {
  if (kind == OpenDataKind::kIndicationResult) return CHANNEL_RESULTS;
  if (!c.has_signal_type) return CHANNEL_UNKNOWN;
  const bool angle = kind == OpenDataKind::kAngle || kind == OpenDataKind::kAngleTimeMixed;
  static const std::pair<const char*, uint32_t> kAngleTypes[] = {
      {"CylinderPressureSignal", CHANNEL_CYLPR}, {"IgnitionImpulse", CHANNEL_LOWT},
      {"InjectionImpulse", CHANNEL_INJECTOR},    {"InjectionPressureSignal", CHANNEL_INJPR},
      {"InletPressureSignal", CHANNEL_INLETPR},  {"OutletPressureSignal", CHANNEL_EXHPR},
      {"DigitalSignal", CHANNEL_DIGITAL},        {"UniversalSignal", CHANNEL_GENERIC}};
  for (const auto& [signal, type] : kAngleTypes) {
    if (c.signal_type != signal) continue;
    if (angle) return type;
    return type == CHANNEL_DIGITAL || type == CHANNEL_GENERIC ? type : CHANNEL_RESULTS;
  }
  return CHANNEL_RESULTS;
}

// The SignalDataType a channel of `kind` has; none for AnyData, which the import never reads.
const char* SignalDataTypeOf(OpenDataKind kind) {
  // Lacking compares these texts letter for letter, so their exact spelling decides which channels
  // are read.
  switch (kind) {
    case OpenDataKind::kAngle:
    case OpenDataKind::kTime: return "ContinousVector";
    case OpenDataKind::kIndicationResult: return "Scalar";
    case OpenDataKind::kAngleTimeMixed: return "Coordinate";
    case OpenDataKind::kAny: return nullptr;
  }
  return nullptr;
}

// What a channel's description lacks of the validity test of its kind, for the warning that
// names it; empty for a channel the import reads.
std::string Lacking(OpenDataKind kind, const ChannelElement& c) {
  if (c.track.values == 0) return "no NumberOfValues above 0";
  const bool time = kind == OpenDataKind::kTime;
  // Written as a negated comparison so that a NaN interval is refused as well.
  if (time && !(c.sample_interval > 0)) return "no SampleInterval above 0";
  // SetAbscissa divides an angle channel's values by its cycles, so zero must be turned away here.
  // Time channels are not divided and may lack a cycle count.
  if (!time && c.track.cycles == 0) return "no NumberOfCycles above 0";
  const char* data_type = SignalDataTypeOf(kind);
  // For AnyData there is no data type to match, so this line refuses every such channel that got
  // past the tests above.
  if (!data_type || c.signal_data_type != data_type) return "no SignalDataType of its kind";
  return "";
}

// Units and factor by UnitDataType; the factors from the single-precision values of the
// degree per radian, 1e-5 and 6e-4.
std::pair<std::string, double> UnitsOf(const std::string& unit_type) {
  // Examples of the factors below: 250000 Pa gives 2.5 bar, 1000 Pa/s gives 0.6 bar/min, and 25
  // per second gives 1500 RPM. A value per radian is divided by about 57.3 to be per degree.
  const double degrees = kOpenRadiansToDegrees, pascal = static_cast<double>(1e-5f);
  if (unit_type == "rad") return {"deg", degrees};
  if (unit_type == "J_per_m3rad") return {"J/m^3/deg", 1.0 / degrees};
  if (unit_type == "J_per_rad") return {"J/deg", 1.0 / degrees};
  if (unit_type == "Pa_per_rad") return {"bar/deg", pascal / degrees};
  if (unit_type == "Pa") return {"bar", pascal};
  if (unit_type == "Pa_per_s") return {"bar/min", static_cast<double>(6e-4f)};
  if (unit_type == "_per_s") return {"RPM", 60.0};
  // An unlisted unit keeps its own name, reduced to ASCII, and its values are not scaled.
  return {Ascii(wxString::FromUTF8(unit_type.c_str())), 1.0};
}

// Sets the file's cycle count to the first count above zero and later lowers it to any smaller
// count above 1. Channels with 100, 1 and 80 cycles leave it at 100, 100 and then 80: a
// single-cycle channel does not cut the others down.
void TakeCycles(FileData* file, uint32_t cycles) {
  if ((file->number_of_cycles == 0 && cycles > 0) || (cycles > 1 && cycles < file->number_of_cycles))
    file->number_of_cycles = cycles;
}

// Builds the channel's single abscissa block in the form its kind needs and takes the samples per
// cycle from it. False means the block could not be set, or the kind has none.
bool SetAbscissa(FileData* file, ChannelData* c, OpenDataKind kind, const ChannelElement& e) {
  const auto degrees = [](double radians) { return static_cast<float>(radians * kOpenRadiansToDegrees); };
  const float strokes = static_cast<float>(file->engine.number_of_strokes);
  bool ok = false;
  switch (kind) {
    case OpenDataKind::kAngle:
      // Start and interval are given in radians. A start before the first sample is raised to 0,
      // since a negative number cast to unsigned would become huge. The values cover all cycles
      // together: 72000 values over 100 cycles make 720 samples per cycle.
      ok = Set_Single_Abscissa_Block(
          &c->abscissa,
          static_cast<uint32_t>(std::max<int64_t>(Theta_To_Sample(file, degrees(e.track.start_angle)), 0)),
          Degrees_To_Samples(file, degrees(e.sample_interval)), e.track.values / e.track.cycles, "deg");
      c->abscissa.type = ABSCISSA_CRANKANGLE;
      break;
    case OpenDataKind::kAngleTimeMixed: {
      // Mixed data gets a 0.1 degree grid over the whole engine cycle: with four strokes it starts
      // at -360 degrees and spans 720. If the file's resolution turns 0.1 degree into 0 samples,
      // the sample count is 0 instead of a division by zero.
      const uint32_t resolution = Degrees_To_Samples(file, 0.1f);
      const uint32_t samples = resolution == 0 ? 0 : Degrees_To_Samples(file, 180.0f * strokes) / resolution;
      ok = Set_Single_Abscissa_Block(
          &c->abscissa, static_cast<uint32_t>(std::max<int64_t>(Theta_To_Sample(file, -90.0f * strokes), 0)),
          resolution, samples, "deg");
      c->abscissa.type = ABSCISSA_CRANKANGLE;
      break;
    }
    case OpenDataKind::kIndicationResult:
      // One value per cycle, counted from 1, so here the abscissa is as long as the whole track.
      ok = Set_Single_Abscissa_Block(&c->abscissa, 1, 1, e.track.values, "cycle");
      c->abscissa.type = ABSCISSA_CYCLE;
      break;
    case OpenDataKind::kTime:
      ok = Set_Single_Abscissa_Block(&c->abscissa, 1, 1, e.track.values, "ms");
      c->abscissa.type = ABSCISSA_TIME;
      // Converts to milliseconds, so an interval of 0.001 becomes 1. The resolution belongs to the
      // file, not to the channel: the last time channel read sets it.
      file->time_resolution = e.sample_interval * 1000.0;
      break;
    case OpenDataKind::kAny: break;
  }
  if (ok) c->samples_per_cycle = c->abscissa.samples[0];
  return ok;
}

// Prepares the offset correction. It tests the channel's type and cylinder, so both have to be set
// before the call.
void SetOffsetCorrection(Import& in, ChannelData* c, const ChannelElement& e) {
  OffsetConfig& offset = c->offset_config;
  offset.start_window = -100.0f;
  offset.finish_window = -65.0f;
  offset.window_size = 5;
  if (c->cylinder >= 1 && c->cylinder <= kMaxCylinders) {
    offset.polytropic_value = in.polytropic[c->cylinder - 1];
    const uint32_t type = in.file->engine.type;
    // An exponent outside 1.25 to 1.5 is replaced by 1.37 for diesel engines and 1.33 for others.
    // That includes the 0 left when the description gives none for this cylinder.
    if (offset.polytropic_value < 1.25f || offset.polytropic_value > 1.5f)
      offset.polytropic_value =
          type == ENGINE_DIRECT_INJECTION_DIESEL || type == ENGINE_INDIRECT_INJECTION_DIESEL ? 1.37f : 1.33f;
  }
  // A reference to an indication result takes precedence over the channel's type. One that matches
  // no result is treated like none: cylinder pressure then uses the two-point polytropic method
  // and other channels get no correction.
  const std::string result = e.result_ref.empty() ? "" : find_indication_result_name(in.root, e.result_ref);
  if (!result.empty()) {
    Copy_Bounded_Text(offset.channel, sizeof offset.channel, result.c_str());
    offset.type = OFFSET_RESULT_CHANNEL;
  } else {
    offset.type = c->type == CHANNEL_CYLPR ? OFFSET_POLYTROPIC_2PT : OFFSET_NONE;
  }
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// Adds one described channel to the file: read, check, add, configure, then register its track. A
// channel refused by Lacking never reaches the file and goes to `skipped` instead. The samples
// come later, when ReadTracks looks up what is registered here.
void AddChannel(Import& in, wxXmlNode* element, OpenDataKind kind) {
  ChannelElement e = ReadChannelElement(in, element, kind);
  if (const std::string lacking = Lacking(kind, e); !lacking.empty()) {
    logmessage(LOG_NOTICE, "Failed to load a channel\n");
    // AnyData is a kind the import never reads; any other channel the description gives is lost.
    if (kind != OpenDataKind::kAny)
      in.skipped.push_back(e.signal_name + "_" + std::to_string(e.cylinder) + " (its description gives " + lacking +
                           ")");
    return;
  }
  const auto [units, factor] = UnitsOf(e.unit_type);
  e.track.unit_factor = factor;
  const std::string name = e.signal_name + "_" + std::to_string(e.cylinder);
  FileData* file = in.file;
  if (!Add_Channel(file, nullptr, name.c_str(), true)) {
    logmessage(LOG_NOTICE, "Failed to add channel %s\n", name.c_str());
    return;
  }
  // The channel just added is the last one. Its index, not the pointer, is what gets stored for
  // the later steps.
  const uint32_t index = file->number_of_channels - 1;
  if (!e.unreadable.empty()) in.unreadable.push_back(name + ": " + Joined(e.unreadable));
  ChannelData* c = &file->channels[index];
  c->cylinder = e.cylinder;
  TakeCycles(file, e.track.cycles);
  Copy_Bounded_Text(c->units, sizeof c->units, units.c_str());
  // Mixed data is digital whatever its SignalType says.
  c->type = kind == OpenDataKind::kAngleTimeMixed ? static_cast<uint32_t>(CHANNEL_DIGITAL) : ChannelTypeOf(kind, e);
  if (!SetAbscissa(file, c, kind, e)) return;
  SetOffsetCorrection(in, c, e);
  c->soc_config.type = SOC_FIXED;
  c->soc_config.fixed_value = -20.0f;
  // The channel starts with a neutral scale; the ADC factor, ADC offset and unit factor travel
  // with the track values to read_open_data_track.
  c->offset = 0.0;
  c->slope = 1.0;
  Set_Type_Description(c);
  c->selected = 1;
  // This copies the track values, so everything set in `e.track`, the unit factor included, must
  // be complete by now.
  in.tracks.emplace(e.track.track_name, std::make_pair(index, e.track));
}

// Connects element names to kinds. AnyData is listed although it is never read, so that AddChannel
// logs its presence.
const std::pair<const char*, OpenDataKind> kChannelElements[] = {
    {"AngleData", OpenDataKind::kAngle},
    {"IndicationResultData", OpenDataKind::kIndicationResult},
    {"TimeData", OpenDataKind::kTime},
    {"AngleTimeMixedData", OpenDataKind::kAngleTimeMixed},
    {"AnyData", OpenDataKind::kAny}};

void ReadMeasureData(Import& in, wxXmlNode* measure) {
  ForEachChild(measure, [&](wxXmlNode* child, const wxString& name) {
    // Becomes the first cycle of the channels that follow and give none of their own; it has to
    // stand before them in the element to reach them.
    if (name == "FirstCycleNumber") in.first_cycle = get_xml_node_int(child);
    if (name == "AngleTimeRelationData") logmessage(LOG_NOTICE, "AngleTimeRelationData: Channel not loaded\n");
    for (const auto& [element, kind] : kChannelElements)
      if (name == element) AddChannel(in, child, kind);
  });
}

// What the tracks gave each channel that has one, by channel index; a channel whose track the
// archive does not hold is absent.
using TracksRead = std::map<uint32_t, OpenTrackRead>;

// Walks the archive a second time and gives each track to every channel registered under its entry
// name. The walk's result is not needed: tracks behind a damaged spot are simply missing from the
// returned map, which ReportLostTracks turns into a warning.
TracksRead ReadTracks(Import& in, const std::string& path) {
  std::set<std::string> names;
  for (const auto& [name, track] : in.tracks) names.insert(name);
  std::set<std::string> found;
  TracksRead read;
  ReadEntries(path, names, [&](const std::string& name, const unsigned char* bytes, std::size_t size) {
    if (!found.insert(name).second) return;  // a name stored twice: its first entry
    const auto [first, last] = in.tracks.equal_range(name);
    for (auto it = first; it != last; ++it)
      read[it->second.first] = read_open_data_track(bytes, size, in.file, it->second.first, it->second.second);
  });
  for (const std::string& name : names)
    if (!found.count(name)) logmessage(LOG_NOTICE, "Could not open dataTrack %s\n", name.c_str());
  return read;
}

// The channels of a list (by channel index), named in channel order; a long list ends with how
// many more there are.
std::string NamedList(std::vector<std::pair<uint32_t, std::string>> names) {
  constexpr std::size_t kNamed = 12;
  // Sorting the pairs orders them by channel index first and by name only among equal indices.
  // Fifteen entries give twelve names and " and 3 more".
  std::sort(names.begin(), names.end());
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) list += (i ? ", " : "") + names[i].second;
  if (names.size() > kNamed) list += " and " + std::to_string(names.size() - kNamed) + " more";
  return list;
}

// Names, at the level the loader's box shows, the channels whose tracks the archive lacks or
// could not give (a cut or damaged archive) or whose description fails the validity test, and
// those whose track gave fewer values than the description states; nothing when every channel
// the description gives of a kind the import reads was whole.
void ReportLostTracks(const Import& in, const TracksRead& read, const std::string& path) {
  std::vector<std::pair<uint32_t, std::string>> lost, short_ones;
  uint32_t described = 0;
  // After the channels added, in the description's order.
  for (const std::string& name : in.skipped) lost.emplace_back(in.file->number_of_channels + described++, name);
  for (const auto& [name, track] : in.tracks) {
    ++described;
    const ChannelData& c = in.file->channels[track.first];
    const auto it = read.find(track.first);
    // A channel is lost when its entry was absent and also when the entry was there but did not
    // leave the channel loaded.
    if (it == read.end() || !c.loaded) {
      lost.emplace_back(track.first, c.name);
    } else if (it->second.read < it->second.announced) {
      short_ones.emplace_back(track.first, std::string(c.name) + " (" + std::to_string(it->second.read) + " of " +
                                               std::to_string(it->second.announced) + ")");
    }
  }
  if (lost.empty() && short_ones.empty() && in.unreadable.empty()) return;
  std::string message = "Vobix archive '" + path + "' is cut short or damaged:";
  if (!lost.empty())
    message += " " + std::to_string(lost.size()) + " of its " + std::to_string(described) +
               " channels could not be read: " + NamedList(lost) + ".";
  if (!short_ones.empty())
    message += std::string(lost.empty() ? " " : "\n") + std::to_string(short_ones.size()) +
               " channels hold fewer values than it describes: " + NamedList(short_ones) + ".";
  if (!in.unreadable.empty())
    message += std::string(lost.empty() && short_ones.empty() ? " " : "\n") +
               "values of its description that are no number are taken as 0: " + Joined(in.unreadable) + ".";
  logtext(LOG_WARNING, message + "\n");
}

void SetVersion(FileData* file, uint32_t mipv) {
  // MiPV is the minor version: 3 gives 1.3, and a missing or unreadable one gives 1.0.
  const double version = 1.0 + mipv / 10.0;
  Free_Parameter_List(&file->parameters);
  Add_File_Parameter(file, "Version", "", "open File Version Number", VALUE_DOUBLE, &version);
}

constexpr const char* kDescriptionNotXml = "its description ArchiveContent1.xml is not well-formed XML";

// Why the archive gives no data file, with its name, at the level the loader's box shows.
void RefuseArchive(const std::string& path, const char* why) {
  logmessage(LOG_WARNING, "Vobix archive '%s' could not be read: %s\n", path.c_str(), why);
}

// The description document, or a logged reason why there is none.
std::unique_ptr<wxXmlDocument> LoadDescription(const std::string& path) {
  std::vector<unsigned char> xml;
  bool found = false;
  const TarResult read =
      ReadEntries(path, {kDescriptionEntry}, [&](const std::string&, const unsigned char* bytes, std::size_t size) {
        // Only the first entry of that name counts, and its bytes are copied because the buffer is
        // gone once ReadEntries returns.
        if (!found) xml.assign(bytes, bytes + size), found = true;
      });
  if (read == TarResult::kNoArchive || (read == TarResult::kRead && !found)) {
    logmessage(LOG_NOTICE, "Couldn't get ArchiveContent1.xml from TAR file\n");
    RefuseArchive(path, read == TarResult::kNoArchive
                            ? "it cannot be opened"
                            : "it is no TAR archive holding the description ArchiveContent1.xml");
    return nullptr;
  }
  if (!found) {
    logmessage(LOG_NOTICE, "Couldn't get TAR stream\n");
    RefuseArchive(path, "its TAR stream is damaged or cut short");
    return nullptr;
  }
  auto document = std::make_unique<wxXmlDocument>();
  // The stream reads straight from `xml` without copying it, so the vector must stay unchanged
  // until Load is done.
  wxMemoryInputStream stream(xml.data(), xml.size());
  if (!document->Load(stream, "UTF-8")) {
    logmessage(LOG_NOTICE, "XML did not load OK\n");
    RefuseArchive(path, kDescriptionNotXml);
    return nullptr;
  }
  if (!document->IsOk()) {
    logmessage(LOG_NOTICE, "XML not OK\n");
    RefuseArchive(path, kDescriptionNotXml);
    return nullptr;
  }
  if (!document->GetRoot()) {
    logmessage(LOG_NOTICE, "Couldn't find XML root node\n");
    RefuseArchive(path, kDescriptionNotXml);
    return nullptr;
  }
  return document;
}

}  // namespace

// An absent element or child gives an empty string; the numeric getters below give 0 in that case,
// and also for text that is no number.
std::string get_xml_child_content(wxXmlNode* element, const char* name) {
  return Content(Find(element, name)).ToStdString(wxConvUTF8);
}

uint32_t get_xml_child_uint(wxXmlNode* element, const char* name) {
  return ParseUnsigned(Content(Find(element, name)));
}

double get_xml_child_double(wxXmlNode* element, const char* name) { return ParseDouble(Content(Find(element, name))); }

uint32_t get_xml_node_uint(wxXmlNode* element) { return ParseUnsigned(Content(element)); }

int32_t get_xml_node_int(wxXmlNode* element) { return ParseSigned(Content(element)); }

double get_xml_node_double(wxXmlNode* element) { return ParseDouble(Content(element)); }

// Finds the channel name of the result with this ID. The name is put together as in AddChannel,
// signal name, '_' and cylinder number, because it has to match the name the result's own channel
// got. The first match within a MeasureData counts, a match in a later MeasureData replaces it,
// and no match gives an empty string.
std::string find_indication_result_name(wxXmlNode* root, const std::string& reference) {
  std::string name;
  ForEachChild(root, [&](wxXmlNode* measure, const wxString& element) {
    if (element != "MeasureData") return;
    wxXmlNode* match = nullptr;
    ForEachChild(measure, [&](wxXmlNode* result, const wxString& kind) {
      if (!match && kind == "IndicationResultData" && get_xml_child_content(result, "ID") == reference) match = result;
    });
    if (match)
      name = Ascii(wxString::FromUTF8(get_xml_child_content(match, "SignalName").c_str())) + "_" +
             std::to_string(get_xml_child_uint(match, "CylinderNumber"));
  });
  return name;
}

// Loads the whole archive, samples included, and returns whether the file is usable. False comes
// with a logged reason, except for a null argument.
bool load_open_v1_header(FileData* file, const char* path) {
  if (!file || !path) return false;
  // Held to the end of the function, since `in.root` and all nodes visited below belong to this
  // document.
  const std::unique_ptr<wxXmlDocument> document = LoadDescription(path);
  if (!document) return false;
  Import in;
  in.file = file;
  in.root = document->GetRoot();
  const uint32_t mipv = get_xml_child_uint(in.root, "MiPV");
  // Elements are handled in document order, so an Engine's values reach only the channels of
  // MeasureData elements that follow it.
  ForEachChild(in.root, [&](wxXmlNode* child, const wxString& name) {
    if (name == "Engine") ReadEngine(in, child);
    if (name == "MeasureData") ReadMeasureData(in, child);
  });
  const TracksRead read = ReadTracks(in, path);
  // At least one channel and a cycle count above zero are required; an archive with only time
  // channels that state no NumberOfCycles is therefore refused.
  file->header_loaded = file->number_of_cycles > 0 && file->number_of_channels > 0 ? 1 : 0;
  SetVersion(file, mipv);
  if (file->header_loaded == 0)
    RefuseArchive(path, "none of the channels it describes holds a cycle of data");
  else
    ReportLostTracks(in, read, path);
  return file->header_loaded != 0;
}

bool LoadTamsenMF4(FileData*, const char* path, void*) {
  logmessage(LOG_WARNING,
             "Tamsen MF4 file '%s' could not be read: KordalRT does not read the .mf4 files of the Tamsen "
             "family, only their Vobix .open archives\n",
             path ? path : "");
  return false;
}

// Picks the loader by `kind`. Only the MF4 branch is handed `progress`, and an unknown kind
// returns false without a log line.
bool LoadTamsenFile(FileData* file, const char* path, void* progress, int kind) {
  if (kind == kOpenArchiveKind) return load_open_v1_header(file, path);
  if (kind == kOpenMf4Kind) return LoadTamsenMF4(file, path, progress);
  return false;
}

// True only for a channel that is both selected and loaded in a file whose header is loaded. A
// null file or an index past the last channel gives false, so callers need not check the range
// first.
bool IsResultChannelAvailable(const FileData* file, uint32_t index) {
  if (!file || !file->header_loaded || index >= file->number_of_channels) return false;
  const ChannelData& c = file->channels[index];
  return c.selected && c.loaded;
}
