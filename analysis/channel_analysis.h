#pragma once
// Offline analysis of the channels of a loaded data file: one task per channel (filter,
// offset correction, per-cycle loops, classification counts, statistics, limit checks),
// and the two-stage driver that runs the tasks of a file on a pool of threads.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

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

// Runs run(channel) for every channel of one analysis stage, started in the list's order.
// Below 2 threads one after the other on this thread; otherwise on min(threads, cores,
// count) worker threads that each take the next channel as they finish, while this thread
// waits in the joins (the work runs here when no worker can be created). A channel whose
// start of combustion comes from another channel of the same stage runs in a later wave
// than that channel, so it reads finished data and results whatever the thread count.
void Run_Channel_Stage(const FileData* file, const std::vector<uint32_t>& channels, uint32_t threads,
                       const std::function<void(uint32_t channel)>& run);

// Analyses every loaded channel that has an AnalysisConfig: first every channel that is
// not a cylinder pressure, then the cylinder pressures, which read the others. Each stage
// runs through Run_Channel_Stage; the registry is held against re-registration meanwhile.
// The progress range is shared out over the channels.
void Analyse_File_Channels(FileData* file, AnalysisCollection* collection, uint32_t threads, bool error_check,
                           const AnalysisProgress* progress);
