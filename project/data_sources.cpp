/*
 * Keeps a singly linked list of data sources through its raw next pointers: finding, appending and
 * deleting walk it from the head, and deletion frees a node's data before the node and then
 * renumbers what is left.
 */
#include "project/data_sources.h"

#include <cstdlib>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"

void RenumberDataSources(DataSource* first) {
  int32_t index = 0;
  for (DataSource* s = first; s; s = s->next) s->index = index++;
}

namespace kordal::project {

DataSource* FindDataSource(DataSource* head, const DataSource* acquisition, int32_t n) {
  if (n < 0) return nullptr;
  for (DataSource* s = head; s; s = s->next) {
    // Skipped nodes leave n as it is: in a list A, acquisition, B, n = 1 falls to 0 at A and then
    // matches B.
    if (s == acquisition || s->acquisition) continue;
    if (n-- == 0) return s;
  }
  return nullptr;
}

void ReleaseDataSourceData(DataSource* source) {
  if (!source) return;
  if (source->analysis) {
    Release_AnalysisCollection(source->analysis);
    std::free(source->analysis);
    source->analysis = nullptr;
  }
  if (source->file) {
    Release_FileData(source->file);
    Free_Buffer(&source->file);
  }
}

void FreeDataSource(DataSource* source) {
  ReleaseDataSourceData(source);
  delete source;
}

void AppendDataSource(DataSource** head, DataSource* source) {
  if (!head || !source) return;
  DataSource** tail = head;
  while (*tail) tail = &(*tail)->next;
  *tail = source;
}

bool DeleteDataSource(DataSource** head, DataSource* source) {
  if (!head || !source) return false;
  // link is the address of the pointer that leads to the node, so the head is unlinked like any
  // other node.
  for (DataSource** link = head; *link; link = &(*link)->next) {
    if (*link != source) continue;
    *link = source->next;
    FreeDataSource(source);
    RenumberDataSources(*head);
    return true;
  }
  return false;
}

}  // namespace kordal::project
