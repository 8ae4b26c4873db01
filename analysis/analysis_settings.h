#pragma once
// Channel analysis settings: the analysis-wide AnalysisSettings block of an AnalysisConfig
// and the five per-channel settings records that every ChannelData embeds.
//
// Plain records: trivially copyable, arrays owned through malloc/free, text fields
// bounded and NUL-terminated, 8-bit text in UTF-8 (see filedata.h).
#include <cstdint>

struct ChannelData;
struct Parameter;
struct StatisticsGroup;  // defined with the statistics groups of the analysis collection

inline constexpr unsigned kChannelNameSize = 64;  // name fields, terminator included

// --- Pressure offset correction ---------------------------------------------------------
enum OffsetType : uint32_t {
  OFFSET_NONE = 0,
  OFFSET_FIXED = 1,
  OFFSET_POLYTROPIC_2PT = 2,
  OFFSET_WINDOW = 3,
  OFFSET_MEAN = 4,
  OFFSET_WINDOW_ABSOLUTE = 5,
  OFFSET_POLYTROPIC_3PT = 6,
  OFFSET_RESULT_CHANNEL = 7,
};

struct OffsetConfig {
  uint32_t type;
  float polytropic_value;
  float fixed_value;
  char channel[kChannelNameSize];  // reference channel of WINDOW, WINDOW_ABSOLUTE, RESULT_CHANNEL
  float start_window;
  float finish_window;
  uint32_t window_size;  // half width (degrees) of each polytropic averaging window
  uint8_t truncate;
};

// --- Start of combustion ----------------------------------------------------------------
enum SOCType : uint32_t {
  SOC_INVALID = 0,
  SOC_FIXED = 1,
  SOC_CA_CHANNEL_RISE = 2,
  SOC_CA_CHANNEL_FALL = 3,
  SOC_CA_CHANNEL_AVG = 4,
  SOC_CYC_CHANNEL = 5,
  SOC_DIGITAL_RISING_EDGE = 7,
  SOC_DIGITAL_FALLING_EDGE = 8,
};
// Type 6 has no name of its own (writers show it as UNKNOWN; the script calls it
// POSITIVE_HR): the start of combustion is estimated from the pressure trace.
inline constexpr uint32_t kSocEstimatedFromPressure = 6;

struct SOCConfig {
  float start_window;
  float finish_window;
  float fixed_value;
  uint32_t type;
  char channel[kChannelNameSize];  // source channel
  uint8_t aligned;
  uint8_t invert;
};

// --- Filter ---------------------------------------------------------------------------------
enum FilterType : int32_t {
  FILTER_NONE = 0,
  // 1..4: a 19-sample moving average (no name)
  FILTER_FIR_LOW_PASS = 5,
  FILTER_FIR_HIGH_PASS = 6,
  FILTER_FIR_BAND_PASS = 7,
  FILTER_FIR_BAND_BARRIER = 8,
  FILTER_FIR_SPECIFIED = 9,
  FILTER_FIR_SPECIFIED_RATE = 10,
  FILTER_MEDIAN = 11,
  // 12: second-order Butterworth low-pass (no name)
};

struct FilterConfig {
  int32_t type;
  float lower_frequency;
  float upper_frequency;
  uint8_t filtered;  // the channel's data have been filtered
};

// --- Digital conversion ---------------------------------------------------------------------
enum DigitalType : int32_t { DIGITAL_NONE = 0, DIGITAL_AUTO = 1, DIGITAL_THRESHOLD = 2 };

struct DigitalConfig {
  int32_t type;
  float set_high;   // level at which the signal becomes high
  float clear_low;  // level at which it becomes low
  uint8_t invert;
  float filter;
};

