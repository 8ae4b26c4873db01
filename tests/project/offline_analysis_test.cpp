// The offline analysis of a data source: its states, the order of the two passes on one and
// on several processors, what it takes from the acquisition, aborts, and its results against
// the closed form and the analysis library's own offline loop.
#include "project/offline_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

#include "analysis/channel_analysis.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "formats/ifile_reader.h"
#include "project/data_sources.h"
#include "tests/support/offline_fixture.h"
#include "tests/support/synthetic_ifile.h"

namespace AT = AnalysisType;
using kordal::project::AnalysisProgressSink;
using kordal::project::OfflineAnalysisContext;

namespace {

// The values are the channel indices that result from the order in which MakeSource adds channels:
// cylinders first, then injector, then sensor. With one cylinder or three they would no longer
// fit.
enum Channel : uint32_t { kCyl1 = 0, kCyl2 = 1, kInjector = 2, kCps = 3 };

// Records every update with the source's state at that moment; aborts from the first message
// `abort_when` accepts on, as the status-bar reporter does.
class RecordingProgress : public AnalysisProgressSink {
 public:
  // Takes the address of the test's source pointer rather than the source, so the reporter follows
  // along when MakeSource replaces the source.
  explicit RecordingProgress(const DataSource* const* source) : source_(source) {}
  bool Update(int percent, const std::string& message) override {
    // An empty message changes only the percentage. The previous text is recorded again, so the
    // messages, percents and states lists stay equally long.
    if (!message.empty()) last = message;
    messages.push_back(last);
    percents.push_back(percent);
    states.push_back(*source_ ? (*source_)->analysis_state : -1);
    // An abort sticks: the update that matches already returns false, and so do later ones
    // whatever their message.
    if (!aborted && abort_when && abort_when(last)) aborted = true;
    return !aborted;
  }
  // The states seen, each run of equal states once.
  std::vector<int32_t> StatePath() const {
    std::vector<int32_t> path;
    // States 3, 1, 1, 1 give the path {3, 1}, so a test does not depend on how many updates the
    // analysis makes.
    for (int32_t s : states)
      if (path.empty() || path.back() != s) path.push_back(s);
    return path;
  }
  // Left empty, it means the run is not aborted.
  std::function<bool(const std::string&)> abort_when;
  std::vector<std::string> messages;
  std::vector<int> percents;
  std::vector<int32_t> states;
  std::string last;
  bool aborted = false;

