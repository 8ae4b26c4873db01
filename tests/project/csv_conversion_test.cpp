// CSV files turned into AVL I-Files: the wizard's layouts over fixture files, what the engine
// and channel dialogs are given and what their Cancel leaves, the raw-data layout, and the
// outputs read back with the I-File reader and checked against the values the fixtures hold.
#include "project/csv_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "formats/ifile_reader.h"
#include "project/csv_import.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/raw_csv_fixture.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::project;
using namespace kordal::ifile;

constexpr int kSamples = 720;  // 360 pulses per revolution at four strokes

// Records what the conversion asks of the program and answers as told.
class FakeHost : public CsvConversionHost {
 public:
  const DAQStructure* Daq() override { return daq; }
  bool EditEngine(DataSource* source) override {
    ++engine_dialogs;
    engine = source->file->engine;
    source_name = source->display_name;
    output_mask = source->output_mask;
    return engine_ok;
  }
  bool EditChannel(FileData* file, uint32_t channel) override {
    ++channel_dialogs;
    pressure = file->channels[channel];
    buffer_hidden = file->channels[channel].data == nullptr;
    return channel_ok;
  }
  void ShowError(const std::string& text, const std::string& reason) override {
    errors.push_back(text);
    reasons.push_back(reason);
  }
  void ShowWarning(const std::string& text, const std::string& reason) override {
    warnings.push_back(text);
    warning_reasons.push_back(reason);
  }
  void Progress(const std::string& title, const std::string&, int percent) override {
    if (!title.empty()) titles.push_back(title);
    percents.push_back(percent);
  }
  void ProgressDone() override { ++done; }
  void LoadWritten(const std::string& path) override { loaded.push_back(path); }
  bool ConfirmReplace(const std::string& path) override {
    replace_questions.push_back(path);
    return replace_ok;
  }

  const DAQStructure* daq = nullptr;
  bool engine_ok = true, channel_ok = true, replace_ok = false;
  int engine_dialogs = 0, channel_dialogs = 0, done = 0;
  EngineData engine{};
  ChannelData pressure{};
  bool buffer_hidden = false;
  std::string source_name;
  uint32_t output_mask = 0;
  std::vector<std::string> errors, reasons, titles, loaded, replace_questions, warnings, warning_reasons;
  std::vector<int> percents;
};

// The channels of an I-File as its reader gives them.
struct ReadBack {
  explicit ReadBack(const std::string& path) : file(Create_FileData()) {
    file->file_type = FILE_TYPE_IFILE;
    ok = Load_IFile_Header(file, path.c_str(), kInputAll);
    for (uint32_t n = 0; ok && n < file->number_of_channels; ++n) ok = Load_IFile_Channel(file, n);
  }
  ~ReadBack() {
    Release_FileData(file);
    Free_Buffer(&file);
  }
  const ChannelData* Channel(const char* name) const {
    for (uint32_t n = 0; ok && n < file->number_of_channels; ++n)
      if (std::string(file->channels[n].name) == name) return &file->channels[n];
    return nullptr;
  }
  float Value(const ChannelData& c, uint32_t cycle, uint32_t sample) const {
    return c.data[size_t{cycle} * c.samples_per_cycle + sample];
  }
  FileData* file;
  bool ok = false;
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CsvConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_); }
  void TearDown() override { fs::remove_all(folder_); }

  // Cycle after cycle down the rows: one line per sample, a value column per channel.
  std::string AllCycles(const std::string& name, int cycles, int channels) {
    std::string text = "P1,P2\n";
    for (int c = 0; c < cycles; ++c)
      for (int s = 0; s < kSamples; ++s) {
        for (int k = 0; k < channels; ++k) text += (k ? "," : "") + std::to_string(Sample(c, k, s));
        text += "\n";
      }
    return Write(name, text);
  }
  // One cycle of one channel: a ramp whose slope names the cycle.
  std::string OneCycle(const std::string& name, int cycle) {
    std::string text;
    for (int s = 0; s < kSamples; ++s) text += std::to_string(s) + "," + std::to_string(Ramp(cycle, s)) + "\n";
    return Write(name, text);
  }
  // One channel with one cycle per column.
  std::string CyclePerColumn(const std::string& name, int cycles) {
    std::string text;
    for (int s = 0; s < kSamples; ++s) {
      for (int c = 0; c < cycles; ++c) text += (c ? "," : "") + std::to_string(Ramp(c, s));
      text += "\n";
    }
    return Write(name, text);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  static int Sample(int cycle, int channel, int s) { return cycle * 1000 + channel * 100000 + s; }
  static double Ramp(int cycle, int s) { return 1.0 + (cycle + 1) * 0.01 * s; }

  // The wizard's choice for a fixed resolution of 360 pulses per revolution.
  CsvWizardChoice Choice(int32_t mode, std::vector<std::string> items, std::vector<int32_t> columns, int32_t data_row) {
    model_ = std::make_unique<CsvImportModel>(mode, CsvImportStored{0, ",", true, 360, false});
    CsvWizardChoice choice;
    choice.mode = mode;
    choice.items = std::move(items);
    choice.columns = std::move(columns);
    choice.data_row = data_row;
    choice.abscissa = [this](Abscissa* a, uint32_t strokes, uint32_t* crank, std::string* reason) {
      return model_->Import(a, strokes, crank, reason);
    };
    return choice;
  }
  // The slope of each cycle of a channel, from its first sample to its 100th.
  static std::vector<double> Slopes(const ReadBack& back, const ChannelData& c) {
    std::vector<double> slopes;
    for (uint32_t cycle = 0; cycle < back.file->number_of_cycles; ++cycle)
      slopes.push_back((back.Value(c, cycle, 100) - back.Value(c, cycle, 0)) / 100.0);
    return slopes;
  }

  fs::path folder_ = kordal::test::UniqueTempPath("csv_conversion");
  std::unique_ptr<CsvImportModel> model_;
  FakeHost host_;
  LogCapture log_;
};

