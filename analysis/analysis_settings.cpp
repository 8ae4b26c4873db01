/*
 * Gives the analysis and per-channel settings records their defaults, and copies, moves and frees
 * the records that an analysis configuration owns. The settings records hold no pointers, so a
 * struct assignment copies them completely. AnalysisConfig does own malloc'd tables, so assigning
 * one hands over addresses rather than duplicating data. Teardown runs from Release_AnalysisConfig
 * through Release_Results_Tables to the single results and statistics records, and number_of_types
 * has to stay valid until the per-type loops are done. Freed pointers are nulled along the way, so
 * a released configuration can be released again.
 */
#include "analysis/analysis_settings.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "analysis/filedata.h"

// Covers the block assignments in Copy_AnalysisConfig and Move_AnalysisConfig. A member with its
// own copy or destructor logic would break records that live in malloc'd memory and are dropped
// with plain free.
static_assert(std::is_trivially_copyable_v<AnalysisSettings> && std::is_trivially_copyable_v<AnalysisConfig>,
              "settings records are copied field by field");

// Assigns field by field without zeroing the block first, unlike the per-channel initialisers
// below. A field added to AnalysisSettings therefore keeps whatever the memory held until it gets
// a line here.
void Initialise_AnalysisConfig(AnalysisSettings* s) {
  if (s == nullptr) return;
  s->annand_a = 0.45f;
  s->cd_finish_angle = 40.0f;
  s->cd_start_angle = 0.0f;
  s->crankcase_pressure = 1.0f;
  s->d2p_window = 1.0f;
  s->deactivation_delta_p = 5.0f;
  s->eeoc_default = 60.0f;
  s->eeoc_finish_window = 130.0f;
  s->eeoc_index = 1.15f;
  s->eeoc_start_window = -10.0f;
  s->engine_speed = 1000.0f;
  s->fft_finish_window = 40.0f;
  s->fft_reference_finish = 0.0f;
  s->fft_reference_start = -40.0f;
  s->fft_start_window = 0.0f;
  s->fft_stats_maximum = 100.0f;
  s->fft_stats_resolution = 0.25f;
  s->injector_finish_window = 360.0f;
  // With the finish at 360 the default window spans 720 degrees, a whole four-stroke cycle.
  s->injector_start_window = -360.0f;
  s->knock_boss_reference_finish_window = 0.0f;
  s->knock_boss_reference_start_window = -40.0f;
  s->knock_boss_finish_window = 40.0f;
  s->knock_boss_start_window = 0.0f;
  s->knock_hist_alarm_threshold_hist_factor = 1.2f;
  s->knock_hist_alarm_threshold_pressure_factor = 1.5f;
  s->knock_hist_lower_threshold = 10.0f;
  s->knock_hist_shutdown_threshold_hist_factor = 1.4f;
  s->knock_hist_shutdown_threshold_pressure_factor = 2.0f;
  s->knock_hist_time_cycle = 1.5f;
  s->knock_kbf = 10000.0f;
  s->knock_knkbint = 10000.0f;
  s->knock_onset_threshold = 1.0f;
  s->knock_pkp = 2.0f;
  s->mega_knock_kbf = 10000.0f;
  s->mega_knock_knkbint = 10000.0f;
  s->mega_knock_pkp = 10.0f;
  s->mfb_n = 1.32f;
  s->misfire_imep = 0.2f;
  s->pkp_finish_angle = 40.0f;
  s->pkp_smoothing_range = 2.0f;
  s->pkp_smoothing_resolution = 0.2f;
  s->pkp_start_angle = 0.0f;
  s->poly_comp_finish_angle = -30.0f;
  s->poly_comp_start_angle = -70.0f;
  s->poly_exp_finish_angle = 100.0f;
  s->poly_exp_start_angle = 60.0f;
  s->pressure_rise_finish_angle = 90.0f;
  s->pressure_rise_range = 2.0f;
  s->pressure_rise_start_angle = -90.0f;
  s->R = 287.0f;
  s->soc_threshold = 0.1f;
  s->temp_ref_ca = -40.0f;
  s->tla_range = 14.0f;
  s->t_ivc = 340.0f;
  s->t_wall = 450.0f;
  s->slowburn_imep = 5.0f;
  s->wiebe_a_finish = 30.0f;
  s->wiebe_a_start = 0.1f;
  s->wiebe_a_step = 0.1f;
  s->wiebe_m_finish = 10.0f;
  s->wiebe_m_start = 0.1f;
  s->wiebe_m_step = 0.1f;
  s->eeoc_method = EEOC_BRUNT;
  s->engine_speed_channel = 0;
  s->engine_speed_type = ENGINE_SPEED_AVL_RZT;
  s->knock_hist_min_cycles = 30;
  s->knock_integral_type = KNOCK_RECTIFIED_INTEGRAL;
  s->heat_release_model = HR_FIRST_LAW;
  s->heat_release_window = HR_WINDOW_SOC_EEOC;
  s->heat_transfer_model = HT_WOSCHNI;
  s->max_number_of_injections = 6;
  s->gamma_method = GAMMA_BRUNT;
  s->gas_temp_model = GAS_TEMP_REF_CA;
  s->imep_method = IMEP_MEAN_PRESSURE;
  s->mfb_model = MFB_KORDAL;
  s->misfire_cycles_f = 25;
  s->misfire_cycles_m = 100;
  s->misfire_cycles_s = 1000;
  // Bits 1 and 2 combine to 3. MOTORED_BDC (4) stays clear, so there is no extrapolation to BDC.
  s->motored_pressure_method = MOTORED_POLY_COMP | MOTORED_POLY_FINISH;
  s->tla_method = TLA_POLYNOMIAL;
  s->smoothed_pressure_method = SMOOTH_MOVING_AVERAGE;
  s->stats_type = STATS_RATIO;
  s->pressure_rise_method = PRESSURE_RISE_DERIVATIVE;
  s->align_injections_to_tdc = 0;
  s->interpolate_mfb = 0;
  s->restrike_analysis = 0;
}

