#pragma once
// Copies and exchanges of the stored half of a DAQStructure (DAQPersistent): every setting
// with deep copies of the lists and arrays it owns. A load fills a scratch record and
// exchanges it with the live one only when the whole file was read; dialogs edit copies.
//
// Run-time parts of the copied nodes (scan positions, reference templates, acquisition
// filters, resolved sources, the low-speed threads' wait objects) start empty in the copy.
// A failed allocation is fatal, as every allocation of the configuration is (daq/records.h).
struct DAQStructure;

namespace kordal::daq {

// Makes `to`'s stored half a deep copy of `from`'s, releasing what `to` held before. The
// alarm list is read under `from`'s `config_mutex`. Nothing when either is null or both
// are the same record.
void CopyDAQConfig(DAQStructure* from, DAQStructure* to);

// Exchanges the stored halves of two records, lists and arrays included, holding each
// record's `device_mutex` and then its `config_mutex`. Run-time members stay where they
// are. Nothing when either is null or both are the same record.
void SwapDAQConfig(DAQStructure* a, DAQStructure* b);

// Releases every list and array of the stored half and empties each pointer; the scalars
// stay. The alarm list is released under `config_mutex`. Nothing for a null record.
void ReleaseDAQConfigLists(DAQStructure* daq);

}  // namespace kordal::daq
