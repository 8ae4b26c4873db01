// The CSV import wizard without its window: the preview table of the first chosen file, the
// steps with their checks and preselections, and the crank-angle abscissa of the import.
#include "project/csv_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "tests/support/csv_test_support.h"
#include "tests/support/temp_path.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::project;

// The rows or columns chosen on a step, with the options left alone.
CsvStepInput Choose(std::vector<int> selected) {
  // The fields besides selected keep the defaults of CsvStepInput. A test that needs an option,
  // such as a delimiter or the ticked load_after, sets it on the returned input before passing it
  // to Next.
  CsvStepInput input;
  input.selected = std::move(selected);
  return input;
}

// Fixture that gives a test a folder of its own on disk. The folder is made before the test body
// and removed with its contents after it, so files written by one test cannot be seen by another,
// and the same file name can be used again freely.
class CsvImportTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_); }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes text as a file below the test folder and returns its path. The name may hold a
  // subfolder, as in "runs/b.csv", because missing parents are made first. A second call with the
  // same name replaces the file.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    // Binary mode keeps CR LF, lone CR and zero bytes as the test spelled them. The temporary
    // stream is closed at the end of this statement, so the file is complete on disk before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Repeats the line count times, with a line feed after each one, the last included. A count of 0
  // gives an empty text.
  static std::string Lines(int count, const std::string& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\n";
    return text;
  }
  // A model of `layout` whose file list is `files`, moved past step 1.
  static CsvImportModel Past1(int32_t layout, const std::vector<std::string>& files, CsvImportStored stored = {}) {
    // This overrides whatever delimiter the caller put in stored, so the model starts from commas.
    // A file without a comma in it then loads as a single column unless its lines show another
    // delimiter.
    stored.delimiter_type = kCsvComma;
    CsvImportModel model(layout, stored);
    model.SetFiles(files);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a model. If the move fails, the test goes on with a model still on
    // step 1.
    EXPECT_EQ(model.Next({}).outcome, CsvNext::kMoved);
    return model;
  }

  // GoogleTest builds a new fixture object for each test, so this initialiser runs again and
  // yields a new path for it.
  fs::path folder_ = kordal::test::UniqueTempPath("csv_import");
};

TEST_F(CsvImportTest, PreviewTableOfOneFile) {
  struct Case {
    const char* what;
    std::string text;
    int32_t delimiter;
    std::string other;
    size_t rows;
    int columns;
    int lines;
  };
  std::string wide;
  // Gives "0,1,2" and so on up to 2499, with no comma in front, so the line holds exactly 2500
  // fields.
  for (int i = 0; i < 2500; ++i) wide += (i ? "," : "") + std::to_string(i);
  // The table stops at 1000 rows and 2000 columns, while line_count goes on to 1500. The column
  // count is that of the widest row: split at "|", "1;2" is one field and "1|2|3" three, which
  // gives 3. Commas keep an empty field, so "1,,3" has 3 columns, but the same text split through
  // Other has 2. A line that starts with a semicolon becomes an empty row that still holds its
  // place, so row numbers keep matching the lines of the file.
  const Case cases[] = {
      {"empty", "", kCsvComma, ",", 0, 0, 0},
      {"1500 lines", Lines(1500, "1,2"), kCsvComma, ",", 1000, 2, 1500},
      {"2500 fields", wide + "\n", kCsvComma, ",", 1, 2000, 1},
      {"comma keeps empty fields", "1,,3\n", kCsvComma, ",", 1, 3, 1},
      {"Other runs count as one", "1,,3\n", kCsvOther, ",", 1, 2, 1},
      {"stored type 4 splits at Other", "1;2\n1|2|3\n", 4, "|", 2, 3, 2},
      {"semicolon line empty but counted", ";1,2\n1\n", kCsvComma, ",", 2, 1, 2},
      {"tabs", "1\t\t2\r\n", kCsvTab, ",", 1, 2, 1},
      {"no last newline", "1 2  3", kCsvSpace, ",", 1, 3, 1},
  };
  for (const Case& c : cases) {
    // The stored values are, in order, the delimiter type, the text for Other, whether the
    // resolution is fixed, the resolution, and whether to load afterwards.
    CsvImportModel model(kCsvAllCycles, {c.delimiter, c.other, false, 360, false});
    model.SetFiles({Write("preview.csv", c.text)});
    EXPECT_EQ(model.LoadPreview(), "") << c.what;
    EXPECT_TRUE(model.preview().loaded) << c.what;
    EXPECT_EQ(model.preview().rows.size(), c.rows) << c.what;
    EXPECT_EQ(model.preview().column_count, c.columns) << c.what;
    EXPECT_EQ(model.line_count(), c.lines) << c.what;
  }
}

// Lines ending in CR LF, LF or CR alone (as old Macintosh programs end them) give the rows
// Python's csv module reads, and the wizard goes on to the row of the data with them.
TEST_F(CsvImportTest, PreviewCellsAsPythonsCsvModuleReadsThem) {
  // The loop variable is a std::string and not a const char*, because the line ending is joined to
  // string literals below, and two pointers cannot be added.
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    // The comma inside the quoted heading belongs to the cell and must not split it. The empty
    // middle field in the last line must stay as an empty cell, or the speed would slide one
    // column to the left.
    const std::string path = Write("cells.csv", "Angle,\"Pressure, cyl 1\",Speed" + end + "deg,bar,rpm" + end +
                                                    "-360.0,1.25,2000" + end + "-359.5,,2001" + end);
    CsvImportModel model(kCsvAllCycles, {kCsvComma, ",", false, 360, false});
    model.SetFiles({path});
    ASSERT_EQ(model.Next({}).outcome, CsvNext::kMoved);
    const auto expected = ParseWithPython(path);
    // The loop below indexes the preview by the expected row number, so a different row count has
    // to end the test here. The line ending is printed as a number, 13 for CR alone and 10 for the
    // two that end in LF, since the character itself would break up the message.
    ASSERT_EQ(model.preview().rows.size(), expected.size()) << int(end.back());
    for (size_t r = 0; r < expected.size(); ++r)
      EXPECT_EQ(model.preview().rows[r], expected[r]) << "row " << r << " " << int(end.back());
    // These three calls pass step 2 with the angles in column 0, step 3 with the names in row 0
    // and step 4 with the units in row 1. Step 5 then offers row 2, the first one below both.
    model.Next(Choose({0}));
    model.Next(Choose({0}));
    model.Next(Choose({1}));
    EXPECT_EQ(model.View().preselected, std::vector<int>{2}) << int(end.back());
    EXPECT_EQ(model.Next(Choose({2})).outcome, CsvNext::kMoved) << int(end.back());
    EXPECT_EQ(model.data_row(), 2);
  }
}

