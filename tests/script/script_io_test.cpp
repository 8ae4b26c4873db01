// The script's input and channel commands, run line by line on a script state over an
// I-File written by the test generator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "formats/ifile_reader.h"
#include "formats/ifile_writer.h"
#include "formats/output_flags.h"
#include "script/script_state.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Drives the script commands as a user would, one line of text at a time, and checks what they
// leave behind in the file record, in the script state and in the captured log. SetUp writes a
// small I-File and ties the state to the file record, but loads nothing; a test that needs
// channels calls Open first. Commands go in through Run, and results are read from file_, state_
// and log_. The order of commands matters, because later ones act on the file, selection and
// settings that earlier ones left.
class ScriptIO : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name go into the path, so test processes running side by side do
    // not overwrite one another's files.
    path_ = (fs::temp_directory_path() / ("kordal_script_io_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
    WriteIFile(path_, {"PCYL1", "PCYL2", "PCYL3"});
    // The state gets a plain pointer, while file_ keeps ownership. The pointer is set before
    // Script_Create_State is called.
    state_.file = file_.get();
    ASSERT_TRUE(Script_Create_State(state_));
  }
  void TearDown() override {
    // The state is released here, while the file record it points to still exists; file_ frees
    // that record later, when the fixture is destroyed.
    Script_Release_State(state_);
    fs::remove(path_);
    // One test writes this second file. Removing a path that does not exist is no error for
    // fs::remove, so the other tests can run this line too.
    fs::remove(path_ + "2");
  }

  // Three cycles of 720 samples at 1 degree, 20 ms each in the timing table; channel k
  // holds the value k + 1 everywhere.
  static void WriteIFile(const std::string& path, const std::vector<std::string>& names) {
    ifile_test::File f;
    ifile_test::Group g;
    g.dltphi = 1;
    g.dltzei = 0.001;
    g.cycles = 3;
    // One entry per cycle, so the list length has to match g.cycles. An entry of 20000 comes back
    // as a cycle_duration of 20.0 ms after loading.
    g.rzt = {20000, 20000, 20000};
    for (std::size_t k = 0; k < names.size(); ++k) {
      ifile_test::Channel c;
      c.name = names[k];
      c.tables = {{-360, 720, 1, 1}};
      // The value count must agree with the table and the cycles: 720 samples times 3 cycles gives
      // 2160 values. A constant level per channel makes a mixed-up channel visible, since the
      // third channel reads 3.0 at any sample.
      c.values.assign(720 * 3, static_cast<double>(k + 1));
      g.channels.push_back(c);
    }
    f.groups = {g};
    const std::string bytes = ifile_test::Build(f);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a command reads it. Binary mode keeps the bytes unchanged on
    // platforms that translate line ends.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Nothing is returned to the caller; a test judges a command by the state it leaves and by the
  // messages it logs.
  void Run(const std::string& line) { Script_Execute_Line(state_, line.c_str()); }
  // The type has to be given before the file, as input-file refuses to open anything without one.
  // Giving it by name also affects the engine speed type.
  void Open() {
    Run("input-file-type AVL");
    Run("input-file " + path_);
    ASSERT_TRUE(file_->header_loaded);
  }
  // The index is the zero-based position in the file, the same number that '#n' takes in a
  // command. The record is looked up anew at each call, so the result stays right after commands
  // that add, copy or delete channels.
  ChannelData& Channel(uint32_t n) { return file_->channels[n]; }

  LogCapture log_;
  // Declared before state_, so it is destroyed after it.
  FilePtr file_{Create_FileData()};
  ScriptState state_;
  std::string path_;
};

// --- Input --------------------------------------------------------------------------------------

TEST_F(ScriptIO, InputFileNeedsAFileType) {
  Run("input-file " + path_);
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Input filetype not currently supported\n"));
  EXPECT_FALSE(file_->header_loaded);
  EXPECT_EQ(file_->number_of_channels, 0u);
}

// A type given by number sets just the file type. Given by name, an I-File type also replaces
// ENGINE_SPEED_NONE with the file's own timing, but a choice already made, such as
// ENGINE_SPEED_SPECIFY, is kept. An unknown name leaves the previous type in place.
TEST_F(ScriptIO, IFileTypeByNameChoosesTheFilesTiming) {
  state_.settings.settings.engine_speed_type = ENGINE_SPEED_NONE;
  Run("input-file-type 1");
  EXPECT_EQ(file_->file_type, FILE_TYPE_IFILE);
  EXPECT_EQ(state_.settings.settings.engine_speed_type, ENGINE_SPEED_NONE);
  Run("input-file-type AVL");
  EXPECT_EQ(state_.settings.settings.engine_speed_type, ENGINE_SPEED_AVL_RZT);
  state_.settings.settings.engine_speed_type = ENGINE_SPEED_SPECIFY;
  Run("input-file-type ifile");
  EXPECT_EQ(state_.settings.settings.engine_speed_type, ENGINE_SPEED_SPECIFY);
  Run("input-file-type CSV");
  EXPECT_EQ(file_->file_type, FILE_TYPE_CSV);
  Run("input-file-type PDF");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown input filetype 'PDF'\n"));
  EXPECT_EQ(file_->file_type, FILE_TYPE_CSV);
}

TEST_F(ScriptIO, OpeningGivesOneEmptyMeasurementTableAChannel) {
  Open();
  EXPECT_EQ(file_->number_of_channels, 3u);
  ASSERT_EQ(state_.number_of_tables, 3u);
  EXPECT_EQ(state_.measurement_tables[2].count, 0u);
}

TEST_F(ScriptIO, SecondInputFileReleasesTheFirstAndItsAnalysis) {
  Open();
  // A zero-filled collection is enough to show ownership: opening another file must drop it and
  // null the pointer. The count set next is the number quoted in the notice.
  state_.collection = static_cast<AnalysisCollection*>(calloc(1, sizeof(AnalysisCollection)));
  state_.analysed_channels = 2;
  WriteIFile(path_ + "2", {"A", "B"});
  Run("input-file " + path_ + "2");
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Deleting 2 old analysis structures\n"));
  EXPECT_EQ(state_.collection, nullptr);
  EXPECT_EQ(file_->number_of_channels, 2u);
  EXPECT_STREQ(Channel(0).name, "A");
  EXPECT_EQ(state_.number_of_tables, 2u);
}

TEST_F(ScriptIO, LoadChannelsSelectsAndDeselects) {
  Run("load-channels all");
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Specify the file to load with 'input-file' before loading channels\n"));
  Open();
  // Words act from left to right: 'all' selects the three channels, then '-#0' takes the first out
  // again. Putting the exclusion first would not give this result.
  Run("load-channels all -#0");
  EXPECT_FALSE(Channel(0).selected);
  EXPECT_TRUE(Channel(1).selected);
  EXPECT_TRUE(Channel(2).selected);
  // 'none' clears the earlier selection before PCYL1 is added. An unknown name is reported without
  // its leading dash and does not undo the words around it.
  Run("load-channels none PCYL1 nosuch -nothere");
  EXPECT_TRUE(Channel(0).selected);
  EXPECT_FALSE(Channel(1).selected);
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Unknown channel 'nosuch'\n"));
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Unknown channel 'nothere'\n"));
}

TEST_F(ScriptIO, LoadFileLoadsSelectedChannelsAndTheirWindowReference) {
  Open();
  // The window offset of PCYL3 is measured on PCYL1, so load-file has to bring in PCYL1 although
  // it was not selected. PCYL2 is neither selected nor referred to and stays unloaded.
  Run("channel PCYL3 channel-offset type WINDOW");
  Run("channel PCYL3 channel-offset channel PCYL1");
  Run("load-channels PCYL3");
  Run("load-file");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Loading channel PCYL1 for use with PCYL3 offset\n"));
  EXPECT_TRUE(Channel(0).loaded);
  EXPECT_FALSE(Channel(1).loaded);
  ASSERT_TRUE(Channel(2).loaded);
  EXPECT_FLOAT_EQ(Channel(2).data[100], 3.0f);
  ASSERT_NE(Channel(2).cycle_duration, nullptr);
  EXPECT_FLOAT_EQ(Channel(2).cycle_duration[1], 20.0f);
  // Loading data and setting offsets do not mark the file as modified.
  EXPECT_FALSE(file_->modified);
}

TEST_F(ScriptIO, SkipColumnsTakesOnlyColumnNumbers) {
  // Columns count from 1 in the command and from 0 in the array, so 3 sets index 2 and 2000, the
  // highest accepted, sets index 1999. The first three words are refused, yet two reports appear,
  // so one of them is dropped without a message.
  Run("skip-columns 0 2001 word 3 2000");
  EXPECT_EQ(state_.skip_columns[2], 1);
  EXPECT_EQ(state_.skip_columns[1999], 1);
  // Summing the flags shows that the refused words did not mark some other column.
  int skipped = 0;
  for (uint8_t flag : state_.skip_columns) skipped += flag;
  EXPECT_EQ(skipped, 2);
  EXPECT_TRUE(log_.reports.size() == 2u);
  Run("reset-columns");
  EXPECT_EQ(state_.skip_columns[2], 0);
}

TEST_F(ScriptIO, ChannelAndCycleCounts) {
  // With no file open the count can be set by hand, and the measurement tables are resized along
  // with it.
  Run("number-of-channels 4");
  EXPECT_EQ(file_->number_of_channels, 4u);
  EXPECT_EQ(state_.number_of_tables, 4u);
  // Clears the count set by hand, so the 3 seen after opening comes from the file.
  file_->number_of_channels = 0;
  Open();
  // The records of an opened file would not follow a new count.
  Run("number-of-channels 7");
  EXPECT_EQ(file_->number_of_channels, 3u);
  // Zero is a number but out of range, while 'x' is not a number; the two get different messages,
  // and the zero leaves the file's 3 cycles untouched.
  Run("number-of-cycles 0");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Number of cycles must be greater than zero\n"));
  EXPECT_EQ(file_->number_of_cycles, 3u);
  Run("number-of-cycles x");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Syntax: number-of-cycles <n>\n"));
}

TEST_F(ScriptIO, InputDataAndPlainSettings) {
  Run("input-data");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "No input-data type specified\n"));
  EXPECT_EQ(state_.input_data, 0x22u);
  // TIME is the bit 0x08, so 'ALL -TIME' ends as 0xf2, which lacks it. The unknown word is
  // reported and the others still count.
  Run("input-data ALL -TIME bogus");
  EXPECT_EQ(state_.input_data, 0xf2u);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown input-data type 'bogus'\n"));
  // Removing CA and adding TIME leaves 0x08 alone. A plain number, as in the next command, is
  // taken as the whole mask.
  Run("input-data -CA TIME");
  EXPECT_EQ(state_.input_data, 0x08u);
  Run("input-data 2");
  EXPECT_EQ(state_.input_data, 2u);
  Run("resolution 10");
  Run("header-lines 3");
  Run("recording-length 2.5");
  Run("error-check on");
  Run("input-abscissa-type TIME");
  EXPECT_EQ(state_.resolution, 10u);
  EXPECT_EQ(state_.header_lines, 3u);
  EXPECT_FLOAT_EQ(state_.recording_length, 2.5f);
  EXPECT_TRUE(state_.error_check);
  EXPECT_EQ(state_.input_abscissa_type, 3u);
  Run("error-check maybe");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Syntax: error-check <on|off>\n"));
}

