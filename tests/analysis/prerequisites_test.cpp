/*
 * Checks which analysis types a request ends up with once the prerequisite rules have run. A case
 * lists the states asked for and the states expected; the test spreads both over arrays with one
 * byte per built-in type, lets Complete_Analysis_Prerequisites rewrite the first in place and
 * compares the two element by element. Because the whole array is compared, a type switched on
 * without need fails just as one left out does. The list helpers only build the expected side of
 * the table.
 */
#include "analysis/prerequisites.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"

namespace {

using namespace AnalysisType;
using States = std::vector<std::pair<uint32_t, uint8_t>>;

// The table fills this struct by position, so the order of the fields matters: a case that changes
// only restrike still has to spell out the four fields before it. The defaults put the channel on
// the reference cylinder, without restrike analysis.
struct Case {
  const char* name;
  States requested;
  States expected;  // every type not listed ends at 0
  uint32_t channel_type = CHANNEL_CYLPR;
  uint32_t abscissa = ABSCISSA_CRANKANGLE;
  uint32_t cylinder = 1;
  uint32_t reference_cylinder = 1;
  uint8_t restrike = 0;
};

// Turned on at 1, except the entries of `stored`.
States on(std::vector<uint32_t> types, States stored = {}) {
  States s;
  for (uint32_t t : types) s.emplace_back(t, 1);
  // Stored entries go last and the test assigns in list order, so a type named in both lists ends
  // at its stored state.
  for (auto& entry : stored) s.push_back(entry);
  return s;
}

// Both ends are included. The loop steps through numeric ids, so a group written as a range also
// takes in any id that lies between its ends.
std::vector<uint32_t> range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> r;
  for (uint32_t t = first; t <= last; ++t) r.push_back(t);
  return r;
}

// The first list is a copy that grows and the second is only read, so a shared list such as
// kGrossImepGroup can be passed on either side and stays unchanged.
std::vector<uint32_t> join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Has to stay above kCases, which copies from it at start-up: objects in one source file are
// initialised in the order of their definition.
const std::vector<uint32_t> kGrossImepGroup = {GROSS_IMEP,           NET_IMEP,       UPPER_PUMPING_IMEP,
                                               LOWER_PUMPING_IMEP,   PUMPING_IMEP,   INDICATED_TORQUE,
                                               INDICATED_TORQUE_NET, ANGULAR_TORQUE, CRANK_ANGLE_IMEP};

// Burn angles and durations except BURN_ANGLE_50, which stays requested.
std::vector<uint32_t> burn_angles_but_50() {
  std::vector<uint32_t> r;
  for (uint32_t t : range(BURN_ANGLE_1, BURN_DURATION_10_90))
    if (t != BURN_ANGLE_50) r.push_back(t);
  return r;
}

