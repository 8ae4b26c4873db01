#pragma once
// The analysis library's data file: one measurement in memory (FileData) with its engine
// (EngineData), channels (ChannelData), abscissas and parameter lists.
//
// Conventions of every analysis record:
// - Plain, trivially copyable structures. Moving a record into a grown or shrunk array
//   copies its fields and takes its pointers (and their ownership) along.
// - Every array a record owns is allocated with malloc/calloc and released with free by
//   the record's release operation, which nulls the pointers.
// - Fixed-size 8-bit text fields hold UTF-8, always NUL-terminated; copies are bounded
//   by the field and never cut a character in two (Copy_Bounded_Text). Readers and
//   writers of Windows-1252 formats convert at their own site.
// - File names are UTF-8 paths, NUL-terminated (the platform's own path encoding).
// - time_resolution is in milliseconds per time-base step.
// - Functions take the FileData first, and treat a null pointer or a bad index as failure.
// - Reports go through logmessage (util/log.h).
#include <cstddef>
#include <cstdint>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"

// --- Values ---------------------------------------------------------------------------------
// Only the widths of the codes are fixed; 3, 6..10 and 13 are named by their likely use.
enum ValueType : uint32_t {
  VALUE_NONE = 1,
  VALUE_FLOAT = 2,
  VALUE_UINT32 = 3,
  VALUE_INT32 = 4,
  VALUE_DOUBLE = 5,
  VALUE_INT8 = 6,
  VALUE_UINT8 = 7,
  VALUE_INT16 = 8,
  VALUE_UINT16 = 9,
  VALUE_UINT64 = 10,
  VALUE_INT64 = 11,
  VALUE_TEXT = 12,  // NUL-terminated
  VALUE_BOOL = 13,
};

// Bytes of one element of a value type: 0 for text and for codes outside 2..13.
uint32_t Value_Type_Size(uint32_t value_type);

// A named, typed value of a file or channel; lists are appended at the tail.
struct Parameter {
  uint32_t id;
  char name[64];
  char short_name[10];
  char matlab_name[64];
  char units[10];
  char description[256];
  uint32_t value_type;  // ValueType
  void* value;
  uint64_t count;  // 1 for a scalar, length + 1 for a text, 0 without a value
  Parameter* next;
};

// --- Engine ---------------------------------------------------------------------------------
enum EngineType : uint32_t {
  ENGINE_SPARK_IGNITION = 1,
  ENGINE_DIRECT_INJECTION_SPARK_IGNITION = 2,
  ENGINE_DIRECT_INJECTION_DIESEL = 3,
  ENGINE_INDIRECT_INJECTION_DIESEL = 4,
  ENGINE_ROTARY = 5,
};
enum VolumeCalculation : uint32_t {
  VOLUME_KORDAL = 1,
  VOLUME_ORVANE = 2,
  VOLUME_ZMPEAK = 3,
  VOLUME_USER_DEFINED = 4,
  VOLUME_VOBIX1 = 5,
  VOLUME_VOBIX2 = 6,
};

inline constexpr uint32_t kMaxCylinders = 16;

struct CustomVolume {
  uint32_t number_of_points;
  float* angle;   // degrees, strictly increasing
  float* volume;  // mm3
};

// Lengths mm, areas mm2, volumes mm3, angles degrees.
struct EngineData {
  char name[18];
  float bore;
  float stroke;
  float conrod_length;
  float pin_offset[kMaxCylinders];
  float compression_ratio;
  float piston_factor;
  uint32_t number_of_strokes;  // 2 or 4
  uint32_t type;               // EngineType
  uint32_t number_of_cylinders;
  uint32_t volume_calculation;  // VolumeCalculation
  uint32_t firing_order;
  float cylinder_tdc_offset[kMaxCylinders];
  float clearance_volume;  // derived
  float piston_area;       // derived
  float swept_volume;      // derived
  CustomVolume custom_volume;
  float ivo_ca;
  float ivc_ca;
  float evo_ca;
  float evc_ca;
  float tdc_error;
};