 private:
  const DataSource* const* source_;
};

class OfflineAnalysisTest : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    // The base class sets up first; the acquisition's analysis settings then get their defaults,
    // which a test may override before it builds a context.
    Initialise_AnalysisConfig(&daq_.analysis_config);
  }
  void TearDown() override {
    kordal::project::FreeDataSource(source_);
    source_ = nullptr;
    FreeDAQConfig(&daq_);
    OfflineTest::TearDown();
  }

  // Two Otto-cycle cylinders (channels 0, 1) and, with `others`, an injector signal by crank
  // angle (2) and a crank position sensor by time (3); a source in
  // state 1 owns the file.
  void MakeSource(bool others = true, uint32_t cylinders = 2, uint32_t cycles = 3) {
    // Frees the source of the previous round so that tests can call this in a loop. On the first
    // call source_ is still null.
    kordal::project::FreeDataSource(source_);
    MakeEngine(cylinders, cycles);
    if (others) {
      AddCrankChannel("INJ", CHANNEL_INJECTOR);
      AddTimeChannel("CPS", CHANNEL_CPS);
    }
    source_ = new DataSource;
    source_->display_name = "Engine run";
    source_->file_name = "/data/engine.ifl";
    source_->analysis_state = 1;
    // release() hands the file to the source and leaves file_ null. From here on a test reaches
    // the channels through source_->file, and FreeDataSource frees them.
    source_->file = file_.release();
  }
  void AddCrankChannel(const char* name, uint32_t type) {
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, false));
    const uint32_t n = file_->number_of_channels - 1;
    // The channel copies the first cylinder's start, resolution and sample count, so it covers the
    // same crank angles. The reference is taken after Add_Channel, which may move the channel
    // array.
    const ChannelData& cyl = file_->channels[0];
    const uint32_t start = cyl.abscissa.start[0], resolution = cyl.abscissa.resolution[0];
    const uint32_t samples = cyl.samples_per_cycle;
    Set_Channel_Measurement_Tables(file_.get(), n, 1, &start, &resolution, &samples);
    ChannelData& c = file_->channels[n];
    ASSERT_TRUE(Calculate_Abscissa_Lookups(file_.get(), n));
    c.type = type;
    c.data = static_cast<float*>(calloc(size_t{samples} * file_->number_of_cycles, sizeof(float)));
    // A square wave that changes every 50 samples: 0 to 49 are 0, 50 to 99 are 5, 100 to 149 are 0
    // again. Its edges are what a filter visibly alters.
    for (uint32_t i = 0; i < samples * file_->number_of_cycles; ++i) c.data[i] = (i / 50) % 2 ? 5.0f : 0.0f;
    c.loaded = c.selected = 1;
  }
  void AddTimeChannel(const char* name, uint32_t type) {
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, false));
    const uint32_t n = file_->number_of_channels - 1;
    const uint32_t start = 0, resolution = 1, samples = 1000;
    Set_Channel_Measurement_Tables(file_.get(), n, 1, &start, &resolution, &samples);
    ChannelData& c = file_->channels[n];
    // Marks the channel as measured over time. It gets no crank-angle lookups, unlike those of
    // AddCrankChannel.
    c.abscissa.type = ABSCISSA_TIME;
    c.type = type;
    c.data = static_cast<float*>(calloc(samples, sizeof(float)));
    c.loaded = c.selected = 1;
  }

  // The context of a test: the recording reporter, the call log, `processors`.
  OfflineAnalysisContext Context(uint32_t processors) {
    OfflineAnalysisContext context;
    // A null acquisition stands for an analysis run without one; with_daq_ is read here, so it
    // must be set before the context is built.
    context.daq = with_daq_ ? &daq_ : nullptr;
    context.progress = &progress_;
    context.processors = processors;
    context.applicationProgress = [this](int percent) { application_.push_back(percent); };
    // Wraps the real analysis to note the channel and the thread it runs on. Both vectors grow
    // under one lock, so entry i of one belongs to entry i of the other. The lock is released
    // before Analyse_Channel, otherwise the workers would run one after another.
    context.analyseChannel = [this](ChannelAnalysisTask* task) {
      {
        std::lock_guard<std::mutex> lock(calls_mutex_);
        calls_.push_back(task->channel);
        call_threads_.push_back(std::this_thread::get_id());
      }
      return Analyse_Channel(task);
    };
    return context;
  }
  // Null when no analysis set was built.
  const AnalysisConfig* ConfigOf(uint32_t channel) const {
    return source_->analysis ? Find_AnalysisConfig(source_->analysis, channel) : nullptr;
  }

  DataSource* source_ = nullptr;
  DAQStructure daq_;
  bool with_daq_ = true;
  // Bound to source_ itself, so it reads whichever source is current at the moment of an update.
  RecordingProgress progress_{const_cast<const DataSource* const*>(&source_)};
  std::mutex calls_mutex_;
  std::vector<uint32_t> calls_;
  std::vector<std::thread::id> call_threads_;
  std::vector<int> application_;
};

