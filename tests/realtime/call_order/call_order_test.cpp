// The live analysis calls the analysis library's routines row by row in the order of its
// tables, each row only when its result is on: checked against the log of the library's
// calls, for every row alone (with what the library's validation adds to it) and for all of
// them at once, on a cylinder pressure and on another crank-angle channel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/prerequisites.h"
#include "realtime/cycle_sequence.h"
#include "tests/realtime/call_order/library_call_log.h"
#include "tests/realtime/fake_cycle_waits.h"
#include "tests/support/offline_fixture.h"

namespace {

namespace AT = AnalysisType;
using kordal::realtime::CycleSequence;
using kordal::realtime::SequenceInput;
using kordal::realtime::SequenceKind;

// A result that the validation switched on as a prerequisite counts here just like one that was
// asked for, because anything but ANALYSIS_OFF passes.
bool On(const AnalysisConfig& config, uint32_t type) { return config.requested[type] != ANALYSIS_OFF; }

// One row of a branch's table: the routine and when it runs for ring slot `slot`.
struct Row {
  // Compared as text with the logged name, so case and underscores must match the wrapper's.
  // Several rows may carry the same routine, as Calculate_FFT does; its place in the list then
  // tells them apart.
  const char* routine;
  uint32_t gate;  // the result whose state switches the row on
  // A further condition on top of the gate. Left null, the gate alone decides.
  std::function<bool(const AnalysisConfig&, uint32_t slot)> also = nullptr;
};

bool AlsoOn(const AnalysisConfig& config, uint32_t type) { return On(config, type); }

// The order of the rows is itself the expectation: Expected walks them from top to bottom and the
// result is compared with the log element by element. A routine added to the live analysis needs
// its row at the position where it is called, not at the end.
const std::vector<Row>& PressureRows() {
  static const std::vector<Row> rows = {
      {"calculate_average_exhaust_pressure", AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE},
      {"Calculate_IMEP", AT::GROSS_IMEP},
      {"Calculate_Indicated_Power", AT::INDICATED_POWER, [](auto& c, uint32_t) { return AlsoOn(c, AT::GROSS_IMEP); }},
      {"Calculate_Misfire", AT::MISFIRE_F, [](auto& c, uint32_t) { return AlsoOn(c, AT::GROSS_IMEP); }},
      {"Calculate_FFT", AT::FFT},
      {"Calculate_Moving_Pressure_Average", AT::MOVING_PRESSURE_AVERAGE},
      {"Calculate_Polytropic_Coefficient", AT::POLY_EXP},
      {"Calculate_Polytropic_Coefficient", AT::POLY_COMP},
      {"Calculate_EEOC", AT::EEOC},
      {"Calculate_Min_Max_Pressure", AT::MAX_PRESSURE},
      {"Calculate_Max_D2P", AT::MAX_D2P},
      {"Calculate_TLA", AT::TLA},
      {"Calculate_Gas_Temperature", AT::MAX_MEAN_GAS_TEMP},
      {"Calculate_Knock_C_And_D", AT::KNOCK_C_AND_D},
      {"Calculate_Knock", AT::PEAK_KNOCKING_PRESSURE},
      {"Calculate_FFT", AT::FFT_KNOCK_PRESSURE},
      {"Calculate_Knock_Factor", AT::KNOCK_FACTOR},
      {"Calculate_Knock_Signal_Energy", AT::KNOCK_SIGNAL_ENERGY},
      {"calculate_knock_histogram", AT::KNOCK_PRESSURE_HISTOGRAM},
      {"Calculate_Motored_Pressure", AT::MOTORED_PRESSURE},
      {"calculate_pressure_ratio", AT::DIFFERENCE_PRESSURE_10},
      {"calculate_air_charge", AT::DELTA_P},
      {"Calculate_Polytropic_Indices", AT::POLYTROPIC_INDICES},
      {"estimate_valve_events", AT::EIVC},
      {"Calculate_Gamma", AT::GAMMA},
      {"Calculate_Start_Of_Combustion", AT::START_OF_COMBUSTION},  // a fixed start of combustion
      {"Calculate_Heat_Release", AT::MAX_HEAT_RELEASE_RATE},
      {"Calculate_Mass_Fraction_Burned", AT::MAX_BURN_RATE},
      {"Calculate_Burn_Angles", AT::BURN_ANGLE_1},
      {"Calculate_Centre_Of_Gravity", AT::CENTRE_OF_GRAVITY},
      {"Calculate_Wiebe", AT::WIEBE_A},
      {"Calculate_Angular_Torque_Sum", AT::ANGULAR_TORQUE_SUM},
      {"calculate_channel_delta", AT::CHANNEL_DELTA},
      {"Calculate_FFT", AT::FFT_TORQUE_SUM},
  };
  return rows;
}

// The tooth period FFT needs this many stored cycles, so slot 9 is the first one where it can run.
constexpr uint32_t kToothPeriodCycles = 10;

const std::vector<Row>& OtherRows() {
  static const std::vector<Row> rows = {
      {"calculate_average_exhaust_pressure", AT::AVERAGE_EXHAUST_ABSOLUTE_PRESSURE},
      {"Digitise_Channel", AT::DIGITAL_SIGNAL},
      {"Calculate_Start_Of_Combustion", AT::START_OF_COMBUSTION},
      {"Calculate_Moving_Pressure_Average", AT::MOVING_PRESSURE_AVERAGE},
      {"Calculate_Min_Max_Pressure", AT::MAX_PRESSURE},
      {"Calculate_Injection_Timing", AT::START_OF_INJECTION_1},
      {"Calculate_Cam_Edges", AT::CAM_EDGE_1},
      {"Calculate_Cam_Angle", AT::CAM_ADVANCE},
      {"Calculate_Knock_Boss_Factor", AT::KNOCK_BOSS_INTEGRAL},
      {"Calculate_Missing_Tooth", AT::MISSING_TOOTH_1},
      {"Calculate_Dwell_Time", AT::DWELL_TIME},
      {"Calculate_Max_Pressure_IVO", AT::MAX_PRESSURE_IVO},
      {"Calculate_Min_Pressure_EVC", AT::MIN_PRESSURE_EVC},
      {"Calculate_Min_Max_Mean", AT::MINIMUM_VALUE},
      {"calculate_tooth_speed", AT::TOOTH_SPEED},
      // Ten cycles of stored tooth speed ending at the slot.
      {"Calculate_FFT", AT::FFT_TOOTH_PERIOD,
       [](auto& c, uint32_t slot) {
         // Stricter than On: tooth speed must be at least ANALYSIS_REQUESTED, so a lower state
         // that is merely not off does not start the row. Slot 8 gives 8 + 1 = 9 cycles and fails,
         // slot 9 gives 10 and passes.
         return c.requested[AT::TOOTH_SPEED] >= ANALYSIS_REQUESTED && slot + 1 >= kToothPeriodCycles;
       }},
      {"Calculate_FFT", AT::FFT},
      {"Calculate_FFT", AT::FFT_REFERENCE},
      {"calculate_valve_lift_maxima", AT::VALVE_ACCEL},
  };
  return rows;
}

// Takes the configuration as the validation left it, so the rows of added prerequisites are
// expected too. The null check on `also` has to come before the call, since calling an empty
// std::function throws.
std::vector<std::string> Expected(const std::vector<Row>& rows, const AnalysisConfig& config, uint32_t slot) {
  std::vector<std::string> routines;
  for (const Row& row : rows)
    if (On(config, row.gate) && (!row.also || row.also(config, slot))) routines.push_back(row.routine);
  return routines;
}

// Drops the number arguments, which leaves a plain list that can be compared with Expected.
std::vector<std::string> Names(const std::vector<library_call_log::Call>& calls) {
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.routine);
  return names;
}

