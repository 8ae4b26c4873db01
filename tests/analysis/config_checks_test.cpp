/*
 * Runs the configuration validators over a table of small faults and checks what they return, log
 * and change. Each case gets a fresh fixture holding a file with four channels and two
 * configurations; its arrange step spoils one aspect, a thin adaptor calls a single validator, and
 * a verify step reads the fixture afterwards. The validators repair their input in place, so the
 * remaining state matters as much as the return value. A separate test covers null arguments and a
 * state array declared too short.
 */
#include "analysis/config_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

using namespace AnalysisType;

// A four-stroke file: CYL1 and CYL2 cylinder pressure and NEEDLE needle lift measured from
// -360 to 359.5 deg every 0.5 deg, SOCCYC a cycle channel; configurations for CYL1 and CYL2.
struct Checked {
  // Builds the channels first, then the state arrays, and last the configurations and the
  // collection that point into them. Cases rely on this layout by index, so inserting a channel or
  // configuration in the middle shifts their meaning.
  Checked() : file(Create_FileData()) {
    // Must come before Number_Of_Analysis_Types below, whose count sizes the state arrays.
    Initialise_Analysis_Types();
    // The order fixes the channel numbers used throughout the table: CYL1 is 0, NEEDLE 1, SOCCYC 2
    // and CYL2 3.
    for (const char* name : {"CYL1", "NEEDLE", "SOCCYC", "CYL2"})
      EXPECT_TRUE(Add_Channel(file.get(), nullptr, name, false));
    // Resolution 10 stands for the 0.5 deg spacing, so one unit is 0.05 deg and 7200 units are 360
    // deg; 1440 samples of 0.5 deg make the 720 deg of a four-stroke cycle.
    const uint32_t start = 7200, resolution = 10, samples = 1440;
    // Channel 2 is left out because it becomes a cycle channel below and has no crank-angle
    // samples to map.
    for (uint32_t n : {0u, 1u, 3u}) {
      Set_Channel_Measurement_Tables(file.get(), n, 1, &start, &resolution, &samples);
      EXPECT_TRUE(Calculate_Abscissa_Lookups(file.get(), n));
    }
    ChannelData* c = file->channels;
    c[0].type = c[3].type = CHANNEL_CYLPR;
    c[3].cylinder = 2;
    c[1].type = CHANNEL_NEEDLELIFT;
    c[2].type = CHANNEL_IGNANG;
    c[2].abscissa.type = ABSCISSA_CYCLE;
    const uint32_t types = Number_Of_Analysis_Types();
    // One byte per analysis type, 0 meaning not requested. The arrays must have their final size
    // before the configurations take pointers into them.
    states.assign(2, std::vector<uint8_t>(types, 0));
    configs.resize(2);
    for (uint32_t i = 0; i < 2; ++i) {
      // The second configuration belongs to CYL2, channel 3, so states[1] holds CYL2's requests
      // and not those of channel 1.
      configs[i].channel = i == 0 ? 0 : 3;
      configs[i].number_of_types = types;
      // Borrowed pointer: the validators write their removals and additions straight into states,
      // which is where the verify steps read them.
      configs[i].requested = states[i].data();
      Initialise_AnalysisConfig(&configs[i].settings);
    }
    // The collection also only borrows, so configs must not grow after this point or the pointer
    // would dangle.
    collection.configs = configs.data();
    collection.number_of_configs = 2;
  }
  // The body runs before the members are destroyed, so the type table is released while the file
  // still exists. Every constructor sets the table up again, which is why fixtures are created one
  // after another and not side by side.
  ~Checked() { Free_Analysis_Types(); }

  AnalysisConfig& cyl1() { return configs[0]; }
  // Reads the first configuration's state, even in cases that have pointed that configuration at
  // another channel.
  uint8_t state(uint32_t type) const { return states[0][type]; }

  FilePtr file;
  std::vector<std::vector<uint8_t>> states;
  std::vector<AnalysisConfig> configs;
  AnalysisCollection collection{};
};

// Every name in the list carries its own trailing space, so removed("SQCPS ") ends in "removed:
// SQCPS " and a newline. The space is part of the expected text.
std::string removed(const std::string& names) { return "The following analysis types were removed: " + names + "\n"; }
std::string added(const std::string& names) { return "The following analysis types were added: " + names + "\n"; }

