#pragma once
// The base of calculated channels and the table of calculation kinds.
//
// A calculation hangs on one plot axis (PlotAxis::calculation, which owns it) and turns the
// data the axis names into values of its own. The plot list copies, stores, loads and
// frees calculations without knowing their kinds: copying and loading go by the type name
// through a table into which each kind registers itself at start-up (the formula channels
// register "CustomFunction"). A name that is not registered cannot be copied or loaded:
// the copy or the loaded axis gets no calculation.
//
// The base versions of the five operations return false, false, an empty name, false and
// false. Calculations run on the GUI thread or under their diagram's mutex; the table is
// safe to use from any thread.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

struct PlotData;
struct PlotAxis;

class KordalRTCalculation {
 public:
  // Stores plot and axis and releases the record the axis draws from, the way its owner
  // would (the data buffer when the axis owns it, the record when the axis owns that; the
  // two flags stay): the calculation gives the axis a record of its own when it binds.
  // The three texts are taken and dropped; kinds keep them in their own settings.
  KordalRTCalculation(PlotData* plot, PlotAxis* axis, const std::string& name, const std::string& units,
                      const std::string& description);
  virtual ~KordalRTCalculation();
  KordalRTCalculation(const KordalRTCalculation&) = delete;
  KordalRTCalculation& operator=(const KordalRTCalculation&) = delete;

  // Evaluates one cycle (0-based) into the axis's record.
  virtual bool Calculate(uint32_t cycle);
  virtual bool IsValid() const;
  virtual std::string GetTypeName() const;
  // The body of the calculation record of a plot-list block of the given project version,
  // on a file the caller opened.
  virtual bool Save(FILE* file, int version) const;
  virtual bool Load(FILE* file, int version);

  PlotData* plot = nullptr;  // not owned
  PlotAxis* axis = nullptr;  // not owned
  int32_t kind = 0;          // the axis's abscissa kind at construction; 0 without an axis
  uint32_t length = 0;       // values per cycle of the output
  uint32_t cycles = 0;       // source cycles
  uint8_t valid = 0;         // bound and compiled without error
};

namespace kordal::diagram {

// How the plot list makes a calculation of one kind.
struct CalculationKind {
  // A copy of `other` (of this kind) for another axis of another plot.
  std::function<std::unique_ptr<KordalRTCalculation>(PlotData* plot, PlotAxis* axis, const KordalRTCalculation& other)>
      copy;
  // A fresh calculation for an axis being read from a file; the reader then calls Load.
  std::function<std::unique_ptr<KordalRTCalculation>(PlotData* plot, PlotAxis* axis)> create;
};

// Adds or replaces a kind; false (nothing changes) for an empty name or a kind without
// both functions.
bool RegisterCalculationKind(const std::string& type_name, CalculationKind kind);
// Removes a kind; tests use it to restore the table.
void UnregisterCalculationKind(const std::string& type_name);
bool IsCalculationKindRegistered(const std::string& type_name);

// Releases the record the axis draws from the way its owner would: the record's data buffer
// when the axis owns it, the record itself when the axis owns that. The two flags, the
// drawing caches and the statistics pointers stay. Nothing for a null axis.
void ReleaseCalculationRecord(PlotAxis* axis);

// A copy of `other` for the axis, or null when its kind is not registered or the copy
// fails (a kind's function that throws counts as failing).
std::unique_ptr<KordalRTCalculation> CopyCalculation(const KordalRTCalculation& other, PlotData* plot, PlotAxis* axis);
// A new calculation of the named kind for the axis, or null as above.
std::unique_ptr<KordalRTCalculation> CreateCalculation(const std::string& type_name, PlotData* plot, PlotAxis* axis);

}  // namespace kordal::diagram