// On false the destination is left untouched.
bool Copy_AnalysisConfig(const AnalysisSettings* source, AnalysisSettings* destination) {
  if (source == nullptr || destination == nullptr) return false;
  *destination = *source;
  return true;
}

// Value-initialising first makes the fixed value, channel name and truncate flag zero, so only the
// non-zero defaults need a line. The other per-channel initialisers work the same way.
void Initialise_Offset_Config(OffsetConfig* c) {
  if (c == nullptr) return;
  *c = OffsetConfig{};
  c->type = OFFSET_NONE;
  c->polytropic_value = 1.32f;
  c->start_window = -100.0f;
  c->finish_window = -65.0f;
  // A half width, so each averaging window is 10 degrees wide.
  c->window_size = 5;
}

void Initialise_SOC_Config(SOCConfig* c) {
  if (c == nullptr) return;
  *c = SOCConfig{};
  c->type = SOC_FIXED;
  c->start_window = -60.0f;
  c->finish_window = 60.0f;
  c->fixed_value = -20.0f;
  c->aligned = 1;
}

void Initialise_Filter_Config(FilterConfig* c) {
  if (c == nullptr) return;
  *c = FilterConfig{};
  c->type = FILTER_NONE;
  c->lower_frequency = 500.0f;
  c->upper_frequency = 500.0f;
}

void Initialise_Digital_Config(DigitalConfig* c) {
  if (c == nullptr) return;
  *c = DigitalConfig{};
  c->type = DIGITAL_AUTO;
  // Set above clear_low to leave a dead band: by these two levels a signal at 1.5 switches neither
  // to high nor to low.
  c->set_high = 2.0f;
  c->clear_low = 1.0f;
  c->filter = 1.0f;
}

void Initialise_Cam_Config(CamConfig* c) {
  if (c == nullptr) return;
  *c = CamConfig{};
  c->type = CAM_NONE;
  // Both edges is the union of the falling (1) and rising (2) bits, 3.
  c->edge = CAM_EDGE_BOTH;
}

namespace {
template <typename Record>
void copy_record(const Record* source, Record* destination) {
  if (source == nullptr || destination == nullptr) return;
  *destination = *source;
}
}  // namespace

// Channel names are copied as whole 64-character fields; a source name that lost its
// terminator comes out terminated.
void Copy_Offset_Config(const OffsetConfig* source, OffsetConfig* destination) {
  copy_record(source, destination);
  // The null test is repeated because copy_record returns without reporting that it skipped the
  // copy. Index 63 is overwritten, so a name filling all 64 bytes keeps its first 63.
  if (source != nullptr && destination != nullptr) destination->channel[kChannelNameSize - 1] = '\0';
}
void Copy_SOC_Config(const SOCConfig* source, SOCConfig* destination) {
  copy_record(source, destination);
  if (source != nullptr && destination != nullptr) destination->channel[kChannelNameSize - 1] = '\0';
}
void Copy_Filter_Config(const FilterConfig* source, FilterConfig* destination) { copy_record(source, destination); }
void Copy_Digital_Config(const DigitalConfig* source, DigitalConfig* destination) { copy_record(source, destination); }
void Copy_Cam_Config(const CamConfig* source, CamConfig* destination) { copy_record(source, destination); }