// --- Processing settings ----------------------------------------------------------------------

TEST_F(ScriptIO, StartOfCombustionAndOffsetTypes) {
  Open();
  // The value is set before the type, so the zero checked below shows that choosing NONE does not
  // carry the 5 over.
  Run("channel PCYL1 soc value 5");
  Run("channel PCYL1 soc type NONE");
  EXPECT_EQ(Channel(0).soc_config.type, 1u);
  EXPECT_EQ(Channel(0).soc_config.fixed_value, 0.0f);
  Run("channel PCYL1 soc type CA_CHANNEL_AVERAGE");
  EXPECT_EQ(Channel(0).soc_config.type, 4u);
  Run("channel PCYL1 channel-offset type POLYTROPIC");
  EXPECT_EQ(Channel(0).offset_config.type, 2u);
  EXPECT_TRUE(
      log_.Has(LOG_NOTICE, "Note that you can also specify 'POLYTROPIC_2PT' or 'POLYTROPIC_3PT' offset types.\n"));
  // Emptied so that the check after the next command sees that command's messages alone: the
  // explicit form must not repeat the hint given for plain POLYTROPIC.
  log_.reports.clear();
  Run("channel PCYL1 channel-offset type POLYTROPIC_2PT");
  EXPECT_TRUE(log_.reports.empty());
  Run("channel PCYL1 channel-offset type OTHER");
  // OTHER draws a warning, and the type still reads 2, the number that POLYTROPIC gave.
  EXPECT_EQ(Channel(0).offset_config.type, 2u);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "'OTHER' offset type is depreciated.  Use 'WINDOW' instead.\n"));
  Run("channel PCYL1 channel-offset channel nosuch");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Setting channel offset parameter channel to nosuch failed\n"));
}

