/*
 * Checks the crank geometry against closed formulas: piston area and volumes, the volume table
 * over crank angle, piston position, the arrays derived from the volume, and volume curves
 * imported from a file. EngineFile builds a valid engine with its tables, and a test then changes
 * one input and calculates again. Two index scales are in use: tables run from -720 deg at 20
 * entries per degree, so 0 deg is entry 14400, while channel arrays start at -360 deg with two
 * samples per degree. Refusals are checked through both the return value and the captured log.
 */
#include "analysis/engine_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/lookups.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "tests/support/temp_path.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Bore and stroke 100 mm, rod 160 mm, compression ratio 11 on a four-stroke file at 20
// samples per degree, one crank-angle channel from -360 to 360 deg at 0.5 deg.
FilePtr EngineFile(float pin_offset = 0.0f, uint32_t method = VOLUME_KORDAL) {
  FilePtr file(Create_FileData());
  EngineData& e = file->engine;
  e.bore = 100.0f;
  e.stroke = 100.0f;
  e.conrod_length = 160.0f;
  e.compression_ratio = 11.0f;
  e.pin_offset[0] = pin_offset;
  e.volume_calculation = method;
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "CYL1", false));
  // The start is the theta index of -360 deg, (-360 + 720) * 20. A step of 10 entries is 0.5 deg,
  // and 1440 such steps make 720 deg.
  const uint32_t start = 7200, resolution = 10, samples = 1440;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &resolution, &samples);
  // Comes last because the volume table it builds depends on both the engine data and the
  // measurement tables set above.
  EXPECT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  return file;
}

// Calculates into a buffer of its own with the given method, so the channel's stored table stays
// unchanged and several methods can be compared on one file.
std::vector<float> VolumeTable(const FilePtr& file, uint32_t method) {
  std::vector<float> table(Get_Channel_Theta_End(file.get(), 0));
  EXPECT_TRUE(calculate_cylinder_volume(file.get(), 0, table.data(), method));
  return table;
}

uint32_t ThetaIndex(const FilePtr& file, float angle) {
  return static_cast<uint32_t>(Theta_To_Sample(file.get(), angle));
}

// A temporary custom volume file, removed afterwards.
class VolumeFile {
 public:
  explicit VolumeFile(const std::string& text) : path_(kordal::test::UniqueTempPath("kordal_volume", ".txt")) {
    // Binary mode keeps the CRLF and LF line ends exactly as a test wrote them. The stream is a
    // temporary, so the file is closed before anyone reads it.
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~VolumeFile() { std::filesystem::remove(path_); }
  // The pointer belongs to path_ and is valid only while this object lives.
  const char* path() const { return path_.c_str(); }

 private:
  std::filesystem::path path_;
};

// One line per degree with a volume that rises by 1 cm3 per degree: -360 gives 140 and 10 gives
// 510. On a straight line the interpolated values are known in advance.
std::string AngleRange(int first, int last, double cm3 = 500.0) {
  std::string text;
  for (int a = first; a <= last; ++a) text += std::to_string(a) + "," + std::to_string(cm3 + a) + "\r\n";
  return text;
}

}  // namespace

TEST(EngineGeometry, DerivedAreaAndVolumes) {
  EngineData e;
  Initialise_EngineData(&e);
  e.bore = 100.0f;
  e.stroke = 100.0f;
  e.conrod_length = 160.0f;
  e.compression_ratio = 11.0f;
  LogCapture log;
  EXPECT_TRUE(Calculate_Engine_Geometry(&e));
  // pi / 4 * 100^2 is 7853.98 mm2. Times the stroke of 100 mm this is the swept volume, and
  // divided by the ratio minus one, 10, the clearance.
  EXPECT_NEAR(e.piston_area, 7853.98f, 0.01f);
  EXPECT_NEAR(e.swept_volume, 785398.0f, 1.0f);
  EXPECT_NEAR(e.clearance_volume, 78539.8f, 0.1f);
  EXPECT_TRUE(log.reports.empty());
}