// The steps build on each other: Engine makes the file and sets the type of channel 0, Configure
// reads that type for the validation, and Analyse runs the resulting configuration and returns the
// log.
class CallOrderTest : public OfflineTest {
 protected:
  // A configuration of channel 0 with `types` asked for and what the validation adds.
  AnalysisConfig& Configure(const std::vector<uint32_t>& types, bool channel_delta = false) {
    AnalysisConfig& config = AddConfig(0, types);
    const ChannelData& c = file_->channels[0];
    // Has to be set before the validation below, which takes this setting as an argument.
    config.settings.restrike_analysis = 1;
    config.settings.eeoc_method = EEOC_FIXED;
    config.settings.eeoc_default = 50.0f;
    EXPECT_TRUE(Complete_Analysis_Prerequisites(config.requested, c.abscissa.type, c.type, c.cylinder, 1,
                                                config.settings.restrike_analysis));
    // The validation leaves the difference to the next channel off; a configuration may ask.
    if (channel_delta)
      for (uint32_t t : {AT::CHANNEL_DELTA, AT::CHANNEL_DELTA_MAX, AT::CHANNEL_DELTA_MAX_CA})
        config.requested[t] = ANALYSIS_REQUESTED;
    // Comes after the last change to the requested states, so that the result channels are set up
    // for the channel delta types as well.
    EXPECT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
    return config;
  }
  // The routines called for ring slot `slot` (the ring is the file's cycles).
  std::vector<library_call_log::Call> Analyse(AnalysisConfig& config, SequenceKind kind, uint32_t slot,
                                              bool wrapped = false) {
    // One ring slot for each cycle of the file, so slot numbers and file cycles are the same thing
    // here.
    daq_->cycles = file_->number_of_cycles;
    daq_->stats_cycles = 3;
    CycleSequence sequence;
    // Setup runs before the log is started, so library calls it might make do not show up among
    // the rows.
    EXPECT_TRUE(sequence.Setup(
        SequenceInput{file_.get(), &collection_, &config, daq_.get(), &waits_, 0, file_->number_of_cycles}, kind));
    library_call_log::Start();
    sequence.Analyse(slot, 0, wrapped);
    // The log is thread-local: it holds what Analyse called on this very thread. Stop moves it
    // out, and the next Start clears whatever is left.
    return library_call_log::Stop();
  }
  void Engine(uint32_t channel_type, uint32_t cycles) {
    MakeEngine(2, cycles);
    SetSpeed(0, 2000.0f);
    SetSpeed(1, 2000.0f);
    file_->channels[0].type = channel_type;
    SOCConfig& soc = file_->channels[0].soc_config;
    // A fixed start of combustion makes the Calculate_Start_Of_Combustion row of the pressure
    // table hold. The test of the settings overwrites this type for each of its cases.
    soc.type = SOC_FIXED;
    soc.fixed_value = -10.0f;
  }
  // Relies on the built-in type ids running from 0 without gaps. The callers recognise this list
  // by its length.
  static std::vector<uint32_t> AllBuiltinTypes() {
    std::vector<uint32_t> all;
    for (uint32_t t = 0; t < AT::NUMBER_OF_BUILTIN_TYPES; ++t) all.push_back(t);
    return all;
  }