TEST_F(CsvConversionTest, AllCyclesWritesOneIFilePerFile) {
  const std::vector<std::string> files = {AllCycles("a.csv", 3, 2), AllCycles("b.csv", 4, 2), AllCycles("c.csv", 5, 2)};
  CsvWizardChoice choice = Choice(kCsvAllCycles, files, {0, 1}, 1);
  choice.names_row = 0;
  choice.load_after = true;
  ImportCsvWizardFiles(choice, host_);
  EXPECT_TRUE(host_.errors.empty()) << host_.errors.front();
  EXPECT_EQ(host_.channel_dialogs, 0);
  ASSERT_EQ(host_.loaded.size(), 3u);
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(host_.loaded[f], (folder_ / (std::string(1, char('a' + f)) + ".dat")).string());
    ReadBack back(host_.loaded[f]);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.file->number_of_cycles, uint32_t(3 + f));
    for (int k = 0; k < 2; ++k) {
      const ChannelData* c = back.Channel(k == 0 ? "P1" : "P2");
      ASSERT_NE(c, nullptr);
      ASSERT_EQ(c->samples_per_cycle, uint32_t(kSamples));
      for (int cycle = 0; cycle < 3 + f; ++cycle)
        for (int s : {0, 1, 359, 719})
          ASSERT_FLOAT_EQ(back.Value(*c, cycle, s), float(Sample(cycle, k, s))) << f << " " << cycle << " " << s;
    }
  }
  EXPECT_EQ(host_.titles.front(), "Import CSV");
  EXPECT_EQ(host_.titles.back(), "Import CSV (c)");
  EXPECT_EQ(host_.percents.back(), 100);
  EXPECT_EQ(host_.done, 1);
}

// Every layout of the wizard over files whose cycles are whole and files whose last cycle is
// cut short, walked through the wizard's steps: each I-File holds every whole cycle, as numpy
// and the journeys' I-File reader find them (tests/project/csv_import_check.py), and a cycle
// that is not whole is named.
class CsvWholeCycles : public CsvConversionTest {
 protected:
  static constexpr int kCycles = 3, kCut = 300;  // lines of the cut cycle

  // A pressure trace peaking at its own angle and height in each cycle, 0 away from the peak.
  static double Pressure(int cycle, int channel, int s) {
    const double angle = s - 360.0, peak = 5.0 * (cycle + channel), distance = std::fabs(angle - peak);
    const double bump = distance < 60.0 ? std::pow(std::cos(M_PI * (angle - peak) / 120.0), 2) : 0.0;
    return std::round((30.5 + 4.25 * cycle - 10.0 * channel) * bump * 1000.0) / 1000.0;
  }
  static std::string Cell(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
  }
  // The lines of `cycles` cycles and `last` of the next, down the rows; the angle first
  // (repeating each cycle or running on) unless there is none.
  std::string Rows(const std::string& name, int last, bool angle, bool runs_on) {
    std::string text = angle ? "deg,PCYL1,PCYL2\n" : "PCYL1,PCYL2\n";
    for (int c = 0; c <= kCycles; ++c)
      for (int s = 0; s < (c < kCycles ? kSamples : last); ++s) {
        if (angle) text += std::to_string(s - 360 + (runs_on ? c * kSamples : 0)) + ",";
        text += Cell(Pressure(c, 0, s)) + "," + Cell(Pressure(c, 1, s)) + "\n";
      }
    return Write(name, text);
  }
  // The angle and one column a cycle; the last column ends after `last` lines.
  std::string Columns(const std::string& name, int last) {
    std::string text = "deg,c1,c2,c3\n";
    for (int s = 0; s < kSamples; ++s) {
      text += std::to_string(s - 360);
      for (int c = 0; c < kCycles; ++c)
        if (c + 1 < kCycles || s < last) text += "," + Cell(Pressure(c, 0, s));
      text += "\n";
    }
    return Write(name, text);
  }
  // One file a cycle, the last one `last` lines long; the pressure in the third column of a
  // single-cylinder file, in the second otherwise.
  std::vector<std::string> Files(const std::string& folder, int last, bool single_cylinder = false) {
    std::vector<std::string> files;
    for (int c = 0; c < kCycles; ++c) {
      std::string text = single_cylinder ? "deg,V,p\n" : "deg,p\n";
      for (int s = 0; s < (c + 1 < kCycles ? kSamples : last); ++s)
        text += std::to_string(s - 360) + (single_cylinder ? ",5," : ",") + Cell(Pressure(c, 0, s)) + "\n";
      files.push_back(Write(folder + "/cycle" + std::to_string(c) + ".csv", text));
    }
    return files;
  }
  // The wizard walked step by step as a user walks it: the angle in column A (or a fixed 360
  // pulses per revolution), the names in row 1, no units, the data from row 2, `columns`.
  CsvWizardChoice Walk(int32_t layout, const std::vector<std::string>& files, bool fixed,
                       const std::vector<int>& columns, int32_t delimiter = kCsvComma, bool decimal_comma = false) {
    model_ = std::make_unique<CsvImportModel>(layout, CsvImportStored{delimiter, ",", fixed, 360, false});
    model_->SetFiles(files);
    CsvNextResult next = model_->Next({});
    while (next.outcome == CsvNext::kMoved) {
      CsvStepInput input;
      input.delimiter_choice = delimiter;
      input.decimal_comma = decimal_comma;
      input.fixed_ticked = fixed;
      input.resolution_text = "360";
      const int step = model_->step();
      input.selected = step == 2   ? std::vector<int>(fixed ? 0 : 1, 0)
                       : step == 3 ? std::vector<int>{0}
                       : step == 4 ? std::vector<int>{}
                       : step == 5 ? std::vector<int>{1}
                                   : columns;
      next = model_->Next(input);
    }
    EXPECT_EQ(next.outcome, CsvNext::kFinished) << next.message;
    CsvWizardChoice choice;
    choice.mode = layout;
    choice.items = files;
    choice.abscissa = [this](Abscissa* a, uint32_t strokes, uint32_t* crank, std::string* reason) {
      return model_->Import(a, strokes, crank, reason);
    };
    choice.names_row = model_->names_row();
    choice.units_row = model_->units_row();
    choice.data_row = model_->data_row();
    choice.columns = model_->columns();
    choice.format = model_->Format();
    return choice;
  }
  // The checker's verdict on the I-File, with what it printed.
  static std::pair<bool, std::string> Check(const std::string& ifile, const char* layout,
                                            const std::vector<std::string>& files) {
    const std::string out = ifile + ".check";
    std::string command = std::string("'") + KORDAL_PYTHON + "' '" + KORDAL_SOURCE_DIR +
                          "/tests/project/csv_import_check.py' '" + ifile + "' " + layout + " " +
                          std::to_string(kSamples);
    for (const std::string& file : files) command += " '" + file + "'";
    const bool ok = std::system((command + " > '" + out + "' 2>&1").c_str()) == 0;
    return {ok, ReadBytes(out)};
  }
};

