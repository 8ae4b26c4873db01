/*
 * Walks a folder tree, reads the header of each file that is not a zip archive and appends one
 * text line per readable I-File to the output. The paths are collected and sorted before the first
 * file is read, and an empty line stands for a file to leave out. The count covers only lines
 * whose write and close both succeeded.
 */
#include "project/ifile_survey.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "analysis/filedata.h"
#include "formats/ifile_reader.h"
#include "project/data_file_loader.h"
#include "util/file_helpers.h"

namespace kordal::project {

namespace {

namespace fs = std::filesystem;

// Every regular file below the folder, in path order; links to folders are not followed.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
  // An error in stepping ends the walk and keeps the files found so far; a folder that cannot be
  // opened gives an empty list.
  for (const fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
    if (walk->is_regular_file(error)) files.push_back(walk->path().string());
  // Directory order is unspecified, so sorting makes the output repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// The header's line, or empty when the file is not a readable I-File.
std::string SurveyLineOf(const std::string& path) {
  const OwnedFileData file(Create_FileData());
  if (!file) return {};
  file->file_type = 1;
  if (!kordal::ifile::Load_IFile_Header(file.get(), path.c_str(), kordal::ifile::kInputAll)) return {};
  return IFileSurveyLine(*file);
}

bool AppendLine(const std::string& output_path, const std::string& line) {
  std::FILE* out = std::fopen(output_path.c_str(), "ab");
  if (out == nullptr) return false;
  const bool written = std::fputs(line.c_str(), out) >= 0 && std::fputs("\r\n", out) >= 0;
  // The close stands first in the test so that it happens after a failed write too; it also
  // flushes, so a full disk may show only here.
  return std::fclose(out) == 0 && written;
}

}  // namespace

std::string IFileSurveyLine(const FileData& file) {
  const kordal::ifile::IFileAPB* header = kordal::ifile::IFile_Header(&file);
  const std::vector<kordal::ifile::IFileGroup>* groups = kordal::ifile::IFile_Groups(&file);
  if (header == nullptr || groups == nullptr) return {};
  // Six numbers of up to 11 characters, eight hex digits and seven commas make 81 at most, so the
  // text fits.
  char fields[128];
  std::snprintf(fields, sizeof fields, ",%d,%08X,%d,%d,%d,%d,%d", header->software_version, header->pExtensions,
                header->data_group_description, header->geometric_unit, header->reserved_1, header->header_size,
                header->number_of_groups);
  std::string line = std::string(file.filename) + fields;
  for (const kordal::ifile::IFileGroup& group : *groups) line += "," + std::to_string(group.dgb.datart);
  return line;
}

std::size_t SurveyIFiles(const std::string& folder, const std::string& output_path) {
  std::size_t written = 0;
  for (const std::string& path : FilesBelow(folder)) {
    if (IsZipFile(path)) continue;
    const std::string line = SurveyLineOf(path);
    if (!line.empty() && AppendLine(output_path, line)) ++written;
  }
  return written;
}

}  // namespace kordal::project
