/*
 * Loads AVL I-Files in two steps: Load_IFile_Header reads the structure and sets up the channels,
 * and Load_IFile_Channel later reopens the file and fetches one channel's values. The header step
 * runs in a fixed order: header, group blocks and tables, extension objects, channels, then
 * renames and added channels, because each stage uses the results of the one before. Its working
 * data travel in HeaderState; header, groups and damage notes stay with the FileData, where the
 * channel step finds them again. The channel step works out a layout, checks its extent,
 * allocates, converts, and only then replaces the channel's arrays.
 */
#include "formats/ifile_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <string>
#include <string_view>

#include "formats/ifile_extensions.h"
#include "analysis/lookups.h"
#include "formats/matlab_names.h"
#include "analysis/utils.h"
#include "platform/memory/large_block.h"
#include "util/log.h"
#include "util/text_encoding.h"
#include "util/text_numbers.h"

namespace kordal::ifile {

namespace {

// A step below this counts as missing: read_groups then uses dltphi in place of dltzei.
constexpr double kSmallestStep = 2.220446049250313e-16;
constexpr uint32_t kMaxGroups = 100;
// The widest element handled is an 8-byte stamp with an 8-byte value; a group with a larger datfor
// is skipped.
constexpr uint32_t kMaxDatfor = 16;
// Channel data cannot start within the 1024 bytes of the header; a start of 0, as for a channel
// without a usable table, is refused by the same test.
constexpr uint64_t kFirstDataPosition = 1025;
// About 4.2 million pulses per revolution, a step of roughly 0.000086 degrees. It bounds the size
// of the theta table a file can ask for.
constexpr uint32_t kMaxCrankResolution = 1u << 22;
constexpr double kRatioTolerance = 1e-6;  // relative; resolutions are decimal fractions
// A corrupt file must not make the reader allocate without bound: what one load asks
// for is held to a multiple of the file's size (a real file needs far less).
constexpr uint64_t kMemoryPerFileByte = 16;
// The fixed part leaves small files room to work with: a file of 1 MiB may ask for 16 + 64 = 80
// MiB.
constexpr uint64_t kMemoryAllowance = 64ull << 20;

uint64_t memory_budget(uint64_t file_size) { return kMemoryPerFileByte * file_size + kMemoryAllowance; }

// Returns false so that callers can report and fail in one expression, as in "return condition ||
// no_memory()".
bool no_memory() {
  kordal::log::ReportAllocationFailure(LOG_FATAL);
  return false;
}

// An open file, closed when it goes out of scope.
struct OpenFile {
  std::FILE* stream = nullptr;
  uint64_t size = 0;
  OpenFile() = default;
  // A copy would close the same stream a second time, so copying is ruled out.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (stream) std::fclose(stream);
  }
  // Call it once per object. If the length cannot be had, the stream stays set and the destructor
  // still closes it; size is meaningful only after true.
  bool open(const char* name) {
    stream = name && name[0] ? std::fopen(name, "rb") : nullptr;
    if (!stream) return false;
    const int64_t length = File_Length(stream);
    if (length < 0) return false;
    size = static_cast<uint64_t>(length);
    return true;
  }
};

// The fields hold Windows-1252 text while the program works in UTF-8. The result can be longer
// than the field, since a letter such as an umlaut takes two bytes in UTF-8, so it must be copied
// with a bound.
std::string legacy_text(const char* field, std::size_t width) {
  return text::Windows1252ToUtf8(IFile_Field_Text(field, width));
}
// Takes the width from the array itself. Where only a pointer is at hand, as for the reference
// channel in configure_offset, the width has to be passed.
template <std::size_t N>
std::string legacy_text(const char (&field)[N]) {
  return legacy_text(field, N);
}

// Angles and steps from a corrupt file can be far outside any table: they are refused
// before a conversion to an integer index could overflow.
bool within_theta_range(const FileData& file, double degrees) {
  // The product is a number of samples, held just below 2^32. A NaN fails the comparison and is
  // refused as well.
  return std::fabs(degrees) * file.samples_per_degree < 4e9;
}

// ---- The I-File records a FileData owns ----

// What ifile_groups points to.
struct IFileRecords {
  // FileData sees this record only as an untyped pointer; records_of is the way back to the type.
  std::vector<IFileGroup> groups;
  IFileDamage damage;
};

// The records come from new and the header from malloc, so each is released in its own way. Both
// pointers are cleared, and a second call finds nothing to do.
void release_ifile_data(FileData* file) {
  delete static_cast<IFileRecords*>(file->ifile_groups);
  file->ifile_groups = nullptr;
  std::free(file->ifile_header);
  file->ifile_header = nullptr;
}

// Releases through the function stored beside the data, because that function knows the real type
// behind the pointers. It is cleared last, and from then on records_of returns null until another
// header is installed.
void drop_ifile_data(FileData* file) {
  if (file->release_ifile_data) file->release_ifile_data(file);
  Free_Buffer(&file->ifile_header);
  Free_Buffer(&file->ifile_groups);
  file->release_ifile_data = nullptr;
  file->read_cycle_timing = nullptr;
}

// The address of the release function serves as a type tag: load_header sets it together with the
// records, so the cast is made only for data installed here.
IFileRecords* records_of(FileData* file) {
  return file->release_ifile_data == &release_ifile_data ? static_cast<IFileRecords*>(file->ifile_groups) : nullptr;
}

std::vector<IFileGroup>* groups_of(FileData* file) {
  IFileRecords* records = records_of(file);
  return records ? &records->groups : nullptr;
}

// a + b x c, held to the largest 64-bit number: extents from a corrupt file may overflow.
uint64_t saturated_extent(uint64_t a, uint64_t b, uint64_t c) {
  uint64_t product = 0, sum = 0;
  // The builtins return true on overflow. The largest value lies beyond the end of a real file, so
  // the callers' range tests refuse it without a case of their own.
  if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum)) return UINT64_MAX;
  return sum;
}

// A channel or block the file states reaches to `end`.
void note_stated_end(FileData& file, uint64_t end) {
  // Keeps the furthest end seen, so the order in which channels are loaded does not matter.
  // Without records nothing is noted.
  if (IFileRecords* records = records_of(&file)) records->damage.stated_end = std::max(records->damage.stated_end, end);
}

// The timing group's durations (rzt) and stamps (azt) in units of its dltzei; read at each
// call, since a script may change dltzei after loading.
bool read_cycle_timing(const FileData* file, CycleTiming* timing) {
  // Hands out pointers into the group's vectors without copying, so they hold only until the
  // header data are dropped or read again. With no timing tables in the group both counts are 0.
  // False means there are no I-File records or the group index is out of range.
  const std::vector<IFileGroup>* groups = groups_of(const_cast<FileData*>(file));
  if (!groups || file->timing_group >= groups->size()) return false;
  const IFileGroup& g = (*groups)[file->timing_group];
  timing->durations = g.rzt.data();
  timing->duration_count = static_cast<uint32_t>(g.rzt.size());
  timing->stamps = g.azt.data();
  timing->stamp_count = static_cast<uint32_t>(g.azt.size());
  timing->tick_ms = g.dgb.dltzei;
  timing->stamp_type = g.dgb.reserved_12;  // azttyp
  return true;
}

// ---- Channel types ----

struct KindCode {
  int16_t code;
  uint32_t type;
};
// A listed code settles the type, even code 6, which gives CHANNEL_UNKNOWN without a look at the
// name. A code that is not listed falls through to the name in IFile_Channel_Type.
constexpr KindCode kKindCodes[] = {{1, CHANNEL_CYLPR},    {2, CHANNEL_NEEDLELIFT}, {6, CHANNEL_UNKNOWN},
                                   {10, CHANNEL_INJPR},   {11, CHANNEL_IGNANG},    {14, CHANNEL_BLOCKACC},
                                   {16, CHANNEL_INLETPR}, {17, CHANNEL_EXHPR},     {22, CHANNEL_TOOTH_PERIODS},
                                   {33, CHANNEL_TIME}};

struct NamePrefixes {
  // Unused places are null, and type_by_name passes over them.
  const char* prefixes[9];
  uint32_t type;
};
// Used for crank-angle channels whose kind code is not in the table above. A name such as "pcyl3"
// is taken for cylinder pressure by its beginning, whatever its case.
constexpr NamePrefixes kTypeByName[] = {
    {{"CYLPR", "ZYLDR", "PCYL", "PZYL", "DZYL", "P_CYL", "P_ZYL", "D_ZYL", "Cyl_"}, CHANNEL_CYLPR},
    {{"NLIFT", "NEEDLE"}, CHANNEL_NEEDLELIFT},
    {{"PLIN", "INJ"}, CHANNEL_INJPR},
    {{"SPARK", "SPRK", "SPK", "IGN"}, CHANNEL_IGNANG},
    {{"PMAN", "PSAUG"}, CHANNEL_INLETPR},
    {{"PEXH", "PAUSP"}, CHANNEL_EXHPR},
    {{"KNKB", "KNKA", "KNKM"}, CHANNEL_BLOCKACC},
    {{"CAMIN", "CAMEX"}, CHANNEL_CID},
};

// The length is tested first, so "PC" does not match "PCYL". strnlen looks at no more than the
// prefix's length of the text.
bool starts_with_ignoring_case(const char* text, const char* prefix) {
  const std::size_t n = std::strlen(prefix);
  return strnlen(text, n) == n && Case_Insensitive_Match(text, prefix, static_cast<int>(n));
}

// The first matching prefix in table order decides, so a new prefix that is the start of one in a
// later row would hide it.
uint32_t type_by_name(const char* name) {
  for (const NamePrefixes& row : kTypeByName)
    for (const char* prefix : row.prefixes)
      if (prefix && starts_with_ignoring_case(name, prefix)) return row.type;
  return CHANNEL_UNKNOWN;
}

bool equal_ignoring_case(const char* a, const char* b) { return Case_Insensitive_Match(a, b, 64) == 1; }

// Units that scale to bar.
float pressure_scale(const char* units) {
  // Multiplying by the factor gives bar: 100 kPa x 0.01 = 1 bar. A unit not listed gives 1.0,
  // which configure_channel takes to mean that nothing needs converting.
  if (equal_ignoring_case(units, "psi")) return 0.06894757f;
  if (equal_ignoring_case(units, "kPa")) return 0.01f;
  if (equal_ignoring_case(units, "Pa")) return 1e-5f;
  if (equal_ignoring_case(units, "MPa")) return 10.0f;
  return 1.0f;
}

// Built from type and cylinder, so both must be set before the call, and a later change of type
// needs another call, as in mark_stored_results.
void set_description(ChannelData& c) {
  const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(c.type);
  const std::string text =
      std::string(definition ? definition->description : "") + " for Cylinder " + std::to_string(c.cylinder);
  Copy_Bounded_Text(c.description, sizeof c.description, text.c_str());
}

// ---- Reading the structure ----

bool read_block(IFileReader& reader, uint64_t position, void* block, std::size_t size) {
  return reader.seek(position) && reader.read_bytes(block, size);
}

// Reads `count` fixed-size entries at `position` after checking their extent in 64 bits.
template <typename T, typename Swap>
bool read_table(IFileReader& reader, uint64_t position, uint64_t count, std::vector<T>& table, Swap swap,
                const char* outside, const char* seek_failure) {
  // Dividing the remaining bytes keeps the test free of overflow. With 1000 bytes left and entries
  // of 128, at most 7 are accepted.
  if (position > reader.file_size() || count > (reader.file_size() - position) / sizeof(T)) {
    logmessage(LOG_WARNING, "%s", outside);
    return false;
  }
  if (!reader.seek(position)) {
    logmessage(LOG_WARNING, "%s", seek_failure);
    return false;
  }
  // The vector grows only after the extent test, so its size is bounded by the bytes the file
  // really has.
  table.resize(count);
  if (!reader.read_bytes(table.data(), count * sizeof(T))) {
    logmessage(LOG_WARNING, "%s", outside);
    return false;
  }
  // Entries are reversed once, here; the rest of the reader sees native numbers only.
  if (reader.swapped())
    for (T& entry : table) swap(entry);
  return true;
}

void swap_words(int32_t& word) { word = Byte_Reversed(word); }
void swap_halfwords(int16_t& word) { word = Byte_Reversed(word); }

void list_header(const IFileAPB& apb, bool swapped, uint64_t size) {
  // Leaves early so that the text conversions below cost nothing when debug output is off.
  if (debug_level < LOG_DEBUG) return;
  logmessage(LOG_DEBUG, "Header size: %u\n", static_cast<unsigned>(apb.header_size));
  if (swapped) logmessage(LOG_DEBUG, "Endian swapping required\n");
  logmessage(LOG_DEBUG, "No. of data groups in file: %i\n", apb.number_of_groups);
  logmessage(LOG_DEBUG, "File comment: %s\n", legacy_text(apb.comment).c_str());
  logmessage(LOG_DEBUG, "Measurement date: %s\n", legacy_text(apb.date).c_str());
  logmessage(LOG_DEBUG, "Measurement file used: %s\n", legacy_text(apb.measurement_file).c_str());
  logmessage(LOG_DEBUG, "Engine name: %s\n", legacy_text(apb.engine_name).c_str());
  logmessage(LOG_DEBUG, "Engine type: %i\n", apb.engine_type);
  logmessage(LOG_DEBUG, "Number of strokes: %i\n", apb.number_of_strokes);
  logmessage(LOG_DEBUG, "Geometric unit: %i\n", apb.geometric_unit);
  logmessage(LOG_DEBUG, "Stroke: %f\n", apb.stroke);
  logmessage(LOG_DEBUG, "Conrod length: %f\n", apb.conrod_length);
  logmessage(LOG_DEBUG, "Bore: %f\n", apb.bore);
  logmessage(LOG_DEBUG, "Compression Ratio: %f\n", apb.compression_ratio);
  logmessage(LOG_DEBUG, "Offset 1st bank: %f\n", apb.desaxi_1);
  logmessage(LOG_DEBUG, "Offset 2nd bank: %f\n", apb.desaxi_2);
  logmessage(LOG_DEBUG, "Software version: %i\n", apb.software_version);
  logmessage(LOG_DEBUG, "Data group description: %i\n", apb.data_group_description);
  if (apb.pExtensions != 0 && apb.pExtensions < size) {
    logmessage(LOG_DEBUG, "IndiCom 1.3 file\n");
    logmessage(LOG_DEBUG, "Extensions: %u\n", apb.pExtensions);
  }
}

