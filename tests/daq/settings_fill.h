/*
 * Fills a DAQStructure with values that a save followed by a load should give back unchanged.
 * FillSettings covers the settings and channels, and FillLaterSections the simulator, alarms,
 * remote channels and devices; both build their lists through the small helpers, which return the
 * new record so that a caller can still alter it. Members the file does not hold are set to what a
 * load produces, since a comparison of the two structures would otherwise differ there. Both
 * expect a structure that is already initialised, and a second call on the same one appends the
 * channels and triggers again.
 */
#pragma once
// One of everything the .daq file's sections from the DAQ section on store, each value apart
// from its default, for the save-and-load tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/analysis_type_ids.h"
#include "analysis/engine_geometry.h"
#include "analysis/analysis_types.h"
#include "daq/daq_file.h"
#include "daq/daq_structure.h"
#include "daq_fixture.h"
#include "daq/records.h"

namespace daq_test {

// Builds one channel and appends it to the structure's list. The blocks argument sets the length
// of the three abscissa arrays and also goes into the physical channel name, so channels with
// different block counts get different names, such as Dev1/ai2 and Dev1/ai0.
inline DAQChannel* AddDAQChannel(DAQStructure& d, const char* name, int32_t input_type, uint32_t blocks) {
  DAQChannel* c = kordal::daq::NewRecord<DAQChannel>();
  // Comes before the assignments below, so that they replace the defaults and not the other way
  // round.
  InitialiseDAQChannel(&d, c);
  std::snprintf(c->name, sizeof c->name, "%s", name);
  std::snprintf(c->units, sizeof c->units, "bar");
  std::snprintf(c->description, sizeof c->description, "description of %s", name);
  std::snprintf(c->physical_channel, sizeof c->physical_channel, "Dev1/ai%u", blocks);
  c->input_type = input_type;
  // Only two kinds of channel are made here: any input type other than analogue gives CHANNEL_CPS.
  c->type = input_type == INPUT_ANALOGUE ? CHANNEL_CYLPR : CHANNEL_CPS;
  c->slope = 2.5f;
  c->offset = -0.25f;
  c->transducer_gain = 16.5f;
  c->charge_amp_gain = 10.0f;
  c->gain_type = GAIN_CHARGE_AMP;
  c->range = 4;
  c->tdc_offset = 180.0f;
  c->terminal_config = TERMINAL_DIFFERENTIAL;
  c->cylinder = 2;
  c->device_serial = 0x01A2B3C4;
  c->channel_number = 3;
  // Member by member: the node's padding stays zero for the byte comparisons.
  c->filter.type = FILTER_FIR_LOW_PASS;
  c->filter.lower_frequency = 250.0f;
  c->filter.upper_frequency = 9000.0f;
  c->digital.type = DIGITAL_THRESHOLD;
  c->digital.set_high = 2.5f;
  c->digital.clear_low = 1.25f;
  c->digital.invert = 1;
  c->digital.filter = 0.5f;
  c->cam_config.type = CAM_INLET_CID;
  c->cam_config.reference_angle = 12.5f;
  c->cam_config.offset = -3.0f;
  c->cam_config.edge = CAM_EDGE_RISING;
  c->cam_config.invert = 1;
  // The reference is by name. In FillSettings it points to a channel that is added last, so for
  // the first channels the name refers to one further down the list.
  OffsetConfig& o = c->offset_config;
  o.type = OFFSET_POLYTROPIC_2PT;
  o.polytropic_value = 1.32f;
  o.fixed_value = 1.013f;
  std::snprintf(o.channel, sizeof o.channel, "CYL2");
  o.start_window = -100.0f;
  o.finish_window = -65.0f;
  o.window_size = 5;
  o.truncate = 1;
  SOCConfig& s = c->soc_config;
  s.start_window = -30.0f;
  s.finish_window = 10.0f;
  s.fixed_value = -5.0f;
  s.type = SOC_CA_CHANNEL_RISE;
  std::snprintf(s.channel, sizeof s.channel, "IGN1");
  s.aligned = 1;
  s.invert = 1;
  c->abscissa.type = ABSCISSA_CRANKANGLE;
  c->abscissa.number_of_blocks = blocks;
  // With no blocks nothing is allocated and the array pointers stay as the initialiser left them,
  // which covers the case of a channel without an abscissa.
  if (blocks != 0) {
    c->abscissa.samples = static_cast<uint32_t*>(std::calloc(blocks, sizeof(uint32_t)));
    c->abscissa.start = static_cast<uint32_t*>(std::calloc(blocks, sizeof(uint32_t)));
    c->abscissa.resolution = static_cast<uint32_t*>(std::calloc(blocks, sizeof(uint32_t)));
    for (uint32_t i = 0; i < blocks; ++i) {
      // The values differ between blocks and between arrays, so that a mixed-up block or array
      // shows. Two blocks get samples 100 and 101, starts 8000 and 8400, and resolutions 2 and 3.
      c->abscissa.samples[i] = 100 + i;
      c->abscissa.start[i] = 8000 + 400 * i;  // above the old origin's shift
      c->abscissa.resolution[i] = 2 + i;
    }
  }
  // Keeps the total in step with the blocks: two blocks add 100 + 101 = 201, one adds 100, none
  // adds nothing. The sum goes on top of the value the initialiser left.
  for (uint32_t i = 0; i < blocks; ++i) c->samples_per_cycle += c->abscissa.samples[i];
  kordal::daq::AppendRecord(&d.daq_channels, c);
  return c;
}

// Takes the address of the list head, so that the same helper serves both the low-speed log and
// the remote channels. The description is built from the name and therefore differs between
// records, while the other members are the same unless the caller changes them.
inline LSLogChannel* AddLogChannel(LSLogChannel** list, const char* name) {
  LSLogChannel* c = kordal::daq::NewRecord<LSLogChannel>();
  c->name = name;
  c->description = std::string("log of ") + name;
  c->units = "degC";
  c->data_type = CAN_DATA_INT32;
  c->source_kind = 2;
  c->source_channel_index = 4;
  std::snprintf(c->source_channel_name, sizeof c->source_channel_name, "CYL1");
  c->type_index = 7;
  std::snprintf(c->type_name, sizeof c->type_name, "MAX_PRESSURE");
  c->statistic = 21;
  c->value_form = 2;
  c->icon = 5;
  kordal::daq::AppendRecord(list, c);
  return c;
}

// Sections 5 to 8: counts, priorities and acquisition scalars; channel records; clock,
// trigger, engine, recording and low-speed log; channel information; analysis settings.
inline void FillSettings(DAQStructure& d) {
  // The three channels have two blocks, one block and none, so that each array length is saved and
  // loaded at least once.
  AddDAQChannel(d, "CYL1", INPUT_ANALOGUE, 2);
  AddDAQChannel(d, "CRANK", INPUT_DIGITAL, 1);
  AddDAQChannel(d, "CYL2", INPUT_ANALOGUE, 0);
  // AddDAQChannel does not count, so these two must be changed by hand along with the channels
  // above: CYL1 and CYL2 are analogue, CRANK is digital.
  d.analogue_count = 2;
  d.digital_count = 1;
  d.cycles = 500;
  d.stats_cycles = 400;
  d.buffer_cycles = 20;
  d.vendor = VENDOR_NIDAQMX;
  d.realtime_stats = STATS_CYLINDER | STATS_CRANK_ANGLE;
  // The selection array must already be allocated and long enough for the two types set below.
  // Clearing comes first, or it would wipe out their requests. The entry count serves as the byte
  // count, which fits entries of one byte.
  std::memset(d.analysis_selection, ANALYSIS_OFF, d.analysis_selection_count);
  d.analysis_selection[AnalysisType::MAX_PRESSURE] = ANALYSIS_REQUESTED;
  d.analysis_selection[AnalysisType::NET_IMEP] = ANALYSIS_REQUESTED;
  // The sixteen priorities get 10 to 25 in this order. No two are equal, so two members swapped
  // between saving and loading cannot go unnoticed.
  uint32_t priority = 10;
  for (uint32_t* p : {&d.priority_daq, &d.priority_analysis, &d.priority_can, &d.priority_display, &d.priority_stats,
                      &d.priority_vision, &d.priority_spare, &d.priority_ls_input, &d.priority_ls_output,
                      &d.priority_recording, &d.priority_watchdog, &d.priority_alarm, &d.priority_ak, &d.priority_xcp,
                      &d.priority_remote, &d.priority_housekeeping})
    *p = priority++;
  d.missing_vision_data = 1;
  d.missing_can_data = 2;
  d.missing_daq_data = 3;
  d.max_sample_rate = 250000;
  d.time_buffer_size = 4;
  d.min_segment_time = 2.5f;
  d.max_segment_time = 50.0f;
  d.tdc_loss_angle = 0.9f;
  d.tdc_delta_p = 1.5f;
  d.tdc_max_symmetry = 3.5f;
  d.tdc_max_std_dev = 0.25f;
  d.encoder_resolution = 720;
  d.trigger_tdc_offset = 123.5f;
  d.cdm_tolerance = 0.125f;
  d.time_sample_rate = 50000;
  d.cold_start_time_buffer = 15;

  std::snprintf(d.clock_channel, sizeof d.clock_channel, "/Dev1/PFI8");
  d.clock_type = CLOCK_CRANK_ANGLE;
  d.clock_interpolate = 1;
  d.interpolated_resolution = 1800;
  d.interpolation_type = 2;
  d.resync_if_cdm_incorrect = 0;
  d.clock_device_serial = 0x1111;
  d.clock_edge = EDGE_RISING;
  std::snprintf(d.trigger_channel, sizeof d.trigger_channel, "/Dev1/PFI9");
  d.trigger_type = TRIGGER_DIGITAL;
  d.trigger_device_serial = 0x2222;
  d.trigger_edge = EDGE_RISING;
  std::snprintf(d.rpm_counter, sizeof d.rpm_counter, "Dev1/ctr0");
  d.rpm_counter_number = 1;
  d.counter_size = 32;
  // The doubled percent sign is an escape for snprintf; the text that is stored reads
  // /Dev1/%s/SampleClock, with the placeholder still in it.
  std::snprintf(d.sample_clock_pattern, sizeof d.sample_clock_pattern, "/Dev1/%%s/SampleClock");
  d.speed_calculation = 2;
  std::snprintf(d.cdm_counter, sizeof d.cdm_counter, "Dev1/ctr1");
  std::snprintf(d.clock_filter, sizeof d.clock_filter, "Dev1/ctr2");
  EngineData& e = d.engine;
  std::snprintf(e.name, sizeof e.name, "Test engine");
  e.bore = 82.0f;
  e.stroke = 90.5f;
  e.conrod_length = 140.0f;
  e.number_of_cylinders = 3;
  // One offset for each of the three cylinders set above.
  e.pin_offset[0] = 0.5f;
  e.pin_offset[1] = 0.75f;
  e.pin_offset[2] = 1.0f;
  e.firing_order = 2;
  e.compression_ratio = 12.5f;
  e.number_of_strokes = 4;
  e.type = ENGINE_DIRECT_INJECTION_DIESEL;
  e.ivc_ca = -150.0f;
  e.evo_ca = 130.0f;
  e.ivo_ca = 345.0f;
  e.evc_ca = -350.0f;
  e.volume_calculation = 2;
  e.tdc_error = 0.25f;
  e.piston_factor = 1.25f;
  // Runs before the custom volume gets its new arrays, because a release after that point would
  // take them as well.
  Release_EngineData(&e);
  // The point count has to equal the length of both arrays below. They are allocated with malloc
  // and belong to the engine data from here on.
  e.custom_volume.number_of_points = 2;
  e.custom_volume.angle = static_cast<float*>(std::malloc(2 * sizeof(float)));
  e.custom_volume.volume = static_cast<float*>(std::malloc(2 * sizeof(float)));
  e.custom_volume.angle[0] = -360.0f;
  e.custom_volume.angle[1] = 360.0f;
  e.custom_volume.volume[0] = 500000.0f;
  e.custom_volume.volume[1] = 510000.0f;
  // Has to follow the dimensions and the custom volume, since the geometry is worked out from the
  // engine data as they stand at the call.
  Calculate_Engine_Geometry(&e);
  d.recording_file = kordal::daq::RecordingsPath("run_001.dat");
  d.recording_auto_increment = 0;
  d.recording_auto_rearm = 1;
  d.recording_file_type = 2;
  d.recording_content = 255;
  d.recording_spare_text = "spare";
  // The umlaut takes more than one byte in UTF-8, so a length counted in characters would cut the
  // text short.
  d.recording_comment = "Prüfstand 3";
  d.recording_overwrite = 1;
  d.recording_spare_flag = 1;
  d.create_daq_log_file = 1;
  d.recording_cycles = 300;
  d.ls_log_file = kordal::daq::RecordingsPath("log_007.csv");
  d.ls_log_file_type = 1;
  d.ls_log_overwrite = 1;
  d.ls_log_auto_increment = 0;
  d.ls_log_auto_start = 1;
  d.ls_log_rate = 10;
  d.ls_log_rate_type = 3;
  d.ls_log_alarm_events = 0;
  // Two records, so that the order of the list is tested too, and the second name begins with a
  // letter outside ASCII.
  AddLogChannel(&d.ls_log_channels, "TOIL");
  AddLogChannel(&d.ls_log_channels, "Öltemperatur");

  // The array has the length of the destination and one byte per entry, so the constant can serve
  // as the size of the copy.
  const uint8_t standard[kStandardChannelCount] = {3, 0, 3, 0, 3, 3};
  std::memcpy(d.standard_channels, standard, kStandardChannelCount);
  d.cold_start_recording = 1;
  d.cold_start_cycles = 25;
  d.timeout = 5.5f;
  d.simulate_real_daq = 1;
  d.cdm_counter_enabled = 1;
  d.clock_filter_enabled = 1;
  d.sim_use_file_speed = 1;
  d.sim_fixed_speed = 2500;
  d.ai_sleep_time = 3;
  d.ai_wait_mode = 12525;
  d.ai_sample_clock_timing = 1;
  d.ai_sample_timing = 2;
  d.ai_data_transfer_mechanism = 10054;
  d.ai_convert_rate = 500000;
  d.segments_per_cycle = 2;
  d.adaptive_cam_thresholds = 1;
  d.adaptive_crank_thresholds = 1;
  d.double_gap_sync = 1;
  d.triple_gap_sync = 1;
  d.daq_monitoring = 1;
  d.ak_protocol = 3;
  d.ak_port = 22222;
  d.xcp_port = 5556;
  d.xcp_transport = 2;
  d.xcp_correction_angle = 1.5f;
  d.xcp_cycle_offset = 0.5f;
  d.xcp_correction = 2700;
  d.xcp_can_broadcast_id = 257;
  d.xcp_can_master_id = 513;
  d.xcp_can_slave_id = 769;
  d.xcp_can_bit_rate = 500000;
  d.xcp_can.vendor = 1;
  d.xcp_can.channel = 2;
  d.xcp_can_flag = 1;
  // Not stored: what every load gives.
  d.xcp_can_timing = 75.0f;
  d.xcp_can_sjw = 2;
  d.xcp_can_param_a = 1;
  d.xcp_can_param_b = 1;
  d.xcp_crank_angle_rate = 50;
  d.xcp_can.name = "Kvaser Leaf 2";
  d.xcp_version = 257;
  d.can_default_data_type = CAN_DATA_FLOAT;
  d.sim_use_speed_channel = 1;
  d.reset_devices_before_daq = 1;
  std::snprintf(d.sim_speed_channel, sizeof d.sim_speed_channel, "SPEED");

  AnalysisSettings& a = d.analysis_config;
  // The step is added before each assignment, so the first member gets 1.75 and the fiftieth, R,
  // gets 1.5 + 50 * 0.25 = 14. Multiples of 0.25 of this size are exact in a float, so no two
  // members end up equal through rounding. A member inserted in the list shifts the values of all
  // that follow it, and with them which ones are refused below.
  float value = 1.5f;
  // Every float of the record gets a value of its own.
  for (float* f : {&a.annand_a,
                   &a.cd_finish_angle,
                   &a.cd_start_angle,
                   &a.crankcase_pressure,
                   &a.d2p_window,
                   &a.deactivation_delta_p,
                   &a.eeoc_default,
                   &a.eeoc_finish_window,
                   &a.eeoc_index,
                   &a.eeoc_start_window,
                   &a.engine_speed,
                   &a.fft_finish_window,
                   &a.fft_reference_finish,
                   &a.fft_reference_start,
                   &a.fft_start_window,
                   &a.fft_stats_maximum,
                   &a.fft_stats_resolution,
                   &a.injector_finish_window,
                   &a.injector_start_window,
                   &a.knock_boss_reference_finish_window,
                   &a.knock_boss_reference_start_window,
                   &a.knock_boss_finish_window,
                   &a.knock_boss_start_window,
                   &a.knock_hist_alarm_threshold_hist_factor,
                   &a.knock_hist_alarm_threshold_pressure_factor,
                   &a.knock_hist_lower_threshold,
                   &a.knock_hist_shutdown_threshold_hist_factor,
                   &a.knock_hist_shutdown_threshold_pressure_factor,
                   &a.knock_hist_time_cycle,
                   &a.knock_kbf,
                   &a.knock_knkbint,
                   &a.knock_onset_threshold,
                   &a.knock_pkp,
                   &a.mega_knock_kbf,
                   &a.mega_knock_knkbint,
                   &a.mega_knock_pkp,
                   &a.mfb_n,
                   &a.misfire_imep,
                   &a.pkp_finish_angle,
                   &a.pkp_smoothing_range,
                   &a.pkp_smoothing_resolution,
                   &a.pkp_start_angle,
                   &a.poly_comp_finish_angle,
                   &a.poly_comp_start_angle,
                   &a.poly_exp_finish_angle,
                   &a.poly_exp_start_angle,
                   &a.pressure_rise_finish_angle,
                   &a.pressure_rise_range,
                   &a.pressure_rise_start_angle,
                   &a.R,
                   &a.soc_default,
                   &a.soc_threshold,
                   &a.temp_ref_ca,
                   &a.tla_range,
                   &a.t_ivc,
                   &a.t_wall,
                   &a.slowburn_imep,
                   &a.wiebe_a_finish,
                   &a.wiebe_a_start,
                   &a.wiebe_a_step,
                   &a.wiebe_m_finish,
                   &a.wiebe_m_start,
                   &a.wiebe_m_step})
    *f = (value += 0.25f);
  // The choices and counts are set one by one because, unlike the floats, they cannot take
  // arbitrary values from a running sequence.
  a.eeoc_method = 2;
  a.engine_speed_channel = 3;
  a.engine_speed_type = 2;
  a.knock_hist_min_cycles = 40;
  a.knock_integral_type = 1;
  a.heat_release_model = 2;
  a.heat_release_window = 1;
  a.heat_transfer_model = 4;
  a.max_number_of_injections = 3;
  a.gamma_method = 5;
  a.gas_temp_model = 2;
  a.imep_method = 3;
  a.mfb_model = 2;
  a.misfire_cycles_f = 26;
  a.misfire_cycles_m = 101;
  a.misfire_cycles_s = 1001;
  a.motored_pressure_method = 6;
  a.tla_method = 3;
  a.smoothed_pressure_method = 2;
  a.stats_type = 2;
  a.pressure_rise_method = 2;
  a.align_injections_to_tdc = 1;
  a.interpolate_mfb = 1;
  a.restrike_analysis = 1;

  // A load replaces what the analysis cannot use (a gas constant of 14, a polytropic index of
  // 10.75): such values take a fresh record's, so that a save and a load keep every value.
  auto fresh = std::make_unique<DAQStructure>();
  // The source is set before the reset, so that the reset already finds it in place.
  fresh->daq_source = FakeSource();
  ResetDAQConfig(fresh.get(), 0, "");
  // Must come after the last analysis setting, as a value set later would not be checked. Since
  // some members are replaced here, a test should compare a loaded structure with d and not with
  // the numbers written above.
  kordal::daq::RefuseUnusableSettings(d, *fresh);
  // Releases what the configuration holds while the structure still exists; the unique_ptr then
  // deletes the structure itself at the end of the function.
  FreeDAQConfig(fresh.get());
}

// The alarm argument is the number of the alarm that the trigger belongs to. FillLaterSections
// passes 1 and 2, the numbers it also gives to its two alarms.
inline AlarmTrigger* AddTrigger(DAQStructure& d, const char* channel, uint32_t alarm) {
  AlarmTrigger* t = kordal::daq::NewRecord<AlarmTrigger>();
  t->enabled = 1;
  std::snprintf(t->channel_name, sizeof t->channel_name, "%s", channel);
  std::snprintf(t->result_name, sizeof t->result_name, "MAX_PRESSURE");
  t->source = 2;
  t->test = ALARM_TEST_LESS;
  t->value = 45.5f;
  t->band = 2.5f;
  t->use_reference = 1;
  std::snprintf(t->reference_name, sizeof t->reference_name, "ENGINE_SPEED");
  t->absolute = 1;
  t->alarm_number = alarm;
  t->reserved = 1;   // not stored: what every load gives
  t->band_mode = 1;  // likewise
  kordal::daq::AppendRecord(&d.triggers, t);
  return t;
}

// An alarm as a load gives it back: the members the file does not hold at their load values.
inline AlarmDefinition* AddStoredAlarm(DAQStructure& d, int32_t number, bool multiplexed) {
  // All three actions are switched on, so the message, the digital output and the CAN signal
  // filled in below each belong to an action in use.
  AlarmDefinition* a = AddAlarm(&d, number, ALARM_SHOW_MESSAGE | ALARM_DIGITAL_OUTPUT | ALARM_CAN_SIGNAL);
  a->required_cycles = 3;
  a->window_cycles = 10;
  a->can_alarm_value = 2.5f;
  a->can_normal_value = -1.0f;
  a->digital_alarm_value = 5.0f;
  a->digital_normal_value = 0.5f;
  // The literal is split because a hex escape runs on for as long as hex digits follow: written in
  // one piece, the b and e of the next syllable would become part of the last escape. The compiler
  // joins the two halves again.
  a->message =
      "Pmax \xc3\xbc"
      "ber 120 bar";
  // Alarm 1 gets 0 here, and alarm 2 gets 1, the number of the alarm before it.
  a->clear_alarm = number - 1;
  a->can_hold_time = 150.0f;
  a->digital_hold_time = 250.0f;
  CANOutputMessage& m = a->can_message;
  // The identifier is larger than 0x7FF, the limit of an 11-bit CAN identifier, so it needs the
  // extended form; the flag for that is carried in the same word.
  m.identifier = 0x18FF1200u | kCANExtendedIdentifier;
  std::snprintf(m.name, sizeof m.name, "ALARMS");
  m.max_interval = 20.0;
  CANSignal& x = m.multiplexer;
  // Clears the whole signal, padding included, before the members with other values are set. The
  // cast to void* tells the compiler that overwriting the bytes of this type is intended.
  std::memset(static_cast<void*>(&x), 0, sizeof x);
  x.source_data_type = CAN_DATA_UINT32;
  x.value_form = 1;
  x.multiplex_value = -1;
  x.statistic = -1;
  x.data_type = 1;
  // Without multiplexing, the signal keeps the values set so far, among them the -1 for its
  // multiplex value. With it, the signal becomes a real one, and its data type is set a second
  // time.
  if (multiplexed) {
    x.length = 4;
    x.start_bit = 60;
    x.byte_order = 1;
    x.factor = 1.0f;
    x.data_type = CAN_DATA_UINT32;
    std::snprintf(x.name, sizeof x.name, "MUX");
  }
  // Uses the first signal of the message without a check, so AddAlarm must have supplied one.
  CANSignal& s = *m.signals;
  std::snprintf(s.source_channel_name, sizeof s.source_channel_name, "CYL1");
  s.source_data_type = CAN_DATA_FLOAT;
  s.source_kind = 2;
  std::snprintf(s.comment, sizeof s.comment, "alarm state");
  s.length = 8;
  // In the multiplexed alarm the signal belongs to multiplexer value 2; otherwise -1 says that it
  // depends on none.
  s.multiplex_value = multiplexed ? 2 : -1;
  s.byte_order = 0;
  std::snprintf(s.name, sizeof s.name, "ALARM%d", number);
  s.offset = 0.5f;
  s.data_type = CAN_DATA_UINT32;
  s.value_form = 2;
  s.factor = 2.0f;
  s.start_bit = 16;
  s.statistic = 5;
  std::snprintf(s.unit, sizeof s.unit, "-");
  LSChannel& o = a->digital_output;
  // The count matches the three coefficients that follow and has to change with them.
  o.coefficient_count = 3;
  o.coefficients[0] = 0.25f;
  o.coefficients[1] = 1.5f;
  o.coefficients[2] = -0.125f;
  o.input_kind = LS_DIGITAL;
  std::snprintf(o.physical_channel2, sizeof o.physical_channel2, "Dev1/port1/line1");
  o.task_position = 3;
  std::snprintf(o.description, sizeof o.description, "horn");
  std::snprintf(o.name, sizeof o.name, "HORN");
  std::snprintf(o.physical_channel, sizeof o.physical_channel, "/Dev1/PFI0");
  o.segment = 1;
  o.device_serial = 0x0BADCAFE;
  o.terminal_config = 2;
  o.type = CHANNEL_LS_DAQ;
  std::snprintf(o.units, sizeof o.units, "V");
  o.range = 5;
  // Not stored: what every load gives.
  o.filter.type = FILTER_NONE;
  o.filter.lower_frequency = o.filter.upper_frequency = 0.0f;
  o.digital.type = DIGITAL_AUTO;
  o.digital.set_high = 2.0f;
  o.digital.clear_low = 1.0f;
  o.digital.invert = 0;
  o.digital.filter = 1.0f;
  return a;
}

// Sections 9 to 12: the simulator, alarms and triggers, remote logging channels and the
// device backup.
inline void FillLaterSections(DAQStructure& d) {
  d.minimum_resolution = 3600;
  d.time_resolution = 0.02;  // ms per sample; the file holds 2e-5 s
  std::snprintf(d.sim_device, sizeof d.sim_device, "SimDev");
  d.sim_speed = 2500.0f;
  d.sim_trigger = 3;
  d.sim_encoder_resolution = 360;
  d.sim_trigger_offset = 45.0f;
  d.crank_glitch_filter = 15.0f;
  d.crank_plausibility_filter = 1.5f;
  d.cam_glitch_filter = 12.0f;
  d.cam_plausibility_filter = 2.5f;
  d.sim_encoder_type = 2;
  d.sim_strokes = 2;
  // Each simulated channel gets its own pair: offsets 0, 30, 60 and so on, types 100, 101, 102 and
  // so on.
  for (uint32_t i = 0; i < kSimulatedChannels; ++i) {
    d.sim_channel_tdc_offset[i] = 30.0f * static_cast<float>(i);
    d.sim_channel_type[i] = 100 + i;
  }
  d.sim_tooth_ratio = 0.25f;
  d.sim_tooth_edge = EDGE_RISING;
  d.sim_tooth_noise = 7;
  d.sim_missing_teeth = 2;
  for (uint32_t i = 0; i < kSimulatedGainChannels; ++i) {
    d.sim_channel_gain[i] = 1.5 + i;
    // The index is converted to double before the multiplication, so the unsigned type does no
    // harm to the sign. The first product is negative zero, which equals zero by value but differs
    // from it in its bytes.
    d.sim_channel_offset[i] = -0.25 * i;
  }
  AddTrigger(d, "CYL1", 1);
  // One trigger is enabled and the other is not, so both states of the flag are stored.
  AddTrigger(d, "CYL2", 2)->enabled = 0;
  // The pair covers both layouts of the CAN message, without a multiplexer and with one.
  AddStoredAlarm(d, 1, false);
  AddStoredAlarm(d, 2, true);
  LSLogChannel* remote = AddLogChannel(&d.remote_channels, "AK_PMAX");
  remote->icon = 9;
  // Here -1 replaces the helper's statistic of 21, so that a negative value is stored as well.
  AddLogChannel(&d.remote_channels, "AK_IMEP")->statistic = -1;
  for (const char* name : {"Dev1", "cDAQ1Mod2"}) {
    // The first letter of the name tells the two devices apart. Dev1 gets 0x1111 and the module
    // 0x2222, the serial numbers that FillSettings uses for the clock and the trigger device.
    DAQDeviceInfo* device = AddDevice(&d.backup_devices, name, name[0] == 'D' ? 0x1111 : 0x2222);
    std::snprintf(device->product_type, sizeof device->product_type, "USB-6356");
    device->product_number = 30049;
    device->product_category = 14647;
    device->max_ai_rate = 1.25e6;
    device->max_counter_timebase = 1e8;
    device->counter_size = 32;
    device->ai_channel_count = 2;
    device->counter_count = 1;
    device->pfi_count = 1;
    device->timebase_count = 1;
    device->trigger_source_count = 2;
    device->ai_range_mask = 0x1F0;
    device->simultaneous_sampling = 1;
    // Only the module, whose name begins with c, counts as remote, so both values occur.
    device->remote = name[0] == 'c';
    device->from_backup = 1;  // what every load gives
  }
}

}  // namespace daq_test
