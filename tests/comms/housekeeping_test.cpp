// The housekeeping passes on an injected clock and random numbers: the update-check
// schedule, the user's request, the crash-report batch with its thank-you, the back-off; and
// the thread's life.
#include "comms/housekeeping_thread.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kordal::comms::HouseKeeping;
using kordal::comms::HouseKeepingServices;

struct Scripted {
  int64_t now_ms = 0;
  uint32_t random = 0;
  bool checks_on = false;
  bool check_succeeds = false;
  std::vector<int64_t> checks_at;  // minutes
  int32_t waiting = 0;             // compressed dumps
  std::vector<bool> upload_results;  // per upload call; past the end: success
  int uploads = 0;
  bool upload_request = false;
  std::vector<wxString> popups;

  HouseKeepingServices Services() {
    HouseKeepingServices s;
    s.checksOn = [this] { return checks_on; };
    s.checkForUpdate = [this] {
      checks_at.push_back(now_ms / 60000);
      return check_succeeds;
    };
    s.compressCrashDumps = [] { return false; };
    s.countCrashDumps = [this] { return waiting; };
    s.uploadCrashDumps = [this](uint32_t* uploaded) {
      const bool ok = size_t(uploads) >= upload_results.size() || upload_results[size_t(uploads)];
      ++uploads;
      *uploaded = ok ? 1 : 0;
      if (ok) --waiting;
      return ok ? 0 : 1;
    };
    s.takeCrashUploadRequest = [this] { return std::exchange(upload_request, false); };
    s.popup = [this](const wxString& text) { popups.push_back(text); };
    s.nowMilliseconds = [this] { return now_ms; };
    s.randomZeroToFour = [this] { return random; };
    return s;
  }
};

class HouseKeepingPasses : public ::testing::Test {
 protected:
  HouseKeeping& Begin() {
    work_ = std::make_unique<HouseKeeping>(&daq_, script_.Services());
    work_->Start();
    return *work_;
  }
  uint32_t State() const { return daq_.housekeeping_activity.load(); }
  DAQStructure daq_;
  Scripted script_;
  std::unique_ptr<HouseKeeping> work_;
};

TEST_F(HouseKeepingPasses, WithoutTheSettingOnlyTheUsersRequestChecks) {
  HouseKeeping& work = Begin();
  EXPECT_EQ(State(), 1u);
  std::vector<uint32_t> states;
  std::vector<size_t> checks;
  for (int pass = 0; pass < 6; ++pass) {
    if (pass == 2) daq_.update_check_request = 1;
    work.Pass();
    states.push_back(State());
    checks.push_back(script_.checks_at.size());
  }
  script_.check_succeeds = true;
  EXPECT_EQ(states, (std::vector<uint32_t>{0, 0, 5, 5, 0, 0}));
  EXPECT_EQ(checks, (std::vector<size_t>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(daq_.update_check_request.load(), 0);
  for (int pass = 0; pass < 300; ++pass, script_.now_ms += 60000) work.Pass();
  EXPECT_EQ(script_.checks_at.size(), 2u) << "the failed check stays on its schedule";
}

TEST_F(HouseKeepingPasses, OnAndReachableChecksOnce) {
  script_.checks_on = true;
  script_.check_succeeds = true;
  HouseKeeping& work = Begin();
  for (int pass = 0; pass < 500; ++pass, script_.now_ms += 60000) work.Pass();
  EXPECT_EQ(script_.checks_at, (std::vector<int64_t>{0}));
  EXPECT_EQ(State(), 0u) << "a check the user did not ask for is not announced";
}

TEST_F(HouseKeepingPasses, UnreachableServiceIsAskedOnADoublingScheduleThenNoMore) {
  const struct {
    uint32_t random;
    std::vector<int64_t> minutes;
  } kCases[] = {{0, {0, 5, 15, 35, 75}}, {4, {0, 9, 27, 63}}};
  for (const auto& c : kCases) {
    script_ = Scripted{};
    script_.checks_on = true;
    script_.random = c.random;
    HouseKeeping& work = Begin();
    EXPECT_EQ(work.intervalMilliseconds(), (5 + c.random) * 60000);
    for (int pass = 0; pass < 600; ++pass, script_.now_ms += 60000) work.Pass();
    EXPECT_EQ(script_.checks_at, c.minutes) << c.random;
  }
}

TEST_F(HouseKeepingPasses, ThreeReportsOnePerPassThenOneThankYou) {
  script_.waiting = 3;
  HouseKeeping& work = Begin();
  work.Pass();  // compression over
  EXPECT_EQ(daq_.upload_total.load(), 3u);
  script_.upload_request = true;
  work.Pass();
  EXPECT_EQ(State(), 4u);
  std::vector<uint32_t> shown;  // the status bar's "n of 3" after each pass
  for (int pass = 0; pass < 4; ++pass) {
    work.Pass();
    shown.push_back(daq_.upload_index.load() + 1);
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(script_.uploads, 3);
  EXPECT_EQ(State(), 0u);
  ASSERT_EQ(script_.popups.size(), 1u);
  EXPECT_EQ(script_.popups[0],
            "Thank you!  Your assistance in reporting issues is appreciated.  3 crash reports were successfully "
            "uploaded.");
}

TEST_F(HouseKeepingPasses, AFailedUploadIsTriedAgainAfterTheBackOff) {
  script_.waiting = 1;
  script_.upload_results = {false};
  HouseKeeping& work = Begin();
  work.Pass();
  script_.upload_request = true;
  work.Pass();
  work.Pass();
  EXPECT_EQ(script_.uploads, 1);
  for (int pass = 0; pass < 300; ++pass) work.Pass();
  EXPECT_EQ(script_.uploads, 1) << "300 passes of back-off";
  EXPECT_EQ(State(), 4u);
  work.Pass();
  EXPECT_EQ(script_.uploads, 2);
  work.Pass();
  ASSERT_EQ(script_.popups.size(), 1u);
  EXPECT_EQ(script_.popups[0],
            "Thank you!  Your assistance in reporting issues is appreciated.  A crash report was successfully uploaded.");
}

TEST_F(HouseKeepingPasses, ABatchThatFoundNothingEndsWithoutThanks) {
  HouseKeeping& work = Begin();
  work.Pass();
  script_.upload_request = true;
  work.Pass();
  work.Pass();
  EXPECT_EQ(State(), 0u);
  EXPECT_EQ(script_.uploads, 0);
  EXPECT_TRUE(script_.popups.empty());
}

TEST(HouseKeepingThread, RunsItsPassesUntilDeleted) {
  DAQStructure daq;
  std::mutex mutex;
  std::condition_variable condition;
  Scripted script;
  std::atomic<int> compressions{0};
  HouseKeepingServices services = script.Services();
  services.compressCrashDumps = [&] { return ++compressions, false; };
  kordal::comms::HouseKeepingThread thread(&daq, &condition, &mutex);
  thread.Connect(services);
  ASSERT_TRUE(thread.Create());
  ASSERT_TRUE(thread.Run());
  thread.Delete();
  ASSERT_TRUE(thread.WaitForEnd(std::chrono::seconds(30)));
  EXPECT_EQ(compressions.load(), 1) << "the first pass runs before the first wait";
  EXPECT_EQ(daq.state_housekeeping.load(), uint32_t(THREAD_FINISHING));
}

}  // namespace