// --- Camshaft ---------------------------------------------------------------------------------
enum CamType : uint32_t {
  CAM_NONE = 0,
  CAM_INLET_CID = 1,
  CAM_EXHAUST_CID = 2,
  CAM_4_PLUS_2 = 3,
  CAM_BOSCH_QUICK_SYNC = 4,
  CAM_4_MINUS_1 = 5,
  CAM_STRATA_INLET = 6,
  CAM_STRATA_EXHAUST = 7,
};
enum CamEdge : uint32_t { CAM_EDGE_FALLING = 1, CAM_EDGE_RISING = 2, CAM_EDGE_BOTH = 3 };

struct CamConfig {
  uint32_t type;
  float reference_angle;
  float offset;
  uint32_t edge;
  uint8_t invert;
};

// --- Analysis-wide settings -------------------------------------------------------------------
enum EEOCMethod : int32_t { EEOC_BRUNT = 1, EEOC_FIXED = 2 };
enum EngineSpeedType : int32_t {
  ENGINE_SPEED_NONE = 0,  // also NOTHING
  ENGINE_SPEED_SPECIFY = 1,
  ENGINE_SPEED_CHANNEL_AVERAGE = 2,
  ENGINE_SPEED_AVL_RZT = 3,  // also IFILE
};
enum KnockIntegralType : int32_t { KNOCK_RECTIFIED_INTEGRAL = 0, KNOCK_SQUARED_INTEGRAL = 1 };
enum HeatReleaseModel : int32_t { HR_FIRST_LAW = 0, HR_POLY_FIRST = 1, HR_AVL_THERMO1 = 2 };
enum HeatReleaseWindow : int32_t { HR_WINDOW_IVC_EVO = 1, HR_WINDOW_SOC_EEOC = 2 };
enum HeatTransferModel : int32_t {
  HT_NONE = 0,
  HT_ANNAND = 1,
  HT_WOSCHNI = 2,
  HT_HOHENBERG = 3,
  HT_EICHELBERG = 4,
  HT_NUSSELT = 5,
  HT_BRILING = 6,
  HT_WOSCHNI_GT = 7,
  HT_ASSANIS = 8,
};
enum GammaMethod : int32_t {
  GAMMA_BRUNT = 1,
  GAMMA_KULZER = 2,
  GAMMA_MEASURED_MEAN = 3,
  GAMMA_MEASURED = 4,
  GAMMA_AIR = 5,
  GAMMA_SPECIFIED = 6,
  GAMMA_INDOLENE = 7,
  GAMMA_PROPANE = 8,
  GAMMA_HAYES = 9,
  GAMMA_CHANG = 10,
  GAMMA_AVL_THERM1_FIXED = 11,
  GAMMA_AVL_THERM1_CALC = 12,
  GAMMA_AVL_THERM1_A = 13,
};
enum GasTempModel : int32_t { GAS_TEMP_REF_CA = 1, GAS_TEMP_IVC = 2, GAS_TEMP_AVL_THERMO1 = 3 };
enum IMEPMethod : int32_t { IMEP_ACTUAL_PRESSURE = 1, IMEP_MEAN_PRESSURE = 2, IMEP_MEAN_PRESSURE_1DEG = 3 };
enum MFBModel : uint32_t { MFB_KORDAL = 1, MFB_TAMSEN_RASSWEILER = 2, MFB_TAMSEN_HOHENBERG = 3 };
// Bits of motored_pressure_method; a clear bit means FIXED_N, IVC and no extrapolation.
enum MotoredPressureBits : uint32_t {
  MOTORED_POLY_COMP = 1u << 0,    // index from the compression window instead of fixed 1.3
  MOTORED_POLY_FINISH = 1u << 1,  // start at the end of the compression window instead of IVC
  MOTORED_BDC = 1u << 2,          // extrapolate to BDC
};
enum TLAMethod : uint32_t { TLA_POLYNOMIAL = 1, TLA_SMOOTHED_POLYNOMIAL = 2, TLA_SLICE = 3 };
enum SmoothedPressureMethod : int32_t { SMOOTH_MOVING_AVERAGE = 1, SMOOTH_SAVITZKY_GOLAY = 2 };
enum StatsType : int32_t { STATS_RATIO = 1, STATS_PERCENT = 2 };
enum PressureRiseMethod : int32_t { PRESSURE_RISE_DERIVATIVE = 1, PRESSURE_RISE_SAVITZKY_GOLAY = 2 };

