#pragma once
// The small synthetic engine that configuration scripts run on in the script fuzz target
// and in the tests of inputs that once broke a script run: "engine.ifl", an I-File of three
// cycles of 720 samples at one degree (start -360, dltzei 0.001 ms, cycle times 20000)
// with the channels PCYL1, PCYL2, PCYL3 (bar, a compression hump and a burn peak of 20, 30
// and 40 bar) and NEEDLE (mm, 0.3 on samples 341 to 369, else 0); and "engine.csv", the
// first two pressures as CSV columns, one line a degree.
#include <cmath>
#include <fstream>
#include <string>

#include "tests/support/ifile_generator.h"

namespace script_engine {

inline constexpr int kCycles = 3;
inline constexpr int kSamples = 720;  // one a degree

// Cylinder pressure of a motored-and-fired cycle, bar: a compression hump and a burn peak.
inline double Pressure(int sample, int cycle, double peak) {
  const double angle = sample - 360.0;
  const double compression = 1.0 + 30.0 * std::exp(-(angle / 60.0) * (angle / 60.0));
  const double burn = angle > 0 ? (peak + cycle) * std::exp(-((angle - 15.0) / 20.0) * ((angle - 15.0) / 20.0)) : 0;
  return compression + burn;
}

inline void Write_IFile(const std::string& path) {
  ifile_test::File f;
  ifile_test::Group g;
  g.dltphi = 1;
  g.dltzei = 0.001;
  g.tables = 1;
  g.cycles = kCycles;
  g.zyklng = kSamples;
  g.rzt.assign(kCycles, 20000);
  const char* names[] = {"PCYL1", "PCYL2", "PCYL3", "NEEDLE"};
  for (int k = 0; k < 4; ++k) {
    ifile_test::Channel c;
    c.name = names[k];
    c.units = k == 3 ? "mm" : "bar";
    c.tables = {{-kSamples / 2, kSamples, 1, 1}};
    for (int cycle = 0; cycle < kCycles; ++cycle)
      for (int s = 0; s < kSamples; ++s)
        c.values.push_back(k == 3 ? (s > 340 && s < 370 ? 0.3 : 0.0) : Pressure(s, cycle, 20.0 + 10.0 * k));
    g.channels.push_back(c);
  }
  f.groups = {g};
  const std::string bytes = ifile_test::Build(f);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void Write_CSV(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "PCYL1 (bar),PCYL2 (bar)\n";
  for (int cycle = 0; cycle < kCycles; ++cycle)
    for (int s = 0; s < kSamples; ++s) out << Pressure(s, cycle, 20.0) << ',' << Pressure(s, cycle, 30.0) << '\n';
}

// The lines that open "engine.ifl" and give its channels their types and cylinders.
inline constexpr const char* kPrelude =
    "input-file-type AVL\n"
    "input-file engine.ifl\n"
    "load-channels all\n"
    "load-file\n"
    "channel #0 type CYLPR\nchannel #0 cylinder 1\n"
    "channel #1 type CYLPR\nchannel #1 cylinder 2\n"
    "channel #2 type CYLPR\nchannel #2 cylinder 3\n"
    "channel #3 type NEEDLELIFT\n";

}  // namespace script_engine
