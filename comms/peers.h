#pragma once
// Which peers the test-bed servers admit: the AK server's clients and the XCP slave's masters
// are checked by this one rule, each against its own allow-list setting ("Network/AKAllowList",
// "Network/XCPAllowList"), so that a list means the same to both. The XCP slave checks every
// datagram before it reads a byte of it, against the list parsed once (`IPv4AllowList`), and
// says that it refused a peer through `RefusalLog`, which keeps a flood from filling the log.
// The rule trusts the address it is given: a TCP peer's is the one its handshake completed
// with, a datagram's is whatever its sender wrote, so on UDP a forged listed address passes.
// Any thread for the functions; a RefusalLog belongs to one thread. Nothing here locks or
// reports.
#include <cstdint>
#include <string>
#include <vector>

namespace kordal::comms {

// Whether a peer's numeric address may connect: one of the list's entries (separated by
// blanks, commas or semicolons), compared exactly; with an empty list, a loopback address
// (127.0.0.0/8, ::1, ::ffff:127.x.x.x). An empty address is never admitted.
bool PeerAllowed(const std::string& peer, const std::string& allow_list);

// The dotted text of an IPv4 address given in host order ("127.0.0.1").
std::string IPv4Text(uint32_t address);
// The address (host order) of a dotted IPv4 text; false for any other text.
bool ParseIPv4(const std::string& text, uint32_t* address);

// An allow list read once: its dotted IPv4 entries, and whether it has any entry at all.
struct IPv4AllowList {
  std::vector<uint32_t> addresses;
  bool empty = true;
};
IPv4AllowList ParseIPv4AllowList(const std::string& allow_list);
// The rule of PeerAllowed for an IPv4 peer (host order): PeerAllowed(IPv4Text(a), list) for
// the list it was parsed from (entries of another form never match an IPv4 peer).
bool PeerAllowed(uint32_t address, const IPv4AllowList& list);

// Whether a refusal is to be logged: the first of each address in a second, and at most
// kRefusalLinesPerSecond in all, whatever the flood (seconds on the caller's microsecond clock,
// which may wrap). It remembers the last kRefusalAddresses addresses it logged.
class RefusalLog {
 public:
  static constexpr uint32_t kRefusalLinesPerSecond = 5;
  static constexpr uint32_t kRefusalAddresses = 16;
  bool ShouldLog(uint32_t address, uint32_t now_us);

 private:
  struct Logged {
    uint32_t address = 0;
    uint32_t at_us = 0;
    bool used = false;
  };
  Logged logged_[kRefusalAddresses];
  uint32_t next_ = 0;  // the entry a new address takes
  uint32_t second_us_ = 0;
  uint32_t lines_ = 0;  // logged since second_us_
  bool started_ = false;
};

}  // namespace kordal::comms
