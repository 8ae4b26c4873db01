#pragma once
// Work, torque, power and misfire of a cylinder-pressure channel: the indicated mean
// effective pressures of a cycle (gross, net and pumping parts) with the crank-angle IMEP
// and angular torque traces, indicated power from torque and speed, the engine's summed
// angular torque, and misfire percentages over the recent cycles.
//
// Conventions as in pressure_results.h: pressures bar, volumes mm3, torque Nm, angles
// degrees; traces hold samples_per_cycle floats; nothing is allocated or reported.
#include <cstdint>

#include "analysis/filedata.h"

// Bits of a cycle's classification byte (AnalysisConfig::cycle_classification).
inline constexpr uint8_t kCycleMisfire = 0x01;
inline constexpr uint8_t kCycleSlowBurn = 0x02;
inline constexpr uint8_t kCycleDeactivated = 0x10;

// Outputs of Calculate_IMEP; any may be null.
struct IMEPResults {
  float* gross_imep;            // GROSS_IMEP, bar
  float* net_imep;              // NET_IMEP
  float* upper_pumping_imep;    // UPPER_PUMPING_IMEP (gas exchange above 1 bar)
  float* lower_pumping_imep;    // LOWER_PUMPING_IMEP
  float* pumping_imep;          // PUMPING_IMEP
  float* indicated_torque_net;  // INDICATED_TORQUE_NET, Nm
  float* indicated_torque;      // INDICATED_TORQUE (from the gross IMEP)
  float* angular_torque;        // ANGULAR_TORQUE trace, Nm (four strokes)
  float* angular_torque_sum;    // sum of the ANGULAR_TORQUE trace (four strokes)
  float* crank_angle_imep;      // CRANK_ANGLE_IMEP trace, bar
  bool* deactivated;            // the cylinder was found deactivated
};

// Integrates the raw pressure over the volume steps by imep_method (IMEPMethod): the
// high-pressure part from -180 to 180 deg is the gross work, the rest the pumping work,
// split at 1 bar. A cylinder whose gas-exchange pressure falls by more than
// deactivation_delta_p towards BDC counts as deactivated: no gross work. Nothing is
// written for a swept volume of (almost) zero.
void Calculate_IMEP(const FileData* file, uint32_t cycle, uint32_t channel, const float* volume,
                    const float* volume_step, const float* torque_lever, float crankcase_pressure, int32_t imep_method,
                    float deactivation_delta_p, const IMEPResults& results);

// Sets the misfire, slow-burn and deactivation bits of a cycle's classification byte from
// its gross IMEP; the knock bits stay.
void Classify_Cycle(uint8_t* classification, float gross_imep, bool deactivated, float misfire_imep,
                    float slowburn_imep);

// INDICATED_POWER (kW), INDICATED_POWER_HP and INDICATED_TORQUE_LBFT from the gross
// indicated torque (Nm) and the engine speed (rpm). The file is not read.
void Calculate_Indicated_Power(const FileData* file, float indicated_torque, float engine_speed, float* power,
                               float* power_hp, float* torque_lbft);

// MISFIRE_F, MISFIRE_M and MISFIRE_S: percentages of misfired cycles (deactivated cycles
// never count) among the last misfire_cycles_f, _m and _s cycles up to the current one.
// Offline: first 0, current the cycle, slots the cycle; realtime: the ring's first valid
// and newest cycle and its length. The file is not read.
void Calculate_Misfire(const FileData* file, uint32_t first_cycle, uint32_t current_cycle, uint32_t slots,
                       uint32_t misfire_cycles_f, uint32_t misfire_cycles_m, uint32_t misfire_cycles_s,
                       const uint8_t* classification, float* misfire_f, float* misfire_m, float* misfire_s);

// ANGULAR_TORQUE_SUM trace: the channel's angular torque plus that of every other member
// channel at the same crank position (tdc_offset being the crank angle of each cylinder's
// firing TDC). Where that position lies outside the member's cycle of the same number it
// is read from the member's previous or next cycle; cycle numbers wrap around `slots`. At
// the end of the channel's cycle a member firing earlier is read from its next cycle, which
// a realtime caller must wait for.
void Calculate_Angular_Torque_Sum(const FileData* file, uint32_t cycle, uint32_t channel, const uint32_t* members,
                                  uint32_t number_of_members, uint32_t slots, float crankcase_pressure,
                                  const float* torque_lever, float* trace);
// The same over the members of a statistics group of the collection (Get_Channel_Group);
// a group that does not exist sums the channel alone.
void Calculate_Angular_Torque_Sum(const FileData* file, const AnalysisCollection* collection, uint32_t cycle,
                                  uint32_t channel, int32_t group, uint32_t slots, float crankcase_pressure,
                                  const float* torque_lever, float* trace);