TEST_F(CsvImportTest, PreviewDecodesWindows1252WhenNotUtf8) {
  CsvImportModel model(kCsvAllCycles, {kCsvComma, ",", false, 360, false});
  // The literal is cut after the escape because a hexadecimal escape takes in as many hex digits
  // as follow it, and the "c" of "ck" is one. Uncut, the two would merge into a single value too
  // large for a char.
  model.SetFiles({Write("utf8.csv",
                        "Dr\xC3\xBC"
                        "ck,\xE2\x82\xAC\n")});
  model.LoadPreview();
  EXPECT_EQ(model.preview().Cell(0, 0),
            "Dr\xC3\xBC"
            "ck");
  // The byte FC cannot occur in UTF-8, so this file has to be read as Windows-1252, where FC is
  // the u with two dots and 80 is the euro sign. The cells must come out as the same UTF-8 text as
  // those of the first file.
  model.SetFiles({Write("legacy.csv",
                        "Dr\xFC"
                        "ck,\x80\n")});
  model.LoadPreview();
  EXPECT_EQ(model.preview().Cell(0, 0),
            "Dr\xC3\xBC"
            "ck");
  EXPECT_EQ(model.preview().Cell(0, 1), "\xE2\x82\xAC");
}

TEST_F(CsvImportTest, PreviewOfFolderEmptyListAndMissingFiles) {
  // The two files differ in their number of columns, so column_count tells which of them was
  // loaded: 3 for ".a.csv" and 2 for "b.csv". The dot sorts before the letter, which puts the
  // hidden file first although it is written second.
  Write("runs/b.csv", "2,2\n");
  Write("runs/.a.csv", "1,1,1\n");
  fs::create_directories(folder_ / "empty");
  CsvImportModel model(kCsvSingleCylinder, {kCsvComma, ",", false, 360, false});
  model.SetFiles({(folder_ / "runs").string()});
  model.LoadPreview();
  EXPECT_EQ(model.preview().path, (folder_ / "runs/.a.csv").string());  // hidden files count, by name
  EXPECT_EQ(model.preview().column_count, 3);
  model.SetFiles({(folder_ / "empty").string()});
  model.LoadPreview();
  EXPECT_EQ(model.preview().column_count, 3) << "a folder without files leaves the table";
  model.SetFiles({(folder_ / "missing.csv").string()});
  model.LoadPreview();
  EXPECT_FALSE(model.preview().loaded);
  // A readable file is loaded first so that loaded is true and the table has a row. Without it the
  // checks below would pass on what the missing file left behind, and would not show that the
  // empty list clears anything.
  model.SetFiles({Write("x.csv", "1\n")});
  model.LoadPreview();
  model.SetFiles({});
  model.LoadPreview();
  EXPECT_FALSE(model.preview().loaded);
  EXPECT_EQ(model.preview().rows.size(), 0u) << "an empty list clears the table";
}

// A file the user may not read.
TEST_F(CsvImportTest, UnreadableFileGivesTheMessageAndStepOneStays) {
  const std::string path = Write("locked.csv", "1,2\n");
  // Removing a file needs write permission on its folder, not on the file, so TearDown can still
  // delete this one.
  fs::permissions(path, fs::perms::none);
  // Root may open a file whatever its permission bits say, so the load can fail here just when it
  // runs as an ordinary user. The lambda folds the outcome, the message and the step into one bool
  // for the check outside.
  EXPECT_TRUE(kordal::test::AsUnprivilegedUser([&] {
    CsvImportModel model(kCsvAllCycles, {});
    model.SetFiles({path});
    const CsvNextResult result = model.Next({});
    return result.outcome == CsvNext::kStay &&
           result.message == "Unable to load CSV file\n\n" + path + " could not be opened: Permission denied" &&
           model.step() == 1;
  }));
}

// A stored type beyond the choice's entries (the first start's 4) shows as the entry that
// splits the same way.
TEST_F(CsvImportTest, TheDelimiterShowsAsTheEntryThatSplitsTheSameWay) {
  // A type out of range is resolved through the Other text: a comma, a tab or a space selects the
  // entry of that name, and other text stays with Other. A type in range stands as stored. Other
  // with "," is therefore not turned into the comma entry, which matters because Other merges runs
  // and the comma entry does not.
  const struct {
    int32_t stored;
    const char* other;
    int32_t shown;
  } cases[] = {{4, ",", kCsvComma}, {4, "\t", kCsvTab}, {7, " ", kCsvSpace}, {4, ";", kCsvOther},
               {kCsvOther, ",", kCsvOther}, {kCsvTab, ";", kCsvTab}};
  for (const auto& c : cases) {
    CsvImportModel model(kCsvAllCycles, CsvImportStored{c.stored, c.other, false, 360, false});
    EXPECT_EQ(model.delimiter_type(), c.shown) << c.stored << " '" << c.other << "'";
  }
  EXPECT_EQ(CsvImportModel(kCsvAllCycles, {}).delimiter_type(), kCsvComma) << "the first start";
}

TEST_F(CsvImportTest, StepOneNeedsAFileThatCanBePreviewed) {
  CsvImportModel model(kCsvAllCycles, {});
  // With no file listed the refusal is a plain request and not the load error used for a file that
  // cannot be opened.
  CsvNextResult result = model.Next({});
  EXPECT_EQ(result.message, "Add at least one file before continuing");
  EXPECT_EQ(model.step(), 1);
  model.SetFiles({(folder_ / "missing.csv").string()});
  result = model.Next({});
  EXPECT_EQ(result.outcome, CsvNext::kStay);
  // The Part's message, then the file and why it was refused.
  EXPECT_EQ(result.message, "Unable to load CSV file\n\n" + (folder_ / "missing.csv").string() +
                                " could not be opened: No such file or directory");
  EXPECT_EQ(model.step(), 1);
}

