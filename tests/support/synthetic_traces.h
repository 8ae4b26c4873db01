#pragma once
// Synthetic engines and cylinder-pressure traces whose results have closed forms: a data
// file with one crank-angle pressure channel per cylinder, a polytrope, an ideal Otto
// cycle with constant gas-exchange pressures, and the Otto cycle's gross IMEP.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "tests/support/test_support.h"

namespace synthetic {

// Bore and stroke 100 mm, rod 150 mm, compression ratio 11, no pin offset.
struct Engine {
  float bore = 100.0f;
  float stroke = 100.0f;
  float conrod_length = 150.0f;
  float compression_ratio = 11.0f;
  uint32_t strokes = 4;
  uint32_t samples_per_revolution = 7200;  // 20 theta indices per degree
  uint32_t sample_spacing = 1;             // theta indices between two channel samples
  uint32_t cycles = 1;
  std::vector<float> tdc_offsets{0.0f};  // one pressure channel "CYL<n>" per cylinder
};

// A file whose channels cover one engine cycle each, from -90 x strokes degrees, with
// geometry, lookups and volume tables built and zeroed data.
inline FilePtr Make_File(const Engine& layout) {
  FilePtr file(Create_FileData());
  EngineData& e = file->engine;
  e.bore = layout.bore;
  e.stroke = layout.stroke;
  e.conrod_length = layout.conrod_length;
  e.compression_ratio = layout.compression_ratio;
  e.number_of_strokes = layout.strokes;
  e.number_of_cylinders = static_cast<uint32_t>(layout.tdc_offsets.size());
  Set_Crank_Resolution(file.get(), layout.samples_per_revolution);
  file->number_of_cycles = layout.cycles;
  const uint32_t start = file->samples_per_cycle / 2;  // theta index of -90 x strokes degrees
  const uint32_t samples = file->samples_per_cycle / layout.sample_spacing;
  for (size_t k = 0; k < layout.tdc_offsets.size(); ++k) {
    const std::string name = "CYL" + std::to_string(k + 1);
    Add_Channel(file.get(), nullptr, name.c_str(), false);
    const uint32_t n = file->number_of_channels - 1;
    ChannelData& c = file->channels[n];
    c.type = CHANNEL_CYLPR;
    c.cylinder = static_cast<uint32_t>(k + 1);
    c.tdc_offset = layout.tdc_offsets[k];
    e.cylinder_tdc_offset[k] = layout.tdc_offsets[k];
    Set_Channel_Measurement_Tables(file.get(), n, 1, &start, &layout.sample_spacing, &samples);
    Calculate_Abscissa_Lookups(file.get(), n);
    c.data = static_cast<float*>(calloc(size_t{layout.cycles} * samples, sizeof(float)));
    c.loaded = 1;
  }
  return file;
}

// Cylinder volume (mm3) at a channel sample, as the volume table holds it.
inline double Volume(const FileData* file, uint32_t channel, uint32_t sample) {
  const Abscissa& a = file->channels[channel].abscissa;
  return a.volume[a.sample_theta_index[sample]];
}

// The per-sample geometry arrays of a channel (Calculate_Volume_Arrays).
struct SampleGeometry {
  SampleGeometry(const FileData* file, uint32_t channel) {
    const size_t n = file->channels[channel].samples_per_cycle;
    for (auto* a : {&angle_step, &volume, &volume_step, &area}) a->assign(n, 0.0f);
    Calculate_Volume_Arrays(file, channel, angle_step.data(), volume.data(), volume_step.data(), area.data(), nullptr,
                            nullptr);
  }
  std::vector<float> angle_step, volume, volume_step, area;
};

// Crank angle of a channel sample, exact in double precision.
inline double Angle(const FileData* file, uint32_t channel, uint32_t sample) {
  const double index = file->channels[channel].abscissa.sample_theta_index[sample];
  return index / file->samples_per_degree - 180.0 * file->engine.number_of_strokes;
}

// Writes pressure(angle, volume) into every sample of one cycle.
template <typename Pressure>
void Fill_Cycle(FileData* file, uint32_t channel, uint32_t cycle, Pressure pressure) {
  const uint32_t n = file->channels[channel].samples_per_cycle;
  for (uint32_t i = 0; i < n; ++i) {
    const double p = pressure(Angle(file, channel, i), Volume(file, channel, i));
    Set_Channel_Sample(file, cycle, i, channel, static_cast<float>(p));
  }
}

// p V^n = p0 V0^n.
struct Polytrope {
  double p0;
  double v0;
  double n;
  double operator()(double, double v) const { return p0 * std::pow(v0 / v, n); }
};

// The ideal Otto cycle: polytropic compression from p1 at bottom dead centre (V1), the
// pressure multiplied by rp at the firing TDC, polytropic expansion with the same n;
// constant pressures on the intake (before -180 deg) and exhaust (after 180 deg) strokes.
struct OttoCycle {
  double v1;  // volume at bottom dead centre, mm3
  double p1 = 1.0;
  double n = 1.3;
  double rp = 3.0;
  double intake = 1.0;
  double exhaust = 1.0;

