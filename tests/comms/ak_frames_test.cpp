// AK frames: the reader's framing and time-out rules on a stream with its own clock, the
// writers' exact bytes, and both ends against the Python peer on loopback TCP.
#include "comms/ak_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "tests/support/ak_peer.h"
#include "tests/support/memory_stream.h"

namespace {

using kordal::comms::ak_read;
using kordal::comms::ak_send;
using kordal::comms::ak_write;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::string Frame(const std::string& inside) { return "\x02_" + inside + "\x03"; }
// The frame "SREM 1" whose bytes after the first each follow `gap` ms of silence.
void AddTrickledFrame(MemoryStream* stream, uint64_t gap) {
  const std::vector<uint8_t> frame = Bytes(Frame("SREM 1"));
  stream->Add({frame[0]});
  stream->Add(std::vector<uint8_t>(frame.begin() + 1, frame.end()), gap);
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) (hex += kDigits[c >> 4]) += kDigits[c & 15];
  return hex;
}

struct ReadCase {
  const char* what;
  std::string bytes;
  bool ok;
  std::string code, rest;
  const char* message;  // a report the read must give, or null for none about a failure
};

TEST(AKRead, FramesAreSplitIntoCodeAndRestOrRefused) {
  const std::string before_etx = "\x02_ECMD " + std::string(92, 'x');  // 99 bytes with the STX
  const std::vector<ReadCase> cases = {
      {"bare code", Frame("SREM"), true, "SREM", "", nullptr},
      {"one field", Frame("ESPC 100"), true, "ESPC", "100", nullptr},
      {"three words", Frame("ECMD one two three"), true, "ECMD", "one two three", nullptr},
      {"no filler", "\x02SREM\x03", false, "REM", "", nullptr},
      {"five letters", Frame("SREMX"), false, "SREMX", "", nullptr},
      {"zero byte ends the text", Frame(std::string("SREM\0abc", 8)), true, "SREM", "", nullptr},
      {"99 bytes and ETX", before_etx + "\x03", true, "ECMD", std::string(92, 'x'), nullptr},
      {"100 bytes before ETX", before_etx + "y\x03", false, "", "", "ak_read: Received 100 byte response"},
      {"connection lost", "\x02_SR", false, "", "", "ak_read: Socket disconnected during read"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    MemoryStream stream(Bytes(c.bytes));
    std::string code, rest;
    EXPECT_EQ(ak_read(&stream, &code, &rest, 1000, stream.Clock()), c.ok);
    if (c.ok || !c.code.empty()) {
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(rest, c.rest);
    }
    if (c.message) {
      EXPECT_EQ(log.LevelOf(c.message), LOG_NOTICE);
      EXPECT_TRUE(log.Contains("AK reponse over 100 bytes or timed out"));
    } else {
      EXPECT_FALSE(log.Contains("AK reponse over"));
    }
  }
}

TEST(AKRead, TheTimeOutLimitsTheSilenceBetweenBytes) {
  struct GapCase {
    uint64_t gap;
    bool ok;
  };
  // Every byte after the first follows the gap: 8 gaps of 900 ms are far more than the
  // time-out in all, but each of them is less.
  for (const GapCase& c : std::vector<GapCase>{{900, true}, {1000, true}, {1001, false}, {5000, false}}) {
    SCOPED_TRACE(c.gap);
    LogCapture log;
    MemoryStream stream;
    AddTrickledFrame(&stream, c.gap);
    std::string code, rest;
    EXPECT_EQ(ak_read(&stream, &code, &rest, 1000, stream.Clock()), c.ok);
    EXPECT_EQ(log.Contains("ak_read: Timed out waiting for response having received 1 bytes"), !c.ok);
  }
}

// Under the server's limits the whole frame counts from its first byte, so that a peer
// that trickles a frame in gaps shorter than the silence cannot stretch it: one not whole
// within the limit is refused and its stream closed, one whole in time is read.
TEST(AKRead, UnderLimitsAFrameMustBeWholeWithinItsBoundFromItsFirstByte) {
  struct LimitCase {
    uint64_t gap;     // before each byte after the first (frame "SREM 1": 9 bytes)
    bool ok;
    uint64_t at_end;  // the stream's clock when the read ends, from its start
  };
  // 8 gaps: 8 x 350 ms = 2.8 s is within 3 s; 8 x 900 ms is not, and the read ends at 3 s.
  for (const LimitCase& c : std::vector<LimitCase>{{0, true, 0}, {350, true, 2800}, {900, false, 3000}}) {
    SCOPED_TRACE(c.gap);
    LogCapture log;
    MemoryStream stream;
    AddTrickledFrame(&stream, c.gap);
    const uint64_t start = stream.Clock()();
    std::string code, rest;
    EXPECT_EQ(ak_read(&stream, &code, &rest, 1000, stream.Clock(), {3000, {}}), c.ok);
    EXPECT_EQ(stream.Clock()() - start, c.at_end);
    EXPECT_EQ(stream.closed, !c.ok) << "the stream of a frame out of time is closed";
    EXPECT_EQ(log.Contains("ak_read: frame not complete within 3000 ms having received 4 bytes"), !c.ok);
  }
}

// A stop request ends a read that waits, between the steps of its wait, without a message.
TEST(AKRead, AStopEndsAWaitingReadWithinAStep) {
  LogCapture log;
  MemoryStream stream;
  stream.Add(Bytes("\x02_SR"));
  stream.Add(Bytes("EM\x03"), 900);
  const uint64_t start = stream.Clock()();
  bool stop = false;
  const kordal::comms::AKFrameLimits limits{3000, [&] {
                                              // Asked for the stop once the read has waited 0.3 s.
                                              stop = stop || stream.Clock()() - start >= 300;
                                              return stop;
                                            }};
  std::string code, rest;
  EXPECT_FALSE(ak_read(&stream, &code, &rest, 1000, stream.Clock(), limits));
  EXPECT_LE(stream.Clock()() - start, 300 + kordal::comms::kAKStopCheckMs);
  EXPECT_FALSE(stream.closed);
  EXPECT_FALSE(log.Contains("AK reponse over"));
}

TEST(AKRead, SilenceTimesOutAndAStrayByteRealignsOnTheNextStx) {
  LogCapture log;
  MemoryStream silent;
  silent.silent_at_end = true;
  std::string code = "SREM", rest;
  EXPECT_FALSE(ak_read(&silent, &code, &rest, 1000, silent.Clock()));
  EXPECT_TRUE(log.Contains("ak_read: Timed out waiting for response having received 0 bytes"));
  EXPECT_TRUE(log.Contains("SREM: AK reponse over 100 bytes or timed out"));

  MemoryStream stray(Bytes("x" + Frame("SREM")));
  EXPECT_FALSE(ak_read(&stray, &code, &rest, 1000, stray.Clock()));
  EXPECT_TRUE(log.Contains("ak_read: Received 0x02 within message"));
  EXPECT_TRUE(ak_read(&stray, &code, &rest, 1000, stray.Clock()));
  EXPECT_EQ(code, "SREM");
}

TEST(AKRead, SocketsThatCannotBeReadAreRefusedBeforeReading) {
  LogCapture log;
  std::string code, rest;
  EXPECT_FALSE(ak_read(nullptr, &code, &rest, 1000));
  MemoryStream invalid(Bytes(Frame("SREM")));
  invalid.valid = false;
  EXPECT_FALSE(ak_read(&invalid, &code, &rest, 1000, invalid.Clock()));
  EXPECT_EQ(log.LevelOf("ak_read: Socket not OK"), LOG_NOTICE);
  EXPECT_EQ(invalid.Unread(), Frame("SREM").size());
}

struct WriteCase {
  const char* what;
  std::string code;
  int32_t value;
  uint32_t status;
  std::string text;
  std::string frame;
};

TEST(AKWrite, RepliesHaveTheirExactBytes) {
  const std::string long_text(120, 't');
  const std::vector<WriteCase> cases = {
      {"plain", "SREM", 0, 0, "", Frame("SREM 0")},
      {"with text", "ASTA", 0, 2, "STBY 1", Frame("ASTA 2 STBY 1")},
      {"error code, text ignored", "STBY", 5, 3, "ignored", Frame("STBY 3 5")},
      {"negative value is no value", "SREM", -2, 1, "", Frame("SREM 1")},
      {"unknown command", "XYZW", -1, 4, "text", Frame("???? 4")},
      {"three-letter code", "ERR", 0, 0, "", Frame("ERR 0")},
      {"code cut to four", "SREMOTE", 0, 0, "", Frame("SREM 0")},
      {"120 characters cut to a 100-byte frame", "ECMD", 0, 0, long_text, Frame("ECMD 0 " + std::string(90, 't'))},
      {"outside ASCII, STX and ETX", "ECMD", 0, 0, "Z\xC3\xBCrich\x02\x03", Frame("ECMD 0 Z_rich__")},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStream stream;
    EXPECT_TRUE(ak_write(&stream, c.code, c.value, c.status, c.text));
    EXPECT_EQ(std::string(stream.written.begin(), stream.written.end()), c.frame);
  }
  EXPECT_EQ(Frame("ECMD 0 " + std::string(90, 't')).size(), 100u);
}

TEST(AKWrite, CommandsAndFailedWrites) {
  MemoryStream stream;
  EXPECT_TRUE(ak_send(&stream, "SREM"));
  EXPECT_EQ(std::string(stream.written.begin(), stream.written.end()), Frame("SREM"));
  EXPECT_FALSE(ak_send(&stream, ""));
  EXPECT_FALSE(ak_send(nullptr, "SREM"));
  EXPECT_FALSE(ak_write(nullptr, "SREM", 0, 0, ""));

  LogCapture log;
  MemoryStream short_stream;
  short_stream.write_limit = 3;
  EXPECT_FALSE(ak_write(&short_stream, "SREM", 0, 0, ""));
  EXPECT_TRUE(log.Contains("ak_write: wxSocket error"));
  EXPECT_FALSE(ak_send(&short_stream, "SREM"));
  EXPECT_TRUE(log.Contains("ak_send: wxSocket error"));
}

// ---- Loopback TCP against the Python peer -------------------------------------------------

TEST(AKLoopback, FramesFromThePeerAreRead) {
  AkPeer peer;
  ASSERT_TRUE(
      peer.Start({"frame:ECMD one two three", "raw:" + Hex("\x02SREM\x03"), "frame:ECMD " + std::string(92, 'x'),
                  "frame:ECMD " + std::string(93, 'x'), "frame:SREM", "drain"}));
  LogCapture log;
  std::string code, rest;
  EXPECT_TRUE(ak_read(peer.socket(), &code, &rest, 10000));
  EXPECT_EQ(code, "ECMD");
  EXPECT_EQ(rest, "one two three");
  EXPECT_FALSE(ak_read(peer.socket(), &code, &rest, 10000)) << "no filler";
  EXPECT_TRUE(ak_read(peer.socket(), &code, &rest, 10000)) << "99 bytes and ETX";
  EXPECT_EQ(rest.size(), 92u);
  EXPECT_FALSE(ak_read(peer.socket(), &code, &rest, 10000)) << "100 bytes before ETX";
  EXPECT_TRUE(log.Contains("ak_read: Received 100 byte response"));
  // The long frame's ETX is left over and read as a frame without a code; the next frame is whole.
  EXPECT_FALSE(ak_read(peer.socket(), &code, &rest, 10000));
  EXPECT_TRUE(ak_read(peer.socket(), &code, &rest, 10000));
  EXPECT_EQ(code, "SREM");
  int status = -1;
  // Nothing was answered: the program wrote no byte.
  EXPECT_EQ(peer.Finish(&status), "drained 0\n");
  EXPECT_EQ(status, 0);
}

TEST(AKLoopback, SlowBytesPassAndALongSilenceEndsTheRead) {
  AkPeer peer;
  ASSERT_TRUE(peer.Start({"slow:" + Hex(Frame("SREM")) + ":150", "raw:025f53", "sleep:1500", "drain"}));
  LogCapture log;
  std::string code, rest;
  EXPECT_TRUE(ak_read(peer.socket(), &code, &rest, 1000));
  EXPECT_EQ(code, "SREM");
  EXPECT_FALSE(ak_read(peer.socket(), &code, &rest, 1000));
  EXPECT_TRUE(log.Contains("ak_read: Timed out waiting for response having received 3 bytes"));
  int status = -1;
  peer.Finish(&status);
  EXPECT_EQ(status, 0);
}

TEST(AKLoopback, RepliesAndCommandsReachThePeerWhole) {
  AkPeer peer;
  ASSERT_TRUE(peer.Start({"readframe", "readframe"}));
  EXPECT_TRUE(ak_write(peer.socket(), "ECMD", 0, 0, std::string(120, 't')));
  EXPECT_TRUE(ak_send(peer.socket(), "SREM"));  // STX, filler, four letters, ETX: seven bytes
  int status = -1;
  const std::string output = peer.Finish(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "frame " + Hex(Frame("ECMD 0 " + std::string(90, 't'))) + "\nlength 100\nframe " +
                        Hex(Frame("SREM")) + "\nlength 7\n");
}

TEST(AKLoopback, APeerThatClosedIsNotConnected) {
  AkPeer peer;
  ASSERT_TRUE(peer.Start({}));
  LogCapture log;
  std::string code, rest;
  EXPECT_FALSE(ak_read(peer.socket(), &code, &rest, 10000));
  EXPECT_TRUE(log.Contains("ak_read: Socket disconnected during read"));
  EXPECT_FALSE(peer.socket()->IsConnected());
  EXPECT_FALSE(ak_read(peer.socket(), &code, &rest, 10000));
  EXPECT_TRUE(log.Has(LOG_NOTICE, "ak_read: Socket disconnected"));
}

}  // namespace