struct Case {
  const char* name;
  // Plain function pointers accept only lambdas without captures, so a case has to reach
  // everything it changes or reads through the fixture.
  void (*arrange)(Checked&);
  bool (*check)(Checked&);
  // Expected return value. It can be true although something was reported and repaired, for
  // instance when an invalid offset reference is reset to OFFSET_NONE.
  bool result;
  int level;  // of the expected report; 0: none checked
  // May hold several messages separated by '|', all expected at the same level.
  std::string report;
  void (*verify)(Checked&);
};

// This and the next four adaptors give validators with different parameters the one signature the
// table needs.
bool types(Checked& s) { return Validate_Analysis_Types(s.file.get(), &s.cyl1()); }
bool windows(Checked& s) { return Validate_FFT_Windows(s.file.get(), &s.cyl1()); }
bool references(Checked& s) { return Validate_Channel_References(s.file.get(), &s.collection); }
// Without a collection the check cannot look up whether the source channel computes its start of
// combustion; one case expects the reference to be accepted then.
bool references_alone(Checked& s) { return Validate_Channel_References(s.file.get(), nullptr); }
// Here the result tells whether an angle was changed, not whether the input was valid: events
// already inside the cycle expect false.
bool valves(Checked& s) { return Normalise_Valve_Events(&s.file->engine); }

void nothing(Checked&) {}

void set_valves(Checked& s, float ivo, float ivc, float evo, float evc) {
  EngineData& e = s.file->engine;
  e.ivo_ca = ivo;
  e.ivc_ca = ivc;
  e.evo_ca = evo;
  e.evc_ca = evc;
}
// Exact comparison works because the angles and cycle lengths used are exact in float. Over four
// strokes 370 becomes 370 - 720 = -350 and 2170.5 becomes 2170.5 - 3 x 720 = 10.5, while -360 and
// 360 both count as inside and stay.
void expect_valves(Checked& s, float ivo, float ivc, float evo, float evc) {
  const EngineData& e = s.file->engine;
  EXPECT_EQ(e.ivo_ca, ivo);
  EXPECT_EQ(e.ivc_ca, ivc);
  EXPECT_EQ(e.evo_ca, evo);
  EXPECT_EQ(e.evc_ca, evc);
}

// The fixed value of -5 is a marker: an accepted source leaves it alone, while a rejected one
// falls back to SOC_FIXED with 0, so expect_soc can tell the two outcomes apart.
void use_cyc_soc(Checked& s, const char* source) {
  SOCConfig& soc = s.file->channels[0].soc_config;
  soc.type = SOC_CYC_CHANNEL;
  soc.fixed_value = -5.0f;
  Copy_Bounded_Text(soc.channel, sizeof soc.channel, source);
}
void expect_soc(Checked& s, uint32_t type, float fixed_value) {
  EXPECT_EQ(s.file->channels[0].soc_config.type, type);
  EXPECT_EQ(s.file->channels[0].soc_config.fixed_value, fixed_value);
}

// The reference is looked up without regard to case: the case passing "cyl2" expects the offset on
// CYL2 to be kept.
void use_window_offset(Checked& s, const char* reference) {
  OffsetConfig& o = s.file->channels[0].offset_config;
  o.type = OFFSET_WINDOW;
  Copy_Bounded_Text(o.channel, sizeof o.channel, reference);
}