  explicit OttoCycle(const EngineData& e) : v1(static_cast<double>(e.swept_volume) + e.clearance_volume) {}
  double operator()(double angle, double v) const {
    if (angle < -180.0) return intake;
    if (angle > 180.0) return exhaust;
    const double compression = p1 * std::pow(v1 / v, n);
    return angle < 0.0 ? compression : rp * compression;
  }
  // p1 V1 / ((n - 1) Vs) (rc^(n-1) - 1) (rp - 1), bar.
  double Gross_IMEP(const EngineData& e) const {
    const double rc = v1 / e.clearance_volume;
    return p1 * v1 / ((n - 1.0) * e.swept_volume) * (std::pow(rc, n - 1.0) - 1.0) * (rp - 1.0);
  }
};

// A file of `layout` with its geometry whose every channel runs the same Otto cycle in every
// cycle, each channel selected for analysis.
inline FilePtr Make_Otto_File(const Engine& layout) {
  FilePtr file = Make_File(layout);
  Calculate_Engine_Geometry(&file->engine);
  const OttoCycle otto(file->engine);
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    file->channels[n].selected = 1;
    for (uint32_t c = 0; c < layout.cycles; ++c) Fill_Cycle(file.get(), n, c, otto);
  }
  return file;
}

// Wiebe burned fraction 1 - exp(-a x^(m+1)), x = (angle - soc) / duration; 0 before soc.
struct WiebeBurn {
  double a = 6.908;
  double m = 2.0;
  double soc = -10.0;
  double duration = 60.0;
  double operator()(double angle) const {
    if (angle <= soc) return 0.0;
    return 1.0 - std::exp(-a * std::pow((angle - soc) / duration, m + 1.0));
  }
};

// A cycle whose pressure follows the polytrope p V^n from p0 at the first sample plus the
// rise of the burn: p[k] = (V[k-1]/V[k])^n p[k-1] + dxb[k] heat Vc / V[k-1] (bar), on the
// caller's volume array, so a pressure-rise MFB over clearance volume recovers the burn.
inline void Fill_Burn_Cycle(FileData* file, uint32_t channel, uint32_t cycle, const float* volume,
                            const WiebeBurn& burn, double n, double p0, double heat) {
  const uint32_t samples = file->channels[channel].samples_per_cycle;
  const double clearance = file->engine.clearance_volume;
  double p = p0;
  Set_Channel_Sample(file, cycle, 0, channel, static_cast<float>(p));
  for (uint32_t k = 1; k < samples; ++k) {
    const double burned = burn(Angle(file, channel, k)) - burn(Angle(file, channel, k - 1));
    const double before = Get_Channel_Sample(file, cycle, k - 1, channel);  // as stored
    p = std::pow(static_cast<double>(volume[k - 1]) / volume[k], n) * before +
        burned * heat * clearance / volume[k - 1];
    Set_Channel_Sample(file, cycle, k, channel, static_cast<float>(p));
  }
}

}  // namespace synthetic
