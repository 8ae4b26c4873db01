// The TCP layer of the test-bed links: binding, connecting, the pushed-back byte, complete
// transfers, silence and a peer that went away; the UDP socket's refusals and sender filter.
#include "comms/socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kordal::comms;

struct Pair {
  std::unique_ptr<TcpListener> listener;
  std::unique_ptr<TcpSocket> client, server;
};

Pair Connected() {
  Pair pair;
  std::string error;
  pair.listener = TcpListener::Bind("127.0.0.1", 0, &error);
  EXPECT_TRUE(pair.listener) << error;
  if (!pair.listener) return pair;
  pair.client = TcpSocket::Connect("127.0.0.1", pair.listener->Port(), 5000, &error);
  EXPECT_TRUE(pair.client) << error;
  pair.server = pair.listener->Accept(5000);
  EXPECT_TRUE(pair.server);
  return pair;
}

TEST(TcpSocket, BytesPassWholeAndAPushedBackByteComesFirst) {
  Pair pair = Connected();
  ASSERT_TRUE(pair.server && pair.client);
  EXPECT_EQ(pair.server->PeerAddress(), "127.0.0.1");
  EXPECT_NE(pair.server->PeerPort(), 0);
  // More than the socket buffers take at once, so the write waits for the reader.
  std::vector<uint8_t> sent(4 << 20);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t(i * 7);
  std::vector<uint8_t> got(sent.size());
  std::size_t read = 0;
  std::thread reader([&] { read = pair.server->ReadFully(got.data(), got.size()); });
  EXPECT_EQ(pair.client->WriteFully(sent.data(), sent.size()), sent.size());
  reader.join();
  EXPECT_EQ(read, sent.size());
  EXPECT_EQ(got, sent);

  const uint8_t two[] = {0x41, 0x42};
  ASSERT_EQ(pair.client->WriteFully(two, 2), 2u);
  uint8_t byte = 0;
  ASSERT_EQ(pair.server->ReadByte(&byte, 5000), ByteWait::kByte);
  EXPECT_EQ(byte, 0x41);
  pair.server->PushBack(byte);
  uint8_t both[2] = {};
  EXPECT_EQ(pair.server->ReadFully(both, 2), 2u);
  EXPECT_EQ(both[0], 0x41);
  EXPECT_EQ(both[1], 0x42);
}

TEST(TcpSocket, SilenceEndsAWaitAndAClosedPeerEndsTheStream) {
  Pair pair = Connected();
  ASSERT_TRUE(pair.server && pair.client);
  uint8_t byte = 0;
  EXPECT_EQ(pair.server->ReadByte(&byte, 20), ByteWait::kNothing);
  pair.server->SetTimeout(20);
  uint8_t four[4];
  EXPECT_EQ(pair.server->ReadFully(four, 4), 0u);
  EXPECT_EQ(pair.server->Error(), ETIMEDOUT);
  EXPECT_TRUE(pair.server->IsConnected());

  pair.client.reset();
  EXPECT_EQ(pair.server->ReadByte(&byte, 5000), ByteWait::kClosed);
  EXPECT_FALSE(pair.server->IsConnected());
  // Writing to a stream the peer has closed fails without a signal.
  const std::vector<uint8_t> data(1 << 16);
  EXPECT_LT(pair.server->WriteFully(data.data(), data.size()), data.size());
  pair.server->Close();
  EXPECT_FALSE(pair.server->IsValid());
}

