#include "realtime/engine_parameters.h"

namespace {

// The names are what projects and CAN output configurations store: they must not change.
constexpr EngineParameterDefinition kEngineParameters[kEngineParameterCount] = {
    {"BORE", "Bore", "mm", 2},
    {"STROKE", "Stroke", "mm", 2},
    {"CONROD", "Conrod Length", "mm", 2},
    {"PINOFF", "Pin Offset", "mm", 2},
    {"EPSILON", "Compression Ratio", "-", 2},
    {"NRCYL", "Number of Cylinders", "-", 3},
    {"NRSTROKE", "Number of Strokes", "-", 3},
    {"CYCLE", "Current Cycle", "-", 3},
    {"KNOCKCYC", "Number of Knocking Cycles", "-", 3},
    {"MISCYC", "Number of Misfiring Cycles", "-", 3},
    {"GMEP", "Gross IMEP for Whole Engine", "bar", 2},
    {"NMEP", "Net IMEP for Whole Engine", "bar", 2},
    {"TQIND", "Indicated Torque for Whole Engine", "Nm", 2},
    {"FILE", "Current Recording File Number", "-", 4},
    {"N_SEG", "Segment Engine Speed", "RPM", 2},
    {"RESYNCS", "Number of Resyncs", "-", 3},
    {"N_TTH", "Tooth Engine Speed", "RPM", 2},
    {"TOTCYC", "Total Number of Cycles Acquired", "-", 3},
    {"STATCYC", "Number of Cycles Used For Statistics", "-", 3},
    {"STATUS", "DAQ Status", "-", 3},
    {"TQINDLBFT", "Indicated Torque for Whole Engine", "lb.ft", 2},
    {"STOPCOUNT", "Number of Stop Events", "-", 3},
    {"DAQERR", "Number of DAQ Errors", "-", 3},
    {"IVO", "Intake Valve Opening", "deg", 2},
    {"IVC", "Intake Valve Closing", "deg", 2},
    {"EVO", "Exhaust Valve Opening", "deg", 2},
    {"EVC", "Exhaust Valve Closing", "deg", 2},
    {"POLYC1", "Compression Polytropic Window Start", "deg", 2},
    {"POLYC2", "Compression Polytropic Window Finish", "deg", 2},
    {"POLYE1", "Expansion Polytropic Window Start", "deg", 2},
    {"POLYE2", "Expansion Polytropic Window Finish", "deg", 2},
    {"N_CYC", "Cycle Engine Speed", "RPM", 2},
};

}  // namespace

const EngineParameterDefinition* Get_Engine_Parameter(uint32_t number) {
  return number < kEngineParameterCount ? &kEngineParameters[number] : nullptr;
}