TEST(EngineGeometry, DegenerateGeometryIsReportedAndComputed) {
  LogCapture log;
  EngineData e;
  Initialise_EngineData(&e);
  // The clearance is the swept volume divided by the ratio minus one, so a ratio of 1 would divide
  // by zero.
  e.compression_ratio = 1.0f;
  EXPECT_TRUE(Calculate_Engine_Geometry(&e));  // no crank at all: nothing to refuse
  EXPECT_FLOAT_EQ(e.compression_ratio, 10.0f);
  for (const char* text : {"Modifying compression ratio to 10.0:1 to prevent division by zero\n", "Bore is zero\n",
                           "Stroke is zero\n", "Conrod length is zero\n"}) {
    EXPECT_TRUE(log.Has(LOG_WARNING, text)) << text;
  }
  // A missing bore or stroke gives zero results and a warning, not a refusal.
  EXPECT_EQ(e.piston_area, 0.0f);
  EXPECT_EQ(e.clearance_volume, 0.0f);
  Calculate_Engine_Geometry(nullptr);
}

TEST(EngineGeometry, VolumeTableAtTopAndBottomDeadCentre) {
  FilePtr file = EngineFile();
  const float* v = file->channels[0].abscissa.volume;
  ASSERT_NE(v, nullptr);
  const EngineData& e = file->engine;
  EXPECT_NEAR(v[ThetaIndex(file, 0.0f)], e.clearance_volume, 1e-6 * e.clearance_volume);
  // Bottom dead centre comes twice in a four-stroke cycle, at -180 and 180 deg, and both entries
  // must hold the full cylinder.
  EXPECT_NEAR(v[ThetaIndex(file, -180.0f)], e.clearance_volume + e.swept_volume, 1e-6 * e.swept_volume);
  EXPECT_NEAR(v[ThetaIndex(file, 180.0f)], e.clearance_volume + e.swept_volume, 1e-6 * e.swept_volume);
  EXPECT_NEAR(v[ThetaIndex(file, -360.0f)], e.clearance_volume, 1e-6 * e.clearance_volume);
  // At 90 deg the piston has moved R + L - sqrt(L^2 - R^2) from top dead centre.
  const double travel = 50.0 + 160.0 - std::sqrt(160.0 * 160.0 - 50.0 * 50.0);
  EXPECT_NEAR(v[ThetaIndex(file, 90.0f)], travel * kPi * 2500.0 + 78539.816, 0.05);
  // The table covers the theta indices up to the lookup end.
  EXPECT_EQ(Get_Channel_Theta_End(file.get(), 0), 7200u + 14400u);
}

TEST(EngineGeometry, BothFormulasAgreeWithoutPinOffset) {
  FilePtr file = EngineFile();
  const std::vector<float> standard = VolumeTable(file, VOLUME_KORDAL);
  const std::vector<float> exact = VolumeTable(file, VOLUME_VOBIX1);
  for (size_t i = 0; i < standard.size(); ++i) {
    ASSERT_NEAR(standard[i], exact[i], 1e-6 * standard[i]) << i;
  }
  // Code 7 and unknown codes get the standard formula.
  EXPECT_EQ(VolumeTable(file, 7), standard);
  // Compared for exact equality, unlike the two formulas above, because the fallback must run the
  // very same calculation.
  EXPECT_EQ(VolumeTable(file, 0), standard);
}

