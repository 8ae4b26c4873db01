// The keep-awake layer against a stand-in logind on a private bus: the inhibitor is asked
// for sleep, blocking, held until released, taken once however often it is asked for; without
// a bus the request fails with its reason and nothing is held.
#include <gtest/gtest.h>

#include <string>

#include "platform/power/sleep_inhibitor.h"
#include "tests/support/fake_logind.h"

namespace {

class SleepInhibitor : public ::testing::Test {
 protected:
  void TearDown() override {
    kordal::power::ReleaseSleepInhibitor();
    kordal::power::SetInhibitorBusAddress("");
  }
};

TEST_F(SleepInhibitor, IsHeldFromTheRequestUntilItsRelease) {
  FakeLogind logind;
  ASSERT_TRUE(logind.Usable()) << "no dbus-daemon here: scripts/setup installs it";
  kordal::power::SetInhibitorBusAddress(logind.Address());
  std::string error;
  ASSERT_TRUE(kordal::power::HoldSleepInhibitor("KordalRT", "Acquisition running", &error)) << error;
  EXPECT_TRUE(kordal::power::IsSleepInhibitorHeld());
  EXPECT_TRUE(logind.Held());
  EXPECT_EQ(logind.Calls(), std::vector<std::string>{"sleep|KordalRT|Acquisition running|block"});
  // Asked again while held: the one inhibitor stays, nothing more is asked.
  EXPECT_TRUE(kordal::power::HoldSleepInhibitor("KordalRT", "Acquisition running", nullptr));
  EXPECT_EQ(logind.Calls().size(), 1u);

  kordal::power::ReleaseSleepInhibitor();
  EXPECT_FALSE(kordal::power::IsSleepInhibitorHeld());
  EXPECT_TRUE(logind.Released(5000));
  kordal::power::ReleaseSleepInhibitor();  // nothing held: nothing happens

  ASSERT_TRUE(kordal::power::HoldSleepInhibitor("KordalRT", "next run", nullptr));
  EXPECT_EQ(logind.Calls().size(), 2u);
  EXPECT_TRUE(logind.Held());
}

TEST_F(SleepInhibitor, WithoutABusNothingIsHeldAndTheReasonIsGiven) {
  kordal::power::SetInhibitorBusAddress("unix:path=/nonexistent/kordal-test-bus");
  std::string error;
  EXPECT_FALSE(kordal::power::HoldSleepInhibitor("KordalRT", "Acquisition running", &error));
  EXPECT_FALSE(kordal::power::IsSleepInhibitorHeld());
  EXPECT_NE(error.find("no system bus"), std::string::npos) << error;
}

TEST_F(SleepInhibitor, ABusWithoutLogindIsARefusal) {
  FakeLogind bare_bus(false);
  ASSERT_TRUE(bare_bus.Usable()) << "no dbus-daemon here: scripts/setup installs it";
  kordal::power::SetInhibitorBusAddress(bare_bus.Address());
  std::string error;
  EXPECT_FALSE(kordal::power::HoldSleepInhibitor("KordalRT", "run", &error));
  EXPECT_FALSE(kordal::power::IsSleepInhibitorHeld());
  EXPECT_NE(error.find("logind refused the inhibitor"), std::string::npos) << error;
}

}  // namespace