// The index counts from 0 and is printed from 1. The block must already be in native order, which
// is why read_groups calls this after its corrections.
void list_group(uint32_t index, const IFileDGB& g) {
  if (debug_level < LOG_DEBUG) return;
  logmessage(LOG_DEBUG, "Data Group:                 %u\n", index + 1);
  logmessage(LOG_DEBUG, "datart: %d absein: %s dltphi: %f dltzei: %f\n", g.datart, legacy_text(g.absein).c_str(),
             g.dltphi, g.dltzei);
  logmessage(LOG_DEBUG, "Channels: %d fortyp: %d tables: %d cycles: %u zyklng: %d datfor: %d\n", g.number_of_channels,
             g.fortyp, g.abscissa_tables, g.number_of_cycles, g.zyklng, g.datfor);
  logmessage(LOG_DEBUG, "diradr: %u mpladr: %u aztadr: %u rztadr: %u AZT length: %d\n", g.diradr, g.mpladr, g.aztadr,
             g.rztadr, g.azt_length);
}

// Takes the geometry from the header and fills in defaults for what the header does not give, such
// as the valve angles. The four cylinders are provisional: finish_header replaces them with the
// largest number found in the channel names, if there is one.
void fill_engine(FileData& file, const IFileAPB& apb) {
  EngineData& e = file.engine;
  Copy_Bounded_Text(e.name, sizeof e.name, legacy_text(apb.engine_name).c_str());
  e.type = apb.engine_type == 0   ? ENGINE_DIRECT_INJECTION_DIESEL
           : apb.engine_type == 2 ? ENGINE_DIRECT_INJECTION_SPARK_IGNITION
                                  : ENGINE_SPARK_IGNITION;
  // A stored 0 means four strokes; any other value gives two. Later code relies on getting 2 or 4.
  e.number_of_strokes = apb.number_of_strokes == 0 ? 4 : 2;
  // Unit 1 is inches and lengths are kept in millimetres: a bore of 3.5 becomes 88.9. The
  // compression ratio has no unit and is not scaled.
  const double unit = apb.geometric_unit == 1 ? 25.4 : 1.0;
  e.bore = static_cast<float>(apb.bore * unit);
  e.stroke = static_cast<float>(apb.stroke * unit);
  e.conrod_length = static_cast<float>(apb.conrod_length * unit);
  e.compression_ratio = static_cast<float>(apb.compression_ratio);
  std::fill(std::begin(e.pin_offset), std::end(e.pin_offset), 0.0f);
  // The zeros are a starting point: configure_channel raises each TDC offset to the largest one
  // among the cylinder's channels.
  std::fill(std::begin(e.cylinder_tdc_offset), std::end(e.cylinder_tdc_offset), 0.0f);
  e.number_of_cylinders = 4;
  const bool four = e.number_of_strokes == 4;
  e.ivo_ca = four ? 350.0f : 135.0f;
  e.ivc_ca = four ? -140.0f : -135.0f;
  e.evo_ca = four ? 140.0f : 120.0f;
  e.evc_ca = four ? -355.0f : -120.0f;
  e.tdc_error = 0.0f;
  e.piston_factor = 1.2f;
  e.firing_order = 0;
}

// Each kind answers to its own flag bit. A group of unknown kind is not loaded whatever the flags
// say.
bool wanted(uint32_t kind, uint32_t flags) {
  switch (kind) {
    case kGroupCrankAngle: return flags & kInputCrankAngle;
    case kGroupTime: return flags & kInputTime;
    case kGroupResults: return flags & kInputResults;
    case kGroupAsyncUtc: return flags & kInputAsyncUtc;
    default: return false;
  }
}

// Working data of one header load. The references point into the FileData, its records and the
// open reader, all of which must outlive it.
struct HeaderState {
  FileData& file;
  IFileReader& reader;
  const IFileAPB& apb;
  std::vector<IFileGroup>& groups;
  IFileDamage& damage;
  // Raised by channel_name_to_number as names are read; 0 means that no name carried a usable
  // number.
  uint32_t largest_cylinder = 0;
  // Numbers the channels without a name: UNK_0, UNK_1 and so on across all groups.
  uint32_t unnamed = 0;
  // A running sum over all crank-angle channels, so that many modest channels are held to the
  // memory budget together.
  uint64_t lookup_bytes = 0;
  // The extension block, read before the channels are configured: a channel's cylinder
  // comes from its long name, as its short name ("PLINE_L~1") may not carry it.
  IFileExtensions extensions{};
  std::vector<IFileFileParameter> object_parameters{};
};

// A position of 0 means the file has no extensions. One at or past the end is not read, and
// finish_header records it as damage.
bool has_extensions(const HeaderState& s) { return s.apb.pExtensions != 0 && s.apb.pExtensions < s.reader.file_size(); }

// Parameters read from objects join after the header's slots and lose to them by index.
void read_extension_block(HeaderState& s, const std::vector<IFileFileParameter>& slot_parameters) {
  if (!has_extensions(s)) return;
  // The objects are read against a copy of the slot parameters, so the caller's list stays as it
  // is until the long names have been applied to it.
  std::vector<IFileFileParameter> all = slot_parameters;
  IFileExtensionReport report;
  Read_IFile_Extensions(s.reader, s.apb.pExtensions, s.extensions, all, &report);
  s.damage.extensions_incomplete = !report.whole;
  s.damage.stated_end = std::max(s.damage.stated_end, report.stated_end);
  // Keeps what the read added behind the slots: with 5 slots and 8 entries afterwards, the last 3.
  // This depends on new entries being appended at the end.
  s.object_parameters.assign(all.begin() + static_cast<std::ptrdiff_t>(slot_parameters.size()), all.end());
}

// The name a channel will carry once the long names are applied.
const char* final_name(const HeaderState& s, const char* name) {
  // Returns either a pointer into the extension records or the name passed in, so the result lives
  // no longer than those two. The first matching record decides.
  for (const IFileLongName& n : s.extensions.long_names)
    if (n.short_name == name) return n.long_name.c_str();
  return name;
}

// Takes a loaded crank-angle group's resolution, or lowers the time resolution.
void apply_group_resolution(FileData& file, const IFileGroup& group, uint32_t& crank_resolution) {
  // For a crank-angle group this is a step in degrees, for a time group in milliseconds.
  const double dltphi = group.dgb.dltphi;
  if (group.kind == kGroupCrankAngle) {
    if (!(dltphi > 0)) {
      logmessage(LOG_ERROR, "I-File resolution is zero\n");
      return;
    }
    // The small addition protects the truncation below: a step of 0.1 should give 3600, but the
    // quotient may come out a hair under it and would be cut to 3599.
    const double resolution = 360.0 / dltphi + 0.001;
    // Written as a negated range so that a NaN is refused too. A refused step leaves the
    // resolution of the groups before it in force.
    if (!(resolution >= 1.0 && resolution <= kMaxCrankResolution)) {
      logmessage(LOG_ERROR, "I-File resolution %g is not usable\n", dltphi);
      return;
    }
    // Each usable crank-angle group overwrites the value, so the last one decides.
    crank_resolution = static_cast<uint32_t>(resolution);
    if (crank_resolution != kDefaultCrankResolution)
      logmessage(LOG_NOTICE, "Minimum resolution (%u) is not default (%u) pulses per rev!\n", crank_resolution,
                 kDefaultCrankResolution);
  } else if (group.kind == kGroupTime && dltphi > kSmallestStep && file.time_resolution > dltphi) {
    // Moves downwards only: the finest step among the time groups wins, beginning from the value
    // load_header sets. Coarser groups are then expressed as multiples of it.
    file.time_resolution = dltphi;
    logmessage(LOG_DEBUG, "Time resolution adjusted to dltzei %g ms\n", dltphi);
  }
}

// Reads the channel directory, the measurement tables and the optional timing arrays. False makes
// the whole header load fail, as later steps index these tables without checking their sizes
// again.
bool load_group_tables(HeaderState& s, IFileGroup& group) {
  const IFileDGB& g = group.dgb;
  // Must come before the casts below, where a negative count would turn into a huge unsigned one.
  if (g.number_of_channels < 0 || g.abscissa_tables < 0) {
    logmessage(LOG_WARNING, "IFile data group has an invalid channel or table count (%d, %d)\n", g.number_of_channels,
               g.abscissa_tables);
    return false;
  }
  logmessage(LOG_NOTICE, "Loading DI...");
  if (!read_table(s.reader, g.diradr, static_cast<uint64_t>(g.number_of_channels), group.di, Swap_DI,
                  "IFile ptr_DI points outside size of file\n",
                  "Could not set file position to start of data (diradr)\n"))
    return false;
  for (IFileDIEntry& entry : group.di) {
    // Ends the text within the field, giving up its last byte, so the names hold at most nine
    // characters.
    entry.name[sizeof entry.name - 1] = '\0';
    entry.units[sizeof entry.units - 1] = '\0';
    entry.reserved_1[sizeof entry.reserved_1 - 1] = '\0';
  }
  logmessage(LOG_NOTICE, "Loading MT...");
  // One row of tables per channel: table t of channel e is at e x abscissa_tables + t. Two 16-bit
  // counts cannot overflow the 64-bit product.
  const uint64_t tables = static_cast<uint64_t>(g.abscissa_tables) * static_cast<uint64_t>(g.number_of_channels);
  if (!read_table(s.reader, g.mpladr, tables, group.mt, Swap_MT, "IFile mpladr points outside size of file\n",
                  "Could not set file position to start of data (mpladr)\n"))
    return false;
  // An address of 0 means the group has no time stamps; the vector stays empty and that is no
  // error.
  if (g.aztadr != 0) {
    logmessage(LOG_NOTICE, "Loading AZT...");
    const bool bad = g.aztadr < sizeof(IFileAPB) || g.azt_length < 0;
    // The length is in bytes and each stamp takes four, hence the division. When the address is
    // already known to be bad, read_table is not called and the message is given below instead, so
    // it appears once either way.
    if (bad || !read_table(s.reader, g.aztadr, static_cast<uint64_t>(g.azt_length) / 4, group.azt, swap_words,
                           "IFile aztadr points outside size of file\n",
                           "Could not set file position to start of data (aztadr)\n")) {
      if (bad) logmessage(LOG_WARNING, "IFile aztadr points outside size of file\n");
      return false;
    }
  }
  if (g.rztadr != 0) {
    logmessage(LOG_NOTICE, "Loading RZT...");
    const bool bad = g.rztadr < sizeof(IFileAPB);
    // One 16-bit duration for each cycle of the group.
    if (bad || !read_table(s.reader, g.rztadr, g.number_of_cycles, group.rzt, swap_halfwords,
                           "IFile rztadr points outside size of file\n",
                           "Could not set file position to start of data (rztadr)\n")) {
      if (bad) logmessage(LOG_WARNING, "IFile rztadr points outside size of file\n");
      return false;
    }
  }
  return true;
}

// ---- Channel configuration ----

float pin_offset_for(const IFileAPB& apb, int16_t desori, const char* name, uint32_t index, uint32_t cylinder,
                     bool& change) {
  // The header lengths may be in inches. A desori of -2 with desaxi_2 = 0.02 inch gives -0.508 mm:
  // the number picks the bank's offset and the sign its direction.
  const double unit = apb.geometric_unit == 1 ? 25.4 : 1.0;
  change = true;
  switch (desori) {
    case 1: return static_cast<float>(apb.desaxi_1 * unit);
    case 2: return static_cast<float>(apb.desaxi_2 * unit);
    case -1: return static_cast<float>(-apb.desaxi_1 * unit);
    case -2: return static_cast<float>(-apb.desaxi_2 * unit);
    // Tells the caller to leave the cylinder's offset alone, so a channel without the information
    // does not wipe out what another channel gave.
    case 0: change = false; return 0.0f;
    default:
      logmessage(LOG_DEBUG, "desori value (%i) invalid for channel %u (cylinder %u).  Using desaxi pin offset.\n",
                 desori, index, cylinder);
      (void)name;
      return static_cast<float>(apb.desaxi_1 * unit);
  }
}

void set_offset_defaults(OffsetConfig& o, const IFileDGB& g) {
  // Start from the library's defaults, then override; calling it later would undo the settings
  // below.
  Initialise_Offset_Config(&o);
  o.type = OFFSET_NONE;
  o.channel[0] = '\0';
  o.window_size = 5;
  o.fixed_value = 0.0f;
  // Copies: the packed fields are not aligned for the references std::min takes.
  const double first = g.angle_1, second = g.angle_2, exponent = g.polytropic_exponent;
  // Sorting the two angles ensures that the window starts no later than it ends, whichever way
  // round the file has them.
  o.start_window = static_cast<float>(std::min(first, second));
  o.finish_window = static_cast<float>(std::max(first, second));
  // A NaN is not equal to itself and becomes 1.0. Other values are held to 1 to 2: a stored 0
  // gives 1.0, while 1.32 stays as it is.
  o.polytropic_value = exponent == exponent ? static_cast<float>(std::clamp(exponent, 1.0, 2.0)) : 1.0f;
  o.truncate = 0;
}

// A time step in units of 1e-8 ms, as the ratio check counts it; false for one that is not
// a finite count 64 bits hold (a corrupt group's step).
bool step_units(double milliseconds, uint64_t* units) {
  const double scaled = milliseconds * 1e8;
  // The upper bound is 2^64, the first value the conversion cannot hold; NaN and negative steps
  // fail the first comparison. A step of 0.5 ms gives 50000000.
  if (!(scaled >= 0.0 && scaled < 18446744073709551616.0)) return false;
  *units = static_cast<uint64_t>(scaled);
  return true;
}