TEST_F(CsvWholeCycles, EveryLayoutImportsEveryWholeCycleAndNamesACutOne) {
  struct Case {
    const char* what;
    int32_t layout;
    std::function<std::vector<std::string>(bool cut)> files;
    bool fixed;
    std::vector<int> columns;
    const char* check;        // the checker's layout
    std::string cut_warning;  // what the warning of a cut last cycle holds
    std::string cut_refusal;  // or the refusal (one cycle per file), with nothing written
  };
  const std::string cut_rows =
      "ends with 300 data lines of a cycle that is not whole (a cycle holds 720 lines, 720 "
      "degrees); its 3 whole cycles are imported, those lines are not";
  const Case cases[] = {
      {"all cycles, the angle repeating",
       kCsvAllCycles,
       [&](bool cut) { return std::vector<std::string>{Rows("repeating.csv", cut ? kCut : 0, true, false)}; },
       false,
       {1, 2},
       "rows",
       cut_rows,
       ""},
      {"all cycles, the angle running on",
       kCsvAllCycles,
       [&](bool cut) { return std::vector<std::string>{Rows("running.csv", cut ? kCut : 0, true, true)}; },
       false,
       {1, 2},
       "rows",
       cut_rows,
       ""},
      {"all cycles, a fixed resolution",
       kCsvAllCycles,
       [&](bool cut) { return std::vector<std::string>{Rows("fixed.csv", cut ? kCut : 0, false, false)}; },
       true,
       {0, 1},
       "rows",
       cut_rows,
       ""},
      {"one cycle per column",
       kCsvCyclePerColumn,
       [&](bool cut) { return std::vector<std::string>{Columns("columns.csv", cut ? kCut : kSamples)}; },
       false,
       {1},
       "columns",
       "holds 2 whole cycles: cycle 3 is not whole and is not imported; 420 samples are missing, the first at line "
       "302 column 4 (the line ends before it)",
       ""},
      {"one cycle per file",
       kCsvCyclePerFile,
       [&](bool cut) { return Files("Run", cut ? kCut : kSamples); },
       false,
       {1},
       "files",
       "",
       "holds no whole cycle after line 1: 300 data lines were read, and a cycle needs 720"},
      {"single cylinder, a folder",
       kCsvSingleCylinder,
       [&](bool cut) {
         Files("Single", cut ? kCut : kSamples, true);
         return std::vector<std::string>{(folder_ / "Single").string()};
       },
       true,
       {2},
       "folder",
       "",
       "holds no whole cycle after line 1: 300 data lines were read, and a cycle needs 720"},
  };
  for (const Case& c : cases) {
    for (const bool cut : {false, true}) {
      const std::string what = std::string(c.what) + (cut ? ", the last cycle cut" : ", whole");
      const std::vector<std::string> files = c.files(cut);
      const std::string ifile = c.layout == kCsvCyclePerFile     ? FolderIFileName((folder_ / "Run").string())
                                : c.layout == kCsvSingleCylinder ? FolderIFileName(files.front())
                                                                 : IFileNameOf(files.front());
      // What the checker reads: a folder's files.
      const std::vector<std::string> read = c.layout == kCsvSingleCylinder ? FolderFiles(files.front()) : files;
      fs::remove(ifile);
      FakeHost host;
      ImportCsvWizardFiles(Walk(c.layout, files, c.fixed, c.columns), host);
      if (cut && !c.cut_refusal.empty()) {
        ASSERT_EQ(host.errors.size(), 1u) << what;
        EXPECT_NE(host.reasons[0].find(c.cut_refusal), std::string::npos) << what << ": " << host.reasons[0];
        EXPECT_FALSE(fs::exists(ifile)) << what;
        continue;
      }
      EXPECT_TRUE(host.errors.empty()) << what << ": " << (host.reasons.empty() ? "" : host.reasons[0]);
      if (cut) {
        ASSERT_EQ(host.warnings, std::vector<std::string>{"Part of the CSV data was not imported"}) << what;
        EXPECT_NE(host.warning_reasons[0].find("CSV file '" + read.back() + "' " + c.cut_warning), std::string::npos)
            << what << ": " << host.warning_reasons[0];
        EXPECT_NE(host.warning_reasons[0].find("Written: " + ifile), std::string::npos) << what;
      } else {
        EXPECT_TRUE(host.warnings.empty()) << what << ": " << host.warning_reasons[0];
      }
      const auto [ok, report] = Check(ifile, c.check, read);
      EXPECT_TRUE(ok) << what << ":\n" << report;
    }
  }
}

// The lines of a file, each as `change` makes it from its number (1-based) and its text.
std::string EachLine(const std::string& text, const std::function<std::string(int, std::string)>& change) {
  std::string out;
  int number = 0;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    out += change(++number, text.substr(at, end - at)) + "\n";
  }
  return out;
}

// A file of commas and decimal points as a decimal-comma locale writes it: semicolons, and
// commas for the points.
std::string Semicolons(std::string line) {
  for (char& c : line) c = c == ',' ? ';' : c == '.' ? ',' : c;
  return line;
}