TEST(TcpSocket, BindAndConnectFailuresAreReturned) {
  std::string error;
  EXPECT_FALSE(TcpListener::Bind("not-an-address", 0, &error));
  EXPECT_NE(error.find("not a numeric"), std::string::npos);
  auto taken = TcpListener::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(taken);
  const uint16_t port = taken->Port();
  EXPECT_FALSE(TcpListener::Bind("127.0.0.1", port, &error)) << "a port in use";
  EXPECT_EQ(taken->Accept(10), nullptr);
  taken.reset();
  // Nobody listens on the port now.
  error.clear();
  EXPECT_FALSE(TcpSocket::Connect("127.0.0.1", port, 2000, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(TcpSocket(-1).IsValid());
}

// A loopback UDP port no socket holds.
uint16_t ClosedUdpPort() {
  std::string error;
  auto taken = UdpSocket::Bind("127.0.0.1", 0, &error);
  return taken ? taken->Port() : 0;
}

constexpr uint32_t kLoopbackAddress = 0x7F000001u;

// A datagram sent to a port nobody holds comes back refused: its destination is given once,
// and neither the datagram that waited at the socket before the refusal nor the next one sent
// is lost to it.
TEST(UdpSocket, ARefusedDatagramIsGivenOnceAndTheDatagramsBehindItStillCome) {
  std::string error;
  auto socket = UdpSocket::Bind("127.0.0.1", 0, &error);
  auto peer = UdpSocket::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(socket && peer) << error;
  const uint16_t closed = ClosedUdpPort();
  const uint8_t byte = 7;
  ASSERT_EQ(peer->SendTo(kLoopbackAddress, socket->Port(), &byte, 1), 1u);
  ASSERT_EQ(socket->SendTo(kLoopbackAddress, closed, &byte, 1), 1u);
  uint8_t got = 0;
  uint16_t from = 0;
  EXPECT_EQ(socket->ReceiveFrom(&got, 1, 1000, nullptr, &from), 1);
  EXPECT_EQ(from, peer->Port());
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_TRUE(socket->TakeRefusal(&address, &port));
  EXPECT_EQ(address, kLoopbackAddress);
  EXPECT_EQ(port, closed);
  EXPECT_FALSE(socket->TakeRefusal(&address, &port)) << "once";

  ASSERT_EQ(socket->SendTo(kLoopbackAddress, closed, &byte, 1), 1u);
  EXPECT_EQ(socket->SendTo(kLoopbackAddress, peer->Port(), &byte, 1), 1u) << "a send after a refusal goes";
  EXPECT_EQ(peer->ReceiveFrom(&got, 1, 1000, nullptr, nullptr), 1);
}

// With a list of senders, the others' datagrams never reach the socket; a list longer than
// the filter takes is refused and leaves the socket as it was.
TEST(UdpSocket, OnlyTheAdmittedSendersReachTheSocket) {
  std::string error;
  auto socket = UdpSocket::Bind("127.0.0.1", 0, &error);
  auto listed = UdpSocket::Bind("127.0.0.1", 0, &error);
  auto stranger = UdpSocket::Bind("127.0.0.2", 0, &error);
  ASSERT_TRUE(socket && listed && stranger) << error;
  ASSERT_TRUE(socket->AdmitOnly({0x0A000001u, kLoopbackAddress}));
  EXPECT_FALSE(socket->AdmitOnly(std::vector<uint32_t>(UdpSocket::kMaxFilteredSenders + 1, 0x7F000002u)));
  const uint8_t byte = 1;
  stranger->SendTo(kLoopbackAddress, socket->Port(), &byte, 1);
  listed->SendTo(kLoopbackAddress, socket->Port(), &byte, 1);
  uint16_t from = 0;
  uint8_t got = 0;
  EXPECT_EQ(socket->ReceiveFrom(&got, 1, 1000, nullptr, &from), 1);
  EXPECT_EQ(from, listed->Port());
  EXPECT_EQ(socket->ReceiveFrom(&got, 1, 1, nullptr, &from), -1) << "the stranger's was dropped";
  socket->AdmitAll();
  stranger->SendTo(kLoopbackAddress, socket->Port(), &byte, 1);
  EXPECT_EQ(socket->ReceiveFrom(&got, 1, 1000, nullptr, &from), 1);
  EXPECT_EQ(from, stranger->Port());
}

// A network filter keeps the senders of its network and drops the rest: with 127.0.0.0/24
// admitted, 127.0.0.9 is heard and 127.0.1.9 is not (both loopback addresses of this machine).
TEST(UdpSocket, ANetworkFilterAdmitsItsNetworkAlone) {
  std::string error;
  auto socket = UdpSocket::Bind("127.0.0.1", 0, &error);
  auto inside = UdpSocket::Bind("127.0.0.9", 0, &error);
  auto outside = UdpSocket::Bind("127.0.1.9", 0, &error);
  ASSERT_TRUE(socket && inside && outside) << error;
  ASSERT_TRUE(socket->AdmitNetworkOnly(0x7F000000u, 0xFFFFFF00u));
  const uint8_t byte = 1;
  outside->SendTo(kLoopbackAddress, socket->Port(), &byte, 1);
  inside->SendTo(kLoopbackAddress, socket->Port(), &byte, 1);
  uint32_t address = 0;
  uint8_t got = 0;
  EXPECT_EQ(socket->ReceiveFrom(&got, 1, 1000, &address, nullptr), 1);
  EXPECT_EQ(address, 0x7F000009u);
  EXPECT_EQ(socket->ReceiveFrom(&got, 1, 1, nullptr, nullptr), -1) << "the outsider's was dropped";
}

// A connection waiting in the backlog is taken without a wait; with none waiting the call
// returns at once.
TEST(TcpListener, AConnectionWaitingIsTakenWithoutWaiting) {
  std::string error;
  auto listener = TcpListener::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(listener) << error;
  EXPECT_EQ(listener->AcceptWaiting(), nullptr);
  auto client = TcpSocket::Connect("127.0.0.1", listener->Port(), 5000, &error);
  ASSERT_TRUE(client) << error;
  std::unique_ptr<TcpSocket> accepted;
  for (int i = 0; i < 1000 && !accepted; ++i) {
    accepted = listener->AcceptWaiting();
    if (!accepted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->PeerAddress(), "127.0.0.1");
  EXPECT_EQ(listener->AcceptWaiting(), nullptr) << "it was the only one";
}

}  // namespace