// The measurement tables of one channel as abscissa blocks. False on a block that cannot
// be represented (the file is corrupt).
bool set_blocks(HeaderState& s, const IFileGroup& group, uint32_t entry, ChannelData& c) {
  const IFileDGB& g = group.dgb;
  const uint32_t tables = static_cast<uint32_t>(g.abscissa_tables);
  // Blocks are collected in fixed arrays first, so the channel gets heap memory only once every
  // table has passed its checks.
  uint32_t start[kMaxMeasurementBlocks], resolution[kMaxMeasurementBlocks], samples[kMaxMeasurementBlocks];
  uint32_t count = 0;
  uint64_t total = 0;
  // Time blocks count in steps of the file's time resolution: the group's step must be a
  // whole number of them.
  uint64_t ratio = 1;
  if (group.kind == kGroupTime) {
    const double exact = g.dltphi / s.file.time_resolution;
    const double whole = std::round(exact);
    // The tolerance is relative, so it suits small and large ratios alike. A step of 0.01 ms
    // against 0.00001 ms gives 1000 and passes; a ratio of 2.5 is refused, as its samples would
    // fall between the steps.
    if (!(whole >= 1.0 && whole <= 4294967295.0) || std::fabs(exact - whole) > kRatioTolerance * exact) {
      logmessage(LOG_WARNING, "Time group step %g ms is not a whole multiple of the time resolution %g ms\n", g.dltphi,
                 s.file.time_resolution);
      return false;
    }
    ratio = static_cast<uint64_t>(whole);
  }
  for (uint32_t t = 0; t < tables; ++t) {
    const IFileMTEntry& mt = group.mt[uint64_t{entry} * tables + t];
    // Tables not in use are left out and are no error, so block numbers can differ from table
    // numbers.
    if (mt.samples < 1 || mt.resolution < 1 || mt.in_use < 1) continue;
    if (count == kMaxMeasurementBlocks) {
      logmessage(LOG_WARNING, "%s: more than %u measurement tables; the rest are ignored\n", c.name,
                 kMaxMeasurementBlocks);
      break;
    }
    uint64_t first = 0, step = 0;
    switch (group.kind) {
      case kGroupCrankAngle:
        // Tested in degrees times samples before the conversions below, whose integer results
        // could not hold a wild angle.
        if (!within_theta_range(s.file, mt.start * g.dltphi) || !within_theta_range(s.file, mt.resolution * g.dltphi)) {
          // An impossible value on purpose: it leaves the switch and is caught by the range test
          // that all kinds share.
          first = step = UINT64_MAX;
          break;
        }
        first = static_cast<uint64_t>(Theta_To_Sample(&s.file, static_cast<float>(mt.start * g.dltphi)));
        step = Degrees_To_Samples(&s.file, static_cast<float>(mt.resolution * g.dltphi));
        break;
      case kGroupTime:
        // A negative start counts as 0. With a ratio of 1000, start 5 and resolution 2 become 5000
        // and 2000 steps of the file's time resolution.
        first = mt.start > 0 ? ratio * static_cast<uint64_t>(mt.start) : 0;
        step = ratio * static_cast<uint64_t>(mt.resolution);
        break;
      default:
        first = mt.start > 0 ? static_cast<uint64_t>(mt.start) : 0;
        step = static_cast<uint64_t>(mt.resolution);
        break;
    }
    // Summed in 64 bits and tested for each table, before it is narrowed to samples_per_cycle.
    total += static_cast<uint64_t>(mt.samples);
    if (first > UINT32_MAX || step > UINT32_MAX || total > UINT32_MAX) {
      logmessage(LOG_WARNING, "%s: measurement table %u is out of range\n", c.name, t);
      return false;
    }
    start[count] = static_cast<uint32_t>(first);
    resolution[count] = static_cast<uint32_t>(step);
    samples[count] = static_cast<uint32_t>(mt.samples);
    logmessage(LOG_DEBUG, "| %3u | %10d | %10d | %10d | %10u |\n", t, mt.start, mt.samples, mt.resolution,
               mt.data_start);
    ++count;
  }
  // A channel without tables is kept with no blocks. For a crank-angle channel
  // blocks_fit_theta_table then fails, and its abscissa becomes unknown.
  if (count == 0) {
    logmessage(LOG_DEBUG, "|       No measurement tables identified       |\n");
    return true;
  }
  Abscissa& a = c.abscissa;
  // The arrays are put on the channel before the check, so if one allocation fails the others
  // still belong to the channel.
  a.samples = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
  a.start = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
  a.resolution = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
  if (!a.samples || !a.start || !a.resolution) return no_memory();
  std::copy_n(samples, count, a.samples);
  std::copy_n(start, count, a.start);
  std::copy_n(resolution, count, a.resolution);
  // Set once all three arrays are filled, so the count does not promise blocks that are not there.
  a.number_of_blocks = count;
  // The values of all blocks together: two tables of 100 and 720 samples make 820 per cycle.
  c.samples_per_cycle = static_cast<uint32_t>(total);
  return true;
}

// Applies the same test of usability as set_blocks, so the data start it leads to belongs to the
// channel's first block. The pointer goes into the group's table; null means no table is usable.
const IFileMTEntry* first_usable_table(const IFileGroup& group, uint32_t entry) {
  const uint32_t tables = static_cast<uint32_t>(std::max<int16_t>(group.dgb.abscissa_tables, 0));
  for (uint32_t t = 0; t < tables; ++t) {
    const IFileMTEntry& mt = group.mt[uint64_t{entry} * tables + t];
    if (mt.samples > 0 && mt.in_use > 0 && mt.resolution > 0) return &mt;
  }
  return nullptr;
}

// Opening a file only checks that a crank-angle channel's blocks fit the theta table as
// its lookups need; the lookups and cylinder-volume tables, which cost far more than
// reading the file's structure, are built when the channel is loaded.
uint64_t block_end(const Abscissa& a, uint32_t b) { return uint64_t{a.samples[b]} * a.resolution[b] + a.start[b]; }
// With start 100, resolution 10 and 5 samples the last index is 140, while block_end gives 150,
// one step further.
uint64_t last_sample_index(const Abscissa& a, uint32_t b) {
  return (a.samples[b] ? a.samples[b] - 1ull : 0ull) * a.resolution[b] + a.start[b];
}

bool blocks_fit_theta_table(const FileData& file, const Abscissa& a) {
  const uint32_t strokes = file.engine.number_of_strokes;
  if (a.number_of_blocks == 0 || a.number_of_blocks > kMaxMeasurementBlocks || (strokes != 2 && strokes != 4) ||
      file.samples_per_cycle == 0)
    return false;
  // The theta table covers two cycles: 14400 entries at 7200 samples per cycle.
  const uint64_t span = 2ull * file.samples_per_cycle;
  for (uint32_t b = 0; b < a.number_of_blocks; ++b) {
    // The last sample must have an entry in the table, while the end of the block may reach to
    // four times the span. An empty block is refused, so the later arithmetic can count on at
    // least one sample.
    if (a.samples[b] == 0 || block_end(a, b) > 4 * span || last_sample_index(a, b) >= span) return false;
    // Blocks must follow one another without overlap; sample_angle_at walks them in that order.
    if (b + 1 < a.number_of_blocks && last_sample_index(a, b) >= a.start[b + 1]) return false;
  }
  return true;
}

// The crank angle of the channel's sample at or before `angle` (the first sample before
// the channel starts, the last beyond its end), as the lookups give it.
float sample_angle_at(const FileData& file, const Abscissa& a, float angle) {
  // Needs at least one block. configure_channels sees to that: it skips channels whose abscissa
  // was set to unknown because the blocks did not fit.
  const uint64_t end = block_end(a, a.number_of_blocks - 1);
  const uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(Theta_To_Sample(&file, angle)), end - 1);
  uint64_t index = a.start[0];
  // For a block with start 100, resolution 10 and 5 samples, position 127 gives (127 - 100) / 10 =
  // 2 and so index 120. A position in the gap after a block stays on that block's last sample, and
  // one before the first block keeps index 100.
  for (uint32_t b = 0; b < a.number_of_blocks && a.start[b] <= k; ++b)
    index = a.start[b] + std::min<uint64_t>((k - a.start[b]) / a.resolution[b], a.samples[b] - 1ull) * a.resolution[b];
  // Index 0 lies 180 degrees per stroke before zero, which is -720 for four strokes. At 10 samples
  // per degree, index 7200 is therefore 0 degrees.
  const float cycle_start = 180.0f * static_cast<float>(file.engine.number_of_strokes);
  return static_cast<float>(index) / file.samples_per_degree - cycle_start;
}

// Fills one channel from its directory entry. False ends the whole load and is kept for tables out
// of range, memory that cannot be had and excessive demands. A channel whose blocks merely miss
// the theta table stays in the list with an unknown abscissa.
bool configure_channel(HeaderState& s, uint32_t group_index, uint32_t entry, uint32_t index) {
  const IFileGroup& group = s.groups[group_index];
  const IFileDGB& g = group.dgb;
  const IFileDIEntry& di = group.di[entry];
  ChannelData& c = s.file.channels[index];
  Initialise_Channel(&c);

  std::string name = legacy_text(di.name);
  if (name.empty()) name = "UNK_" + std::to_string(s.unnamed++);
  Copy_Bounded_Text(c.name, sizeof c.name, name.c_str());
  Copy_Bounded_Text(c.short_name, sizeof c.short_name, c.name);
  Copy_Bounded_Text(c.units, sizeof c.units, legacy_text(di.units).c_str());
  Copy_Bounded_Text(c.abscissa.units, sizeof c.abscissa.units, legacy_text(g.absein).c_str());
  // Offset and slope stay in double precision and are applied on loading, as stored value x slope
  // + offset.
  c.offset = di.offset;
  c.slope = di.slope;
  c.scale_factor = 1.0f;
  // The file counts the offset in steps of the group: 3600 steps of 0.1 degrees are 360 degrees.
  c.tdc_offset = static_cast<float>(di.tdc_offset * g.dltphi);
  c.min = di.minimum;
  c.max = di.maximum;

  // Only the cylinder is taken from the long name here. The channel keeps its short name until
  // finish_header, so that the offset references, which are short names, can still be matched.
  c.cylinder = channel_name_to_number(final_name(s, c.name), &s.largest_cylinder);
  logmessage(LOG_DEBUG, "%s tdc_offset: %f\n", c.name, c.tdc_offset);
  EngineData& engine = s.file.engine;
  // The number is at least 1, whatever the name holds, so subtracting 1 cannot wrap round.
  float& cylinder_offset = engine.cylinder_tdc_offset[c.cylinder - 1];
  cylinder_offset = std::max(cylinder_offset, c.tdc_offset);
  logmessage(LOG_DEBUG, "desori value (%i) for channel %s (%u) (cylinder %u)\n", di.desori, c.name, index, c.cylinder);
  bool change = false;
  const float pin = pin_offset_for(s.apb, di.desori, c.name, index, c.cylinder, change);
  // The last channel of a cylinder with a desori other than 0 decides its pin offset.
  if (change) engine.pin_offset[c.cylinder - 1] = pin;

  c.abscissa.type = group.kind;
  c.type = IFile_Channel_Type(di.kind_code, group.kind, c.name);
  // The last crank-angle group with stamps or durations supplies the timing that read_cycle_timing
  // hands out. The group must hold a channel for this line to be reached.
  if (group.kind == kGroupCrankAngle && (!group.azt.empty() || !group.rzt.empty())) s.file.timing_group = group_index;

  c.scale_factor = pressure_scale(c.units);
  // Cylinder pressure is converted to bar for good by scaling slope and offset, after which the
  // factor must return to 1 or it would count twice. In kPa, slope 2 and offset 100 become 0.02
  // and 1. Other channels keep their units and carry the factor.
  if (c.type == CHANNEL_CYLPR && c.scale_factor != 1.0f) {
    c.offset *= c.scale_factor;
    c.slope *= c.scale_factor;
    c.scale_factor = 1.0f;
    Copy_Bounded_Text(c.units, sizeof c.units, "bar");
  }
  // Comes after cylinder and type, which make up the text.
  set_description(c);
  set_offset_defaults(c.offset_config, g);

  logmessage(LOG_DEBUG, "|        Channel %3u Measurement Tables        |\n", index);
  if (!set_blocks(s, group, entry, c)) return false;

  if (group.kind == kGroupTime) {
    uint64_t r = 0, l = 0;
    const bool counted = step_units(g.dltzei, &r) && step_units(s.file.time_resolution, &l);
    // Reports only; the channel is kept. In units of 1e-8 ms, 0.01 ms against 0.00001 ms is
    // 1000000 to 1000, which leaves no remainder. The zero tests come first because the remainder
    // needs a divisor.
    if (!counted || l == 0 || r / l == 0 || r % l != 0)
      logmessage(LOG_WARNING, "Time based ratio check failed: %u %u %g %g\n", static_cast<unsigned>(l ? r / l : 0),
                 static_cast<unsigned>(l ? r % l : 0), g.dltzei, s.file.time_resolution);
  }
  const IFileMTEntry* first = first_usable_table(group, entry);
  const uint64_t data_start = first ? first->data_start : 0;
  // Just a notice here, since the structure is still useful; check_stored_range refuses the
  // channel when its values are asked for.
  if (data_start < kFirstDataPosition || data_start > s.reader.file_size())
    logmessage(LOG_NOTICE, "Data start position points outside size of file\n");

  if (group.kind == kGroupCrankAngle) {
    // Lookups span at least the theta table; a corrupt file must not ask for more than
    // its size can justify.
    s.lookup_bytes += (2ull * s.file.samples_per_cycle + c.samples_per_cycle) * 16;
    if (s.lookup_bytes > memory_budget(s.reader.file_size())) {
      logmessage(LOG_WARNING, "AVL I-File channels need more memory than the file's size can justify\n");
      return false;
    }
    if (!blocks_fit_theta_table(s.file, c.abscissa)) {
      logmessage(LOG_WARNING, "load_ifile_header: Could not calculate theta lookups (%s)\n", c.name);
      // An unknown abscissa keeps the channel out of the offset and combustion setup, and
      // load_channel does not mark it as loaded.
      c.abscissa.type = ABSCISSA_UNKNOWN;
    }
  }
  return true;
}

// A window of w degrees either side of the channel sample nearest to nulwrt.
void window_around(const FileData& file, uint32_t index, double nulwrt, double w, OffsetConfig& o) {
  // An angle out of range is replaced by 0 before the conversion to a sample index. With a sample
  // at -180 degrees and a width of 4 the window runs from -184 to -176.
  const float angle = within_theta_range(file, nulwrt) ? static_cast<float>(nulwrt) : 0.0f;
  const float theta = sample_angle_at(file, file.channels[index].abscissa, angle);
  o.start_window = static_cast<float>(theta - w);
  o.finish_window = static_cast<float>(theta + w);
}