// A line that does not fit the columns the wizard showed, a cell to import that is empty and a
// column that the file lost after the wizard read it would each move or replace samples: the
// import refuses them naming the line (and column), in every layout, writing nothing, and names
// the cycles it leaves out of One Cycle Per Column whose column a spreadsheet ended early. Lines
// that end in CR alone and names in Windows-1252 are read as they stand.
TEST_F(CsvWholeCycles, LinesThatDoNotFitTheWizardsColumnsAreRefusedOrNamed) {
  struct Case {
    const char* what;
    int32_t layout;
    std::string text;      // of the file the wizard reads, one.csv
    std::string imported;  // the file's text at the import; empty: the same
    std::vector<int> columns;
    std::string refusal;       // what the box says after the file's name; empty: written
    std::string warning = {};  // what the written file's warning says after its name
    bool german = false;       // semicolons and decimal commas
    bool cr = false;           // CR alone ends the lines
  };
  const std::string rows = ReadBytes(Rows("rows.csv", 0, true, false));
  const std::string columns = ReadBytes(Columns("columns.csv", kSamples));
  const auto at_line = [](int line, std::function<std::string(std::string)> change) {
    return [=](int number, std::string text) { return number == line ? change(text) : text; };
  };
  const auto first_comma = [](const std::string& text) { return text.find(','); };
  const std::string german_rows = EachLine(rows, [](int, std::string line) { return Semicolons(line); });
  const Case cases[] = {
      {"a doubled semicolon on line 1817", kCsvAllCycles,
       EachLine(german_rows, at_line(1817, [](std::string l) { return l.insert(l.find(';'), ";"); })), "", {1, 2},
       "line 1817 holds 4 fields where its first data line (line 2) holds 3, split at ';': a field too many or too "
       "few would move the columns after it",
       "", true},
      {"a decimal comma in a comma file", kCsvAllCycles,
       EachLine(rows, at_line(1000, [&](std::string l) { return l.replace(l.rfind('.'), 1, ","); })), "", {1, 2},
       "line 1000 holds 4 fields where its first data line (line 2) holds 3, split at ','"},
      {"an empty cell", kCsvAllCycles, EachLine(rows, at_line(700, [](std::string l) { return l.substr(0, l.rfind(',') + 1); })),
       "", {1, 2}, "line 700 column 3 is empty, a number with a decimal point was expected"},
      {"an empty cell, decimal commas", kCsvAllCycles,
       EachLine(german_rows, at_line(700, [](std::string l) { return l.substr(0, l.rfind(';') + 1); })), "", {1, 2},
       "line 700 column 3 is empty, a number with a decimal comma was expected", "", true},
      {"a line of the angle only", kCsvAllCycles,
       EachLine(rows, at_line(5, [&](std::string l) { return l.substr(0, first_comma(l)); })), "", {1, 2},
       "line 5 holds 1 field where its first data line (line 2) holds 3"},
      {"a column lost after the wizard read the file", kCsvAllCycles, rows,
       EachLine(rows, [](int, std::string l) { return l.substr(0, l.rfind(',')); }), {1, 2},
       "line 2 has no column 3, a column to import: its data lines hold 2 fields, split at ','"},
      {"one cycle per column, the last one ended early in empty cells", kCsvCyclePerColumn,
       EachLine(columns, [](int n, std::string l) { return n > kSamples - 99 ? l.substr(0, l.rfind(',') + 1) : l; }),
       "", {1}, "",
       "holds 2 whole cycles: cycle 3 is not whole and is not imported; 100 samples are missing, the first at line "
       "622 column 4 (an empty cell)"},
      {"one cycle per column, a middle one with an empty cell", kCsvCyclePerColumn,
       EachLine(columns, at_line(9, [](std::string l) {
                  const size_t second = l.find(',', l.find(',') + 1);
                  return l.substr(0, second + 1) + l.substr(l.find(',', second + 1));
                })),
       "", {1}, "line 9 column 3 is empty, a sample of cycle 2 was expected: the cycle lacks samples, and whole "
       "cycles follow it"},
      {"CR alone ends the lines", kCsvAllCycles, rows, "", {1, 2}, "", "", false, true},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    if (c.cr) std::replace(text.begin(), text.end(), '\n', '\r');
    const std::string path = Write("one.csv", text);
    const std::string ifile = IFileNameOf(path);
    fs::remove(ifile);
    FakeHost host;
    const CsvWizardChoice choice =
        Walk(c.layout, {path}, false, c.columns, c.german ? kCsvSemicolon : kCsvComma, c.german);
    if (!c.imported.empty()) Write("one.csv", c.imported);
    ImportCsvWizardFiles(choice, host);
    if (!c.refusal.empty()) {
      ASSERT_EQ(host.errors, std::vector<std::string>{"Error loading one or more CSV files"}) << c.what;
      EXPECT_NE(host.reasons[0].find("CSV file '" + path + "' " + c.refusal), std::string::npos)
          << c.what << ": " << host.reasons[0];
      EXPECT_FALSE(fs::exists(ifile)) << c.what;
      continue;
    }
    EXPECT_TRUE(host.errors.empty()) << c.what << ": " << (host.reasons.empty() ? "" : host.reasons[0]);
    if (c.warning.empty()) {
      EXPECT_TRUE(host.warnings.empty()) << c.what;
    } else {
      ASSERT_EQ(host.warnings, std::vector<std::string>{"Part of the CSV data was not imported"}) << c.what;
      EXPECT_EQ(host.warning_reasons[0], "CSV file '" + path + "' " + c.warning + "\nWritten: " + ifile) << c.what;
    }
    const auto [ok, report] = Check(ifile, c.layout == kCsvCyclePerColumn ? "columns" : "rows", {path});
    EXPECT_TRUE(ok) << c.what << ":\n" << report;
  }
}

// Names in a file that is not UTF-8 are Windows-1252, the legacy 8-bit text; a UTF-8 file's stay
// as they stand.
TEST_F(CsvWholeCycles, NamesOfAFileThatIsNotUtf8AreWindows1252) {
  for (const bool utf8 : {false, true}) {
    const std::string beta = utf8 ? "\xC3\x9F" : "\xDF", euro = utf8 ? "\xE2\x82\xAC" : "\x80";
    const std::string rows = ReadBytes(Rows("rows.csv", 0, true, false));
    const std::string path = Write("names.csv", "deg,Druck " + beta + "2,P" + euro + rows.substr(rows.find('\n')));
    FakeHost host;
    ImportCsvWizardFiles(Walk(kCsvAllCycles, {path}, false, {1, 2}), host);
    ASSERT_TRUE(host.errors.empty()) << host.reasons[0];
    ReadBack back(IFileNameOf(path));
    ASSERT_TRUE(back.ok);
    EXPECT_NE(back.Channel("Druck \xC3\x9F" "2"), nullptr) << utf8 << " " << back.file->channels[0].name;
    EXPECT_NE(back.Channel("P\xE2\x82\xAC"), nullptr) << utf8 << " " << back.file->channels[1].name;
  }
}

