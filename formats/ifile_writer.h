#pragma once
// AVL I-File writer. Save_IFile writes a FileData and, optionally, the stored results of
// its AnalysisCollection: raw crank-angle channels and crank-angle results in one
// crank-angle group, time channels and time-based results in one time group, cycle
// channels and per-cycle results in one results group, then the channel data and the
// extension block. The whole layout is computed first and checked at every block
// boundary while the blocks are written in one forward pass.
//
// The file is written to a temporary file beside the target and renamed over it only
// when every write, the flush and the close worked, so a failed save leaves the old file
// as it was. Saving over the file the data came from first loads the channels not yet
// loaded, which would otherwise be lost.
#include <cstdint>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "formats/output_flags.h"

namespace kordal::ifile {

// Width flags pick float32 per group: 0x01 or 0x02 crank angle, 0x08 time, 0x20 or 0x80
// results; a group without its bits is written as 16-bit fixed point.
// `filename` is a UTF-8 path. True when the file was written and renamed into place; on
// false errno holds the error of the system call that failed, or 0 when none did.
bool Save_IFile(FileData* file, const char* filename, AnalysisCollection* collection, uint32_t output_flags,
                uint32_t width_flags, bool with_acquisition);

// Gives every channel and every result record in use a short name (at most 9 characters,
// as the file's directory holds it) that no other has, ignoring case: a name that fits
// is its own short name; a longer one keeps a unique short name it already has, or gets
// its first 7 (6, 5, 4) characters followed by "~1", "~2", ...
void Make_Unique_Short_Names(FileData* file, AnalysisCollection* collection);

// The engine's two absolute wrist-pin offsets and, per channel, the code that selects
// its cylinder's offset: 1 / -1 the first (or its negative), 2 / -2 the second, else 0.
void Wrist_Pin_Codes(const FileData* file, double& first, double& second, std::vector<int16_t>& codes);

// Stores each value as the 16-bit integer (v - offset) / slope truncated toward zero,
// held to +/-32767; slope 0 (a constant channel) stores 0. Long runs are split over up
// to the file's number_of_threads threads, started and joined here.
void Convert_To_Fixed16(const FileData* file, const float* values, int16_t* output, uint64_t count, double offset,
                        double slope);

}  // namespace kordal::ifile
