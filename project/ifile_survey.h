#pragma once
// The I-File version survey: the header of every AVL I-File below a folder read (no
// measurement data) and one CSV line per readable I-File appended to an output file, with the
// header's version and layout fields, so that the files of a tree can be told apart by the
// software that wrote them. Zip archives are passed over; a file that is not an I-File gives
// no line (the reader logs why). Nothing of the program's state changes.
//
// The walk lists every file below the folder, hidden ones too, in path order; it does not
// follow symbolic links to folders, so a link loop cannot keep it running. GUI thread.
#include <cstddef>
#include <string>

struct FileData;

namespace kordal::project {

// "<file>,<software version>,<extensions %08X>,<data-group description>,<geometric unit>,
// <reserved header field>,<header size>,<groups>" and ",<type code>" per data group; the file
// name as the reader stored it. Empty for a FileData not read from an I-File.
std::string IFileSurveyLine(const FileData& file);

// Appends the line of every I-File below `folder` to `output_path` (lines end in CRLF); the
// output file is opened for each line, so none is made when no file gives one. The number of
// lines written.
std::size_t SurveyIFiles(const std::string& folder, const std::string& output_path);

}  // namespace kordal::project