// More whole cycles than an All Cycles output holds: the first 1000 are imported, and the
// warning says the file holds more.
TEST_F(CsvConversionTest, AllCyclesKeepsAtMost1000) {
  const std::string file = AllCycles("long.csv", 1002, 1);
  ImportCsvWizardFiles(Choice(kCsvAllCycles, {file}, {0}, 1), host_);
  EXPECT_TRUE(host_.errors.empty());
  ReadBack back((folder_ / "long.dat").string());
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.file->number_of_cycles, 1000u);
  const ChannelData* c = back.Channel("CHNL1");  // no names row
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(back.Value(*c, 999, 719), float(Sample(999, 0, 719)));
  ASSERT_EQ(host_.warning_reasons.size(), 1u);
  EXPECT_EQ(host_.warning_reasons[0], "CSV file '" + file +
                                          "' holds more than 1000 whole cycles; the first 1000 are "
                                          "imported\nWritten: " +
                                          (folder_ / "long.dat").string());
}

TEST_F(CsvConversionTest, OneCyclePerFileLayouts) {
  for (int i = 0; i < 10; ++i) OneCycle("runs/Run7/cycle" + std::to_string(i) + ".csv", i);
  struct Case {
    const char* what;
    int32_t mode;
    bool as_folder;
  };
  const Case cases[] = {
      {"a folder", kCsvCyclePerFile, true},
      {"ten files chosen directly", kCsvCyclePerFile, false},
      {"single cylinder folders", kCsvSingleCylinder, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> items;
    if (c.as_folder)
      items = {(folder_ / "runs/Run7").string()};
    else
      items = FolderFiles((folder_ / "runs/Run7").string());
    FakeHost host;
    CsvWizardChoice choice = Choice(c.mode, items, {1}, 0);
    choice.load_after = true;
    ImportCsvWizardFiles(choice, host);
    EXPECT_TRUE(host.errors.empty()) << c.what;
    EXPECT_EQ(host.channel_dialogs, 1) << c.what;
    ASSERT_EQ(host.loaded, std::vector<std::string>{(folder_ / "runs/Run7.dat").string()}) << c.what;
    ReadBack back(host.loaded[0]);
    ASSERT_TRUE(back.ok) << c.what;
    const ChannelData* p = back.Channel("CYLPR1");
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(back.file->number_of_cycles, 10u) << c.what;
    const std::vector<double> slopes = Slopes(back, *p);
    for (int i = 0; i < 10 && i < int(slopes.size()); ++i)
      EXPECT_NEAR(slopes[i], (i + 1) * 0.01, 1e-4) << c.what << ": cycle " << i << " in listing order";
    fs::remove(host.loaded[0]);
  }
}

TEST_F(CsvConversionTest, OneUnreadableFileStopsTheFolder) {
  for (int i = 0; i < 10; ++i) OneCycle("Run8/cycle" + std::to_string(i) + ".csv", i);
  Write("Run8/cycle5.csv", "not,a,number\n");
  ImportCsvWizardFiles(Choice(kCsvCyclePerFile, {(folder_ / "Run8").string()}, {1}, 0), host_);
  EXPECT_EQ(host_.errors, std::vector<std::string>{"Error loading one or more CSV files"});
  EXPECT_FALSE(fs::exists(folder_ / "Run8.dat"));
}

// Each refusal keeps the layout's own message and says which file it was and why.
TEST_F(CsvConversionTest, ARefusalNamesTheFileAndTheReason) {
  fs::create_directories(folder_ / "Empty");
  struct Case {
    const char* what;
    int32_t mode;
    std::vector<std::string> items;
    std::string error;
    std::vector<std::string> reason;  // parts the reason holds
    bool before_engine;  // the previewed file fails: the engine is not asked for
  };
  const std::string bad = Write("bad.csv", "P1\n1.5\n2.5\n3.x5\n");
  const std::string missing = (folder_ / "gone.csv").string();
  const std::string short_file = Write("short.csv", "P1\n1\n2\n3\n");
  for (int i = 0; i < 3; ++i) OneCycle("Run9/cycle" + std::to_string(i) + ".csv", i);
  const std::string bad_cycle = Write("Run9/cycle1.csv", "0,1\n1,one\n");
  const Case cases[] = {
      {"a value that is not a number", kCsvAllCycles, {bad}, "Error loading one or more CSV files",
       {"'" + bad + "' line 4 column 1: '3.x5' is not a number, a number was expected"}, true},
      {"a file that is not there", kCsvAllCycles, {missing}, "Error loading one or more CSV files",
       {"'" + missing + "' could not be opened: No such file or directory"}, true},
      {"a folder without files", kCsvCyclePerFile, {(folder_ / "Empty").string()}, "Error loading first CSV file",
       {"The folder " + (folder_ / "Empty").string() + " holds no CSV file"}, true},
      {"too few lines for a cycle", kCsvAllCycles, {short_file}, "Error loading one or more CSV files",
       {"'" + short_file + "' holds no whole cycle after line 1: 3 data lines were read, and a cycle needs "}, true},
      {"one bad file of a folder", kCsvCyclePerFile, {(folder_ / "Run9").string()},
       "Error loading one or more CSV files", {"'" + bad_cycle + "' line 2 column 2: 'one' is not a number"}, false},
  };
  for (const Case& c : cases) {
    FakeHost host;
    ImportCsvWizardFiles(Choice(c.mode, c.items, {c.mode == kCsvCyclePerFile ? 1 : 0}, c.mode == kCsvAllCycles),
                         host);
    ASSERT_EQ(host.errors, std::vector<std::string>{c.error}) << c.what;
    for (const std::string& part : c.reason)
      EXPECT_NE(host.reasons[0].find(part), std::string::npos) << c.what << ": " << host.reasons[0];
    EXPECT_EQ(host.engine_dialogs, c.before_engine ? 0 : 1) << c.what;
  }
}

TEST_F(CsvConversionTest, CyclePerColumnWritesEachFileThatGaveCycles) {
  const std::vector<std::string> files = {CyclePerColumn("x.csv", 4), Write("y.csv", "junk\n")};
  CsvWizardChoice choice = Choice(kCsvCyclePerColumn, files, {0, 1, 2, 3}, 0);
  const CsvImportResult result = ImportCsvWizardFiles(choice, host_);
  EXPECT_EQ(host_.errors, std::vector<std::string>{"Error loading one or more CSV files"}) << "y.csv gave none";
  EXPECT_FALSE(fs::exists(folder_ / "y.dat")) << "x.csv's cycles under y's name";
  EXPECT_EQ(result.written, std::vector<std::string>{files[0]});
  EXPECT_EQ(result.not_written, std::vector<std::string>{files[1]});
  EXPECT_EQ(result.outputs, std::vector<std::string>{(folder_ / "x.dat").string()});
  ASSERT_TRUE(fs::exists(folder_ / "x.dat"));
  ReadBack back((folder_ / "x.dat").string());
  ASSERT_TRUE(back.ok);
  const ChannelData* p = back.Channel("CYLPR1");
  ASSERT_NE(p, nullptr);
  const std::vector<double> slopes = Slopes(back, *p);
  ASSERT_GE(slopes.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(slopes[i], (i + 1) * 0.01, 1e-4) << "cycle " << i;

  FakeHost none;
  ImportCsvWizardFiles(Choice(kCsvCyclePerColumn, {Write("z.csv", "junk\n")}, {0}, 0), none);
  EXPECT_EQ(none.errors, std::vector<std::string>{"Error loading one or more CSV files"}) << "no file gave a cycle";
}

// An output never replaces an input of the import, read or not, and replaces another file only
// when the user says so.
TEST_F(CsvConversionTest, AnOutputReplacesNoInputAndAnotherFileOnlyWhenAllowed) {
  // "a.dat" holds CSV text: a.csv's output would destroy it before it was read.
  const std::vector<std::string> inputs = {CyclePerColumn("a.csv", 2), CyclePerColumn("a.dat", 3)};
  const std::string input_text = ReadBytes(inputs[1]);
  const CsvImportResult clash = ImportCsvWizardFiles(Choice(kCsvCyclePerColumn, inputs, {0, 1}, 0), host_);
  EXPECT_EQ(ReadBytes(inputs[1]), input_text);
  EXPECT_TRUE(clash.written.empty());
  EXPECT_EQ(clash.not_written, inputs);
  EXPECT_TRUE(host_.replace_questions.empty());
  EXPECT_FALSE(host_.errors.empty());

  // An unrelated file of the output's name, in each layout.
  const std::string kept = "an earlier run";
  struct Case {
    const char* what;
    int32_t mode;
    std::vector<std::string> items;
    std::vector<int32_t> columns;
    int32_t data_row;
    std::string output;
  };
  const Case cases[] = {
      {"all cycles", kCsvAllCycles, {AllCycles("b.csv", 2, 1)}, {0}, 1, (folder_ / "b.dat").string()},
      {"cycle per column", kCsvCyclePerColumn, {CyclePerColumn("c.csv", 2)}, {0, 1}, 0, (folder_ / "c.dat").string()},
      {"cycle per file", kCsvCyclePerFile, {OneCycle("Run9/c0.csv", 0)}, {1}, 0, (folder_ / "Run9.dat").string()},
  };
  for (const Case& c : cases) {
    for (bool replace : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (replace ? ", replaced" : ", kept"));
      Write(fs::path(c.output).filename().string(), kept);
      FakeHost host;
      host.replace_ok = replace;
      const CsvImportResult result =
          ImportCsvWizardFiles(Choice(c.mode, c.items, c.columns, c.data_row), host);
      EXPECT_EQ(host.replace_questions, std::vector<std::string>{c.output});
      EXPECT_TRUE(host.errors.empty());
      EXPECT_EQ(result.written, replace ? c.items : std::vector<std::string>{});
      EXPECT_EQ(result.not_written, replace ? std::vector<std::string>{} : c.items);
      if (replace) {
        EXPECT_TRUE(ReadBack(c.output).ok);
      } else {
        EXPECT_EQ(ReadBytes(c.output), kept);
      }
    }
  }
}

// A link of the output's name is an existing name even when it points nowhere: the user is
// asked as for any other file. Declined, the link stays as it was; allowed, the I-File takes
// its place. Nothing is ever written through it into the folder it points to.
TEST_F(CsvConversionTest, ADanglingLinkOfTheOutputsNameIsAskedAboutLikeAnyOtherFile) {
  const std::string csv = CyclePerColumn("in/run42.csv", 2);
  const fs::path link = folder_ / "in" / "run42.dat";
  const fs::path target = "../outside/newvictim.dat";
  fs::create_directories(folder_ / "outside");
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "kept");
    fs::remove(link);
    fs::create_symlink(target, link);
    FakeHost host;
    host.replace_ok = replace;
    const CsvImportResult result = ImportCsvWizardFiles(Choice(kCsvCyclePerColumn, {csv}, {0, 1}, 0), host);
    EXPECT_EQ(host.replace_questions, std::vector<std::string>{link.string()});
    EXPECT_TRUE(host.errors.empty());
    EXPECT_FALSE(fs::exists(folder_ / "outside" / "newvictim.dat"));
    EXPECT_EQ(result.written, replace ? std::vector<std::string>{csv} : std::vector<std::string>{});
    if (replace) {
      EXPECT_FALSE(fs::is_symlink(link));
      EXPECT_TRUE(ReadBack(link.string()).ok);
    } else {
      ASSERT_TRUE(fs::is_symlink(link));
      EXPECT_EQ(fs::read_symlink(link), target);
    }
  }
}