// Turns the file's correction code into an offset method. All channels must be configured first,
// as the code may refer to one further down the list. Codes that use a reference channel only
// choose name and window width here; the shared part below does the rest.
void configure_offset(FileData& file, const IFileGroup& group, const IFileDIEntry& di, uint32_t index) {
  ChannelData& c = file.channels[index];
  OffsetConfig& o = c.offset_config;
  const IFileDGB& g = group.dgb;
  const int code = di.offset_code;
  const char* reference = nullptr;
  int window = 0;
  if (code == 0 || code == -1) {
    o.type = OFFSET_NONE;
    o.channel[0] = '\0';
  } else if (code == 1) {
    o.type = OFFSET_MEAN;
    o.fixed_value = static_cast<float>(di.refwrt);
    // The window lies in the channel's own signal, 4 degrees to each side of the angle in nulwrt.
    window_around(file, index, di.nulwrt, 4.0, o);
  } else if (code == 2) {
    o.type = OFFSET_POLYTROPIC_2PT;
    o.channel[0] = '\0';
    // The window size is limited at both ends: 12 stays 12, 150 falls back to 5, and -3 becomes 0.
    o.window_size = g.intake_window > 100 ? 5u : static_cast<uint32_t>(std::max<int16_t>(g.intake_window, 0));
  } else if (code == 3) {
    o.type = OFFSET_FIXED;
    o.fixed_value = static_cast<float>(di.refwrt);
  } else if (code == 4 || code == 7 || (code >= 256 && code <= 271)) {
    reference = g.zero_level_channel;
    window = g.zero_level_window;
  } else if (code == 5) {
    reference = g.intake_channel;
    window = g.intake_window;
  } else if (code == 6) {
    reference = g.exhaust_channel;
    window = g.exhaust_window;
  } else if (code >= 512 && code <= 527) {
    reference = g.second_reference_channel;
    window = g.second_reference_window;
  } else {
    o.type = OFFSET_NONE;
    o.channel[0] = '\0';
    logmessage(LOG_WARNING, "Channel %u has unknown offset correction type (%d)\n", index, code);
  }
  if (reference) {
    // The pointer has lost the size of its array, so the width of the name field is given here.
    const std::string name = legacy_text(reference, 10);
    // A reference counts only if a crank-angle channel of that name was loaded. Without one the
    // correction is switched off, as there would be nothing to compare with.
    if (Find_Channel_By_Name(&file, name.c_str(), ABSCISSA_CRANKANGLE, nullptr) == 1) {
      o.type = OFFSET_WINDOW_ABSOLUTE;
      Copy_Bounded_Text(o.channel, sizeof o.channel, name.c_str());
      window_around(file, index, di.nulwrt, window, o);
    } else {
      logmessage(LOG_DEBUG, "Can't use offset channel '%s' as it doesn't exist\n", name.c_str());
      o.type = OFFSET_NONE;
      o.channel[0] = '\0';
    }
  }
  if (o.type != OFFSET_NONE)
    logmessage(LOG_DEBUG, "%s: offset correction %u (%s) %f to %f\n", c.name, o.type, o.channel, o.start_window,
               o.finish_window);
}

bool is_soc_source(uint32_t type) { return type == CHANNEL_NEEDLELIFT || type == CHANNEL_IGNANG; }

// Chooses the start-of-combustion source for a crank-angle channel. Pressure channels look for
// another channel to follow, and the sensor types listed use their own signal. Other types return
// early and keep the settings from Initialise_Channel.
void configure_soc(FileData& file, uint32_t index) {
  ChannelData& c = file.channels[index];
  SOCConfig& soc = c.soc_config;
  switch (c.type) {
    case CHANNEL_CYLPR: {
      const ChannelData* source = nullptr;
      // The first pass wants a source on the same cylinder and the second takes any. So with one
      // ignition channel on cylinder 1, the pressure channel of cylinder 3 still gets it.
      for (uint32_t pass = 0; pass < 2 && !source; ++pass)
        for (uint32_t i = 0; i < file.number_of_channels && !source; ++i) {
          const ChannelData& other = file.channels[i];
          if (is_soc_source(other.type) && (pass == 1 || other.cylinder == c.cylinder)) source = &other;
        }
      if (!source) {
        logmessage(LOG_DEBUG, "Failed to find a SOC channel for channel %s\n", c.name);
        return;
      }
      soc.type = SOC_CYC_CHANNEL;
      Copy_Bounded_Text(soc.channel, sizeof soc.channel, source->name);
      logmessage(LOG_NOTICE, "Set cylinder pressure channel %s start of combustion to use channel %s\n", c.name,
                 source->name);
      return;
    }
    case CHANNEL_NEEDLELIFT: soc.type = SOC_CA_CHANNEL_RISE; break;
    case CHANNEL_LOWT:
    case CHANNEL_HIGHT:
    case CHANNEL_SPKPRICURR:
    case CHANNEL_SPKSECCURR:
    case CHANNEL_IGNANG:
    case CHANNEL_INJECTOR:
    case CHANNEL_INJECTOR_CURR: soc.type = SOC_DIGITAL_FALLING_EDGE; break;
    default: return;
  }
  // Reached by the types that watch themselves, so the channel is named as its own source.
  Copy_Bounded_Text(soc.channel, sizeof soc.channel, c.name);
  logmessage(LOG_DEBUG, "%s: start of combustion %u (%s)\n", c.name, soc.type, soc.channel);
}

// Stored results that were written as cylinder-pressure channels.
struct ResultPattern {
  const char* prefix;
  const char* units;
};
// Prefix and units must both match. A name such as "PCYL_DER_1" starts like a pressure channel and
// is typed as one at first; its units "bar/deg" give it away as a stored result.
constexpr ResultPattern kStoredResults[] = {
    {"CDM_0", "None"}, {"I_", "J"},       {"PCYL_DER_", "bar/deg"}, {"PCYL_DE_", "bar/deg"}, {"PCYL_DER_", "bar_p_Grd"},
    {"PVn_", "bar"},   {"Q_", "J_p_Grd"}, {"SPEED_CA_0", "rpm"},    {"TRIG_0", "None"}};

// Runs after the extensions, so it sees the final names and types. Only crank-angle channels typed
// as cylinder pressure are looked at.
void mark_stored_results(FileData& file) {
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    ChannelData& c = file.channels[i];
    if (c.abscissa.type != ABSCISSA_CRANKANGLE || c.type != CHANNEL_CYLPR) continue;
    for (const ResultPattern& p : kStoredResults) {
      if (starts_with_ignoring_case(c.name, p.prefix) && equal_ignoring_case(c.units, p.units)) {
        c.type = CHANNEL_RESULTS;
        // The text names the type, so it is built again.
        set_description(c);
        break;
      }
    }
  }
}

// ---- Extension records ----

Parameter* new_file_parameter(const IFileFileParameter& p) {
  // calloc leaves the link to the next node null, which ends the list properly once the node is
  // appended.
  auto* node = static_cast<Parameter*>(std::calloc(1, sizeof(Parameter)));
  auto* value = static_cast<double*>(std::malloc(sizeof(double)));
  if (!node || !value) {
    // Either allocation may have succeeded; freeing null is harmless, so both go. On success the
    // caller owns node and value.
    std::free(node);
    std::free(value);
    return nullptr;
  }
  node->id = static_cast<uint32_t>(p.index);
  Copy_Bounded_Text(node->name, sizeof node->name, p.name.c_str());
  Copy_Bounded_Text(node->short_name, sizeof node->short_name, p.short_name.c_str());
  Copy_Bounded_Text(node->matlab_name, sizeof node->matlab_name, p.name.c_str());
  Copy_Bounded_Text(node->units, sizeof node->units, p.units.c_str());
  Copy_Bounded_Text(node->description, sizeof node->description, p.description.c_str());
  node->value_type = VALUE_DOUBLE;
  *value = p.value;
  node->value = value;
  node->count = 1;
  return node;
}

bool store_file_parameters(FileData& file, const std::vector<IFileFileParameter>& parameters) {
  // Points at the link to fill rather than at a node, so an empty list needs no case of its own.
  // The nodes keep the order of the vector.
  Parameter** tail = &file.parameters;
  while (*tail) tail = &(*tail)->next;
  for (const IFileFileParameter& p : parameters) {
    Parameter* node = new_file_parameter(p);
    // Parameters linked before the failure stay in the file's list and belong to it.
    if (!node) return no_memory();
    *tail = node;
    tail = &node->next;
  }
  return true;
}

// Long names rename channels, and the header's parameter slots, before any other object
// is applied, so that later objects find them under their long names.
void apply_long_names(FileData& file, const IFileExtensions& ext, std::vector<IFileFileParameter>& slot_parameters) {
  for (const IFileLongName& n : ext.long_names) {
    for (uint32_t i = 0; i < file.number_of_channels; ++i) {
      // The loop goes on after a match, so each channel with that short name is renamed, not just
      // the first.
      if (std::strncmp(file.channels[i].name, n.short_name.c_str(), kChannelNameSize) != 0) continue;
      logmessage(LOG_DEBUG, "Renaming channel '%s' as '%s'\n", file.channels[i].name, n.long_name.c_str());
      Rename_Channel(&file, i, n.long_name.c_str());
    }
    for (IFileFileParameter& p : slot_parameters) {
      if (p.name != n.short_name) continue;
      logmessage(LOG_DEBUG, "Renaming parameter '%s' as '%s'\n", p.name.c_str(), n.long_name.c_str());
      // The old name is kept as the short name, cut to nine characters, before it is overwritten
      // on the next line.
      p.short_name = p.name.substr(0, 9);
      p.name = n.long_name;
    }
  }
}

void apply_channel_value(FileData& file, const IFileChannelValue& v) {
  uint32_t index = 0;
  // A value for a channel that was not loaded is skipped without a message, as its group may
  // simply not have been asked for. The kind narrows the search to channels of one abscissa.
  if (Find_Channel_By_Name(&file, v.channel.c_str(), v.kind, &index) != 1) return;
  ChannelData& c = file.channels[index];
  switch (v.object_type) {
    case kObjectChannelType:
      // The type from the object overrides the one guessed from code or name, but only where
      // IFile_Channel_Type_Applies accepts the combination.
      if (IFile_Channel_Type_Applies(v.integer, c.type, c.abscissa.type)) {
        const ChannelTypeDefinition* d = Get_Channel_Type_Definition(static_cast<uint32_t>(v.integer));
        logmessage(LOG_NOTICE, "Changing channel %s type to \"%s\"\n", c.name, d ? d->description : "");
        c.type = static_cast<uint32_t>(v.integer);
      }
      break;
    case kObjectInteger: Add_Channel_Parameter(&c, v.key.c_str(), "", "", VALUE_INT32, &v.integer); break;
    case kObjectSOCFixedValue:
      // The last comparison is made in float, the precision that is stored, so a value already in
      // place causes no notice.
      if (c.abscissa.type == ABSCISSA_CRANKANGLE &&
          IFile_SOC_Fixed_Value_Applies(v.number, file.engine.number_of_strokes) &&
          c.soc_config.fixed_value != static_cast<float>(v.number)) {
        logmessage(LOG_NOTICE, "Changing channel %s SOC fixed value to \"%f\"\n", c.name, v.number);
        c.soc_config.fixed_value = static_cast<float>(v.number);
      }
      break;
    case kObjectDouble:
    case kObjectDouble7:
    case kObjectDouble8: Add_Channel_Parameter(&c, v.key.c_str(), "", "", VALUE_DOUBLE, &v.number); break;
    case kObjectText:
    case kObjectAnalysisType:
      // A label starting with these 11 letters also sets the visible description. Plain text is
      // kept as a parameter as well, while an analysis type is at most logged.
      if (v.label.compare(0, 11, "Description") == 0) {
        Copy_Bounded_Text(c.description, sizeof c.description, v.text.c_str());
        logmessage(LOG_DEBUG, "Set channel %s description to %s\n", c.name, c.description);
      }
      if (v.object_type == kObjectAnalysisType) {
        if (c.type == CHANNEL_UNKNOWN || c.type == CHANNEL_RESULTS)
          logmessage(LOG_DEBUG, "Channel %s is analysis type \"%s\"\n", c.name, v.text.c_str());
      } else {
        Add_Channel_Parameter(&c, v.key.c_str(), "", "", VALUE_TEXT, v.text.c_str());
      }
      break;
    default: break;
  }
}

bool apply_parameter_file(FileData& file, const IFileEmbeddedFile& embedded) {
  // At least one byte is requested, since malloc may return null for 0 and an empty file would
  // then look like a failure.
  char* bytes = static_cast<char*>(std::malloc(std::max<std::size_t>(embedded.bytes.size(), 1)));
  if (!bytes) return no_memory();
  std::memcpy(bytes, embedded.bytes.data(), embedded.bytes.size());
  // The earlier parameter file is freed only now, when the new one is complete, so a failed
  // allocation leaves it in place.
  std::free(file.parameter_file);
  file.parameter_file = bytes;
  file.parameter_file_size = embedded.bytes.size();
  Copy_Bounded_Text(file.parameter_file_name, sizeof file.parameter_file_name, embedded.name.c_str());
  return true;
}

// Gives a channel from an extension object an abscissa of one block starting at 0 with step 1. The
// axis values, if there are any, are stored next to it in their own precision.
bool set_extended_abscissa(FileData& file, uint32_t index, const IFileExtendedChannel& x) {
  ChannelData& c = file.channels[index];
  Abscissa& a = c.abscissa;
  // Releases what Add_Channel may have set up, before the fields are overwritten.
  Free_Abscissa(&a);
  Initialise_Abscissa(&a);
  a.samples = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
  a.start = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
  a.resolution = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t)));
  if (!a.samples || !a.start || !a.resolution) return no_memory();
  a.number_of_blocks = 1;
  a.samples[0] = x.ref.samples;
  a.start[0] = 0;
  a.resolution[0] = 1;
  if (!x.axis.empty()) {
    const bool doubles = x.axis_value_type == VALUE_DOUBLE;
    a.axis_data = std::malloc(x.axis.size() * (doubles ? sizeof(double) : sizeof(float)));
    if (!a.axis_data) return no_memory();
    for (std::size_t i = 0; i < x.axis.size(); ++i) {
      if (doubles)
        static_cast<double*>(a.axis_data)[i] = x.axis[i];
      else
        static_cast<float*>(a.axis_data)[i] = static_cast<float>(x.axis[i]);
    }
    a.axis_data_type = x.axis_value_type;
  }
  Copy_Bounded_Text(a.units, sizeof a.units, x.axis_units.c_str());
  a.type = x.abscissa_kind;
  if (x.data_type == 2) {
    // Here the axis holds crank angles, and its first value gives the block's place in the theta
    // table. A single sample, no axis or an angle out of range leaves the start at 0.
    if (x.ref.samples > 1 && !x.axis.empty() && within_theta_range(file, x.axis[0])) {
      const int64_t first = Theta_To_Sample(&file, static_cast<float>(x.axis[0]));
      a.start[0] = static_cast<uint32_t>(std::min<int64_t>(first, UINT32_MAX));
    }
    if (!Calculate_Abscissa_Lookups(&file, index)) {
      logmessage(LOG_WARNING, "%s'%s: Could not calculate theta lookups\n", x.category.c_str(), x.name.c_str());
      // The channel remains in the list, but load_extended_channel refuses an unknown abscissa.
      a.type = ABSCISSA_UNKNOWN;
      return false;
    }
  }
  return true;
}