TEST(EngineGeometry, ExactOffsetFormulaSpansTheOffsetCrank) {
  // With the pin offset 8 mm the piston's dead centres lie where rod and crank align: the
  // table's smallest value is the clearance at 0 deg and its span is the piston area times
  // sqrt((L + R)^2 - e^2) - sqrt((L - R)^2 - e^2).
  FilePtr file = EngineFile(8.0f, VOLUME_VOBIX2);
  const std::vector<float> v = VolumeTable(file, VOLUME_VOBIX2);
  const double area = kPi / 4.0 * 100.0 * 100.0;
  // Gives about 100.14 mm, slightly more than the stroke of 100, so a formula that ignored the
  // offset would miss the tolerance below.
  const double travel = std::sqrt(210.0 * 210.0 - 64.0) - std::sqrt(110.0 * 110.0 - 64.0);
  // The divisor is the compression ratio minus one, applied here to the real travel and not to the
  // nominal stroke.
  const double clearance = travel * area / 10.0;
  // Entry 7200 is -360 deg, so the search covers exactly the measured cycle.
  const float* lo = &*std::min_element(v.begin() + 7200, v.end());
  const float* hi = &*std::max_element(v.begin() + 7200, v.end());
  EXPECT_NEAR(v[ThetaIndex(file, 0.0f)], clearance, 1e-6 * clearance);
  EXPECT_NEAR(*lo, clearance, 1e-6 * clearance);
  EXPECT_NEAR(*hi - *lo, travel * area, 2e-6 * travel * area);
  // The offset moves bottom dead centre by asin(e / (L - R)) - asin(e / (L + R)), about 2 deg.
  const double bdc = -180.0 + (std::asin(8.0 / 110.0) - std::asin(8.0 / 210.0)) * 180.0 / kPi;
  // The search stops at 0 deg to find the first of the two bottom dead centres.
  const auto before = std::max_element(v.begin() + 7200, v.begin() + ThetaIndex(file, 0.0f));
  // Dividing by 20 and subtracting 720 turns a table index back into degrees. The volume hardly
  // changes near bottom dead centre, so the position is allowed 0.2 deg, four entries.
  EXPECT_NEAR(-720.0 + static_cast<double>(before - v.begin()) / 20.0, bdc, 0.2);
}

TEST(EngineGeometry, TdcErrorShiftsTheTable) {
  FilePtr file = EngineFile();
  file->engine.tdc_error = 2.0f;
  const std::vector<float> v = VolumeTable(file, VOLUME_KORDAL);
  // The error is added to the crank angle, so the smallest volume appears 2 deg early, at -2.
  EXPECT_NEAR(v[ThetaIndex(file, -2.0f)], file->engine.clearance_volume, 1e-6 * file->engine.clearance_volume);
}

TEST(EngineGeometry, RodNotLongerThanCrankRadiusPlusOffsetIsRefused) {
  struct Case {
    float conrod;
    float pin_offset;
    bool accepted;
  };
  // The rod must exceed 50 mm plus the size of the offset, whatever its sign. With 5 mm the limit
  // is 55: a rod of 54 or exactly 55 is refused and 56 is accepted.
  const Case cases[] = {{40.0f, 0.0f, false},  {50.0f, 0.0f, false}, {54.0f, 5.0f, false},
                        {55.0f, -5.0f, false}, {56.0f, 5.0f, true},  {51.0f, 0.0f, true}};
  for (const Case& c : cases) {
    // Starts from a valid engine, so the channel already holds real volumes that a refused
    // calculation has to replace.
    FilePtr file = EngineFile();
    file->engine.conrod_length = c.conrod;
    file->engine.pin_offset[0] = c.pin_offset;
    for (uint32_t method : {VOLUME_KORDAL, VOLUME_VOBIX1}) {
      file->engine.volume_calculation = method;
      // A new capture for each method, so the empty log expected of an accepted rod cannot be
      // spoilt by an earlier refusal.
      LogCapture log;
      EXPECT_EQ(Calculate_Engine_Geometry(&file->engine), c.accepted);
      EXPECT_EQ(Calculate_Cylinder_Volume(file.get(), 0, &file->channels[0].abscissa.volume), c.accepted);
      const float* v = file->channels[0].abscissa.volume;
      const uint32_t n = Get_Channel_Theta_End(file.get(), 0);
      // Holds for refused rods too: a rod that is too short would put a negative number under the
      // square root, and no NaN may reach the table.
      EXPECT_TRUE(std::all_of(v, v + n, [](float x) { return std::isfinite(x); })) << c.conrod;
      if (!c.accepted) {
        EXPECT_EQ(log.LevelOf("Conrod length is not longer than crank radius plus pin offset"), LOG_WARNING);
        EXPECT_EQ(log.LevelOf("Cannot calculate cylinder volume for channel CYL1: conrod length"), LOG_ERROR);
        // The old volumes are cleared, so a caller that overlooks the false result does not go on
        // with the previous geometry.
        EXPECT_TRUE(std::all_of(v, v + n, [](float x) { return x == 0.0f; }));
      } else {
        EXPECT_TRUE(log.reports.empty());
      }
    }
  }
}

