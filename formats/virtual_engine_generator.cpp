/*
 * Builds a synthetic recording of a four-cylinder, four-stroke engine in memory and can save it as
 * an I-file. The geometry and crank resolution are set first, then the channels with their
 * buffers, then the cylinder volume table, and finally the signals cycle by cycle. For each cycle
 * a speed is drawn, then a burn for each cylinder; the burn shapes that cylinder's pressure and
 * coil current, and together the four burns excite the block signal. All random values come from
 * one seeded generator, so the order of the draws is part of the result.
 */
#include "formats/virtual_engine_generator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/engine_geometry.h"
#include "formats/ifile_writer.h"
#include "formats/output_flags.h"
#include "util/log.h"

namespace kordal::ifile {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kCylinders = 4;
// Channels are laid out by index: pressures 0 to 3, coil currents 4 to 7 and the block at 8, which
// makes this also the last valid index.
constexpr uint32_t kBlockChannel = 2 * kCylinders;
constexpr uint32_t kThetaPerRevolution = 7200;  // 0.05 degrees
constexpr uint32_t kFirstTheta = 7200;          // -360 degrees
constexpr uint32_t kThetaStep = 4;              // 0.2 degrees
// Must equal kThetaStep in degrees, because angles are computed from this value while volumes are
// looked up by the step.
constexpr double kSampleDegrees = 0.2;
// Where each cylinder fires in cylinder 1's frame, firing order 1-3-4-2.
constexpr double kFiringAngle[kCylinders] = {0.0, -180.0, 180.0, -360.0};

// Normal deviates of our own from the generator's exact sequence: the standard library's
// distributions differ between implementations, and the recording must not.
class Spread {
 public:
  explicit Spread(uint32_t seed) : random_(seed) {}
  double Normal() {
    // Box-Muller transform. Adding 1 keeps u1 above zero, where the logarithm would be infinite.
    // The draws are separate statements to fix their order, and each call uses up exactly two.
    const double u1 = (static_cast<double>(random_()) + 1.0) / 4294967296.0;
    const double u2 = static_cast<double>(random_()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * kPi * u2);
  }