TEST_F(OfflineAnalysisTest, StatesMoveOnlyFromWhereEachOperationStarts) {
  enum Call { kAnalyse, kConfigure, kDo, kConfigureThenDo };
  const struct {
    int32_t start;
    Call call;
    int32_t end;
    bool analysed;
    // Starting from 3 the source first drops back to 1, hence {3, 1}. Starting from 2 or 0,
    // Analyse and Configure report once and change nothing. DoAnalysis works from 2 only, and from
    // 1 or 3 it returns without a report.
    std::vector<int32_t> path;  // the states the reporter saw
  } cases[] = {
      {1, kAnalyse, 3, true, {1}},    {3, kAnalyse, 3, true, {3, 1}},
      {1, kConfigure, 2, false, {1}}, {3, kConfigure, 2, false, {3, 1}},
      {2, kAnalyse, 2, false, {2}},   {2, kConfigure, 2, false, {2}},
      {1, kDo, 1, false, {}},         {3, kDo, 3, false, {}},
      {0, kAnalyse, 0, false, {0}},   {1, kConfigureThenDo, 3, true, {1}},
  };
  for (const auto& c : cases) {
    MakeSource();
    source_->analysis_state = c.start;
    // Assigning a fresh reporter clears the record of the previous case while its address, which
    // the contexts hold, stays the same.
    progress_ = RecordingProgress(const_cast<const DataSource* const*>(&source_));
    calls_.clear();
    const OfflineAnalysisContext context = Context(1);
    switch (c.call) {
      case kAnalyse: kordal::project::AnalyseDataSource(source_, context, false); break;
      // The last argument asks for configuration only, which stops at state 2 and leaves the
      // analysis to DoAnalysis.
      case kConfigure: kordal::project::AnalyseDataSource(source_, context, true); break;
      case kDo: kordal::project::DoAnalysis(source_, context); break;
      case kConfigureThenDo:
        kordal::project::AnalyseDataSource(source_, context, true);
        EXPECT_EQ(source_->analysis_state, 2);
        EXPECT_TRUE(calls_.empty());
        // DoAnalysis leaves state 2 before its first update, so the whole path in this case is {1}
        // although the source passed through 2.
        kordal::project::DoAnalysis(source_, context);
        break;
    }
    SCOPED_TRACE("start " + std::to_string(c.start) + ", call " + std::to_string(c.call));
    EXPECT_EQ(source_->analysis_state, c.end);
    EXPECT_EQ(!calls_.empty(), c.analysed);
    EXPECT_EQ(progress_.StatePath(), c.path);
    // Configuring builds an analysis set; nothing else does.
    EXPECT_EQ(source_->analysis != nullptr, c.call != kDo && (c.start == 1 || c.start == 3));
  }
}

TEST_F(OfflineAnalysisTest, OtherChannelsRunBeforeThePressuresInIndexOrder) {
  // One processor analyses on the calling thread. Four give a worker to each of the two channels
  // in a pass.
  for (uint32_t processors : {1u, 4u}) {
    MakeSource();
    progress_ = RecordingProgress(const_cast<const DataSource* const*>(&source_));
    calls_.clear();
    call_threads_.clear();
    kordal::project::AnalyseDataSource(source_, Context(processors), false);
    SCOPED_TRACE(processors);
    EXPECT_EQ(source_->analysis_state, 3);
    ASSERT_EQ(calls_.size(), 4u);
    if (processors == 1) {
      // Without workers the order is exact: the injector and the sensor, channels 2 and 3, go
      // ahead of the pressures 0 and 1.
      EXPECT_EQ(calls_, (std::vector<uint32_t>{kInjector, kCps, kCyl1, kCyl2}));
      for (std::thread::id id : call_threads_) EXPECT_EQ(id, std::this_thread::get_id());
    } else {
      // One worker per channel of a pass, the whole first pass before the second.
      const std::vector<uint32_t> first(calls_.begin(), calls_.begin() + 2), second(calls_.begin() + 2, calls_.end());
      EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), std::vector<uint32_t>{kInjector, kCps}.begin()));
      EXPECT_TRUE(std::is_permutation(second.begin(), second.end(), std::vector<uint32_t>{kCyl1, kCyl2}.begin()));
      for (std::thread::id id : call_threads_) EXPECT_NE(id, std::this_thread::get_id());
    }
    // The first pass's messages name its channels first; the pressures follow.
    std::vector<std::string> analysing;
    // Repeated updates for a channel are folded into one entry. The remaining order is fixed even
    // with workers, whose calls may be logged the other way round.
    for (const std::string& m : progress_.messages)
      if (m.rfind("Analysing Channel ", 0) == 0 && (analysing.empty() || analysing.back() != m)) analysing.push_back(m);
    EXPECT_EQ(analysing, (std::vector<std::string>{"Analysing Channel INJ", "Analysing Channel CPS",
                                                   "Analysing Channel CYL1", "Analysing Channel CYL2"}));
    // The application's progress goes back to 0 at the end of a run.
    EXPECT_EQ(application_.back(), 0);
  }
}

