// Opening several data files and the batch run over a scripted host: the load formats, the
// output names and formats, which template decides, the user template's table on the
// clipboard with its boxes, the resampling's backup and its refusal of other formats, and an
// abort that ends the batch.
#include "app/commands/open_and_process.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/batch_templates.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"

namespace {

using namespace kordal::app;

class ScriptedHost : public OpenAndProcessHost {
 public:
  ~ScriptedHost() override { EXPECT_EQ(live, 0) << "every batch source freed"; }
  DataSource* Load(const std::string& path, const std::string& name, int32_t format, bool listed) override {
    loads.push_back(path + "|" + name + "|" + std::to_string(format) + (listed ? "|listed" : ""));
    if (failing.count(path) != 0) return nullptr;
    auto* source = new DataSource;
    source->file = Create_FileData();
    source->file->engine.bore = bores.count(path) != 0 ? bores[path] : 0.0f;
    source->format = formats.count(path) != 0 ? formats[path] : 1;
    source->file_name = path;
    if (listed) {
      kept.push_back(std::make_unique<Kept>(source));
    } else {
      ++live;
    }
    return source;
  }
  void Free(DataSource* source) override {
    Release_FileData(source->file);
    delete source;
    --live;
  }
  bool Save(DataSource* source, const std::string& path, int32_t format) override {
    saves.push_back(path + "|" + std::to_string(format) + "|" + std::to_string(source->output_mask));
    return true;
  }
  bool Resample(DataSource* source, bool* aborted) override {
    resampled.push_back(source->file_name);
    *aborted = abort_at == source->file_name;
    return true;
  }
  bool BackUp(const std::string& path) override {
    backups.push_back(path);
    return !no_backup.count(path);
  }
  bool SetClipboardText(const std::string& text) override {
    clipboard.push_back(text);
    return clipboard_opens;
  }
  void Message(const std::string& text, bool warning) override { messages.push_back(text + (warning ? " (!)" : "")); }
  void AfterOpen() override { ++after_open; }

  struct Kept {
    explicit Kept(DataSource* s) : source(s) {}
    ~Kept() {
      Release_FileData(source->file);
      delete source;
    }
    DataSource* source;
  };