TEST_F(ScriptIO, OffsetWindowSettings) {
  Open();
  // An interval of 9 is stored as 4, which is (9 - 1) / 2: four samples on either side of a centre
  // one. 'all' reaches the third channel as well.
  Run("channel all channel-offset calc_interval 9");
  EXPECT_EQ(Channel(2).offset_config.window_size, 4u);
  // An interval of 0 is refused and the stored 4 stays.
  Run("channel PCYL1 channel-offset calc_interval 0");
  EXPECT_EQ(Channel(0).offset_config.window_size, 4u);
  Run("channel PCYL1 channel-offset truncate on");
  EXPECT_EQ(Channel(0).offset_config.truncate, 1);
  Run("channel PCYL1 channel-offset truncate perhaps");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown \"truncate perhaps\""));
  Run("channel PCYL1 channel-offset start_window -120");
  Run("channel PCYL1 channel-offset polytropic_index 1.25");
  EXPECT_FLOAT_EQ(Channel(0).offset_config.start_window, -120.0f);
  const auto* groups = kordal::ifile::IFile_Groups(file_.get());
  ASSERT_NE(groups, nullptr);
  // The window start and the polytropic index are kept in the I-File's own group record too, not
  // just in the channel's settings. A change to one place must reach the other, or a file written
  // later would carry old angles. Both test values are exact in float, so comparing them as
  // doubles is sound.
  EXPECT_DOUBLE_EQ((*groups)[file_->timing_group].dgb.angle_1, -120.0);
  EXPECT_DOUBLE_EQ((*groups)[file_->timing_group].dgb.polytropic_exponent, 1.25);
  Run("channel PCYL1 channel-offset start_window x");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Setting channel offset parameter start_window to x failed\n"));
}

