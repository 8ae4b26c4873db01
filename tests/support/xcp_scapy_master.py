#!/usr/bin/python3
"""An XCP master on loopback UDP made of scapy's XCP layer (byte order 0, little-endian).

Arguments: "probe" alone only says whether scapy is there. Otherwise a scenario, the slave's
UDP port and the address of one 4-byte value (hex), printing one line per step:
  run      connects, asks for the status and the DAQ processor's description, sets up one DAQ
           list of that value on event 0, starts it with START_STOP_SYNCH, collects three DAQ
           packets, reads the A2L identification (GET_ID, then UPLOAD) and disconnects;
  refused  sends CONNECT and reports whether any answer came within 2 s;
  idle     connects, then sends nothing until the slave's event packet comes, and tries a
           command in that session and then a new CONNECT;
  budget   asks for DAQ lists on the crank-angle event (event 5) beyond what the slave lets
           through, and for what it does;
  listen   starts a DAQ list of that value on event 0 and then only listens to it for 5 s,
           sending no command, before it asks for the status;
  busy     sends CONNECT as a second master while another holds the slot and reports the
           answer's length and what scapy reads in it.
"measure" is the measurement tool's session on TCP or UDP: "measure <port> tcp|udp <a2l file>
<names...>" takes the addresses of the named MEASUREMENTs from the A2L file, builds one DAQ list
of them on every event the slave has (FREE_DAQ, ALLOC_DAQ, ALLOC_ODT, ALLOC_ODT_ENTRY,
SET_DAQ_PTR, WRITE_DAQ, SET_DAQ_LIST_MODE, START_STOP_DAQ_LIST to select, START_STOP_SYNCH),
prints "listening" and then only listens, sending nothing, until its standard input ends; it
reads what has arrived by then, prints for each event "event <e> <packets>:" and the values each
packet carried (4-byte floats, nine digits, comma-separated), one group a packet, a packet that
repeats the one before left out, each group followed by "@<first>-<last>": the places of its
first and last packet in what the slave sent, by the counter (CTR) of the XCP-on-Ethernet header
counted on past its wrap; then "lost:" and the places of the packets that never came, as
"first-last" runs (on UDP a datagram the network lost, on TCP one the slave dropped); and
disconnects.
Exit status 77 when scapy is missing, 1 on an unexpected refusal or a silent slave.
"""
import re
import select
import socket
import struct
import sys
import time

try:
    from scapy.config import conf
    conf.contribs['XCP'] = {'Address_Granularity_Byte': 1, 'byte_order': 0, 'allow_byte_order_change': False,
                            'allow_ag_change': False, 'MAX_CTO': 32, 'MAX_DTO': 1468, 'add_padding_for_can': False,
                            'timestamp_size': 0, 'Identification_Field_Type_0': 1, 'Identification_Field_Type_1': 0,
                            'Identification_Field_Type_2': 0, 'Identification_Field_Type_3': 0}
    from scapy.contrib.automotive.xcp import cto_commands_master as cmd
    from scapy.contrib.automotive.xcp.cto_commands_slave import (ConnectPositiveResponse,
                                                                 DAQProcessorInfoPositiveResponse,
                                                                 NegativeResponse, StatusPositiveResponse)
    from scapy.contrib.automotive.xcp.xcp import CTORequest, CTOResponse
except ImportError:
    print("scapy is not installed")
    sys.exit(77)

if sys.argv[1] == "probe":
    sys.exit(0)


