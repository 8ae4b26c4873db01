/*
 * Holds the constant table that gives engine parameters their numbers, and the lookup into it. A
 * parameter's number is nothing but its row position, so inserting, removing or moving a row
 * renumbers the rows behind it for whoever refers to them by number. The columns follow the member
 * order of EngineParameterDefinition. A row beyond kEngineParameterCount does not compile, whereas
 * a missing one leaves a zero-filled row with an empty name at the end, so count and table must
 * change together.
 */
#include "realtime/engine_parameters.h"

namespace {

// The names are what projects and CAN output configurations store: they must not change.
constexpr EngineParameterDefinition kEngineParameters[kEngineParameterCount] = {
    {"BORE", "Bore", "mm", 2, 0.0f, 1000.0f, 0},
    {"STROKE", "Stroke", "mm", 2, 0.0f, 1000.0f, 0},
    {"CONROD", "Conrod Length", "mm", 2, 0.0f, 1000.0f, 0},
    {"PINOFF", "Pin Offset", "mm", 2, -100.0f, 100.0f, 0},
    {"EPSILON", "Compression Ratio", "-", 2, 0.0f, 30.0f, 0},
    {"NRCYL", "Number of Cylinders", "-", 3, 0.0f, 32.0f, 0},
    {"NRSTROKE", "Number of Strokes", "-", 3, 0.0f, 4.0f, 0},
    {"CYCLE", "Current Cycle", "-", 3, 0.0f, 10000.0f, 0},
    {"KNOCKCYC", "Number of Knocking Cycles", "-", 3, 0.0f, 1000.0f, 0},
    {"MISCYC", "Number of Misfiring Cycles", "-", 3, 0.0f, 1000.0f, 0},
    {"GMEP", "Gross IMEP for Whole Engine", "bar", 2, -5.0f, 30.0f, 0},
    {"NMEP", "Net IMEP for Whole Engine", "bar", 2, -5.0f, 30.0f, 0},
    {"TQIND", "Indicated Torque for Whole Engine", "Nm", 2, 0.0f, 1000.0f, 0},
    {"FILE", "Current Recording File Number", "-", 4, 0.0f, 1000.0f, 0},
    {"N_SEG", "Segment Engine Speed", "RPM", 2, 0.0f, 8000.0f, 0},
    {"RESYNCS", "Number of Resyncs", "-", 3, 0.0f, 100.0f, 0},
    {"N_TTH", "Tooth Engine Speed", "RPM", 2, 0.0f, 8000.0f, 0},
    {"TOTCYC", "Total Number of Cycles Acquired", "-", 3, 0.0f, 100000.0f, 0},
    {"STATCYC", "Number of Cycles Used For Statistics", "-", 3, 0.0f, 1000.0f, 0},
    {"STATUS", "DAQ Status", "-", 3, 0.0f, 5.0f, 0},
    {"TQINDLBFT", "Indicated Torque for Whole Engine", "lb.ft", 2, 0.0f, 1000.0f, 0},
    {"STOPCOUNT", "Number of Stop Events", "-", 3, 0.0f, 100.0f, 0},
    {"DAQERR", "Number of DAQ Errors", "-", 3, 0.0f, 100.0f, 0},
    {"IVO", "Intake Valve Opening", "deg", 2, -360.0f, 360.0f, 1},
    {"IVC", "Intake Valve Closing", "deg", 2, -360.0f, 360.0f, 1},
    {"EVO", "Exhaust Valve Opening", "deg", 2, -360.0f, 360.0f, 1},
    {"EVC", "Exhaust Valve Closing", "deg", 2, -360.0f, 360.0f, 1},
    {"POLYC1", "Compression Polytropic Window Start", "deg", 2, -180.0f, 0.0f, 1},
    {"POLYC2", "Compression Polytropic Window Finish", "deg", 2, -180.0f, 0.0f, 1},
    {"POLYE1", "Expansion Polytropic Window Start", "deg", 2, 0.0f, 180.0f, 1},
    {"POLYE2", "Expansion Polytropic Window Finish", "deg", 2, 0.0f, 180.0f, 1},
    {"N_CYC", "Cycle Engine Speed", "RPM", 2, 0.0f, 8000.0f, 0},
};

}  // namespace

// Number 31 gives the N_CYC row and 32 gives null; a negative value passed by a caller converts to
// a large unsigned one and gives null too. The row has static storage: it stays valid until the
// program ends and is not the caller's to free.
const EngineParameterDefinition* Get_Engine_Parameter(uint32_t number) {
  return number < kEngineParameterCount ? &kEngineParameters[number] : nullptr;
}