// Entries follow the member order of Case: name, arrange, check, result, level, report, verify.
const Case kCases[] = {
    // Analysis types
    {"a needle-lift channel loses a burn angle",
     [](Checked& s) {
       s.configs[0].channel = 1;
       // State 3 marks a type asked for by the user. The validators keep it at 3, clear it to 0
       // when they remove it, and use 1 for types they add themselves. The report gives types by
       // number, so it depends on the numeric ids.
       s.states[0][BURN_ANGLE_50] = 3;
     },
     types, true, 60, "Analysis type 7 is not permitted on channel type 4\n",
     [](Checked& s) { EXPECT_EQ(s.state(BURN_ANGLE_50), 0); }},
    {"an estimated start of combustion brings its peak pressure and polytropes",
     [](Checked& s) {
       s.file->channels[0].soc_config.type = kSocEstimatedFromPressure;
       s.states[0][START_OF_COMBUSTION] = 3;
     },
     types, true, 0, "",
     [](Checked& s) {
       // None of these four was requested; the estimate needs them, so they appear with state 1.
       for (uint32_t type : {MAX_PRESSURE, MAX_PRESSURE_CA, POLY_COMP, POLY_EXP}) EXPECT_EQ(s.state(type), 1) << type;
     }},
    {"a fixed start of combustion does not",
     [](Checked& s) {
       s.file->channels[0].soc_config.type = SOC_FIXED;
       s.states[0][START_OF_COMBUSTION] = 3;
     },
     types, true, 0, "",
     [](Checked& s) {
       for (uint32_t type : {MAX_PRESSURE_CA, POLY_COMP, POLY_EXP}) EXPECT_EQ(s.state(type), 0) << type;
     }},
    {"square CPS is always removed and the engine speed added", [](Checked& s) { s.states[0][SQUARE_CPS] = 3; }, types,
     true, 60, removed("SQCPS ") + "|" + added("N "),
     [](Checked& s) {
       EXPECT_EQ(s.state(SQUARE_CPS), 0);
       // Only SQUARE_CPS was requested, so the engine speed comes from the validator itself.
       // Removal and addition are logged as two messages.
       EXPECT_EQ(s.state(ENGINE_SPEED), 1);
     }},
    {"an unknown channel type is taken as unknown", [](Checked& s) { s.file->channels[0].type = 40; }, types, true, 50,
     "Channel type 40 on channel 0 is not recognised.  Assuming channel type is unknown.\n", nothing},
    {"an unknown abscissa type is taken as unknown", [](Checked& s) { s.file->channels[0].abscissa.type = 12; }, types,
     true, 50, "Abscissa type 12 on channel 0 is not recognised.  Assuming abscissa type is unknown.\n", nothing},
    {"a configuration of a channel the file lacks", [](Checked& s) { s.configs[0].channel = 9; }, types, false, 40,
     "Channel number of analysis structure (9) is invalid\n", nothing},
    {"a requested burn angle is completed with its prerequisites", [](Checked& s) { s.states[0][BURN_ANGLE_50] = 3; },
     types, true, 0, "",
     [](Checked& s) {
       EXPECT_EQ(s.state(BURN_ANGLE_50), 3);
       EXPECT_EQ(s.state(MFB), 1);
       EXPECT_EQ(s.state(DIGITAL_SIGNAL), 1);
     }},
    {"the torque sum stays only on the cylinder with the largest TDC offset",
     [](Checked& s) {
       s.file->engine.number_of_cylinders = 4;
       // An offset of 180 deg at index 1 puts the second cylinder last, so CYL1 must give up the
       // sum.
       s.file->engine.cylinder_tdc_offset[1] = 180.0f;
       s.states[0][ANGULAR_TORQUE_SUM] = 3;
     },
     types, true, 0, "", [](Checked& s) { EXPECT_EQ(s.state(ANGULAR_TORQUE_SUM), 0); }},
    {"of equal largest TDC offsets the first cylinder computes the torque sum",
     [](Checked& s) {
       s.file->engine.number_of_cylinders = 4;
       // With 90 deg on both, the lower index wins and CYL1 keeps its request.
       s.file->engine.cylinder_tdc_offset[0] = s.file->engine.cylinder_tdc_offset[1] = 90.0f;
       s.states[0][ANGULAR_TORQUE_SUM] = 3;
     },
     types, true, 0, "",
     [](Checked& s) {
       EXPECT_EQ(s.state(ANGULAR_TORQUE_SUM), 3);
       // Keeping the sum also pulls in its spectrum, which the case did not request.
       EXPECT_EQ(s.state(FFT_TORQUE_SUM), 1);
     }},
    // Crank-angle windows
    {"FFT start after its finish",
     [](Checked& s) {
       s.states[0][FFT] = s.states[0][FFT_FREQUENCY] = 3;
       s.cyl1().settings.fft_start_window = 40.0f;
       s.cyl1().settings.fft_finish_window = 0.0f;
     },
     windows, false, 50, "CYL1: FFT Start Window (40.000000) must be less than FFT Finish Window (0.000000)\n",
     [](Checked& s) {
       EXPECT_EQ(s.state(FFT), 0);
       EXPECT_EQ(s.state(FFT_FREQUENCY), 0);
     }},
    {"FFT windows that are equal",
     [](Checked& s) {
       s.states[0][FFT] = s.states[0][FFT_FREQUENCY] = 3;
       // The comparison is strict: a window from 20 to 20 is empty and fails like a reversed one.
       s.cyl1().settings.fft_start_window = s.cyl1().settings.fft_finish_window = 20.0f;
     },
     windows, false, 50, "CYL1: FFT Start Window (20.000000) must be less than FFT Finish Window (20.000000)\n",
     [](Checked& s) { EXPECT_EQ(s.state(FFT_FREQUENCY), 0); }},
    {"an FFT window past the measured samples",
     [](Checked& s) {
       s.states[0][FFT] = 3;
       // The last sample lies at 359.5 deg, so 359.8 is beyond the data. The report shows
       // 359.799988 because that is the nearest float.
       s.cyl1().settings.fft_finish_window = 359.8f;
     },
     windows, false, 50, "CYL1: FFT Finish Window invalid (359.799988)\n",
     [](Checked& s) { EXPECT_EQ(s.state(FFT), 0); }},
    {"default windows pass",
     [](Checked& s) {
       // No window is set here, so this case guards the values from Initialise_AnalysisConfig:
       // changing a default to an invalid one fails it.
       for (uint32_t t : {FFT, FFT_REFERENCE, FFT_KNOCK_PRESSURE, EEOC, POLY_EXP, POLY_COMP, PRESSURE_RISE_RATE,
                          MOVING_PRESSURE_AVERAGE, KNOCK_C_AND_D})
         s.states[0][t] = 3;
     },
     windows, true, 0, "", [](Checked& s) { EXPECT_EQ(s.state(KNOCK_C_AND_D), 3); }},
    {"a fixed end of combustion beyond 180 deg",
     [](Checked& s) {
       s.states[0][EEOC] = 3;
       s.cyl1().settings.eeoc_method = EEOC_FIXED;
       s.cyl1().settings.eeoc_default = 200.0f;
     },
     windows, false, 50, "CYL1: EEOC Default Angle (200.000000) out-of-range\n",
     [](Checked& s) { EXPECT_EQ(s.state(EEOC), 0); }},
    {"the Brunt end of combustion does not test the default angle",
     [](Checked& s) {
       s.states[0][EEOC] = 3;
       // The same 200 deg that fails with EEOC_FIXED above; the method is left at its default,
       // which does not use this angle.
       s.cyl1().settings.eeoc_default = 200.0f;
     },
     windows, true, 0, "", [](Checked& s) { EXPECT_EQ(s.state(EEOC), 3); }},
    {"a Brunt index outside 1..2",
     [](Checked& s) {
       s.states[0][EEOC] = 3;
       s.cyl1().settings.eeoc_index = 2.5f;
     },
     windows, false, 50, "CYL1: EEOC Polytropic Index (2.500000) out-of-range\n",
     [](Checked& s) { EXPECT_EQ(s.state(EEOC), 0); }},
    {"a smoothing resolution of 0",
     [](Checked& s) {
       s.states[0][MOVING_PRESSURE_AVERAGE] = 3;
       s.cyl1().settings.pkp_smoothing_resolution = 0.0f;
     },
     windows, false, 50, "CYL1: Knock smoothing range (0.000000) must be greater than zero\n",
     [](Checked& s) { EXPECT_EQ(s.state(MOVING_PRESSURE_AVERAGE), 0); }},
    {"compression windows out of order only switch off the compression index",
     [](Checked& s) {
       s.states[0][POLY_COMP] = s.states[0][POLY_EXP] = 3;
       // Start -20 lies after finish -60. The call returns false, yet the expansion index keeps
       // its state 3, so one bad window does not cancel unrelated types.
       s.cyl1().settings.poly_comp_start_angle = -20.0f;
       s.cyl1().settings.poly_comp_finish_angle = -60.0f;
     },
     windows, false, 50,
     "CYL1: Polytropic Compression Start Window (-20.000000) must be less than Polytropic Compression Finish Window "
     "(-60.000000)\n",
     [](Checked& s) {
       EXPECT_EQ(s.state(POLY_COMP), 0);
       EXPECT_EQ(s.state(POLY_EXP), 3);
     }},
    {"a slow default engine speed only warns", [](Checked& s) { s.cyl1().settings.engine_speed = 5.0f; }, windows, true,
     50, "CYL1: Default engine speed (5.000000) must be greater than 10 RPM\n", nothing},
    {"a cycle channel's windows are not tested",
     [](Checked& s) {
       // Moves the configuration to SOCCYC with the same 40 to 0 window that is refused for CYL1;
       // on a cycle channel it passes and the request survives.
       s.configs[0].channel = 2;
       s.states[0][FFT] = 3;
       s.cyl1().settings.fft_start_window = 40.0f;
       s.cyl1().settings.fft_finish_window = 0.0f;
     },
     windows, true, 0, "", [](Checked& s) { EXPECT_EQ(s.state(FFT), 3); }},
    // Channel references
    {"an offset reference that is cycle based", [](Checked& s) { use_window_offset(s, "SOCCYC"); }, references, true,
     50, "Channel CYL1 offset channel SOCCYC not crank angle based\n",
     [](Checked& s) { EXPECT_EQ(s.file->channels[0].offset_config.type, uint32_t{OFFSET_NONE}); }},
    {"an offset reference that does not exist", [](Checked& s) { use_window_offset(s, "NOPE"); }, references, true, 50,
     "Channel CYL1 invalid offset channel NOPE\n",
     [](Checked& s) { EXPECT_EQ(s.file->channels[0].offset_config.type, uint32_t{OFFSET_NONE}); }},
    {"an offset reference on a crank-angle channel is kept", [](Checked& s) { use_window_offset(s, "cyl2"); },
     references, true, 0, "",
     [](Checked& s) { EXPECT_EQ(s.file->channels[0].offset_config.type, uint32_t{OFFSET_WINDOW}); }},
    {"a cycle SOC source on a pressure channel that does not compute its SOC",
     [](Checked& s) { use_cyc_soc(s, "CYL2"); }, references, true, 40,
     "Channel CYL1 changing soc_config.type to SOC_FIXED due to SOC not requested for calculation\n",
     [](Checked& s) { expect_soc(s, SOC_FIXED, 0.0f); }},
    {"a cycle SOC source on a pressure channel that computes its SOC",
     [](Checked& s) {
       use_cyc_soc(s, "CYL2");
       // Index 1 is CYL2's configuration. State 1, as given to an added prerequisite, is already
       // enough for the source to count as computed.
       s.states[1][START_OF_COMBUSTION] = 1;
     },
     references, true, 50, "Channel CYL1 SOC_CYC_CHANNEL valid\n",
     [](Checked& s) { expect_soc(s, SOC_CYC_CHANNEL, -5.0f); }},
    {"a cycle SOC source without a collection", [](Checked& s) { use_cyc_soc(s, "CYL2"); }, references_alone, true, 50,
     "Channel CYL1 SOC_CYC_CHANNEL valid (no analysis structure)\n",
     [](Checked& s) { expect_soc(s, SOC_CYC_CHANNEL, -5.0f); }},
    {"a cycle SOC source that is a cycle channel", [](Checked& s) { use_cyc_soc(s, "SOCCYC"); }, references, true, 50,
     "Channel CYL1 SOC_CYC_CHANNEL valid\n", [](Checked& s) { expect_soc(s, SOC_CYC_CHANNEL, -5.0f); }},
    {"a pressure channel naming itself as cycle SOC source", [](Checked& s) { use_cyc_soc(s, "CYL1"); }, references,
     true, 40, "Channel CYL1 cannot perform SOC analysis on cylinder pressure channel\n",
     [](Checked& s) { expect_soc(s, SOC_FIXED, 0.0f); }},
    {"an unknown cycle SOC source", [](Checked& s) { use_cyc_soc(s, "NOPE"); }, references, true, 50,
     "Channel CYL1 invalid SOC channel NOPE\n", [](Checked& s) { expect_soc(s, SOC_FIXED, 0.0f); }},
    {"a crank-angle SOC source that is a cycle channel",
     [](Checked& s) {
       use_cyc_soc(s, "SOCCYC");
       // Replaces the type set by the helper. SOCCYC is valid as a per-cycle source but has no
       // crank-angle trace in which to look for a rise.
       s.file->channels[0].soc_config.type = SOC_CA_CHANNEL_RISE;
     },
     references, true, 40, "Channel CYL1 changing soc_config.type to SOC_FIXED due to invalid channel\n",
     [](Checked& s) { expect_soc(s, SOC_FIXED, 0.0f); }},
    {"an unknown crank-angle SOC source",
     [](Checked& s) {
       use_cyc_soc(s, "NOPE");
       s.file->channels[0].soc_config.type = SOC_DIGITAL_FALLING_EDGE;
     },
     references, true, 50, "Channel CYL1 changing soc_config.type to SOC_FIXED due to unknown SOC channel NOPE\n",
     [](Checked& s) { expect_soc(s, SOC_FIXED, 0.0f); }},
    // Valve events
    {"valve events are wrapped into the four-stroke cycle", [](Checked& s) { set_valves(s, 370, -400, 720, -360); },
     valves, true, 0, "", [](Checked& s) { expect_valves(s, -350, 320, 0, -360); }},
    {"several cycles away, the ends stay inside", [](Checked& s) { set_valves(s, 1080, -1080, 2170.5f, -1800); },
     valves, true, 0, "", [](Checked& s) { expect_valves(s, 360, -360, 10.5f, -360); }},
    {"valve events inside the cycle are unchanged", [](Checked& s) { set_valves(s, 350, -140, 140, -355); }, valves,
     false, 0, "", [](Checked& s) { expect_valves(s, 350, -140, 140, -355); }},
    {"a two-stroke cycle is half as long",
     [](Checked& s) {
       // The cycle is now 360 deg: 200 becomes -160 and -190 becomes 170, while 180 and -180 are
       // its ends and stay.
       s.file->engine.number_of_strokes = 2;
       set_valves(s, 200, -190, 180, -180);
     },
     valves, true, 0, "", [](Checked& s) { expect_valves(s, -160, 170, 180, -180); }},
    {"non-finite angles are left alone", [](Checked& s) { set_valves(s, NAN, INFINITY, -INFINITY, 10); }, valves, false,
     0, "",
     [](Checked& s) {
       // NaN compares unequal even to itself, so EXPECT_EQ could not be used here.
       EXPECT_TRUE(std::isnan(s.file->engine.ivo_ca));
       EXPECT_EQ(s.file->engine.evo_ca, -INFINITY);
     }},
};

