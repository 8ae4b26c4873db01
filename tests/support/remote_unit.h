#pragma once
// Remote acquisition units for the controller's tests, on loopback TCP:
// - ScriptedUnit answers each AK command with what the test's script writes (any bytes: good
//   replies and blocks, malformed or cut ones, or nothing at all), and records the commands
//   and connections it saw;
// - ServedUnit is the program's own AK command server (comms/ak_server.h) over a DAQStructure
//   of its own, one client at a time.
// Both run on a thread of their own from construction to destruction and listen on a port the
// system chose (port()).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comms/ak_frames.h"
#include "comms/ak_server.h"
#include "comms/socket.h"
#include "daq/daq_structure.h"
#include "util/little_endian.h"

namespace kordal::test {

// One AK reply frame "code status[ text]".
inline void WriteAKReply(kordal::comms::StreamSocket* socket, const std::string& code, uint32_t status,
                         const std::string& text = "") {
  kordal::comms::ak_write(socket, code, 0, status, text);
}

inline std::vector<uint8_t> U32Bytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (const uint32_t word : words) {
    uint8_t four[4];
    kordal::PutU32LE(four, word);
    bytes.insert(bytes.end(), four, four + 4);
  }
  return bytes;
}

// One AK frame as the unit sends it: STX, a blank, the text, ETX.
inline std::vector<uint8_t> FrameBytes(const std::string& inside) {
  const std::string frame = "\x02_" + inside + "\x03";
  return std::vector<uint8_t>(frame.begin(), frame.end());
}

inline std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const std::vector<uint8_t>& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

inline void WriteBytes(kordal::comms::StreamSocket* socket, const std::vector<uint8_t>& bytes) {
  socket->WriteFully(bytes.data(), bytes.size());
}

// Loops accepting one client at a time and calling `serve` with it until stopped.
class LoopbackUnit {
 public:
  LoopbackUnit() {
    std::string error;
    listener_ = kordal::comms::TcpListener::Bind("127.0.0.1", 0, &error);
  }
  virtual ~LoopbackUnit() { Stop(); }
  uint16_t port() const { return listener_ ? listener_->Port() : 0; }
  int connections() const { return connections_.load(); }

 protected:
  void Begin() { thread_ = std::thread([this] { Loop(); }); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool stopping() const { return stop_.load(); }
  virtual void Serve(kordal::comms::TcpSocket* client) = 0;

 private:
  void Loop() {
    while (!stop_ && listener_) {
      std::unique_ptr<kordal::comms::TcpSocket> client = listener_->Accept(50);
      if (!client) continue;
      ++connections_;
      while (!stop_ && client->IsConnected()) Serve(client.get());
    }
  }

  std::unique_ptr<kordal::comms::TcpListener> listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

class ScriptedUnit : public LoopbackUnit {
 public:
  // Writes the answer to one command (nothing: the unit stays silent).
  using Answer = std::function<void(kordal::comms::TcpSocket* client)>;

  // Every command not in the script gets "code 0".
  explicit ScriptedUnit(std::map<std::string, Answer> script = {}) : script_(std::move(script)) { Begin(); }
  ~ScriptedUnit() override { Stop(); }

  void SetAnswer(const std::string& code, Answer answer) {
    std::lock_guard lock(mutex_);
    script_[code] = std::move(answer);
  }
  // The commands received so far, in order, and then forgotten.
  std::vector<std::string> TakeCommands() {
    std::lock_guard lock(mutex_);
    return std::exchange(commands_, {});
  }
  // Waits up to `ms` until `count` commands were answered in all (their answers returned).
  bool WaitAnswered(int count, int ms = 20000) {
    std::unique_lock lock(mutex_);
    return answered_changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return answered_ >= count; });
  }
  // Bytes that followed a command (the block after XCFG): read on request.
  std::vector<uint8_t> ReadBlock(kordal::comms::TcpSocket* client, std::size_t size) {
    std::vector<uint8_t> bytes(size);
    bytes.resize(client->ReadFully(bytes.data(), size));
    return bytes;
  }

 protected:
  void Serve(kordal::comms::TcpSocket* client) override {
    std::string code, rest;
    uint8_t first = 0;
    if (client->ReadByte(&first, 50) != kordal::comms::ByteWait::kByte) return;
    client->PushBack(first);
    if (!kordal::comms::ak_read(client, &code, &rest, 2000)) return;
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(code);
      const auto found = script_.find(code);
      if (found != script_.end()) answer = found->second;
    }
    if (answer) {
      answer(client);
    } else {
      WriteAKReply(client, code, 0);
    }
    std::lock_guard lock(mutex_);
    ++answered_;
    answered_changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Answer> script_;
  std::vector<std::string> commands_;
  int answered_ = 0;
  std::condition_variable answered_changed_;
};

class ServedUnit : public LoopbackUnit {
 public:
  ServedUnit(DAQStructure* unit, kordal::comms::AKServerContext context) : unit_(unit), context_(std::move(context)) {
    Begin();
  }
  ~ServedUnit() override { Stop(); }

 protected:
  void Serve(kordal::comms::TcpSocket* client) override { kordal::comms::ak_process(unit_, client, context_); }

 private:
  DAQStructure* unit_;
  kordal::comms::AKServerContext context_;
};

}  // namespace kordal::test
