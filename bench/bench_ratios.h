// A benchmark main that, after the usual console report, prints how each measured run
// compares with the limit it is held to, both timed in the same run: the ratio is the
// limit's time per iteration divided by the measured run's (above 1: faster than the
// limit), next to its goal; with repetitions, of the medians. Runs are named as the console
// shows them (with "/real_time" where used); a pair with a run that was filtered out or
// failed is left out. A run's counter that is itself a ratio (bytes read over a file's
// size, say) can be held to a largest value the same way.
//
// Files a benchmark writes go to a fresh temporary folder removed at exit, or, when
// KORDAL_BENCH_DIR names a folder, into that folder and kept (bench/peers/ reads them).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kordal_bench {

struct Ratio {
  const char* what;
  const char* limit;     // run whose time is the limit
  const char* measured;  // run held to it
  double goal;           // the ratio limit / measured must reach this; 0: shown only
};

struct CounterLimit {
  const char* what;
  const char* run;
  const char* counter;
  double at_most;
};

// The reporter the command line chooses, noting each run's time on the way. With
// --benchmark_repetitions a run's time is the median of its repetitions.
class CollectingReporter : public benchmark::BenchmarkReporter {
 public:
  CollectingReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}
  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void Finalize() override { display_->Finalize(); }
  void ReportRuns(const std::vector<Run>& runs) override {
    display_->ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        times_[run.run_name.str()].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
        for (const auto& [name, counter] : run.counters) counters_[run.run_name.str() + "|" + name].push_back(counter);
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && run.iterations > 0) {
        medians_[run.run_name.str()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        for (const auto& [name, counter] : run.counters) counter_medians_[run.run_name.str() + "|" + name] = counter;
      }
  }
  std::map<std::string, double> Seconds() const {
    std::map<std::string, double> seconds = medians_;  // when only the aggregates are reported
    for (const auto& [name, times] : times_) seconds[name] = Median(times);
    return seconds;
  }
  // The median of a run's counter over its repetitions, by "run|counter".
  std::map<std::string, double> Counters() const {
    std::map<std::string, double> values = counter_medians_;  // when only the aggregates are reported
    for (const auto& [name, samples] : counters_) values[name] = Median(samples);
    return values;
  }

 private:
  static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, std::vector<double>> counters_;
  std::map<std::string, double> medians_;
  std::map<std::string, double> counter_medians_;
};

inline void PrintCounterLimits(const CollectingReporter& reporter, const std::vector<CounterLimit>& limits) {
  const auto counters = reporter.Counters();
  bool printed_title = false;
  for (const CounterLimit& l : limits) {
    const auto found = counters.find(std::string(l.run) + "|" + l.counter);
    if (found == counters.end()) continue;
    if (!printed_title) std::printf("\nCounters held to a largest value in this run:\n");
    printed_title = true;
    const double value = found->second;
    std::printf("  %-58s %7.3f  (goal <= %.3f) %s\n", l.what, value, l.at_most,
                value <= l.at_most ? "ok" : "ABOVE GOAL");
  }
}

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios,
                         const std::vector<CounterLimit>& counter_limits = {}) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto seconds = reporter.Seconds();
  bool printed_title = false;
  for (const Ratio& r : ratios) {
    const auto limit = seconds.find(r.limit), measured = seconds.find(r.measured);
    if (limit == seconds.end() || measured == seconds.end() || measured->second <= 0) continue;
    if (!printed_title) std::printf("\nRatios to the limits measured in this run (limit time / measured time):\n");
    printed_title = true;
    const double ratio = limit->second / measured->second;
    if (r.goal > 0)
      std::printf("  %-58s %7.3f  (goal >= %.3f) %s\n", r.what, ratio, r.goal, ratio >= r.goal ? "ok" : "BELOW GOAL");
    else
      std::printf("  %-58s %7.3f\n", r.what, ratio);
  }
  PrintCounterLimits(reporter, counter_limits);
  return 0;
}

// The folder for a benchmark's files: KORDAL_BENCH_DIR (kept), or a temporary one that
// the returned object removes when the program ends.
class BenchFolder {
 public:
  explicit BenchFolder(const std::string& name) {
    if (const char* kept = std::getenv("KORDAL_BENCH_DIR"); kept && *kept) {
      path_ = kept;
      keep_ = true;
    } else {
      path_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    }
    std::filesystem::create_directories(path_);
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (!keep_) std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace kordal_bench

#define KORDAL_BENCHMARK_MAIN_WITH_RATIOS(...) \
  int main(int argc, char** argv) { return kordal_bench::RunWithRatios(argc, argv, {__VA_ARGS__}); }