TEST(EngineGeometry, VolumeTableRefusals) {
  LogCapture log;
  FilePtr file = EngineFile();
  // Starts as null and must still be null at the end, which shows that no refusal allocates a
  // table.
  float* table = nullptr;
  EXPECT_FALSE(Calculate_Cylinder_Volume(nullptr, 3, &table));
  EXPECT_TRUE(log.Has(LOG_ERROR, "Cannot calculate cylinder volume for channel 3\n"));
  EXPECT_FALSE(Calculate_Cylinder_Volume(file.get(), 0, nullptr));
  EXPECT_TRUE(log.Has(LOG_ERROR, "Nowhere to store cylinder volume for channel 0\n"));
  EXPECT_FALSE(Calculate_Cylinder_Volume(file.get(), 1, &table));
  EXPECT_TRUE(log.Has(LOG_ERROR, "Cannot calculate cylinder volume for channel 1\n"));
  // A channel whose abscissa is not crank angle has no volume curve, even though file and channel
  // are valid.
  file->channels[0].abscissa.type = ABSCISSA_CYCLE;
  EXPECT_FALSE(Calculate_Cylinder_Volume(file.get(), 0, &table));
  EXPECT_EQ(table, nullptr);
}

TEST(EngineGeometry, PinOffsetOfTheChannelsCylinder) {
  LogCapture log;
  FilePtr file = EngineFile();
  file->engine.pin_offset[2] = 1.5f;
  // Cylinders count from 1 and the offsets from 0, so cylinder 3 reads entry 2.
  file->channels[0].cylinder = 3;
  EXPECT_FLOAT_EQ(Get_Pin_Offset(file.get(), 0), 1.5f);
  // A cylinder beyond the offset table gives zero and a warning. A channel that does not exist, as
  // below, also gives zero but logs an error.
  file->channels[0].cylinder = 17;
  EXPECT_FLOAT_EQ(Get_Pin_Offset(file.get(), 0), 0.0f);
  EXPECT_TRUE(log.Has(LOG_WARNING, "Cannot determine pin offset for channel CYL1, cylinder number out of range\n"));
  EXPECT_FLOAT_EQ(Get_Pin_Offset(file.get(), 4), 0.0f);
  EXPECT_TRUE(log.Has(LOG_ERROR, "Cannot determine pin offset for channel 4\n"));
}

TEST(EngineGeometry, PistonPosition) {
  FilePtr file = EngineFile();
  std::vector<float> x(1440);
  ASSERT_TRUE(Calculate_Piston_Position(file.get(), 0, x.data()));
  // Turns an angle into a sample index of the 0.5 deg channel: 90 deg gives (90 + 360) * 2 = 900.
  const auto at = [](float angle) { return static_cast<size_t>((angle + 360.0f) * 2.0f); };
  EXPECT_NEAR(x[at(0.0f)], 0.0f, 1e-4f);
  // The position is the distance down from top dead centre, so the bottom is the full stroke.
  EXPECT_NEAR(x[at(-180.0f)], 100.0f, 1e-4f);
  EXPECT_NEAR(x[at(90.0f)], 50.0 + 160.0 - std::sqrt(160.0 * 160.0 - 2500.0), 1e-4);
  // The piston position agrees with the volume table.
  const float* v = file->channels[0].abscissa.volume;
  for (float angle : {-135.0f, -30.0f, 45.5f}) {
    // Position and table come from separate calculations and are tied together by volume =
    // position * piston area + clearance.
    EXPECT_NEAR(x[at(angle)] * file->engine.piston_area + file->engine.clearance_volume, v[ThetaIndex(file, angle)],
                2e-5 * v[ThetaIndex(file, angle)])
        << angle;
  }
  LogCapture log;
  // A rod equal to the crank radius is refused here as well, and the output is zeroed so that the
  // positions calculated above do not remain.
  file->engine.conrod_length = 50.0f;
  EXPECT_FALSE(Calculate_Piston_Position(file.get(), 0, x.data()));
  EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float value) { return value == 0.0f; }));
  EXPECT_EQ(log.LevelOf("Cannot calculate piston position"), LOG_ERROR);
  EXPECT_FALSE(Calculate_Piston_Position(file.get(), 0, nullptr));
}