bool add_extended_channel(FileData& file, const IFileExtendedChannel& x) {
  std::string name = x.name;
  // The plain name is tried first. If it is refused, the category is put in front with an
  // apostrophe, as in category'name.
  if (Add_Channel(&file, nullptr, name.c_str(), false)) {
    logmessage(LOG_NOTICE, "Added channel %s\n", name.c_str());
  } else {
    name = x.category + "'" + x.name;
    if (Add_Channel(&file, nullptr, name.c_str(), false))
      logmessage(LOG_NOTICE, "Added channel %s\n", name.c_str());
    else
      logmessage(LOG_WARNING, "Failed to add channel %s\n", name.c_str());
  }
  uint32_t index = 0;
  if (Find_Channel_By_Name(&file, name.c_str(), 0, &index) != 1) {
    logmessage(LOG_WARNING, "Unable to add channel %s (channel_name_to_number() failed)\n", name.c_str());
    // True on purpose: one channel that cannot be added does not cost the user the rest of the
    // file.
    return true;
  }
  // Taken after Add_Channel, so the reference holds even if adding a channel moves the array.
  ChannelData& c = file.channels[index];
  Copy_Bounded_Text(c.description, sizeof c.description, x.description.empty() ? "Unknown" : x.description.c_str());
  Copy_Bounded_Text(c.units, sizeof c.units, x.units.c_str());
  auto* ref = static_cast<ExtendedChannelRef*>(std::malloc(sizeof(ExtendedChannelRef)));
  if (!ref) return no_memory();
  *ref = x.ref;
  std::free(c.data);
  // Until the channel is loaded, data holds this record and no samples. Its marker lets
  // load_extended_channel recognise it, so nothing may treat the pointer as floats while loaded is
  // 0.
  c.data = reinterpret_cast<float*>(ref);
  c.samples_per_cycle = x.ref.samples;
  c.type = CHANNEL_RESULTS;
  c.cylinder = channel_name_to_number(c.name);
  // Takes over the offset already found for the cylinder, which is why the ordinary channels are
  // configured first.
  c.tdc_offset = file.engine.cylinder_tdc_offset[c.cylinder - 1];
  if (!set_extended_abscissa(file, index, x))
    logmessage(LOG_WARNING, "Could not load IFile extension (Type %d)\n", kObjectExtendedChannel);
  return true;
}

// The order matters: renaming first, then new channels, then the values, which may be meant for a
// channel just added. The objects' parameters go behind the header's slots at the end.
bool read_extensions(HeaderState& s, std::vector<IFileFileParameter>& slot_parameters) {
  const IFileExtensions& ext = s.extensions;
  const std::vector<IFileFileParameter>& other_parameters = s.object_parameters;
  apply_long_names(s.file, ext, slot_parameters);
  for (const IFileExtendedChannel& x : ext.channels)
    if (!add_extended_channel(s.file, x)) return false;
  for (const IFileChannelValue& v : ext.channel_values) apply_channel_value(s.file, v);
  if (ext.parameter_file && !apply_parameter_file(s.file, *ext.parameter_file)) return false;
  slot_parameters.insert(slot_parameters.end(), other_parameters.begin(), other_parameters.end());
  return true;
}

bool configure_channels(HeaderState& s) {
  const uint32_t count = s.file.number_of_channels;
  logmessage(LOG_DEBUG, "Number of channels: %u\n", count);
  // Asks for at least one element, so a null result means a failed allocation and not a file
  // without channels.
  s.file.channels = static_cast<ChannelData*>(std::calloc(std::max<uint32_t>(count, 1), sizeof(ChannelData)));
  if (!s.file.channels) {
    // Without an array the count must be 0 too, or a loop over the channels would follow a null
    // pointer.
    s.file.number_of_channels = 0;
    return no_memory();
  }
  logmessage(LOG_NOTICE, "Configuring channels...");
  // Channels not yet configured hold nothing to release.
  for (uint32_t i = 0; i < count; ++i) Initialise_Channel(&s.file.channels[i]);
  // The first pass configures the channels of all groups. The second pass sets offsets and
  // combustion sources, which look up other channels by name or type and so need the first to be
  // complete.
  for (uint32_t g = 0; g < s.groups.size(); ++g) {
    const IFileGroup& group = s.groups[g];
    if (!group.loaded) continue;
    for (uint32_t e = 0; e < group.di.size(); ++e)
      if (!configure_channel(s, g, e, group.first_channel + e)) return false;
  }
  for (const IFileGroup& group : s.groups) {
    if (!group.loaded) continue;
    for (uint32_t e = 0; e < group.di.size(); ++e) {
      const uint32_t index = group.first_channel + e;
      if (s.file.channels[index].abscissa.type != ABSCISSA_CRANKANGLE) continue;
      configure_offset(s.file, group, group.di[e], index);
      configure_soc(s.file, index);
    }
  }
  return true;
}

bool finish_header(HeaderState& s, std::vector<IFileFileParameter>& parameters) {
  FileData& file = s.file;
  // Names without a usable number leave the largest at 0, and the default from fill_engine stays.
  if (s.largest_cylinder >= 1 && s.largest_cylinder <= kMaxCylinders)
    file.engine.number_of_cylinders = s.largest_cylinder;
  logmessage(LOG_NOTICE, "done\n");
  for (uint32_t i = 0; i < file.engine.number_of_cylinders; ++i)
    logmessage(LOG_DEBUG, "Cylinder %u pin offset: %f\n", i + 1, file.engine.pin_offset[i]);
  for (uint32_t i = 0; i < file.number_of_channels; ++i) {
    ChannelData& c = file.channels[i];
    // Only per-cycle channels without an offset of their own are changed. They take the largest
    // one found among the channels of their cylinder, which is known only after all of them are
    // configured.
    if (c.abscissa.type != ABSCISSA_CYCLE || c.cylinder < 1 || c.tdc_offset >= kFloatEpsilon) continue;
    c.tdc_offset = file.engine.cylinder_tdc_offset[c.cylinder - 1];
    logmessage(LOG_DEBUG, "%s: Changed TDC offset to %f\n", c.name, c.tdc_offset);
  }
  if (has_extensions(s)) {
    if (!read_extensions(s, parameters)) return false;
  } else if (s.apb.pExtensions != 0) {
    // The position is kept as damage with the end it implies, header included, so the caller can
    // tell how long the file ought to be. The load itself goes on.
    logmessage(LOG_WARNING, "IFile extensions at %u lie beyond the end of the file\n", s.apb.pExtensions);
    s.damage.extensions_incomplete = true;
    s.damage.stated_end =
        std::max<uint64_t>(s.damage.stated_end, uint64_t{s.apb.pExtensions} + sizeof(IFileExtensionHeader));
  }
  // Must follow the renaming above, as it judges channels by name, and comes before the MATLAB
  // names are made.
  mark_stored_results(file);
  if (!store_file_parameters(file, parameters)) return false;
  logmessage(LOG_DEBUG, "Generating MATLAB compatible channels names\n");
  Make_Matlab_Names(&file, nullptr);
  return true;
}

// Reads all the group blocks in one pass, then the tables of the wanted groups in a second.
// Channels are numbered through the loaded groups in file order.
bool read_groups(HeaderState& s, uint32_t flags) {
  const uint32_t count = static_cast<uint32_t>(s.apb.number_of_groups);
  uint32_t crank_resolution = kDefaultCrankResolution;
  s.groups.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    IFileDGB& g = s.groups[i].dgb;
    // Group i starts at 1024 + 256 x i, so the third one is at 1536.
    if (!read_block(s.reader, sizeof(IFileAPB) + uint64_t{i} * sizeof(IFileDGB), &g, sizeof g)) {
      logmessage(LOG_WARNING, "IFile data group %u lies outside the file\n", i + 1);
      return false;
    }
    // Old files do not use these places for a second reference channel, so whatever they hold is
    // cleared. A zero looks the same in either byte order, so this can stand before the swap.
    if (s.apb.software_version <= kOldSoftwareVersion) {
      g.second_reference_channel[sizeof g.second_reference_channel - 1] = '\0';
      g.second_reference_window = 0;
    }
    if (s.reader.swapped()) Swap_DGB(g);
    // The negated form catches a NaN as well as zero and negative steps. Stamps and durations are
    // scaled by this value and would otherwise all collapse to 0.
    if (!(g.dltzei >= kSmallestStep)) {
      g.dltzei = g.dltphi;
      logmessage(LOG_DEBUG, "IFile dltzei zero changed to %f\n", g.dltzei);
    }
    g.absein[sizeof g.absein - 1] = '\0';
    list_group(i, g);
  }
  logmessage(LOG_NOTICE, "done\n");

  for (uint32_t i = 0; i < count; ++i) {
    IFileGroup& group = s.groups[i];
    const IFileDGB& g = group.dgb;
    group.kind = IFile_Group_Kind(g.datart, g.absein, g.zyklng);
    logmessage(LOG_NOTICE, "Datagroup: %u of %u (type %d)\n", i + 1, count, g.datart);
    // A group is passed over if it has no directory, its elements are too wide or it was not asked
    // for. It stays in the list with loaded unset, so the group numbers still match the file.
    if (g.diradr == 0 || g.datfor > static_cast<int16_t>(kMaxDatfor) || !wanted(group.kind, flags)) {
      logmessage(LOG_NOTICE, "Not configured to load this data group (datfor %d)\n", g.datfor);
      continue;
    }
    apply_group_resolution(s.file, group, crank_resolution);
    logmessage(LOG_DEBUG, "Number of channels: %i\n", g.number_of_channels);
    logmessage(LOG_DEBUG, "Number of cycles: %i\n", static_cast<int>(g.number_of_cycles));
    logmessage(LOG_DEBUG, "Number of measurements per cycle: %i\n", g.zyklng);
    logmessage(LOG_DEBUG, "Basic resolution: %f\n", g.dltphi);
    logmessage(LOG_DEBUG, "time_resolution: %f (milliseconds)\n", s.file.time_resolution);
    if (!load_group_tables(s, group)) return false;
    group.loaded = true;
    // Taken before the count is raised: groups of 8 and 5 channels get the indices 0 to 7 and 8 to
    // 12.
    group.first_channel = s.file.number_of_channels;
    s.file.number_of_channels += static_cast<uint32_t>(g.number_of_channels);
    // The file gets the smallest cycle count above 1 among its crank-angle groups: 200 and 150
    // give 150 in either order. A group with a single cycle does not pull it down.
    if (group.kind == kGroupCrankAngle && g.number_of_cycles > 1 &&
        (g.number_of_cycles < s.file.number_of_cycles || s.file.number_of_cycles < 2))
      s.file.number_of_cycles = g.number_of_cycles;
  }
  // The theta table is built once, for the last crank-angle group's resolution.
  const uint64_t samples_per_cycle = uint64_t{crank_resolution} * s.file.engine.number_of_strokes / 2;
  if (s.file.crank_resolution != crank_resolution || s.file.samples_per_cycle != samples_per_cycle || !s.file.theta)
    Set_Crank_Resolution(&s.file, crank_resolution);
  // Set_Crank_Resolution is judged by its effect: if the resolution is not the one asked for, it
  // is reported as a lack of memory.
  return s.file.crank_resolution == crank_resolution || no_memory();
}

// The header's date; an empty field is a file without one (as the writer leaves it for such a
// file), a text that holds none leaves Parse_Time_Stamp's fallback, noted as damage for the
// caller to name.
void read_date(FileData& file, const IFileAPB& apb, IFileDamage& damage) {
  // The raw field is what gets parsed; the conversion to UTF-8 is made only for text that will be
  // shown.
  const std::string text = IFile_Field_Text(apb.date);
  if (text.empty()) {
    file.date = kNoDate;
    return;
  }
  const TimeStampReading date = Read_Time_Stamp(text.c_str());
  file.date = date.time;
  if (!date.read) damage.unread_date = legacy_text(apb.date);  // as the user reads it
}

