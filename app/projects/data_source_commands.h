#pragma once
// What the main window's data-source operations (close, reload, replace, remove, re-open,
// reload of an acquisition, and the save question of close and remove) decide without a
// window: the one filter list of their file dialogs, the format code each filter stands for
// and the filter a format code preselects, the registry values that remember their folders,
// and which sources may be written over their own file.
//
// ProjectController runs the operations (app/projects/project_controller_data_sources.cpp). No state; any thread.
#include <cstdint>

namespace kordal::app {

// Not translated; the filters in order: all supported, AVL I-File, Vobix archive, NI TDMS.
inline constexpr const char* kDataFileWildcard =
    "All Supported (*.*)|*.*|AVL I-File (*.*)|*.*|Tamsen Data file (*.open)|*.open|NI TDMS (*.tdms)|*.tdms";

inline constexpr const char* kOpenFolderKey = "Pathnames/Open";
inline constexpr const char* kReloadAcquisitionFolderKey = "Pathnames/ReloadDAQ";

// The format code a chosen filter of kDataFileWildcard asks the loader for: 0 (by the
// extension) for filter 0 and any filter outside the list, 1, 16 and 5 for filters 1 to 3.
int32_t FormatForDataFileFilter(int filter);
// The filter a format code preselects: 1 for code 1, 3 for 5, 2 for 16, 0 for any other.
int DataFileFilterForFormat(int32_t format);
// False for the formats whose own file the I-File writer must not replace: a TDMS file
// (5, which nothing writes), a Vobix archive (16) and an MDF file (17), since the loader picks
// the reader by the extension and an I-File under such a name could no longer be read; and a
// CSV (2) or MAT file (4), which loads as an empty source, so its save would replace the
// user's data with none.
bool SavesOverOwnFile(int32_t format);

// The outcome of the save question of close and remove.
enum class DataSaveAnswer {
  kSaved,     // "Save", and the file was written
  kNotSaved,  // "Don't Save"
  kCancel,    // "Cancel", or "Save" whose write failed or whose new name was not given
};

}  // namespace kordal::app
