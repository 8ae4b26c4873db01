#pragma once
// Deep comparison of what the .daq file stores of two configurations, part by part as the
// file's sections are read: the header's CAN settings and the lists and members of the
// sections the program reads. Nodes are compared byte for byte once their run-time members
// and links are cleared, their padding left out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "daq/daq_structure.h"

namespace daq_test {

// Whether two records hold the same bytes in every member. The padding between members is
// no part of a record's value: a copy or an assignment of a member may leave anything there,
// so it is cleared in the copies compared.
template <class T>
bool SameMembers(T x, T y) {
  static_assert(std::is_trivially_copyable_v<T>);
  __builtin_clear_padding(&x);
  __builtin_clear_padding(&y);
  return std::memcmp(&x, &y, sizeof(T)) == 0;
}

template <class T, class Clear>
void ExpectSameNodes(const T* a, const T* b, Clear clear, const char* list) {
  int index = 0;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next, ++index) {
    T x = *a, y = *b;
    clear(x);
    clear(y);
    x.next = y.next = nullptr;
    EXPECT_TRUE(SameMembers(x, y)) << list << " node " << index;
  }
  EXPECT_EQ(a == nullptr, b == nullptr) << list << " lengths differ after " << index << " nodes";
}

inline void ClearSignal(CANSignal& s) {
  s.source_file = nullptr;
  s.source_data = nullptr;
  s.last_value = 0;
  s.updated = 0;
  s.next = nullptr;
}

inline void ExpectSameHeader(const DAQStructure& a, const DAQStructure& b) {
  EXPECT_EQ(a.can_output.vendor, b.can_output.vendor);
  EXPECT_EQ(a.can_output.channel, b.can_output.channel);
  EXPECT_EQ(a.can_output.name, b.can_output.name);
  EXPECT_EQ(a.can_output_bit_rate, b.can_output_bit_rate);
  EXPECT_EQ(a.can_output_timing, b.can_output_timing);
  EXPECT_EQ(a.can_output_sjw, b.can_output_sjw);
  EXPECT_EQ(a.can_output_flag, b.can_output_flag);
  EXPECT_EQ(a.can_output_param_a, b.can_output_param_a);
  EXPECT_EQ(a.can_output_param_b, b.can_output_param_b);
  EXPECT_EQ(a.can_input.vendor, b.can_input.vendor);
  EXPECT_EQ(a.can_input.channel, b.can_input.channel);
  EXPECT_EQ(a.can_input.name, b.can_input.name);
  EXPECT_EQ(a.can_input_bit_rate, b.can_input_bit_rate);
  EXPECT_EQ(a.can_input_timing, b.can_input_timing);
  EXPECT_EQ(a.can_input_sjw, b.can_input_sjw);
  EXPECT_EQ(a.can_input_flag, b.can_input_flag);
  EXPECT_EQ(a.can_input_param_a, b.can_input_param_a);
  EXPECT_EQ(a.can_input_param_b, b.can_input_param_b);
}

// Sections 1 to 4: CAN output messages, VISION, CAN input, low-speed channels, AK over CAN
// and the statistic names.
inline void ExpectSameFirstSections(const DAQStructure& a, const DAQStructure& b) {
  const CANOutputMessage* m = a.can_output_messages;
  const CANOutputMessage* n = b.can_output_messages;
  ExpectSameNodes(
      m, n,
      [](CANOutputMessage& message) {
        message.signals = nullptr;
        message.last_send = message.last_receive = 0;
        ClearSignal(message.multiplexer);
      },
      "CAN output messages");
  for (; m != nullptr && n != nullptr; m = m->next, n = n->next)
    ExpectSameNodes(m->signals, n->signals, ClearSignal, "CAN signals");

  EXPECT_EQ(a.vision_count, b.vision_count);
  ExpectSameNodes(
      a.vision_channels, b.vision_channels,
      [](VisionChannel& c) {
        for (void*& link : c.links) link = nullptr;
      },
      "VISION channels");
  EXPECT_EQ(a.can_input_count, b.can_input_count);
  ExpectSameNodes(
      a.can_input_channels, b.can_input_channels,
      [](CANInputChannel& c) {
        ClearSignal(c.signal);
        ClearSignal(c.message.multiplexer);
        c.message.last_send = c.message.last_receive = 0;
      },
      "CAN input channels");
  const auto clear_low_speed = [](LSChannel& c) {
    c.source_file = nullptr;
    c.value = nullptr;
    c.source_channel_index = c.type_index = 0;
    c.mutex = nullptr;
    c.condition = nullptr;
  };
  EXPECT_EQ(a.ls_input_count, b.ls_input_count);
  ExpectSameNodes(a.ls_input_channels, b.ls_input_channels, clear_low_speed, "LS inputs");
  EXPECT_EQ(a.ls_output_count, b.ls_output_count);
  ExpectSameNodes(a.ls_output_channels, b.ls_output_channels, clear_low_speed, "LS outputs");
  EXPECT_EQ(a.ak_protocol, b.ak_protocol);
  EXPECT_EQ(a.ak_can_id, b.ak_can_id);
  for (uint32_t i = 0; i < kStatisticNames; ++i)
    EXPECT_EQ(std::strncmp(a.stats_names[i], b.stats_names[i], kStatisticNameSize), 0) << i;
}

