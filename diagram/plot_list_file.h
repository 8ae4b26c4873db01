#pragma once
// The plot-list block of project files: a diagram's plots or a data list's items, with
// their axes, styles, settings and calculations, the data source of each plot named by
// its unique id. The layout, gated by the project file's version (0 to 132), is in
// docs/plot-files.md.
//
// The reader binds each plot to the source in the given list whose unique id it stores:
// id 0 means the acquisition's own source (the node with the acquisition flag), as does a
// file older than version 6, which stores no id. A plot whose id is not in the list gets
// no source when the project names data sources of its own, and the acquisition's own
// source when it names none. Every plot read has status 1 (STATUS_OK) and its cycle
// classification pointed at its source.
#include <cstdint>
#include <cstdio>

#include "diagram/plot_list.h"

inline constexpr int kPlotListModeDiagram = 0;
inline constexpr int kPlotListModeDataList = 1;  // the items also carry their cell format and columns

// The newest project version whose layout this program knows.
inline constexpr int kNewestPlotListVersion = 132;

enum class PlotListLoadStatus {
  kLoaded,
  kSourceMissing,  // a plot's data source was not found; the plots were returned
  kUnreadable,     // a short or corrupt block, an unknown version or mode: nothing returned
};

// Writes the block for the given project version and mode. False for a null file, a
// version outside 2..132 (the pen records of versions 0 and 1 are only ever read), an
// unknown mode or a failed write (the block is then incomplete).
bool SavePlotList(const PlotData* list, FILE* file, int version, int mode);

// Reads a block written by SavePlotList. On success *out is set to the list read (its
// previous value is overwritten, not freed) and the result is true unless a plot's data
// source was not found. A short or corrupt block, a null argument, an unknown version or
// mode gives false with *out untouched; the file then stands somewhere inside the block.
// `status`, when given, tells the two false results apart.
bool LoadPlotList(PlotData** out, DataSource* sources, FILE* file, int version, int mode, uint32_t project_source_count,
                  PlotListLoadStatus* status = nullptr);
