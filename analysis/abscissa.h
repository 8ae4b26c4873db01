#pragma once
// The x-axis of a channel. A crank-angle channel is sampled in up to five measurement
// blocks, each a run of samples at a fixed spacing; positions are indices of the file's
// theta table (index 0 = -180 x strokes degrees, 1 / samples_per_degree degrees apart).
// The record owns every array (malloc/free); see filedata.h for the conventions.
#include <cstdint>

struct FileData;

enum AbscissaType : uint32_t {
  ABSCISSA_UNKNOWN = 0,
  ABSCISSA_CRANKANGLE = 1,
  ABSCISSA_CYCLE = 2,
  ABSCISSA_TIME = 3,
  ABSCISSA_HERTZ = 4,
  ABSCISSA_TOOTH = 5,
  ABSCISSA_FREQUENCY = 6,
  ABSCISSA_ASYNC_UTC = 7,
  ABSCISSA_EVENT = 8,
  ABSCISSA_HISTOGRAM = 9,
};

inline constexpr uint32_t kMaxMeasurementBlocks = 5;
inline constexpr uint32_t kHistogramBins = 800;  // values per cycle of a HISTOGRAM record
inline constexpr float kFloatEpsilon = 1.1920929e-7f;

struct Abscissa {
  uint32_t type;  // AbscissaType
  char units[10];
  uint32_t number_of_blocks;  // 0..5
  uint32_t* samples;          // [blocks] samples in each block
  uint32_t* start;            // [blocks] theta index of the first sample (TIME: time-base index)
  uint32_t* resolution;       // [blocks] theta indices between samples (TIME: time-base steps)
  // Lookups, rebuilt by Calculate_Abscissa_Lookups after any change of blocks or resolution.
  uint32_t* sample_theta_index;  // [samples] theta index of every sample
  uint32_t* theta_sample;        // [lookup length] sample at or before each theta index
  float* weight_this;            // [lookup length] weight of that sample
  float* weight_next;            // [lookup length] weight of the following sample
  float* volume;                 // cylinder volume per theta index up to the lookup end
  float* sample_theta;           // [samples] crank angle of every sample, degrees
  void* axis_data;               // [samples] explicit x values of non-crank-angle kinds
  uint32_t axis_data_type;       // ValueType: 2 float, 4 int32, 5 double, 11 int64; 1 none
  double axis_scale;
  double axis_offset;
};

// Input of Abscissa_From_Measurement_Table; angles in degrees.
struct MeasurementTable {
  uint32_t count;  // 1..5
  float start_angle[kMaxMeasurementBlocks];
  float finish_angle[kMaxMeasurementBlocks];
  float resolution_angle[kMaxMeasurementBlocks];
};

void Initialise_Abscissa(Abscissa* abscissa);
// Frees every array, empties units, sets blocks and type to 0; axis type/scale/offset stay.
void Free_Abscissa(Abscissa* abscissa);
// Frees every array and nulls it; kind, units, blocks count and axis settings stay.
void Free_Abscissa_Arrays(Abscissa* abscissa);
// Nulls the lookup pointers without freeing them (records that share a channel's lookups).
void Detach_Abscissa_Lookups(Abscissa* abscissa);
// Copies type, units, blocks and axis data (not the lookups); returns the total samples.
uint32_t Copy_Abscissa(const Abscissa* source, Abscissa* destination);
// Sum of the block samples; 0 for a null abscissa, no samples array or 6+ blocks.
uint32_t Get_Abscissa_Sample_Count(const Abscissa* abscissa);
const char* Get_Abscissa_Type_Name(uint32_t code);
// Copies or converts `count` axis values into `destination` as `value_type`.
void Copy_Abscissa_Data(const Abscissa* abscissa, uint32_t value_type, void* destination, uint64_t count);

// Makes the abscissa one block of `samples` samples from `start`, `resolution` apart, in
// `units`; its kind and axis settings are reset. False (reported) when memory runs out.
bool Set_Single_Abscissa_Block(Abscissa* abscissa, uint32_t start, uint32_t resolution, uint32_t samples,
                               const char* units);

bool Abscissa_From_Measurement_Table(const FileData* file, const MeasurementTable* table, Abscissa* abscissa);
void Set_Abscissa_Segment(Abscissa* abscissa, uint32_t number_of_strokes, uint32_t crank_resolution, uint32_t block,
                          float start_angle, float finish_angle, float resolution_angle);
void Set_Channel_Measurement_Tables(FileData* file, uint32_t channel, uint32_t count, const uint32_t* start,
                                    const uint32_t* resolution, const uint32_t* samples);
bool abscissa_from_angles(const FileData* file, Abscissa* abscissa, uint32_t count, const float* angles);
bool abscissa_equal(const Abscissa* a, const Abscissa* b);

bool Calculate_Theta_Lookups(Abscissa* abscissa, uint32_t samples_per_cycle, uint32_t number_of_strokes,
                             float samples_per_degree);
// Builds the lookups and checks the blocks against the theta table. The cylinder-volume
// table is the engine-geometry code's to fill (Calculate_Cylinder_Volume).
bool Calculate_Abscissa_Lookups(FileData* file, uint32_t channel);

// Abscissa editor conversions, in theta indices of the file's two-cycle theta table.
// convert_abscissa_to_blocks writes at most `capacity` ranges and returns 0 when the abscissa
// needs more (or on bad input). build_measurement_table is the same with room for every range
// an abscissa of up to five blocks can give (kMaxMeasurementRanges entries in each array):
// `n` is the file's samples per cycle; each range is a start, a finish and a resolution.
// round_abscissa_blocks makes the abscissa's blocks from up to three ranges (those with their
// `enabled` flag 1) on the cycle that ends at `theta_max`, each range normalised first (start
// and finish swapped when reversed, a start within `minimum_resolution` of 0 made 0, a finish
// within it of the cycle's end made that end, both onto the range's grid); it returns the
// blocks' total sample count, and 0, leaving the abscissa alone, for a null pointer, a range
// whose resolution does not fit the cycle or ranges that would need more than five blocks
// (0 too, the abscissa then without blocks, when the ranges give no block). Every step is
// logged at LOG_DEBUG.
inline constexpr uint32_t kMaxMeasurementRanges = 3 * kMaxMeasurementBlocks + 1;
uint32_t convert_abscissa_to_blocks(uint32_t half_span, const Abscissa* abscissa, uint32_t capacity, uint32_t* first,
                                    uint32_t* finish, uint32_t* resolution);
uint32_t build_measurement_table(uint32_t n, const Abscissa* abscissa, uint32_t* start, uint32_t* finish,
                                 uint32_t* resolution);
uint32_t round_abscissa_blocks(uint32_t theta_max, Abscissa* abscissa, uint32_t minimum_resolution,
                               const uint32_t first[3], const uint32_t finish[3], const uint32_t resolution[3],
                               const uint8_t enabled[3]);