// The abscissa blocks of two channels, apart from the table pointers.
inline void ExpectSameBlocks(const Abscissa& a, const Abscissa& b, int channel) {
  ASSERT_EQ(a.number_of_blocks, b.number_of_blocks) << "channel " << channel;
  for (uint32_t i = 0; i < a.number_of_blocks; ++i) {
    EXPECT_EQ(a.samples[i], b.samples[i]) << "channel " << channel << " block " << i;
    EXPECT_EQ(a.start[i], b.start[i]) << "channel " << channel << " block " << i;
    EXPECT_EQ(a.resolution[i], b.resolution[i]) << "channel " << channel << " block " << i;
  }
}

inline void ExpectSameLogChannels(const LSLogChannel* a, const LSLogChannel* b, const char* list) {
  int index = 0;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next, ++index) {
    SCOPED_TRACE(std::string(list) + " node " + std::to_string(index));
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->units, b->units);
    EXPECT_EQ(a->description, b->description);
    EXPECT_EQ(a->data_type, b->data_type);
    EXPECT_EQ(a->source_kind, b->source_kind);
    EXPECT_EQ(a->source_channel_index, b->source_channel_index);
    EXPECT_STREQ(a->source_channel_name, b->source_channel_name);
    EXPECT_EQ(a->type_index, b->type_index);
    EXPECT_STREQ(a->type_name, b->type_name);
    EXPECT_EQ(a->statistic, b->statistic);
    EXPECT_EQ(a->value_form, b->value_form);
    EXPECT_EQ(a->icon, b->icon);
  }
  EXPECT_EQ(a == nullptr, b == nullptr) << list << " lengths differ after " << index << " nodes";
}