bool load_header(FileData& file, const char* filename, uint32_t flags) {
  // Uses the channel count of the previous load, so it has to come before the count is reset
  // below.
  if (file.channels) {
    for (uint32_t i = 0; i < file.number_of_channels; ++i) Release_Channel(&file, i);
    Free_Buffer(&file.channels);
  }
  // Cleared before anything can fail and set again on the last step, so Load_IFile_Channel refuses
  // a file whose header load broke off.
  file.header_loaded = 0;
  if (!filename || !filename[0]) {
    logmessage(LOG_WARNING, "AVL I-File empty filename\n");
    return false;
  }
  file.number_of_channels = 0;
  Copy_Bounded_Text(file.filename, sizeof file.filename, filename);
  OpenFile in;
  if (!in.open(filename)) {
    logmessage(LOG_WARNING, "AVL I-File (%s) could not be opened\n", filename);
    return false;
  }
  if (in.size < sizeof(IFileAPB)) {
    logmessage(LOG_WARNING, "AVL I-File (%s) is too small to be valid\n", filename);
    return false;
  }
  // The value for a file without a crank-angle group of several cycles; read_groups treats
  // anything below 2 as not yet set.
  file.number_of_cycles = 1;
  drop_ifile_data(&file);
  logmessage(LOG_NOTICE, "Reading header...");
  unsigned char bytes[sizeof(IFileAPB)];
  IFileAPB apb;
  bool swapped = false;
  if (std::fread(bytes, 1, sizeof bytes, in.stream) != sizeof bytes) {
    logmessage(LOG_WARNING, "AVL I-File (%s) is too small to be valid\n", filename);
    return false;
  }
  if (!Decode_IFile_APB(bytes, sizeof bytes, apb, swapped)) return false;
  list_header(apb, swapped, in.size);
  if (apb.header_size != kHeaderSize) {
    logmessage(LOG_ERROR, "AVL I-File header is not 1024 bytes long\n");
    return false;
  }
  auto* header = static_cast<IFileAPB*>(std::malloc(sizeof(IFileAPB)));
  // nothrow lets both allocations be checked in one place, and whichever succeeded is released
  // again.
  auto* records = new (std::nothrow) IFileRecords();
  if (!header || !records) {
    std::free(header);
    delete records;
    return no_memory();
  }
  *header = apb;
  records->damage.file_size = in.size;
  // Installed before the groups are read, so from here on the FileData owns both and a later
  // failure needs no clean-up of its own. Pointers and release function are set together, as
  // records_of depends on the pair.
  file.ifile_header = header;
  file.ifile_groups = records;
  file.release_ifile_data = release_ifile_data;
  file.read_cycle_timing = read_cycle_timing;
  // Kept for the channel step, which opens the file again without decoding the header.
  file.swap_bytes = swapped;
  file.timing_group = 0;

  Copy_Bounded_Text(file.comment, sizeof file.comment, legacy_text(apb.comment).c_str());
  read_date(file, apb, records->damage);
  fill_engine(file, apb);
  // Milliseconds. The starting value for all time groups; a group with a finer step lowers it.
  file.time_resolution = 1e-5;

  // The count is a signed 16-bit number, so zero and negative values are turned away before it is
  // used as a size.
  if (apb.number_of_groups <= 0) {
    logmessage(LOG_ERROR, "Less than one data group");
    return false;
  }
  if (apb.number_of_groups > static_cast<int16_t>(kMaxGroups)) {
    logmessage(LOG_ERROR, "Too many data groups found");
    return false;
  }
  logmessage(LOG_NOTICE, "Reading %u data group(s)...\n", static_cast<unsigned>(apb.number_of_groups));
  Free_File_Parameters(&file);
  std::vector<IFileFileParameter> parameters;
  Add_Slot_Parameters(apb, parameters);

  IFileReader reader(in.stream, in.size, swapped);
  // Works on the stored header and records, not on copies, so what the steps below fill in stays
  // with the file.
  HeaderState state{file, reader, *header, records->groups, records->damage};
  // Extensions are read between groups and channels: the groups fix the number of channels, and
  // the long names are needed to find each channel's cylinder.
  if (!read_groups(state, flags)) return false;
  read_extension_block(state, parameters);
  if (!configure_channels(state) || !finish_header(state, parameters)) return false;
  logmessage(LOG_NOTICE, "done\n");
  file.header_loaded = 1;
  return true;
}

// ---- Loading a channel ----

// Where one channel's values lie and how to read them.
struct ChannelLayout {
  const IFileGroup* group = nullptr;
  const IFileDIEntry* di = nullptr;
  uint32_t group_index = 0;
  uint64_t data_start = 0;
  // Size of the stamp, if there is one, and the value together.
  uint32_t element = 0;         // bytes per stored element (datfor)
  uint32_t abscissa_bytes = 0;  // timestamped: 4 or 8, else 0
  bool floating = false;
  // True when a cycle's record in the file holds more samples than this channel takes from it.
  bool interleaved = false;
  uint64_t cycles_read = 1;  // cycles stored in the file and read
  uint64_t per_cycle = 0;    // values read per cycle
  uint64_t stride = 0;       // bytes from one cycle's record to the next
};

bool find_group(const FileData& file, uint32_t index, ChannelLayout& layout) {
  const std::vector<IFileGroup>* groups = IFile_Groups(&file);
  if (!groups) return false;
  for (uint32_t g = 0; g < groups->size(); ++g) {
    const IFileGroup& group = (*groups)[g];
    // The lower bound is tested before the subtraction, which would wrap round for a smaller
    // index. A channel from an extension object lies beyond all groups, so the result false sends
    // it to load_extended_channel.
    if (!group.loaded || index < group.first_channel || index - group.first_channel >= group.di.size()) continue;
    layout.group = &group;
    layout.group_index = g;
    layout.di = &group.di[index - group.first_channel];
    return true;
  }
  return false;
}

// Decides the element layout; false (with the message) for one this reader cannot load.
bool decide_layout(const ChannelData& c, ChannelLayout& l) {
  // The fortyp values handled are 0 for integers, 1 for floating point, and 200 and 201 for the
  // same two with a time stamp before each value.
  const IFileDGB& g = l.group->dgb;
  const int fortyp = g.fortyp;
  const bool timestamped = fortyp == 200 || fortyp == 201;
  l.floating = fortyp == 1 || fortyp == 201;
  l.element = static_cast<uint32_t>(std::max<int16_t>(g.datfor, 0));
  if (fortyp != 0 && fortyp != 1 && fortyp != 200 && fortyp != 201)
    logmessage(LOG_WARNING, "Unsupported data format (%s: %u)\n", c.name, static_cast<unsigned>(fortyp));
  bool supported = false;
  // The element size has to agree with the format. With stamps 8 bytes are 4 + 4, 12 are 8 + 4 and
  // 16 are 8 + 8, stamp first. Without stamps 2, 4 and 8 bytes are the value alone, and 2 must be
  // an integer.
  switch (l.element) {
    case 2:
      supported = !timestamped && !l.floating;
      if (!supported)
        logmessage(LOG_WARNING, "%s: Cannot load 16-bit data that is not fixed point (datfor = %u fortyp = %u)\n",
                   c.name, l.element, static_cast<unsigned>(fortyp));
      break;
    case 4: supported = !timestamped; break;
    case 8:
      supported = true;
      if (timestamped) {
        l.abscissa_bytes = 4;
        logmessage(LOG_ERROR, "Untested data format (%s: 8-byte timestamped)\n", c.name);
      }
      break;
    case 12:
    case 16:
      supported = timestamped;
      l.abscissa_bytes = 8;
      break;
    default: break;
  }
  // Example: a record of 1440 samples for a channel with 720 per cycle. The sign is tested before
  // the cast, where a negative count would look like a large one.
  l.interleaved = l.element == 2 && l.di->samples > 0 && static_cast<uint32_t>(l.di->samples) > c.samples_per_cycle;
  if (!supported) {
    logmessage(LOG_WARNING, "%s: Unsupported data length (datfor = %u fortyp = %u)\n", c.name, l.element,
               static_cast<unsigned>(fortyp));
    return false;
  }
  return true;
}

// Converts `count` stored elements to v x slope + offset.
template <typename V>
void convert_values(const unsigned char* raw, std::size_t count, const ChannelLayout& l, bool swap, double slope,
                    double offset, float* out, double* out_double) {
  const std::size_t step = l.element;
  // Starts at the first value, past its stamp, and then steps by whole elements. With 12-byte
  // elements the values are at bytes 8, 20, 32 and so on.
  const unsigned char* p = raw + l.abscissa_bytes;
  for (std::size_t i = 0; i < count; ++i, p += step) {
    V v;
    // Copied out because a value behind a stamp need not be aligned for its type.
    std::memcpy(&v, p, sizeof v);
    if (swap) v = Byte_Reversed(v);
    const double value = static_cast<double>(v) * slope + offset;
    out[i] = static_cast<float>(value);
    if (out_double) out_double[i] = value;
  }
}

// The converter of the layout's value type.
using Converter = void (*)(const unsigned char*, std::size_t, const ChannelLayout&, bool, double, double, float*,
                           double*);
// Only timestamped channels come through here. The value is what remains of the element after the
// stamp: 12 - 8 = 4 bytes. The null result is not reached for layouts that decide_layout accepted.
Converter converter_for(const ChannelLayout& l) {
  const uint32_t value_bytes = l.element - l.abscissa_bytes;
  switch (value_bytes) {
    case 2: return convert_values<int16_t>;
    case 4: return l.floating ? convert_values<float> : convert_values<int32_t>;
    case 8: return l.floating ? convert_values<double> : convert_values<int64_t>;
    default: return nullptr;
  }
}

void extract_abscissa(const unsigned char* raw, std::size_t count, const ChannelLayout& l, bool swap, void* axis,
                      std::size_t first) {
  // Turns the stamps into times: distance from the group's origin multiplied by dltzei. The axis
  // must be float for 4-byte stamps and double for 8-byte ones, the same split as in
  // adopt_group_buffers.
  const IFileDGB& g = l.group->dgb;
  const unsigned char* p = raw;
  if (l.abscissa_bytes == 4) {
    auto* out = static_cast<float*>(axis) + first;
    for (std::size_t i = 0; i < count; ++i, p += l.element) {
      int32_t a;
      std::memcpy(&a, p, sizeof a);
      if (swap) a = Byte_Reversed(a);
      // A stamp of 1500 with an origin of 500 and a tick of 0.01 ms gives 10 ms. The difference is
      // taken in double, so it cannot overflow 32 bits.
      out[i] = static_cast<float>((static_cast<double>(a) - g.abscissa_offset_low) * g.dltzei);
    }
  } else {
    // The halves pass through unsigned types so that the low one is not sign-extended: a low half
    // of -1 would otherwise set all the upper bits and destroy the high half.
    const int64_t origin =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(g.abscissa_offset_high)) << 32) |
                             static_cast<uint32_t>(g.abscissa_offset_low));
    auto* out = static_cast<double*>(axis) + first;
    for (std::size_t i = 0; i < count; ++i, p += l.element) {
      int64_t a;
      std::memcpy(&a, p, sizeof a);
      if (swap) a = Byte_Reversed(a);
      out[i] = (static_cast<double>(a) - static_cast<double>(origin)) * g.dltzei;
    }
  }
}

// Value conversion, v x slope + offset in double precision. These loops carry every
// sample of a load: they are built for AVX2 where the processor has it.
#if defined(KORDAL_NO_TARGET_CLONES)
#define KORDAL_VECTOR_CLONES
#elif defined(__clang__)
// The compiler builds a version for each target named, and the program picks the fitting one when
// it starts. AVX2 by itself does not bring fused multiply-add, so both versions round alike.
#define KORDAL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
// GCC is also asked to vectorise these functions, whatever the optimisation level of the rest of
// the build.
#define KORDAL_VECTOR_CLONES \
  __attribute__((target_clones("avx2", "default"), optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif

// AVX-512 brings fused multiply-add, which would round v x slope + offset once instead of
// twice and so change values: contraction is off in these clones.
#if defined(KORDAL_NO_TARGET_CLONES)
#define KORDAL_WIDE_VECTOR_CLONES
#define KORDAL_NO_CONTRACTION
#elif defined(__clang__)
#define KORDAL_WIDE_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#define KORDAL_NO_CONTRACTION _Pragma("clang fp contract(off)")
#else
#define KORDAL_WIDE_VECTOR_CLONES                             \
  __attribute__((target_clones("avx512f", "avx2", "default"), \
                 optimize("tree-vectorize", "vect-cost-model=dynamic", "fp-contract=off")))
#define KORDAL_NO_CONTRACTION
#endif

// Works in place. The arithmetic is done in double and rounded to float once at the end, as in
// convert_values, so a value does not depend on the path it took.
KORDAL_VECTOR_CLONES void scale_floats(float* values, std::size_t n, double slope, double offset) {
  for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<float>(static_cast<double>(values[i]) * slope + offset);
}
// 16-bit values come from a small buffer in the cache: this loop is bound by its arithmetic,
// which AVX-512 does twice as wide.
KORDAL_WIDE_VECTOR_CLONES void scale_int16(const int16_t* in, std::size_t n, double slope, double offset, float* out) {
  KORDAL_NO_CONTRACTION
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<double>(in[i]) * slope + offset);
}
// The input is a copied block and not the output array itself, which leaves the compiler free to
// handle many values at a time.
KORDAL_VECTOR_CLONES void scale_int32(const int32_t* in, std::size_t n, double slope, double offset, float* out) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(static_cast<double>(in[i]) * slope + offset);
}
// Leaves the scaled values in the double array and a float copy beside them.
KORDAL_VECTOR_CLONES void scale_doubles(double* values, std::size_t n, double slope, double offset, float* out) {
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = values[i] * slope + offset;
    out[i] = static_cast<float>(values[i]);
  }
}
void scale_int64(int64_t* values, std::size_t n, double slope, double offset, float* out) {
  // Stored integers and results share the same eight bytes, so no second array is needed. The
  // copies through memcpy keep the two types apart for the compiler.
  double* results = reinterpret_cast<double*>(values);  // each value is read before its slot is written
  for (std::size_t i = 0; i < n; ++i) {
    int64_t v;
    std::memcpy(&v, &values[i], sizeof v);
    const double r = static_cast<double>(v) * slope + offset;
    std::memcpy(&results[i], &r, sizeof r);
    out[i] = static_cast<float>(r);
  }
}

// The three reversals count elements, not bytes, and work in place; they have to run before the
// values are interpreted.
KORDAL_VECTOR_CLONES void reverse_16(unsigned char* raw, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) std::swap(raw[2 * i], raw[2 * i + 1]);
}
KORDAL_VECTOR_CLONES void reverse_32(unsigned char* raw, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, raw + 4 * i, 4);
    v = __builtin_bswap32(v);
    std::memcpy(raw + 4 * i, &v, 4);
  }
}
KORDAL_VECTOR_CLONES void reverse_64(unsigned char* raw, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    uint64_t v;
    std::memcpy(&v, raw + 8 * i, 8);
    v = __builtin_bswap64(v);
    std::memcpy(raw + 8 * i, &v, 8);
  }
}

// A narrower element read into the end of the float array is widened from the front in
// blocks: each block is copied out before its results are written, and the results never
// reach stored elements not yet read.
template <typename V>
void widen_in_place(const unsigned char* raw, std::size_t count, double slope, double offset, float* out,
                    void (*scale)(const V*, std::size_t, double, double, float*)) {
  // Blocks keep the copy small: 3000 elements are handled as 1024, 1024 and 952. For 4-byte
  // integers source and result have the same size, so each block's results land exactly where its
  // own source was.
  constexpr std::size_t kBlock = 1024;
  V block[kBlock];
  for (std::size_t i = 0; i < count; i += kBlock) {
    const std::size_t n = std::min(kBlock, count - i);
    std::memcpy(block, raw + i * sizeof(V), n * sizeof(V));
    scale(block, n, slope, offset, out + i);
  }
}

