/*
 * Switches the LEDs of a CompactDAQ chassis and reads its LEDs and switches through NI System
 * Configuration. Open goes from the session to the hardware search, the first resource and its
 * element count, and stops at the first failure with the count 0. Later reads and writes test
 * `resource` and `count` first, so a failed open needs no error path of its own. Writing also
 * demands `is_open`, which OpenLeds sets and OpenSwitches does not.
 */
#include "daq/nidaqmx/chassis_io.h"

namespace {

constexpr unsigned int kConnectTimeoutMs = 10000;
constexpr const char* kExpert = "nipie";
constexpr NISysCfgResourceProperty kLedCount = 0x107B000;
constexpr NISysCfgIndexedProperty kLedState = 0x107D000;
constexpr NISysCfgResourceProperty kSwitchCount = 0x107E000;
constexpr NISysCfgIndexedProperty kSwitchState = 0x1080000;
constexpr int32_t kLedOff = 0;
constexpr int32_t kStartUpLedState = 2;

}  // namespace

// Handles held from an earlier Open are overwritten, not closed, so Close comes first. When a step
// fails its handle is put back to null, while those obtained before it stay for Close to release.
void CDAQChassisIO::Open(NISysCfgResourceProperty count_property) {
  count = 0;
  if (NISysCfgInitializeSession(nullptr, nullptr, nullptr, NISysCfgLocaleDefault, 1, kConnectTimeoutMs, nullptr,
                                &syscfg_handle) != NISysCfg_OK) {
    syscfg_handle = nullptr;
    return;
  }
  if (NISysCfgFindHardware(syscfg_handle, NISysCfgFilterModeMatchValuesAll, nullptr, kExpert, &resource_enum) !=
      NISysCfg_OK) {
    resource_enum = nullptr;
    return;
  }
  if (NISysCfgNextResource(syscfg_handle, resource_enum, &resource) != NISysCfg_OK) {
    resource = nullptr;
    return;
  }
  int32_t value = 0;
  if (NISysCfgGetResourceProperty(resource, count_property, &value) == NISysCfg_OK && value > 0) count = value;
}

CDAQChassisIO* CDAQChassisIO::OpenLeds() {
  Open(kLedCount);
  // Comes before the loop because SetLed tests it. It is set without a chassis too; the count 0
  // then keeps the loop from running.
  is_open = 1;
  for (int32_t i = 0; i < count; ++i) SetLed(static_cast<uint32_t>(i), kLedOff);
  return this;
}

void CDAQChassisIO::CloseLeds() {
  for (int32_t i = 0; i < count; ++i) SetLed(static_cast<uint32_t>(i), kLedOff);
  Close();
}

bool CDAQChassisIO::SetLed(uint32_t index, int32_t state) {
  if (is_open != 1 || resource == nullptr || count <= 0 || index >= static_cast<uint32_t>(count)) return false;
  // An indexed property is written at its identifier plus the element index.
  if (NISysCfgSetResourceProperty(resource, kLedState + static_cast<int32_t>(index), state) != NISysCfg_OK)
    return false;
  // Setting the property changes only the resource object in memory; saving applies it to the
  // chassis.
  return NISysCfgSaveResourceChanges(resource, nullptr, nullptr) == NISysCfg_OK;
}

int32_t CDAQChassisIO::ReadIndexed(NISysCfgIndexedProperty property, uint32_t index) {
  if (resource == nullptr || count <= 0 || index >= static_cast<uint32_t>(count)) return 0;
  int32_t value = 0;
  return NISysCfgGetResourceIndexedProperty(resource, property, index, &value) == NISysCfg_OK ? value : 0;
}

int32_t CDAQChassisIO::GetLed(uint32_t index) { return ReadIndexed(kLedState, index); }

CDAQChassisIO* CDAQChassisIO::OpenSwitches() {
  Open(kSwitchCount);
  return this;
}

// `count` and `is_open` keep their values; after closing, the null `resource` is what makes reads
// answer 0 and writes false.
void CDAQChassisIO::Close() {
  // Forgotten once closed: a handle closed twice could be one the library has since given
  // to someone else.
  for (void** handle : {&resource, &resource_enum, &syscfg_handle}) {
    if (*handle != nullptr) NISysCfgCloseHandle(*handle);
    *handle = nullptr;
  }
}

int32_t CDAQChassisIO::GetSwitch(uint32_t index) { return ReadIndexed(kSwitchState, index); }

namespace kordal::daq {

std::unique_ptr<CDAQChassisIO> StartChassisLeds(bool cdaq_option) {
  if (!cdaq_option || !initialise_NISysCfg_DLL()) return nullptr;
  auto leds = std::make_unique<CDAQChassisIO>();
  leds->OpenLeds();
  if (leds->count < 1) {
    // The session may be open although no LED was found, and the class has no destructor that
    // would close it.
    leds->CloseLeds();
    return nullptr;
  }
  leds->SetLed(0, kStartUpLedState);
  // On a chassis with a single LED the index test refuses this call and nothing is written.
  leds->SetLed(1, kLedOff);
  return leds;
}

void StopChassisLeds(std::unique_ptr<CDAQChassisIO>* leds) {
  if (leds == nullptr || *leds == nullptr) return;
  (*leds)->CloseLeds();
  leds->reset();
}

}  // namespace kordal::daq