// --- Channel types ------------------------------------------------------------------------------
enum ChannelType : uint32_t {
  CHANNEL_UNKNOWN = 0,
  CHANNEL_ENG_SPEED = 1,
  CHANNEL_CYLPR = 2,
  CHANNEL_INJPR = 3,
  CHANNEL_NEEDLELIFT = 4,
  CHANNEL_VALVELIFT = 5,
  CHANNEL_INLETPR = 6,
  CHANNEL_EXHPR = 7,
  CHANNEL_LOWT = 8,
  CHANNEL_HIGHT = 9,
  CHANNEL_SPKPRICURR = 10,
  CHANNEL_SPKSECCURR = 11,
  CHANNEL_BLOCKACC = 12,
  CHANNEL_IGNANG = 13,
  CHANNEL_CPS = 14,
  CHANNEL_CID = 15,
  CHANNEL_INJECTOR = 16,
  CHANNEL_TIME = 17,
  CHANNEL_FRP = 18,
  CHANNEL_RESULTS = 19,
  CHANNEL_SCALAR = 20,
  CHANNEL_STATEVAR = 21,
  CHANNEL_CAN = 22,
  CHANNEL_DIGITAL = 23,
  CHANNEL_STD_RESULTS = 24,
  CHANNEL_LS_DAQ = 25,
  CHANNEL_TEMPERATURE = 26,
  CHANNEL_PRESSURE = 27,
  CHANNEL_OPTRAND_DIAG = 28,
  CHANNEL_TOOTH_PERIODS = 29,
  CHANNEL_VIRTUAL = 30,
  CHANNEL_GENERIC = 31,
  CHANNEL_INJECTOR_CURR = 32,
  CHANNEL_VOLUME = 33,
  CHANNEL_PHASE_VOLTAGE = 34,
  CHANNEL_PHASE_CURRENT = 35,
};
inline constexpr uint32_t kNumberOfChannelTypes = 36;

struct ChannelTypeDefinition {
  uint32_t id;
  char name[64];
  uint32_t abscissa_type;  // default kind: 1 crank angle, 2 cycle
  char description[256];
  float min;  // default diagram axis range
  float max;
  char units[12];
  uint32_t inputs;  // bit mask of acquisition input kinds offering the type
};

// Row `type`, or null beyond the table.
const ChannelTypeDefinition* Get_Channel_Type_Definition(uint32_t type);

// --- Channel ------------------------------------------------------------------------------------
// Data layout by abscissa kind: CRANKANGLE and FREQUENCY hold samples_per_cycle values per
// cycle, cycle after cycle; CYCLE one value per cycle (samples_per_cycle = cycles held);
// HISTOGRAM 800 values per cycle; other kinds samples_per_cycle values in one run.
struct ChannelData {
  char name[64];  // unique within the file, compared without regard to case
  char short_name[10];
  char matlab_name[64];
  char description[256];
  uint32_t type;  // ChannelType
  char units[10];
  float tdc_offset;
  float scale_factor;
  double offset;
  double slope;
  float min;
  float max;
  float* data;
  double* double_data;
  float* cycle_duration;  // one value per cycle, ms
  uint32_t samples_per_cycle;
  uint32_t cylinder;  // 1..16
  Abscissa abscissa;
  OffsetConfig offset_config;
  SOCConfig soc_config;
  FilterConfig filter;
  DigitalConfig digital;
  CamConfig camshaft;
  uint8_t analysed;
  uint8_t loaded;
  uint8_t selected;
  Parameter* parameters;
};

// --- Data file ----------------------------------------------------------------------------------
inline constexpr size_t kFileNameSize = 4096;
// Samples per revolution of a new record's theta table, and of an I-File without
// crank-angle data.
inline constexpr uint32_t kDefaultCrankResolution = 7200;

enum FileType : int32_t { FILE_TYPE_NONE = 0, FILE_TYPE_IFILE = 1, FILE_TYPE_CSV = 2 };

// Cycle timing that a recording states beside its channels (an AVL I-File's timing group):
// one duration per cycle and cumulative time stamps, both counted in ticks of `tick_ms`.
// The arrays belong to the file's reader and stay valid until the file is released.
struct CycleTiming {
  const int16_t* durations;  // one per cycle; 0 where the recording has none
  uint32_t duration_count;
  const int32_t* stamps;  // cumulative, one per cycle (stamp_type 0) or per 16 cycles (1)
  uint32_t stamp_count;
  double tick_ms;
  int16_t stamp_type;
};

struct FileData {
  EngineData engine;
  uint32_t number_of_channels;
  uint32_t number_of_cycles;
  char comment[256];
  ChannelData* channels;
  char filename[kFileNameSize];
  int64_t date;  // seconds since 1970
  uint8_t header_loaded;
  int32_t file_type;  // FileType
  uint8_t modified;
  uint32_t number_of_threads;
  uint32_t crank_resolution;  // samples per revolution
  double time_resolution;     // milliseconds per time-base step
  uint32_t samples_per_cycle;
  float samples_per_degree;
  float* theta;        // 2 x samples_per_cycle + 1 crank angles
  void* ifile_header;  // loaded AVL I-File header, owned by its reader
  void* ifile_groups;  // loaded AVL I-File data groups, owned by its reader
  uint32_t timing_group;
  uint8_t swap_bytes;
  char* parameter_file;
  char parameter_file_name[kFileNameSize];
  uint64_t parameter_file_size;
  Parameter* parameters;
  // Set by the reader that attaches ifile_header/ifile_groups: frees both (and what they
  // own) and nulls them. Release_FileData calls it.
  void (*release_ifile_data)(FileData* file);
  // Set by the same reader: fills the cycle timing the file states, false when it states none.
  bool (*read_cycle_timing)(const FileData* file, CycleTiming* timing);
  // The live file only: cycles its ring holds after the number_of_cycles shown, analysed like
  // them (0 in every other file).
  uint32_t buffer_cycles;
};