// Leaving step 1 looks at every entry, not only the first one the preview shows: an entry
// that cannot be imported is named there, with why, and step 1 stays.
TEST_F(CsvImportTest, StepOneNamesAnEntryThatCannotBeRead) {
  const std::string good = Write("good.csv", Lines(4, "1,2"));
  const std::string empty = Write("empty.csv", "");
  // The length of 7 has to be given. Built from the pointer alone, the string would end at the
  // zero byte and hold just "1,2\n", which is a valid CSV file and would not be refused.
  const std::string binary = Write("data.bin", std::string("1,2\n\0\x01\x02", 7));
  const std::string missing = (folder_ / "gone.csv").string();
  fs::create_directories(folder_ / "none");
  Write("runs/a.csv", "1,2\n");
  // The empty file is second by name, so the preview of this folder would show "a.csv" and look
  // fine. The refusal has to come from going through the files inside the folder as well.
  Write("runs/b.csv", "");
  const std::string bad_folder = (folder_ / "runs").string();
  // In the cases with two entries the good one comes first, so a check of the first entry alone
  // would let them pass. The reason names the exact path at fault, which for a folder is the file
  // within it, or the folder itself when it holds none.
  const struct {
    int32_t layout;
    std::vector<std::string> files;
    std::string reason;
  } cases[] = {
      {kCsvAllCycles, {good, empty}, empty + " is empty"},
      {kCsvAllCycles, {binary}, binary + " is not a text file: it holds zero bytes"},
      {kCsvCyclePerFile, {good, missing}, missing + " could not be opened: No such file or directory"},
      {kCsvSingleCylinder, {(folder_ / "none").string()}, "The folder " + (folder_ / "none").string() +
                                                              " holds no files"},
      {kCsvSingleCylinder, {bad_folder}, (folder_ / "runs/b.csv").string() + " is empty"},
  };
  for (const auto& c : cases) {
    CsvImportModel model(c.layout, {kCsvComma, ",", false, 360, false});
    model.SetFiles(c.files);
    const CsvNextResult result = model.Next({});
    EXPECT_EQ(result.outcome, CsvNext::kStay) << c.reason;
    EXPECT_EQ(result.message, "Unable to load CSV file\n\n" + c.reason);
    EXPECT_EQ(model.step(), 1);
  }
}

// The first page's instruction as a user reads it.
TEST_F(CsvImportTest, TheFirstPageSaysWhatToChoose) {
  const struct {
    int32_t layout;
    const char* start;
  } cases[] = {
      {kCsvAllCycles, "Select the files to process.  Each file should contain all cycles."},
      {kCsvCyclePerColumn, "Select the files to process.  Each file should contain all cycles."},
      {kCsvSingleCylinder, "Select the directories to process, each holding one cycle per file.  Directories can be "
                           "dragged on to the window.\n"},
  };
  // Searching backwards from position 0 can match just at the start, so the result is 0 when the
  // instruction begins with the expected text and npos otherwise. The instruction may go on after
  // that text.
  for (const auto& c : cases)
    EXPECT_EQ(CsvImportModel(c.layout, {}).View().instruction.rfind(c.start, 0), 0u) << c.start;
}

TEST_F(CsvImportTest, StepsOfEachLayout) {
  const std::string file = Write("steps.csv", Lines(10, "1,2,3,4,5"));
  struct Case {
    int32_t layout;
    std::vector<int> path;  // steps passed with one row or column chosen
    std::vector<int> back;  // steps Back goes through from step 6
  };
  // SingleCylinder skips steps 2 to 4, and CyclePerColumn skips steps 3 and 4 because it asks for
  // no rows of names or units. The doubled 1 at the end of the back lists stands for one more Back
  // on step 1, which must leave the model there.
  const Case cases[] = {
      {kCsvAllCycles, {1, 2, 3, 4, 5, 6}, {5, 4, 3, 2, 1, 1}},
      {kCsvCyclePerFile, {1, 2, 3, 4, 5, 6}, {5, 4, 3, 2, 1, 1}},
      {kCsvSingleCylinder, {1, 5, 6}, {5, 1, 1}},
      {kCsvCyclePerColumn, {1, 2, 5, 6}, {5, 1, 1}},  // step 5 goes straight back to step 1
  };
  for (const Case& c : cases) {
    CsvImportModel model(c.layout, {kCsvComma, ",", false, 360, false});
    model.SetFiles({file});
    for (size_t i = 0; i < c.path.size(); ++i) {
      ASSERT_EQ(model.step(), c.path[i]) << "layout " << c.layout;
      EXPECT_EQ(model.View().back_enabled, i != 0);
      // The data columns lie beside the abscissa's column 0.
      const CsvNext outcome = model.Next(Choose({model.step() == 6 ? 1 : 0})).outcome;
      EXPECT_EQ(outcome, i + 1 == c.path.size() ? CsvNext::kFinished : CsvNext::kMoved);
    }
    for (int step : c.back) {
      model.Back();
      EXPECT_EQ(model.step(), step) << "layout " << c.layout;
    }
  }
}

TEST_F(CsvImportTest, SingleCylinderLayoutPreselectsFirstRowAndThirdColumn) {
  CsvImportModel model = Past1(kCsvSingleCylinder, {Write("sc.csv", Lines(5, "1,2,3,4"))});
  // The stored value said false. This layout has no step on which an abscissa column could be
  // chosen, so the model turns the fixed resolution on by itself.
  EXPECT_TRUE(model.fixed_resolution());
  EXPECT_EQ(model.step(), 5);
  EXPECT_EQ(model.View().selection, CsvSelection::kRows);
  EXPECT_EQ(model.View().preselected, std::vector<int>{0});
  // Row 0 is accepted as the start of the data and leads to the column step, where the offered
  // index 2 is the third column. From there the path back is 6, 5, 1.
  model.Next(Choose({0}));
  EXPECT_EQ(model.View().selection, CsvSelection::kColumns);
  EXPECT_EQ(model.View().preselected, std::vector<int>{2});
  model.Back();
  model.Back();
  EXPECT_EQ(model.step(), 1);
}

TEST_F(CsvImportTest, AbscissaStepChecks) {
  const std::string file = Write("a.csv", Lines(5, "1,2,3"));
  struct Case {
    const char* what;
    CsvStepInput input;
    CsvNext outcome;
    const char* message;
    bool hint;
  };
  // The inputs list the chosen columns, the delimiter, the Other text, the fixed resolution tick
  // with its text, and the load-after tick. Column 7 does not exist in a table of three columns,
  // so it is dropped and the case ends like an empty choice, with the hint and no message. With a
  // fixed resolution the column choice is not looked at, so two columns do not hold the step back.
  const Case cases[] = {
      {"no column: only the hint", {{}, kCsvComma, "", false, "", false}, CsvNext::kStay, "", true},
      {"two columns",
       {{0, 1}, kCsvComma, "", false, "", false},
       CsvNext::kStay,
       "Only one column should be selected",
       false},
      {"column past the table", {{7}, kCsvComma, "", false, "", false}, CsvNext::kStay, "", true},
      {"one column", {{1}, kCsvComma, "", false, "", false}, CsvNext::kMoved, "", false},
      {"fixed with two columns", {{0, 1}, kCsvComma, "", true, "720", false}, CsvNext::kMoved, "", false},
  };
  for (const Case& c : cases) {
    // A new model is needed for each case, since a case that moves on would leave the next one on
    // step 3.
    CsvImportModel model = Past1(kCsvAllCycles, {file});
    const CsvNextResult result = model.Next(c.input);
    EXPECT_EQ(result.outcome, c.outcome) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    EXPECT_EQ(result.hint, c.hint) << c.what;
  }
}

