#include "realtime/engine_parameters.h"

namespace {

// The names are what projects and CAN output configurations store: they must not change.
constexpr EngineParameterDefinition kEngineParameters[kEngineParameterCount] = {
    {"BORE", "Bore", "mm", 2, 0.0f, 1000.0f, 0, false},
    {"STROKE", "Stroke", "mm", 2, 0.0f, 1000.0f, 0, false},
    {"CONROD", "Conrod Length", "mm", 2, 0.0f, 1000.0f, 0, false},
    {"PINOFF", "Pin Offset", "mm", 2, -100.0f, 100.0f, 0, false},
    {"EPSILON", "Compression Ratio", "-", 2, 0.0f, 30.0f, 0, false},
    {"NRCYL", "Number of Cylinders", "-", 3, 0.0f, 32.0f, 0, false},
    {"NRSTROKE", "Number of Strokes", "-", 3, 0.0f, 4.0f, 0, false},
    {"CYCLE", "Current Cycle", "-", 3, 0.0f, 10000.0f, 0, true},
    {"KNOCKCYC", "Number of Knocking Cycles", "-", 3, 0.0f, 1000.0f, 0, true},
    {"MISCYC", "Number of Misfiring Cycles", "-", 3, 0.0f, 1000.0f, 0, true},
    {"GMEP", "Gross IMEP for Whole Engine", "bar", 2, -5.0f, 30.0f, 0, true},
    {"NMEP", "Net IMEP for Whole Engine", "bar", 2, -5.0f, 30.0f, 0, true},
    {"TQIND", "Indicated Torque for Whole Engine", "Nm", 2, 0.0f, 1000.0f, 0, true},
    {"FILE", "Current Recording File Number", "-", 4, 0.0f, 1000.0f, 0, true},
    {"N_SEG", "Segment Engine Speed", "RPM", 2, 0.0f, 8000.0f, 0, true},
    {"RESYNCS", "Number of Resyncs", "-", 3, 0.0f, 100.0f, 0, true},
    {"N_TTH", "Tooth Engine Speed", "RPM", 2, 0.0f, 8000.0f, 0, true},
    {"TOTCYC", "Total Number of Cycles Acquired", "-", 3, 0.0f, 100000.0f, 0, true},
    {"STATCYC", "Number of Cycles Used For Statistics", "-", 3, 0.0f, 1000.0f, 0, true},
    {"STATUS", "DAQ Status", "-", 3, 0.0f, 5.0f, 0, true},
    {"TQINDLBFT", "Indicated Torque for Whole Engine", "lb.ft", 2, 0.0f, 1000.0f, 0, true},
    {"STOPCOUNT", "Number of Stop Events", "-", 3, 0.0f, 100.0f, 0, true},
    {"DAQERR", "Number of DAQ Errors", "-", 3, 0.0f, 100.0f, 0, true},
    {"IVO", "Intake Valve Opening", "deg", 2, -360.0f, 360.0f, 1, false},
    {"IVC", "Intake Valve Closing", "deg", 2, -360.0f, 360.0f, 1, false},
    {"EVO", "Exhaust Valve Opening", "deg", 2, -360.0f, 360.0f, 1, false},
    {"EVC", "Exhaust Valve Closing", "deg", 2, -360.0f, 360.0f, 1, false},
    {"POLYC1", "Compression Polytropic Window Start", "deg", 2, -180.0f, 0.0f, 1, false},
    {"POLYC2", "Compression Polytropic Window Finish", "deg", 2, -180.0f, 0.0f, 1, false},
    {"POLYE1", "Expansion Polytropic Window Start", "deg", 2, 0.0f, 180.0f, 1, false},
    {"POLYE2", "Expansion Polytropic Window Finish", "deg", 2, 0.0f, 180.0f, 1, false},
    {"N_CYC", "Cycle Engine Speed", "RPM", 2, 0.0f, 8000.0f, 0, true},
};

}  // namespace

const EngineParameterDefinition* Get_Engine_Parameter(uint32_t number) {
  return number < kEngineParameterCount ? &kEngineParameters[number] : nullptr;
}
