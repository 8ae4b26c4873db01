// The application options of old .daq files: written from the options in force, taken from a
// file only after a successful load, and the headless and remote ones only with the user's
// confirmation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daq/app_options_link.h"
#include "daq/daq_file.h"
#include "daq_file_fixture.h"

namespace {

using daq_test::DaqFileTest;
using daq_test::Fields;
using kordal::daq::DAQFileAppOptions;
using kordal::daq::kDAQFileVersion;

// A stand-in for the application's options record and its question to the user.
class AppOptionsLink : public DaqFileTest {
 protected:
  // The remote host and port chosen here differ from those in Version207() and from the defaults a
  // version 205 file yields, so taking either set is visible.
  void SetUp() override {
    DaqFileTest::SetUp();
    current_.remote_host = "10.1.1.1";
    current_.remote_port = 4000;
    current_.show_frame_rate = 1;
    Install(true, true);
  }
  void TearDown() override {
    // The installed hooks capture this fixture, so they are removed before it goes; a later load
    // would otherwise call into a destroyed object.
    kordal::daq::SetDAQAppOptionsHooks({});
    DaqFileTest::TearDown();
  }

  // Starts from an empty hooks record each time, so a hook that is not requested is really absent
  // and does not linger from an earlier call.
  void Install(bool with_set, bool with_confirm) {
    kordal::daq::DAQAppOptionsHooks hooks;
    hooks.get = [this] { return current_; };
    if (with_set)
      hooks.set = [this](const DAQFileAppOptions& options) {
        current_ = options;
        ++sets_;
      };
    if (with_confirm)
      hooks.confirm = [this](const DAQFileAppOptions& pending, const std::string& file) {
        asked_.push_back(pending);
        asked_file_ = file;
        return answer_;
      };
    kordal::daq::SetDAQAppOptionsHooks(hooks);
  }

  // Has the Python side write a file from the given fields, stores it as options.daq and loads it.
  // The version under test travels in the fields, while the version argument of the load stays the
  // same. A missing file also gives false, so ASSERT_TRUE covers both steps.
  bool LoadFields(Fields fields) {
    const auto files = daq_test::PythonWrite({fields});
    if (files.size() != 1) return false;
    daq_test::WriteBytes(Path("options.daq"), files[0]);
    return LoadDAQConfig(&daq(), Path("options.daq"), kDAQFileVersion);
  }

  // A file of version 207 with every option it carries.
  static Fields Version207() {
    return {{"version", "207"},
            {"options.anti_aliasing", "1"},
            {"options.headless", "1"},
            {"options.remote_daq", "1"},
            {"options.minimum_display_update", "25"},
            {"options.show_frame_rate", "0"},
            {"options.analyse_loaded_data", "0"},
            {"options.reload_data_at_start", "1"},
            {"options.acquisition_information", "5"},
            {"options.remote_host", "192.168.7.7"},
            {"options.remote_port", "22222"}};
  }

  // Both the get and the set hook work on this record, so it shows the options in force after a
  // load.
  DAQFileAppOptions current_;
  // Gets one entry for each question, so an empty list means the user was never asked.
  std::vector<DAQFileAppOptions> asked_;
  std::string asked_file_;
  // Declines by default; a test that wants the remote options taken must set it first.
  bool answer_ = false;
  // Tells a load that wrote back equal values from one that wrote nothing, which current_ alone
  // cannot show.
  int sets_ = 0;
};

TEST_F(AppOptionsLink, TheDisplayOptionsAreTakenAndTheRemoteOnesOnlyWhenConfirmed) {
  ASSERT_TRUE(LoadFields(Version207()));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_file_, Path("options.daq"));
  EXPECT_EQ(asked_[0].headless, 1);
  EXPECT_EQ(asked_[0].remote_host, "192.168.7.7");
  // Declined: the display options only.
  EXPECT_EQ(current_.anti_aliasing, 1);
  EXPECT_EQ(current_.minimum_display_update, 25u);
  EXPECT_EQ(current_.show_frame_rate, 0);
  EXPECT_EQ(current_.analyse_loaded_data, 0);
  EXPECT_EQ(current_.reload_data_at_start, 1);
  EXPECT_EQ(current_.acquisition_information, 5);
  // The headless flag, the remote flag, the host and the port are held back together when the user
  // declines.
  EXPECT_EQ(current_.headless, 0);
  EXPECT_EQ(current_.remote_daq, 0);
  EXPECT_EQ(current_.remote_host, "10.1.1.1");
  EXPECT_EQ(current_.remote_port, 4000u);
  EXPECT_TRUE(capture_.Contains("were not taken: the user declined them"));

