// NI System Configuration: the hardware search, the chassis LEDs and switch, as the chassis
// front-panel code reaches them.
#include "sim_fixture.h"

namespace nisim_test {
namespace {

using namespace kordal::nisim;

// Walks the hardware search from session to enumeration to resource, then reads and writes the
// chassis LEDs and switch through that resource. Open() fills the three handles in this order and
// Close() releases them in reverse. The tests compare what the driver returns with what the
// control sees, moving virtual time by hand where a change has a time or a duration. LED writes
// stay pending on the resource until they are saved.
class SysCfgTest : public SimTest {
 protected:
  // The base set-up must run first, as it loads the libraries, obtains the control and resets it;
  // the chassis is then the only device.
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(ctl->AddDevice(PresetCdaq9178("cDAQ1", 0x1234)), 0);
  }

  // Opens a session and takes the first resource of the "nipie" search.
  NISysCfgStatus Open() {
    NISysCfgStatus s =
        sc.NISysCfgInitializeSession(nullptr, nullptr, nullptr, NISysCfgLocaleDefault, 1, 10000, nullptr, &session);
    // On an early return the later handles keep their null, which Close() skips.
    if (s != NISysCfg_OK) return s;
    s = sc.NISysCfgFindHardware(session, NISysCfgFilterModeMatchValuesAll, nullptr, "nipie", &resources);
    if (s != NISysCfg_OK) return s;
    // An empty search is reported here as NISysCfg_EndOfEnum, not by the search call itself.
    return sc.NISysCfgNextResource(session, resources, &resource);
  }

  // Releases the handles from the innermost outwards. The members keep their old values, so a
  // second call would try to close them again.
  void Close() {
    for (void* handle : {resource, resources, session}) {
      if (handle) {
        EXPECT_EQ(sc.NISysCfgCloseHandle(handle), NISysCfg_OK);
      }
    }
  }

  NISysCfgSessionHandle session = nullptr;
  NISysCfgEnumResourceHandle resources = nullptr;
  NISysCfgResourceHandle resource = nullptr;
};

TEST_F(SysCfgTest, FindsTheChassisAndItsFrontPanel) {
  ASSERT_EQ(Open(), NISysCfg_OK);
  ASSERT_NE(resource, nullptr);
  // Both start at -1, which no count can be, so an output left unwritten shows up.
  int leds = -1, switches = -1;
  ASSERT_EQ(sc.NISysCfgGetResourceProperty(resource, NISysCfgResourcePropertyNumberOfUserLedIndicators, &leds),
            NISysCfg_OK);
  ASSERT_EQ(sc.NISysCfgGetResourceProperty(resource, NISysCfgResourcePropertyNumberOfUserSwitches, &switches),
            NISysCfg_OK);
  EXPECT_EQ(leds, 2);
  EXPECT_EQ(switches, 1);
  NISysCfgResourceHandle second = nullptr;
  // The chassis is the only match, so the second step ends the enumeration and leaves the output
  // null.
  EXPECT_EQ(sc.NISysCfgNextResource(session, resources, &second), NISysCfg_EndOfEnum);
  EXPECT_EQ(second, nullptr);
  Close();
}

TEST_F(SysCfgTest, LedStatesTakeEffectWhenSavedAndKeepTheirHistory) {
  ASSERT_EQ(Open(), NISysCfg_OK);
  // Moves the clock off zero so that the first history entry has a time of its own.
  ctl->AdvanceTime(1.5);
  // Indexed properties are written by adding the index to the property identifier.
  ASSERT_EQ(sc.NISysCfgSetResourceProperty(resource, NISysCfgIndexedPropertyUserLedIndicatorState + 0,
                                           NISysCfgLedStateSolidYellow),
            NISysCfg_OK);
  ASSERT_EQ(
      sc.NISysCfgSetResourceProperty(resource, NISysCfgIndexedPropertyUserLedIndicatorState + 1, NISysCfgLedStateOff),
      NISysCfg_OK);
  EXPECT_EQ(ctl->LedState("cDAQ1", 0), NISysCfgLedStateOff);  // not saved yet
  ASSERT_EQ(sc.NISysCfgSaveResourceChanges(resource, nullptr, nullptr), NISysCfg_OK);
  EXPECT_EQ(ctl->LedState("cDAQ1", 0), NISysCfgLedStateSolidYellow);
  int state = -1;
  // Reading takes the index as a separate argument, whereas writing adds it to the identifier.
  ASSERT_EQ(sc.NISysCfgGetResourceIndexedProperty(resource, NISysCfgIndexedPropertyUserLedIndicatorState, 0, &state),
            NISysCfg_OK);
  EXPECT_EQ(state, NISysCfgLedStateSolidYellow);
  ctl->AdvanceTime(0.5);
  ASSERT_EQ(sc.NISysCfgSetResourceProperty(resource, NISysCfgIndexedPropertyUserLedIndicatorState,
                                           NISysCfgLedStateBlinkingGreen),
            NISysCfg_OK);
  ASSERT_EQ(sc.NISysCfgSaveResourceChanges(resource, nullptr, nullptr), NISysCfg_OK);
  // Two saves touched LED 0, at 1.5 s and at 1.5 + 0.5 = 2.0 s. The write to LED 1 does not appear
  // in this history.
  std::vector<TimedValue> history = ctl->LedHistory("cDAQ1", 0);
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].time, 1.5);
  EXPECT_EQ(history[0].value, NISysCfgLedStateSolidYellow);
  EXPECT_EQ(history[1].time, 2.0);
  EXPECT_EQ(history[1].value, NISysCfgLedStateBlinkingGreen);
  // LED 2 does not exist; the switch and the counts cannot be written.
  EXPECT_EQ(sc.NISysCfgSetResourceProperty(resource, NISysCfgIndexedPropertyUserLedIndicatorState + 2, 1),
            NISysCfg_InvalidArg);
  EXPECT_EQ(sc.NISysCfgSetResourceProperty(resource, NISysCfgIndexedPropertyUserSwitchState, 1),
            NISysCfg_ReadOnlyProperty);
  Close();
}

