#pragma once
// Formula channels: the calculated channel of a plot axis whose values a user formula makes
// from the axis's source, cycle by cycle.
//
// A CustomFunction hangs on one PlotAxis (PlotAxis::calculation owns it). Reset binds it to
// the source the axis names (a raw channel, PLOT_DATA, or a stored analysis result,
// PLOT_ANALYSIS, of the plot's DataSource), gives the axis a data record of its own
// (`owns_data` and `owns_channel_data` set; the calculation writes into it but never frees
// it) and compiles the formula. Calculate(cycle) evaluates the formula over one source cycle
// into that record; the diagram's drawing calls it for every cycle it draws and the data
// list before it reads a value. The formula language (operators, built-ins) is formula.h's;
// this class adds the names of the axis's abscissa kind, the engine values, the channel and
// result names of the file and the two cursors (see SetFormula).
//
// Failures are never shown: Reset and SetFormula answer false and leave the calculation
// invalid (IsValid false), Calculate on an invalid calculation answers false and writes
// nothing, a value that cannot be computed is NaN in the output. A record that cannot be
// allocated is reported through ReportAllocationFailure(LOG_ERROR).
//
// Threads: a calculation has no lock. The diagram calls Calculate on its renderer thread
// under the diagram's mutex, the data list on the GUI thread; Reset, SetFormula, Save and
// Load run on the GUI thread. Calls on one object must not overlap.
//
// RegisterCustomFunction puts "CustomFunction" into the plot list's table of calculation
// kinds (copy and load by type name) and installs the reset that BuildChannel calls; the
// program calls it once at start-up, before any plot list is read.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "diagram/calculation.h"
#include "realtime/formula.h"

struct ChannelData;
struct FileData;

// The stored definition of a formula channel.
struct CustomFunctionSettings {
  std::string formula;       // statements separated by ';'
  uint32_t kind = 0;         // the axis's abscissa kind at creation (0 without an axis)
  uint32_t second_kind = 0;  // equal to `kind` at creation
  uint8_t reserved[8] = {};  // kept as read
  std::string name;          // channel name (the formatting dialog limits it to 63 characters)
  std::string description;   // "Custom Calculation: %s" with the formula, after every SetFormula
  std::string units;         // the formatting dialog limits it to 10 characters
};

class CustomFunction : public KordalRTCalculation {
 public:
  static constexpr const char* kTypeName = "CustomFunction";

  // A new calculation for the axis; binds at once (`valid` tells whether it could).
  CustomFunction(PlotData* plot, PlotAxis* axis, const std::string& formula, const std::string& name,
                 const std::string& units, const std::string& description);
  // A copy of `other`'s settings for another axis, bound to that axis's kind and source.
  CustomFunction(PlotData* plot, PlotAxis* axis, const CustomFunction& other);
  // Leaves the axis and its record alone (the axis owns the record).
  ~CustomFunction() override;

  // Evaluates the formula for source cycle `cycle` (0-based; cycles beyond the source's
  // last are taken as its last) into the axis's record. False, writing nothing, when the
  // calculation is not valid, the source type cannot be evaluated or the source's buffer
  // changed since Reset (the plot must be built again); true at once for the cycle computed
  // last unless the formula reads a cursor.
  bool Calculate(uint32_t cycle) override;
  bool IsValid() const override;
  std::string GetTypeName() const override;
  // The body of the calculation record for a project version (nothing below 123); false
  // without a file, below 123 or at the first failed write or read. Load fills only the
  // settings (the formula is bound at the next Reset) and leaves them untouched when the
  // record is cut short or a text is longer than the file can hold.
  bool Save(FILE* file, int version) const override;
  bool Load(FILE* file, int version) override;

