// The XCP slave's dynamic DAQ configuration commands (see comms/xcp_command_handlers.h).
#include <algorithm>
#include <new>

#include "comms/xcp_command_handlers.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_daq_budget.h"
#include "comms/xcp_daq_lists.h"
#include "daq/log_entry.h"
#include "util/little_endian.h"
#include "util/utilities.h"

using kordal::daq::LogEntry;

namespace kordal::comms::xcp {

namespace {

constexpr uint32_t kMaxOdtsPerList = 251;
// PIDs 0xFC to 0xFF name the other packet types, so all lists together hold at most 252 ODTs.
constexpr uint32_t kMaxOdtsInAll = 252;
// Bits of the mode byte, shared by SetDaqListMode, which tests them in the request, and
// GetDaqListMode, which builds its answer from two of them. A changed value has to suit both
// directions.
constexpr uint8_t kTimestampBit = 0x10, kStimBit = 0x02, kPidOffBit = 0x20;
// DAQ_PROPERTIES: dynamic configuration, time stamps, PID_OFF, overload shown by an event
// packet; no prescaler (bit 1), no resume, no bit-wise STIM.
constexpr uint8_t kDaqProperties = 0xB1;

// The checks in this namespace return an XCPPacket in which empty means no objection and anything
// else is the error reply, passed on unchanged. Callers therefore test refusal.empty() before they
// touch a list.
XCPPacket OutOfRange(uint32_t limit) { return xcp_err_out_of_range(limit); }
XCPPacket Error(uint8_t code) { return xcp_error(code); }

// The lists as a command just changed them stay within the work budget; otherwise the change
// is taken back and the command refused.
template <typename Undo>
XCPPacket WithinBudget(const XCPConnection& xcp, const char* name, Undo undo) {
  // The budget is computed from the connection as it stands, so a caller must have made its change
  // already and must hand over an undo that restores the earlier state exactly. After a refusal
  // the lists are as they were before the command.
  if (xcp_daq_within_budget(xcp)) return {};
  LogEntry("%s: the DAQ lists would take more than %.0f%% of a core", name, kXCPWorkShare * 100.0);
  undo();
  return Error(XCP_ERR_MEMORY_OVERFLOW);
}

// Sums over all lists, running or not, because NumberPids gives each ODT a number whether or not
// its list is running.
uint32_t OdtsInAll(const XCPConnection& xcp) {
  uint32_t odts = 0;
  for (const XCPDAQList& list : xcp.daqLists) odts += list.odtCount();
  return odts;
}

// Packet lengths depend on the entry sizes, the sample count and whether the PID is sent, which
// separate commands set in turn, so the fit is tested at the start and not while the list is being
// built. With a PID, one sample and two 4-byte entries, ODT 0 takes 1 + 4 + 8 = 13 bytes, the 4
// being the time stamp that only the first ODT carries.
bool FitsMaxDto(const XCPConnection& xcp, const XCPDAQList& list) {
  for (uint32_t o = 0; o < list.odtCount(); ++o) {
    if (xcp_packet_length(list, o) > xcp.maxDto) return false;
  }
  return true;
}

// PIDs run on from list to list: with 3 ODTs in list 0 and 2 in list 1 they are 0 to 2 and 3 to 4.
// The 8-bit counter cannot reach the reserved numbers, since AllocOdt caps the total at 252 and
// the highest PID is then 251 (0xFB).
void NumberPids(XCPConnection& xcp) {
  uint8_t pid = 0;
  for (XCPDAQList& list : xcp.daqLists) {
    for (XCPODT& odt : list.odts) odt.pid = pid++;
  }
}

// daqRunning, and the count and shortest fixed period of the running lists for the status bar.
void PublishRunning(Command& command) {
  // Everything is recounted from the running flags, so this has to be called after each change to
  // them; it keeps no count of its own that could drift.
  uint16_t running = 0;
  uint32_t shortest = 0;
  for (const XCPDAQList& list : command.xcp.daqLists) {
    if (!list.running) continue;
    ++running;
    const uint32_t period = xcp_event_period(command.xcp, list.eventChannel);
    // A period of 0 means the event has no fixed period: such a list is counted but does not take
    // part in the minimum. A shortest of 0 means none has been found yet, hence the separate test
    // for it.
    if (period > 0 && (shortest == 0 || period < shortest)) shortest = period;
  }
  command.xcp.daqRunning = running > 0 ? 1 : 0;
  command.daq->xcp_daq_count = running;
  // Microseconds to milliseconds: lists at 10000 and 100000 publish 10.0. The value is 0 when no
  // running list has a fixed period.
  command.daq->xcp_daq_period = float(shortest) / 1000.0f;
}

// A list to be selected or started needs a mode its master set: without one it has no event of
// the master's to send on (a refused SET_DAQ_LIST_MODE sets none), and the commands came out of
// their order.
XCPPacket CheckModeSet(const XCPDAQList& list, uint16_t number, const char* name) {
  if (list.modeSet) return {};
  LogEntry("%s: DAQ List %u has no mode set", name, unsigned(number));
  return Error(XCP_ERR_SEQUENCE);
}

// A list about to start: it needs its mode, its packets must fit MAX_DTO, and its buffers must
// be prepared.
XCPPacket StartList(Command& command, uint16_t number, const char* name) {
  // The list number must have been checked by the caller, as it is used as an index at once. This
  // function does not set the running flag; the callers do that after an empty return, so a
  // refused list never counts as started.
  XCPPacket refusal = CheckModeSet(command.xcp.daqLists[number], number, name);
  if (!refusal.empty()) return refusal;
  // Tested before the preparation, so that no buffers are built for a list that could not be sent
  // anyway.
  if (!FitsMaxDto(command.xcp, command.xcp.daqLists[number])) {
    LogEntry("XCP_START_STOP: DAQ List %u does not fit MAX_DTO %u", unsigned(number), unsigned(command.xcp.maxDto));
    return Error(XCP_ERR_DAQ_CONFIG);
  }
  // The preparation resolves each entry's address and sizes the packet buffers from the current
  // entries and sample count. Running it at every start is what makes earlier WRITE_DAQ and
  // packed-mode changes take effect.
  if (!xcp_prepare_daq_list(command.daq, number)) return Error(XCP_ERR_MEMORY_OVERFLOW);
  return {};
}

// The refusals of a command on list `number` when there are no lists or no such list.
XCPPacket CheckAllocatedList(const XCPConnection& xcp, uint16_t number, const char* name) {
  // Having no lists at all is a sequence error, because ALLOC_DAQ has to come first; a bad number
  // among existing lists is a range error that carries the limit.
  if (xcp.daqListCount() == 0) {
    LogEntry("%s: DAQ list count is zero", name);
    return Error(XCP_ERR_SEQUENCE);
  }
  if (number >= xcp.daqListCount()) {
    LogEntry("%s: DAQ list number out-of-range", name);
    return OutOfRange(xcp.daqListCount());
  }
  return {};
}

// The pointer is tested again on each use because it can go stale after SET_DAQ_PTR: WriteDaq
// moves it on without checking, and lists can be freed or cleared meanwhile. The three tests must
// stay in this order, since each one makes the index used by the next valid. The failure text is
// written only when the result is false.
bool PointerInRange(const XCPConnection& xcp, const char** failure) {
  if (xcp.daqPointerList >= xcp.daqListCount()) {
    *failure = "XCP_WRITE_DAQ: DAQ list excessive";
    return false;
  }
  const XCPDAQList& list = xcp.daqLists[xcp.daqPointerList];
  if (xcp.daqPointerOdt >= list.odtCount() || xcp.daqPointerOdt > kMaxOdtsPerList) {
    *failure = "XCP_WRITE_DAQ: ODT too high";
    return false;
  }
  if (xcp.daqPointerEntry >= list.odts[xcp.daqPointerOdt].entryCount) {
    *failure = "XCP_WRITE_DAQ: ODT entry out-of-range";
    return false;
  }
  return true;
}

// Cycle and unit of a crank-angle period of `period` microseconds, in the largest unit that
// keeps the cycle within one byte.
void CrankAngleCycle(uint32_t period, uint8_t* cycle, uint8_t* unit) {
  *cycle = 0;
  *unit = 0;
  // Unit code 3 stands for 1 microsecond and each further code for ten times more. A period of
  // 6667 fails 256 and 2560 but is below 25600, so the cycle is 66 and the unit 5, with the
  // remainder dropped. A period of 0, or one of 25600000 and more, leaves both at 0.
  uint32_t divisor = 1;
  for (uint8_t code = 3; code <= 8 && period > 0; ++code, divisor *= 10) {
    if (period < 256u * divisor) {
      *cycle = uint8_t(period / divisor);
      *unit = code;
      return;
    }
  }
}

}  // namespace

XCPPacket FreeDaq(Command& command) {
  LogEntry("XCP_FREE_DAQ");
  FreeAllLists(command);
  return {};
}

XCPPacket AllocDaq(Command& command) {
  XCPConnection& xcp = command.xcp;
  const uint16_t count = command.U16(2);
  // Lists are allocated once; a master that wants another number has to send FREE_DAQ first.
  if (xcp.daqListCount() > 0) {
    LogEntry("XCP_ALLOC_DAQ: Lists already allocated");
    return Error(XCP_ERR_SEQUENCE);
  }
  if (count == 0) {
    LogEntry("XCP_ALLOC_DAQ: List number zero");
    return Error(XCP_ERR_OUT_OF_RANGE);
  }
  LogEntry("XCP_ALLOC_DAQ: Request %u Dynamic DAQ Lists", unsigned(count));
  try {
    xcp.daqLists.resize(count);
  } catch (const std::bad_alloc&) {
    xcp_free_daq(&xcp);
    return Error(XCP_ERR_MEMORY_OVERFLOW);
  }
  // Freeing all the lists brings the count back to 0, so the master can try again with a smaller
  // number without meeting the sequence error above.
  return WithinBudget(xcp, "XCP_ALLOC_DAQ", [&] { xcp_free_daq(&xcp); });
}

XCPPacket AllocOdt(Command& command) {
  XCPConnection& xcp = command.xcp;
  const uint16_t number = command.U16(2);
  const uint8_t count = command.bytes[4];
  XCPPacket refusal = CheckAllocatedList(xcp, number, "XCP_ALLOC_ODT");
  if (!refusal.empty()) return refusal;
  XCPDAQList& list = xcp.daqLists[number];
  // One allocation per list: a second one would resize a table whose entries may already be
  // configured.
  if (list.odtCount() > 0) {
    LogEntry("XCP_ALLOC_ODT: ODT tables already configured");
    return Error(XCP_ERR_SEQUENCE);
  }
  if (count == 0 || count > kMaxOdtsPerList) {
    LogEntry(count == 0 ? "XCP_ALLOC_ODT: ODT count zero" : "XCP_ALLOC_ODT: ODT count excessive");
    return OutOfRange(255);
  }
  // The sum is made in 32 bits, so it cannot wrap. With 250 ODTs already allocated, 2 more are
  // accepted and 3 more refused. The list's own count is 0 here, so nothing is counted twice.
  if (OdtsInAll(xcp) + count > kMaxOdtsInAll) {
    LogEntry("XCP_ALLOC_ODT: %u ODTs in all would exceed %u", unsigned(OdtsInAll(xcp) + count), kMaxOdtsInAll);
    return Error(XCP_ERR_MEMORY_OVERFLOW);
  }
  try {
    list.odts.resize(count);
  } catch (const std::bad_alloc&) {
    std::vector<XCPODT>().swap(list.odts);
    return Error(XCP_ERR_MEMORY_OVERFLOW);
  }
  LogEntry("XCP_ALLOC_ODT: Request %u ODTs for DAQ List %u", unsigned(count), unsigned(number));
  // Swapping with an empty vector gives the storage back, which clear() would not have to do, and
  // returns the ODT count to 0 so that ALLOC_ODT can be repeated for this list.
  return WithinBudget(xcp, "XCP_ALLOC_ODT", [&] { std::vector<XCPODT>().swap(list.odts); });
}

namespace {

XCPPacket CheckOdtEntryAllocation(XCPConnection& xcp, uint16_t number, uint8_t odt) {
  XCPPacket refusal = CheckAllocatedList(xcp, number, "XCP_ALLOC_ODT_ENTRY");
  if (!refusal.empty()) return refusal;
  const XCPDAQList& list = xcp.daqLists[number];
  // The packet buffers of a running list were sized from its entry counts at the start, so the
  // counts must not change until it stops.
  if (list.running) return Error(XCP_ERR_DAQ_ACTIVE);
  if (list.odtCount() == 0) {
    LogEntry("XCP_ALLOC_ODT_ENTRY: No ODT tables");
    return Error(XCP_ERR_SEQUENCE);
  }
  if (odt >= list.odtCount() || odt > kMaxOdtsPerList) {
    LogEntry("XCP_ALLOC_ODT_ENTRY: ODT number out-of-range");
    return OutOfRange(list.odtCount());
  }
  // A count above 0 marks the ODT as allocated. The undo in AllocOdtEntry relies on this test: it
  // can restore 0 because nothing else can have been there.
  if (list.odts[odt].entryCount > 0) {
    LogEntry("XCP_ALLOC_ODT_ENTRY: Already entries in ODT table");
    return Error(XCP_ERR_SEQUENCE);
  }
  return {};
}

}  // namespace

XCPPacket AllocOdtEntry(Command& command) {
  const uint16_t number = command.U16(2);
  const uint8_t odt = command.bytes[4], count = command.bytes[5];
  XCPPacket reply = CheckOdtEntryAllocation(command.xcp, number, odt);
  if (reply.empty()) {
    // The reference stays valid up to the undo because nothing in between resizes the list or ODT
    // vectors.
    uint8_t& entries = command.xcp.daqLists[number].odts[odt].entryCount;
    entries = count;
    reply = WithinBudget(command.xcp, "XCP_ALLOC_ODT_ENTRY", [&] { entries = 0; });
  }
  // Logged for refused requests as well, so the reply and not this line tells whether the entries
  // were granted.
  LogEntry("XCP_ALLOC_ODT_ENTRY: Request %u ODT entries in DAQ List %u ODT %u", unsigned(count), unsigned(number),
           unsigned(odt));
  return reply;
}

XCPPacket SetDaqPtr(Command& command) {
  XCPConnection& xcp = command.xcp;
  const uint16_t number = command.U16(2);
  const uint8_t odt = command.bytes[4], entry = command.bytes[5];
  // Cleared before any check, so a refused SET_DAQ_PTR leaves no pointer at all. A following
  // WRITE_DAQ then gets a sequence error instead of landing at the position of an earlier command.
  xcp.daqPointerSet = 0;
  if (number >= xcp.daqListCount()) {
    LogEntry("XCP_SET_DAQ_PTR: SET_DAQ_PTR DAQ list number out-of-range");
    return OutOfRange(xcp.daqListCount());
  }
  const XCPDAQList& list = xcp.daqLists[number];
  if (odt >= list.odtCount() || odt > kMaxOdtsPerList) {
    LogEntry("XCP_SET_DAQ_PTR: SET_DAQ_PTR ODT number out-of-range");
    return OutOfRange(list.odtCount());
  }
  if (entry >= list.odts[odt].entryCount) {
    LogEntry("XCP_SET_DAQ_PTR: SET_DAQ_PTR ODT entry number out-of-range");
    return OutOfRange(list.odts[odt].entryCount);
  }
  // The three parts are stored together once all of them have passed, and the flag last, so a set
  // pointer named an existing entry at the moment it was set.
  xcp.daqPointerList = number;
  xcp.daqPointerOdt = odt;
  xcp.daqPointerEntry = entry;
  xcp.daqPointerSet = 1;
  LogEntry("XCP_SET_DAQ_PTR: Set DAQ pointer to List %u ODT %u ODT Entry %u", unsigned(number), unsigned(odt),
           unsigned(entry));
  return {};
}

namespace {

XCPPacket RefuseOutOfRange(const char* text) {
  LogEntry("%s", text);
  return Error(XCP_ERR_OUT_OF_RANGE);
}

// Tests 1 to 7 of WRITE_DAQ and the refusals of a running list, of an entry reaching past its
// 32-bit value and of an address the slave does not publish.
XCPPacket CheckWrite(Command& command) {
  const XCPConnection& xcp = command.xcp;
  const uint8_t bit_offset = command.bytes[1], size = command.bytes[2], extension = command.bytes[3];
  const uint32_t address = command.U32(4);
  const char* failure = nullptr;
  // The order of the tests decides which error a master sees when several apply, and
  // PointerInRange has to come before the running test, which indexes the list through the
  // pointer.
  if (!xcp.daqPointerSet) {
    LogEntry("XCP_WRITE_DAQ: DAQ pointer not set");
    return Error(XCP_ERR_SEQUENCE);
  }
  if (bit_offset != 0xFF) return RefuseOutOfRange("XCP_WRITE_DAQ: Bit offset not 0xFF");
  if (extension != 0) return RefuseOutOfRange("XCP_WRITE_DAQ: Address extension not zero");
  if (!PointerInRange(xcp, &failure)) return RefuseOutOfRange(failure);
  // Addresses are resolved and buffers sized when a list starts, so new entries written into a
  // running list would no longer match what was prepared for it.
  if (xcp.daqLists[xcp.daqPointerList].running) return Error(XCP_ERR_DAQ_ACTIVE);
  if (size < 1 || size > 4) return RefuseOutOfRange("XCP_WRITE_DAQ: Entry size not 1, 2, 3 or 4 bytes");
  // The low two address bits are the byte offset in the 32-bit value. Offset 2 with size 2 gives 4
  // and passes; offset 2 with size 3 gives 5 and is refused.
  if ((address & 3u) + size > 4) return RefuseOutOfRange("XCP_WRITE_DAQ: Entry reaches past its 32-bit value");
  // An address the A2L does not publish names no memory the master may read.
  if (!xcp_validate_address(command.daq, address)) {
    LogEntry("XCP_WRITE_DAQ: Address not published");
    return Error(XCP_ERR_ACCESS_DENIED);
  }
  return {};
}

}  // namespace

XCPPacket WriteDaq(Command& command) {
  XCPPacket refusal = CheckWrite(command);
  if (!refusal.empty()) return refusal;
  XCPConnection& xcp = command.xcp;
  XCPODT& odt = xcp.daqLists[xcp.daqPointerList].odts[xcp.daqPointerOdt];
  const uint32_t address = command.U32(4);
  // The address is stored with its two offset bits; xcp_prepare_daq_list masks them off when it
  // resolves the value. Nothing is resolved here, so the entry has its effect at the next start of
  // the list.
  odt.entryAddress[xcp.daqPointerEntry] = address;
  odt.entrySize[xcp.daqPointerEntry] = command.bytes[2];
  LogEntry("XCP_WRITE_DAQ: Set DAQ Config: Bit %u Size %u Address %08X", unsigned(command.bytes[1]),
           unsigned(command.bytes[2]), address);
  // Lets a master fill a list with successive WRITE_DAQ commands after a single SET_DAQ_PTR. In an
  // ODT of 3 entries, the write to entry 2 moves on to entry 0 of the next ODT. The pointer does
  // not go on to the next list: after the last ODT it lies past the end, and PointerInRange
  // refuses the next write.
  if (++xcp.daqPointerEntry >= odt.entryCount) {
    xcp.daqPointerEntry = 0;
    ++xcp.daqPointerOdt;
  }
  return {};
}

XCPPacket SetDaqListMode(Command& command) {
  XCPConnection& xcp = command.xcp;
  const uint8_t mode = command.bytes[1], prescaler = command.bytes[6], priority = command.bytes[7];
  const uint16_t number = command.U16(2), event = command.U16(4);
  if (mode & kStimBit) {
    LogEntry("XCP_SET_DAQ_LIST_MODE: Can't set DAQ List Mode to STIM");
    return Error(XCP_ERR_MODE_NOT_VALID);
  }
  if (!(mode & kTimestampBit)) {
    LogEntry("XCP_SET_DAQ_LIST_MODE: Can't disable timestamps");
    return Error(XCP_ERR_CMD_SYNTAX);
  }
  if (number >= xcp.daqListCount()) {
    LogEntry("XCP_SET_DAQ_LIST_MODE: daq list number out-of-range");
    return OutOfRange(xcp.daqListCount());
  }
  // Valid events are 0 to maxEventChannel - 1, the same bound that GetDaqEventInfo applies.
  if (event >= xcp.maxEventChannel) {
    LogEntry("XCP_SET_DAQ_LIST_MODE: event out-of-range");
    return OutOfRange(xcp.maxEventChannel);
  }
  LogEntry("XCP_SET_DAQ_LIST_MODE: daq list %u prescaler %u priority %u event channel %u mode %u", unsigned(number),
           unsigned(prescaler), unsigned(priority), unsigned(event), unsigned(mode));
  // DAQ_PROPERTIES (and the A2L) offer no prescaler: a list runs at its event's every firing,
  // and a master that asks for fewer is told so rather than sent more than it asked for.
  if (prescaler != 1) {
    LogEntry("XCP_SET_DAQ_LIST_MODE: prescaler %u not supported, only 1", unsigned(prescaler));
    return Error(XCP_ERR_OUT_OF_RANGE);
  }
  XCPDAQList& list = xcp.daqLists[number];
  const uint16_t previous = list.eventChannel;
  // The event goes in ahead of the other fields because the budget check reads the list as
  // changed. Priority, PID mode and modeSet follow only after it passes, so a refusal leaves the
  // earlier mode whole, including whether one was set.
  list.eventChannel = event;
  XCPPacket refusal = WithinBudget(xcp, "XCP_SET_DAQ_LIST_MODE", [&] { list.eventChannel = previous; });
  if (!refusal.empty()) return refusal;
  list.priority = priority;
  // This is the flag CheckModeSet asks for; until it is set the list can be neither selected nor
  // started.
  list.modeSet = 1;
  list.pidOff = (mode & kPidOffBit) ? 1 : 0;
  if (list.pidOff) LogEntry("XCP_SET_DAQ_LIST_MODE: DTO PID disabled");
  return {};
}

XCPPacket GetDaqListMode(Command& command) {
  const uint16_t number = command.U16(2);
  if (number >= command.xcp.daqListCount()) return OutOfRange(command.xcp.daqListCount());
  const XCPDAQList& list = command.xcp.daqLists[number];
  // The time stamp bit is constant because SetDaqListMode refuses to turn time stamps off. A
  // running list that sends its PID reads 0x50; a selected, stopped one without PID reads 0x31.
  const uint8_t mode =
      uint8_t(kTimestampBit | (list.selected ? 0x01 : 0) | (list.pidOff ? kPidOffBit : 0) | (list.running ? 0x40 : 0));
  // The event number goes out low byte first. The 0x01 before the priority is the prescaler,
  // constant because SetDaqListMode accepts no other.
  return {kXCPResponse, mode,         0x00, 0x00, uint8_t(list.eventChannel), uint8_t(list.eventChannel >> 8),
          0x01,         list.priority};
}

XCPPacket StartStopDaqList(Command& command) {
  XCPConnection& xcp = command.xcp;
  const uint8_t mode = command.bytes[1];
  const uint16_t number = command.U16(2);
  if (number >= xcp.daqListCount()) {
    LogEntry("XCP_START_STOP_DAQ_LIST: DAQ list number out-of-range");
    return OutOfRange(xcp.daqListCount());
  }
  XCPDAQList& list = xcp.daqLists[number];
  if (mode == 0) {
    // Stopping also drops a pending selection, so a later START_STOP_SYNCH does not start the list
    // again by surprise.
    list.running = list.selected = 0;
    LogEntry("XCP_START_STOP_DAQ_LIST: Stop DAQ List %u", unsigned(number));
  } else if (mode == 1) {
    XCPPacket refusal = StartList(command, number, "XCP_START_STOP_DAQ_LIST");
    if (!refusal.empty()) return refusal;
    // Set only after StartList has passed, when the values are resolved and the buffers exist.
    list.running = 1;
    list.selected = 0;
    LogEntry("XCP_START_STOP_DAQ_LIST: Start DAQ List %u", unsigned(number));
  } else if (mode == 2) {
    XCPPacket refusal = CheckModeSet(list, number, "XCP_START_STOP_DAQ_LIST");
    if (!refusal.empty()) return refusal;
    // Selecting checks the mode but prepares nothing; the fit and the buffers are dealt with in
    // StartSelected, as the entries may still change until then.
    list.selected = 1;
    LogEntry("XCP_START_STOP_DAQ_LIST: Select DAQ List %u", unsigned(number));
  } else {
    LogEntry("XCP_START_STOP_DAQ_LIST: Unknown request for DAQ List %u", unsigned(number));
  }
  // Must come before first_pid is read, since ODTs allocated since the last numbering have not
  // been given their PIDs yet.
  NumberPids(xcp);
  PublishRunning(command);
  const uint8_t first_pid = list.odtCount() > 0 ? list.odts[0].pid : 0;
  LogEntry("XCP_START_STOP_DAQ_LIST: Daq List %u FIRST_PID=%u", unsigned(number), unsigned(first_pid));
  return {kXCPResponse, first_pid};
}

namespace {

// Mode 1 of START_STOP_SYNCH: every selected list is checked and prepared before any starts.
XCPPacket StartSelected(Command& command) {
  XCPConnection& xcp = command.xcp;
  LogEntry("XCP_START_STOP_SYNCH: Start All Selected Sync DAQ");
  // Two passes make the start all or nothing: when one list is refused, the function returns
  // before any flag changes, and the selections stay for the master to correct the list and repeat
  // the command.
  for (uint16_t number = 0; number < xcp.daqListCount(); ++number) {
    if (!xcp.daqLists[number].selected) continue;
    XCPPacket refusal = StartList(command, number, "XCP_START_STOP_SYNCH");
    if (!refusal.empty()) return refusal;
  }
  for (XCPDAQList& list : xcp.daqLists) {
    if (!list.selected) continue;
    list.running = 1;
    list.selected = 0;
  }
  NumberPids(xcp);
  return {};
}

}  // namespace

XCPPacket StartStopSynch(Command& command) {
  XCPConnection& xcp = command.xcp;
  XCPPacket reply;
  switch (command.bytes[1]) {
    case 0:
      LogEntry("XCP_START_STOP_SYNCH: Stop All Sync DAQ");
      for (XCPDAQList& list : xcp.daqLists) list.running = list.selected = 0;
      break;
    case 1: reply = StartSelected(command); break;
    case 2:
      LogEntry("XCP_START_STOP_SYNCH: Stop All Selected Sync DAQ");
      for (XCPDAQList& list : xcp.daqLists) {
        // Lists that run without being selected carry on.
        if (list.selected) list.running = list.selected = 0;
      }
      break;
    case 3: break;
    default: LogEntry("XCP_START_STOP_SYNCH: Unknown request for Sync DAQ"); break;
  }
  // Also reached after a refused start; as the figures are recounted from the flags, they then
  // come out unchanged.
  PublishRunning(command);
  return reply;
}

XCPPacket ClearDaqList(Command& command) {
  const uint16_t number = command.U16(2);
  if (number >= command.xcp.daqListCount()) {
    LogEntry("XCP_CLEAR_DAQ_LIST: DAQ list number out-of-range");
    return OutOfRange(command.xcp.daqListCount());
  }
  if (command.xcp.daqLists[number].running) return Error(XCP_ERR_DAQ_ACTIVE);
  // The list is replaced by a default one: ODTs, entries, event, mode and sample count all go,
  // while the list keeps its number. The master has to allocate ODTs and set the mode again before
  // starting it.
  xcp_clear_daq_list(&command.xcp.daqLists[number]);
  LogEntry("XCP_CLEAR_DAQ_LIST: Request to clear daq list %u", unsigned(number));
  return {};
}

XCPPacket ReadDaq(Command& command) {
  const XCPConnection& xcp = command.xcp;
  const char* failure = nullptr;
  if (!xcp.daqPointerSet || !PointerInRange(xcp, &failure)) return Error(XCP_ERR_CMD_SYNTAX);
  const XCPODT& odt = xcp.daqLists[xcp.daqPointerList].odts[xcp.daqPointerOdt];
  // The 0xFF is the bit offset, the one value CheckWrite accepts, so a read returns what was
  // written. The address follows in bytes 4 to 7, low byte first.
  XCPPacket reply{kXCPResponse, 0xFF, odt.entrySize[xcp.daqPointerEntry], 0x00, 0, 0, 0, 0};
  kordal::PutU32LE(&reply[4], odt.entryAddress[xcp.daqPointerEntry]);
  LogEntry("XCP_READ_DAQ");
  return reply;
}

XCPPacket GetDaqClock(Command&) {
  XCPPacket reply{kXCPResponse, 0x00, 0x00, 0x00, 0, 0, 0, 0};
  // A 32-bit count of microseconds wraps after about 71.6 minutes, so differences between two
  // readings have to be taken modulo 2^32.
  kordal::PutU32LE(&reply[4], get_microseconds());
  return reply;
}

XCPPacket GetDaqProcessorInfo(Command& command) {
  const XCPConnection& xcp = command.xcp;
  LogEntry("XCP_GET_DAQ_PROCESSOR_INFO: Max DAQ: %u Max Event: %u", unsigned(xcp.maxDaq),
           unsigned(xcp.maxEventChannel));
  return {kXCPResponse,
          kDaqProperties,
          uint8_t(xcp.maxDaq),
          uint8_t(xcp.maxDaq >> 8),
          uint8_t(xcp.maxEventChannel),
          uint8_t(xcp.maxEventChannel >> 8),
          0x00,
          0x20};
}

XCPPacket GetDaqResolutionInfo(Command&) {
  LogEntry("XCP_GET_DAQ_RESOLUTION_INFO");
  return {kXCPResponse, 0x01, 0x08, 0x01, 0x08, 0x3C, 0x01, 0x00};
}

XCPPacket GetDaqListInfo(Command& command) {
  const XCPConnection& xcp = command.xcp;
  const uint16_t number = command.U16(2);
  if (number >= xcp.daqListCount()) {
    LogEntry("XCP_GET_DAQ_LIST_INFO channel %u out-of-range", unsigned(number));
    return OutOfRange(xcp.daqListCount());
  }
  const XCPDAQList& list = xcp.daqLists[number];
  // The answer depends on the list's present event, so it can change after SET_DAQ_LIST_MODE.
  // Masters on a protocol before 1.4 are not offered packing.
  const bool packed = list.eventChannel == xcp.crankAngleEvent && xcp.protocolVersion >= kXCPVersion14;
  LogEntry("XCP_GET_DAQ_LIST_INFO channel %u", unsigned(number));
  return {kXCPResponse, uint8_t(packed ? 0x14 : 0x04), list.odtCount(), 0xFF, 0x00, 0x00};
}

XCPPacket GetDaqEventInfo(Command& command) {
  const XCPConnection& xcp = command.xcp;
  const uint16_t event = command.U16(2);
  if (event >= xcp.maxEventChannel) {
    LogEntry("XCP_GET_DAQ_EVENT_INFO channel %u out-of-range", unsigned(event));
    return OutOfRange(xcp.maxEventChannel);
  }
  uint8_t properties = 0x04, cycle = 0, unit = 0;
  if (event == xcp.crankAngleEvent) {
    // For an earlier protocol version the crank-angle event keeps the plain properties and a cycle
    // and unit of 0, like an event without a fixed period.
    if (xcp.protocolVersion >= kXCPVersion14) {
      properties = 0xD4;
      CrankAngleCycle(xcp.crankAnglePeriod, &cycle, &unit);
    }
  } else if (const uint32_t period = xcp_event_period(xcp, event); period > 0) {
    // Microseconds to milliseconds, so a period of 10000 is reported as cycle 10 in unit 6.
    cycle = uint8_t(period / 1000);
    unit = 6;  // 1 ms
  }
  LogEntry("XCP_GET_DAQ_EVENT_INFO channel %u", unsigned(event));
  return {kXCPResponse, properties, 0xFF, 0x00, cycle, unit, 0xFF};
}

XCPPacket SetDaqPackedMode(Command& command) {
  const uint8_t mode = command.length >= 5 ? command.bytes[4] : 0;
  // Mode 0 needs no more than the mode byte, while modes 1 and 2 also need the sample count in
  // bytes 6 and 7. Any other mode passes this test and is refused below as not valid.
  if (command.length < 5 || (command.length < 8 && (mode == 1 || mode == 2))) {
    LogEntry("XCP_LEVEL1_CMD: XCP_SET_DAQ_PACKED_MODE: Not enough parameters");
    return Error(XCP_ERR_OUT_OF_RANGE);
  }
  XCPPacket refusal = CheckAllocatedList(command.xcp, command.U16(2), "XCP_SET_DAQ_PACKED_MODE");
  if (!refusal.empty()) return refusal;
  const uint16_t number = command.U16(2);
  XCPDAQList& list = command.xcp.daqLists[number];
  if (list.running) return Error(XCP_ERR_DAQ_ACTIVE);
  // Unpacked means one sample, not 0: packet lengths are entry sizes times this count, and a 0
  // would leave the packets without data.
  uint16_t samples = 1;
  if (mode != 0) {
    if (mode != 1 && mode != 2) {
      LogEntry("XCP_SET_DAQ_PACKED_MODE: Packing mode not supported");
      return Error(XCP_ERR_MODE_NOT_VALID);
    }
    samples = command.U16(6);
    if (samples < 2) {
      LogEntry("XCP_SET_DAQ_PACKED_MODE: Sample count must be 2 or greater");
      return Error(XCP_ERR_MODE_NOT_VALID);
    }
  }
  // More samples a DTO mean more values a firing; unpacked, a list on the crank-angle event
  // sends its DTOs at every sample.
  const uint16_t previous = list.sampleCount;
  // Changed before the check, as the budget is computed from the list itself; the two mode fields
  // wait until it has passed. MAX_DTO is not tested here: 10 samples of a 4-byte entry need 40
  // bytes of data, and a list too long for a packet is refused when it starts.
  list.sampleCount = samples;
  refusal = WithinBudget(command.xcp, "XCP_SET_DAQ_PACKED_MODE", [&] { list.sampleCount = previous; });
  if (!refusal.empty()) return refusal;
  list.packedMode = mode;
  // Byte 5 is read only for a packed mode, where the length check has ensured it is present; a
  // request for mode 0 may end at byte 4.
  list.packedTimestampMode = mode == 0 ? 0 : command.bytes[5] & 0x01;
  if (mode != 0)
    LogEntry("XCP_LEVEL1_CMD: XCP_SET_PACKED_MODE successful for DAQ List %u with %u samples", unsigned(number),
             unsigned(samples));
  return {};
}

XCPPacket GetDaqPackedMode(Command& command) {
  if (command.length < 4) {
    LogEntry("XCP_GET_DAQ_PACKED_MODE: Not enough parameters");
    return Error(XCP_ERR_OUT_OF_RANGE);
  }
  XCPPacket refusal = CheckAllocatedList(command.xcp, command.U16(2), "XCP_GET_DAQ_PACKED_MODE");
  if (!refusal.empty()) return refusal;
  const uint16_t number = command.U16(2);
  const XCPDAQList& list = command.xcp.daqLists[number];
  LogEntry("XCP_GET_DAQ_PACKED_MODE: Successful for DAQ List %u", unsigned(number));
  // An unpacked list gets the short reply of three bytes, without time stamp mode or sample count.
  if (list.packedMode == 0) return {kXCPResponse, 0x00, 0x00};
  return {kXCPResponse,
          0x00,
          list.packedMode,
          list.packedTimestampMode,
          uint8_t(list.sampleCount),
          uint8_t(list.sampleCount >> 8)};
}

}  // namespace kordal::comms::xcp