// The source must not be part of the destination list: the walk would keep reaching the nodes it
// has just appended and never end.
void Copy_Parameter_List(const Parameter* source, Parameter** destination_head) {
  if (source == nullptr || destination_head == nullptr) return;
  // Points at the link to fill, not at a node, so an empty list needs no special case: the first
  // append writes the head pointer itself.
  Parameter** tail = destination_head;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (; source != nullptr; source = source->next) {
    // Zeroed memory gives the node a null next and a null value, so the list is properly
    // terminated after each append.
    auto* node = static_cast<Parameter*>(calloc(1, sizeof(Parameter)));
    if (node == nullptr) return;
    node->id = source->id;
    Copy_Bounded_Text(node->name, sizeof node->name, source->name);
    Copy_Bounded_Text(node->units, sizeof node->units, source->units);
    Copy_Bounded_Text(node->matlab_name, sizeof node->matlab_name, source->matlab_name);
    Copy_Bounded_Text(node->short_name, sizeof node->short_name, source->short_name);
    Copy_Bounded_Text(node->description, sizeof node->description, source->description);
    node->value_type = source->value_type;
    // The count is copied even when the value array is not, so readers have to test value for null
    // before relying on count.
    node->count = source->count;
    const uint64_t width = Value_Type_Size(source->value_type);
    // The division keeps count * width from exceeding size_t. With a 32-bit size_t and 8-byte
    // values the largest accepted count is 536870911. A type of width 0 leaves value null.
    if (source->value != nullptr && width != 0 && source->count != 0 && source->count <= SIZE_MAX / width) {
      const size_t bytes = static_cast<size_t>(source->count * width);
      node->value = malloc(bytes);
      if (node->value != nullptr) memcpy(node->value, source->value, bytes);
    }
    *tail = node;
    tail = &node->next;
  }
}

// Pointers the destination already held are overwritten, not freed, so it must be a fresh or
// released slot. Afterwards both slots hold the same addresses, and releasing the source would
// free the destination's tables.
void Move_AnalysisConfig(AnalysisConfig* source, AnalysisConfig* destination) {
  if (source == nullptr || destination == nullptr || source == destination) return;
  *destination = *source;
}

void Free_StatisticsArray(StatisticsArray* array) {
  if (array == nullptr) return;
  // Iterates over the addresses of the members so that nulling reaches the record itself and not a
  // local copy.
  for (float** field : {&array->values, &array->mean, &array->minimum, &array->maximum, &array->std_dev}) {
    free(*field);
    *field = nullptr;
  }
}

// Detaching has to come before Free_ChannelData, so that the lookups still used by the analysed
// channel are not freed with the record. The record's own memory is an element of the results
// table and is left to the caller.
void Release_Result_Record(ChannelData* record) {
  if (record == nullptr) return;
  Detach_Abscissa_Lookups(&record->abscissa);
  Free_ChannelData(record);
}

void Release_Results_Tables(AnalysisConfig* config) {
  if (config == nullptr) return;
  free(config->cycle_classification);
  config->cycle_classification = nullptr;
  if (config->results != nullptr) {
    // The contents go before the table that holds them. number_of_types must still be the count
    // the tables were allocated for.
    for (uint32_t k = 0; k < config->number_of_types; ++k) Release_Result_Record(&config->results[k]);
  }
  free(config->results);
  config->results = nullptr;
  free(config->cycle_statistics);
  config->cycle_statistics = nullptr;
  if (config->statistics_arrays != nullptr) {
    for (uint32_t k = 0; k < config->number_of_types; ++k) Free_StatisticsArray(&config->statistics_arrays[k]);
  }
  free(config->statistics_arrays);
  config->statistics_arrays = nullptr;
  free(config->statistics_lengths);
  config->statistics_lengths = nullptr;
}

// The configuration struct itself is not freed, as it is a slot in the collection's array.
void Release_AnalysisConfig(AnalysisConfig* config) {
  if (config == nullptr) return;
  Release_Results_Tables(config);
  Free_StatisticsArray(&config->channel_sample_statistics);
  free(config->requested);
  config->requested = nullptr;
  // Cleared last, because Release_Results_Tables uses it to walk the tables; a zero there would
  // leave the buffers inside each record unfreed.
  config->number_of_types = 0;
}

// A linear search in which the first match wins. With configurations for channels 0, 3 and 7,
// channel 3 gives slot 1 and channel 5 gives null. The result points into the configs array, so it
// is valid only while that array stays in place.
AnalysisConfig* Find_AnalysisConfig(AnalysisCollection* collection, uint32_t channel) {
  if (collection == nullptr || collection->configs == nullptr) return nullptr;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
    if (collection->configs[i].channel == channel) return &collection->configs[i];
  }
  return nullptr;
}
