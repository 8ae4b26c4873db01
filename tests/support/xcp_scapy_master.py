#!/usr/bin/python3
"""An XCP master on loopback UDP made of scapy's XCP layer (byte order 0, little-endian).

Arguments: the slave's UDP port and the address of one 4-byte value (hex); "probe" alone only
says whether scapy is there. It connects, asks
for the status and the DAQ processor's description, sets up one DAQ list of that value on event
0, starts it with START_STOP_SYNCH, collects three DAQ packets and disconnects, printing one
line per step. Exit status 77 when scapy is missing, 1 on a refusal or a silent slave.
"""
import socket
import struct
import sys

try:
    from scapy.config import conf
    conf.contribs['XCP'] = {'Address_Granularity_Byte': 1, 'byte_order': 0, 'allow_byte_order_change': False,
                            'allow_ag_change': False, 'MAX_CTO': 32, 'MAX_DTO': 1468, 'add_padding_for_can': False,
                            'timestamp_size': 0, 'Identification_Field_Type_0': 1, 'Identification_Field_Type_1': 0,
                            'Identification_Field_Type_2': 0, 'Identification_Field_Type_3': 0}
    from scapy.contrib.automotive.xcp import cto_commands_master as cmd
    from scapy.contrib.automotive.xcp.cto_commands_slave import (ConnectPositiveResponse,
                                                                 DAQProcessorInfoPositiveResponse,
                                                                 StatusPositiveResponse)
    from scapy.contrib.automotive.xcp.xcp import CTORequest
except ImportError:
    print("scapy is not installed")
    sys.exit(77)

if sys.argv[1] == "probe":
    sys.exit(0)
PORT = int(sys.argv[1])
ADDRESS = int(sys.argv[2], 16)
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.settimeout(10)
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


def ask(command):
    """Sends a command and returns the reply (DAQ packets, PID below 0xFC, are skipped)."""
    send(command)
    while True:
        reply = receive()
        if reply[0] >= 0xFC:
            break
    if reply[0] != 0xFF:
        print("refused %s: %s" % (command.name, reply.hex()))
        sys.exit(1)
    return reply


def main():
    connect = ConnectPositiveResponse(ask(cmd.Connect(connection_mode=0))[1:])
    print("connect max_cto=%d max_dto=%d byte_order=%d" % (connect.max_cto, connect.max_dto_le,
                                                           int(connect.comm_mode_basic) & 1))
    status = StatusPositiveResponse(ask(cmd.GetStatus())[1:])
    print("status session=%d" % int(status.current_session_status))
    info = DAQProcessorInfoPositiveResponse(ask(cmd.GetDaqProcessorInfo())[1:])
    print("processor max_event_channel=%d" % info.max_event_channel)
    for command in (cmd.AllocDaq(daq_count=1), cmd.AllocOdt(daq_list_num=0, odt_count=1),
                    cmd.AllocOdtEntry(daq_list_num=0, odt_num=0, odt_entries_count=1),
                    cmd.SetDaqPtr(daq_list_num=0, odt_num=0, odt_entry_num=0),
                    cmd.WriteDaq(bit_offset=0xFF, size_of_daq_element=4, address_extension=0, address=ADDRESS),
                    cmd.SetDaqListMode(mode=0x10, daq_list_num=0, event_channel_num=0,
                                       transmission_rate_prescaler=1, daq_list_prio=0),
                    cmd.StartStopDaqList(mode=2, daq_list_number=0), cmd.StartStopSynch(mode=1)):
        ask(command)
    print("daq list started")
    packets = []
    while len(packets) < 3:
        packet = receive()
        if packet[0] < 0xFC:
            packets.append(packet)
    print("daq packets pid=%s length=%s" % (sorted({p[0] for p in packets}), sorted({len(p) for p in packets})))
    ask(cmd.Disconnect())
    print("disconnected")


try:
    main()
except socket.timeout:
    print("the slave fell silent")
    sys.exit(1)