TEST_F(CsvImportTest, AbscissaStepTakesTheOptions) {
  const std::string file = Write("a.csv", Lines(5, "1,2,3"));
  struct Case {
    CsvStepInput input;
    int32_t type;
    std::string other;
    bool fixed;
    uint32_t resolution;
    int32_t column;
  };
  // Blanks around the resolution are ignored, so " 720 " reads as 720. The Other text is taken
  // over just when Other is chosen, even if it is empty; with another delimiter the stored ","
  // remains. A fixed resolution leaves the abscissa column at -1. In the last case it is off, so
  // "99" is not read, the stored 360 stays and column 2 is taken.
  const Case cases[] = {
      {{{}, kCsvTab, "", true, " 720 ", false}, kCsvTab, ",", true, 720, -1},
      {{{}, kCsvOther, "", true, "99999", false}, kCsvOther, "", true, 99999, -1},
      {{{}, kCsvOther, "|", true, "1", false}, kCsvOther, "|", true, 1, -1},
      {{{}, kCsvComma, "", true, "1024", false}, kCsvComma, ",", true, 1024, -1},
      {{{2}, kCsvSpace, "", false, "99", false}, kCsvSpace, ",", false, 360, 2},
  };
  for (const Case& c : cases) {
    CsvImportModel model = Past1(kCsvCyclePerColumn, {file});
    EXPECT_EQ(model.Next(c.input).outcome, CsvNext::kMoved);
    EXPECT_EQ(model.step(), 5);
    EXPECT_EQ(model.delimiter_type(), c.type);
    EXPECT_EQ(model.other_delimiter(), c.other);
    EXPECT_EQ(model.fixed_resolution(), c.fixed);
    EXPECT_EQ(model.resolution(), c.resolution);
    EXPECT_EQ(model.abscissa_column(), c.column);
  }
}

// A typed fixed resolution that is no whole number of 1 to 99999 keeps the wizard on the step
// with a box naming the field and the text; nothing of the step is taken.
TEST_F(CsvImportTest, AFixedResolutionThatDoesNotReadIsRefusedNamingIt) {
  const std::string file = Write("a.csv", Lines(5, "1,2,3"));
  // The text must first read as a number, then lie in the range, then be whole. "1.5" passes the
  // range and fails on the last check, while "0" and "100000" are whole but out of range.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Fixed Resolution: \"\" is not a number."},
      {"abc", "Fixed Resolution: \"abc\" is not a number."},
      {"12a", "Fixed Resolution: \"12a\" is not a number."},
      {"0", "Fixed Resolution: \"0\" is not between 1 and 99999."},
      {"100000", "Fixed Resolution: \"100000\" is not between 1 and 99999."},
      {"1.5", "Fixed Resolution: \"1.5\" is not a whole number."},
  };
  for (const auto& [text, refusal] : cases) {
    CsvImportModel model = Past1(kCsvCyclePerColumn, {file});
    // The input also asks for tabs, along with a resolution that cannot be accepted. The flag
    // resolution_refused tells the caller that this field caused the refusal, which the outcome
    // kStay alone does not say.
    const CsvNextResult result = model.Next({{}, kCsvTab, "", true, text, false});
    EXPECT_EQ(result.outcome, CsvNext::kStay) << text;
    EXPECT_EQ(result.message, refusal) << text;
    EXPECT_TRUE(result.resolution_refused) << text;
    EXPECT_EQ(model.step(), 2) << text;
    EXPECT_EQ(model.resolution(), 360u) << text;
  }
}

