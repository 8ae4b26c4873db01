#pragma once
// The user LEDs and the user switch on the front of an NI CompactDAQ chassis, reached through
// NI System Configuration (the forwarding functions of driver_binding.h).
//
// The application keeps one object for the LEDs while it runs (StartChassisLeds at start-up
// with the "cDAQ" option, StopChassisLeds at exit); the display thread opens an object of
// its own for the switch; the low-speed output thread writes LEDs 0 and 1 through the
// application's object. Writes are not locked here: the object is only ever written by the
// thread that owns it at the time.
//
// Nothing is reported: a missing chassis, an unbound library or a failing call leave the
// count 0, and then writes answer false and reads 0. Only the first resource that the
// hardware search finds is used.
#include <cstdint>
#include <memory>

#include "daq/nidaqmx/driver_binding.h"

class CDAQChassisIO {
 public:
  // Opens a session, finds the chassis, reads the LED count, marks the object open and
  // switches every LED off. Returns this object.
  CDAQChassisIO* OpenLeds();
  // Switches every LED off, then closes the handles.
  void CloseLeds();
  // Writes and saves the state of LED `index` (NI System Configuration user-LED states: 0
  // off, 1, 2, 4, 8); true only when both calls succeeded. False, calling nothing, unless
  // the object is open for LEDs with a chassis and `index` is below the LED count.
  bool SetLed(uint32_t index, int32_t state);
  // The state of LED `index`; 0 when not available.
  int32_t GetLed(uint32_t index);

  // Opens a session, finds the chassis and reads the switch count. Returns this object.
  CDAQChassisIO* OpenSwitches();
  // Closes the resource, the enumeration and the session that are open. Closed handles are
  // forgotten, so a second close closes nothing.
  void Close();
  // The state of switch `index` (1 pressed); 0 when not available.
  int32_t GetSwitch(uint32_t index);

  NISysCfgResourceHandle resource = nullptr;           // the chassis; null when not found
  NISysCfgEnumResourceHandle resource_enum = nullptr;  // the hardware search; null when it failed
  NISysCfgSessionHandle syscfg_handle = nullptr;       // null when no session was opened
  int32_t count = 0;    // user LEDs (LED object) or switches (switch object); 0 when none
  uint8_t is_open = 0;  // 1 once opened for LEDs

 private:
  void Open(NISysCfgResourceProperty count_property);
  int32_t ReadIndexed(NISysCfgIndexedProperty property, uint32_t index);
};

namespace kordal::daq {

// The application's LED object: with the "cDAQ" option, binds NI System Configuration and
// opens the LEDs; with at least one LED, LED 0 shows state 2 and LED 1 is off, and the
// object is kept. Null (nothing kept) without the option, without the library or without an
// LED.
std::unique_ptr<CDAQChassisIO> StartChassisLeds(bool cdaq_option);
// Switches the LEDs off and closes the object; nothing for null.
void StopChassisLeds(std::unique_ptr<CDAQChassisIO>* leds);

}  // namespace kordal::daq