// A channel the load could not read (a cut file's) is worked on nowhere: no filtering, no
// analysis, and no status text names it, on one processor and on several.
TEST_F(OfflineAnalysisTest, NoStatusNamesAChannelTheLoadCouldNotRead) {
  for (uint32_t processors : {1u, 4u}) {
    MakeSource();
    progress_ = RecordingProgress(const_cast<const DataSource* const*>(&source_));
    calls_.clear();
    // One unread channel is taken from each pass. Both ask for a filter, so a filtering step that
    // ignored the loaded flag would name them or set the injector's filtered flag.
    for (uint32_t n : {kInjector, kCyl2}) {
      source_->file->channels[n].loaded = 0;
      source_->file->channels[n].filter.type = 1;
    }
    kordal::project::AnalyseDataSource(source_, Context(processors), false);
    SCOPED_TRACE(processors);
    EXPECT_EQ(source_->analysis_state, 3);
    // With workers the order of the calls varies, so they are sorted before the comparison.
    std::sort(calls_.begin(), calls_.end());
    EXPECT_EQ(calls_, (std::vector<uint32_t>{kCyl1, kCps}));
    for (const std::string& m : progress_.messages) {
      EXPECT_EQ(m.find("INJ"), std::string::npos) << m;
      EXPECT_EQ(m.find("CYL2"), std::string::npos) << m;
    }
    // With CYL2 passed over, CYL1 is the only pressure left and gives the final text.
    EXPECT_EQ(progress_.last, "Analysing Channel CYL1");
    EXPECT_EQ(source_->file->channels[kInjector].filter.filtered, 0);
  }
}

TEST_F(OfflineAnalysisTest, PressureChannelsOnlyRunAnEmptyFirstPass) {
  for (uint32_t processors : {1u, 3u}) {
    // With three cylinders and nothing else, the first pass has no channel. It has to end at once
    // and let the second pass run, with and without workers.
    MakeSource(false, 3);
    calls_.clear();
    kordal::project::AnalyseDataSource(source_, Context(processors), false);
    EXPECT_EQ(source_->analysis_state, 3);
    std::sort(calls_.begin(), calls_.end());
    EXPECT_EQ(calls_, (std::vector<uint32_t>{0, 1, 2})) << processors;
  }
}

TEST_F(OfflineAnalysisTest, TheAcquisitionsSourceIsNotFilteredAndShowsTheCycleBuffer) {
  const struct {
    bool acquisition;
    uint32_t cycles;
    uint8_t filtered;
    // With four channels the filtering reports 0, 25, 50 and 75 percent before the final 0. The
    // acquisition's own source skips filtering, so only that final 0 remains.
    std::vector<int> application;  // the application's progress: each channel filtered, then 0
  } cases[] = {{false, 3, 1, {0, 25, 50, 75, 0}}, {true, 2, 0, {0}}};
  for (const auto& c : cases) {
    MakeSource(true, 2, 3);
    application_.clear();
    daq_.cycles = 2;
    daq_.buffer_cycles = 1;
    // A source counts as the acquisition's when daq_source points to it; the data are otherwise
    // the same in both cases.
    daq_.daq_source = c.acquisition ? source_ : nullptr;
    ChannelData& injector = source_->file->channels[kInjector];
    injector.filter.type = 1;  // a moving average: the square wave's edges move when filtered
    // A copy of three cycles taken before the run, because filtering changes the channel's data in
    // place.
    const std::vector<float> before(injector.data, injector.data + injector.samples_per_cycle * 3);
    kordal::project::AnalyseDataSource(source_, Context(1), true);
    SCOPED_TRACE(c.acquisition);
    EXPECT_EQ(source_->analysis_state, 2);
    EXPECT_EQ(injector.filter.filtered, c.filtered);
    EXPECT_EQ(std::equal(before.begin(), before.end(), injector.data), c.filtered == 0);
    EXPECT_EQ(application_, c.application);
    // The file was built with three cycles. As the acquisition's source it is set to 2, the value
    // of daq_.cycles, and the configurations must agree with the file so that they do not cover
    // more cycles than it has.
    EXPECT_EQ(source_->file->number_of_cycles, c.cycles);
    for (uint32_t i = 0; i < source_->analysis->number_of_configs; ++i)
      EXPECT_EQ(source_->analysis->configs[i].cycles, c.cycles);
  }
}