TEST_F(ScriptIO, FilterNowOnceForceAgain) {
  Open();
  Run("channel PCYL1 filter now");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Cannot filter channel unless it has been loaded\n"));
  Run("load-channels PCYL1");
  Run("load-file");
  Run("channel PCYL1 filter type 5");
  EXPECT_EQ(Channel(0).filter.type, 5);
  Run("channel PCYL1 filter type FIR_LOW_PASS");
  Run("channel PCYL1 filter upper-frequency 2000");
  Run("channel PCYL1 filter now");
  ASSERT_TRUE(Channel(0).filter.filtered);
  // A lone spike in a constant signal of 1.0 tells whether the filter ran. 'filter now' must
  // refuse a second pass and leave the 1000 in place; 'filter force' runs the low-pass again and
  // spreads the spike, so the sample falls below 1000.
  Channel(0).data[300] = 1000.0f;
  Run("channel PCYL1 filter now");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Cannot filter channel that has already been filtered\n"));
  EXPECT_EQ(Channel(0).data[300], 1000.0f);
  Run("channel PCYL1 filter force");
  EXPECT_LT(Channel(0).data[300], 1000.0f);
  Run("channel PCYL1 filter sharpness 3");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown filter configuration keyword 'sharpness'\n"));
}

TEST_F(ScriptIO, DigitizeAndCamshaft) {
  Open();
  Run("channel PCYL1 digitize invert yes");
  // An unknown word leaves the earlier 'yes' in force.
  Run("channel PCYL1 digitize invert sometimes");
  EXPECT_EQ(Channel(0).digital.invert, 1);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown \"invert sometimes\""));
  Run("channel PCYL1 digitize set-high 2.5");
  EXPECT_FLOAT_EQ(Channel(0).digital.set_high, 2.5f);
  // A value that is not a number is reported as an unknown keyword, naming 'set-high' and not the
  // word 'high'.
  Run("channel PCYL1 digitize set-high high");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown digitize configuration keyword 'set-high'\n"));
  // Saved so that the check after the camshaft command can show that setting its edge leaves the
  // start of combustion type alone.
  const uint32_t soc_type = Channel(0).soc_config.type;
  Run("channel PCYL1 camshaft edge 2");
  EXPECT_EQ(Channel(0).camshaft.edge, 2u);
  EXPECT_EQ(Channel(0).soc_config.type, soc_type);
  Run("channel PCYL1 camshaft type 4_PLUS_2");
  EXPECT_EQ(Channel(0).camshaft.type, 3u);
  // Camshaft types are taken by name: 4_PLUS_2 is stored as 3, but the text '3' is refused.
  // Channel and filter types behave differently here, as a filter type may be given as a number.
  Run("channel PCYL1 camshaft type 3");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown camshaft type '3'\n"));
}

