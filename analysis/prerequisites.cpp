/*
 * Expands the analysis types requested for one channel, in place, into the set that has to be
 * computed together. States wraps the caller's bytes, and the rule functions switch types on, or
 * in a few cases off, through it. Complete_Analysis_Prerequisites runs the rules once in a fixed
 * order, so a type turned on by one rule can trigger a later one but not an earlier one. Moving a
 * rule therefore changes the result even when its own text stays the same.
 */
#include "analysis/prerequisites.h"

#include <initializer_list>

#include "analysis/abscissa.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/filedata.h"

using namespace AnalysisType;

namespace {

using Types = std::initializer_list<uint32_t>;

// The state bytes with the operations the rules are written in.
class States {
 public:
  // Borrows the array and checks no index, so it must reach the highest type id that the rules
  // use.
  explicit States(uint8_t* s) : s_(s) {}

  bool on(uint32_t t) const { return s_[t] != 0; }
  bool any_on(Types types) const {
    for (uint32_t t : types)
      if (on(t)) return true;
    return false;
  }
  // Both ends are included. The range forms rely on the numbering of the type ids: a new id placed
  // between the ends joins the rule.
  bool any_on(uint32_t first, uint32_t last) const {
    for (uint32_t t = first; t <= last; ++t)
      if (on(t)) return true;
    return false;
  }

  void turn_on(uint32_t t) {
    if (s_[t] == 0) s_[t] = 1;
  }
  void turn_on(Types types) {
    for (uint32_t t : types) turn_on(t);
  }
  void turn_on(uint32_t first, uint32_t last) {
    for (uint32_t t = first; t <= last; ++t) turn_on(t);
  }

  // Overwrites whatever state is there, unlike turn_on, and so can also switch types off.
  void set(Types types, uint8_t state) {
    for (uint32_t t : types) s_[t] = state;
  }
  void copy(uint32_t to, uint32_t from) { s_[to] = s_[from]; }

  // When `trigger` is on, every target is turned on.
  void when_on(uint32_t trigger, Types targets) {
    if (on(trigger)) turn_on(targets);
  }

  // When any of head and members is on, all of them and the extras are turned on. Two
  // types that "go together" are a group of one head and one member.
  void group(uint32_t head, Types members, Types extras = {}) {
    // The extras are not tested: MOTORED_PRESSURE alone, an extra of the first pressure group,
    // does not start that group.
    if (!on(head) && !any_on(members)) return;
    turn_on(head);
    turn_on(members);
    turn_on(extras);
  }

