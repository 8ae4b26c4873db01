// NI System Configuration: sessions, the hardware search and resource properties.
//
// Every device of the inventory is a hardware resource found by the experts it names
// (DeviceSpec::syscfg_experts, "nipie" by default). The front-panel properties of a
// CompactDAQ chassis come from its user LED and switch counts: LED states written through
// the resource take effect when the changes are saved, each save is kept in the LED's
// history with its time; switch states are pressed by the Control. Other properties are
// stored as written and read back after saving.
#include <algorithm>

#include "platform/nidaqmx/names.h"
#include "platform/nidaqmx/nisyscfg_api.h"
#include "platform/nidaqmx/simulator.h"

namespace kordal::nisim {

namespace {

// Handles are numbers drawn from next_handle_ and dressed as pointers: keys into handles_, not
// addresses, so they must not be dereferenced.
void* ToHandle(uint64_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }
uint64_t FromHandle(void* h) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)); }

}  // namespace

// Call with mutex_ held. The kind check makes a live handle of the wrong sort, such as a session
// passed where a resource is expected, fail like an unknown one.
Simulator::HandleRec* Simulator::FindHandle(void* handle, HandleRec::Kind kind) {
  auto it = handles_.find(FromHandle(handle));
  if (it == handles_.end() || it->second.kind != kind) return nullptr;
  return &it->second;
}

// Call with mutex_ held. A resource handle stores the device's name, which is looked up again on
// each use, so a device that has gone since the search gives NISysCfg_ResourceNotPresent.
// `*status` is written only when null is returned.
Simulator::DeviceRec* Simulator::ResourceDevice(void* resource, int32_t* status) {
  HandleRec* h = FindHandle(resource, HandleRec::kResource);
  if (!h || h->devices.empty()) {
    *status = NISysCfg_InvalidArg;
    return nullptr;
  }
  DeviceRec* dev = FindDevice(h->devices.front());
  if (!dev || !dev->setup.present) {
    *status = NISysCfg_ResourceNotPresent;
    return nullptr;
  }
  return dev;
}

int32_t Simulator::InitializeSession(const char* target, uint32_t /*timeout_ms*/, void** expert_enum, void** session) {
  if (!session) return NISysCfg_InvalidArg;
  // A null or blank target means the local machine, just as "localhost" does in any letter case;
  // other targets are refused.
  std::string t = target ? Lower(Trim(target)) : "";
  if (!t.empty() && t != "localhost") return NISysCfg_InvalidTarget;
  Lock lock(mutex_);
  uint64_t id = next_handle_++;
  handles_[id] = HandleRec{HandleRec::kSession, {}, 0};
  *session = ToHandle(id);
  // The expert enumeration is optional and gets its own handle, which has to be closed separately
  // from the session's.
  if (expert_enum) {
    uint64_t experts = next_handle_++;
    handles_[experts] = HandleRec{HandleRec::kExperts, {}, 0};
    *expert_enum = ToHandle(experts);
  }
  return NISysCfg_OK;
}

// The result is a snapshot of device names in inventory order, with its cursor at 0. A search that
// matches nothing still succeeds and returns an empty list, whose first NextResource call answers
// NISysCfg_EndOfEnum.
int32_t Simulator::FindHardware(void* session, int32_t /*filter_mode*/, const char* experts, void** resources) {
  if (!resources) return NISysCfg_InvalidArg;
  Lock lock(mutex_);
  if (!FindHandle(session, HandleRec::kSession)) return NISysCfg_InvalidArg;
  std::vector<std::string> wanted;
  for (const std::string& e : SplitList(experts ? experts : "")) wanted.push_back(Lower(e));
  HandleRec found{HandleRec::kResources, {}, 0};
  for (const auto& d : devices_) {
    if (!d->setup.present) continue;
    // Without an expert filter every present device matches; otherwise one expert in common is
    // enough, compared without regard to case.
    bool match = wanted.empty();
    for (const std::string& e : SplitList(d->setup.syscfg_experts))
      match = match || std::find(wanted.begin(), wanted.end(), Lower(e)) != wanted.end();
    if (match) found.devices.push_back(d->setup.name);
  }
  uint64_t id = next_handle_++;
  handles_[id] = std::move(found);
  *resources = ToHandle(id);
  return NISysCfg_OK;
}