// Converts `count` stored elements in place: 4-byte ones lie at the end of the float
// array, 8-byte ones fill the double array.
void convert_stored(unsigned char* raw, std::size_t count, const ChannelLayout& l, bool swap, double slope,
                    double offset, float* out, double* out_double) {
  // Handles plain elements of 4 or 8 bytes. The raw bytes already lie in the result array, so they
  // are first put in native order there and then scaled where they are.
  if (swap) {
    if (l.element == 4)
      reverse_32(raw, count);
    else
      reverse_64(raw, count);
  }
  switch (l.element) {
    case 4:
      // Floats with slope 1 and offset 0 fall through both tests: what was read is already the
      // result.
      if (!l.floating)
        widen_in_place<int32_t>(raw, count, slope, offset, out, scale_int32);
      else if (slope != 1.0 || offset != 0.0)
        scale_floats(out, count, slope, offset);  // raw is out itself
      break;
    default:
      if (l.floating)
        scale_doubles(out_double, count, slope, offset, out);
      else
        scale_int64(reinterpret_cast<int64_t*>(out_double), count, slope, offset, out);
      break;
  }
}

// Reads the channel's stored elements, cycle records one after the other, and hands each
// piece read (first element, count, its bytes) to `on_piece` while it is still in cache.
// Pieces land in `raw` at their element's place, or, with `reuse`, all at raw, which then
// holds kReusedPieceBytes.
constexpr uint64_t kReusedPieceBytes = 256 << 10;
template <typename Piece>
bool read_elements(IFileReader& reader, const ChannelLayout& l, unsigned char* raw, bool reuse, Piece on_piece) {
  // Counted in elements: 256 KiB hold 131072 values of 2 bytes or 32768 of 8.
  const uint64_t piece = std::max<uint64_t>(1, (reuse ? kReusedPieceBytes : uint64_t{256} << 10) / l.element);
  auto place = [&](uint64_t first) { return reuse ? raw : raw + first * l.element; };
  if (l.interleaved) {
    // Each cycle needs a seek of its own, as the record holds samples that are not wanted. With a
    // record of 1440 samples of 2 bytes the cycles lie 2880 bytes apart and 720 samples of each
    // are read.
    for (uint64_t w = 0; w < l.cycles_read; ++w) {
      if (!reader.seek(l.data_start + w * l.stride)) return false;
      for (uint64_t done = 0; done < l.per_cycle;) {
        // The shared buffer holds one piece, so a long cycle is split; read straight into its
        // place it can come whole.
        const uint64_t n = reuse ? std::min(piece, l.per_cycle - done) : l.per_cycle;
        const uint64_t first = w * l.per_cycle + done;
        if (!reader.read_bytes(place(first), n * l.element)) return false;
        on_piece(first, n, place(first));
        done += n;
      }
    }
    return true;
  }
  // Records without foreign samples follow one another directly, so one seek is enough and pieces
  // may run across cycle boundaries. With no cycles to read the loop does not run and the result
  // is true.
  if (!reader.seek(l.data_start)) return false;
  const uint64_t total = l.cycles_read * l.per_cycle;
  for (uint64_t done = 0; done < total;) {
    const uint64_t n = std::min(piece, total - done);
    if (!reader.read_bytes(place(done), n * l.element)) return false;
    on_piece(done, n, place(done));
    done += n;
  }
  return true;
}

// Allocations of one load, released unless the load succeeds.
struct ChannelBuffers {
  float* data = nullptr;
  double* doubles = nullptr;
  float* durations = nullptr;
  void* axis = nullptr;
  // adopt_group_buffers leaves null behind in what it takes, so only arrays that were not handed
  // over are freed here. All of them, the large blocks included, are released with free.
  ~ChannelBuffers() {
    std::free(data);
    std::free(doubles);
    std::free(durations);
    std::free(axis);
  }
};

// One channel's load from its data group: the sizes worked out for it and the arrays it fills.
struct GroupChannelLoad {
  // Holds references to channel and layout, so it must not outlive the call that made it.
  GroupChannelLoad(ChannelData& channel, ChannelLayout& layout) : c(channel), l(layout) {}
  ChannelData& c;
  ChannelLayout& l;
  // File cycles x samples per cycle, including cycles the group does not have.
  uint64_t values = 0;     // the channel's values over the file's cycles
  // Never more than allocated; what lies between the two is filled with zeros.
  uint64_t count = 0;      // of those, the ones the group stores
  uint64_t allocated = 0;  // elements of the result arrays
  bool wide = false;       // 8-byte values, kept as doubles beside the floats
  ChannelBuffers b;
};

// Finds where the channel's data starts and how its elements are stored; false (reported)
// for a layout this reader cannot load.
bool locate_group_channel(uint32_t index, GroupChannelLoad& g) {
  ChannelLayout& l = g.l;
  logmessage(LOG_NOTICE, "%s: Loading channel %u of data group %u\n", g.c.name, index, l.group_index + 1);
  // The first usable table gives the start of all the channel's data. Without one the start stays
  // 0, which check_stored_range refuses.
  const IFileMTEntry* first = first_usable_table(*l.group, index - l.group->first_channel);
  l.data_start = first ? first->data_start : 0;
  return decide_layout(g.c, l);
}

void plan_group_cycles(const FileData& file, GroupChannelLoad& g) {
  ChannelLayout& l = g.l;
  // Channels of other kinds are read as one run of samples. For a file of 100 cycles and a group
  // with 1, at 720 samples per cycle, values is 72000 and count 720.
  const bool crank_angle = g.c.abscissa.type == ABSCISSA_CRANKANGLE;
  const uint64_t cycles = crank_angle ? file.number_of_cycles : 1;
  // A group that stores fewer cycles than the file reads its own and leaves the rest 0.
  l.cycles_read = crank_angle ? std::min<uint64_t>(cycles, l.group->dgb.number_of_cycles) : 1;
  l.per_cycle = g.c.samples_per_cycle;
  // The stride follows the record in the file, not the part of it that is read.
  const uint64_t record = l.interleaved ? static_cast<uint64_t>(l.di->samples) : l.per_cycle;
  l.stride = record * l.element;
  g.values = cycles * g.c.samples_per_cycle;
  g.count = l.cycles_read * l.per_cycle;
}

// False (reported) when the stored values do not lie within the file.
bool check_stored_range(FileData& file, uint32_t index, const IFileReader& reader, const GroupChannelLoad& g) {
  const ChannelLayout& l = g.l;
  // The last cycle is counted only up to the samples read, since what follows in its record is not
  // needed. Start 5000, 3 cycles, stride 2880 and 720 samples of 2 bytes end at 5000 + 5760 + 1440
  // = 12200. The test for no cycles keeps the subtraction from wrapping.
  const uint64_t stored_end =
      l.cycles_read == 0
          ? l.data_start
          : saturated_extent(saturated_extent(l.data_start, l.cycles_read - 1, l.stride), l.per_cycle, l.element);
  // Noted before the check, so a channel that is refused still shows how far the file ought to
  // reach.
  note_stated_end(file, stored_end);
  if (l.data_start < kFirstDataPosition || l.data_start > reader.file_size() || stored_end > reader.file_size()) {
    logmessage(LOG_WARNING, "AVL I-File channel %u (%s) data points to invalid file position\n", index, g.c.name);
    logmessage(LOG_DEBUG, "file_position: %u\ndata_size : %u\ndatfor : %d\nfilesize : %u\n",
               static_cast<unsigned>(l.data_start), static_cast<unsigned>(g.values), l.group->dgb.datfor,
               static_cast<unsigned>(reader.file_size()));
    return false;
  }
  logmessage(LOG_DEBUG, "Loading channel %u of %u (%s) from data group %u\n", index, file.number_of_channels, g.c.name,
             l.group_index + 1);
  logmessage(LOG_DEBUG, "Samples per cycle: %u\n", g.c.samples_per_cycle);
  logmessage(LOG_DEBUG, "Data Size: %u items\n", static_cast<unsigned>(g.values));
  return true;
}

// False (reported) when the arrays would need more memory than the file can justify or
// cannot be had.
bool allocate_group_buffers(const FileData& file, uint32_t index, const IFileReader& reader, GroupChannelLoad& g) {
  const ChannelLayout& l = g.l;
  const bool results = g.c.abscissa.type == ABSCISSA_CYCLE;
  // A per-cycle channel gets room for all the file's cycles, even if it stores fewer, so it can be
  // read by cycle number.
  g.allocated = results ? std::max<uint64_t>(file.number_of_cycles, g.c.samples_per_cycle) : g.values;
  g.wide = l.element - l.abscissa_bytes == 8;
  // 12 bytes are a float and a double together. A stamped channel also needs its axis and a buffer
  // for the stored elements.
  const uint64_t bytes = g.allocated * (g.wide ? 12 : 4) + uint64_t{file.number_of_cycles} * 4 +
                         (l.abscissa_bytes ? g.values * (l.abscissa_bytes + l.element) : 0);
  if (bytes > memory_budget(reader.file_size())) {
    logmessage(LOG_WARNING, "AVL I-File channel %u (%s) needs more memory than the file's size can justify\n", index,
               g.c.name);
    return false;
  }
  ChannelBuffers& b = g.b;
  // Fresh result arrays fault in a huge page at a time where the system allows it: on a
  // virtual machine the faults of small pages cost more than the reading.
  b.data = static_cast<float*>(kordal::memory::AllocateLargeBlock(std::max<uint64_t>(g.allocated, 1) * sizeof(float)));
  // Starts as zeros; the load itself does not fill in any durations.
  b.durations = static_cast<float*>(std::calloc(std::max<uint32_t>(file.number_of_cycles, 1), sizeof(float)));
  if (g.wide)
    b.doubles =
        static_cast<double*>(kordal::memory::AllocateLargeBlock(std::max<uint64_t>(g.allocated, 1) * sizeof(double)));
  // Only what the file does not fill is zeroed.
  if (b.data) std::fill(b.data + g.count, b.data + g.allocated, 0.0f);
  if (b.doubles) std::fill(b.doubles + g.count, b.doubles + g.allocated, 0.0);
  // The axis past the stored cycles is read as zeros too, never as whatever the heap held.
  if (l.abscissa_bytes) b.axis = std::calloc(std::max<uint64_t>(g.values, 1), l.abscissa_bytes);
  // What was allocated belongs to the load object and is freed with it, and the channel keeps its
  // old arrays.
  if (!b.data || !b.durations || (g.wide && !b.doubles) || (l.abscissa_bytes && !b.axis)) return no_memory();
  return true;
}

void log_group_read(const IFileReader& reader, const GroupChannelLoad& g) {
  const ChannelLayout& l = g.l;
  logmessage(LOG_DEBUG, "Loading %i cycles at %u samples per cycle (%u bytes per sample, %s)\n",
             static_cast<int>(l.group->dgb.number_of_cycles), g.c.samples_per_cycle, l.element,
             reader.swapped() ? "endian swapping" : "native endian");
  // No data is not an error: the read then succeeds and leaves arrays of zeros.
  if (g.values == 0 || l.cycles_read == 0) logmessage(LOG_NOTICE, "No data to load\n");

  if (l.interleaved)
    logmessage(LOG_DEBUG, "Channel data is interleaved (%u/%u)\n", static_cast<unsigned>(l.di->samples),
               g.c.samples_per_cycle);
  else
    logmessage(LOG_DEBUG, "Channel data is stored sequentially\n");
}

// Reads the stored elements and converts them into the result arrays; false (reported)
// when the file ends before them.
bool read_group_values(IFileReader& reader, GroupChannelLoad& g) {
  const ChannelLayout& l = g.l;
  const ChannelData& c = g.c;
  ChannelBuffers& b = g.b;
  // Plain elements are read straight into the result arrays and converted there, so the
  // bytes pass through memory once; 16-bit ones go through a small buffer that stays in the
  // cache (kept by the thread, so a load faults in no page but its results'), so the float
  // array is written once, front to back; timestamped ones go through a buffer of their own.
  const bool swap = reader.swapped();
  std::vector<unsigned char> stamped;
  thread_local std::vector<int16_t> narrow_buffer;
  int16_t* narrow = nullptr;
  unsigned char* raw = nullptr;
  if (l.abscissa_bytes) {
    // May throw for lack of memory; Load_IFile_Channel catches it, and the buffers are released on
    // the way out.
    stamped.resize(g.count * l.element);
    raw = stamped.data();
  } else if (l.element == 2) {
    narrow_buffer.resize(kReusedPieceBytes / sizeof(int16_t));
    narrow = narrow_buffer.data();
    raw = reinterpret_cast<unsigned char*>(narrow);
  } else if (g.wide) {
    raw = reinterpret_cast<unsigned char*>(b.doubles);
  } else {
    // For 4-byte elements the added distance is 0, so they are read exactly where their results
    // will be.
    raw = reinterpret_cast<unsigned char*>(b.data) + g.count * (sizeof(float) - l.element);
  }
  const bool ok =
      read_elements(reader, l, raw, narrow != nullptr, [&](uint64_t first, uint64_t n, unsigned char* bytes) {
        // Stamped pieces are only collected here. They are converted in one go below, once the
        // read has succeeded.
        if (l.abscissa_bytes) return;
        if (narrow) {
          // Reversed in the small buffer and then scaled into the results at the place of the
          // piece's first element.
          if (swap) reverse_16(bytes, n);
          scale_int16(narrow, n, c.slope, c.offset, b.data + first);
        } else {
          convert_stored(bytes, n, l, swap, c.slope, c.offset, b.data + first, b.doubles ? b.doubles + first : nullptr);
        }
      });
  if (ok && l.abscissa_bytes) {
    // Values and stamps are taken from the same buffer in two passes, one for the value part of
    // each element and one for the stamp.
    converter_for(l)(raw, g.count, l, swap, c.slope, c.offset, b.data, b.doubles);
    extract_abscissa(raw, g.count, l, swap, b.axis, 0);
  }
  if (!ok) {
    logmessage(
        LOG_WARNING, "%s: Could not load data (samples_read = %u data_size = %u)\n", c.name,
        static_cast<unsigned>(reader.position() > l.data_start ? (reader.position() - l.data_start) / l.element : 0),
        static_cast<unsigned>(g.values));
    return false;
  }
  return true;
}