TEST_F(OfflineAnalysisTest, TheAcquisitionEnginesVolumeMethodWins) {
  for (bool with_daq : {true, false}) {
    MakeSource();
    // Without an acquisition in the context the file keeps its own method 0; with one, the
    // acquisition's 1 replaces it. Configuring alone is enough to see this.
    with_daq_ = with_daq;
    source_->file->engine.volume_calculation = 0;
    daq_.engine.volume_calculation = 1;
    kordal::project::AnalyseDataSource(source_, Context(1), true);
    EXPECT_EQ(source_->file->engine.volume_calculation, with_daq ? 1u : 0u);
  }
}

TEST_F(OfflineAnalysisTest, ATimeChannelComputesTheCrankAngleOfItsSensor) {
  MakeSource();
  kordal::project::AnalyseDataSource(source_, Context(2), false);
  ASSERT_EQ(source_->analysis_state, 3);
  ASSERT_NE(ConfigOf(kCps), nullptr);
  // The request follows from the channel's type: the sensor gets the crank-angle analysis, while
  // the injector, measured by crank angle, does not.
  EXPECT_EQ(ConfigOf(kCps)->requested[AT::CPS_CRANK_ANGLE], ANALYSIS_REQUESTED);
  EXPECT_EQ(ConfigOf(kInjector)->requested[AT::CPS_CRANK_ANGLE], ANALYSIS_OFF);
  // One configuration per loaded channel, in channel order.
  ASSERT_EQ(source_->analysis->number_of_configs, 4u);
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(source_->analysis->configs[n].channel, n);
}

TEST_F(OfflineAnalysisTest, AnAbortWhileFilteringStopsTheAnalysisAtItsFirstUpdate) {
  MakeSource();
  source_->file->channels[kCyl1].filter.type = 1;
  // CYL1 is channel 0, so the abort comes with the first filtering message, before any channel is
  // analysed.
  progress_.abort_when = [](const std::string& m) { return m == "Filtering Channel CYL1"; };
  kordal::project::AnalyseDataSource(source_, Context(1), false);
  // An aborted run ends in state 1, from which it can be started again.
  EXPECT_EQ(source_->analysis_state, 1);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(source_->file->channels[kCyl1].filter.filtered, 0);
  // The abort stays set: the analysis ends at its first update.
  EXPECT_EQ(progress_.messages.back(), "Analysing Channel INJ");
  // The injector is the first channel of the first pass. Its single message shows that the
  // analysis looked at the abort before it started any work.
  EXPECT_EQ(std::count(progress_.messages.begin(), progress_.messages.end(), "Analysing Channel INJ"), 1);
  // A run that was aborted logs no elapsed time.
  EXPECT_FALSE(Logged("Timer,"));
}