TEST(EngineGeometry, VolumeArrays) {
  FilePtr file = EngineFile();
  file->engine.piston_factor = 1.2f;
  const uint32_t n = 1440;
  std::vector<float> step(n), volume(n), volume_step(n), area(n), log_volume(n), lever(n);
  Calculate_Volume_Arrays(file.get(), 0, step.data(), volume.data(), volume_step.data(), area.data(), log_volume.data(),
                          lever.data());
  const float* table = file->channels[0].abscissa.volume;
  const size_t tdc = 720, quarter = 900;  // samples at 0 and 90 deg
  EXPECT_TRUE(std::all_of(step.begin(), step.end(), [](float s) { return s == 0.5f; }));
  // Sample 720 is 0 deg, which is entry 14400 of the table. The array takes the table's value
  // unchanged, hence the exact comparison.
  EXPECT_EQ(volume[tdc], table[14400]);
  // Each step is the difference to the next sample. The last sample has no next one and repeats
  // the step before it.
  EXPECT_FLOAT_EQ(volume_step[tdc], volume[tdc + 1] - volume[tdc]);
  EXPECT_FLOAT_EQ(volume_step[n - 1], volume_step[n - 2]);
  // At 90 deg the lever is the whole crank radius: 0.05 m times 0.0078540 m2, the piston factor
  // 1.2 and 100000 give about 47.12. At top dead centre rod and crank are in line and the lever
  // vanishes.
  EXPECT_NEAR(lever[quarter], 0.05 * 0.0078540 * 1.2 * 100000.0, 0.01);
  EXPECT_NEAR(lever[tdc], 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(log_volume[tdc], std::log(volume[tdc]));
  const double fixed = kPi * 100.0 * 100.0 / 11.0 + kPi * 100.0 * 100.0 / 2.0;
  // The second fixed term is twice the bore area. The last term is the side wall around the
  // volume, 4 V / bore, about 3142 mm2 at top dead centre, for a total of about 21706.
  EXPECT_NEAR(area[tdc], fixed + 4.0 / 100.0 * volume[tdc], 0.5);

  // Volume-based outputs without the volume output are computed from a temporary.
  std::vector<float> log_only(n);
  Calculate_Volume_Arrays(file.get(), 0, nullptr, nullptr, nullptr, nullptr, log_only.data(), nullptr);
  // Exact equality shows that the temporary goes through the same calculation as the requested
  // volume output.
  EXPECT_EQ(log_only, log_volume);

  // A single-sample channel repeats a step of 0.
  const uint32_t start = 14400, resolution = 10, samples = 1;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &resolution, &samples);
  ASSERT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  float one_step = -1.0f;
  Calculate_Volume_Arrays(file.get(), 0, &one_step, nullptr, nullptr, nullptr, nullptr, nullptr);
  // There is no neighbour to take a step from. The -1 set before shows that the zero is really
  // written.
  EXPECT_EQ(one_step, 0.0f);
}