  std::map<std::string, float> bores;
  std::map<std::string, int32_t> formats;
  std::map<std::string, bool> failing;
  std::set<std::string> no_backup;
  std::string abort_at;
  bool clipboard_opens = true;
  std::vector<std::string> loads, saves, resampled, backups, clipboard, messages;
  std::vector<std::unique_ptr<Kept>> kept;
  int live = 0;
  int after_open = 0;
};

// A user template of items: "PAR" engine parameters by name, or a raw channel.
class Templates {
 public:
  ~Templates() { FreePlotListSet(&set); }
  void Add(const std::string& name, const std::vector<std::pair<const char*, const char*>>& items) {
    auto* made = new BatchTemplate;
    made->name = name;
    for (const auto& [channel, item] : items) {
      PlotData* plot = AppendPlot(&made->plots);
      plot->y_axis = NewPlotAxis();
      const bool parameter = std::string(channel) == "PAR";
      plot->y_axis->data_source_type = parameter ? PLOT_PARAMETER : PLOT_DATA;
      std::snprintf(plot->y_axis->channel_name, 64, "%s", channel);
      std::snprintf(plot->y_axis->analysis_name, 64, "%s", item);
      plot->y_axis->name = item;
      plot->y_axis->units = parameter ? "mm" : "bar";
    }
    BatchTemplate** tail = &set.templates;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = made;
  }
  BatchTemplateSet set;
};

class OpenAndProcess : public ::testing::Test {
 protected:
  void SetUp() override { Initialise_Analysis_Types(); }
  void TearDown() override { Free_Analysis_Types(); }
  ScriptedHost host_;
  Templates templates_;
};

TEST_F(OpenAndProcess, OpenModeLoadsByTheFilterAndReportsFailuresOnce) {
  OpenDataFiles(host_, {"/runs/a.dat", "/runs/b.tdms"}, 3);
  EXPECT_EQ(host_.loads, (std::vector<std::string>{"/runs/a.dat|a.dat|5|listed", "/runs/b.tdms|b.tdms|5|listed"}));
  EXPECT_TRUE(host_.messages.empty());
  host_.loads.clear();
  host_.failing = {{"/runs/x.dat", true}, {"/runs/y.dat", true}};
  OpenDataFiles(host_, {"/runs/x.dat", "/runs/y.dat", "/runs/c.open"}, 0);
  EXPECT_EQ(host_.loads.back(), "/runs/c.open|c.open|0|listed") << "all supported: by the extension";
  EXPECT_EQ(host_.messages, std::vector<std::string>{"Failed to load one or more files (!)"});
  EXPECT_EQ(host_.after_open, 2);
  EXPECT_EQ(OpenFilterFormat(1), 1);
  EXPECT_EQ(OpenFilterFormat(2), 16);
}

TEST(BatchOutput, NamesAndFormatsByTheChoice) {
  struct Case {
    const char* path;
    int choice;
    const char* name;
    int32_t format;
  };
  for (const Case& c : {Case{"/runs/day1.tdms", 2, "/runs/day1_tdms.csv", 2}, Case{"/runs/day1", 2, "/runs/day1_.csv", 2},
                        Case{"/runs/day1.dat", 4, "/runs/day1_dat.dat", 1}, Case{"/runs/day1.dat", 5, "/runs/day1_dat.mat", 4},
                        Case{"/runs/day1.dat", 1, "/runs/day1_dat.csv", 2}, Case{"/runs/day1.dat", 3, "/runs/day1_dat.csv", 2},
                        Case{"/runs/day1.dat", -1, "/runs/day1_dat.csv", 2}}) {
    EXPECT_EQ(BatchOutputName(c.path, c.choice), c.name) << c.path << " " << c.choice;
    EXPECT_EQ(BatchWriterFormat(c.choice), c.format) << c.choice;
  }
}

TEST_F(OpenAndProcess, ABuiltInTemplateWritesEachFileAndLeavesTheClipboardAlone) {
  templates_.Add("Cycle Stats", {{"PAR", "BORE"}});  // never reached
  RunBatch(host_, {{"/runs/a.dat", "/runs/b.dat"}, "Cycle Stats", 1}, templates_.set);
  EXPECT_EQ(host_.saves, (std::vector<std::string>{"/runs/a_dat.csv|2|512", "/runs/b_dat.csv|2|512"}));
  EXPECT_TRUE(host_.clipboard.empty());
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_EQ(host_.loads[0], "/runs/a.dat|a.dat|0") << "not listed, by extension";
}

TEST_F(OpenAndProcess, AUserTemplatePutsItsTableOnTheClipboardAndWritesNoFile) {
  templates_.Add("Bores", {{"PAR", "STROKE"}});
  templates_.Add("Bores", {{"PAR", "BORE"}, {"CYLPR9", "CYLPR9"}});  // the later one wins
  host_.bores = {{"/runs/a.dat", 86.5f}, {"/runs/c.dat", 0.1f}};
  host_.failing = {{"/runs/b.dat", true}};
  RunBatch(host_, {{"/runs/a.dat", "/runs/b.dat", "/runs/c.dat"}, "Bores", 4}, templates_.set);
  EXPECT_TRUE(host_.saves.empty());
  ASSERT_EQ(host_.clipboard.size(), 1u);
  EXPECT_EQ(host_.clipboard[0],
            "\tBORE\tCYLPR9\n\tmm\tbar\na.dat\t86.500000\t0.000000\nc.dat\t0.100000\t0.000000");
  EXPECT_EQ(host_.messages, (std::vector<std::string>{"Batch results successfully added to clipboard",
                                                      "Failed to load one or more files (!)"}));
  host_.clipboard_opens = false;
  host_.messages.clear();
  RunBatch(host_, {{"/runs/a.dat"}, "Bores", 2}, templates_.set);
  EXPECT_EQ(host_.messages, std::vector<std::string>{"Batch results could not be added to clipboard (!)"});
}

TEST_F(OpenAndProcess, AnEmptyListShowsNothing) {
  templates_.Add("Bores", {{"PAR", "BORE"}});
  RunBatch(host_, {{}, "Bores", 2}, templates_.set);
  EXPECT_TRUE(host_.messages.empty());
  EXPECT_TRUE(host_.clipboard.empty());
}

TEST_F(OpenAndProcess, ResamplingRewritesOnlyAnIFileAfterItsBackupAndAnAbortEndsTheBatch) {
  host_.formats = {{"/runs/b.csv", 2}};
  host_.abort_at = "/runs/c.dat";
  RunBatch(host_, {{"/runs/a.dat", "/runs/b.csv", "/runs/c.dat", "/runs/d.dat"}, "Resample Timebase", 2},
           templates_.set);
  EXPECT_EQ(host_.resampled, (std::vector<std::string>{"/runs/a.dat", "/runs/c.dat"}));
  EXPECT_EQ(host_.backups, (std::vector<std::string>{"/runs/a.dat", "/runs/c.dat"}));
  EXPECT_EQ(host_.saves, (std::vector<std::string>{"/runs/a.dat|1|137", "/runs/c.dat|1|137"}));
  EXPECT_EQ(host_.loads.size(), 3u) << "nothing after the abort";
  EXPECT_EQ(host_.messages, std::vector<std::string>{"Failed to load one or more files (!)"});
}

TEST_F(OpenAndProcess, AFileWhoseBackupFailedIsNotRewritten) {
  host_.no_backup = {"/runs/b.dat"};
  RunBatch(host_, {{"/runs/a.dat", "/runs/b.dat", "/runs/c.dat"}, "Resample Timebase", 2}, templates_.set);
  EXPECT_EQ(host_.backups, (std::vector<std::string>{"/runs/a.dat", "/runs/b.dat", "/runs/c.dat"}));
  EXPECT_EQ(host_.saves, (std::vector<std::string>{"/runs/a.dat|1|137", "/runs/c.dat|1|137"}));
  EXPECT_EQ(host_.messages, (std::vector<std::string>{
                                "Could not make a backup copy of '/runs/b.dat': it is not resampled (!)",
                                "Failed to load one or more files (!)"}));
}

TEST(BatchItem, WithoutAnAxisOrAFileTheValueIsZero) {
  PlotData item;
  DataSource source;
  EXPECT_EQ(BatchItemValue(item, source), 0.0f);
}

}  // namespace