TEST_F(OfflineAnalysisTest, AnAbortInTheFirstPassStillJoinsTheStartedWorkers) {
  MakeSource();
  // By the time this message arrives the injector's worker has been started and is waiting at the
  // gate, so the abort meets unfinished work.
  progress_.abort_when = [](const std::string& m) { return m == "Analysing Channel CPS"; };
  std::promise<void> gate;
  // A shared future lets several workers wait on the one gate.
  std::shared_future<void> opened = gate.get_future().share();
  // A plain bool is enough, because joining a thread makes its writes visible to the thread that
  // joins.
  bool injector_done = false;  // written by the worker, read here after the join
  uint32_t pauses = 0;
  OfflineAnalysisContext context = Context(4);
  context.analyseChannel = [&](ChannelAnalysisTask* task) {
    // Holds the worker until the calling thread has begun to wait. Without this it might finish
    // before the abort, and the test would prove nothing about the join.
    opened.wait();
    const int result = Analyse_Channel(task);
    if (task->channel == kInjector) injector_done = true;
    return result;
  };
  context.pollPause = [&] {
    // The gate opens at the first pause of the waiting loop, so the run can finish only if the
    // analysis goes on polling after the abort. A second set_value would throw, hence the count.
    if (pauses++ == 0) gate.set_value();
  };
  kordal::project::AnalyseDataSource(source_, context, false);
  EXPECT_EQ(source_->analysis_state, 1);
  // True only if the call returned after the injector's worker had finished.
  EXPECT_TRUE(injector_done);
  EXPECT_GE(pauses, 1u);
  // Nothing after the abort was started.
  for (const std::string& m : progress_.messages) EXPECT_NE(m, "Analysing Channel CYL1");
}

