#pragma once
// Vobix ".open" archives as data files: a TAR archive whose entry "ArchiveContent1.xml"
// describes the engine and the measured channels, and whose other entries are the channels'
// data tracks (open_tracks.h). ".mf4" files of the family are not read.
//
// Entries are found by walking the archive's TAR stream and comparing names exactly, never
// through a location built from archive text, so a name with "#", ":" or ".." reaches nothing
// else. Numbers of the description are read in the "C" locale. The import logs its messages
// at LOG_NOTICE and goes on; only a missing or unreadable description, or one whose channels
// hold no cycle of data, fails it, and that failure is reported once more at LOG_WARNING with
// the file and the reason in words (the loader's box shows it). An archive that loads but
// lacks tracks, or whose tracks give less than it describes (cut or damaged), names those
// channels in one report at LOG_WARNING, which the loader shows as the file's warning.
// GUI thread; the FileData is the caller's.
#include <cstdint>
#include <string>

#include "analysis/filedata.h"

class wxXmlNode;

inline constexpr int kOpenArchiveKind = 16;
inline constexpr int kOpenMf4Kind = 17;

// Kind 16 reads a ".open" archive, 17 (".mf4") and any other kind fail. `progress` is not used.
bool LoadTamsenFile(FileData* file, const char* path, void* progress, int kind);
// Fills a FileData fresh from Create_FileData; its header_loaded flag (at least one cycle and
// one channel) is the result.
bool load_open_v1_header(FileData* file, const char* path);
// Always fails, saying at LOG_WARNING that such files are not read.
bool LoadTamsenMF4(FileData* file, const char* path, void* progress);

// Whether channel `index` of a loaded data file holds its values.
bool IsResultChannelAvailable(const FileData* file, uint32_t index);

// Readers of the description: the first element of `name` in a depth-first search from
// `element` (itself included), or the element's own text; "" or 0 when absent or unreadable.
std::string get_xml_child_content(wxXmlNode* element, const char* name);
uint32_t get_xml_child_uint(wxXmlNode* element, const char* name);
double get_xml_child_double(wxXmlNode* element, const char* name);
uint32_t get_xml_node_uint(wxXmlNode* element);
int32_t get_xml_node_int(wxXmlNode* element);
double get_xml_node_double(wxXmlNode* element);
// "SignalName_CylinderNumber" of the IndicationResultData whose ID is `reference`; the last
// MeasureData with a match wins; "" without one.
std::string find_indication_result_name(wxXmlNode* root, const std::string& reference);
