/*
 * Reads a source's cycle count; a null or closed source has none.
 */
#include "diagram/data_source.h"

#include "analysis/filedata.h"

uint32_t SourceCycles(const DataSource* source) {
  return source != nullptr && source->file != nullptr ? source->file->number_of_cycles : 0;
}