 private:
  uint8_t* s_;
};

void tooth_periods(States& s, uint32_t abscissa_type, uint32_t channel_type) {
  // The FFT state forced here reaches FFT_FREQUENCY later, through frequency_axes.
  if (abscissa_type == ABSCISSA_CRANKANGLE && channel_type == CHANNEL_TOOTH_PERIODS)
    s.set({TOOTH_SPEED, ENGINE_SPEED, FFT, FFT_TOOTH_PERIOD}, ANALYSIS_REQUESTED);
}

void pressure_groups(States& s) {
  // A request for DILPAR alone turns on all nine results of this group and both extras;
  // MOTORED_PRESSURE then brings in POLY_COMP through combustion_groups.
  s.group(NORMALISED_DIFF_PR_50,
          {PRESSURE_RATIO_MGMT_10, PRESSURE_RATIO_MGMT_25, DILPAR, DIFFERENCE_PRESSURE_10, DIFFERENCE_PRESSURE_INTEGRAL,
           DIFFERENCE_PRESSURE, PRESSURE_RATIO, PRESSURE_RATIO_FRACTION},
          {MOTORED_PRESSURE, MOVING_PRESSURE_AVERAGE});
  s.group(EEVO, {EIVC, EXTRAPOLATED_CYL_PRESSURE}, {POLYTROPIC_INDICES, POLY_COMP, POLY_EXP, MOVING_PRESSURE_AVERAGE});
  s.group(DELTA_P, {TRAPPED_MASS, LOAD}, {POLY_COMP, MOVING_PRESSURE_AVERAGE});
}

void valve_and_motor_groups(States& s) {
  s.group(MAX_VALVE_ACCEL,
          {MAX_VALVE_ACCEL_CA, MAX_VALVE_LIFT, MAX_VALVE_LIFT_CA, MAX_VALVE_VELOCITY, MAX_VALVE_VELOCITY_CA},
          {VALVE_ACCEL, VALVE_VELOCITY});
  // The maxima above need both traces, but a request for one trace adds just the other and no
  // maxima.
  s.group(VALVE_ACCEL, {VALVE_VELOCITY});
  s.group(MOTOR_ALPHA, {MOTOR_BETA, MOTOR_D, MOTOR_Q});
}

// The torque sums describe the whole engine: only the reference cylinder's channel
// computes them.
void torque_sums(States& s, uint32_t cylinder, uint32_t reference_cylinder) {
  // With reference cylinder 1, a request on cylinder 3 ends with both sums off and ANGULAR_TORQUE
  // untouched. On cylinder 1 the ANGULAR_TORQUE turned on here goes on to start the GROSS_IMEP
  // group in work_groups.
  if (!s.any_on({ANGULAR_TORQUE_SUM, FFT_TORQUE_SUM})) return;
  if (cylinder == reference_cylinder)
    s.turn_on({ANGULAR_TORQUE_SUM, FFT_TORQUE_SUM, ANGULAR_TORQUE});
  else
    s.set({ANGULAR_TORQUE_SUM, FFT_TORQUE_SUM}, ANALYSIS_OFF);
}

void work_groups(States& s, uint32_t cylinder, uint32_t reference_cylinder) {
  s.group(INDICATED_POWER, {INDICATED_POWER_HP, INDICATED_TORQUE_LBFT}, {INDICATED_TORQUE});
  torque_sums(s, cylinder, reference_cylinder);
  s.group(MISFIRE_F, {MISFIRE_M, MISFIRE_S}, {GROSS_IMEP});
  // Comes last because the rules above feed it: INDICATED_POWER through INDICATED_TORQUE, the
  // torque sums through ANGULAR_TORQUE and the misfire results through GROSS_IMEP.
  s.group(GROSS_IMEP, {NET_IMEP, UPPER_PUMPING_IMEP, LOWER_PUMPING_IMEP, PUMPING_IMEP, INDICATED_TORQUE,
                       INDICATED_TORQUE_NET, ANGULAR_TORQUE, CRANK_ANGLE_IMEP});
}

void knock_groups(States& s) {
  s.group(KNOCK_BOSS_FACTOR, {KNOCK_BOSS_INTEGRAL});
  s.group(TLA, {POLYFIT}, {MAX_PRESSURE_CA, MOVING_PRESSURE_AVERAGE});
  s.group(KNOCK_C_AND_D, {KNOCK_C_AND_D_CA});
  // This rule and the ones down to FFT_KNOCK_PRESSURE turn on KNOCKING_PRESSURE or KNOCK_ONSET_CA,
  // either of which makes the final rule add the whole knock set.
  s.when_on(KNOCK_FACTOR, {MAX_PRESSURE_CA, KNOCKING_PRESSURE});
  s.group(KNOCK_PRESSURE_HISTOGRAM,
          {KNOCK_PRESSURE_HIST_WARNING, KNOCK_PRESSURE_HIST_ALARM, KNOCK_PRESSURE_HIST_SHUTDOWN, KNOCK_HISTOGRAM_INDEX},
          {KNOCKING_PRESSURE});
  s.when_on(KNOCK_ONSET_UMFB, {KNOCK_ONSET_CA});
  s.when_on(KNOCK_SIGNAL_ENERGY, {KNOCKING_PRESSURE, KNOCK_ONSET_CA});
  s.when_on(FFT_KNOCK_PRESSURE, {KNOCKING_PRESSURE});
  // Entered through the knock results but not through their shared smoothed pressure.
  if (s.any_on({PEAK_KNOCKING_PRESSURE, KNOCKING_PRESSURE, PEAK_KNOCKING_PRESSURE_CA, KNOCK_INTEGRAL, KNOCK_ONSET_CA}))
    s.turn_on({PEAK_KNOCKING_PRESSURE, PEAK_KNOCKING_PRESSURE_CA, KNOCK_INTEGRAL, KNOCK_ONSET_CA, FFT_KNOCK_PRESSURE,
               MOVING_PRESSURE_AVERAGE, KNOCKING_PRESSURE});
}

void combustion_groups(States& s) {
  s.when_on(MOTORED_PRESSURE, {POLY_COMP, MOVING_PRESSURE_AVERAGE});
  s.when_on(CENTRE_OF_GRAVITY, {BURN_ANGLE_10, BURN_ANGLE_90, MFB});
  s.group(WIEBE_A, {WIEBE_M, WIEBE_MFB},
          {MFB, BURN_ANGLE_5, BURN_ANGLE_10, BURN_ANGLE_50, BURN_ANGLE_90, BURN_ANGLE_95, START_OF_COMBUSTION, EEOC});
  if (s.any_on(BURN_ANGLE_1, BURN_DURATION_10_90) || s.on(KNOCK_ONSET_UMFB)) {
    s.turn_on(BURN_ANGLE_1, BURN_DURATION_10_90);
    // KNOCK_ONSET_CA is turned on after knock_groups has run, so burn angles alone do not bring in
    // the rest of the knock set.
    s.turn_on({KNOCK_ONSET_UMFB, MFB, EEOC, START_OF_COMBUSTION, MOVING_PRESSURE_AVERAGE, KNOCK_ONSET_CA});
  }
  // MFB is a member, so CENTRE_OF_GRAVITY, the Wiebe results and the burn angles, which turn it on
  // above, all lead to the maximum burn rate too.
  s.group(MAX_BURN_RATE, {MAX_BURN_RATE_CA, MFB}, {EEOC, START_OF_COMBUSTION, MOVING_PRESSURE_AVERAGE});
  s.group(MAX_HEAT_RELEASE_RATE,
          {MAX_HEAT_RELEASE_RATE_CA, TOTAL_HEAT_RELEASE, NET_HEAT_RELEASE_RATE, GROSS_HEAT_RELEASE_RATE, H_COEFF},
          {MEAN_GAS_TEMP, GAMMA, EEOC, START_OF_COMBUSTION, POLY_COMP, POLY_EXP});
  // Follows the heat release group, whose extra GAMMA triggers it and so adds POLYTROPIC_INDICES.
  s.when_on(GAMMA, {MEAN_GAS_TEMP, MOVING_PRESSURE_AVERAGE, POLYTROPIC_INDICES, POLY_COMP, POLY_EXP});
}

// A frequency axis exists exactly when its spectrum does.
void frequency_axes(States& s) {
  // Copying works in both directions: an axis requested without its spectrum is switched off. It
  // has to follow the torque and knock rules, which still change the spectra.
  s.copy(FFT_FREQUENCY, FFT);
  s.copy(FFT_REFERENCE_FREQUENCY, FFT_REFERENCE);
  s.copy(FFT_KNOCK_PRESSURE_FREQUENCY, FFT_KNOCK_PRESSURE);
  s.copy(FFT_TORQUE_SUM_FREQUENCY, FFT_TORQUE_SUM);
  s.copy(FFT_TOOTH_PERIOD_FREQUENCY, FFT_TOOTH_PERIOD);
}

void injection_group(States& s) {
  // One type from these ranges, or NUMBER_OF_INJECTIONS alone, is enough to turn on every
  // injection result.
  if (!s.any_on(START_OF_INJECTION_1, START_OF_INJECTION_10) && !s.any_on(END_OF_INJECTION_1, END_OF_INJECTION_10) &&
      !s.on(NUMBER_OF_INJECTIONS) && !s.any_on(INJECTOR_DURATION_1, INJECTOR_SEPARATION_9)) {
    return;
  }
  s.turn_on(START_OF_INJECTION_1, START_OF_INJECTION_10);
  s.turn_on(END_OF_INJECTION_1, END_OF_INJECTION_10);
  s.turn_on(NUMBER_OF_INJECTIONS);
  s.turn_on(INJECTOR_DURATION_1, INJECTOR_SEPARATION_9);
  s.turn_on({DIGITAL_SIGNAL, START_OF_COMBUSTION});
}

void signal_groups(States& s, uint8_t restrike_analysis) {
  s.group(MISSING_TOOTH_1,
          {MISSING_TOOTH_2, MISSING_TOOTH_RATIO_MAX, MISSING_TOOTH_RATIO_MIN, TOOTH_GAP_RATIO_MAX, TOOTH_GAP_RATIO_MIN},
          {DIGITAL_SIGNAL});
  const Types restrike = {RESTRIKE_DELAY_TIME, RESTRIKE_DWELL_TIME, RESTRIKE_MAX_CURRENT, RESTRIKE_TIMING};
  // Cleared before the test below, so that with restrike analysis off a lone RESTRIKE_TIMING
  // request does not turn on the dwell results.
  if (restrike_analysis == 0) s.set(restrike, ANALYSIS_OFF);
  if (s.any_on({DWELL_TIME, MAX_COIL_CURRENT}) || s.any_on(restrike)) {
    s.turn_on({DWELL_TIME, MAX_COIL_CURRENT});
    // A value other than 0 or 1 keeps the restrike types already on but adds no others.
    if (restrike_analysis == 1) s.turn_on(restrike);
    s.turn_on(DIGITAL_SIGNAL);
  }
}

}  // namespace