// Field names are the configuration script's keywords; angles in degrees from firing TDC.
struct AnalysisSettings {
  float annand_a;
  float cd_finish_angle;
  float cd_start_angle;
  float crankcase_pressure;
  float d2p_window;
  float deactivation_delta_p;
  float eeoc_default;
  float eeoc_finish_window;
  float eeoc_index;
  float eeoc_start_window;
  float engine_speed;
  float fft_finish_window;
  float fft_reference_finish;
  float fft_reference_start;
  float fft_start_window;
  float fft_stats_maximum;
  float fft_stats_resolution;
  float injector_finish_window;
  float injector_start_window;
  float knock_boss_reference_finish_window;
  float knock_boss_reference_start_window;
  float knock_boss_finish_window;
  float knock_boss_start_window;
  float knock_hist_alarm_threshold_hist_factor;
  float knock_hist_alarm_threshold_pressure_factor;
  float knock_hist_lower_threshold;
  float knock_hist_shutdown_threshold_hist_factor;
  float knock_hist_shutdown_threshold_pressure_factor;
  float knock_hist_time_cycle;
  float knock_kbf;
  float knock_knkbint;
  float knock_onset_threshold;
  float knock_pkp;
  float mega_knock_kbf;
  float mega_knock_knkbint;
  float mega_knock_pkp;
  float mfb_n;
  float misfire_imep;
  float pkp_finish_angle;
  float pkp_smoothing_range;
  float pkp_smoothing_resolution;
  float pkp_start_angle;
  float poly_comp_finish_angle;
  float poly_comp_start_angle;
  float poly_exp_finish_angle;
  float poly_exp_start_angle;
  float pressure_rise_finish_angle;
  float pressure_rise_range;
  float pressure_rise_start_angle;
  float R;
  float soc_default;  // no default: Initialise_AnalysisConfig leaves it untouched
  float soc_threshold;
  float temp_ref_ca;
  float tla_range;
  float t_ivc;
  float t_wall;
  float slowburn_imep;
  float wiebe_a_finish;
  float wiebe_a_start;
  float wiebe_a_step;
  float wiebe_m_finish;
  float wiebe_m_start;
  float wiebe_m_step;
  int32_t eeoc_method;
  uint32_t engine_speed_channel;
  int32_t engine_speed_type;
  uint32_t knock_hist_min_cycles;
  int32_t knock_integral_type;
  int32_t heat_release_model;
  int32_t heat_release_window;
  int32_t heat_transfer_model;
  uint32_t max_number_of_injections;
  int32_t gamma_method;
  int32_t gas_temp_model;
  int32_t imep_method;
  uint32_t mfb_model;
  uint32_t misfire_cycles_f;
  uint32_t misfire_cycles_m;
  uint32_t misfire_cycles_s;
  uint32_t motored_pressure_method;
  uint32_t tla_method;
  int32_t smoothed_pressure_method;
  int32_t stats_type;
  int32_t pressure_rise_method;
  uint8_t align_injections_to_tdc;
  uint8_t interpolate_mfb;
  uint8_t restrike_analysis;
};

// --- Statistics records that an AnalysisConfig holds (filled by the statistics code) --------
struct CycleStatistics {
  float sum;
  float mean;
  float minimum;
  float maximum;
  float std_dev;  // divisor n - 1
  float lnv;      // minimum / mean (ratio or percent by stats_type)
  float cov;      // std_dev / mean (ratio or percent by stats_type)
  float skewness;
  float kurtosis;  // excess kurtosis
  float range;
};

// Five arrays of one common length, owned by the record.
struct StatisticsArray {
  float* values;
  float* mean;
  float* minimum;
  float* maximum;
  float* std_dev;
};

