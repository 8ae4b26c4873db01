// The admission rule of the test-bed servers (see comms/peers.h).
#include "comms/peers.h"

#include <arpa/inet.h>

namespace kordal::comms {

namespace {

bool IsLoopback(const std::string& peer) {
  return peer.rfind("127.", 0) == 0 || peer == "::1" || peer.rfind("::ffff:127.", 0) == 0;
}

// Calls `take` with each entry of an allow list until it answers true; whether one did.
template <typename Take>
bool AnyEntry(const std::string& allow_list, Take take) {
  const char* separators = " \t,;";
  for (std::size_t at = allow_list.find_first_not_of(separators); at != std::string::npos;) {
    const std::size_t end = allow_list.find_first_of(separators, at);
    if (take(allow_list.substr(at, end == std::string::npos ? std::string::npos : end - at))) return true;
    at = end == std::string::npos ? end : allow_list.find_first_not_of(separators, end);
  }
  return false;
}

}  // namespace

bool PeerAllowed(const std::string& peer, const std::string& allow_list) {
  if (peer.empty()) return false;
  bool listed_any = false;
  if (AnyEntry(allow_list, [&](const std::string& entry) {
        listed_any = true;
        return entry == peer;
      }))
    return true;
  return !listed_any && IsLoopback(peer);
}

bool ParseIPv4(const std::string& text, uint32_t* address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
  *address = ntohl(parsed.s_addr);
  return true;
}

IPv4AllowList ParseIPv4AllowList(const std::string& allow_list) {
  IPv4AllowList list;
  AnyEntry(allow_list, [&](const std::string& entry) {
    uint32_t address = 0;
    if (ParseIPv4(entry, &address)) list.addresses.push_back(address);
    list.empty = false;
    return false;
  });
  return list;
}

bool PeerAllowed(uint32_t address, const IPv4AllowList& list) {
  if (list.empty) return (address >> 24) == 127;
  for (uint32_t listed : list.addresses)
    if (listed == address) return true;
  return false;
}

// Unsigned differences span the clock's wrap.
bool RefusalLog::ShouldLog(uint32_t address, uint32_t now_us) {
  constexpr uint32_t kSecondUs = 1000000;
  if (!started_ || now_us - second_us_ >= kSecondUs) {
    started_ = true;
    second_us_ = now_us;
    lines_ = 0;
  }
  if (lines_ >= kRefusalLinesPerSecond) return false;
  Logged* entry = nullptr;
  for (Logged& logged : logged_)
    if (logged.used && logged.address == address) entry = &logged;
  if (entry && now_us - entry->at_us < kSecondUs) return false;
  if (!entry) {
    entry = &logged_[next_];
    next_ = (next_ + 1) % kRefusalAddresses;
  }
  *entry = {address, now_us, true};
  ++lines_;
  return true;
}

std::string IPv4Text(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace kordal::comms