// Hands out the list's devices one per call, each under a new resource handle that the caller
// closes. At the end `*resource` is null and the cursor stays put, so further calls give the same
// answer.
int32_t Simulator::NextResource(void* session, void* resources, void** resource) {
  if (!resource) return NISysCfg_InvalidArg;
  Lock lock(mutex_);
  if (!FindHandle(session, HandleRec::kSession)) return NISysCfg_InvalidArg;
  HandleRec* list = FindHandle(resources, HandleRec::kResources);
  if (!list) return NISysCfg_InvalidArg;
  *resource = nullptr;
  if (list->next >= list->devices.size()) return NISysCfg_EndOfEnum;
  uint64_t id = next_handle_++;
  handles_[id] = HandleRec{HandleRec::kResource, {list->devices[list->next++]}, 0};
  *resource = ToHandle(id);
  return NISysCfg_OK;
}

// No resource is given here, so a property outside the built-in ones takes its type from the first
// device that has a saved value for it, and counts as an integer when none has.
Value::Type Simulator::PropertyType(int32_t property) {
  Lock lock(mutex_);
  if (property == NISysCfgResourcePropertyNumberOfUserLedIndicators ||
      property == NISysCfgResourcePropertyNumberOfUserSwitches)
    return Value::kInt;
  // An indexed property's number is its base plus the index, with room for 0x1000 indices: base +
  // 2 is the third LED.
  if (property >= NISysCfgIndexedPropertyUserLedIndicatorState &&
      property < NISysCfgIndexedPropertyUserLedIndicatorState + 0x1000)
    return Value::kInt;
  if (property >= NISysCfgIndexedPropertyUserSwitchState && property < NISysCfgIndexedPropertyUserSwitchState + 0x1000)
    return Value::kInt;
  for (const auto& d : devices_) {
    auto it = d->syscfg.find(property);
    if (it != d->syscfg.end()) return it->second.type;
  }
  return Value::kInt;
}

// The two counts are derived from the device's vectors. Other properties come from the saved
// values, so a value still waiting in `pending` is not seen here.
int32_t Simulator::GetResourceProperty(void* resource, int32_t property, Value* out) {
  if (!out) return NISysCfg_InvalidArg;
  Lock lock(mutex_);
  int32_t status = 0;
  DeviceRec* dev = ResourceDevice(resource, &status);
  if (!dev) return status;
  if (property == NISysCfgResourcePropertyNumberOfUserLedIndicators) {
    *out = Value::Int(static_cast<int64_t>(dev->leds.size()));
    return NISysCfg_OK;
  }
  if (property == NISysCfgResourcePropertyNumberOfUserSwitches) {
    *out = Value::Int(static_cast<int64_t>(dev->switches.size()));
    return NISysCfg_OK;
  }
  auto it = dev->syscfg.find(property);
  if (it == dev->syscfg.end()) return NISysCfg_PropDoesNotExist;
  *out = it->second;
  return NISysCfg_OK;
}

// Here the index is a separate argument and `property` must be the bare base, whereas
// SetResourceProperty expects base + index: the third LED is read as (base, 2) but written as base
// + 2.
int32_t Simulator::GetResourceIndexedProperty(void* resource, int32_t property, uint32_t index, Value* out) {
  if (!out) return NISysCfg_InvalidArg;
  Lock lock(mutex_);
  int32_t status = 0;
  DeviceRec* dev = ResourceDevice(resource, &status);
  if (!dev) return status;
  if (property == NISysCfgIndexedPropertyUserLedIndicatorState) {
    if (index >= dev->leds.size()) return NISysCfg_InvalidArg;
    *out = Value::Int(dev->leds[index]);
    return NISysCfg_OK;
  }
  // A switch has no stored state to return: SwitchPressed works it out for the present moment.
  if (property == NISysCfgIndexedPropertyUserSwitchState) {
    if (index >= dev->switches.size()) return NISysCfg_InvalidArg;
    *out =
        Value::Int(SwitchPressed(*dev, index, NowLocked()) ? NISysCfgSwitchStatePressed : NISysCfgSwitchStateReleased);
    return NISysCfg_OK;
  }
  return NISysCfg_PropDoesNotExist;
}

