#pragma once
// The work budget of the XCP slave's DAQ lists. A master chooses how much the slave sends:
// lists, ODTs and entries, the event each list follows and its packed samples. Each firing of
// an event costs the slave a DTO per ODT and a value per entry and sample, under the record's
// mutex, and the crank-angle event fires once a crank-angle period (every 100 us by default),
// so a master could make the slave spend more than a core. The budget bounds what the lists
// may ask for: their work per second, at the rate each event fires at its fastest, stays
// within kXCPWorkShare of one core. The allocation commands (ALLOC_DAQ, ALLOC_ODT,
// ALLOC_ODT_ENTRY) and the commands that move a list to another event or change its samples
// (SET_DAQ_LIST_MODE, SET_DAQ_PACKED_MODE) that would go beyond it are refused with
// ERR_MEMORY_OVERFLOW. Every allocated list counts, running or not.
//
// The costs are upper bounds of what one DTO, one value and one crank-angle sample index take
// on the machines the program runs on. A DTO costs what its transport takes: a datagram's send
// on UDP (and a frame's on CAN), but on TCP only its framing and a share of the one write that
// takes a pass's packets. bench/comms_xcp_budget_bench.cpp measures a DTO on UDP and TCP
// against these costs, fills the budget the worst ways a master can on either and measures the
// share of a core an engine cycle's events take.
//
// Commands share the budget: what the lists allocated leaves (at least kXCPLeastCommandShare)
// is what the slave may spend on reading datagrams and stream bytes and on answering commands,
// whoever sends them (a master, listed or not, or a sender forging a listed master's address).
// `XCPCommandPacer` holds the slave to it on the slave's clock: each read and each command is
// charged its upper-bound cost, and while the charges run ahead of the share's time the slave
// reads nothing and waits its pass. A flood therefore gets as many replies as the share pays for
// and no more; a master that waits for each reply is paced only when it asks for more.
// The caller holds the record's mutex for the functions of the record; nothing here locks or
// reports.
#include <cstdint>

#include "daq/xcp_connection.h"

inline constexpr double kXCPWorkShare = 0.25;   // of one core
inline constexpr double kXCPDtoCostNs = 10000;     // one DTO built and sent as a datagram (UDP) or CAN frame
inline constexpr double kXCPTcpDtoCostNs = 1000;   // one DTO built and queued for a firing's one TCP write
inline constexpr double kXCPValueCostNs = 40;   // one sample of one entry put into a DTO
inline constexpr double kXCPIndexCostNs = 80;   // one entry's trace sample found for a crank angle
inline constexpr double kXCPListCostNs = 10;    // one list looked at in one firing
inline constexpr double kXCPReadCostNs = 5000;  // one datagram or stream read, kept or dropped
inline constexpr double kXCPCommandCostNs = 20000;  // one command answered, with the pass it takes
// Commands keep at least this share of a core, so that a master whose lists fill the budget can
// still stop them.
inline constexpr double kXCPLeastCommandShare = 0.01;
// The most work the pacer lets run ahead of its share: a burst of commands answered at once.
inline constexpr double kXCPCommandBurstNs = 2e6;
// The fastest engine the cylinder events follow: 20000 rpm on a two-stroke engine.
inline constexpr double kXCPMostCyclesPerSecond = 20000.0 / 60.0;

// How often event `event` fires at its fastest, per second: each timed event by its period,
// each cylinder event once an engine cycle, the crank-angle event once a crank-angle period
// (its samples); the cylinder and crank-angle events also fire with the 10 ms event before
// the first cycle is analysed. 0 for an event the slave does not have.
double xcp_event_rate(const XCPConnection& xcp, uint16_t event);

// What the model counts for one DTO on the record's transport.
double xcp_dto_cost_ns(const XCPConnection& xcp);

// The work of every allocated list in nanoseconds per second, were each to run.
double xcp_daq_work(const XCPConnection& xcp);

// Whether that work stays within kXCPWorkShare of a core.
bool xcp_daq_within_budget(const XCPConnection& xcp);

// The share of a core the lists allocated leave the commands.
double xcp_command_share(const XCPConnection& xcp);

// A bucket of work refilled at the commands' share of the slave's microsecond clock (which may
// wrap), kXCPCommandBurstNs deep; charges may take it below empty.
class XCPCommandPacer {
 public:
  // Full, at `now_us`, with the whole budget's share.
  void Reset(uint32_t now_us);
  void SetShare(double share) { share_ = share; }
  // Whether the work charged so far has been paid for by `now_us`.
  bool MayRead(uint32_t now_us);
  void Charge(double ns) { credit_ns_ -= ns; }

 private:
  double credit_ns_ = kXCPCommandBurstNs;
  double share_ = kXCPWorkShare;
  uint32_t at_us_ = 0;
};
