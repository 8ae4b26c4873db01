#pragma once
// One simulated Kvaser "Leaf" channel for tests of the CAN threads, and a node on its hub bus
// that sends frames and hears what the program sends. The channel is described to the
// program's own Kvaser layer, which the binding binds where no Kvaser library is installed (by
// the test's BindCANDrivers or by the program): no library path is set. Construct it after a
// DriverBindingScope; it clears the layer's state again at its end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "can/can_handle.h"
#include "daq/can_binding.h"
#include "platform/can/sim/cansim_control.h"

class KvaserHub {
 public:
  KvaserHub() {
    control_ = kordal::cansim::LoadControl(kordal::daq::OwnCANLayer(kordal::daq::CANLibrary::kKvaser).c_str());
    EXPECT_NE(control_, nullptr);
    if (!control_) return;
    control_->Clear();
    control_->kvaser = {{"Leaf", "", 0, 0, 0}};
  }
  ~KvaserHub() {
    can_close(&node_);
    if (control_) control_->Clear();
  }
  KvaserHub(const KvaserHub&) = delete;
  KvaserHub& operator=(const KvaserHub&) = delete;

  kordal::cansim::Control* control() { return control_; }

  // Opens the node on the channel's bus (once the library is bound); false when it failed.
  bool OpenNode(uint32_t bus_speed = 500000) {
    EXPECT_EQ(kordal::daq::BoundCANLibrary(kordal::daq::CANLibrary::kKvaser),
              kordal::daq::OwnCANLayer(kordal::daq::CANLibrary::kKvaser))
        << "a Kvaser library is installed here: the program bound it instead of its own layer";
    CANHardwareChannel hardware;
    hardware.vendor = 2;
    can_initialise(&hardware, &node_, bus_speed, true, nullptr, nullptr);
    return node_.isOpen != 0;
  }
  bool Send(int32_t id, const std::vector<uint8_t>& bytes, bool fd = false) {
    return can_transmit(&node_, id, fd, uint32_t(bytes.size()), bytes.data(), nullptr);
  }
  // One frame the node hears within `wait_ms` (the driver's wait for a frame).
  bool Hear(int32_t* id, std::vector<uint8_t>* bytes, uint32_t wait_ms = 20, bool fd = false) {
    bool pending = false;
    uint8_t data[kCANFrameBufferSize] = {};
    uint32_t length = 0;
    int32_t status = 0;
    if (!can_receive(&node_, wait_ms, fd, id, data, &length, &pending, &status)) return false;
    bytes->assign(data, data + length);
    return true;
  }
  // Sends `command` until a reply comes, at most `attempts` times (the program's channel may
  // still be opening); the reply's identifier and bytes.
  bool Ask(int32_t id, const std::vector<uint8_t>& command, int32_t* reply_id, std::vector<uint8_t>* reply,
           int attempts = 500) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
      Send(id, command);
      if (Hear(reply_id, reply)) return true;
    }
    return false;
  }

 private:
  kordal::cansim::Control* control_ = nullptr;
  CANHandle node_;
};