TEST_F(OfflineAnalysisTest, AWorkerTheSystemRefusesIsAnalysedOnThisThread) {
  MakeSource();
  OfflineAnalysisContext context = Context(4);
  uint32_t starts = 0;
  context.startWorker = [&](std::function<void()> body) -> std::thread {
    // Throws what std::thread itself throws when the system has no thread to give. Only the first
    // start fails, which is the injector's, since the first pass begins with it.
    if (starts++ == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  kordal::project::AnalyseDataSource(source_, context, false);
  EXPECT_EQ(source_->analysis_state, 3);
  ASSERT_EQ(calls_.size(), 4u);
  // The position of the injector in calls_ is also its position in call_threads_.
  const auto injector = std::find(calls_.begin(), calls_.end(), kInjector) - calls_.begin();
  EXPECT_EQ(call_threads_[static_cast<size_t>(injector)], std::this_thread::get_id());
  // Channel 2 is kInjector. The refusal is logged but does not fail the run, which still reaches
  // state 3 with four channels analysed.
  EXPECT_TRUE(Logged("Could not start the analysis thread of channel 2"));
}

TEST_F(OfflineAnalysisTest, TheElapsedTimeIsLoggedUnderTheDisplayName) {
  MakeSource();
  OfflineAnalysisContext context = Context(1);
  int64_t now = 1000;
  // Each reading moves the clock on by 250 ms. The logged 250 therefore means one reading at the
  // start, 1000, and the next at the end, 1250.
  context.milliseconds = [&] {
    const int64_t t = now;
    now += 250;
    return t;
  };
  kordal::project::AnalyseDataSource(source_, context, false);
  EXPECT_TRUE(Logged("Timer,Engine run,250"));
}

// The Otto cycle written as an I-File and read back, once through the data source's analysis
// on two workers and once through the analysis library's own offline loop with the same
// configuration: the same results, and the closed-form gross IMEP.
TEST_F(OfflineAnalysisTest, TheOttoCycleIFileGivesTheOfflineLoopsResults) {
  constexpr uint32_t kCycles = 4;
  synthetic::Engine layout;
  layout.samples_per_revolution = 3600;
  const std::string path =
      (std::filesystem::temp_directory_path() / ("source_otto_" + std::to_string(getpid()) + ".ifl")).string();
  // The model stays in memory for its engine data, from which the closed-form values are computed.
  FilePtr model = synthetic::Write_Otto_IFile(path, layout, kCycles);
  const synthetic::OttoCycle otto(model->engine);
  // Called twice to get two independent copies of the same data, one for each way of analysing.
  // The expectations are non-fatal because the fatal ones need a function that returns void.
  auto load = [&path] {
    FilePtr file(Create_FileData());
    file->file_type = FILE_TYPE_IFILE;
    EXPECT_TRUE(kordal::ifile::Load_IFile_Header(file.get(), path.c_str(), kordal::ifile::kInputAll));
    uint32_t channel = 0;
    EXPECT_EQ(Find_Channel_By_Name(file.get(), "PCYL1", 0, &channel), 1);
    EXPECT_TRUE(kordal::ifile::Load_IFile_Channel(file.get(), channel));
    // Type and selection are set by hand so that the channel is analysed as a cylinder pressure in
    // both copies.
    file->channels[channel].type = CHANNEL_CYLPR;
    file->channels[channel].selected = 1;
    return file;
  };
  FilePtr reference = load();
  source_ = new DataSource;
  source_->display_name = "Otto";
  source_->analysis_state = 1;
  source_->file = load().release();
  // Both copies have read their data by now, so the file can go before any assertion ends the test
  // early.
  std::filesystem::remove(path);

  const uint32_t requested[] = {AT::GROSS_IMEP, AT::NET_IMEP, AT::MAX_PRESSURE, AT::MAX_PRESSURE_CA};
  daq_.analysis_selection_count = Number_Of_Analysis_Types();
  // One flag per analysis type, zeroed, so only the four types listed above are switched on.
  daq_.analysis_selection = static_cast<uint8_t*>(calloc(daq_.analysis_selection_count, 1));
  for (uint32_t t : requested) daq_.analysis_selection[t] = 1;
  daq_.analysis_config.imep_method = IMEP_MEAN_PRESSURE;
  // The acquisition's volume method replaces the file's, so it is given the file's own value;
  // otherwise the two copies would be analysed with different volumes.
  daq_.engine.volume_calculation = source_->file->engine.volume_calculation;

  OfflineAnalysisContext context = Context(2);
  // The recording wrapper is removed, so the source's analysis uses its default channel analysis,
  // as it does outside the tests.
  context.analyseChannel = nullptr;
  // Stops after configuring, so that the requests and settings can be copied to the library's loop
  // before results exist.
  kordal::project::AnalyseDataSource(source_, context, true);
  ASSERT_EQ(source_->analysis_state, 2);
  const AnalysisConfig& configured = source_->analysis->configs[0];

  // The library's loop on the same configuration of the second copy.
  file_ = std::move(reference);
  Calculate_Engine_Geometry(&file_->engine);
  AnalysisConfig& loop = AddConfig(0, {});
  std::memcpy(loop.requested, configured.requested, loop.number_of_types);
  Copy_AnalysisConfig(&configured.settings, &loop.settings);
  // The requests were overwritten after AddConfig, so result tables laid out for the earlier ones
  // are released before the channel is configured again.
  Release_Results_Tables(&loop);
  ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &loop), 1);
  Analyse_File_Channels(file_.get(), &collection_, 2, false, nullptr);

  kordal::project::DoAnalysis(source_, context);
  ASSERT_EQ(source_->analysis_state, 3);
  const AnalysisConfig& analysed = source_->analysis->configs[0];
  for (uint32_t t : requested) {
    ASSERT_EQ(analysed.requested[t], ANALYSIS_REQUESTED) << t;
    // Compared for exact equality, without a tolerance: the same data and settings must give the
    // same numbers whether the channels run through the source's workers or the library's loop.
    // Four types over four cycles make 16 comparisons.
    for (uint32_t c = 0; c < kCycles; ++c) EXPECT_EQ(Result(analysed, t, c), Result(loop, t, c)) << t << " " << c;
  }
  // Agreement between the two ways would not reveal an error they share, so the gross IMEP is also
  // held to the closed form, within one part in ten thousand.
  const double expected = otto.Gross_IMEP(model->engine);
  for (uint32_t c = 0; c < kCycles; ++c)
    EXPECT_LT(std::fabs(Result(analysed, AT::GROSS_IMEP, c) / expected - 1.0), 1e-4);
  // p1 x rp x (V1 / Vc)^n at the firing TDC, the cycle's highest pressure.
  const double peak = otto.p1 * otto.rp * std::pow(otto.v1 / model->engine.clearance_volume, otto.n);
  // The pressure is allowed one part in a thousand, and its position 0.1 degrees around the firing
  // TDC at 0.
  EXPECT_LT(std::fabs(Result(analysed, AT::MAX_PRESSURE, 0) / peak - 1.0), 1e-3);
  EXPECT_NEAR(Result(analysed, AT::MAX_PRESSURE_CA, 0), 0.0f, 0.1f);
}

}  // namespace