TEST_F(SysCfgTest, SwitchPressesFromTheControl) {
  ASSERT_EQ(Open(), NISysCfg_OK);
  int state = -1;
  // Asks the driver anew on each call, so it follows changes made through the control.
  auto read = [&] {
    EXPECT_EQ(sc.NISysCfgGetResourceIndexedProperty(resource, NISysCfgIndexedPropertyUserSwitchState, 0, &state),
              NISysCfg_OK);
    return state;
  };
  EXPECT_EQ(read(), NISysCfgSwitchStateReleased);
  ASSERT_EQ(ctl->SetSwitch("cDAQ1", 0, true), 0);
  EXPECT_EQ(read(), NISysCfgSwitchStatePressed);
  // Releases the held switch first, so that the next pressed reading can come only from the timed
  // press.
  ASSERT_EQ(ctl->SetSwitch("cDAQ1", 0, false), 0);
  ASSERT_EQ(ctl->PressSwitch("cDAQ1", 0, 0.3), 0);
  EXPECT_EQ(read(), NISysCfgSwitchStatePressed);
  ctl->AdvanceTime(0.2);
  EXPECT_EQ(read(), NISysCfgSwitchStatePressed);
  // Now 0.4 s have passed since a press of 0.3 s; after the first 0.2 s it was still down.
  ctl->AdvanceTime(0.2);
  EXPECT_EQ(read(), NISysCfgSwitchStateReleased);
  EXPECT_EQ(sc.NISysCfgGetResourceIndexedProperty(resource, NISysCfgIndexedPropertyUserSwitchState, 1, &state),
            NISysCfg_InvalidArg);
  EXPECT_NE(ctl->PressSwitch("cDAQ1", 1, 0.3), 0);
  Close();
}