  // Setup is handed the addresses of this and of the waits, so both belong to the fixture and
  // outlive the sequence, which is local to Analyse.
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  FakeWaits waits_;
};

TEST_F(CallOrderTest, CylinderPressureRowsRunInTheirOrderWhenTheirResultIsOn) {
  Engine(CHANNEL_CYLPR, 2);
  std::vector<std::vector<uint32_t>> cases;
  for (const Row& row : PressureRows()) cases.push_back({row.gate});
  cases.push_back(AllBuiltinTypes());
  for (const auto& types : cases) {
    // The cases made from a row hold exactly one type, so a longer list can only be the one with
    // all types.
    const bool all = types.size() > 1;
    SCOPED_TRACE(all ? std::string("all") : Get_Analysis_Type_Short_Name(types[0]));
    // The validation leaves the channel delta off, so the two cases that need it ask for it
    // explicitly; otherwise the assertion on the next line would stop the test.
    AnalysisConfig& config = Configure(types, all || types[0] == AT::CHANNEL_DELTA);
    // Without this, a gate that the validation had turned off would give an empty expectation and
    // an empty log, and the comparison would pass without having checked the row.
    for (uint32_t t : types) ASSERT_TRUE(On(config, t));
    const auto calls = Analyse(config, SequenceKind::kPressure, 1);
    EXPECT_EQ(Names(calls), Expected(PressureRows(), config, 1));
    if (all) {
      // Expected and the log could agree on a shorter list if a gate were off. The count makes
      // sure that with everything on no row drops out.
      EXPECT_EQ(calls.size(), PressureRows().size());
    }
  }
}

TEST_F(CallOrderTest, TheStartOfCombustionRoutineFollowsTheSettings) {
  struct Case {
    uint32_t soc_type;
    const char* routine;  // none: the value comes from the other channel's thread
  } cases[] = {{SOC_FIXED, "Calculate_Start_Of_Combustion"},
               {SOC_CA_CHANNEL_RISE, "Calculate_Start_Of_Combustion"},
               {kSocEstimatedFromPressure, "Estimate_Start_Of_Combustion"},
               {SOC_CYC_CHANNEL, nullptr}};
  Engine(CHANNEL_CYLPR, 2);
  // The kinds that read another channel find it by name, so the name must be one that exists in
  // the file.
  std::strcpy(file_->channels[0].soc_config.channel, file_->channels[1].name);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.soc_type);
    file_->channels[0].soc_config.type = k.soc_type;
    AnalysisConfig& config = Configure({AT::START_OF_COMBUSTION});
    // The count of result waits must start from zero for each case.
    waits_ = FakeWaits{};
    std::vector<std::string> soc;
    // The part of the name shared by the Calculate and Estimate routines is enough to pick out
    // both, and it drops the calls made for prerequisites.
    for (const std::string& name : Names(Analyse(config, SequenceKind::kPressure, 1)))
      if (name.find("Start_Of_Combustion") != std::string::npos) soc.push_back(name);
    EXPECT_EQ(soc, k.routine != nullptr ? std::vector<std::string>{k.routine} : std::vector<std::string>{});
    // When the value comes from the other channel's thread, no routine is called but the sequence
    // waits for a result exactly once; in the other cases it does not wait for one.
    EXPECT_EQ(waits_.result_calls, k.routine == nullptr ? 1 : 0);
  }
}