// The arrays read replace the channel's.
void adopt_group_buffers(GroupChannelLoad& g) {
  // Runs only after a complete read, so a failed load does not disturb the channel. Each exchange
  // passes ownership on and keeps the destructor from freeing the array.
  ChannelData& c = g.c;
  ChannelBuffers& b = g.b;
  if (b.axis) {
    std::free(c.abscissa.axis_data);
    c.abscissa.axis_data = std::exchange(b.axis, nullptr);
    // Must agree with the type extract_abscissa wrote: float for 4-byte stamps, double for 8-byte
    // ones.
    c.abscissa.axis_data_type = g.l.abscissa_bytes == 4 ? VALUE_FLOAT : VALUE_DOUBLE;
  }
  std::free(c.data);
  std::free(c.double_data);
  std::free(c.cycle_duration);
  c.data = std::exchange(b.data, nullptr);
  c.double_data = std::exchange(b.doubles, nullptr);
  c.cycle_duration = std::exchange(b.durations, nullptr);
  logmessage(LOG_DEBUG, "Data loaded\n");
}

// The sizes are planned before the range check, and the range is checked before memory is asked
// for. Up to the last step the channel's arrays are left as they were.
bool load_group_channel(FileData& file, uint32_t index, IFileReader& reader, ChannelLayout& l) {
  GroupChannelLoad g(file.channels[index], l);
  if (!locate_group_channel(index, g)) return false;
  plan_group_cycles(file, g);
  if (!check_stored_range(file, index, reader, g)) return false;
  if (!allocate_group_buffers(file, index, reader, g)) return false;
  log_group_read(reader, g);
  if (!read_group_values(reader, g)) return false;
  adopt_group_buffers(g);
  return true;
}

bool load_extended_channel(FileData& file, uint32_t index, IFileReader& reader) {
  ChannelData& c = file.channels[index];
  // These early exits return true without data, and load_channel then leaves the channel unmarked.
  // One odd channel is thus not reported as a failure of the file.
  if (!c.data) {
    logmessage(LOG_WARNING, "Not loading channel %s due to NULL data\n", c.name);
    return true;
  }
  ExtendedChannelRef ref;
  // Copied out first, because the array that holds the record is freed a few lines below to make
  // way for the samples.
  std::memcpy(static_cast<void*>(&ref), c.data, sizeof ref);
  if (ref.marker != kExtendedChannelMarker) {
    logmessage(LOG_WARNING, "Not loading channel %s due to invalid magic number\n", c.name);
    return true;
  }
  Free_Buffer(&c.data);
  const uint64_t elements = uint64_t{ref.cycles} * ref.samples;
  if (elements == 0) {
    logmessage(LOG_WARNING, "Not loading channel %s due to no data samples\n", c.name);
    return true;
  }
  if (ref.element_size != 4 && ref.element_size != 8) {
    logmessage(LOG_ERROR, "Unknown element size (%u)\n", ref.element_size);
    return false;
  }
  note_stated_end(file, saturated_extent(ref.data_position, elements, ref.element_size));
  // Division instead of multiplication keeps the test free of overflow, as in read_table.
  if (ref.data_position > reader.file_size() ||
      elements > (reader.file_size() - ref.data_position) / ref.element_size) {
    logmessage(LOG_WARNING, "AVL I-File channel %u (%s) data points to invalid file position\n", index, c.name);
    return false;
  }
  const uint32_t block = c.abscissa.number_of_blocks ? c.abscissa.samples[0] : 0;
  // The result is sized by the file's cycles and not by the object's, so all channels of one kind
  // can be indexed alike.
  uint64_t length = 0;
  switch (c.abscissa.type) {
    case ABSCISSA_CRANKANGLE: length = uint64_t{block} * file.number_of_cycles; break;
    case ABSCISSA_CYCLE: length = file.number_of_cycles; break;
    case ABSCISSA_FREQUENCY: length = uint64_t{ref.samples} * file.number_of_cycles; break;
    case ABSCISSA_EVENT: length = ref.samples; break;
    default: logmessage(LOG_ERROR, "Cannot handle loading this type of abscissa\n"); return false;
  }
  const bool wide = ref.element_size == 8;
  if ((elements * ref.element_size + length * (wide ? 12 : 4)) > memory_budget(reader.file_size())) {
    logmessage(LOG_WARNING, "AVL I-File channel %u (%s) needs more memory than the file's size can justify\n", index,
               c.name);
    return false;
  }
  std::vector<unsigned char> raw;
  ChannelBuffers b;
  try {
    // Caught here, so that a lack of memory is reported like the failed allocations below.
    raw.resize(elements * ref.element_size);
  } catch (const std::bad_alloc&) {
    return no_memory();
  }
  b.data = static_cast<float*>(std::calloc(std::max<uint64_t>(length, 1), sizeof(float)));
  if (wide) b.doubles = static_cast<double*>(std::calloc(std::max<uint64_t>(length, 1), sizeof(double)));
  if (!b.data || (wide && !b.doubles)) return no_memory();
  if (!reader.seek(ref.data_position) || !reader.read_bytes(raw.data(), raw.size())) {
    logmessage(LOG_WARNING, "%s: Could not load data (samples_read = %u data_size = %u)\n", c.name, 0u,
               static_cast<unsigned>(elements));
    return false;
  }
  auto element = [&](uint64_t k) -> double {
    // An index past the stored elements reads as 0. The loop below uses the element count itself
    // to ask for such a zero.
    if (k >= elements) return 0.0;
    const unsigned char* p = raw.data() + k * ref.element_size;
    if (wide) {
      double v;
      std::memcpy(&v, p, sizeof v);
      return reader.swapped() ? Byte_Reversed(v) : v;
    }
    float v;
    std::memcpy(&v, p, sizeof v);
    return reader.swapped() ? Byte_Reversed(v) : v;
  };
  for (uint64_t q = 0; q < length; ++q) {
    uint64_t k = q;
    if (c.abscissa.type == ABSCISSA_CRANKANGLE) {
      const uint64_t cycle = q / std::max<uint32_t>(block, 1), s = q % std::max<uint32_t>(block, 1);
      // With 2 stored cycles of 720 samples, q = 1500 is cycle 2, sample 60, so k = 1500. That is
      // beyond the 1440 elements and gives 0, so cycles the object lacks come out as zeros.
      k = s < c.samples_per_cycle ? cycle * ref.samples + s : elements;
    } else if (c.abscissa.type == ABSCISSA_CYCLE && q >= c.samples_per_cycle) {
      k = elements;
    }
    const double v = element(k);
    b.data[q] = static_cast<float>(v);
    if (wide) b.doubles[q] = v;
  }
  c.data = std::exchange(b.data, nullptr);
  std::free(c.double_data);
  c.double_data = std::exchange(b.doubles, nullptr);
  // Changed only after the loop, which still compares against the earlier value.
  c.samples_per_cycle = block;
  return true;
}

bool load_channel(FileData& file, uint32_t index) {
  ChannelData& c = file.channels[index];
  OpenFile in;
  // The header step closed its stream, so the file must still be found under the name stored then.
  if (!in.open(file.filename)) {
    logmessage(LOG_ERROR, "AVL I-File (%s) could not be opened\n", file.filename);
    return false;
  }
  IFileReader reader(in.stream, in.size, file.swap_bytes != 0);
  ChannelLayout layout;
  bool ok;
  // Channels of a data group and channels from extension objects are stored differently; belonging
  // to a loaded group decides between them.
  if (find_group(file, index, layout)) {
    if (c.data && std::memcmp(c.data, &kExtendedChannelMarker, sizeof kExtendedChannelMarker) == 0)
      logmessage(LOG_WARNING, "%s: Magic number detected but diradr is not NULL\n", c.name);
    // The costly lookups are built on the first load and kept. They come before the read, so a
    // failure here costs no file access.
    if (c.abscissa.type == ABSCISSA_CRANKANGLE && !c.abscissa.sample_theta_index &&
        !Calculate_Abscissa_Lookups(&file, index)) {
      logmessage(LOG_WARNING, "%s: Could not calculate theta lookups\n", c.name);
      return false;
    }
    ok = load_group_channel(file, index, reader, layout);
  } else {
    ok = load_extended_channel(file, index, reader);
  }
  if (!ok) return false;
  // With an unknown abscissa the values may be in place, but the channel is not marked as loaded,
  // so a later call reads it again.
  if (c.abscissa.type != ABSCISSA_UNKNOWN && c.data) c.loaded = 1;
  logmessage(LOG_NOTICE, "done\n");
  return true;
}

}  // namespace

// Null for a null file and for one whose records were not installed here. The pointer is borrowed
// and ends with the next header load.
const std::vector<IFileGroup>* IFile_Groups(const FileData* file) {
  return file ? groups_of(const_cast<FileData*>(file)) : nullptr;
}

const IFileDamage* IFile_Damage(const FileData* file) {
  const IFileRecords* records = file ? records_of(const_cast<FileData*>(file)) : nullptr;
  return records ? &records->damage : nullptr;
}

// Returns the stored header in native byte order, as it was reversed before being stored.
const IFileAPB* IFile_Header(const FileData* file) {
  return file && file->release_ifile_data == &release_ifile_data ? static_cast<const IFileAPB*>(file->ifile_header)
                                                                 : nullptr;
}

// A quick look at size and first word. The file is closed again on return, and true does not
// promise that the groups can be read.
bool Open_IFile(const char* filename) {
  OpenFile in;
  if (!in.open(filename) || in.size < sizeof(IFileAPB)) return false;
  unsigned char start[4];
  if (std::fread(start, 1, sizeof start, in.stream) != sizeof start) return false;
  const IFileByteOrder order = Detect_IFile_Byte_Order(start, sizeof start);
  return order == IFileByteOrder::Native || order == IFileByteOrder::Swapped;
}

bool Load_IFile_Header(FileData* file, const char* filename, uint32_t flags) {
  if (!file) return false;
  // The vectors and strings used below throw when memory runs out. Catching it here turns that
  // into the ordinary false, with the open file closed on the way.
  try {
    return load_header(*file, filename, flags);
  } catch (const std::bad_alloc&) {
    return no_memory();
  }
}

// Checks the state before any file access. Channels count from 0, and one already loaded gives
// true at once, so repeated calls are cheap.
bool Load_IFile_Channel(FileData* file, uint32_t channel) {
  if (!file) {
    logmessage(LOG_ERROR, "Cannot load I-File into NULL file structure");
    return false;
  }
  if (!file->channels) {
    logmessage(LOG_ERROR, "Cannot load I-File into NULL file->channel_data structure\n");
    return false;
  }
  if (channel >= file->number_of_channels) {
    logmessage(LOG_ERROR, "Channel number exceeds number of channels\n");
    return false;
  }
  if (file->channels[channel].loaded) {
    logmessage(LOG_NOTICE, "Channel already loaded\n");
    return true;
  }
  // The header must have been loaded to the end, for a file of this type and with records from
  // this reader, since the layout is taken from them.
  if (!file->header_loaded || file->file_type != FILE_TYPE_IFILE || !IFile_Groups(file)) {
    logmessage(LOG_ERROR, "AVL I-File has not been pre-loaded.  You cannot load channels before the file header!\n");
    return false;
  }
  try {
    return load_channel(*file, channel);
  } catch (const std::bad_alloc&) {
    return no_memory();
  }
}

// Reads the cylinder from the digits at the end of a name. A name without any counts as cylinder
// 1, so the result can be used as an index after subtracting 1.
uint32_t channel_name_to_number(const char* name, uint32_t* largest) {
  if (!name) return 1;
  const std::size_t length = strnlen(name, 64);
  std::size_t digits = 0;
  while (digits + 1 < length && name[length - 1 - digits] >= '0' && name[length - 1 - digits] <= '9') ++digits;
  std::size_t kept;
  // These names carry a percentage before the cylinder: in "MFB501" only the last digit counts,
  // giving 1, while the longer "MFB5010" gives 10.
  if (std::strncmp(name, "MFB", 3) == 0 && digits >= 3) {
    kept = length == 5 || length == 6 ? 1 : 2;
  } else {
    if (digits == 0) return 1;
    // At most the last two digits count, so "PCYL12" gives 12.
    kept = std::min<std::size_t>(std::min<std::size_t>(digits, 9), 2);
  }
  const std::optional<uint32_t> read = util::WholeTokenNumber<uint32_t>(std::string_view(name + length - kept, kept));
  if (!read) return 1;
  const uint32_t number = *read;
  if (number >= 1 && number <= kMaxCylinders) {
    // Only a number within the limit raises the largest; the substitutes returned below do not
    // affect the cylinder count.
    if (largest && number > *largest) *largest = number;
    return number;
  }
  // Folds a number that is too high into 1 to 10; if 45 is above the limit it becomes 5.
  if (number > kMaxCylinders) return (number - 1) % 10 + 1;
  return 1;
}

// Trusts datart where it is known, then the beginning of the abscissa unit, and last the samples
// per cycle, where more than one points to crank angle. A null unit counts as empty text, which
// matches none of the prefixes.
uint32_t IFile_Group_Kind(int16_t datart, const char* absein, int32_t zyklng) {
  switch (datart) {
    case 1: return kGroupCrankAngle;
    case 2: return kGroupTime;
    case 3:
    case 4: return kGroupResults;
    case 5: return kGroupAsyncUtc;
    default: break;
  }
  const std::string unit = absein ? IFile_Field_Text(absein, 10) : std::string();
  if (unit.compare(0, 3, "deg") == 0) return kGroupCrankAngle;
  if (unit.compare(0, 5, "cycle") == 0) return kGroupResults;
  if (unit.compare(0, 2, "ms") == 0) return kGroupTime;
  if (zyklng > 1) return kGroupCrankAngle;
  logmessage(LOG_WARNING, "datart: %d zyklng: %d absein: %s ", datart, zyklng, unit.c_str());
  return kGroupUnknown;
}

// The kind of group comes first: everything in a results group is a result. Otherwise the kind
// code decides, and the name is asked only for crank-angle channels whose code is not listed. A
// time channel with such a code stays unknown.
uint32_t IFile_Channel_Type(int16_t kind_code, uint32_t group_kind, const char* name) {
  if (group_kind == kGroupResults) return CHANNEL_RESULTS;
  if (group_kind != kGroupCrankAngle && group_kind != kGroupTime) return CHANNEL_UNKNOWN;
  for (const KindCode& row : kKindCodes)
    if (row.code == kind_code) return row.type;
  return group_kind == kGroupCrankAngle && name ? type_by_name(name) : CHANNEL_UNKNOWN;
}

}  // namespace kordal::ifile