  // Loads the same file again. The declined options still differ from those in force, so the
  // question comes up once more and this time the answer lets them through.
  answer_ = true;
  ASSERT_TRUE(LoadFields(Version207()));
  EXPECT_EQ(current_.headless, 1);
  EXPECT_EQ(current_.remote_daq, 1);
  EXPECT_EQ(current_.remote_host, "192.168.7.7");
  EXPECT_EQ(current_.remote_port, 22222u);
}

TEST_F(AppOptionsLink, NobodyToAskMeansNotTaken) {
  // A missing confirm hook counts as a refusal, but with its own log text. The display options are
  // still taken.
  Install(true, false);
  ASSERT_TRUE(LoadFields(Version207()));
  EXPECT_EQ(current_.headless, 0);
  EXPECT_EQ(current_.remote_host, "10.1.1.1");
  EXPECT_EQ(current_.anti_aliasing, 1);
  EXPECT_TRUE(capture_.Contains("LoadDAQConfig: The headless and remote options of '" + Path("options.daq") +
                                "' were not taken: nobody could be asked"));
}

TEST_F(AppOptionsLink, WithoutAnOptionsRecordNothingIsTaken) {
  // With no hooks at all there is nowhere to put even the display options. The load itself still
  // succeeds, and both groups are reported.
  kordal::daq::SetDAQAppOptionsHooks({});
  ASSERT_TRUE(LoadFields(Version207()));
  EXPECT_TRUE(capture_.Contains("were not taken: nobody could be asked"));
  EXPECT_TRUE(capture_.Contains("The application options of '" + Path("options.daq") + "' were not taken"));
}

TEST_F(AppOptionsLink, Version205GivesTheDefaultRemoteUnit) {
  answer_ = true;
  ASSERT_TRUE(LoadFields({{"version", "205"}}));
  ASSERT_EQ(asked_.size(), 1u);
  // The fields name no remote unit, so the load supplies a default one. It differs from the host
  // and port in force, and therefore needs the user's confirmation like a stored one.
  EXPECT_EQ(current_.remote_host, "127.0.0.1");
  EXPECT_EQ(current_.remote_port, 22221u);
  EXPECT_EQ(current_.headless, 0);
}

TEST_F(AppOptionsLink, SameRemoteOptionsAskNothing) {
  // Puts in force exactly what a version 206 file without remote fields yields, which leaves
  // nothing to confirm.
  current_.remote_host = "127.0.0.1";
  current_.remote_port = 22221;
  ASSERT_TRUE(LoadFields({{"version", "206"}, {"options.show_frame_rate", "1"}}));
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(sets_, 0);  // nothing differs
  // The interval of 40 differs while the remote options still agree, so the options are set
  // without a question: only a difference in the remote group asks.
  ASSERT_TRUE(LoadFields({{"version", "206"}, {"options.minimum_display_update", "40"}}));
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(current_.minimum_display_update, 40u);
}

TEST_F(AppOptionsLink, NewerFilesLeaveTheOptionsAlone) {
  ASSERT_TRUE(LoadFields({{"version", "208"}}));
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(sets_, 0);
  EXPECT_EQ(current_.remote_host, "10.1.1.1");
}

TEST_F(AppOptionsLink, AFailedLoadTakesNothing) {
  Fields fields = Version207();
  // Makes the load fail while the option fields remain ones that load elsewhere, so the silence of
  // the hooks comes from the failure alone.
  fields["cycles~"] = "3";
  EXPECT_FALSE(LoadFields(fields));
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(sets_, 0);
}

