#pragma once
// A synthetic engine written as an AVL I-File by the test generator: its geometry in the
// header and one crank-angle group of float channels, each cycle from -360 deg, 20 ms a
// cycle, so end-to-end tests can read traces with closed-form results through the reader.
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ifile_generator.h"
#include "tests/support/synthetic_traces.h"

namespace synthetic {

// `channels` carry their name, kind and values (cycle after cycle); their tables are set here.
inline void Write_IFile(const std::string& path, const Engine& layout, uint32_t cycles,
                        std::vector<ifile_test::Channel> channels) {
  const double step = 360.0 / layout.samples_per_revolution;
  const auto samples = static_cast<int32_t>(2 * layout.samples_per_revolution);
  ifile_test::File f;
  f.bore = layout.bore;
  f.stroke = layout.stroke;
  f.conrod = layout.conrod_length;
  f.compression = layout.compression_ratio;
  f.desaxi_1 = f.desaxi_2 = 0;
  ifile_test::Group g;
  g.datart = 1;
  g.absein = "deg";
  g.dltphi = step;
  g.dltzei = 0.001;
  g.fortyp = 1;
  g.datfor = 4;
  g.tables = 1;
  g.cycles = cycles;
  g.zyklng = samples;
  g.rzt = std::vector<int16_t>(cycles, 20000);
  for (ifile_test::Channel& c : channels) c.tables = {{-samples / 2, samples, 1, 1}};
  g.channels = std::move(channels);
  f.groups = {g};
  const std::string bytes = ifile_test::Build(f);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The ideal Otto cycle of a one-cylinder `layout` in each of `cycles` cycles, written as the
// cylinder-pressure channel "PCYL1"; returns the model file (one cycle) whose geometry the
// closed forms take.
inline FilePtr Write_Otto_IFile(const std::string& path, Engine layout, uint32_t cycles) {
  layout.cycles = 1;
  FilePtr model = Make_Otto_File(layout);
  const uint32_t samples = model->channels[0].samples_per_cycle;
  ifile_test::Channel p;
  p.name = "PCYL1";
  p.kind_code = 1;
  for (uint32_t c = 0; c < cycles; ++c)
    p.values.insert(p.values.end(), model->channels[0].data, model->channels[0].data + samples);
  Write_IFile(path, layout, cycles, {p});
  return model;
}

}  // namespace synthetic