// Only queues the value; SaveResourceChanges applies it. Writing the same property twice before a
// save keeps the last value.
int32_t Simulator::SetResourceProperty(void* resource, int32_t property, const Value& value) {
  Lock lock(mutex_);
  int32_t status = 0;
  DeviceRec* dev = ResourceDevice(resource, &status);
  if (!dev) return status;
  const int32_t led0 = NISysCfgIndexedPropertyUserLedIndicatorState;
  const int32_t switch0 = NISysCfgIndexedPropertyUserSwitchState;
  if (property >= led0 && property < led0 + 0x1000) {
    // With four LEDs, offsets 0 to 3 pass and 4 is refused. Rejecting it here keeps the save from
    // storing it as an ordinary property.
    if (static_cast<size_t>(property - led0) >= dev->leds.size()) return NISysCfg_InvalidArg;
    if (value.type != Value::kInt) return NISysCfg_InvalidArg;
  } else if ((property >= switch0 && property < switch0 + 0x1000) ||
             property == NISysCfgResourcePropertyNumberOfUserLedIndicators ||
             property == NISysCfgResourcePropertyNumberOfUserSwitches) {
    return NISysCfg_ReadOnlyProperty;
  }
  dev->pending[property] = value;
  return NISysCfg_OK;
}

int32_t Simulator::SaveResourceChanges(void* resource, bool* restart) {
  Lock lock(mutex_);
  int32_t status = 0;
  DeviceRec* dev = ResourceDevice(resource, &status);
  if (!dev) return status;
  const int32_t led0 = NISysCfgIndexedPropertyUserLedIndicatorState;
  // Read once, so that all LEDs changed by one save carry the same time in their histories.
  double now = NowLocked();
  for (const auto& [property, value] : dev->pending) {
    // Testing against led0 first keeps the difference from going negative and wrapping to a huge
    // size_t.
    if (property >= led0 && static_cast<size_t>(property - led0) < dev->leds.size()) {
      size_t index = static_cast<size_t>(property - led0);
      dev->leds[index] = static_cast<int32_t>(value.i);
      // An entry is added even when the LED already had this state. led_history is indexed like
      // leds and must be as long.
      dev->led_history[index].push_back({now, static_cast<double>(value.i)});
    } else {
      dev->syscfg[property] = value;
    }
  }
  dev->pending.clear();
  if (restart) *restart = false;
  return NISysCfg_OK;
}

// Closes any kind of handle. Resources taken from a list have their own records and outlive it;
// closing a handle twice gives NISysCfg_InvalidArg.
int32_t Simulator::CloseHandle(void* handle) {
  Lock lock(mutex_);
  auto it = handles_.find(FromHandle(handle));
  if (it == handles_.end()) return NISysCfg_InvalidArg;
  handles_.erase(it);
  return NISysCfg_OK;
}

// Only a resource has a name. It is read from the handle's record, so it is still returned after
// the device has gone.
std::string Simulator::HandleName(void* handle) {
  Lock lock(mutex_);
  auto it = handles_.find(FromHandle(handle));
  if (it == handles_.end()) return "";
  switch (it->second.kind) {
    case HandleRec::kSession: return "";
    case HandleRec::kExperts: return "";
    case HandleRec::kResources: return "";
    case HandleRec::kResource: return it->second.devices.empty() ? "" : it->second.devices.front();
  }
  return "";
}

}  // namespace kordal::nisim
