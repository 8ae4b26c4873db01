#pragma once
// Which peers the test-bed servers admit: the AK server's clients and the XCP slave's masters
// are checked by this one rule, each against its own allow-list setting ("Network/AKAllowList",
// "Network/XCPAllowList"), so that a list means the same to both. Any thread; nothing here
// locks or reports.
#include <cstdint>
#include <string>

namespace kordal::comms {

// Whether a peer's numeric address may connect: one of the list's entries (separated by
// blanks, commas or semicolons), compared exactly; with an empty list, a loopback address
// (127.0.0.0/8, ::1, ::ffff:127.x.x.x). An empty address is never admitted.
bool PeerAllowed(const std::string& peer, const std::string& allow_list);

// The dotted text of an IPv4 address given in host order ("127.0.0.1").
std::string IPv4Text(uint32_t address);

}  // namespace kordal::comms