// The cycles a file's buffers hold: number_of_cycles, and the live ring's further cycles.
inline uint32_t Held_Cycles(const FileData* file) { return file->number_of_cycles + file->buffer_cycles; }

// --- Text ---------------------------------------------------------------------------------------
// Copies at most size - 1 bytes of `source` into `destination` and terminates it, cutting
// before an incomplete UTF-8 sequence; a null source gives an empty text.
void Copy_Bounded_Text(char* destination, size_t size, const char* source);

// The cycle timing `file` states, through its reader; false (and `timing` emptied) when the
// file states none.
bool Get_Cycle_Timing(const FileData* file, CycleTiming* timing);

// --- Creation and release -------------------------------------------------------------------
FileData* Create_FileData();
void Initialise_EngineData(EngineData* engine);
void Initialise_Channel(ChannelData* channel);
// Frees everything the record holds, the theta table included; the engine, the cycle count
// and both resolutions stay, so a reader loading into the record again must build the table
// anew (Ensure_Theta_Table). False for a null file.
bool Release_FileData(FileData* file);
// Frees the block that the pointer at `holder` points to and nulls it; false when there
// was nothing to free. Does not release what the block owns.
bool Free_Buffer(void* holder);
void Release_Channel(FileData* file, uint32_t n);
void Free_ChannelData(ChannelData* channel);
void Release_EngineData(EngineData* engine);
void Free_File_Parameters(FileData* file);
void Free_Parameter_List(Parameter** head);
void Move_ChannelData(ChannelData* source, ChannelData* destination);

// --- Channel list ---------------------------------------------------------------------------------
bool Add_Channel(FileData* file, AnalysisCollection* collection, const char* name, bool allow_duplicate);
// Releases the configuration whose channel is n and renumbers those above it; statistics
// groups name channels by index, so the caller rebuilds them.
bool Remove_Channel(FileData* file, AnalysisCollection* collection, uint32_t n);
void Rename_Channel(FileData* file, uint32_t n, const char* new_name);
bool Reallocate_Channels(FileData* file);
// 1 and the index when found; kind 0 accepts any abscissa kind.
int Find_Channel_By_Name(const FileData* file, const char* name, uint32_t kind, uint32_t* index);
int32_t Get_Channel_Index(const FileData* file, const ChannelData* channel);
bool Get_Channel_Units(const FileData* file, const char* name, char* units_out);
// Appends a parameter (its name in all three name fields) to a list, a channel's or the file's.
void Append_Parameter(Parameter** list, const char* name, const char* units, const char* description,
                      uint32_t value_type, const void* value);
void Add_Channel_Parameter(ChannelData* channel, const char* name, const char* units, const char* description,
                           uint32_t value_type, const void* value);
void Add_File_Parameter(FileData* file, const char* name, const char* units, const char* description,
                        uint32_t value_type, const void* value);
// The description an import gives a channel from its type: the type's long name and
// " for Cylinder n", or the long name alone for cylinder 0.
void Set_Type_Description(ChannelData* channel);

// --- Resizing and resolution --------------------------------------------------------------------
// Resizes every cycle-based buffer (each channel holding data, every configuration's kept
// results and cycle classification) or, when one allocation fails, none: then it reports
// the failed allocation at LOG_ERROR and returns false with the file as it was. True when
// resized or when there is nothing to do (null file, 0 or the current count, no channels).
bool Set_Number_Of_Cycles(FileData* file, AnalysisCollection* collection, uint32_t cycles);
// Rebuilds the theta table for the engine's strokes; 0 and resolutions above 2^22 are
// ignored, and a failed allocation keeps the old table and resolution.
void Set_Crank_Resolution(FileData* file, uint32_t samples_per_revolution);
// Builds the theta table of a record that has none (a released one) for the crank
// resolution it kept, or a new record's where it has none; a built table is left as it is.
// False when the table could not be allocated (reported as Set_Crank_Resolution reports it).
bool Ensure_Theta_Table(FileData* file);
// Accepts only whole multiples or divisors of the current step that every TIME channel's
// first-block spacing can follow exactly; otherwise nothing changes.
bool Set_Time_Resolution(FileData* file, double milliseconds);
void Reset_Channel_Buffers(FileData* file);
void Rotate_Cycle_Buffer(ChannelData* channel, uint32_t first_cycle, uint32_t cycles);
void Calculate_Channel_Range(FileData* file, uint32_t n);
void Calculate_Data_Ranges(FileData* file, AnalysisCollection* collection);

// Crank angle of theta index i, exactly as the theta table holds it.
inline float Theta_Angle(float samples_per_degree, uint32_t number_of_strokes, uint32_t i) {
  return static_cast<float>(i) / samples_per_degree - 180.0f * static_cast<float>(number_of_strokes);
}