// Usually a request keeps its state and what it pulls in gets 1: BURN_ANGLE_50 stays at 3 while
// MFB becomes 1. Other cases depart from that. A request can fall to 0, as the torque sum does on
// cylinder 2 with reference cylinder 4; a frequency axis follows its spectrum, so FFT at 2 gives
// FFT_FREQUENCY 2; and a tooth-period channel raises TOOTH_SPEED from 1 to 3.
const Case kCases[] = {
    {"nothing requested stays empty", {}, {}},
    {"a burn angle brings the burn group, MFB and the burn rate; the knock group stays off",
     {{BURN_ANGLE_50, 3}},
     on(join(burn_angles_but_50(), {MFB, EEOC, START_OF_COMBUSTION, MOVING_PRESSURE_AVERAGE, KNOCK_ONSET_UMFB,
                                    KNOCK_ONSET_CA, MAX_BURN_RATE, MAX_BURN_RATE_CA, DIGITAL_SIGNAL}),
        {{BURN_ANGLE_50, 3}})},
    {"a misfire index brings the misfire group and the whole gross IMEP group",
     {{MISFIRE_S, 3}},
     on(join({MISFIRE_F, MISFIRE_M}, kGrossImepGroup), {{MISFIRE_S, 3}})},
    {"the torque sum is dropped on a cylinder that is not the reference",
     {{ANGULAR_TORQUE_SUM, 3}},
     {},
     CHANNEL_CYLPR,
     ABSCISSA_CRANKANGLE,
     2,
     4},
    {"the reference cylinder computes both torque sums, the angular torque and its IMEP group",
     {{ANGULAR_TORQUE_SUM, 3}},
     on(join({FFT_TORQUE_SUM, FFT_TORQUE_SUM_FREQUENCY}, kGrossImepGroup), {{ANGULAR_TORQUE_SUM, 3}}),
     CHANNEL_CYLPR,
     ABSCISSA_CRANKANGLE,
     4,
     4},
    {"a frequency axis without its spectrum is switched off", {{FFT_FREQUENCY, 3}}, {}},
    {"a frequency axis copies its spectrum's state", {{FFT, 2}}, {{FFT, 2}, {FFT_FREQUENCY, 2}}},
    {"restrike results are dropped without restrike analysis; the dwell time stays requested",
     {{RESTRIKE_TIMING, 3}, {DWELL_TIME, 3}},
     on({MAX_COIL_CURRENT, DIGITAL_SIGNAL}, {{DWELL_TIME, 3}})},
    {"with restrike analysis a restrike result brings the dwell group and the other restrike results",
     {{RESTRIKE_TIMING, 3}},
     on({DWELL_TIME, MAX_COIL_CURRENT, RESTRIKE_DELAY_TIME, RESTRIKE_DWELL_TIME, RESTRIKE_MAX_CURRENT, DIGITAL_SIGNAL},
        {{RESTRIKE_TIMING, 3}}),
     CHANNEL_CYLPR,
     ABSCISSA_CRANKANGLE,
     1,
     1,
     1},
    {"channel differences are never computed here",
     {{CHANNEL_DELTA, 3}, {CHANNEL_DELTA_MAX, 3}, {CHANNEL_DELTA_MAX_CA, 1}},
     {}},
    {"a tooth-period channel on a crank-angle abscissa always stores its speed and spectra",
     {{TOOTH_SPEED, 1}},
     {{TOOTH_SPEED, 3},
      {ENGINE_SPEED, 3},
      {FFT, 3},
      {FFT_FREQUENCY, 3},
      {FFT_TOOTH_PERIOD, 3},
      {FFT_TOOTH_PERIOD_FREQUENCY, 3}},
     CHANNEL_TOOTH_PERIODS},
    {"a tooth-period channel on a cycle abscissa gets nothing", {}, {}, CHANNEL_TOOTH_PERIODS, ABSCISSA_CYCLE},
    {"a cam angle brings the cam advance and every cam edge",
     {{CAM_ANGLE, 3}},
     on(join({CAM_ADVANCE, DIGITAL_SIGNAL}, range(CAM_EDGE_1, CAM_EDGE_8)), {{CAM_ANGLE, 3}})},
    {"the last injector separation brings the whole injection group",
     {{INJECTOR_SEPARATION_9, 3}},
     on(join(join(range(START_OF_INJECTION_1, START_OF_INJECTION_10), range(END_OF_INJECTION_1, END_OF_INJECTION_10)),
             join(range(INJECTOR_DURATION_1, INJECTOR_SEPARATION_8),
                  {NUMBER_OF_INJECTIONS, DIGITAL_SIGNAL, START_OF_COMBUSTION})),
        {{INJECTOR_SEPARATION_9, 3}})},
    {"the smoothed pressure alone does not enter the knock group",
     {{MOVING_PRESSURE_AVERAGE, 3}},
     {{MOVING_PRESSURE_AVERAGE, 3}}},
    {"a knock spectrum enters the knock group through the knocking pressure",
     {{FFT_KNOCK_PRESSURE, 3}},
     on({KNOCKING_PRESSURE, PEAK_KNOCKING_PRESSURE, PEAK_KNOCKING_PRESSURE_CA, KNOCK_INTEGRAL, KNOCK_ONSET_CA,
         MOVING_PRESSURE_AVERAGE},
        {{FFT_KNOCK_PRESSURE, 3}, {FFT_KNOCK_PRESSURE_FREQUENCY, 3}})},
    {"heat release brings gamma, gas temperature and their chain",
     {{H_COEFF, 3}},
     on({MAX_HEAT_RELEASE_RATE, MAX_HEAT_RELEASE_RATE_CA, TOTAL_HEAT_RELEASE, NET_HEAT_RELEASE_RATE,
         GROSS_HEAT_RELEASE_RATE, MEAN_GAS_TEMP, GAMMA, EEOC, START_OF_COMBUSTION, POLY_COMP, POLY_EXP,
         MOVING_PRESSURE_AVERAGE, POLYTROPIC_INDICES, MAX_MEAN_GAS_TEMP, MAX_MEAN_GAS_TEMP_CA, DIGITAL_SIGNAL},
        {{H_COEFF, 3}})},
    {"a maximum value brings the minimum and mean values",
     {{MAXIMUM_VALUE, 2}},
     on({MINIMUM_VALUE, MEAN_VALUE}, {{MAXIMUM_VALUE, 2}})},
};

TEST(AnalysisPrerequisites, RulesCompleteTheRequestedTypes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::array<uint8_t, kNumberOfBuiltinAnalysisTypes> states{};
    // The type id is the array index, so a case may only name ids below
    // kNumberOfBuiltinAnalysisTypes.
    for (auto [type, state] : c.requested) states[type] = state;
    std::array<uint8_t, kNumberOfBuiltinAnalysisTypes> expected{};
    for (auto [type, state] : c.expected) expected[type] = state;

    // The result must be true even when every requested type is dropped: it tells that the rules
    // ran, not that a request survived.
    EXPECT_TRUE(Complete_Analysis_Prerequisites(states.data(), c.abscissa, c.channel_type, c.cylinder,
                                                c.reference_cylinder, c.restrike));
    // EXPECT carries on after a mismatch, so one run lists each wrong type of a case. The
    // conversion to int makes the states print as numbers instead of characters.
    for (uint32_t t = 0; t < kNumberOfBuiltinAnalysisTypes; ++t)
      EXPECT_EQ(int{states[t]}, int{expected[t]}) << "analysis type " << t;
  }
}

// The other arguments are the valid defaults of a case, so the null pointer is the only reason to
// refuse.
TEST(AnalysisPrerequisites, MissingStatesAreRefused) {
  EXPECT_FALSE(Complete_Analysis_Prerequisites(nullptr, ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, 1, 1, 0));
}

}  // namespace