// State byte of an analysis type in AnalysisConfig::requested.
enum AnalysisState : uint8_t {
  ANALYSIS_OFF = 0,
  ANALYSIS_PREREQUISITE = 1,  // needed by another computed type
  ANALYSIS_DEFAULT = 2,       // computed by default for the channel type
  ANALYSIS_REQUESTED = 3,     // requested: kept for every cycle and written out
};

// One analysed channel. `requested`, `results`, `cycle_statistics` and
// `statistics_arrays` hold one entry per registered analysis type; whoever allocates them
// sets `number_of_types` to that count, which is what every routine here walks.
struct AnalysisConfig {
  uint32_t channel;  // index of the analysed channel in the FileData
  uint32_t cycles;   // cycle count the per-cycle buffers are sized for
  AnalysisSettings settings;
  uint8_t* requested;
  ChannelData* results;           // record k holds analysis type k, laid out as a ChannelData
  uint8_t* cycle_classification;  // one byte per cycle (crank-angle channels only)
  CycleStatistics* cycle_statistics;
  StatisticsArray* statistics_arrays;
  uint32_t* statistics_lengths;  // entries allocated in each statistics_arrays record
  CycleStatistics channel_statistics;
  StatisticsArray channel_sample_statistics;
  uint32_t number_of_types;
};

// The analysis of one FileData. Configurations need not cover every channel: the one of a
// channel is the configuration whose `channel` equals its index (Find_AnalysisConfig).
struct AnalysisCollection {
  AnalysisConfig* configs;
  StatisticsGroup* groups;
  uint32_t number_of_configs;
  uint32_t number_of_groups;
};

// Defaults of the analysis-wide settings (every field except soc_default); null: nothing.
void Initialise_AnalysisConfig(AnalysisSettings* settings);
// Copies every settings field, soc_default included; false when either is null.
bool Copy_AnalysisConfig(const AnalysisSettings* source, AnalysisSettings* destination);

// Defaults of the per-channel records as a fresh ChannelData has them.
void Initialise_Offset_Config(OffsetConfig* config);
void Initialise_SOC_Config(SOCConfig* config);
void Initialise_Filter_Config(FilterConfig* config);
void Initialise_Digital_Config(DigitalConfig* config);
void Initialise_Cam_Config(CamConfig* config);

// Copy every field; nothing when either pointer is null.
void Copy_Offset_Config(const OffsetConfig* source, OffsetConfig* destination);
void Copy_SOC_Config(const SOCConfig* source, SOCConfig* destination);
void Copy_Filter_Config(const FilterConfig* source, FilterConfig* destination);
void Copy_Digital_Config(const DigitalConfig* source, DigitalConfig* destination);
void Copy_Cam_Config(const CamConfig* source, CamConfig* destination);

// Appends a copy of the list starting at `source` to the (empty) list at `*destination_head`,
// node by node in order. Values are copied for value types 2..11 and 13; a text (12) or a
// node whose value array cannot be allocated gets a null value pointer.
void Copy_Parameter_List(const Parameter* source, Parameter** destination_head);

// Moves a configuration into a new array slot: a field-by-field copy that takes the
// pointers along; the caller then discards the source slot without releasing it.
void Move_AnalysisConfig(AnalysisConfig* source, AnalysisConfig* destination);
// Frees everything a configuration owns and nulls its pointers; the results records'
// shared abscissa lookups belong to the analysed channel and are only detached.
void Release_AnalysisConfig(AnalysisConfig* config);
// As Release_AnalysisConfig, but keeps the state bytes, the type count and the channel's
// own sample statistics: what Configure_Analysis_Channels builds again.
void Release_Results_Tables(AnalysisConfig* config);
// Frees what one results record owns; the lookups it shares with its channel are only detached.
void Release_Result_Record(ChannelData* record);
// The configuration of channel `channel`, or null.
AnalysisConfig* Find_AnalysisConfig(AnalysisCollection* collection, uint32_t channel);
// Frees the five arrays of a statistics array and nulls them.
void Free_StatisticsArray(StatisticsArray* array);