// --- Channel table -------------------------------------------------------------------------------

TEST_F(ScriptIO, ChannelNeedsAnOpenFile) {
  Run("channel PCYL1 name x");
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Specify the file to load with 'input-file' before modifying channels\n"));
}

TEST_F(ScriptIO, RenameSelectionAndPlainSettings) {
  Open();
  // 'rename' insists on a name no other channel has. 'name' has no such check, as the end of this
  // test shows by giving the same name to the whole table.
  Run("channel PCYL3 rename PCYL1");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Channels can only be renamed to a unique name\n"));
  Run("channel PCYL3 rename P3");
  EXPECT_STREQ(Channel(2).name, "P3");
  EXPECT_STREQ(Channel(0).name, "PCYL1");
  Run("channel #99 units bar");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Channel number 99 must be loaded before it can be specifically configured\n"));
  Run("channel nosuch units bar");
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Unknown channel 'nosuch'\n"));
  // '#1' is the second channel, PCYL2, because numbers start at 0. The unknown type name and the
  // number 99 that follow both leave its type at 2.
  Run("channel #1 type CYLPR");
  EXPECT_EQ(Channel(1).type, 2u);
  Run("channel #1 type NOTATYPE");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unknown channel type 'NOTATYPE'\n"));
  Run("channel #1 type 99");
  EXPECT_EQ(Channel(1).type, 2u);
  // The old keyword still sets the offset; the warning comes on top of the change and does not
  // replace it.
  Run("channel #1 calibration_adder 1.5");
  EXPECT_DOUBLE_EQ(Channel(1).offset, 1.5);
  EXPECT_TRUE(log_.Has(LOG_WARNING, "'calibration_adder' parameter is depreciated.  Use 'offset' instead.\n"));
  Run("channel #1 slope x");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Setting channel 1 parameter slope to x failed\n"));
  Run("channel all name same");
  EXPECT_STREQ(Channel(0).name, "same");
  EXPECT_STREQ(Channel(2).name, "same");
}

