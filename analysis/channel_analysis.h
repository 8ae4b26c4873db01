#pragma once
// Offline analysis of the channels of a loaded data file: one task per channel (filter,
// offset correction, per-cycle loops, classification counts, statistics, limit checks),
// and the two-stage driver that runs the tasks of a file on a pool of threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "analysis/cycle_loops.h"
#include "analysis/filedata.h"

enum ChannelTaskStatus : int {
  TASK_COLLECTED = 1,
  TASK_WAITING = 2,
  TASK_RUNNING = 3,
  TASK_FINISHED = 5,
};

struct ChannelAnalysisTask {
  FileData* file;
  AnalysisCollection* analysis;
  uint32_t channel;
  uint8_t error_check;  // 1: check the results against the registry's limits
  AnalysisProgress progress;
  std::atomic<int> status;  // written by the analysing thread, polled by the caller
};

// The whole analysis of the task's channel; always 0, problems go to the log.
int Analyse_Channel(ChannelAnalysisTask* task);

void Update_Channel_Statistics(FileData* file, AnalysisConfig* config, uint32_t channel);
void Update_Result_Statistics(AnalysisConfig* config);
void Check_Result_Limits(FileData* file, AnalysisConfig* config);

// Runs run(0) .. run(count - 1), started in index order. Below 2 threads, one after the
// other on this thread; otherwise on min(threads, cores, count) worker threads that each
// take the next index as they finish, while this thread waits in the joins. When no worker
// can be created the work runs here, so every index runs exactly once.
void Run_Channel_Pool(std::size_t count, uint32_t threads, const std::function<void(std::size_t)>& run);

// Analyses every loaded channel that has an AnalysisConfig: first every channel that is
// not a cylinder pressure, then the cylinder pressures, which read the others. Each stage
// runs through Run_Channel_Pool; the registry is held against re-registration meanwhile.
// The progress range is shared out over the channels.
void Analyse_File_Channels(FileData* file, AnalysisCollection* collection, uint32_t threads, bool error_check,
                           const AnalysisProgress* progress);