TEST_F(CsvConversionTest, DialogsGetTheImportsSettingsAndCancelWritesNothing) {
  DAQStructure daq;
  Initialise_AnalysisConfig(&daq.analysis_config);
  daq.analysis_config.soc_default = -12.5f;
  daq.engine.bore = 81.0f;
  daq.engine.stroke = 90.0f;
  daq.engine.conrod_length = 150.0f;
  daq.engine.number_of_strokes = 4;
  struct Case {
    const char* what;
    const DAQStructure* daq;
    bool engine_ok, channel_ok;
    float bore, stroke, conrod, soc;
    bool written;
  };
  const Case cases[] = {
      {"no set-up", nullptr, true, true, 94.0f, 71.1f, 160.0f, -20.0f, true},
      {"the set-up's engine", &daq, true, true, 81.0f, 90.0f, 150.0f, -12.5f, true},
      {"engine cancelled", nullptr, false, true, 94.0f, 71.1f, 160.0f, 0.0f, false},
      {"channel cancelled", nullptr, true, false, 94.0f, 71.1f, 160.0f, -20.0f, false},
  };
  for (const Case& c : cases) {
    const std::string file = OneCycle("d/one.csv", 0);
    FakeHost host;
    host.daq = c.daq;
    host.engine_ok = c.engine_ok;
    host.channel_ok = c.channel_ok;
    ImportCsvWizardFiles(Choice(kCsvCyclePerFile, {file}, {1}, 0), host);
    EXPECT_TRUE(host.errors.empty()) << c.what;
    EXPECT_EQ(host.engine_dialogs, 1) << c.what;
    EXPECT_FLOAT_EQ(host.engine.bore, c.bore) << c.what;
    EXPECT_FLOAT_EQ(host.engine.stroke, c.stroke) << c.what;
    EXPECT_FLOAT_EQ(host.engine.conrod_length, c.conrod) << c.what;
    EXPECT_EQ(host.source_name, "CSV Import");
    EXPECT_EQ(host.output_mask, 137u);
    EXPECT_EQ(fs::exists(folder_ / "d.dat"), c.written) << c.what;
    if (c.engine_ok) {
      EXPECT_STREQ(host.pressure.name, "CYLPR1");
      EXPECT_STREQ(host.pressure.units, "bar");
      EXPECT_EQ(host.pressure.type, uint32_t(CHANNEL_CYLPR));
      EXPECT_EQ(host.pressure.offset_config.type, uint32_t(OFFSET_POLYTROPIC_2PT));
      EXPECT_FLOAT_EQ(host.pressure.offset_config.polytropic_value, 1.35f);
      EXPECT_FLOAT_EQ(host.pressure.offset_config.start_window, -100.0f);
      EXPECT_FLOAT_EQ(host.pressure.offset_config.finish_window, -65.0f);
      EXPECT_EQ(host.pressure.offset_config.window_size, 5u);
      EXPECT_EQ(host.pressure.soc_config.type, uint32_t(SOC_FIXED));
      EXPECT_FLOAT_EQ(host.pressure.soc_config.fixed_value, c.soc) << c.what;
      EXPECT_TRUE(host.buffer_hidden) << "the dialog edits the settings only";
    } else {
      EXPECT_EQ(host.channel_dialogs, 0);
    }
    fs::remove(folder_ / "d.dat");
  }
}