TEST(CustomVolume, FileMustCoverTheCycle) {
  LogCapture log;
  FilePtr file = EngineFile();
  EngineData& e = file->engine;
  {
    // Ends one degree short: 720 points from -360 to 359.
    VolumeFile short_range(AngleRange(-360, 359));
    EXPECT_FALSE(Load_Custom_Volume(&e, short_range.path(), 2000));
    EXPECT_TRUE(log.Has(LOG_ERROR,
                        "An error occured whilst importing volume data from file - crank angle points do not cover "
                        "cycle range (-360 to 360 deg)"));
    EXPECT_EQ(e.custom_volume.number_of_points, 720u);  // the points read stay
    // A failed import leaves the volume method as it was, so the points it kept are not put to
    // use.
    EXPECT_EQ(e.volume_calculation, static_cast<uint32_t>(VOLUME_KORDAL));
  }
  VolumeFile full(AngleRange(-360, 360));
  EXPECT_TRUE(Load_Custom_Volume(&e, full.path(), 2000));
  EXPECT_EQ(e.custom_volume.number_of_points, 721u);
  EXPECT_EQ(e.volume_calculation, static_cast<uint32_t>(VOLUME_USER_DEFINED));
  // Points are one degree apart from -360, so index 370 is 10 deg. Its 510 cm3 are stored as
  // 510000 mm3.
  EXPECT_FLOAT_EQ(e.custom_volume.angle[370], 10.0f);
  EXPECT_FLOAT_EQ(e.custom_volume.volume[370], 510000.0f);

  // The table now interpolates the points (cm3 x 1000), held at the ends.
  ASSERT_TRUE(Calculate_Cylinder_Volume(file.get(), 0, &file->channels[0].abscissa.volume));
  // The import sees only the engine data, so the channel's table follows the new curve only after
  // the recalculation above.
  const float* v = file->channels[0].abscissa.volume;
  EXPECT_FLOAT_EQ(v[ThetaIndex(file, 10.0f)], 510000.0f);
  // Halfway between the points at 10 and 11 deg, 510 and 511 cm3.
  EXPECT_FLOAT_EQ(v[ThetaIndex(file, 10.5f)], 510500.0f);
  // Lies before the first point, so it takes that point's 140 cm3.
  EXPECT_FLOAT_EQ(v[ThetaIndex(file, -500.0f)], 140000.0f);

  // Too few points kept: only the first maximum_points lines are read.
  EXPECT_FALSE(Load_Custom_Volume(&e, full.path(), 10));
  // Ten lines end at -351 deg and cannot cover the cycle. The ten points have already replaced the
  // 721 loaded before.
  EXPECT_EQ(e.custom_volume.number_of_points, 10u);
}

TEST(CustomVolume, LinesAreReadAsAngleAndCubicCentimetres) {
  LogCapture log;
  EngineData e;
  Initialise_EngineData(&e);
  VolumeFile one("10,0.5\n");
  EXPECT_FALSE(Load_Custom_Volume(&e, one.path(), 100));  // one point cannot span the cycle
  ASSERT_EQ(e.custom_volume.number_of_points, 1u);
  EXPECT_FLOAT_EQ(e.custom_volume.angle[0], 10.0f);
  EXPECT_FLOAT_EQ(e.custom_volume.volume[0], 500.0f);
  EXPECT_TRUE(log.Has(
      LOG_ERROR, "An error occured whilst importing volume data from file - crank angle values do not increase\n"));

  // A null message marks text that must load. Otherwise the import must fail with that error while
  // keeping the given number of points.
  struct Case {
    std::string text;
    uint32_t points;
    const char* message;
  };
  // Reading stops at the first line that does not parse, is too long or does not raise the angle,
  // and the points before it stay. In the line with the semicolon, for example, only -360 is kept
  // and 360 is never reached, so the single point has no increasing range.
  const Case cases[] = {
      {"", 0, "no data points loaded"},
      {"angle,volume\n-360,1\n", 0, "no data points loaded"},
      {"-360,1\n0,2\n0,3\n360,4\n", 2, "crank angle points are not monotonically increasing"},
      {"-360,1\n0,2\n-5,3\n360,4\n", 2, "crank angle points are not monotonically increasing"},
      {"-360,1\n0,nan\n360,4\n", 1, "crank angle values do not increase"},
      {"-360,1\n0;2\n360,4\n", 1, "crank angle values do not increase"},
      {" -360, 1e2\r\n+360,2.5\r\n", 2, nullptr},  // blanks, signs, exponents and CRLF
      {"-360,1\n" + std::string(3000, '7') + "\n360,4\n", 1, "crank angle values do not increase"},
  };
  for (const Case& c : cases) {
    log.reports.clear();
    // The same engine is used for all cases, so each load must replace the points of the one
    // before, down to zero for an empty file.
    VolumeFile file(c.text);
    EXPECT_EQ(Load_Custom_Volume(&e, file.path(), 100), c.message == nullptr) << c.text.substr(0, 40);
    EXPECT_EQ(e.custom_volume.number_of_points, c.points) << c.text.substr(0, 40);
    if (c.message != nullptr) {
      EXPECT_EQ(log.LevelOf(c.message), LOG_ERROR) << c.text.substr(0, 40);
    }
  }

  EXPECT_FALSE(Load_Custom_Volume(&e, "/nonexistent/volume.txt", 10));
  EXPECT_TRUE(log.Has(LOG_ERROR, "Could not open custom volume file\n"));
  // A missing engine or path is refused without touching the other argument's use in later calls.
  EXPECT_FALSE(Load_Custom_Volume(nullptr, one.path(), 10));
  EXPECT_FALSE(Load_Custom_Volume(&e, nullptr, 10));
  Release_EngineData(&e);
}

