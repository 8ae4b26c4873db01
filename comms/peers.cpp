// The admission rule of the test-bed servers (see comms/peers.h).
#include "comms/peers.h"

namespace kordal::comms {

namespace {

bool IsLoopback(const std::string& peer) {
  return peer.rfind("127.", 0) == 0 || peer == "::1" || peer.rfind("::ffff:127.", 0) == 0;
}

}  // namespace

bool PeerAllowed(const std::string& peer, const std::string& allow_list) {
  if (peer.empty()) return false;
  const char* separators = " \t,;";
  bool listed_any = false;
  for (std::size_t at = allow_list.find_first_not_of(separators); at != std::string::npos;) {
    const std::size_t end = allow_list.find_first_of(separators, at);
    if (allow_list.compare(at, end == std::string::npos ? std::string::npos : end - at, peer) == 0) return true;
    listed_any = true;
    at = end == std::string::npos ? end : allow_list.find_first_not_of(separators, end);
  }
  return !listed_any && IsLoopback(peer);
}

std::string IPv4Text(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace kordal::comms