TEST_F(ScriptIO, AbscissaBlocks) {
  Open();
  Run("channel PCYL1 abscissa add 360.5 10 1");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Abscissa start angle of 360.50 is out-of-range\n"));
  EXPECT_EQ(state_.measurement_tables[0].count, 0u);
  // Accepted blocks may share an end angle, as at -50 and 50. With the refused ones using no slot,
  // the third accepted block fills the table and the next one is turned away.
  Run("channel PCYL1 abscissa add -100 -50 1");
  Run("channel PCYL1 abscissa add -50 50 0.5");  // finer than the file: refused
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Abscissa resolution of 0.500 is out-of-range\n"));
  Run("channel PCYL1 abscissa add -50 50 1");
  Run("channel PCYL1 abscissa add 50 100 2");
  Run("channel PCYL1 abscissa add 100 200 2");
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Too many measurement tables\n"));
  EXPECT_EQ(state_.measurement_tables[0].count, 3u);
  // Cleared so that the match below can come from 'show' alone. Blocks are numbered from 0 in the
  // listing, so Block 1 is the second accepted one, -50 to 50. The listing goes out at LOG_ERROR,
  // hence that level in the check.
  log_.reports.clear();
  Run("channel PCYL1 abscissa show");
  EXPECT_TRUE(log_.Has(LOG_ERROR, "Block 1: -50.000 to 50.000 degrees at 1.000 resolution\n"));
  Run("channel PCYL1 abscissa clear");
  EXPECT_EQ(state_.measurement_tables[0].count, 0u);
}

TEST_F(ScriptIO, TablesStayAlignedWithChannels) {
  Open();
  // Tables belong to channels by index alone, so creating or deleting a channel must move both
  // arrays together. Different angles on PCYL2 and PCYL3 show which table ended up where.
  Run("channel PCYL2 abscissa add -10 10 1");
  Run("channel PCYL3 abscissa add -20 20 1");
  Run("channel NEW create");
  ASSERT_EQ(file_->number_of_channels, 4u);
  ASSERT_EQ(state_.number_of_tables, 4u);
  EXPECT_EQ(state_.measurement_tables[3].count, 0u);
  EXPECT_EQ(state_.measurement_tables[2].finish_angle[0], 20.0f);
  state_.collection = static_cast<AnalysisCollection*>(calloc(1, sizeof(AnalysisCollection)));
  // Deleting index 1 shifts PCYL3 from 2 to 1, and its table with the finish angle of 20 has to
  // follow. The analysis results are dropped as well.
  Run("channel PCYL2 delete");
  EXPECT_EQ(state_.collection, nullptr);
  ASSERT_EQ(file_->number_of_channels, 3u);
  ASSERT_EQ(state_.number_of_tables, 3u);
  EXPECT_STREQ(Channel(1).name, "PCYL3");
  EXPECT_EQ(state_.measurement_tables[1].finish_angle[0], 20.0f);
  Run("channel all delete");
  EXPECT_EQ(file_->number_of_channels, 0u);
  EXPECT_EQ(state_.number_of_tables, 0u);
}

TEST_F(ScriptIO, GenerateAndSample) {
  Open();
  Run("channel NEW create");
  // A new channel has no abscissa yet, so both generating and sampling must fail until a block is
  // added.
  Run("channel NEW generate block -10 10");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Failed to build channel data\n"));
  Run("channel NEW sample PCYL1");
  EXPECT_TRUE(log_.Has(LOG_WARNING,
                       "Before sampling a channel configure a new abscissa using 'channel NEW abscissa add "
                       "<start_angle> <finish_angle> <resolution>\n"));
  Run("load-channels PCYL2");
  Run("load-file");
  // From -180 to 180 degrees in steps of 2 gives 360 / 2 = 180 samples per cycle. The samples then
  // read 2.0, the constant level of PCYL2, which had to be loaded first.
  Run("channel NEW abscissa add -180 180 2");
  Run("channel NEW sample PCYL2");
  ASSERT_TRUE(Channel(3).loaded);
  EXPECT_EQ(Channel(3).samples_per_cycle, 180u);
  EXPECT_FLOAT_EQ(Channel(3).data[50], 2.0f);
  Run("channel PCYL1 abscissa add -360 359 1");
  // Sixty teeth over 360 degrees make 6 degrees a tooth. At 1 degree a sample, samples 0 to 2 are
  // low and 3 to 5 high, so index 3 is the first high one.
  Run("channel PCYL1 generate cps 60");
  ASSERT_TRUE(Channel(0).loaded);
  EXPECT_FLOAT_EQ(Channel(0).data[0], 0.0f);  // low for the first half of each tooth
  EXPECT_FLOAT_EQ(Channel(0).data[3], 1.0f);
  Run("channel PCYL1 analysis BURN_ANGLE_10 rename B10");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "You must call 'run-analysis' before renaming analysis channels\n"));
}

}  // namespace

