#pragma once
// The main window's list of open data sources: numbering, the lookup of the n-th source the
// user's commands name, and unlinking and freeing a source with what it owns.
//
// The list is singly linked from a head that the main window holds; it owns its nodes, and
// each node owns its data file and analysis set. The acquisition's own source is a member
// like any other (the DAQStructure also points to it, without owning it), but the user's
// commands on "data source n" never count it. GUI thread only: no worker reaches the list.
#include <cstdint>

struct DataSource;

// Sets the index of `first` and of every node after it to 0, 1, 2, ... in list order, the
// acquisition's own source included. Nothing for a null node.
void RenumberDataSources(DataSource* first);

namespace kordal::project {

// The n-th node of the list at `head`, counting only nodes other than `acquisition` (which
// may be null) and those that carry the acquisition flag, which belong to the acquisition;
// null for a negative n or one not below that count.
DataSource* FindDataSource(DataSource* head, const DataSource* acquisition, int32_t n);

// Frees the source's analysis set and data file (each released first); both pointers become
// null and the node stays as it is. Nothing for null.
void ReleaseDataSourceData(DataSource* source);

// Frees the source's analysis set and data file (ReleaseDataSourceData) and the node itself.
// The caller has unlinked it. Nothing for null.
void FreeDataSource(DataSource* source);

// Links `source` in at the end of the list at `*head`, without renumbering. Nothing for null.
void AppendDataSource(DataSource** head, DataSource* source);

// Unlinks `source` from the list at `*head`, frees it and renumbers the list. False, with
// nothing freed, when the source is null or not in the list.
bool DeleteDataSource(DataSource** head, DataSource* source);

}  // namespace kordal::project
