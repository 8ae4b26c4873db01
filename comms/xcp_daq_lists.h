#pragma once
// The XCP slave's address model and its dynamic DAQ list tables (the records are
// daq/xcp_connection.h).
//
// An XCP address names one live 32-bit value of the acquisition, from the top bit: source
// kind (3 bits: 1 raw channel, 2 analysis result, 3 channel parameter, 4 engine parameter),
// channel in the live data file (10 bits), item (9 bits: analysis type or engine-parameter
// number), statistic selector (8 bits, all ones for the value itself) and the byte offset
// within the value (2 bits). The A2L description publishes these addresses; a master names
// values by them in WRITE_DAQ and the slave resolves them to pointers into the live data
// through GetSourceData (realtime/source_data.h).
//
// The DAQStructure passed in is the one whose `xcp` record the caller works on. Every
// function expects that record's mutex held by the caller (the command processor, the DAQ
// packet sender, the XCP thread's refresh) and takes no lock of its own. Nothing here
// reports to the user; validation logs an address that does not resolve.
#include <cstdint>

#include "daq/daq_structure.h"

struct XCPAddress {
  uint32_t kind = 0;
  uint32_t channel = 0;
  uint32_t item = 0;
  int32_t selector = -1;  // -1 the value itself
};

// The address of (kind, channel, item, selector): each field masked to its width, selector
// -1 giving all ones, the byte offset 0. Out-of-range fields lose their upper bits.
uint32_t xcp_encode_address(uint32_t kind, uint32_t channel, uint32_t item, int32_t selector);
// The fields of `address` (its byte offset is ignored).
XCPAddress xcp_decode_address(uint32_t address);

// Whether `address` (its two low bits ignored) names a live value of `daq`'s acquisition data
// source, quietly: what the source lookup finds, published or not. False for a null
// DAQStructure.
bool xcp_address_resolves(const DAQStructure* daq, uint32_t address);
// Whether `address` (its two low bits ignored) is one the slave publishes for `daq`'s
// acquisition data source (comms/xcp_published.h), the A2L's and WRITE_DAQ's one table: a value
// that resolves but is not published (another statistic selector, item or kind) is not valid.
// False for a null DAQStructure; an address that is not valid is logged
// ("xcp_validate_address: 0x%08X invalid").
bool xcp_validate_address(const DAQStructure* daq, uint32_t address);

// Resolves every entry of DAQ list `list` of `daq->xcp` to its live value and gives each ODT
// a fresh packet buffer and each resolved entry fresh sampling buffers (one value per packed
// sample), releasing the earlier ones; finds what the list's values wait for before a cycle of
// them may be sent (its `needs`); asks the DAQStructure to compute the result types the values
// need. False, nothing changed, for a null DAQStructure or a list that does not
// exist; false, reported at LOG_WARNING, when a buffer could not be allocated (the list
// keeps the buffers prepared so far and must not be sent).
bool xcp_prepare_daq_list(DAQStructure* daq, uint16_t list);

// The sample an entry reads at crank angle `angle` (degrees from -90 x `strokes`, the cycle's
// start, on the cycle's time line) of a cycle of `file`, the live data file: the angle moved by
// the source's TDC offset and placed among its samples by the abscissa lookups, negative (less
// the source's `count`) for an angle that falls in the cycle before. 0 for an entry whose value
// has no sample angles, which is read whole at its cycle slot (or is one value), and for a
// null file. The one lookup of every event's sampling: the crank-angle event asks it for each
// entry at each of its steps.
int32_t xcp_sample_at_angle(const FileData* file, const XCPSampling& sampling, double angle, uint32_t strokes);

// The length of the DAQ packet of ODT `odt` (below the list's ODT count) of `list`: the
// identification byte unless the list has it off, the time stamp in the first ODT's packet,
// and each entry's size times the list's sample count.
uint32_t xcp_packet_length(const XCPDAQList& list, uint32_t odt);

// Frees one list's ODTs and buffers and resets it to a new list's state.
void xcp_clear_daq_list(XCPDAQList* list);
// Frees every DAQ list of `connection` (the list table included). Nothing for null.
void xcp_free_daq(XCPConnection* connection);
// What the XCP thread releases when it closes its transport: every DAQ list and the transmit
// buffer; the session ends (not connected, no DAQ running). Nothing for null.
void xcp_free_session(XCPConnection* connection);
