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

// The no-value pattern an entry without a value sends: a quiet NaN.
inline constexpr uint32_t kXCPNoValue = 0xFFC00000u;
// The cycle slot of a firing for which no cycle is held (before a run's first whole cycle, an
// empty ring offline): every value that comes of the cycles, per-cycle values, traces and the
// statistics of the cycles alike, sends the no-value pattern.
inline constexpr uint32_t kXCPNoCycle = 0xFFFFFFFFu;
// The cycle slot of a firing whose cycle is not one of those held (offline, a cycle the main
// window shows of another, longer file): per-cycle values and traces send the no-value pattern,
// the statistics of the held cycles their values.
inline constexpr uint32_t kXCPUnheldCycle = 0xFFFFFFFEu;

// Sends the packets of event `event` with time stamp `time_stamp` (microseconds, in the first
// ODT's packet of each list) and `cycle_slot` (the ring slot per-cycle values are read from, a
// slot that holds a whole cycle, kXCPNoCycle or kXCPUnheldCycle); returns the number of
// entries in the packets taken for sending (a packet dropped for a master that does not keep
// up counts none). Only lists whose mode the master set send. Each entry is read by what its
// value is: on the crank-angle event at the cycle slot and sample the sampler placed each packed
// sample at (XCPEvents::SampleCrankAngleEvent), on every other event at `cycle_slot`, a trace at
// that cycle's first sample; a single value whatever the slot, but for a statistic of the
// cycles without a held cycle; a channel's crank angles, the same in every cycle, whatever the
// slot, but on the crank-angle event, whose samples only a cycle places. Which slot holds a
// cycle the caller knows (comms/xcp_events.h): the sender reads no state of the run. A slot or
// trace sample outside the ring the entry was prepared for sends the no-value pattern, never 0.
// An ODT whose buffer was not prepared for its entries is skipped. 0 for a null record or one
// without lists.
uint16_t xcp_send_daq(XCPConnection* connection, uint16_t event, uint32_t time_stamp, uint32_t cycle_slot);