TEST_F(CallOrderTest, OtherChannelRowsRunInTheirOrderWhenTheirResultIsOn) {
  // Twelve cycles, so that slots 8 and 9, on either side of the ten-cycle condition, both exist.
  Engine(CHANNEL_SPKPRICURR, 12);
  std::vector<std::vector<uint32_t>> cases;
  for (const Row& row : OtherRows()) cases.push_back({row.gate});
  // The tooth period row asks for tooth speed in the requested state, so this pair asks for both.
  // The FFT type stands first because the trace is named after the first type.
  cases.push_back({AT::FFT_TOOTH_PERIOD, AT::TOOTH_SPEED});
  cases.push_back(AllBuiltinTypes());
  for (const auto& types : cases) {
    // The limit is 2 and not 1 because of the pair added above.
    const bool all = types.size() > 2;
    SCOPED_TRACE(all ? std::string("all") : Get_Analysis_Type_Short_Name(types[0]));
    AnalysisConfig& config = Configure(types);
    // Everything asked for gives every row (the validation turns off types of other channels).
    const std::vector<uint32_t> gates = all ? std::vector<uint32_t>{} : types;
    for (uint32_t t : gates) ASSERT_TRUE(On(config, t));
    // With all types asked for, only the gates of the rows have to be on; other types may have
    // been turned off for this kind of channel.
    for (const Row& row : OtherRows()) ASSERT_TRUE(!all || On(config, row.gate)) << row.routine;
    for (const uint32_t slot : {8u, 9u}) {
      const auto calls = Analyse(config, SequenceKind::kOtherCrankAngle, slot);
      EXPECT_EQ(Names(calls), Expected(OtherRows(), config, slot)) << slot;
      if (all) {
        // Of the 19 rows, slot 8 runs 18, as the tooth period FFT still lacks a cycle, and slot 9
        // runs all 19.
        EXPECT_EQ(calls.size(), OtherRows().size() - (slot < 9 ? 1 : 0)) << slot;
      }
    }
  }
}

// Argument lists as the routines see them: numbers only (cycle, previous slot, channel, flags).
TEST_F(CallOrderTest, DwellTimeKnowsThePrimaryCurrentAndValveRowsThePreviousSlot) {
  struct Case {
    uint32_t channel_type;
    double primary;
  } cases[] = {{CHANNEL_SPKPRICURR, 1.0}, {CHANNEL_SPKSECCURR, 0.0}};
  for (const Case& k : cases) {
    Engine(k.channel_type, 4);
    // This loop builds a second engine within one test, so the configuration of the first pass is
    // released and the next one starts from an empty collection.
    Release_AnalysisCollection(&collection_);
    collection_ = AnalysisCollection{};
    AnalysisConfig& config = Configure({AT::DWELL_TIME, AT::MAX_PRESSURE_IVO, AT::MIN_PRESSURE_EVC, AT::VALVE_ACCEL});
    // With four slots, slot 0 has slot 3 before it once the ring has wrapped. Before that it has
    // no predecessor and is given itself, 0. Slot 2 follows slot 1 in both states.
    struct Slot {
      uint32_t slot;
      bool wrapped;
      double previous;
    } slots[] = {{0, false, 0.0}, {0, true, 3.0}, {2, false, 1.0}, {2, true, 1.0}};
    for (const Slot& s : slots) {
      SCOPED_TRACE(::testing::Message() << k.channel_type << " slot " << s.slot << " wrapped " << s.wrapped);
      uint32_t seen = 0;
      for (const auto& call : Analyse(config, SequenceKind::kOtherCrankAngle, s.slot, s.wrapped)) {
        if (call.routine == "Calculate_Dwell_Time") {
          // The indices count number arguments only, since the log leaves out pointers and
          // structures. Adding a number argument to the routine shifts them.
          ASSERT_GE(call.numbers.size(), 4u);
          EXPECT_EQ(call.numbers[0], s.slot);
          EXPECT_EQ(call.numbers[2], k.primary);
          EXPECT_FLOAT_EQ(call.numbers[3], 2000.0);  // the cycle's engine speed
          ++seen;
        }
        if (call.routine == "Calculate_Max_Pressure_IVO" || call.routine == "Calculate_Min_Pressure_EVC" ||
            call.routine == "calculate_valve_lift_maxima") {
          ASSERT_GE(call.numbers.size(), 2u);
          EXPECT_EQ(call.numbers[0], s.slot);
          EXPECT_EQ(call.numbers[1], s.previous) << call.routine;
          ++seen;
        }
      }
      // One call from each of the four routines. Without this count the loop would also pass if
      // nothing had been logged.
      EXPECT_EQ(seen, 4u);
    }
  }
}

}  // namespace