TEST(AnalysisConfigChecks, EdgeCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Checked s;
    c.arrange(s);
    // Created after arrange and just before the check, so that it is in place for the validator's
    // messages.
    LogCapture log;
    EXPECT_EQ(c.check(s), c.result);
    // Reports separated by '|' are each expected.
    size_t from = 0;
    while (c.level != 0 && from <= c.report.size()) {
      // Without the clamp to the report's length, a last message would leave npos in to, and npos
      // + 1 wraps to 0, restarting the loop for ever. For "a|b" the pieces end at 1 and 3, and
      // from = 4 then stops the loop.
      const size_t to = std::min(c.report.find('|', from), c.report.size());
      EXPECT_TRUE(log.Has(c.level, c.report.substr(from, to - from))) << c.report.substr(from, to - from);
      from = to + 1;
    }
    c.verify(s);
  }
}

TEST(AnalysisConfigChecks, NullArgumentsAreRefused) {
  // Supplies the valid partner for each null argument, so a refusal can only come from the null
  // one.
  Checked s;
  EXPECT_FALSE(Validate_Analysis_Types(nullptr, &s.cyl1()));
  EXPECT_FALSE(Validate_Analysis_Types(s.file.get(), nullptr));
  EXPECT_FALSE(Validate_FFT_Windows(s.file.get(), nullptr));
  EXPECT_FALSE(Validate_Channel_References(nullptr, nullptr));
  EXPECT_FALSE(Normalise_Valve_Events(nullptr));
  // Only the declared count shrinks, the array itself keeps its full size. This comes last because
  // it spoils the configuration for any later call.
  s.cyl1().number_of_types = 100;  // fewer state bytes than the built-in types
  EXPECT_FALSE(Validate_Analysis_Types(s.file.get(), &s.cyl1()));
}

}  // namespace
