#pragma once
// MATLAB variable names of a data file's channels, stored results and file parameters,
// filled into their matlab_name fields before a MAT or ATIMAT export.
#include "analysis/filedata.h"

// Channels (time channels with "TM_" in front) and the stored results of `collection`
// (may be null) are top-level variables of one export: they are made valid and unique
// together, and against the export's reserved variables. File parameters are fields of
// one structure and are made unique among themselves.
void Make_Matlab_Names(FileData* file, AnalysisCollection* collection);
