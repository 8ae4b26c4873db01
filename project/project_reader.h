#pragma once
// The project file (".kpj") reader: every format version from 0 (unversioned) to 132, in the
// layout of docs/project-files.md. It checks the whole file first (length, version words,
// trailer), then reads the header, the data-source records and the window records field by
// field, each with the defaults of the versions that lack it, and hands what it read to a
// ProjectLoadTarget (the main window), which applies it: the pages once the header passed,
// each data source as its record is read, each window once its record is complete.
//
// Nothing is applied before the header has passed every check, so a file refused that early
// leaves the workspace as it was. From then on the load works in place; a failure in the
// source or window sections ends it, and the target is told (Abandon) so that no source keeps
// a loading-only state. Every count and length is bounded by the bytes left before anything
// is allocated for it; a file shorter than its fixed 16 bytes is refused unread.
//
// The log lines of the load go to kordal::log::Entry. The refusals come back as a
// ProjectLoadError that names the case and its numbers; the caller words the box.
// GUI thread (the target's); no locks.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/diagram_settings.h"
#include "project/project_file.h"

struct DataSource;
struct PlotData;

namespace kordal::project {

// The header's items beside the page names; a data-source record's items; a window record's
// items before its view block, and with a diagram's settings block.
inline constexpr uint32_t kHeaderItemsBesidePages = 20;
inline constexpr uint32_t kSourceRecordItems = 8;
inline constexpr uint32_t kFrameRecordItems = 11;
inline constexpr uint32_t kDiagramFrameItems = kFrameRecordItems + kordal::plot::kDiagramSettingsItems;

enum class ProjectRefusal {
  kNone,
  kCannotOpen,       // a: -
  kEmpty,            // logged only
  kTooShort,         // a: the file's length
  kUnreadable,       // the whole-file read failed
  kNoMemory,         // no buffer for the whole-file read
  kFormatVersion,    // a: version word, b: the complement word inverted
  kLaterVersion,     // a: version, b: the newest version read (132)
  kChecksum,         // a: stored, b: calculated
  kBadMagic,         //
  kPages,            // a: page count, b: its complement inverted
  kFrames,           // a: frame count, b: its complement inverted
  kHeaderItems,      // a: items read, b: expected
  kSourceIndex,      // a: index read, b: record number
  kSourceItems,      // a: items read, b: expected
  kFrameIndex,       // a: index read, b: record number
  kDiagramItems,     // a: items read, b: expected
  kFrameComplement,  //
};

struct ProjectLoadError {
  ProjectRefusal what = ProjectRefusal::kNone;
  uint32_t a = 0;
  uint32_t b = 0;
  explicit operator bool() const { return what != ProjectRefusal::kNone; }
};

// The outcome of the checks on the whole file (steps before any field is read).
struct ProjectFileCheck {
  ProjectLoadError error;
  int version = 0;  // the version the fields are read in (0 for the unversioned layout)
  uint32_t calculated = 0, calculatedRaw = 0, stored = 0, storedRaw = 0;
};
// The version decision over the file's bytes: an empty file, one shorter than 16 bytes, a
// complement that does not match (with a matching trailer: refused; with neither: read as
// version 0), a version above 132, and from version 11 a trailer that does not match.
ProjectFileCheck CheckProjectBytes(const std::vector<unsigned char>& bytes);

struct ProjectHeader {
  int version = 0;
  std::vector<std::string> pageNames;  // UTF-8
  uint32_t activePage = 0;             // below the page count, else 0
  uint32_t frameCount = 0;
  uint32_t diagramCounter = 0;
  bool darkScheme = false;
  bool linkedXAxes = false;
  uint32_t currentCycle = 0;
  uint32_t currentTab = 0;
  uint32_t sourceCount = 0;  // the records of the data-source section (0 before version 6)
};

struct ProjectSourceRecord {
  uint32_t index = 0;
  std::string fileName;     // UTF-8
  std::string displayName;  // the last component of the file name; the stored one is not used
  int32_t format = 0;
  uint32_t outputMask = 0;
  uint32_t uniqueId = 0;
  uint32_t acquisition = 0;
};

struct ProjectFrameRecord {
  uint32_t index = 0;
  uint32_t kind = kProjectViewDiagram;  // 1 diagram, 2 data list, 3 dyno panel, others: an empty window
  WindowRect rect;
  int32_t minWidth = 100;
  int32_t minHeight = 100;
  uint32_t state = kWindowNormal;
  std::string title;  // UTF-8
  uint32_t tab = 0;
  kordal::plot::DiagramSettings settings;  // kind 1
  PlotData* plots = nullptr;               // kinds 1 and 2; the reader frees it after CreateFrame
};

// What the main window does with what the reader reads.
class ProjectLoadTarget {
 public:
  virtual ~ProjectLoadTarget() = default;
  // The header passed: store its page count, linked x-axes flag and current tab, close the
  // windows and rebuild the pages.
  virtual void ApplyHeader(const ProjectHeader& header) = 0;
  // Version 6 and later, before the first record: mark every source as not named.
  virtual void MarkSourcesUnnamed() = 0;
  // One record: keep the open source of its id, or load its file, or make an empty source.
  virtual void LoadSource(const ProjectSourceRecord& record) = 0;
  // The list the plot lists bind to.
  virtual DataSource* Sources() = 0;
  // One window record, complete and checked; `version` for the corrections of old files.
  virtual void CreateFrame(const ProjectFrameRecord& frame, int version) = 0;
  // Whether the application's plot defaults file exists (legacy conversion A).
  virtual bool HasPlotDefaults() = 0;
  // The light default style of old files without plot defaults (legacy conversion A).
  virtual void UseLightDefaultStyle() = 0;
  // Every record was read: ids, pending analyses, unnamed sources, tab and cycle.
  virtual void Finish(const ProjectHeader& header) = 0;
  // A failure after the header: the sources still marked get their earlier state back.
  virtual void Abandon() = 0;
};

// Reads the project at `path` (UTF-8) into `target`; the error names the refusal, if any.
ProjectLoadError LoadProjectFile(const std::string& path, ProjectLoadTarget& target);

// The legacy colour conversions of files older than version 74 (docs/project-files.md):
// the dark-scheme test of a diagram's settings (before version 13), the conversion of a
// frame's colours while the flag is set, and the colour maps of waterfalls (version 52 and
// older).
bool LooksDark(const kordal::plot::DiagramSettings& settings);
void ConvertToDarkScheme(kordal::plot::DiagramSettings* settings, PlotData* plots, bool diagram);
void ConvertColourMaps(PlotData* plots, int version, uint32_t plot_type);
// The axis names of files older than version 26 from the channels and results of the plots'
// sources.
void RefreshAxisNames(PlotData* plots);

}  // namespace kordal::project