// Sections 5 to 8: counts, back-end, analysis selection, priorities and acquisition scalars;
// the channel records; clock, trigger, engine, recording and low-speed log; channel
// information; analysis settings.
inline void ExpectSameSettings(const DAQStructure& a, const DAQStructure& b) {
#define KORDAL_SAME(member) EXPECT_EQ(a.member, b.member) << #member
  KORDAL_SAME(analogue_count);
  KORDAL_SAME(digital_count);
  KORDAL_SAME(cycles);
  KORDAL_SAME(stats_cycles);
  KORDAL_SAME(buffer_cycles);
  KORDAL_SAME(vendor);
  KORDAL_SAME(realtime_stats);
  ASSERT_EQ(a.analysis_selection_count, b.analysis_selection_count);
  EXPECT_EQ(std::memcmp(a.analysis_selection, b.analysis_selection, a.analysis_selection_count), 0);
  KORDAL_SAME(priority_daq);
  KORDAL_SAME(priority_analysis);
  KORDAL_SAME(priority_can);
  KORDAL_SAME(priority_display);
  KORDAL_SAME(priority_stats);
  KORDAL_SAME(priority_vision);
  KORDAL_SAME(priority_spare);
  KORDAL_SAME(priority_ls_input);
  KORDAL_SAME(priority_ls_output);
  KORDAL_SAME(priority_recording);
  KORDAL_SAME(priority_watchdog);
  KORDAL_SAME(priority_alarm);
  KORDAL_SAME(priority_ak);
  KORDAL_SAME(priority_xcp);
  KORDAL_SAME(priority_remote);
  KORDAL_SAME(priority_housekeeping);
  KORDAL_SAME(missing_vision_data);
  KORDAL_SAME(missing_can_data);
  KORDAL_SAME(missing_daq_data);
  KORDAL_SAME(max_sample_rate);
  KORDAL_SAME(time_buffer_size);
  KORDAL_SAME(min_segment_time);
  KORDAL_SAME(max_segment_time);
  KORDAL_SAME(tdc_loss_angle);
  KORDAL_SAME(tdc_delta_p);
  KORDAL_SAME(tdc_max_symmetry);
  KORDAL_SAME(tdc_max_std_dev);
  KORDAL_SAME(encoder_resolution);
  KORDAL_SAME(trigger_tdc_offset);
  KORDAL_SAME(cdm_tolerance);
  KORDAL_SAME(time_sample_rate);
  KORDAL_SAME(cold_start_time_buffer);

  int index = 0;
  for (const DAQChannel *x = a.daq_channels, *y = b.daq_channels; x != nullptr || y != nullptr;
       x = x->next, y = y->next, ++index) {
    ASSERT_TRUE(x != nullptr && y != nullptr) << "DAQ channel lists differ in length at " << index;
    DAQChannel p = *x, q = *y;
    for (DAQChannel* c : {&p, &q}) {
      Abscissa& x = c->abscissa;
      x.samples = x.start = x.resolution = x.sample_theta_index = x.theta_sample = nullptr;
      x.weight_this = x.weight_next = x.volume = x.sample_theta = nullptr;
      x.axis_data = nullptr;
      c->reference_template = nullptr;
      c->acquisition_filter = FilterState{};
      c->daq_position = 0;
      c->task_index = 0;
      c->next = nullptr;
    }
    EXPECT_TRUE(SameMembers(p, q)) << "DAQ channel " << index;
    ExpectSameBlocks(x->abscissa, y->abscissa, index);
  }

  EXPECT_STREQ(a.clock_channel, b.clock_channel);
  KORDAL_SAME(clock_type);
  KORDAL_SAME(clock_interpolate);
  KORDAL_SAME(interpolated_resolution);
  KORDAL_SAME(interpolation_type);
  KORDAL_SAME(resync_if_cdm_incorrect);
  KORDAL_SAME(clock_device_serial);
  KORDAL_SAME(clock_edge);
  EXPECT_STREQ(a.trigger_channel, b.trigger_channel);
  KORDAL_SAME(trigger_type);
  KORDAL_SAME(trigger_device_serial);
  KORDAL_SAME(trigger_edge);
  EXPECT_STREQ(a.rpm_counter, b.rpm_counter);
  KORDAL_SAME(rpm_counter_number);
  KORDAL_SAME(counter_size);
  EXPECT_STREQ(a.sample_clock_pattern, b.sample_clock_pattern);
  KORDAL_SAME(speed_calculation);
  EXPECT_STREQ(a.cdm_counter, b.cdm_counter);
  EXPECT_STREQ(a.clock_filter, b.clock_filter);
  EngineData e = a.engine, f = b.engine;
  e.custom_volume = f.custom_volume = CustomVolume{};
  EXPECT_TRUE(SameMembers(e, f)) << "engine";
  ASSERT_EQ(a.engine.custom_volume.number_of_points, b.engine.custom_volume.number_of_points);
  for (uint32_t i = 0; i < a.engine.custom_volume.number_of_points; ++i) {
    EXPECT_EQ(a.engine.custom_volume.angle[i], b.engine.custom_volume.angle[i]);
    EXPECT_EQ(a.engine.custom_volume.volume[i], b.engine.custom_volume.volume[i]);
  }
  KORDAL_SAME(recording_file);
  KORDAL_SAME(recording_auto_increment);
  KORDAL_SAME(recording_auto_rearm);
  KORDAL_SAME(recording_file_type);
  KORDAL_SAME(recording_content);
  KORDAL_SAME(recording_spare_text);
  KORDAL_SAME(recording_comment);
  KORDAL_SAME(recording_overwrite);
  KORDAL_SAME(recording_spare_flag);
  KORDAL_SAME(create_daq_log_file);
  KORDAL_SAME(recording_cycles);
  KORDAL_SAME(ls_log_file);
  KORDAL_SAME(ls_log_file_type);
  KORDAL_SAME(ls_log_overwrite);
  KORDAL_SAME(ls_log_auto_increment);
  KORDAL_SAME(ls_log_auto_start);
  KORDAL_SAME(ls_log_rate);
  KORDAL_SAME(ls_log_rate_type);
  KORDAL_SAME(ls_log_alarm_events);
  ExpectSameLogChannels(a.ls_log_channels, b.ls_log_channels, "LS log channels");

  EXPECT_EQ(std::memcmp(a.standard_channels, b.standard_channels, kStandardChannelCount), 0);
  KORDAL_SAME(force_all_stats);
  KORDAL_SAME(force_tdc_out_of_sync);
  KORDAL_SAME(cold_start_recording);
  KORDAL_SAME(cold_start_cycles);
  KORDAL_SAME(timeout);
  KORDAL_SAME(simulate_real_daq);
  KORDAL_SAME(cdm_counter_enabled);
  KORDAL_SAME(clock_filter_enabled);
  KORDAL_SAME(sim_use_file_speed);
  KORDAL_SAME(sim_fixed_speed);
  KORDAL_SAME(ai_sleep_time);
  KORDAL_SAME(ai_wait_mode);
  KORDAL_SAME(ai_sample_clock_timing);
  KORDAL_SAME(ai_sample_timing);
  KORDAL_SAME(ai_data_transfer_mechanism);
  KORDAL_SAME(ai_convert_rate);
  KORDAL_SAME(segments_per_cycle);
  KORDAL_SAME(adaptive_cam_thresholds);
  KORDAL_SAME(adaptive_crank_thresholds);
  KORDAL_SAME(double_gap_sync);
  KORDAL_SAME(triple_gap_sync);
  KORDAL_SAME(daq_monitoring);
  KORDAL_SAME(ak_protocol);
  KORDAL_SAME(ak_port);
  KORDAL_SAME(xcp_port);
  KORDAL_SAME(xcp_transport);
  KORDAL_SAME(xcp_correction_angle);
  KORDAL_SAME(xcp_cycle_offset);
  KORDAL_SAME(xcp_correction);
  KORDAL_SAME(xcp_can_broadcast_id);
  KORDAL_SAME(xcp_can_master_id);
  KORDAL_SAME(xcp_can_slave_id);
  KORDAL_SAME(xcp_can_bit_rate);
  KORDAL_SAME(xcp_can.vendor);
  KORDAL_SAME(xcp_can.channel);
  KORDAL_SAME(xcp_can.name);
  KORDAL_SAME(xcp_can_flag);
  KORDAL_SAME(xcp_crank_angle_rate);
  KORDAL_SAME(xcp_version);
  KORDAL_SAME(xcp_can_timing);
  KORDAL_SAME(xcp_can_sjw);
  KORDAL_SAME(xcp_can_param_a);
  KORDAL_SAME(xcp_can_param_b);
  KORDAL_SAME(can_default_data_type);
  KORDAL_SAME(sim_use_speed_channel);
  KORDAL_SAME(reset_devices_before_daq);
  EXPECT_STREQ(a.sim_speed_channel, b.sim_speed_channel);
#undef KORDAL_SAME
  EXPECT_TRUE(SameMembers(a.analysis_config, b.analysis_config)) << "analysis settings";
}

