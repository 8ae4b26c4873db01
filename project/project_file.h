#pragma once
// The project file (".kpj") writer: the main window's workspace (tab pages, the open data
// sources by name, format and unique id, and every diagram, data-list and dyno window with
// its placement, title, tab and view block) in the layout of any format version from 3 to
// 132. The byte layout, version by version, is in docs/project-files.md.
//
// The main window describes its workspace in a ProjectWorkspace; the version decides what is
// stored (data lists and dyno panels from 32, pages from 110, ...). The views write their own
// blocks through the frames' callbacks.
//
// A save never harms the project already on disk: the file is built in memory, written to a
// temporary file in the same folder, read back and checked (magic, version words, trailer),
// and only then renamed over the old file. A workspace the reader would refuse (more pages
// or windows than a project holds) is not written at all. Any failure leaves the old file as
// it was and removes the temporary one; the result says what failed, and errno holds the
// system's reason where a system call failed.
//
// Threads: any one thread at a time per workspace (the program saves on the GUI thread).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct DataSource;

namespace kordal::project {

inline constexpr int kProjectVersion = 132;
inline constexpr int kOldestWrittenProjectVersion = 3;
// The most tab pages and windows a project file holds: the reader refuses a file with more,
// so the writer refuses to write one.
inline constexpr uint32_t kMaxProjectPages = 100;
inline constexpr uint32_t kMaxProjectFrames = 1000;

inline constexpr uint32_t kProjectViewDiagram = 1;
inline constexpr uint32_t kProjectViewDataList = 2;
inline constexpr uint32_t kProjectViewDyno = 3;

inline constexpr uint32_t kWindowNormal = 0;
inline constexpr uint32_t kWindowMaximised = 1;
inline constexpr uint32_t kWindowMinimised = 2;

// A window's restored (normal) rectangle: in the main window's workspace for a child window.
struct WindowRect {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// One child window of the workspace.
struct ProjectFrame {
  uint32_t kind = kProjectViewDiagram;
  WindowRect rect;
  int32_t min_width = 100;
  int32_t min_height = 100;
  uint32_t state = kWindowNormal;
  std::string title;  // UTF-8
  uint32_t tab = 0;
  // Writes the view block for the version; false when a write failed. Empty when the view
  // went away after the window was counted: its record is then not written, the file's frame
  // count would be wrong and the save fails.
  std::function<bool(FILE* file, int version)> write_view;
};

struct ProjectWorkspace {
  std::vector<std::string> page_names;  // UTF-8, one per tab page
  uint32_t active_page = 0;             // the tab bar's selection; all ones for none
  uint32_t diagram_counter = 0;
  WindowRect main_rect;  // the main window; old versions store it, nothing reads it
  int32_t main_min_width = 0;
  int32_t main_min_height = 0;
  uint32_t main_state = kWindowNormal;
  bool linked_x_axes = false;
  uint32_t current_cycle = 0;
  uint32_t current_tab = 0;
  const DataSource* sources = nullptr;     // the main window's list, in list order
  const DataSource* own_source = nullptr;  // the acquisition's own source: never stored
  std::vector<ProjectFrame> frames;        // every window that holds a view; see StoresView
};

// Whether files of `version` hold windows of view kind `kind`: diagrams always, data lists
// and dyno panels from version 32.
bool StoresView(int version, uint32_t kind);

enum class ProjectSaveResult {
  kSaved,
  kEmptyPath,
  kBadVersion,      // outside 3..132
  kTooManyPages,    // more than kMaxProjectPages pages in a version that stores pages (110 on)
  kTooManyWindows,  // more than kMaxProjectFrames windows of the kinds the version stores
  kCannotOpen,      // the folder or the temporary file could not be made
  kNoMemory,        // no buffer for the file
  kFrameCount,      // fewer window records were written than counted
  kWriteFailed,     // a write, the sync or the rename failed
  kCheckFailed,     // the file read back was not the file written
};

// Writes the file without its trailer: header, data sources, window records. kSaved,
// kFrameCount or kWriteFailed; kTooManyPages or kTooManyWindows before writing anything.
ProjectSaveResult WriteProjectBody(FILE* file, int version, const ProjectWorkspace& workspace);

// Saves the workspace to `path` (UTF-8) as described above.
ProjectSaveResult SaveProjectFile(const std::string& path, int version, const ProjectWorkspace& workspace);

// Whether the file at `path` begins with ".KDL" and two version words that are each other's
// complement, and ends with the trailer that its earlier bytes give.
bool HasValidProjectTrailer(const std::string& path);

}  // namespace kordal::project
