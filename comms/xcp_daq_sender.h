#pragma once
// The XCP slave's DAQ packets: when an event channel fires, `xcp_send_daq` builds one packet
// per ODT of every running DAQ list bound to that event in the ODT's prepared buffer, fills it
// with the live values the list's preparation resolved (comms/xcp_daq_lists.h) and queues it
// with `xcp_queue_dto` (on CAN: sends it). No address lookup happens here.
//
// The XCP thread calls it with the record's mutex held, so no command reconfigures a list
// while its packets are built, and flushes the queued packets after releasing it. The values are read without the acquisition's locks, each as
// one relaxed 32-bit load: a value may be a cycle newer, never torn.
#include <cstdint>

#include "daq/xcp_connection.h"

// The no-value pattern an entry without a resolved value sends: a quiet NaN.
inline constexpr uint32_t kXCPNoValue = 0xFFC00000u;
// The cycle slot of a firing for which the acquisition has filled no slot: every value but a
// single one sends 0, as while nothing is acquired.
inline constexpr uint32_t kXCPNoCycle = 0xFFFFFFFFu;

// Sends the packets of event `event` with time stamp `time_stamp` (microseconds, in the first
// ODT's packet of each list) and `cycle_slot` (the ring slot per-cycle values are read from, a
// slot the acquisition has filled, or kXCPNoCycle); returns the number of entries in the
// packets taken for sending (a packet dropped for a master that does not keep up counts none).
// Each entry is read by what its value is: on the crank-angle event at the cycle slot and
// sample the sampler placed each packed sample at (XCPEvents::SampleCrankAngleEvent), on every
// other event at `cycle_slot`, a trace at that cycle's first sample; one value whatever the
// slot. Every value but a single one sends 0 while the record's sub-state is not one of a run
// that has acquired cycles (acquiring, or finishing after it). A slot or trace sample outside
// the ring the entry was prepared for sends the no-value pattern. An ODT whose buffer was not prepared for its entries is skipped. 0 for
// a null record or one without lists.
uint16_t xcp_send_daq(XCPConnection* connection, uint16_t event, uint32_t time_stamp, uint32_t cycle_slot);