// Sections 9 to 12: the simulator, triggers and alarms, remote logging channels and the
// device backup.
inline void ExpectSameLaterSections(const DAQStructure& a, const DAQStructure& b) {
#define KORDAL_SAME(member) EXPECT_EQ(a.member, b.member) << #member
  KORDAL_SAME(minimum_resolution);
  KORDAL_SAME(time_resolution);
  EXPECT_STREQ(a.sim_device, b.sim_device);
  KORDAL_SAME(sim_speed);
  KORDAL_SAME(sim_trigger);
  KORDAL_SAME(sim_encoder_resolution);
  KORDAL_SAME(sim_trigger_offset);
  KORDAL_SAME(crank_glitch_filter);
  KORDAL_SAME(crank_plausibility_filter);
  KORDAL_SAME(cam_glitch_filter);
  KORDAL_SAME(cam_plausibility_filter);
  KORDAL_SAME(sim_encoder_type);
  KORDAL_SAME(sim_strokes);
  for (uint32_t i = 0; i < kSimulatedChannels; ++i) {
    KORDAL_SAME(sim_channel_tdc_offset[i]);
    KORDAL_SAME(sim_channel_type[i]);
  }
  KORDAL_SAME(sim_tooth_ratio);
  KORDAL_SAME(sim_tooth_edge);
  KORDAL_SAME(sim_tooth_noise);
  KORDAL_SAME(sim_missing_teeth);
  for (uint32_t i = 0; i < kSimulatedGainChannels; ++i) {
    KORDAL_SAME(sim_channel_gain[i]);
    KORDAL_SAME(sim_channel_offset[i]);
  }
#undef KORDAL_SAME
  ExpectSameNodes(
      a.triggers, b.triggers, [](AlarmTrigger& t) { t.channel_index = t.result_index = t.reference_index = 0; },
      "triggers");
  int index = 0;
  const AlarmDefinition *x = a.alarms, *y = b.alarms;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next, ++index) {
    SCOPED_TRACE("alarm " + std::to_string(index));
    EXPECT_EQ(x->number, y->number);
    EXPECT_EQ(x->flags, y->flags);
    EXPECT_EQ(x->required_cycles, y->required_cycles);
    EXPECT_EQ(x->window_cycles, y->window_cycles);
    EXPECT_EQ(x->can_alarm_value, y->can_alarm_value);
    EXPECT_EQ(x->can_normal_value, y->can_normal_value);
    EXPECT_EQ(x->digital_alarm_value, y->digital_alarm_value);
    EXPECT_EQ(x->digital_normal_value, y->digital_normal_value);
    EXPECT_EQ(x->message, y->message);
    EXPECT_EQ(x->clear_alarm, y->clear_alarm);
    EXPECT_EQ(x->can_hold_time, y->can_hold_time);
    EXPECT_EQ(x->digital_hold_time, y->digital_hold_time);
    EXPECT_EQ(x->state, y->state);
    EXPECT_EQ(x->digital_state, y->digital_state);
    CANOutputMessage m = x->can_message, n = y->can_message;
    for (CANOutputMessage* c : {&m, &n}) {
      c->signals = nullptr;
      c->last_send = c->last_receive = 0;
      ClearSignal(c->multiplexer);
      c->next = nullptr;
    }
    EXPECT_TRUE(SameMembers(m, n)) << "CAN message";
    ExpectSameNodes(x->can_message.signals, y->can_message.signals, ClearSignal, "alarm CAN signals");
    LSChannel p = x->digital_output, q = y->digital_output;
    for (LSChannel* c : {&p, &q}) {
      c->source_file = nullptr;
      c->value = nullptr;
      c->mutex = nullptr;
      c->condition = nullptr;
      c->next = nullptr;
    }
    EXPECT_TRUE(SameMembers(p, q)) << "digital output";
  }
  EXPECT_EQ(x == nullptr, y == nullptr) << "alarm lists differ in length";
  ExpectSameLogChannels(a.remote_channels, b.remote_channels, "remote channels");
  const DAQDeviceInfo *d = a.backup_devices, *e = b.backup_devices;
  for (index = 0; d != nullptr && e != nullptr; d = d->next, e = e->next, ++index) {
    DAQDeviceInfo f = *d, g = *e;
    for (DAQDeviceInfo* c : {&f, &g}) {
      c->ai_channels = c->counters = c->pfi_lines = c->timebases = c->trigger_sources = nullptr;
      c->next = nullptr;
    }
    EXPECT_TRUE(SameMembers(f, g)) << "backup device " << index;
    ExpectSameNodes(
        d->ai_channels, e->ai_channels, [](DAQChannelInfo&) {}, "AI channels");
    ExpectSameNodes(
        d->counters, e->counters, [](DAQChannelInfo&) {}, "counters");
    ExpectSameNodes(
        d->pfi_lines, e->pfi_lines, [](DAQChannelInfo&) {}, "PFI lines");
    ExpectSameNodes(
        d->timebases, e->timebases, [](DAQChannelInfo&) {}, "timebases");
    ExpectSameNodes(
        d->trigger_sources, e->trigger_sources, [](DAQChannelInfo&) {}, "trigger sources");
  }
  EXPECT_EQ(d == nullptr, e == nullptr) << "backup device lists differ in length";
}

}  // namespace daq_test
