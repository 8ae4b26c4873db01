// The recording-file dialog without its window: the choices of the settings, the content
// flags, the default names, browsing, the file questions in their order, the format warning,
// the cycles of each mode and the write-back.
#include "dialogs/recording_file_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daq/daq_structure.h"

namespace {

using namespace kordal::dialogs;

TEST(RecordingFileModel, TheSettingsAsTheControlsShowThem) {
  struct Case {
    uint32_t format, content;
    uint32_t shown_format;
    bool raw, cycle, crank;
  };
  for (const Case& c : {Case{2, 0x80, kFormatCSV, true, false, false}, Case{4, 0x1, kFormatMATLAB, true, false, false},
                        Case{7, 0x8, kFormatIFile, false, false, false}, Case{1, 0x20, kFormatIFile, false, true, false},
                        Case{0, 0x2, kFormatIFile, false, false, true}}) {
    DAQStructure daq;
    daq.recording_file_type = c.format;
    daq.recording_content = c.content;
    daq.recording_file = "/data/run.001";
    daq.recording_cycles = 500;
    const RecordingFileChoices choices = ChoicesOf(daq);
    EXPECT_EQ(choices.format, c.shown_format) << c.format;
    EXPECT_EQ(choices.raw_data, c.raw) << c.content;
    EXPECT_EQ(choices.cycle_analysis, c.cycle) << c.content;
    EXPECT_EQ(choices.crank_angle_analysis, c.crank) << c.content;
    EXPECT_EQ(choices.file, "/data/run.001");
    EXPECT_EQ(choices.cycles, 500);
  }
  RecordingFileChoices all;
  EXPECT_EQ(ContentFlags(all), 0u);
  all.raw_data = true;
  EXPECT_EQ(ContentFlags(all), 0x89u);
  all.cycle_analysis = all.crank_angle_analysis = true;
  EXPECT_EQ(ContentFlags(all), 0xABu);
}

TEST(RecordingFileModel, BrowsingKeepsTheNameOnlyWhenItsFolderExists) {
  const auto exists = [](const std::string& folder) { return folder == "/data"; };
  struct Case {
    const char* text;
    uint32_t format;
    const char* browsed;
  };
  for (const Case& c : {Case{"/data/run.001", kFormatMATLAB, "/chosen/run.001"},
                        Case{"/missing/run.001", kFormatIFile, "/chosen/0001.001"},
                        Case{"/missing/run.001", kFormatMATLAB, "/chosen/0001_001.mat"},
                        Case{"/missing/run.001", kFormatCSV, "/chosen/0001_001.csv"},
                        Case{"run.001", 0, "/chosen/0001.001"}}) {
    const BrowseStart start = BrowseStartOf(c.text, exists);
    EXPECT_EQ(start.path, c.text);
    EXPECT_EQ(BrowsedFile("/chosen", start, c.format), c.browsed) << c.text;
  }
}

TEST(RecordingFileModel, TheFileQuestionsInTheirOrder) {
  struct Case {
    const char* what;
    std::string file;
    bool overwrite, increment;
    RecordingFileFacts facts;
    std::vector<bool> answers;
    std::vector<std::string> asked;
    bool accepted;
  };
  const RecordingFileFacts fine{};
  const RecordingFileFacts existing{true, true, true};
  for (const Case& c : {
           Case{"existing, No", "/d/f", false, false, existing, {false}, {kOverwriteQuestion}, false},
           Case{"existing, Yes", "/d/f", false, false, existing, {true}, {kOverwriteQuestion}, true},
           Case{"existing but numbered", "/d/f", false, true, existing, {}, {}, true},
           Case{"empty name", "", false, true, fine, {false}, {kEmptyNameQuestion}, false},
           Case{"folder", "/d/f", false, true, {false, false, true}, {true}, {kFolderQuestion}, true},
           Case{"file", "/d/f", true, true, {true, true, false}, {false}, {kFileQuestion}, false},
           Case{"same file", "/d/f", true, false, fine, {false}, {kSameFileQuestion}, false},
           Case{"existing and overwritten", "/d/f", true, false, existing, {true}, {kSameFileQuestion}, true},
           Case{"No stops the questions", "", false, false, existing, {false}, {kOverwriteQuestion}, false},
       }) {
    RecordingFileChoices choices;
    choices.file = c.file;
    choices.overwrite = c.overwrite;
    choices.auto_increment = c.increment;
    std::vector<std::string> asked;
    std::vector<bool> answers = c.answers;
    const bool accepted = AcceptRecordingFile(choices, c.facts, [&](const char* question) {
      asked.push_back(question);
      const bool answer = answers.empty() || answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(accepted, c.accepted) << c.what;
  }
}

TEST(RecordingFileModel, TheFormatWarning) {
  struct Case {
    const char* what;
    uint32_t format;
    int setting;
    FormatAnswer answer;
    bool dont_remind;
    bool asked, accepted, select_ifile;
    int write;
  };
  for (const Case& c : {
           Case{"AVL I-File switches it on", kFormatIFile, 0, FormatAnswer::kYes, false, false, true, false, 1},
           Case{"missing counts as on", kFormatMATLAB, -1, FormatAnswer::kYes, false, true, true, false, 1},
           Case{"No selects AVL I-File", kFormatMATLAB, 1, FormatAnswer::kNo, false, true, false, true, -1},
           Case{"Cancel keeps the dialog", kFormatMATLAB, 1, FormatAnswer::kCancel, false, true, false, false, -1},
           Case{"Don't remind me again", kFormatMATLAB, 1, FormatAnswer::kYes, true, true, true, false, 0},
           Case{"switched off", kFormatMATLAB, 0, FormatAnswer::kNo, false, false, true, false, -1},
           // The CSV import reads a recording saved as CSV back: the warning would be untrue.
           Case{"CSV is reloaded", kFormatCSV, 1, FormatAnswer::kNo, false, false, true, false, -1},
           Case{"CSV with it missing", kFormatCSV, -1, FormatAnswer::kNo, false, false, true, false, -1},
       }) {
    bool asked = false;
    const FormatOutcome outcome = CheckFormat(c.format, c.setting, [&](bool* dont_remind) {
      asked = true;
      *dont_remind = c.dont_remind;
      return c.answer;
    });
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(outcome.accepted, c.accepted) << c.what;
    EXPECT_EQ(outcome.select_ifile, c.select_ifile) << c.what;
    EXPECT_EQ(outcome.write_warning, c.write) << c.what;
  }
}

// A recording's name carries its format's extension, numbered as each format numbers it.
TEST(RecordingFileModel, TheNameFollowsTheFormat) {
  struct Case {
    const char* file;
    uint32_t format;
    const char* name;
  };
  for (const Case& c : {
           Case{"/rec/data.002", kFormatCSV, "/rec/data_002.csv"},
           Case{"/rec/data.002", kFormatMATLAB, "/rec/data_002.mat"},
           Case{"/rec/data.002", kFormatIFile, "/rec/data.002"},
           Case{"/rec/0001_001.csv", kFormatIFile, "/rec/0001.001"},
           Case{"/rec/0001_001.csv", kFormatMATLAB, "/rec/0001_001.mat"},
           Case{"/rec/0001_001.CSV", kFormatCSV, "/rec/0001_001.CSV"},
           Case{"/rec/run.mat", kFormatIFile, "/rec/run.001"},
           Case{"/rec/run", kFormatCSV, "/rec/run.csv"},
           Case{"/rec.d/run", kFormatCSV, "/rec.d/run.csv"},
           Case{"/rec/run.txt", kFormatCSV, "/rec/run.txt"},  // the user's own extension
           Case{"", kFormatCSV, ""},
       })
    EXPECT_EQ(RecordingNameForFormat(c.file, c.format), c.name) << c.file << " " << c.format;
}

TEST(RecordingFileModel, CyclesOfEachModeAndAShortRecording) {
  struct Range {
    uint32_t recorded;
    int minimum, maximum;
  };
  for (const Range& r : {Range{500, 10, 500}, Range{10, 10, 10}, Range{5, 5, 5}, Range{0, 0, 0},
                         Range{200000, 10, 100000}}) {
    const CycleRange range = SaveCycleRange(r.recorded);
    EXPECT_EQ(range.minimum, r.minimum) << r.recorded;
    EXPECT_EQ(range.maximum, r.maximum) << r.recorded;
  }

  DAQStructure daq;
  daq.recording_cycles = 500;
  RecordingFileChoices choices;
  choices.file = "/d/run.001";
  choices.comment = "warm";
  choices.format = kFormatMATLAB;
  choices.raw_data = true;
  choices.auto_rearm = true;
  choices.cycles = 200;
  StoreRecordingChoices(choices, kSaveRecordingMode, &daq);
  EXPECT_EQ(daq.recording_cycles, 500u) << "save mode leaves cycles to record";
  EXPECT_EQ(daq.recording_file, "/d/run.001");
  EXPECT_EQ(daq.recording_comment, "warm");
  EXPECT_EQ(daq.recording_file_type, kFormatMATLAB);
  EXPECT_EQ(daq.recording_content, 0x89u);
  EXPECT_EQ(daq.recording_auto_rearm, 1);
  StoreRecordingChoices(choices, kConfigureRecordingMode, &daq);
  EXPECT_EQ(daq.recording_cycles, 200u);
  choices.format = 0;
  StoreRecordingChoices(choices, kConfigureRecordingMode, &daq);
  EXPECT_EQ(daq.recording_file_type, kFormatIFile) << "no format selected stores AVL I-File";
}

}  // namespace
