#pragma once
// Where the recording thread may write: the recording data file and the low-speed log that a
// configuration names.
//
// A .daq file can come from anywhere (an import, a remote unit, a copy from another test
// cell), and the recording writes, overwrites and numbers files at the paths it names. So a
// path that arrives in a file is kept inside the recordings folder (the documents folder
// followed by "KordalRT/Recordings") unless the user chose that very path through the
// program's own dialogs. Those choices are remembered here (RememberChosenRecordingPath,
// called by the dialogs); the program saves the list with its settings and gives it back at
// start-up (ChosenRecordingPaths, SetChosenRecordingPaths), so nothing inside a file can mark
// a path as chosen.
//
// Confinement reads the path first: backslashes count as separators (files written on
// Windows), "." and ".." steps, drive names and empty steps are dropped. A path already inside
// the folder stays as it is and a relative path is taken within it; one that names a
// "KordalRT/Recordings" folder elsewhere (the same folder on another machine) keeps what
// follows that folder; any other keeps only its file name. Then the file system has its say:
// a path that a symbolic link inside the folder (a dangling one too) leads out of it is
// confined again as the place the link leads to, and one that still leads out after a few
// such rounds, or loops, is given up.
// Every function may be called from any thread.
#include <string>
#include <vector>

struct DAQStructure;

namespace kordal::daq {

// The documents folder followed by "KordalRT/Recordings", without a trailing separator.
std::string RecordingsFolder();

// The path the recording may use for a path read from a file; "" stays "". A path that
// leaves nothing (a folder, or only ".." steps) becomes the folder's "recording.dat". "" for
// a path that links keep leading out of the folder (or that loops).
std::string ConfineToRecordings(const std::string& path);

// The user's choices. A path is remembered as given; the list keeps the latest
// kChosenRecordingPaths, without repeats.
inline constexpr std::size_t kChosenRecordingPaths = 64;
void RememberChosenRecordingPath(const std::string& path);
bool IsChosenRecordingPath(const std::string& path);
std::vector<std::string> ChosenRecordingPaths();
void SetChosenRecordingPaths(std::vector<std::string> paths);

// Confines the recording file and the low-speed log file of a configuration just read from
// `file`, logging each path it changes under `function`. Nothing for a null record.
void ConfineLoadedRecordingPaths(DAQStructure* daq, const std::string& file, const char* function);

}  // namespace kordal::daq
