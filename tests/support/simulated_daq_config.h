#pragma once
// The acquisition set-up of the simulated sixteen-cylinder engine, built by hand for the tests
// and benchmarks of the live data file: per cylinder one pressure channel of three blocks
// (-360..0 at 1 degree, 0..40 at 0.2, 40..360 at 1: 880 samples) and one ignition channel of
// one block (-60..61 at 1 degree: 121 samples), a crank-angle clock of 1800 pulses on a
// 7200-sample grid and one VISION scalar.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "analysis/abscissa.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "daq/setup_rules.h"

namespace kordal::testing {

struct AngleBlock {
  float start, finish, resolution;
};

// Gives a DAQ channel crank-angle blocks on the configuration's grid.
inline void SetChannelBlocks(DAQStructure& daq, DAQChannel& channel, std::initializer_list<AngleBlock> blocks) {
  Abscissa& a = channel.abscissa;
  Free_Abscissa(&a);
  Initialise_Abscissa(&a);
  a.type = ABSCISSA_CRANKANGLE;
  std::snprintf(a.units, sizeof a.units, "deg");
  a.number_of_blocks = static_cast<uint32_t>(blocks.size());
  a.samples = static_cast<uint32_t*>(std::calloc(blocks.size(), sizeof(uint32_t)));
  a.start = static_cast<uint32_t*>(std::calloc(blocks.size(), sizeof(uint32_t)));
  a.resolution = static_cast<uint32_t*>(std::calloc(blocks.size(), sizeof(uint32_t)));
  uint32_t i = 0;
  for (const AngleBlock& b : blocks)
    Set_Abscissa_Segment(&a, daq.engine.number_of_strokes, daq.minimum_resolution, i++, b.start, b.finish,
                         b.resolution);
  channel.samples_per_cycle = Get_Abscissa_Sample_Count(&a);
}

// Appends an analogue DAQ channel with the defaults of a new channel.
inline DAQChannel* AddDAQChannel(DAQStructure& daq, const char* name, uint32_t type, uint32_t cylinder) {
  DAQChannel* channel = kordal::daq::NewRecord<DAQChannel>();
  InitialiseDAQChannel(&daq, channel);
  std::snprintf(channel->name, sizeof channel->name, "%s", name);
  channel->type = type;
  channel->cylinder = cylinder;
  kordal::daq::AppendRecord(&daq.daq_channels, channel);
  return channel;
}

// The sixteen-cylinder simulated engine on a record that has had its reset.
inline void BuildSimulatedSixteenCylinders(DAQStructure& daq) {
  constexpr uint32_t kCylinders = 16;
  constexpr int32_t kFiringOrderRow = 38;
  daq.vendor = VENDOR_SIMULATED;
  daq.engine.number_of_cylinders = kCylinders;
  daq.engine.firing_order = kFiringOrderRow;
  daq.encoder_resolution = 1800;
  daq.minimum_resolution = 7200;
  daq.clock_type = CLOCK_CRANK_ANGLE;
  daq.clock_interpolate = 0;
  for (const char* kind : {"CYLPR", "SPARK"}) {
    const bool pressure = kind[0] == 'C';
    for (uint32_t n = 1; n <= kCylinders; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%u", kind, n);
      DAQChannel* c = AddDAQChannel(daq, name, pressure ? CHANNEL_CYLPR : CHANNEL_SPKPRICURR, n);
      c->tdc_offset = firing_order_offset(kFiringOrderRow, n, daq.engine.number_of_strokes);
      std::snprintf(c->units, sizeof c->units, "%s", pressure ? "bar" : "A");
      if (pressure) {
        SetChannelBlocks(daq, *c, {{-360, 0, 1.0f}, {0, 40, 0.2f}, {40, 360, 1.0f}});
        c->offset_config.type = OFFSET_POLYTROPIC_2PT;
      } else {
        SetChannelBlocks(daq, *c, {{-60, 61, 1.0f}});
      }
    }
  }
  VisionChannel* vision = kordal::daq::NewRecord<VisionChannel>();
  std::snprintf(vision->name, sizeof vision->name, "SPK1");
  std::snprintf(vision->units, sizeof vision->units, "deg. BTDC");
  vision->variable_type = 20;
  vision->rate_code = 15;
  kordal::daq::AppendRecord(&daq.vision_channels, vision);
}

}  // namespace kordal::testing