TEST_F(CsvConversionTest, AnOutputThatWouldReplaceItsInputIsRefused) {
  // One cycle per file named "x.dat" would be written over by its own I-File.
  const std::string input = AllCycles("run.dat", 2, 1);
  const std::string before = std::to_string(fs::file_size(input));
  ImportCsvWizardFiles(Choice(kCsvAllCycles, {input}, {0}, 1), host_);
  EXPECT_EQ(host_.errors, std::vector<std::string>{"Error saving AVL I-File"});
  EXPECT_EQ(std::to_string(fs::file_size(input)), before) << "the CSV file is left as it was";
}

TEST_F(CsvConversionTest, ColumnsPastTheReadersLimitAreLeftOut) {
  const std::string file = AllCycles("wide.csv", 2, 2);
  ImportCsvWizardFiles(Choice(kCsvAllCycles, {file}, {0, 2000, 2500}, 1), host_);
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Column 2000 lies beyond the 2000 columns the CSV reader reads; it is left out\n"));
  ReadBack back((folder_ / "wide.dat").string());
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.file->number_of_channels, 1u);
}

// A file of `cycles` cycles with a crank-angle column first, its fields split by `separator`
// and its numbers written with `decimal`: one cycle per column (mode 5), or cycle after cycle
// down the rows with two channels (mode 1).
std::string DelimitedText(int32_t mode, int cycles, char separator, char decimal) {
  const auto number = [decimal](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    std::string s = text;
    std::replace(s.begin(), s.end(), '.', decimal);
    return s;
  };
  std::string text;
  for (int row = 0; row < (mode == kCsvCyclePerColumn ? 1 : cycles) * kSamples; ++row) {
    const int s = row % kSamples, cycle = row / kSamples;
    text += number(-360.0 + 0.5 * s);
    if (mode == kCsvCyclePerColumn) {
      for (int c = 0; c < cycles; ++c) text += separator + number(1.0 + (c + 1) * 0.01 * s);
    } else {
      for (int k = 0; k < 2; ++k) text += separator + number(cycle * 10.0 + k * 100.0 + 0.125 * s);
    }
    text += "\n";
  }
  return text;
}

// The conversion splits at the wizard's delimiter and reads its decimal separator; a file that
// does not split or read so is refused with the line, the column and what was expected.
TEST_F(CsvConversionTest, TheWizardsDelimiterAndDecimalSeparator) {
  struct Case {
    const char* what;
    int32_t mode;
    char separator, decimal;  // how the file is written
    int32_t type;             // how the wizard reads it
    bool decimal_comma;
    std::string refusal;  // empty: imported
  };
  const Case cases[] = {
      {"commas, points", kCsvCyclePerColumn, ',', '.', kCsvComma, false, ""},
      {"semicolons, points", kCsvCyclePerColumn, ';', '.', kCsvSemicolon, false, ""},
      {"semicolons, commas", kCsvCyclePerColumn, ';', ',', kCsvSemicolon, true, ""},
      {"tabs, commas", kCsvCyclePerColumn, '\t', ',', kCsvTab, true, ""},
      {"spaces, points", kCsvCyclePerColumn, ' ', '.', kCsvSpace, false, ""},
      {"all cycles, semicolons, commas", kCsvAllCycles, ';', ',', kCsvSemicolon, true, ""},
      {"all cycles, tabs, points", kCsvAllCycles, '\t', '.', kCsvTab, false, ""},
      {"semicolons read as commas", kCsvCyclePerColumn, ';', '.', kCsvComma, false,
       "': none of its 720 data lines holds column 2, the first column to import; split at ',', its lines hold at "
       "most 1 fields"},
      {"decimal commas read as commas", kCsvCyclePerColumn, ';', ',', kCsvComma, false,
       "' line 1 column 2: '000;1' is not a number, a number with a decimal point was expected"},
      {"decimal commas read as points", kCsvAllCycles, ';', ',', kCsvSemicolon, false,
       "' line 1 column 2: '0,000' is not a number, a number with a decimal point was expected"},
      {"decimal points read as commas", kCsvCyclePerColumn, ';', '.', kCsvSemicolon, true,
       "' line 1 column 2: '1.000' is not a number, a number with a decimal comma was expected"},
  };
  constexpr int kCycles = 3;
  for (const Case& c : cases) {
    FakeHost host;
    const std::string file = Write("delimited.csv", DelimitedText(c.mode, kCycles, c.separator, c.decimal));
    fs::remove(folder_ / "delimited.dat");
    const std::vector<int32_t> columns =
        c.mode == kCsvCyclePerColumn ? std::vector<int32_t>{1, 2, 3} : std::vector<int32_t>{1, 2};
    CsvWizardChoice choice = Choice(c.mode, {file}, columns, 0);
    choice.format = CsvFormatFor(c.type, ",", c.decimal_comma);
    ImportCsvWizardFiles(choice, host);
    if (!c.refusal.empty()) {
      ASSERT_EQ(host.errors.size(), 1u) << c.what;
      EXPECT_EQ(host.reasons[0], "CSV file '" + file + c.refusal) << c.what;
      EXPECT_FALSE(fs::exists(folder_ / "delimited.dat")) << c.what;
      continue;
    }
    EXPECT_TRUE(host.errors.empty()) << c.what << ": " << (host.reasons.empty() ? "" : host.reasons[0]);
    ReadBack back((folder_ / "delimited.dat").string());
    ASSERT_TRUE(back.ok) << c.what;
    ASSERT_EQ(back.file->number_of_cycles, uint32_t(kCycles)) << c.what;
    if (c.mode == kCsvCyclePerColumn) {
      // The pressure's offset is corrected: the rise from the first sample is the file's.
      const ChannelData* p = back.Channel("CYLPR1");
      ASSERT_NE(p, nullptr) << c.what;
      for (int cycle = 0; cycle < kCycles; ++cycle)
        for (int s : {1, 359, 719})
          EXPECT_NEAR(back.Value(*p, cycle, s) - back.Value(*p, cycle, 0), (cycle + 1) * 0.01 * s, 2e-4)
              << c.what << " cycle " << cycle << " sample " << s;
    } else {
      for (int k = 0; k < 2; ++k) {
        const ChannelData* ch = back.Channel(k == 0 ? "CHNL1" : "CHNL2");
        ASSERT_NE(ch, nullptr) << c.what;
        for (int cycle = 0; cycle < kCycles; ++cycle)
          for (int s : {0, 1, 359, 719})
            EXPECT_FLOAT_EQ(back.Value(*ch, cycle, s), float(cycle * 10.0 + k * 100.0 + 0.125 * s))
                << c.what << " cycle " << cycle << " sample " << s;
      }
    }
  }
}