// --- With the readers, writers and channel copying ----------------------------------------------

namespace {

TEST_F(ScriptIO, CsvInputLoads) {
  std::string text = "1000\n";
  // Row i holds i % 7 and -i, so a sample's index can be read back from its value.
  for (int i = 0; i < 1000; ++i) text += std::to_string(i % 7) + "," + std::to_string(-i) + "\n";
  const std::string csv = path_ + ".csv";
  std::ofstream(csv, std::ios::binary) << text;
  // These settings come before input-file, because the type, the abscissa and the column count
  // must be known when the file is opened. The resolution of 0 is replaced on opening and reads
  // 1000 afterwards.
  for (const char* line : {"input-file-type CSV", "input-abscissa-type TIME", "number-of-channels 2", "resolution 0"})
    Run(line);
  Run("input-file " + csv);
  ASSERT_TRUE(file_->header_loaded);
  EXPECT_EQ(state_.resolution, 1000u);
  EXPECT_EQ(state_.number_of_tables, 2u);
  Run("load-channels all");
  Run("load-file");
  ASSERT_TRUE(Channel(1).loaded);
  // The leading line with 1000 is not a sample: index 8 is row 8, with 8 % 7 = 1, and index 999 is
  // row 999, with -999. Counting that line as data would shift both by one.
  EXPECT_EQ(Channel(0).data[8], 1.0f);
  EXPECT_EQ(Channel(1).data[999], -999.0f);
  fs::remove(csv);
}

TEST_F(ScriptIO, CopiesAndTimeCopiesKeepTheTablesAligned) {
  Open();
  Run("load-channels all");
  Run("load-file");
  Run("channel PCYL2 abscissa add -10 10 1");
  Run("channel P2COPY copy PCYL2");
  // The second copy is refused because P2COPY already exists; the count of 5 below is the original
  // three, one copy and the time channel.
  Run("channel P2COPY copy PCYL2");
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Syntax: channel <name> copy [<existing-channel>]\n"));
  Run("channel PCYL3 create-time P3TIME 0.5");
  ASSERT_EQ(file_->number_of_channels, 5u);
  ASSERT_EQ(state_.number_of_tables, 5u);
  EXPECT_STREQ(Channel(3).name, "P2COPY");
  EXPECT_FLOAT_EQ(Channel(3).data[10], 2.0f);
  EXPECT_EQ(state_.measurement_tables[1].count, 1u);
  // A copy takes the samples but not the abscissa blocks: PCYL2 keeps its one block and the copy
  // starts with an empty table.
  EXPECT_EQ(state_.measurement_tables[3].count, 0u);
  EXPECT_STREQ(Channel(4).name, "P3TIME");
  EXPECT_EQ(Channel(4).abscissa.type, ABSCISSA_TIME);
  // The time version is a channel of its own; its source stays in crank angle.
  EXPECT_EQ(Channel(2).abscissa.type, ABSCISSA_CRANKANGLE);
  // Removing the first channel moves the block of PCYL2 from table 1 to table 0, and P2COPY from
  // index 3 to 2.
  Run("channel #0 delete");
  ASSERT_EQ(state_.number_of_tables, 4u);
  EXPECT_EQ(state_.measurement_tables[0].count, 1u);
  EXPECT_STREQ(Channel(2).name, "P2COPY");
}

TEST_F(ScriptIO, OffsetWindowReachesAWrittenIFile) {
  Open();
  Run("load-channels all");
  Run("load-file");
  Run("channel all channel-offset type FIXED");
  Run("channel all channel-offset start_window -123");
  Run("channel all channel-offset finish_window -77");
  const std::string written = path_ + ".written";
  ASSERT_TRUE(kordal::ifile::Save_IFile(file_.get(), written.c_str(), nullptr, OUTPUT_CA_RAW, OUTPUT_CA_RAW, false));
  // Reading into a separate record makes sure the angles checked below come from the written file
  // and not from memory. Its file type is set directly, as no input-file-type command runs on it.
  FilePtr back(Create_FileData());
  back->file_type = FILE_TYPE_IFILE;
  ASSERT_TRUE(kordal::ifile::Load_IFile_Header(back.get(), written.c_str(), kordal::ifile::kInputAll));
  const auto* groups = kordal::ifile::IFile_Groups(back.get());
  ASSERT_NE(groups, nullptr);
  EXPECT_DOUBLE_EQ((*groups)[0].dgb.angle_1, -123.0);
  EXPECT_DOUBLE_EQ((*groups)[0].dgb.angle_2, -77.0);
  fs::remove(written);
}

// Every form of the command in one script, as a user writes it.
TEST_F(ScriptIO, ChannelCommandsInAScript) {
  // The script keeps the quoted description as one argument despite its space. Order matters here:
  // the channel goes by P1 after the rename, and NEWCH needs its abscissa before it can be
  // sampled.
  const std::string script = path_ + ".kcf";
  std::ofstream(script) << "input-file-type AVL\ninput-file " << path_
                        << "\nload-channels all\nload-file\n"
                           "channel info\n"
                           "channel PCYL1 rename P1\n"
                           "channel P1 description \"first cylinder\"\n"
                           "channel P1 units kPa\nchannel P1 offset 1.5\nchannel P1 slope 2\n"
                           "channel P1 tdc-offset 0.5\nchannel P1 cylinder 4\nchannel P1 type CYLPR\n"
                           "channel P1 digitize type THRESHOLD\nchannel P1 filter type MEDIAN\n"
                           "channel P1 channel-offset type WINDOW_ABS\nchannel P1 soc type CYCLE_CHANNEL\n"
                           "channel P1 camshaft invert yes\n"
                           "channel NEWCH create\nchannel NEWCH abscissa add -90 90 1\n"
                           "channel NEWCH sample PCYL2 align-tdc\n"
                           "channel PCYL3 delete\n";
  std::vector<ScriptReport> reports;
  // The script runs on the file record, without the fixture's state being passed in, so the
  // results are checked on the channels and not on state_.
  ASSERT_TRUE(Process_Configuration_File(file_.get(), script.c_str(), false, &reports));
  // The channel listing is the only report of level 30 or below.
  for (const ScriptReport& r : reports) {
    // A report passes when its level is at most 30 and it starts like a line of the listing. A
    // warning from any command therefore fails the test and is printed with its level.
    const bool listing = r.text[0] == '+' || r.text[0] == '|' || isdigit(r.text[0]);
    EXPECT_TRUE(r.level <= 30 && listing) << r.level << ": " << r.text;
  }
  EXPECT_TRUE(log_.Has(LOG_ERROR, "| Channel table                             |\n"));
  // Three channels plus NEWCH less PCYL3 leaves three, and NEWCH moves from index 3 to 2. Its 180
  // samples come from -90 to 90 at 1 degree, and its level of 2.0 from PCYL2.
  ASSERT_EQ(file_->number_of_channels, 3u);
  const ChannelData& p1 = Channel(0);
  EXPECT_STREQ(p1.name, "P1");
  EXPECT_STREQ(p1.description, "first cylinder");
  EXPECT_STREQ(p1.units, "kPa");
  EXPECT_DOUBLE_EQ(p1.offset, 1.5);
  EXPECT_DOUBLE_EQ(p1.slope, 2.0);
  EXPECT_FLOAT_EQ(p1.tdc_offset, 0.5f);
  EXPECT_EQ(p1.cylinder, 4u);
  EXPECT_EQ(p1.type, 2u);
  EXPECT_EQ(p1.digital.type, 2);
  EXPECT_EQ(p1.filter.type, 11);
  EXPECT_EQ(p1.offset_config.type, 5u);
  EXPECT_EQ(p1.soc_config.type, 5u);
  EXPECT_EQ(p1.camshaft.invert, 1);
  EXPECT_STREQ(Channel(2).name, "NEWCH");
  EXPECT_EQ(Channel(2).samples_per_cycle, 180u);
  EXPECT_FLOAT_EQ(Channel(2).data[0], 2.0f);
  fs::remove(script);
}

}  // namespace