// A line longer than the import takes is one row of the table, marked as cut and shown as far
// as it was kept, and leaving the first step says at once that the import will refuse the file;
// a line of exactly 65535 characters is no such line.
TEST_F(CsvImportTest, ALongLineIsOneMarkedRowAndTheRefusalIsSaidAtOnce) {
  std::string wide;
  for (int i = 0; i < 100000; ++i) wide += i ? ",1" : "1";  // 199999 characters, 10^5 fields
  // This gives seven lines: rows 0 to 3 are too long, row 4 is short, row 5 has exactly the
  // permitted 65535 characters and row 6 has one more. The CR before the line feed does not count
  // towards the length, otherwise row 5 would be cut too.
  const std::string text =
      Lines(4, wide) + "2,3\r\n" + std::string(65535, '7') + "\r\n" + std::string(65536, '8') + "\r\n";
  const std::string file = Write("wide.csv", text);
  CsvImportModel model(kCsvAllCycles, {kCsvComma, ",", false, 360, false});
  model.SetFiles({file});
  const CsvNextResult next = model.Next({});
  // A long line does not hold the wizard on step 1, unlike a file that cannot be read. The model
  // moves on and hands over the warning with the move, so a caller has to show the message for
  // kMoved as well.
  EXPECT_EQ(next.outcome, CsvNext::kMoved);
  EXPECT_EQ(next.message, "The import will refuse this file: a line is longer than 65535 characters\n\n" + file +
                              " line 1 holds 199999 characters. The table shows the first part of each such line, "
                              "marked \"cut\" at its number.");
  const CsvPreview& preview = model.preview();
  ASSERT_EQ(preview.rows.size(), 7u);
  EXPECT_EQ(preview.line_count, 7);
  for (int row = 0; row < 7; ++row) EXPECT_EQ(preview.Cut(row), row < 4 || row == 6) << row;
  // The kept part of a long line still has more fields than the table takes, so the column count
  // ends at its limit.
  EXPECT_EQ(preview.column_count, kCsvPreviewColumns);
  EXPECT_EQ(preview.rows[4], (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(preview.rows[5], std::vector<std::string>{std::string(65535, '7')});
  EXPECT_EQ(preview.first_long_line, 0);
  EXPECT_EQ(preview.first_long_length.bytes, 199999u);

  // A file of short lines says nothing.
  CsvImportModel plain(kCsvAllCycles, {kCsvComma, ",", false, 360, false});
  plain.SetFiles({Write("plain.csv", Lines(3, "1,2"))});
  EXPECT_EQ(plain.Next({}).message, "");
  EXPECT_EQ(plain.preview().first_long_line, -1);
}

// A line of 2 GiB is not read whole: the preview stops within it once it has passed over 64 MiB
// of long lines, and says so.
TEST_F(CsvImportTest, ALineOfGigabytesIsNotReadWhole) {
  const std::string file = Write("huge.csv", "1,2\n3,");
  // The file is 6 bytes long before this call. Growing it adds zero bytes and no line feed, so the
  // second line takes in everything that is added, without the test having to write 2 GiB itself.
  fs::resize_file(file, (uint64_t{2} << 30) + 7);  // line 2 runs on as 2 GiB of zero bytes
  std::ofstream(file, std::ios::binary | std::ios::app) << "\n4,5\n";
  CsvPreview preview;
  // The loader is called directly, without the wizard, whose first step turns away a file found to
  // hold zero bytes.
  ASSERT_EQ(LoadCsvPreviewFile(file, CsvSplitFor(kCsvComma, ","), &preview), CsvPreviewLoad::kLoaded);
  EXPECT_EQ(preview.line_count, 2) << "the reading ends inside line 2";
  EXPECT_EQ(preview.first_long_line, 1);
  // When whole is false, bytes tells how far the reading got and not how long the line is. That is
  // why the message says "more than".
  EXPECT_FALSE(preview.first_long_length.whole);
  EXPECT_GE(preview.first_long_length.bytes, uint64_t{64} << 20);
  // Reading goes on in blocks and can overshoot the limit of 64 MiB, or 67108864 bytes, before it
  // stops. The upper bound leaves room for that and is still far below the 2 GiB of the line.
  EXPECT_LE(preview.first_long_length.bytes, (uint64_t{65} << 20) + kCsvLineBuffer);
  EXPECT_NE(preview.LongLineRefusal().find(" line 2 holds more than "), std::string::npos);
  EXPECT_NE(preview.LongLineRefusal().find("; the file was read no further."), std::string::npos);
}

TEST_F(CsvImportTest, RowStepsAndTheDataRowTheyPreselect) {
  const std::string file = Write("r.csv", Lines(6, "1,2,3"));
  struct Case {
    std::vector<int> names, units;
    int32_t data_row;
  };
  // Without names and units the data starts in row 0. Names move the start to the row below them,
  // and units directly under the names move it one further, so 0 and 1 give 2. Units above the
  // names change nothing: names in row 2 and units in row 0 give 3.
  const Case cases[] = {
      {{0}, {1}, 2}, {{}, {}, 0}, {{}, {0}, 1}, {{2}, {0}, 3}, {{0}, {}, 1}, {{1}, {3}, 3},
  };
  for (const Case& c : cases) {
    CsvImportModel model = Past1(kCsvAllCycles, {file});
    model.Next(Choose({0}));
    EXPECT_EQ(model.Next(Choose(c.names)).outcome, CsvNext::kMoved);
    EXPECT_EQ(model.Next(Choose(c.units)).outcome, CsvNext::kMoved);
    EXPECT_EQ(model.step(), 5);
    EXPECT_EQ(model.data_row(), c.data_row);
    EXPECT_EQ(model.View().preselected, std::vector<int>{c.data_row});
  }
  CsvImportModel model = Past1(kCsvAllCycles, {file});
  model.Next(Choose({0}));
  // The refused choice leaves the model on step 3, so the two empty choices that follow pass steps
  // 3 and 4, where a row is optional. Step 5 is different and insists on exactly one row.
  EXPECT_EQ(model.Next(Choose({0, 1})).message, "Only one row should be selected");
  model.Next(Choose({}));
  model.Next(Choose({}));
  EXPECT_EQ(model.Next({}).message, "One row needs to be selected");
  EXPECT_EQ(model.Next(Choose({0, 3})).message, "Only one row should be selected");
  EXPECT_EQ(model.step(), 5);
}

TEST_F(CsvImportTest, ColumnStep) {
  const std::string file = Write("c.csv", Lines(4, "0,1,2,3,4,5"));
  CsvImportModel all = Past1(kCsvAllCycles, {file});
  // Four calls pass steps 2 to 5. Column 0 becomes the abscissa in the first of them, so the
  // choice further down avoids it.
  for (int i = 0; i < 4; ++i) all.Next(Choose({0}));
  EXPECT_EQ(all.step(), 6);
  EXPECT_EQ(all.Next({}).message, "One column needs to be selected");
  // The table has columns 0 to 5, so 9 is dropped without a message, and the rest is stored in
  // rising order and not in the order chosen.
  CsvStepInput input = Choose({4, 1, 9});
  input.load_after_ticked = true;
  EXPECT_EQ(all.Next(input).outcome, CsvNext::kFinished);
  EXPECT_EQ(all.columns(), (std::vector<int32_t>{1, 4})) << "only columns of the table";
  EXPECT_TRUE(all.load_after());

  CsvImportModel per_column = Past1(kCsvCyclePerColumn, {file});
  per_column.Next(Choose({0}));
  per_column.Next(Choose({0}));
  // In this layout the choice names the column of the first cycle, and the cycles after it are
  // taken to lie to its right up to the last column of the table.
  EXPECT_EQ(per_column.Next(Choose({3})).outcome, CsvNext::kFinished);
  EXPECT_EQ(per_column.columns(), (std::vector<int32_t>{3, 4, 5})) << "one column takes those to its right";
}

// The crank-angle column is the abscissa of the data, never one of its columns: chosen again
// as data it is refused with a box naming it (the step stays), and a first cycle's column
// takes the columns to its right without it.
TEST_F(CsvImportTest, TheAbscissaColumnIsNoDataColumn) {
  const std::string file = Write("a.csv", Lines(4, "1,0,2,3,4,5"));
  struct Case {
    const char* name;
    int32_t layout;
    std::vector<int> abscissa_step, data;
    std::string message;
    std::vector<int32_t> columns;
  };
  // Columns are named to the user by number from 1 and by spreadsheet letter, so index 1 reads "2
  // (B)". The two texts differ because one layout asks for the column of the first cycle and the
  // other for channel data.
  const std::string kAsCycle =
      "The crank angle abscissa is column 2 (B), which cannot also be the column of the first cycle.  Select the data "
      "columns beside it.";
  const std::string kAsData =
      "The crank angle abscissa is column 2 (B), which cannot also be a column of channel data.  Select the data "
      "columns beside it.";
  // The abscissa is column 1 throughout. Starting the cycles at column 0 takes 0 to 5 without 1,
  // which gives 0, 2, 3, 4, 5. The abscissa causes a refusal just where it was chosen itself, not
  // where the range to the right happens to cross it.
  const std::vector<Case> cases = {
      {"first cycle on the angles", kCsvCyclePerColumn, {1}, {1}, kAsCycle, {}},
      {"cycles right of the angles", kCsvCyclePerColumn, {1}, {2}, "", {2, 3, 4, 5}},
      {"cycles across the angles", kCsvCyclePerColumn, {1}, {0}, "", {0, 2, 3, 4, 5}},
      {"channels with the angles", kCsvAllCycles, {1}, {1, 3}, kAsData, {}},
      {"channels beside the angles", kCsvAllCycles, {1}, {0, 3}, "", {0, 3}},
  };
  for (const Case& c : cases) {
    CsvImportModel model = Past1(c.layout, {file});
    model.Next(Choose(c.abscissa_step));
    while (model.step() < 6) model.Next(Choose({0}));
    const CsvNextResult result = model.Next(Choose(c.data));
    EXPECT_EQ(result.message, c.message) << c.name;
    EXPECT_EQ(result.outcome, c.message.empty() ? CsvNext::kFinished : CsvNext::kStay) << c.name;
    if (c.message.empty())
      EXPECT_EQ(model.columns(), c.columns) << c.name;
    else
      EXPECT_EQ(model.step(), 6) << c.name;
  }
}

TEST_F(CsvImportTest, DelimiterChangeReloadsThePreview) {
  // Each delimiter gives this file a different width: commas 1 column, spaces 3 from the second
  // line, and bars 4 from the third. The column count therefore shows which delimiter the table
  // was last split with.
  CsvImportModel model = Past1(kCsvAllCycles, {Write("d.csv", "1;2\n3 4 5\n1|2|3|4\n")});
  EXPECT_EQ(model.preview().column_count, 1);
  model.ChangeDelimiter(kCsvSpace, "");
  EXPECT_EQ(model.preview().column_count, 3);
  model.ChangeDelimiter(kCsvOther, "|");
  EXPECT_EQ(model.preview().column_count, 4);
  model.ChangeOtherDelimiter(kCsvOther, "");
  EXPECT_EQ(model.other_delimiter(), "|") << "an empty box changes nothing";
  model.ChangeOtherDelimiter(kCsvComma, " ");
  EXPECT_EQ(model.other_delimiter(), "|") << "only while the choice is Other";
  model.ChangeOtherDelimiter(kCsvOther, " ");
  EXPECT_EQ(model.preview().column_count, 3);
}

TEST(CsvImportStored, ValuesFromTheRegistryAndBack) {
  struct Case {
    CsvImportStored stored;
    int32_t layout;
    int32_t type;
    bool fixed;
    uint32_t resolution;
  };
  // A type of -1 is out of range like 4, and its ";" leads to Other. A stored resolution of 0
  // comes back as 360. SingleCylinder turns the fixed resolution on although false was stored, and
  // this also goes into the values written back.
  const Case cases[] = {
      {{4, ",", false, 360, false}, kCsvAllCycles, kCsvComma, false, 360},  // nothing stored yet: a comma
      {{-1, ";", false, 0, true}, kCsvAllCycles, kCsvOther, false, 360},
      {{1, ",", false, 720, false}, kCsvSingleCylinder, kCsvTab, true, 720},
      {{2, ",", true, 7, false}, kCsvCyclePerColumn, kCsvSpace, true, 7},
  };
  for (const Case& c : cases) {
    const CsvImportModel model(c.layout, c.stored);
    const CsvImportStored back = model.Stored();
    EXPECT_EQ(back.delimiter_type, c.type);
    EXPECT_EQ(back.fixed_resolution, c.fixed);
    EXPECT_EQ(back.resolution, c.resolution);
    // The Other text survives even when another delimiter is in force, so it is still there when
    // the user returns to Other.
    EXPECT_EQ(back.other_delimiter, c.stored.other_delimiter);
    EXPECT_EQ(back.load_after, c.stored.load_after);
  }
}

TEST(CsvImportCells, NumbersInTheCLocale) {
  struct Case {
    const char* cell;
    double value;
  };
  // The cell has to be a number as a whole apart from blanks and tabs around it. "12x" gives 0 and
  // not 12, and "1,5" gives 0 because the decimal separator here is the point. A 0 can thus mean a
  // zero or a cell that does not read.
  const Case cases[] = {
      {"1.5", 1.5}, {" -360.25 ", -360.25}, {"+2e3", 2000}, {"1,5", 0}, {"abc", 0}, {"", 0}, {"12x", 0}, {"\t7\t", 7}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CsvCellNumber(c.cell), c.value) << c.cell;
}

class CsvImportAbscissa : public CsvImportTest {
 protected:
  // The override replaces the base version, so it has to call that one itself or the test folder
  // would stay on disk.
  void TearDown() override {
    Free_Abscissa(&abscissa_);
    CsvImportTest::TearDown();
  }
  // The braces set the members to zero. Some tests import into this object without calling
  // Initialise_Abscissa first, and TearDown frees it in every case, so it must not start with
  // leftover bytes.
  Abscissa abscissa_{};
};

TEST_F(CsvImportAbscissa, FixedResolutionBlocks) {
  struct Case {
    uint32_t ppr;
    uint32_t crank;
    uint32_t start;
    uint32_t step;
    uint32_t samples;
  };
  // Four strokes; two strokes halve the start and the samples per cycle.
  const Case cases[] = {
      {360, 7200, 7200, 20, 720},    {720, 7200, 7200, 10, 1440},    {7, 10080, 10080, 1440, 14},
      {500, 18000, 18000, 36, 1000}, {1024, 30720, 30720, 30, 2048}, {14400, 28800, 28800, 2, 28800},
  };
  for (const Case& c : cases) {
    for (uint32_t strokes : {4u, 2u}) {
      CsvImportModel model(kCsvAllCycles, {kCsvComma, ",", true, c.ppr, false});
      // The object is filled and freed once per round, so each Import begins with an empty
      // abscissa and the previous block cannot be mistaken for its result.
      Initialise_Abscissa(&abscissa_);
      uint32_t crank = 0;
      ASSERT_TRUE(model.Import(&abscissa_, strokes, &crank)) << c.ppr;
      EXPECT_EQ(crank, c.crank) << c.ppr;
      ASSERT_EQ(abscissa_.number_of_blocks, 1u) << c.ppr;
      EXPECT_EQ(abscissa_.start[0], c.start * strokes / 4) << c.ppr << " at " << strokes;
      EXPECT_EQ(abscissa_.resolution[0], c.step) << c.ppr;
      EXPECT_EQ(abscissa_.samples[0], c.samples * strokes / 4) << c.ppr << " at " << strokes;
      EXPECT_EQ(abscissa_.type, ABSCISSA_CRANKANGLE);
      EXPECT_STREQ(abscissa_.units, "deg");
      Free_Abscissa(&abscissa_);
    }
  }
}

TEST_F(CsvImportAbscissa, ResolutionZeroCountsAs360AndOtherStrokesFail) {
  CsvImportModel zero(kCsvAllCycles, {kCsvComma, ",", true, 0, false});
  uint32_t crank = 0;
  ASSERT_TRUE(zero.Import(&abscissa_, 4, &crank));
  EXPECT_EQ(crank, 7200u);
  EXPECT_EQ(abscissa_.samples[0], 720u);
  // Stroke counts other than 2 and 4 are expected to fail through the return value, as is a null
  // abscissa. This differs from angles that cannot be used, for which Import returns true and
  // leaves no blocks.
  EXPECT_FALSE(zero.Import(&abscissa_, 3, &crank));
  EXPECT_FALSE(zero.Import(nullptr, 4, &crank));
}

TEST_F(CsvImportAbscissa, ColumnAnglesReadPastThePreview) {
  // 1500 data lines after a names row, one cycle: -360 degrees on in half degrees.
  std::string text = "deg,p\n";
  // The last angle is -360 + 0.5 x 1499 = 389.5. The file has more lines than the 1000 rows the
  // preview keeps, so Import has to read the angles from the file and not from the table to reach
  // 1500 samples.
  for (int i = 0; i < 1500; ++i) text += std::to_string(-360.0 + 0.5 * i) + "," + std::to_string(i) + "\n";
  CsvImportModel model = Past1(kCsvCyclePerFile, {Write("angles.csv", text)});
  model.Next(Choose({0}));
  model.Next(Choose({0}));
  model.Next(Choose({}));
  ASSERT_EQ(model.data_row(), 1);
  uint32_t crank = 0;
  ASSERT_TRUE(model.Import(&abscissa_, 4, &crank));
  EXPECT_EQ(crank, 7200u);
  ASSERT_EQ(abscissa_.number_of_blocks, 1u);
  EXPECT_EQ(abscissa_.start[0], 7200u);  // (-360 + 720) x 20 samples per degree
  // Half a degree at 20 units per degree is a step of 10.
  EXPECT_EQ(abscissa_.resolution[0], 10u);
  EXPECT_EQ(abscissa_.samples[0], 1500u);
}

TEST_F(CsvImportAbscissa, FallingAnglesGiveNoBlocksButSucceed) {
  // The fourth angle, 1.5, falls behind the 2 before it. No rows of names or units are chosen
  // below, so the data starts at the first line.
  CsvImportModel model = Past1(kCsvAllCycles, {Write("fall.csv", "0,1\n1,1\n2,1\n1.5,1\n3,1\n")});
  model.Next(Choose({0}));
  model.Next(Choose({}));
  model.Next(Choose({}));
  uint32_t crank = 0;
  // The return value does not tell whether an abscissa was found. A caller has to look at
  // number_of_blocks, which is 0 here although the type has been set to crank angle.
  EXPECT_TRUE(model.Import(&abscissa_, 4, &crank));
  EXPECT_EQ(abscissa_.number_of_blocks, 0u);
  EXPECT_EQ(abscissa_.type, ABSCISSA_CRANKANGLE);
}

}  // namespace

namespace {

// The delimiter and decimal separator a file's lines show, or nothing where they do not tell.
TEST_F(CsvImportTest, TheFileShowsItsDelimiterAndDecimalSeparator) {
  struct Case {
    const char* what;
    std::string text;
    // An empty optional means that the lines do not settle the question, which is kept apart from
    // a definite comma or point.
    std::optional<int32_t> delimiter;
    std::optional<bool> decimal_comma;
  };
  // The two answers are independent: "1;2;3" shows its delimiter but has no fraction to show a
  // decimal separator. Heading lines such as "deg;p" do not disturb the result. A comma is read as
  // the decimal separator where another character splits the line, so "1,000" beside a semicolon
  // is one field. Without a delimiter neither answer is given, even though "1.5" contains a point.
  const Case cases[] = {
      {"commas and points", "deg,p\n-360.0,1.5\n-359.0,1.6\n", kCsvComma, false},
      {"a German spreadsheet", "deg;p\n-360,0;1,000\n-359,0;1,000\n", kCsvSemicolon, true},
      {"semicolons and points", "-360.0;1.5\n-359.0;1.6\n", kCsvSemicolon, false},
      {"tabs and commas", "-360,0\t1,5\n-359,0\t1,6\n", kCsvTab, true},
      {"spaces and commas", "-360,0 1,5\n-359,0  1,6\n", kCsvSpace, true},
      {"semicolons and whole numbers", "1;2;3\n4;5;6\n", kCsvSemicolon, std::nullopt},
      {"one column", "1.5\n2.5\n", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const CsvFormatGuess guess = GuessCsvFormat(Write("guess.csv", c.text));
    EXPECT_EQ(guess.delimiter, c.delimiter) << c.what;
    EXPECT_EQ(guess.decimal_comma, c.decimal_comma) << c.what;
  }
}

// The first file chosen sets the delimiter and the separator; a file that does not tell keeps
// the stored delimiter, or on a first start the locale's (semicolons where the comma is the
// decimal separator).
TEST_F(CsvImportTest, TheFileOrTheLocaleChoosesTheDelimiter) {
  struct Case {
    const char* what;
    std::string text;
    int32_t stored;
    char locale;
    int32_t delimiter;
    bool decimal_comma;
    int columns;
  };
  // The locale matters where the file is silent. "1.000;2.500" keeps its decimal point under a
  // German locale, while a single column of whole numbers takes both settings from the locale on a
  // first start. With a stored tab the delimiter comes from the store and just the decimal
  // separator from the locale.
  const Case cases[] = {
      {"German file, English locale", "1,000;2,500\n", 4, '.', kCsvSemicolon, true, 2},
      {"point file, German locale", "1.000;2.500\n", 4, ',', kCsvSemicolon, false, 2},
      {"comma file, German locale", "1.000,2.500\n", 4, ',', kCsvComma, false, 2},
      {"one column, German first start", "1\n2\n", 4, ',', kCsvSemicolon, true, 1},
      {"one column, English first start", "1\n2\n", 4, '.', kCsvComma, false, 1},
      {"one column, stored tab", "1\n2\n", kCsvTab, ',', kCsvTab, true, 1},
  };
  for (const Case& c : cases) {
    CsvImportModel model(kCsvCyclePerColumn, CsvImportStored{c.stored, ",", false, 360, false}, c.locale);
    model.SetFiles({Write("follow.csv", c.text)});
    ASSERT_EQ(model.Next({}).outcome, CsvNext::kMoved) << c.what;
    EXPECT_EQ(model.delimiter_type(), c.delimiter) << c.what;
    EXPECT_EQ(model.decimal_comma(), c.decimal_comma) << c.what;
    EXPECT_EQ(model.preview().column_count, c.columns) << c.what;
  }
  // Back on step 1 and on again with the same file: the user's choice stands.
  CsvImportModel model(kCsvCyclePerColumn, {}, '.');
  // The file itself shows semicolons and decimal commas, so a second look at it would replace the
  // tab chosen below.
  model.SetFiles({Write("again.csv", "1,5;2,5\n")});
  model.Next({});
  CsvStepInput tab = Choose({0});
  tab.delimiter_choice = kCsvTab;
  model.Next(tab);
  // In this layout a single Back leads from step 5 to step 1. The next call leaves step 1 again
  // with an unchanged file list, and the delimiter must not be guessed anew.
  model.Back();
  model.Next({});
  EXPECT_EQ(model.delimiter_type(), kCsvTab);
}

TEST(CsvImportFormat, TheReaderSplitsAsThePreview) {
  struct Case {
    int32_t type;
    const char* other;
    bool decimal_comma;
    CsvFormat format;
  };
  // The expected format holds the separator, whether runs of it count as one, and the decimal
  // character. Where the comma already splits the fields, the decimal falls back to the point even
  // if a decimal comma was asked for. An empty Other text gives a line feed as separator, which
  // cannot occur within a line, so the line stays one field.
  const Case cases[] = {
      {kCsvComma, ",", true, {',', false, '.'}},      {kCsvSemicolon, ",", true, {';', false, ','}},
      {kCsvSemicolon, ",", false, {';', false, '.'}}, {kCsvTab, ",", true, {'\t', true, ','}},
      {kCsvSpace, ",", false, {' ', true, '.'}},      {kCsvOther, "|", true, {'|', true, ','}},
      {kCsvOther, ",", true, {',', true, '.'}},       {kCsvOther, "", false, {'\n', true, '.'}},
  };
  for (const Case& c : cases) {
    const CsvFormat format = CsvFormatFor(c.type, c.other, c.decimal_comma);
    EXPECT_EQ(format.separator, c.format.separator) << c.type << " " << c.other;
    EXPECT_EQ(format.merge_runs, c.format.merge_runs) << c.type << " " << c.other;
    EXPECT_EQ(format.decimal, c.format.decimal) << c.type << " " << c.other;
  }
  // Types and positions in the choice are different numberings, and converting there and back must
  // return the same type. The out-of-range type 4 lands on the position of Other.
  EXPECT_EQ(CsvDelimiterOfEntry(CsvDelimiterEntry(kCsvSemicolon)), kCsvSemicolon);
  EXPECT_EQ(CsvDelimiterEntry(4), CsvDelimiterEntry(kCsvOther));
}

// The All Cycles layout: the abscissa is the first cycle's, whether the angle starts again each
// cycle or runs on; a line that does neither is refused with what it held and what was expected.
TEST_F(CsvImportAbscissa, AllCyclesTakesTheFirstCycle) {
  // Builds a semicolon file with a heading and 720 lines per cycle in steps of one degree. With
  // runs_on the second cycle goes on at 360 instead of starting again at -360. The angle on
  // bad_line is replaced by bad, and -1 matches no line.
  const auto file = [](int cycles, bool runs_on, int bad_line, const std::string& bad) {
    std::string text = "deg;p\n";
    for (int c = 0; c < cycles; ++c)
      for (int s = 0; s < 720; ++s) {
        const int line = 2 + c * 720 + s;
        const std::string angle = line == bad_line ? bad : std::to_string(-360 + s + (runs_on ? 720 * c : 0));
        // The fraction is written with a decimal comma, which lets the file show both its
        // semicolons and its decimal separator.
        text += angle + ";" + std::to_string(s) + ",5\n";
      }
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // empty: one block of 720 samples
  };
  const Case cases[] = {
      {"stacked", file(3, false, -1, ""), ""},
      {"continuous", file(3, true, -1, ""), ""},
      {"stacked, a wrong angle", file(3, false, 2 + 720 + 5, "-300"),
       "line 727 column 1 (A): crank angle -300 found, -355 expected: the first cycle holds 720 samples (lines 2 to "
       "721), and every cycle after it repeats its angles"},
      {"continuous, a wrong angle", file(2, true, 2 + 720 + 1, "400"),
       "line 723 column 1 (A): crank angle 400 found, 361 expected"},
      {"not a number", file(1, false, 10, "x"),
       "line 10 column 1 (A): 'x', a crank angle (a number with a decimal comma) was expected"},
      {"not a finite number", file(1, false, 12, "nan"),
       "line 12 column 1 (A): 'nan', a crank angle (a number with a decimal comma) was expected"},
      {"infinite", file(1, false, 13, "-inf"),
       "line 13 column 1 (A): '-inf', a crank angle (a number with a decimal comma) was expected"},
  };
  for (const Case& c : cases) {
    CsvImportModel model(kCsvAllCycles, {}, ',');
    model.SetFiles({Write("cycles.csv", c.text)});
    ASSERT_EQ(model.Next({}).outcome, CsvNext::kMoved);
    ASSERT_EQ(model.delimiter_type(), kCsvSemicolon) << c.what;
    CsvStepInput column = Choose({0});
    // The step takes its options from the input, so the delimiter and the decimal separator found
    // in the file are passed along with the column.
    column.delimiter_choice = kCsvSemicolon;
    column.decimal_comma = true;
    model.Next(column);
    model.Next(Choose({0}));
    model.Next(Choose({}));
    Initialise_Abscissa(&abscissa_);
    uint32_t crank = 0;
    std::string reason;
    // A refused line still returns true. The refusal shows in the filled reason together with zero
    // blocks, which is how the two branches below tell the results apart.
    ASSERT_TRUE(model.Import(&abscissa_, 4, &crank, &reason)) << c.what;
    if (c.reason.empty()) {
      EXPECT_EQ(reason, "") << c.what;
      ASSERT_EQ(abscissa_.number_of_blocks, 1u) << c.what;
      // Both the stacked and the continuous file hold three cycles, or 2160 lines, yet the
      // abscissa covers the 720 samples of the first. One degree per line gives the step of 20.
      EXPECT_EQ(abscissa_.samples[0], 720u) << c.what;
      EXPECT_EQ(abscissa_.start[0], 7200u) << c.what;
      EXPECT_EQ(abscissa_.resolution[0], 20u) << c.what;
    } else {
      EXPECT_EQ(abscissa_.number_of_blocks, 0u) << c.what;
      // Just the beginning is compared, so the reason may carry further text. A reason shorter
      // than expected does not slip through, because substr then returns the shorter text and the
      // comparison fails.
      EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << c.what;
    }
    Free_Abscissa(&abscissa_);
  }
}

TEST_F(CsvImportAbscissa, AnglesThatDoNotRiseAreNamed) {
  CsvImportModel model = Past1(kCsvCyclePerFile, {Write("fall.csv", "0,1\n1,1\n2,1\n1.5,1\n3,1\n")});
  model.Next(Choose({0}));
  model.Next(Choose({}));
  model.Next(Choose({}));
  uint32_t crank = 0;
  std::string reason;
  // With the optional last argument the same empty result comes with an explanation. It names the
  // line, the column and both angles, so the user can find the place in the file.
  EXPECT_TRUE(model.Import(&abscissa_, 4, &crank, &reason));
  EXPECT_EQ(abscissa_.number_of_blocks, 0u);
  EXPECT_EQ(reason,
            "line 4 column 1 (A): crank angle 1.5 after 2; the angles of a cycle were expected to rise from "
            "line to line");
}

}  // namespace
