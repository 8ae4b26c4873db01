#include "realtime/engine_parameters.h"

namespace {

// The names are what projects and CAN output configurations store: they must not change.
constexpr EngineParameterDefinition kEngineParameters[kEngineParameterCount] = {
    {"BORE", "Bore", "mm", 2, 0.0f, 1000.0f},
    {"STROKE", "Stroke", "mm", 2, 0.0f, 1000.0f},
    {"CONROD", "Conrod Length", "mm", 2, 0.0f, 1000.0f},
    {"PINOFF", "Pin Offset", "mm", 2, -100.0f, 100.0f},
    {"EPSILON", "Compression Ratio", "-", 2, 0.0f, 30.0f},
    {"NRCYL", "Number of Cylinders", "-", 3, 0.0f, 32.0f},
    {"NRSTROKE", "Number of Strokes", "-", 3, 0.0f, 4.0f},
    {"CYCLE", "Current Cycle", "-", 3, 0.0f, 10000.0f},
    {"KNOCKCYC", "Number of Knocking Cycles", "-", 3, 0.0f, 1000.0f},
    {"MISCYC", "Number of Misfiring Cycles", "-", 3, 0.0f, 1000.0f},
    {"GMEP", "Gross IMEP for Whole Engine", "bar", 2, -5.0f, 30.0f},
    {"NMEP", "Net IMEP for Whole Engine", "bar", 2, -5.0f, 30.0f},
    {"TQIND", "Indicated Torque for Whole Engine", "Nm", 2, 0.0f, 1000.0f},
    {"FILE", "Current Recording File Number", "-", 4, 0.0f, 1000.0f},
    {"N_SEG", "Segment Engine Speed", "RPM", 2, 0.0f, 8000.0f},
    {"RESYNCS", "Number of Resyncs", "-", 3, 0.0f, 100.0f},
    {"N_TTH", "Tooth Engine Speed", "RPM", 2, 0.0f, 8000.0f},
    {"TOTCYC", "Total Number of Cycles Acquired", "-", 3, 0.0f, 100000.0f},
    {"STATCYC", "Number of Cycles Used For Statistics", "-", 3, 0.0f, 1000.0f},
    {"STATUS", "DAQ Status", "-", 3, 0.0f, 5.0f},
    {"TQINDLBFT", "Indicated Torque for Whole Engine", "lb.ft", 2, 0.0f, 1000.0f},
    {"STOPCOUNT", "Number of Stop Events", "-", 3, 0.0f, 100.0f},
    {"DAQERR", "Number of DAQ Errors", "-", 3, 0.0f, 100.0f},
    {"IVO", "Intake Valve Opening", "deg", 2, -360.0f, 360.0f},
    {"IVC", "Intake Valve Closing", "deg", 2, -360.0f, 360.0f},
    {"EVO", "Exhaust Valve Opening", "deg", 2, -360.0f, 360.0f},
    {"EVC", "Exhaust Valve Closing", "deg", 2, -360.0f, 360.0f},
    {"POLYC1", "Compression Polytropic Window Start", "deg", 2, -180.0f, 0.0f},
    {"POLYC2", "Compression Polytropic Window Finish", "deg", 2, -180.0f, 0.0f},
    {"POLYE1", "Expansion Polytropic Window Start", "deg", 2, 0.0f, 180.0f},
    {"POLYE2", "Expansion Polytropic Window Finish", "deg", 2, 0.0f, 180.0f},
    {"N_CYC", "Cycle Engine Speed", "RPM", 2, 0.0f, 8000.0f},
};

}  // namespace

const EngineParameterDefinition* Get_Engine_Parameter(uint32_t number) {
  return number < kEngineParameterCount ? &kEngineParameters[number] : nullptr;
}
