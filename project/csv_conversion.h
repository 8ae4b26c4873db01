#pragma once
// CSV files of crank-angle data turned into AVL I-Files: the four layouts the CSV import
// wizard chooses (project/csv_import.h) and the fixed single-cylinder raw-data layout of one
// 7200-sample cycle per column. Both read the files through the CSV reader
// (formats/csv_reader.h), complete the engine, the per-cycle speed and (for the wizard) the
// pressure offset, and write each output with the I-File writer; the wizard's outputs may
// then be opened as data sources.
//
// What needs the user (the engine and channel dialogs, error boxes, progress, opening a
// written file) goes through CsvConversionHost, which the main window implements. Every
// failure is reported through the host's error box, with the file and the reason of a refusal
// (the reader's line, column and value, or the lines the layout needs), and ends as the layout's rules say;
// nothing that the conversion built outlives it. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/csv_reader.h"

struct Abscissa;
struct DAQStructure;
struct DataSource;
struct EngineData;
struct FileData;

namespace kordal::project {

class CsvConversionHost {
 public:
  virtual ~CsvConversionHost() = default;
  // The acquisition set-up whose engine, speed and start-of-combustion settings the
  // conversions take; null when the program has none.
  virtual const DAQStructure* Daq() = 0;
  // The engine dialog on the carrying source; false when it was cancelled.
  virtual bool EditEngine(DataSource* source) = 0;
  // The channel dialog on one channel of the file; false when it was cancelled.
  virtual bool EditChannel(FileData* file, uint32_t channel) = 0;
  // An error box captioned "KordalRT": the text, translated by the host, and below it the
  // reason as it stands (which file, and what in it was wrong); the reason may be empty.
  virtual void ShowError(const std::string& text, const std::string& reason) = 0;
  // A warning box captioned "KordalRT", as ShowError's: an output was written without part of
  // what its file held (the reason says which lines or cycles, and why).
  virtual void ShowWarning(const std::string& text, const std::string& reason) = 0;
  // Progress of the wizard's import: a title and message (translated by the host) and a
  // percentage; Done ends it.
  virtual void Progress(const std::string& title, const std::string& message, int percent) = 0;
  virtual void ProgressDone() = 0;
  // Opens a written I-File as a new data source ("Load after import").
  virtual void LoadWritten(const std::string& path) = 0;
  // An output's name is taken by a file that is none of the import's inputs: true when the
  // user lets the import replace it (an unattended question is declined).
  virtual bool ConfirmReplace(const std::string& path) = 0;
};

// Which inputs went into an I-File that was written, and which did not (they gave no cycle,
// their output would have replaced an input, the user kept the file of that name, or the
// write failed); the I-Files written, in order.
struct CsvImportResult {
  std::vector<std::string> written;
  std::vector<std::string> not_written;
  std::vector<std::string> outputs;
};

// What the wizard hands over after OK.
struct CsvWizardChoice {
  int32_t mode = 1;                // 1, 2, 3 or 5 (project/csv_import.h's layouts)
  std::vector<std::string> items;  // files, or folders of files
  int32_t names_row = -1;          // 0-based rows of the preview, -1 for none
  int32_t units_row = -1;
  int32_t data_row = 0;
  std::vector<int32_t> columns;  // 0-based columns to import
  bool load_after = false;
  CsvFormat format;  // the delimiter and decimal separator the wizard shows
  // Fills the crank-angle abscissa for the engine's strokes and gives the crank resolution
  // and, when it leaves the abscissa without blocks, why (CsvImportModel::Import).
  std::function<bool(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution, std::string* reason)> abscissa;
};

// Runs the wizard's import; an empty item list does nothing. No output replaces any input of
// the import, and one that would replace another file is written only when the user agrees;
// an input that gave no cycle is written nowhere. Every file is read with the fields of the first
// file's data lines. An output written without part of what its files held (a last cycle that is
// not whole, cycles past the 1000 an All Cycles output holds, the last cycles of One Cycle Per
// Column whose column lacks samples) is followed by a warning that names it.
CsvImportResult ImportCsvWizardFiles(const CsvWizardChoice& choice, CsvConversionHost& host);

// Converts one raw-data CSV file to "<path>.avl"; true when it was written. Its channels keep the
// cycles every crank-angle block holds whole; a block whose last cycles are not whole is
// followed by a warning that names them.
bool ImportRawCsvFile(const std::string& path, CsvConversionHost& host);

// The engine of an import that has no acquisition set-up to copy (bore 94, stroke 71.1,
// conrod 160, compression ratio 9.4, direct-injection diesel, one cylinder, 4 strokes).
void SetDefaultImportEngine(EngineData* engine);

// The I-File name of a CSV file: its extension replaced by "dat".
std::string IFileNameOf(const std::string& csv_path);
// Where a folder of one-cycle files goes: beside the folder, named after it, ".dat".
std::string FolderIFileName(const std::string& folder);

}  // namespace kordal::project