TEST(CustomVolume, UserDefinedWithoutTableFallsBackToTheFormula) {
  FilePtr file = EngineFile();
  // Copied first, because the recalculation writes into the same channel table.
  const std::vector<float> standard(file->channels[0].abscissa.volume,
                                    file->channels[0].abscissa.volume + Get_Channel_Theta_End(file.get(), 0));
  // Selects the imported curve although no points were loaded. The result must match the standard
  // formula bit for bit.
  file->engine.volume_calculation = VOLUME_USER_DEFINED;
  ASSERT_TRUE(Calculate_Cylinder_Volume(file.get(), 0, &file->channels[0].abscissa.volume));
  EXPECT_TRUE(std::equal(standard.begin(), standard.end(), file->channels[0].abscissa.volume));
}

TEST(CustomVolume, CopiesAreIndependent) {
  EngineData a, b;
  Initialise_EngineData(&a);
  Initialise_EngineData(&b);
  Copy_Bounded_Text(a.name, sizeof a.name, "Test engine");
  a.bore = 86.0f;
  a.pin_offset[5] = 0.7f;
  a.custom_volume.number_of_points = 2;
  a.custom_volume.angle = static_cast<float*>(malloc(2 * sizeof(float)));
  a.custom_volume.volume = static_cast<float*>(malloc(2 * sizeof(float)));
  a.custom_volume.angle[0] = -360.0f;
  a.custom_volume.angle[1] = 360.0f;
  a.custom_volume.volume[0] = 1.0f;
  a.custom_volume.volume[1] = 2.0f;
  // The target starts with a smaller table of its own, so the copy has to replace arrays of a
  // different size and not write into them.
  b.custom_volume.number_of_points = 1;
  b.custom_volume.angle = static_cast<float*>(malloc(sizeof(float)));
  b.custom_volume.volume = static_cast<float*>(malloc(sizeof(float)));

  Copy_EngineData(&a, &b);
  EXPECT_STREQ(b.name, "Test engine");
  EXPECT_EQ(b.bore, 86.0f);
  EXPECT_EQ(b.pin_offset[5], 0.7f);
  ASSERT_EQ(b.custom_volume.number_of_points, 2u);
  EXPECT_NE(b.custom_volume.angle, a.custom_volume.angle);
  // Changing the source after the copy proves that the target holds its own values and not only a
  // different pointer.
  a.custom_volume.volume[1] = 9.0f;
  EXPECT_EQ(b.custom_volume.volume[1], 2.0f);

  Copy_EngineData(&a, &a);  // a copy onto itself keeps the table
  EXPECT_EQ(a.custom_volume.volume[1], 9.0f);
  Release_EngineData(&a);
  // The source was released just above, so its table has no points.
  Copy_Custom_Volume(&a, &b);  // an empty table empties the copy
  EXPECT_EQ(b.custom_volume.number_of_points, 0u);
  EXPECT_EQ(b.custom_volume.angle, nullptr);
  // A null on either side makes the copy do nothing. The target must still be fit for release
  // afterwards.
  Copy_EngineData(nullptr, &b);
  Copy_Custom_Volume(&a, nullptr);
  Release_EngineData(&b);
}