  // Binds the source and compiles the formula; false (invalid) without a plot, DataSource,
  // FileData, channel, data, stored analysis result, for another source type or abscissa
  // kind, for an empty source or when memory runs out.
  bool Reset();
  // Sets and compiles a new formula without rebinding the source; returns the new `valid`
  // (false also while the calculation is not bound). An empty formula is valid and computes
  // nothing. Besides the language's own, a formula knows by the axis's kind:
  //   crank angle: x theta (degrees), y value, cycle (0-based), dTheta, dValue, current_cycle,
  //                Smooth(w), Derivate(h), Integrate(a, b), ThetaValue(angle), Volume vol;
  //   cycle:       x cycle (1-based), y value, dCycle, dValue, current_cycle;
  //   time:        x t, y value, dt, dValue;
  // and in every kind deg2rad rad2deg BORE CONROD ENG_TYPE NUM_CYLS STROKE COMP_RATIO
  // CRANK_OFFSET PIN_OFFSET(n). Other names are looked up in the file (crank-angle and cycle
  // channels, analysis results) and as CURSOR_1 and CURSOR_2; those are bound to readers of
  // the current cycle and sample, so no statement is compiled again per sample.
  bool SetFormula(const std::string& formula);
  // -1 when the statement compiled last compiled, else the error position in it.
  int64_t GetErrorPosition() const;
  // Lets the following compiles look names up in the file, its analysis and the cursors.
  void SetUnknownResolver();

  const CustomFunctionSettings& Settings() const { return *settings; }
  CustomFunctionSettings& Settings() { return *settings; }

  std::unique_ptr<CustomFunctionSettings> settings;
  // The values the formula's variables read at each evaluation.
  double abscissa_value = 0;  // x, theta, t; in cycle formulas also cycle (1-based)
  double ordinate_value = 0;  // y, value
  double cycle_value = 0;     // cycle in crank-angle formulas (0-based)
  uint32_t sample = 0;        // crank-angle sample being evaluated
  int32_t current_cycle = -1;
  uint32_t time_sample = 0;
  uint32_t statement_index = 0;
  const float* source_data = nullptr;  // not owned
  float* output = nullptr;             // the axis record's buffer; not owned
  std::vector<float> previous;         // the previous statement's results
  kordal::realtime::Formula parser;
  bool compile_each_time = false;  // several statements or names left to the resolver
  bool uses_cursor = false;        // the formula reads CURSOR_1 or CURSOR_2

  // A channel, result or cursor name the resolver found; kept until the next compile, read
  // at each evaluation so that its value follows the cycle and sample being computed.
  struct ResolvedName {
    enum class What { kCrankChannel, kCycleChannel, kCrankResult, kCycleResult, kCursor1, kCursor2 };
    CustomFunction* owner = nullptr;
    What what = What::kCrankChannel;
    uint32_t channel = 0;
    uint32_t configuration = 0;
    uint32_t analysis_type = 0;
  };

  // Where the source's values are: the channel's or the analysis result's record.
  const ChannelData* SourceRecord() const;
  FileData* File() const;

 private:
  // Whether the source still has the buffer and size that Reset bound.
  bool SourceUnchanged() const;
  void BindNames();
  kordal::realtime::FormulaBinding Resolve(std::string_view name);
  // Evaluates statement `statement` over elements [first, end) of the output.
  template <typename Refresh>
  void EvaluateRange(uint32_t statement, uint32_t first, uint32_t end, Refresh&& refresh);

  std::deque<ResolvedName> resolved_;
  bool bound_ = false;          // Reset found the source and made the axis's record
  uint32_t configuration_ = 0;  // index of the source channel's AnalysisConfig (PLOT_ANALYSIS)
};

namespace kordal::realtime {

// The abscissa value of a channel's sample for the cursor names: kind 1 its crank angle,
// 2 the 1-based cycle number, 3 its time; 0 without a file or channel, for a sample not
// below the channel's samples per cycle (a cursor off the trace) and for other kinds.
float AbscissaValueAt(const FileData* file, int64_t sample, uint32_t channel, int32_t kind);

// Registers "CustomFunction" with the plot list and BuildChannel; safe to call again.
void RegisterCustomFunction();

}  // namespace kordal::realtime
