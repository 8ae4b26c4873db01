#pragma once
// The "Configure Engine" dialog's content without a window: the engine grid's rows, the values
// the grid shows by internal name with their modified marks, the pin-offset rows and firing-order
// choices that follow the number of cylinders, the derived volumes, the read-back of the grid
// into an engine record with its checks, and Save, Delete and OK on the engine database and the
// edited data source.
//
// The dialog (dialogs/engine/edit_engine_dlg.h) moves the grid's values into the model before it acts,
// lets the model act, and shows what the model then holds. The model's marks are never cleared
// except by Build, as a grid rebuilt from its data source starts without marks.
//
// Boxes the model asks for come back as EngineMessage lists in the order they are to be shown;
// log records go to logmessage at LOG_NOTICE with the handler's name in front. The database and
// the data source must outlive the model. GUI thread (or a test's thread); no lock.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "dialogs/engine/engine_database.h"

struct DataSource;

namespace kordal::dialogs {

// The kinds of the grid's rows.
enum class EngineRowKind {
  kCategory,     // "Engine"
  kName,         // "Engine Name": a text with a drop-down of the database's names
  kCylinders,    // an integer with a spin editor
  kFloat,        // a real value
  kPinOffsets,   // the "Pin Offset" category and its rows "Cylinder %u"
  kFiringOrder,  // "Custom" and the firing orders of the cylinder count
  kChoice,       // a fixed list of labels and values
  kVolume,       // a derived real value, not editable
};

struct EngineChoice {
  const char* label;  // translated when shown unless the row says otherwise
  int value;
};

struct EngineRow {
  const char* label;  // shown, translated
  const char* name;   // internal name
  EngineRowKind kind;
  const char* units = nullptr;  // translated when shown
  bool hasLimits = false;
  double minimum = 0;
  double maximum = 0;
  std::span<const EngineChoice> choices = {};
  bool translateChoices = true;
};

// The grid's rows in the order they are appended.
std::span<const EngineRow> EngineGridRows();
// "Pin Offset.Cylinder %u": how the model and the dialog address a pin-offset row.
std::string PinOffsetName(uint32_t cylinder);
// "Cylinder %u": the row's own name inside its category.
std::string PinOffsetRowName(uint32_t cylinder);
// The firing-order choice values for `cylinders`: 0 ("Custom"), then each table row + 1.
std::vector<int> FiringOrderValues(uint32_t cylinders);

// A box to show: `text` is translated (unless `error`) and, with `hasNumber`, formatted with
// `number`; `error` boxes carry the error icon, `information` boxes the information icon, the
// others the warning icon.
struct EngineMessage {
  std::string text;
  bool hasNumber = false;
  uint32_t number = 0;
  bool error = false;
  bool information = false;
};
using EngineMessages = std::vector<EngineMessage>;

// The data sources the dialog offers: those with a data file, other than the acquisition's own,
// in list order.
std::vector<DataSource*> ChoosableSources(DataSource* sources);
// Which source the dialog edits and whether it is bound to it: a given source that is in the
// list (or any given source without a list) binds the dialog; otherwise the first choosable.
struct SourcePick {
  DataSource* source = nullptr;
  bool fixed = false;
};
SourcePick PickSource(DataSource* sources, DataSource* given);

class EngineGridModel {
 public:
  explicit EngineGridModel(EngineDatabase* database);
  ~EngineGridModel();
  EngineGridModel(const EngineGridModel&) = delete;
  EngineGridModel& operator=(const EngineGridModel&) = delete;

  // Every value from the source's engine, without marks; the source's custom volume table into
  // the working engine. A source without a data file (or none) leaves the model as it was.
  void Build(DataSource* source);
  bool Built() const { return source_ != nullptr; }
  DataSource* Source() const { return source_; }

  // ---- Values by internal name ----
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // The value held (0 for a name not held); a choice's code even when it is not listed.
  double Value(const std::string& name) const;
  // False when the grid shows the row without a value (a code its list lacks, an infinite
  // clearance volume).
  bool Shown(const std::string& name) const;
  bool Modified(const std::string& name) const;
  // A value the user put into the grid: shown, no mark.
  void SetFromGrid(const std::string& name, double value);
  const std::string& NameText() const { return name_; }
  // The database engine whose name the text shows (ignoring ASCII case), or -1.
  int32_t NameIndex() const;
  // A name typed into the grid.
  void SetNameText(const std::string& text) { name_ = text; }
  // Raised each time the name list is to be refilled from the database.
  uint32_t NameListVersion() const { return nameListVersion_; }
  uint32_t CylinderRows() const { return cylinderRows_; }
  uint32_t FiringOrderCylinders() const { return firingCylinders_; }

  bool SaveEnabled() const { return saveEnabled_; }
  bool DeleteEnabled() const { return deleteEnabled_; }
  bool ExportEnabled() const { return exportEnabled_; }
  const EngineData& WorkingEngine() const { return working_; }

  // ---- What the grid's events do ----
  // A property changed in the grid (its value already set by SetFromGrid).
  void Changed(const std::string& name);
  // An entry of the name list was chosen.
  void ChangeEngine(int32_t index, EngineMessages* messages);
  void SetGridFromEngine(const EngineData& engine);
  void SetEngineName(const std::string& name);
  void SetCylinderCount(uint32_t count);
  void UpdateVolumes();

  // Fills `out` from the values and reports whether they hold a valid engine; the boxes of the
  // checks that failed are appended.
  bool GetEngineFromGrid(EngineData* out, EngineMessages* messages);
  void Save(EngineMessages* messages);
  void Delete(EngineMessages* messages);
  // True when the dialog may end with OK: the engine, valid, has then been written into the
  // source's data file with its geometry and volumes, and the source marked unsaved.
  bool Ok(EngineMessages* messages);

  // ---- The custom volume table (dialogs/engine/custom_volume_file.h) ----
  bool HasCustomVolume() const;
  // Reads `path` for the grid's "Number Of Strokes". On success the points replace the working
  // table, Export is enabled, "Volume Calculation" shows "User Defined" (marked when the
  // source's engine uses another method) and the success box is asked for; on failure the
  // working table stays and the reader's reason is the box.
  bool ImportCustomVolume(const std::string& path, EngineMessages* messages);
  // Writes the working table to `path`; false, with the failure box, when it cannot.
  bool ExportCustomVolume(const std::string& path, EngineMessages* messages);

 private:
  struct Entry {
    double value = 0;
    bool shown = true;
    bool modified = false;
  };

  void Put(const std::string& name, double value, bool shown = true);
  // Sets a held value and marks it when it differs from the source's; false for a name not held.
  bool SetProperty(const std::string& name, double value, bool shown, bool differs);
  bool SetFloatProperty(const std::string& name, float value, float reference);
  bool SetIntProperty(const std::string& name, int32_t value, int32_t reference);
  void SetFiringOrderChoices(uint32_t cylinders);
  void ReadPinOffsets(EngineData* out, bool* valid, EngineMessages* messages);
  bool ReadsValidEngine(EngineData* out, EngineMessages* messages);
  bool StoreEngine(EngineData* engine);

  EngineDatabase* database_;  // not owned; may be null
  DataSource* source_ = nullptr;
  std::map<std::string, Entry> values_;
  std::string name_;
  uint32_t nameListVersion_ = 0;
  uint32_t cylinderRows_ = 0;
  uint32_t firingCylinders_ = 0;
  bool saveEnabled_ = true;
  bool deleteEnabled_ = true;
  bool exportEnabled_ = true;
  EngineData working_;
};

}  // namespace kordal::dialogs