TEST(CsvConversionNames, OutputNames) {
  EXPECT_EQ(IFileNameOf("/d/run.csv"), "/d/run.dat");
  EXPECT_EQ(IFileNameOf("/d/run"), "/d/run.dat");
  EXPECT_EQ(IFileNameOf("/d/run.1.txt"), "/d/run.1.dat");
  EXPECT_EQ(FolderIFileName("/d/Run7"), "/d/Run7.dat");
  EXPECT_EQ(FolderIFileName("/d/Run7/"), "/d/Run7.dat");
}

}  // namespace

class RawCsvTest : public CsvConversionTest {
 protected:
  static constexpr int kCycles = raw_csv::kCycles;
  static float Raw(int channel, int cycle, int s) { return raw_csv::Raw(channel, cycle, s); }
  static float Speed(int cycle) { return raw_csv::Speed(cycle); }
  std::string RawFile(const std::string& name, int analysis_lines) {
    return Write(name, raw_csv::RawFileText(analysis_lines));
  }
};

TEST_F(RawCsvTest, ConvertsTheFourChannels) {
  const std::string path = RawFile("raw.csv", 1200);
  const std::string bytes = ReadBytes(path);
  ASSERT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 22617 + 1200);
  host_.engine_ok = false;  // the conversion goes on however the engine dialog ends
  ASSERT_TRUE(ImportRawCsvFile(path, host_));
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_EQ(host_.source_name, "raw");
  EXPECT_FLOAT_EQ(host_.engine.bore, 94.0f);
  // The blocks hold 3 of the layout's 1000 cycles: the output holds those, and says so.
  ASSERT_EQ(host_.warnings, std::vector<std::string>{"Part of the CSV data was not imported"});
  for (const char* name : {"CYLPR1", "CRK", "Inj1"})
    EXPECT_NE(host_.warning_reasons[0].find(std::string(name) + ": CSV file '" + path +
                                            "' holds 3 whole cycles: cycles 4 to 1000 are not whole and are not "
                                            "imported; 7178400 samples are missing"),
              std::string::npos)
        << host_.warning_reasons[0];
  EXPECT_NE(host_.warning_reasons[0].find("Written: " + path + ".avl"), std::string::npos);
  ReadBack back(path + ".avl");
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.file->number_of_cycles, uint32_t(kCycles));
  const char* names[] = {"CYLPR1", "CRK", "Inj1"};
  for (int channel = 0; channel < 3; ++channel) {
    const ChannelData* c = back.Channel(names[channel]);
    ASSERT_NE(c, nullptr) << names[channel];
    ASSERT_EQ(c->samples_per_cycle, 7200u);
    for (int cycle = 0; cycle < kCycles; ++cycle)
      for (int s : {0, 1, 99, 3600, 7199})
        ASSERT_FLOAT_EQ(back.Value(*c, cycle, s), Raw(channel, cycle, s)) << names[channel] << " " << cycle << " " << s;
  }
  const ChannelData* speed = back.Channel("SPEED");
  ASSERT_NE(speed, nullptr);
  ASSERT_EQ(speed->samples_per_cycle, uint32_t(kCycles));
  // Cycle channels are stored as 16-bit steps of their range (data-format option 1).
  for (int cycle = 0; cycle < kCycles; ++cycle) EXPECT_NEAR(speed->data[cycle], Speed(cycle), 0.02) << cycle;
}

TEST_F(RawCsvTest, NoSpeedLinesFailTheFourthPass) {
  const std::string path = RawFile("short.csv", 0);
  EXPECT_FALSE(ImportRawCsvFile(path, host_));
  EXPECT_EQ(host_.errors, std::vector<std::string>{"Error loading CSV files"});
  ASSERT_EQ(host_.reasons.size(), 1u);
  EXPECT_NE(host_.reasons[0].find("'" + path + "' holds no data line after line 22617"), std::string::npos)
      << host_.reasons[0];
  EXPECT_NE(host_.reasons[0].find("The raw-data layout needs SPEED from line 22618 on: one line a cycle, in column 25"),
            std::string::npos)
      << host_.reasons[0];
  EXPECT_FALSE(fs::exists(path + ".avl"));
  EXPECT_EQ(host_.engine_dialogs, 0);
}