class Link:
    """XCP on Ethernet over TCP or UDP: each packet behind LEN and CTR, little-endian."""

    def __init__(self, transport, port):
        self.udp = transport == "udp"
        self.port = port
        self.counter = 0
        self.pending = b""
        self.sequence = None  # the slave's counter (CTR) of the last packet, counted on past its wrap
        self.lost = set()  # the counters of packets that never came
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM if self.udp else socket.SOCK_STREAM)
        # Room for what the slave sends while this process waits for a core (the system may give
        # less); a datagram the buffer has no room for is lost on the way.
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self.sock.settimeout(20)
        if not self.udp:
            self.sock.connect(("127.0.0.1", port))

    def send(self, command):
        cto = bytes(CTORequest() / command)
        frame = struct.pack('<HH', len(cto), self.counter) + cto
        self.counter += 1
        if self.udp:
            self.sock.sendto(frame, ("127.0.0.1", self.port))
        else:
            self.sock.sendall(frame)

    def count(self, counter):
        """The packet's place in what the slave sent, by its 16-bit CTR; a jump leaves the
        counters between as lost, a packet that comes late takes its counter back."""
        if self.sequence is None:
            self.sequence = counter
            return counter
        step = (counter - self.sequence) & 0xFFFF
        if step >= 0x8000:
            late = self.sequence - (0x10000 - step)
            self.lost.discard(late)
            return late
        self.lost.update(range(self.sequence + 1, self.sequence + step))
        self.sequence += step
        return self.sequence

    def packets(self):
        """The packets of the next datagram or stream read, each with its place (count)."""
        data = self.sock.recv(65536)
        if not data:
            raise socket.timeout("the slave closed the connection")
        if self.udp:
            self.pending = b""
        self.pending += data
        found = []
        while len(self.pending) >= 4:
            length, counter = struct.unpack('<HH', self.pending[:4])
            if len(self.pending) < 4 + length:
                break
            found.append((self.count(counter), self.pending[4:4 + length]))
            self.pending = self.pending[4 + length:]
        return found

    def lost_ranges(self):
        """The lost counters as "first-last" runs."""
        runs = []
        for counter in sorted(self.lost):
            if runs and runs[-1][1] + 1 == counter:
                runs[-1][1] = counter
            else:
                runs.append([counter, counter])
        return " ".join("%d-%d" % (first, last) for first, last in runs)

    def ask(self, command, on_dto=None):
        """The positive reply to a command; DAQ packets meanwhile go to `on_dto`; a refusal
        ends the run."""
        self.send(command)
        while True:
            for place, packet in self.packets():
                if packet[0] in (0xFE, 0xFF):
                    if packet[0] != 0xFF:
                        print("refused %s: %s" % (command.name, packet.hex()))
                        sys.exit(1)
                    return packet
                if packet[0] < 0xFC and on_dto:
                    on_dto(place, packet)


def a2l_addresses(path):
    text = open(path, encoding="latin-1").read()
    found = re.findall(r'/begin MEASUREMENT (\S+) .*?ECU_ADDRESS 0x([0-9A-Fa-f]+)', text, re.S)
    return {name: int(address, 16) for name, address in found}


def start_lists(link, addresses, names, events):
    """One list of `names` on each event, selected and started together; the PID of each list."""
    link.ask(cmd.FreeDaq())
    link.ask(cmd.AllocDaq(daq_count=events))
    for number in range(events):
        link.ask(cmd.AllocOdt(daq_list_num=number, odt_count=1))
    for number in range(events):
        link.ask(cmd.AllocOdtEntry(daq_list_num=number, odt_num=0, odt_entries_count=len(names)))
    for number in range(events):
        link.ask(cmd.SetDaqPtr(daq_list_num=number, odt_num=0, odt_entry_num=0))
        for name in names:
            link.ask(cmd.WriteDaq(bit_offset=0xFF, size_of_daq_element=4, address_extension=0,
                                  address=addresses[name]))
        link.ask(cmd.SetDaqListMode(mode=0x10, daq_list_num=number, event_channel_num=number,
                                    transmission_rate_prescaler=1, daq_list_prio=0))
    pids = {}
    for number in range(events):
        pids[link.ask(cmd.StartStopDaqList(mode=2, daq_list_number=number))[1]] = number
    link.ask(cmd.StartStopSynch(mode=1))
    return pids


