/*
 * Keeps the logging behind NewRecord's failure path out of the header.
 */
#include "daq/records.h"

#include "util/log.h"

namespace kordal::daq {

void ReportNoMemory() { logmessage(LOG_FATAL, "Memory could not be allocated\n"); }

}  // namespace kordal::daq