TEST_F(SysCfgTest, NoChassisNoResource) {
  ASSERT_EQ(ctl->Unplug("cDAQ1", true), 0);
  // Unlike a failed session or search, this status leaves both the session and the enumeration
  // open.
  EXPECT_EQ(Open(), NISysCfg_EndOfEnum);  // the search runs, but finds nothing
  EXPECT_EQ(resource, nullptr);
  session = nullptr;  // handles of this test are closed with the reset
  resources = nullptr;
  NISysCfgSessionHandle remote = nullptr;
  // A named target is refused, while the null used elsewhere reaches the local system.
  EXPECT_EQ(sc.NISysCfgInitializeSession("otherhost", nullptr, nullptr, 0, 1, 10000, nullptr, &remote),
            NISysCfg_InvalidTarget);
}

TEST_F(SysCfgTest, ExpertsSelectTheResources) {
  ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 1)), 0);
  ASSERT_EQ(sc.NISysCfgInitializeSession(nullptr, nullptr, nullptr, 0, 1, 10000, nullptr, &session), NISysCfg_OK);
  ASSERT_EQ(sc.NISysCfgFindHardware(session, NISysCfgFilterModeMatchValuesAll, nullptr, "daqmx", &resources),
            NISysCfg_OK);
  EXPECT_EQ(sc.NISysCfgNextResource(session, resources, &resource), NISysCfg_EndOfEnum);
  // The member is about to receive a new enumeration, so the old handle has to be closed while it
  // is still known.
  EXPECT_EQ(sc.NISysCfgCloseHandle(resources), NISysCfg_OK);
  ASSERT_EQ(sc.NISysCfgFindHardware(session, NISysCfgFilterModeMatchValuesAll, nullptr, "nipie", &resources),
            NISysCfg_OK);
  int found = 0;
  // Each step hands out a resource that the caller must close before the variable is overwritten.
  while (sc.NISysCfgNextResource(session, resources, &resource) == NISysCfg_OK) {
    ++found;
    EXPECT_EQ(sc.NISysCfgCloseHandle(resource), NISysCfg_OK);
  }
  resource = nullptr;
  // The chassis and the card Dev1 both belong to this expert, though the one before found neither.
  EXPECT_EQ(found, 2);
  EXPECT_EQ(sc.NISysCfgCloseHandle(session), NISysCfg_OK);
  EXPECT_EQ(sc.NISysCfgCloseHandle(session), NISysCfg_InvalidArg);  // closed already
  session = nullptr;
  // The enumeration outlives its session as a handle: it still closes normally after the session
  // is gone.
  EXPECT_EQ(sc.NISysCfgCloseHandle(resources), NISysCfg_OK);
}

TEST_F(SysCfgTest, CallsShareTheLogAndTheFaults) {
  FaultSpec f;
  f.function = "NISysCfgSaveResourceChanges";
  // The fault is tied to the chassis, which the save call names only indirectly, through its
  // resource handle.
  f.device = "cDAQ1";
  f.status = NISysCfg_Timeout;
  ctl->AddFault(f);
  ctl->ClearCallLog();
  ASSERT_EQ(Open(), NISysCfg_OK);
  ASSERT_EQ(sc.NISysCfgSetResourceProperty(resource, NISysCfgIndexedPropertyUserLedIndicatorState, 2), NISysCfg_OK);
  EXPECT_EQ(sc.NISysCfgSaveResourceChanges(resource, nullptr, nullptr), NISysCfg_Timeout);
  // A save that fails must not apply the pending value 2, so the LED stays off.
  EXPECT_EQ(ctl->LedState("cDAQ1", 0), 0);
  std::vector<CallRecord> log = ctl->CallLog();
  // Open() makes three calls, and the set and the failed save make five.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].function, "NISysCfgInitializeSession");
  // The text leaves out the last two arguments, a null pointer and the session output.
  EXPECT_EQ(log[0].args, "null, null, null, 0, 1, 10000");
  EXPECT_EQ(log[1].args, "1, \"nipie\"");
  EXPECT_EQ(log[3].function, "NISysCfgSetResourceProperty");
  EXPECT_EQ(log[3].device, "cDAQ1");
  // Property identifiers are logged in hexadecimal and the value in decimal.
  EXPECT_EQ(log[3].args, "0x107D000, 2");
  EXPECT_EQ(log[4].status, NISysCfg_Timeout);
  Close();
}

}  // namespace
}  // namespace nisim_test