def measure(port, transport, a2l, names):
    addresses = a2l_addresses(a2l)
    missing = [name for name in names if name not in addresses]
    if missing:
        print("not in the A2L file: %s" % missing)
        sys.exit(1)
    link = Link(transport, port)
    link.ask(cmd.Connect(connection_mode=0))
    events = DAQProcessorInfoPositiveResponse(link.ask(cmd.GetDaqProcessorInfo())[1:]).max_event_channel
    values = {event: [] for event in range(events)}  # [values, first place, last place] a group
    counts = {event: 0 for event in range(events)}
    pids = {}

    def on_dto(place, packet):
        event = pids.get(packet[0])
        if event is None or len(packet) < 5 + 4 * len(names):
            return
        counts[event] += 1
        carried = struct.unpack('<%df' % len(names), packet[5:5 + 4 * len(names)])
        if values[event] and values[event][-1][0] == carried:
            values[event][-1][2] = place
        else:
            values[event].append([carried, place, place])

    def read_arrived():
        """Every packet the socket holds, none waited for."""
        try:
            while True:
                for place, packet in link.packets():
                    if packet[0] < 0xFC:
                        on_dto(place, packet)
        except BlockingIOError:
            pass

    pids = start_lists(link, addresses, names, events)
    print("listening", flush=True)
    link.sock.setblocking(False)
    while True:
        ready, _, _ = select.select([link.sock, sys.stdin], [], [], 20)
        if not ready:
            print("the slave fell silent")
            sys.exit(1)
        if link.sock in ready:
            read_arrived()
        if sys.stdin in ready and not sys.stdin.buffer.read1(4096):
            read_arrived()
            break
    link.sock.settimeout(20)
    for event in range(events):
        groups = " ".join(",".join("%.9g" % v for v in carried) + "@%d-%d" % (first, last)
                          for carried, first, last in values[event])
        print("event %d %d: %s" % (event, counts[event], groups))
    print("lost: %s" % link.lost_ranges())
    link.ask(cmd.Disconnect(), on_dto)
    print("disconnected")


if sys.argv[1] == "measure":
    try:
        measure(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:])
    except socket.timeout as failure:
        print("the slave fell silent: %s" % failure)
        sys.exit(1)
    sys.exit(0)
SCENARIO = sys.argv[1]
PORT = int(sys.argv[2])
ADDRESS = int(sys.argv[3], 16)
CRANK_ANGLE_EVENT = 5
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.settimeout(20)
counter = 0


def send(command):
    """One CTO in the XCP-on-Ethernet frame: LEN and CTR little-endian."""
    global counter
    cto = bytes(CTORequest() / command)
    sock.sendto(struct.pack('<HH', len(cto), counter) + cto, ('127.0.0.1', PORT))
    counter += 1


def receive():
    data = sock.recv(2048)
    length, _ = struct.unpack('<HH', data[:4])
    return data[4:4 + length]


def answer(command):
    """Sends a command and returns the reply or error packet (DAQ packets, PID below 0xFC, and
    events are skipped)."""
    send(command)
    while True:
        reply = receive()
        if reply[0] in (0xFE, 0xFF):
            return reply


def ask(command):
    """The positive reply to a command; a refusal ends the run."""
    reply = answer(command)
    if reply[0] != 0xFF:
        print("refused %s: %s" % (command.name, reply.hex()))
        sys.exit(1)
    return reply


def silent(command, seconds):
    """Whether the slave sends no reply to a command within `seconds`."""
    sock.settimeout(seconds)
    try:
        answer(command)
        return False
    except socket.timeout:
        return True
    finally:
        sock.settimeout(20)


def identification(kind):
    """GET_ID, and when the text is not in the reply, UPLOAD in pieces of at most MAX_CTO - 1."""
    reply = ask(cmd.GetId(identification_type=kind))
    length = struct.unpack('<I', reply[4:8])[0]
    if reply[1] & 1:
        return len(reply), reply[8:8 + length]
    text = b""
    while len(text) < length:
        piece = ask(cmd.Upload(nr_of_data_elements=min(31, length - len(text))))
        text += piece[1:]
    return len(reply), text


def daq_list_of_one_entry():
    """The commands that set up DAQ list 0: one ODT of one 4-byte entry at ADDRESS, on event 0."""
    return [cmd.AllocDaq(daq_count=1), cmd.AllocOdt(daq_list_num=0, odt_count=1),
            cmd.AllocOdtEntry(daq_list_num=0, odt_num=0, odt_entries_count=1),
            cmd.SetDaqPtr(daq_list_num=0, odt_num=0, odt_entry_num=0),
            cmd.WriteDaq(bit_offset=0xFF, size_of_daq_element=4, address_extension=0, address=ADDRESS),
            cmd.SetDaqListMode(mode=0x10, daq_list_num=0, event_channel_num=0, transmission_rate_prescaler=1,
                               daq_list_prio=0)]