TEST_F(AppOptionsLink, OldFilesGetTheOptionsTheirVersionLacks) {
  current_.remote_host = "127.0.0.1";
  current_.remote_port = 22221;
  // This interval and the 0 below are the opposite of what version 47 must give, so the results 0
  // and 1 have to come from the load.
  current_.minimum_display_update = 30;
  current_.analyse_loaded_data = 0;
  // Before 48: no display interval (0) and no frame rate (0); before 91 the loaded data is
  // analysed.
  ASSERT_TRUE(LoadFields({{"version", "47"}}));
  EXPECT_EQ(current_.minimum_display_update, 0u);
  EXPECT_EQ(current_.show_frame_rate, 0);
  EXPECT_EQ(current_.analyse_loaded_data, 1);
  EXPECT_EQ(current_.acquisition_information, -1);
  // 48 to 86 hold the interval but not the frame rate, which stays; a stored 100 meant 10.
  current_.show_frame_rate = 1;
  // Versions 85 and 86 sit on either side of the rescaling: the same stored 100 becomes 10 in the
  // first and stays 100 in the second.
  ASSERT_TRUE(LoadFields({{"version", "85"}, {"options.minimum_display_update", "100"}}));
  EXPECT_EQ(current_.minimum_display_update, 10u);
  EXPECT_EQ(current_.show_frame_rate, 1);
  ASSERT_TRUE(LoadFields({{"version", "86"}, {"options.minimum_display_update", "100"}}));
  EXPECT_EQ(current_.minimum_display_update, 100u);
  // Out-of-range values.
  ASSERT_TRUE(LoadFields({{"version", "190"},
                          {"options.anti_aliasing", "2"},
                          {"options.show_frame_rate", "3"},
                          {"options.acquisition_information", "51"}}));
  // Values out of range fall back to a default and do not fail the load: 2 and 3 become 0, and 51
  // becomes -1.
  EXPECT_EQ(current_.anti_aliasing, 0);
  EXPECT_EQ(current_.show_frame_rate, 0);
  EXPECT_EQ(current_.acquisition_information, -1);
  // The limit depends on the version: an anti-aliasing value of 2, refused at 190, is accepted
  // from a 191 file.
  ASSERT_TRUE(LoadFields({{"version", "191"}, {"options.anti_aliasing", "2"}}));
  EXPECT_EQ(current_.anti_aliasing, 2);
  EXPECT_TRUE(asked_.empty());
}

TEST_F(AppOptionsLink, OldLayoutsAreWrittenWithTheOptionsInForce) {
  current_.anti_aliasing = 1;
  current_.headless = 1;
  current_.remote_daq = 1;
  current_.minimum_display_update = 33;
  current_.analyse_loaded_data = 0;
  current_.reload_data_at_start = 1;
  current_.acquisition_information = 7;
  std::vector<std::string> paths;
  // The order fixes the indices used below: files[0] is 207 with all options, files[1] is 206
  // without the headless one, files[2] is 208 with none.
  for (uint32_t version : {207u, 206u, 208u}) {
    paths.push_back(Path("v" + std::to_string(version) + ".daq"));
    ASSERT_TRUE(SaveDAQConfig(&daq(), paths.back(), version));
  }
  const auto files = daq_test::PythonFieldsOf(paths);
  ASSERT_EQ(files.size(), 3u);
  const auto& f = files[0];
  EXPECT_EQ(f.at("options.anti_aliasing"), "1");
  EXPECT_EQ(f.at("options.headless"), "1");
  EXPECT_EQ(f.at("options.remote_daq"), "1");
  EXPECT_EQ(f.at("options.minimum_display_update"), "33");
  EXPECT_EQ(f.at("options.show_frame_rate"), "1");
  EXPECT_EQ(f.at("options.analyse_loaded_data"), "0");
  EXPECT_EQ(f.at("options.reload_data_at_start"), "1");
  EXPECT_EQ(f.at("options.acquisition_information"), "7");
  EXPECT_EQ(f.at("options.remote_host"), "10.1.1.1");
  EXPECT_EQ(f.at("options.remote_port"), "4000");
  EXPECT_EQ(files[1].count("options.headless"), 0u);
  EXPECT_EQ(files[1].at("options.remote_host"), "10.1.1.1");
  // rfind with position 0 can only match at the start of the key, so this is a prefix test.
  for (const auto& [key, value] : files[2]) EXPECT_NE(key.rfind("options.", 0), 0u) << key;
}

}  // namespace
