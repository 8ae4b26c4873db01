#pragma once
// One open data source: the acquisition's own live data or a data file the user loaded.
// The main window keeps the sources in a singly linked list that owns its nodes, and each
// node owns its data file and analysis set. Diagrams, data lists and project files name a
// source by its unique id (derived from the file and display names), never by its place
// in the list, so that reloading or replacing a source keeps the plots bound to it. The
// list operations (creation, numbering, deletion, the id itself) belong to the project
// layer; this is the record they and the plot lists share.
#include <cstdint>
#include <string>

struct FileData;
struct AnalysisCollection;

// The id of the acquisition's own source ("DAQ", "Data Acquisition"); plot lists of files
// older than version 6 store no id and mean this one.
inline constexpr uint32_t kAcquisitionSourceId = 0x94665393u;
// Stored for a plot without a data source; matches no source.
inline constexpr uint32_t kNoSourceId = 0xFFFFFFFFu;

// Data-source format codes.
inline constexpr int32_t kSourceFormatIFile = 1;
inline constexpr int32_t kSourceFormatAcquisition = 11;

struct DataSource {
  FileData* file = nullptr;                // null while the source is closed or empty
  AnalysisCollection* analysis = nullptr;  // null until the analysis is configured
  std::string file_name;                   // "DAQ" for the acquisition's own source
  std::string display_name;                // "Data Acquisition" for the acquisition's own source
  int32_t analysis_state = 0;              // 0 empty, 1 loaded, 2 configured, 3 analysed
  uint8_t saved = 0;                       // 1 when the source holds no unsaved changes
  int32_t format = 0;                      // format code: chooses the reader and the writer
  uint32_t output_mask = 0;                // output-data flags handed to the writers
  uint8_t acquisition = 0;                 // 1 only on the acquisition's own source
  uint32_t unique_id = 0;
  int32_t index = 0;  // the file number: position in the list, counted from 0
  DataSource* next = nullptr;
};

// The cycles the source holds, the only ones its diagrams and data lists show and the cycle
// field spans: those its data file shows (`number_of_cycles`; for the acquisition's own
// source, what its ring shows: none once it has been emptied, the whole ring while a run fills
// it). 0 for a null or closed source.
uint32_t SourceCycles(const DataSource* source);