def run():
    connect = ConnectPositiveResponse(ask(cmd.Connect(connection_mode=0))[1:])
    print("connect max_cto=%d max_dto=%d byte_order=%d" % (connect.max_cto, connect.max_dto_le,
                                                           int(connect.comm_mode_basic) & 1))
    status = StatusPositiveResponse(ask(cmd.GetStatus())[1:])
    print("status session=%d" % int(status.current_session_status))
    info = DAQProcessorInfoPositiveResponse(ask(cmd.GetDaqProcessorInfo())[1:])
    print("processor max_event_channel=%d" % info.max_event_channel)
    for command in daq_list_of_one_entry() + [cmd.StartStopDaqList(mode=2, daq_list_number=0),
                                              cmd.StartStopSynch(mode=1)]:
        ask(command)
    print("daq list started")
    packets = []
    while len(packets) < 3:
        packet = receive()
        if packet[0] < 0xFC:
            packets.append(packet)
    print("daq packets pid=%s length=%s" % (sorted({p[0] for p in packets}), sorted({len(p) for p in packets})))
    size, text = identification(4)
    print("identification reply=%d text=%s" % (size, text.split(b"\n")[0].decode()))
    ask(cmd.Disconnect())
    print("disconnected")


def refused():
    print("connect answered" if not silent(cmd.Connect(connection_mode=0), 2) else "connect not answered")


def idle():
    ask(cmd.Connect(connection_mode=0))
    print("connected", flush=True)
    while True:
        packet = receive()
        if packet[0] == 0xFD:
            break
    print("event 0x%02x" % packet[1])
    print("status answered" if not silent(cmd.GetStatus(), 1) else "status not answered")
    ask(cmd.Connect(connection_mode=0))
    print("connected again")
    ask(cmd.Disconnect())


def listen():
    ask(cmd.Connect(connection_mode=0))
    for command in daq_list_of_one_entry() + [cmd.StartStopDaqList(mode=1, daq_list_number=0)]:
        ask(command)
    print("listening", flush=True)
    packets, events = 0, []
    end = time.monotonic() + 5
    sock.settimeout(1)
    while time.monotonic() < end:
        try:
            packet = receive()
        except socket.timeout:
            continue
        if packet[0] == 0xFD:
            events.append(packet[1])
        elif packet[0] < 0xFC:
            packets += 1
    print("daq packets came" if packets > 0 else "no daq packets")
    print("events %s" % events)
    try:
        status = StatusPositiveResponse(answer(cmd.GetStatus())[1:])
        print("status daq_running=%d" % (int(status.current_session_status) >> 6 & 1))
    except socket.timeout:
        print("status not answered")
    sock.settimeout(20)
    ask(cmd.Disconnect())


def busy():
    send(cmd.Connect(connection_mode=0))
    sock.settimeout(2)
    data = sock.recv(2048)
    length, _ = struct.unpack('<HH', data[:4])
    reply = CTOResponse(data[4:4 + length])
    code = reply.sprintf("%NegativeResponse.error_code%") if NegativeResponse in reply else "no error packet"
    print("answer length=%d %s %s" % (length, reply.sprintf("%CTOResponse.packet_code%"), code))


def budget():
    ask(cmd.Connect(connection_mode=0))
    ask(cmd.AllocDaq(daq_count=1))
    ask(cmd.SetDaqListMode(mode=0x10, daq_list_num=0, event_channel_num=CRANK_ANGLE_EVENT,
                           transmission_rate_prescaler=1, daq_list_prio=0))
    print("alloc 251 odts: %s" % answer(cmd.AllocOdt(daq_list_num=0, odt_count=251)).hex())
    ask(cmd.AllocOdt(daq_list_num=0, odt_count=1))
    print("alloc 255 entries: %s" % answer(cmd.AllocOdtEntry(daq_list_num=0, odt_num=0, odt_entries_count=255)).hex())
    entries = 255
    while answer(cmd.AllocOdtEntry(daq_list_num=0, odt_num=0, odt_entries_count=entries))[0] != 0xFF:
        entries -= 1
    print("entries taken: %d" % entries)
    ask(cmd.Disconnect())


try:
    {"run": run, "refused": refused, "idle": idle, "budget": budget, "listen": listen, "busy": busy}[SCENARIO]()
except socket.timeout:
    print("the slave fell silent")
    sys.exit(1)