 private:
  std::mt19937 random_;
};

// Sample 900 lies at -180 degrees and sample 1800 at 0, the cylinder's own firing top dead centre.
double SampleAngle(uint32_t j) { return -360.0 + kSampleDegrees * j; }

// Angles are degrees in the cylinder's own frame and heat is in joules; m is the Wiebe shape
// exponent.
struct Burn {
  double spark, soc, duration, m, heat;
};

double BurnedFraction(const Burn& b, double a, double angle) {
  // Before the start of combustion the base of the power would be negative, which gives NaN for a
  // fractional exponent.
  if (angle <= b.soc) return 0.0;
  return 1.0 - std::exp(-a * std::pow((angle - b.soc) / b.duration, b.m + 1.0));
}

// Single-zone first law over the closed part of the cycle, p dV work and the burn's heat,
// volumes in mm3 from the library's table; open valves give the manifold pressures.
void FillPressure(const VirtualEngineRecipe& r, const Burn& b, const std::vector<double>& volume, float* out) {
  const double n = r.polytropic_exponent;
  const double intake = r.intake_pressure * 1e5, exhaust = r.exhaust_pressure * 1e5;  // Pa
  // Carries the closed-cycle pressure from sample to sample, so the loop must run in angle order.
  // The open-valve branch resets it to the intake pressure, from which compression starts.
  double p = intake;
  for (uint32_t j = 0; j < kVirtualEngineRecordingSamples; ++j) {
    const double angle = SampleAngle(j);
    double value = 0.0;
    if (angle < -180.0) {
      // Valve overlap: the exhaust pressure falls to the intake's over the first 20 degrees.
      const double overlap = std::max(0.0, 1.0 - (angle + 360.0) / 20.0);
      value = intake + (exhaust - intake) * overlap;
      p = intake;
    } else if (angle >= 180.0) {
      value = exhaust;
    } else {
      if (angle > -180.0) {
        const double v0 = volume[j - 1] * 1e-9, v1 = volume[j] * 1e-9;  // m3
        const double dq =
            b.heat * (BurnedFraction(b, r.wiebe_a, angle) - BurnedFraction(b, r.wiebe_a, angle - kSampleDegrees));
        // Polytropic change of volume plus the pressure rise from the heat released in this step.
        // With n = 1.3, 2 J and a mean volume of 60 cm3 the rise is 0.3 * 2 / 0.00006 = 10000 Pa,
        // or 0.1 bar.
        p = p * std::pow(v0 / v1, n) + (n - 1.0) * dq / (0.5 * (v0 + v1));
      }
      value = p;
      if (angle > r.exhaust_valve_opening) {
        // A half cosine falling from 1 at valve opening to 0 at 180 degrees, so the curve meets
        // the exhaust pressure without a step. Only value is blended; p goes on as if the valve
        // were closed.
        const double open = 0.5 * (1.0 + std::cos(kPi * (angle - r.exhaust_valve_opening) /
                                                  (180.0 - r.exhaust_valve_opening)));
        value = exhaust + (p - exhaust) * open;
      }
    }
    out[j] = static_cast<float>(value * 1e-5);
  }
}

// The coil charges for the dwell time and the current collapses at the spark.
void FillCoil(const VirtualEngineRecipe& r, double spark, double rpm, float* out) {
  // Speed times 6 is degrees per second: 3 ms at 2000 rpm make 36 degrees.
  const double dwell = r.dwell_ms * rpm * 6.0 / 1000.0;  // degrees
  for (uint32_t j = 0; j < kVirtualEngineRecordingSamples; ++j) {
    const double angle = SampleAngle(j);
    const bool charging = angle >= spark - dwell && angle < spark;
    // A dwell of zero leaves no angle that counts as charging, so the division by it is not
    // reached.
    out[j] = static_cast<float>(charging ? r.peak_coil_current * (angle - (spark - dwell)) / dwell : 0.0);
  }
}

// Each combustion strikes the block, which rings at its own frequency and dies away.
void FillBlock(const VirtualEngineRecipe& r, const double* onset, const double* amplitude, double rpm, Spread& spread,
               float* out) {
  const double seconds_per_degree = 1.0 / (6.0 * rpm);
  for (uint32_t j = 0; j < kVirtualEngineRecordingSamples; ++j) {
    const double angle = SampleAngle(j);
    // Drawn for each sample before the cylinders are added, so the number of draws does not depend
    // on the onsets.
    double value = r.block_noise * spread.Normal();
    for (uint32_t k = 0; k < kCylinders; ++k) {
      // Onsets are in cylinder 1's frame, as the block has a single channel. The rings of several
      // cylinders overlap and add up, and each cycle starts without those of the one before.
      if (angle < onset[k]) continue;
      const double t = (angle - onset[k]) * seconds_per_degree;
      // t is in seconds and the decay time in milliseconds, hence the 1000; after one decay time
      // the ring is down to 1/e.
      value += amplitude[k] * std::exp(-t * 1000.0 / r.knock_decay_ms) * std::sin(2.0 * kPi * r.knock_frequency * t);
    }
    out[j] = static_cast<float>(value);
  }
}

struct ChannelSpec {
  const char* name;
  const char* units;
  const char* description;
  uint32_t type;
  uint32_t cylinder;
};

ChannelSpec SpecOf(uint32_t n) {
  static constexpr const char* kPressure[] = {"CYLPR1", "CYLPR2", "CYLPR3", "CYLPR4"};
  static constexpr const char* kSpark[] = {"SPARK1", "SPARK2", "SPARK3", "SPARK4"};
  if (n < kCylinders) return {kPressure[n], "bar", "Cylinder Pressure", CHANNEL_CYLPR, n + 1};
  if (n < kBlockChannel)
    return {kSpark[n - kCylinders], "A", "Ignition - Primary Current", CHANNEL_SPKPRICURR, n - kCylinders + 1};
  return {"BLOCKACC", "g", "Block Acceleration", CHANNEL_BLOCKACC, 1};
}

bool AddChannels(FileData* file) {
  const uint32_t start = kFirstTheta, resolution = kThetaStep, samples = kVirtualEngineRecordingSamples;
  // Widened before multiplying, so that many cycles cannot overflow 32 bits.
  const uint64_t values = uint64_t{samples} * file->number_of_cycles;
  for (uint32_t n = 0; n <= kBlockChannel; ++n) {
    const ChannelSpec kind = SpecOf(n);
    if (!Add_Channel(file, nullptr, kind.name, false)) return false;
    Set_Channel_Measurement_Tables(file, n, 1, &start, &resolution, &samples);
    ChannelData& c = file->channels[n];
    c.abscissa.type = ABSCISSA_CRANKANGLE;
    Copy_Bounded_Text(c.abscissa.units, sizeof c.abscissa.units, "deg");
    if (!Calculate_Abscissa_Lookups(file, n)) return false;
    Copy_Bounded_Text(c.units, sizeof c.units, kind.units);
    std::snprintf(c.description, sizeof c.description, "%s for Cylinder %u", kind.description, kind.cylinder);
    c.type = kind.type;
    c.cylinder = kind.cylinder;
    c.offset_config.type = OFFSET_NONE;  // the pressures are absolute already
    c.slope = 1.0;
    c.offset = 0.0;
    // Both buffers belong to the channel before they are checked, so after a failure
    // Make_Virtual_Engine_Recording releases them with the file.
    c.data = static_cast<float*>(std::calloc(values, sizeof(float)));
    c.cycle_duration = static_cast<float*>(std::calloc(file->number_of_cycles, sizeof(float)));
    if (c.data == nullptr || c.cycle_duration == nullptr) {
      kordal::log::ReportAllocationFailure(LOG_ERROR);
      return false;
    }
    c.loaded = 1;
    c.selected = 1;
    c.samples_per_cycle = samples;
  }
  return true;
}

bool CylinderVolume(FileData* file, std::vector<double>* volume) {
  float* table = nullptr;
  const bool made = Calculate_Cylinder_Volume(file, 0, &table);
  if (made) {
    volume->resize(kVirtualEngineRecordingSamples);
    // The table is in crank steps of 0.05 degrees, so every fourth entry from 7200 on is taken:
    // sample 1800 reads entry 14400. One table serves all cylinders, since each pressure is
    // recorded in its own cylinder's frame.
    for (uint32_t j = 0; j < kVirtualEngineRecordingSamples; ++j)
      (*volume)[j] = table[kFirstTheta + kThetaStep * j];
  }
  std::free(table);
  return made;
}

bool Fill(FileData* file, const VirtualEngineRecipe& r) {
  file->file_type = FILE_TYPE_IFILE;
  // Must be set before AddChannels, which sizes the buffers by it.
  file->number_of_cycles = r.cycles;
  file->date = r.date;
  EngineData& e = file->engine;
  Copy_Bounded_Text(e.name, sizeof e.name, "KORDAL 4CYL");
  e.bore = 86.0f;
  e.stroke = 86.0f;
  e.conrod_length = 143.5f;
  e.compression_ratio = 10.5f;
  e.number_of_strokes = 4;
  e.number_of_cylinders = kCylinders;
  if (!Calculate_Engine_Geometry(&e)) return false;
  Set_Crank_Resolution(file, kThetaPerRevolution);
  if (!AddChannels(file)) return false;
  std::vector<double> volume;
  if (!CylinderVolume(file, &volume)) return false;

  // One generator serves the whole recording and is passed on by reference; a copy would repeat
  // its numbers. Adding, dropping or moving a draw changes the values drawn after it.
  Spread spread(r.seed);
  for (uint32_t cycle = 0; cycle < r.cycles; ++cycle) {
    const double rpm = r.mean_speed + r.speed_swing * std::sin(2.0 * kPi * cycle / r.speed_swing_cycles) +
                       r.speed_jitter * spread.Normal();
    // A cycle is four strokes of 30000 / rpm ms each: 60 ms at 2000 rpm.
    const auto duration = static_cast<float>(4.0 * 30000.0 / rpm);  // ms
    for (uint32_t n = 0; n <= kBlockChannel; ++n) file->channels[n].cycle_duration[cycle] = duration;
    double onset[kCylinders], amplitude[kCylinders];
    for (uint32_t k = 0; k < kCylinders; ++k) {
      Burn b{};
      b.spark = r.spark + r.spark_spread * spread.Normal();
      b.soc = b.spark + r.ignition_delay + r.ignition_delay_spread * spread.Normal();
      // The floors here and below keep rare extreme draws usable: a duration near zero or negative
      // would break the burn curve, and heat must not turn negative.
      b.duration = std::max(10.0, r.burn_duration + r.burn_duration_spread * spread.Normal());
      b.m = std::max(0.5, r.wiebe_m + r.wiebe_m_spread * spread.Normal());
      b.heat = r.heat_release * std::max(0.0, 1.0 + r.heat_release_spread * spread.Normal());
      const uint64_t at = uint64_t{cycle} * kVirtualEngineRecordingSamples;
      FillPressure(r, b, volume, file->channels[k].data + at);
      FillCoil(r, b.spark, rpm, file->channels[kCylinders + k].data + at);
      // The block rings once a third of the charge has burned, harder for a faster burn.
      onset[k] = kFiringAngle[k] + b.soc + 0.3 * b.duration;
      // A burn of 40 degrees against a nominal 50 rings 1.25 times as hard.
      amplitude[k] = r.knock_amplitude * (r.burn_duration / b.duration) *
                     std::max(0.0, 1.0 + r.knock_amplitude_spread * spread.Normal());
    }
    FillBlock(r, onset, amplitude, rpm, spread,
              file->channels[kBlockChannel].data + uint64_t{cycle} * kVirtualEngineRecordingSamples);
  }
  return true;
}

struct FileDataDeleter {
  // The contents go first, as they are reached through the structure freed after them.
  void operator()(FileData* file) const {
    Release_FileData(file);
    Free_Buffer(&file);
  }
};

}  // namespace

bool Make_Virtual_Engine_Recording(FileData* file, const VirtualEngineRecipe& recipe) {
  if (file == nullptr || recipe.cycles == 0) return false;
  if (!Fill(file, recipe)) {
    logmessage(LOG_ERROR, "The virtual engine's recording could not be made\n");
    // Releases the contents only; the structure stays with the caller, whose deleter in
    // Write_Virtual_Engine_Recording then releases the file once more.
    Release_FileData(file);
    return false;
  }
  return true;
}

bool Write_Virtual_Engine_Recording(const char* filename, const VirtualEngineRecipe& recipe) {
  std::unique_ptr<FileData, FileDataDeleter> file(Create_FileData());
  if (file == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  if (!Make_Virtual_Engine_Recording(file.get(), recipe)) return false;
  if (!Save_IFile(file.get(), filename, nullptr, OUTPUT_CA_RAW, 0, false)) {
    logmessage(LOG_ERROR, "The virtual engine's recording could not be written to %s\n", filename);
    return false;
  }
  return true;
}

}  // namespace kordal::ifile
