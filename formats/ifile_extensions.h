#pragma once
// I-File extension records (the "IndiCom 1.3" extension block): typed objects that carry
// long channel names, channel types, descriptions, start-of-combustion values, result
// provenance, system and acquisition information, file parameters, an embedded parameter
// file and extended channels.
//
// Reading turns the block into plain records (IFileExtensions) that the header reader
// applies to its data file; writing takes plain descriptions of the channels and results.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/ifile_format.h"

namespace kordal::ifile {

// Object types.
enum IFileObjectType : int32_t {
  kObjectInteger = 1,
  kObjectDouble = 2,
  kObjectText = 3,
  kObjectLongName = 5,
  kObjectDouble7 = 7,
  kObjectDouble8 = 8,
  kObjectParameterFile14 = 14,
  kObjectParameterFile15 = 15,
  kObjectExtendedChannel = 16,
  kObjectInfoRecord = 17,
  kObjectFileParameter = 19,
  kObjectExtendedChannel20 = 20,
  kObjectDataBlock = 22,
  kObjectSignature = 23,
  kObjectChannelType = 1001,
  kObjectAnalysisType = 1002,
  kObjectSOCFixedValue = 1003,
};

// Abscissa kinds named by a key prefix, and the kinds extended channels get.
enum IFileKeyKind : uint32_t {
  kKindAny = 0,
  kKindCrankAngle = 1,
  kKindCycle = 2,
  kKindTime = 3,
  kKindFrequency = 6,
  kKindAsyncUtc = 7,
  kKindEvent = 8,
};

inline constexpr uint32_t kMaximumObjects = 100000;
inline constexpr uint32_t kMaximumKeyLength = 1024;               // terminator included
inline constexpr uint64_t kMaximumParameterFileSize = 104857599;  // below 100 MiB
inline constexpr uint32_t kExtendedChannelMarker = 0xCA70070;
inline constexpr std::size_t kTextCapacity = 256;

// Splits "CA'name.attribute" into the kind of its prefix and the channel name (at most 63
// characters); a key without an apostrophe is a name of any kind, points included.
void Split_IFile_Key(const char* key, char name[64], uint32_t& kind);

// ---- Reading ----

// A value that an object attaches to a channel (object types 1, 2, 3, 7, 8, 1001 to 1003).
struct IFileChannelValue {
  int32_t object_type = 0;
  std::string key;
  std::string channel;  // from the key
  uint32_t kind = kKindAny;
  std::string label;  // empty for types 7 and 8
  int32_t integer = 0;
  double number = 0;
  std::string text;
};

// A long name for the channels and file parameters whose name is `short_name`.
struct IFileLongName {
  std::string short_name;
  std::string long_name;
};

// The fields Add_File_Parameter gives a file parameter (a double).
struct IFileFileParameter {
  int32_t index = -1;
  std::string name;         // 63 characters
  std::string short_name;   // the name's first 9 characters
  std::string units;        // 9 characters
  std::string description;  // the key, 255 characters
  double value = 0;
};
// Appends a file parameter unless one of the same index (other than -1) is there: the
// first one read wins.
bool Add_File_Parameter(std::vector<IFileFileParameter>& parameters, const std::string& name, const std::string& units,
                        const std::string& key, int32_t index, double value);

// The header's parameter slots with a name, keyed "PAR'P%02u" by slot number (from 1),
// join `parameters` as above.
void Add_Slot_Parameters(const IFileAPB& apb, std::vector<IFileFileParameter>& parameters);
// Fills slot i from the first parameter of index i (short name, units, value); unused
// slots are zeros.
void Fill_Parameter_Slots(IFileAPB& apb, const std::vector<IFileFileParameter>& parameters);

struct IFileEmbeddedFile {
  std::string name;  // a clean base name
  std::string bytes;
};

// Where an extended channel's values stand in the file until they are loaded.
struct ExtendedChannelRef {
  uint32_t marker = kExtendedChannelMarker;
  uint32_t cycles = 0;
  uint32_t samples = 0;
  uint32_t data_position = 0;  // absolute
  uint32_t element_size = 8;
};

// An extended channel (object types 16 and 20) of more than one value.
struct IFileExtendedChannel {
  std::string name, description, units, category;
  uint32_t data_type = 0;
  uint32_t abscissa_kind = kKindAny;  // 1, 2, 6 or 8 by data type
  ExtendedChannelRef ref;
  std::vector<double> axis;      // empty without an axis
  uint32_t axis_value_type = 1;  // 1 none, 2 float32 in the file, 5 float64
  std::string axis_units;
};

struct IFileExtensions {
  std::vector<IFileLongName> long_names;  // apply these first
  std::vector<IFileChannelValue> channel_values;
  std::vector<IFileExtendedChannel> channels;
  std::optional<IFileEmbeddedFile> parameter_file;
};

// How much of an extension block was read: `whole` when its header and every object it lists
// were read; `stated_end` the block's end as its header gives it (absolute; 0 when the header
// could not be read).
struct IFileExtensionReport {
  bool whole = false;
  uint64_t stated_end = 0;
};

// Reads the extension block at `pExtensions`. File parameters join `parameters` (which
// may already hold the header's parameter slots) first-wins by index. Objects that
// cannot be located or read are reported and skipped; a malformed block header skips the
// block. Returns false only when the block was skipped as a whole; `report`, when given, says
// what was read.
bool Read_IFile_Extensions(IFileReader& reader, uint32_t pExtensions, IFileExtensions& extensions,
                           std::vector<IFileFileParameter>& parameters, IFileExtensionReport* report = nullptr);

// Reads one object whose header has been read (in the machine's byte order).
bool Load_IFile_Object(IFileReader& reader, uint32_t pExtensions, const IFileObjectHeader& header,
                       IFileExtensions& extensions, std::vector<IFileFileParameter>& parameters);

// What a ChannelType value may change: only Unknown (0) and Results (19) channels of the
// crank-angle or cycle kind take a type of 1 to 35 that differs from theirs.
bool IFile_Channel_Type_Applies(int32_t value, uint32_t channel_type, uint32_t channel_kind);
// An SOCFixedValue is taken when it lies in [-90 x strokes, 90 x strokes).
bool IFile_SOC_Fixed_Value_Applies(double value, uint32_t number_of_strokes);
// The name kept for an embedded parameter file named by `key`: its base name without
// control characters or "..", or "parameters" when nothing usable is left.
std::string IFile_Parameter_File_Name(const std::string& key);

// ---- Writing ----
// Object positions are relative to the block; the stream stands where the object goes.
// Each writer returns the position after its object, or the position unchanged when
// the stream, the key or a text is missing (so callers count what was written).

uint32_t IFile_Write_Object(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                            const std::string& data);
uint32_t IFile_Write_Parameter_Text(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                                    const char* label, const char* text);
uint32_t IFile_Write_Parameter_Value(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                                     const char* label, double value);
uint32_t IFile_Write_Parameter_Integer(std::FILE* stream, uint32_t position, int32_t type, const char* key,
                                       const char* label, int32_t value);
uint32_t IFile_Write_Info_Record(std::FILE* stream, uint32_t position, int32_t type, const char* key, const char* name,
                                 const char* description, const char* units, const char* category, const char* value);

// What the extension records say of one written channel.
struct IFileChannelInfo {
  std::string name;
  std::string short_name;
  std::string description;
  uint32_t type = 0;
  uint32_t abscissa_kind = kKindAny;
  bool soc_fixed = false;  // the start of combustion is a fixed value
  double soc_fixed_value = 0;
};
// Long name, channel type (not for time channels), description and SOC fixed value.
uint32_t write_ifile_channel_records(std::FILE* stream, uint32_t position, uint32_t& count,
                                     const IFileChannelInfo& channel);

// What the extension records say of one stored analysis result.
struct IFileResultInfo {
  std::string name;
  std::string short_name;
  std::string description;
  uint32_t abscissa_kind = kKindAny;
  std::string source_channel;
  std::string analysis_type;  // the type's identifier
};
uint32_t write_ifile_result_records(std::FILE* stream, uint32_t position, uint32_t& count,
                                    const IFileResultInfo& result);

// A view of the acquisition set-up: the least that the acquisition records read, filled by
// whoever installs the provider (the writers never see the acquisition configuration itself).
struct AcquisitionChannelView {
  char name[64] = "";
  char physical_channel[256] = "";
  float tdc_value = 0;            // degrees
  float voltage_sensitivity = 0;  // bar/V
  float charge_sensitivity = 0;   // pC/bar
  float amplifier_gain = 0;
  int32_t sensitivity_kind = 0;  // 2 charge (pC/bar), 3 voltage shown in mV/psi, else bar/V
  int32_t input_range = 0;
  const AcquisitionChannelView* next = nullptr;
};
inline constexpr int kStandardChannels = 6;  // "SPEED", "CDMCOUNT", "CYCTIME", "CYCDUR", "CYCERR", "dTa"
struct AcquisitionSetupView {
  const AcquisitionChannelView* analog_channels = nullptr;
  char clock_physical_channel[256] = "";
  uint32_t encoder_resolution = 0;                         // marks per revolution
  float tdc_correction = 0;                                // degrees
  uint8_t standard_channel_state[kStandardChannels] = {};  // 3 and above: acquired and stored
};

// The live acquisition set-up; none by default (nothing is written then).
using AcquisitionSetupProvider = std::function<const AcquisitionSetupView*()>;
void Set_Acquisition_Setup_Provider(AcquisitionSetupProvider provider);
// The device product-type name of a physical channel ("NI ..."); none by default.
using ProductTypeProvider = std::function<bool(const char* physical_channel, char* text, std::size_t size)>;
void Set_Product_Type_Provider(ProductTypeProvider provider);
bool ni_channel_product_type(const char* physical_channel, char* text, std::size_t size);

// The text of an input-range code ("Unknown" for any other); nothing for a null buffer.
void InputRangeName(int32_t code, char* text);

uint32_t write_ifile_system_records(std::FILE* stream, uint32_t position, uint32_t& count, bool with_acquisition);
uint32_t write_ifile_daq_records(std::FILE* stream, uint32_t position, uint32_t& count);

// File parameters that the header's slots cannot hold, as type 19 objects (name, units,
// value) keyed by their `description`, the key the reader keeps there.
uint32_t write_ifile_parameter_records(std::FILE* stream, uint32_t position, uint32_t& count,
                                       const std::vector<IFileFileParameter>& parameters);

// The whole block at the stream's position: every channel's records, then every
// result's, then the file parameters', then the system (and with_acquisition the
// acquisition) records. Returns the number of objects, or -1 when the block could not be
// written.
int64_t Write_IFile_Extensions(std::FILE* stream, const std::vector<IFileChannelInfo>& channels,
                               const std::vector<IFileResultInfo>& results, bool with_acquisition,
                               const std::vector<IFileFileParameter>& parameters = {});

// The block's header: the count 0, the first position 12 and the end 0 at the stream's
// position; returns the first object's position (12). Finish rewrites it in place.
uint32_t Begin_IFile_Extensions(std::FILE* stream);
bool Finish_IFile_Extensions(std::FILE* stream, long block_start, uint32_t count, uint32_t end_position);

}  // namespace kordal::ifile