bool Complete_Analysis_Prerequisites(uint8_t* requested, uint32_t abscissa_type, uint32_t channel_type,
                                     uint32_t cylinder, uint32_t reference_cylinder, uint8_t restrike_analysis) {
  if (requested == nullptr) return false;
  States s(requested);
  // The order matters: each rule sees what the earlier ones turned on, and none is revisited.
  tooth_periods(s, abscissa_type, channel_type);
  pressure_groups(s);
  valve_and_motor_groups(s);
  work_groups(s, cylinder, reference_cylinder);
  knock_groups(s);
  combustion_groups(s);
  frequency_axes(s);
  s.when_on(TLA, {MAX_PRESSURE_CA});
  // Before the cam edge group further down, which CAM_EDGE_1 starts: CAM_ANGLE alone ends with all
  // eight edges and DIGITAL_SIGNAL on.
  s.group(CAM_ADVANCE, {CAM_ANGLE}, {CAM_EDGE_1});
  injection_group(s);
  s.when_on(POLYTROPIC_INDICES, {MOVING_PRESSURE_AVERAGE});
  s.group(MINIMUM_VALUE, {MAXIMUM_VALUE, MEAN_VALUE});
  // MAX_PRESSURE_CA is a member, so TLA and KNOCK_FACTOR, which turn it on earlier, bring in the
  // whole group.
  s.group(MIN_PRESSURE, {MIN_PRESSURE_CA, MAX_PRESSURE, MAX_PRESSURE_CA, MAX_PRESSURE_RISE_RATE,
                         MAX_PRESSURE_RISE_RATE_CA, PRESSURE_RISE_RATE});
  // MEAN_GAS_TEMP is a member, so GAMMA and the heat release results also lead to the maximum gas
  // temperature.
  s.group(MAX_MEAN_GAS_TEMP, {MAX_MEAN_GAS_TEMP_CA, MEAN_GAS_TEMP}, {MOVING_PRESSURE_AVERAGE, POLY_COMP});
  signal_groups(s, restrike_analysis);
  s.group(MAX_PRESSURE_IVO, {MAX_PRESSURE_IVO_CA});
  s.group(MIN_PRESSURE_EVC, {MIN_PRESSURE_EVC_CA});
  // After the combustion and injection rules, because both can turn on START_OF_COMBUSTION.
  s.when_on(START_OF_COMBUSTION, {DIGITAL_SIGNAL});
  if (s.any_on({POLY_COMP, POLY_EXP})) s.turn_on(MOVING_PRESSURE_AVERAGE);
  s.group(MAX_D2P, {MAX_D2P_CA, D2P});
  s.group(CAM_EDGE_1, {CAM_EDGE_2, CAM_EDGE_3, CAM_EDGE_4, CAM_EDGE_5, CAM_EDGE_6, CAM_EDGE_7, CAM_EDGE_8},
          {DIGITAL_SIGNAL});
  // These end up off whatever the caller requested.
  s.set({CHANNEL_DELTA, CHANNEL_DELTA_MAX, CHANNEL_DELTA_MAX_CA}, ANALYSIS_OFF);
  return true;
}
