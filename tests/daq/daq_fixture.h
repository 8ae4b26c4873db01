/*
 * Builds acquisition records by hand, gives each test a fresh one and checks that a release has
 * emptied it. The small builders append zero-initialised or default records to lists through the
 * address of the list's head, and Populate combines them until the record owns something in each
 * place that a release has to visit. A test usually fills daq(), runs the code under test and then
 * calls ExpectReleased; TearDown frees whatever is left. Ownership passes to the record as soon as
 * a node or array is attached to it, so tests do not free the pieces themselves.
 */
#pragma once
// Shared set-up of the acquisition configuration tests: a DAQStructure with the analysis
// registry filled and reports captured, a record filled with one of everything it owns,
// and probes for the locks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_types.h"
#include "tests/support/registry_fixture.h"
#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "diagram/data_source.h"

namespace daq_test {

// A live data source for the reset, which only checks that one exists.
inline DataSource* FakeSource() {
  // One instance serves the whole test program and is never handed over: callers must not delete
  // it, and changes to it would be seen by later tests.
  static DataSource source;
  return &source;
}

// Whether another thread gets the mutex now (it lets go again at once).
inline bool OtherThreadGets(std::recursive_mutex& mutex) {
  // The question has to come from another thread, because a recursive mutex lets the thread that
  // holds it lock it again; launch::async guarantees that thread. get() waits for the answer, so
  // the captured reference stays valid.
  return std::async(std::launch::async,
                    [&mutex] {
                      // try_lock answers false for a held mutex, where lock would block and get()
                      // would wait with it. The unlock below has to happen on this same thread.
                      if (!mutex.try_lock()) return false;
                      mutex.unlock();
                      return true;
                    })
      .get();
}

// Returns the node after it has joined the list, so callers fill it in place; the list owns it and
// the pointer must not be freed separately.
template <class T>
T* Append(T** head) {
  T* node = kordal::daq::NewRecord<T>();
  kordal::daq::AppendRecord(head, node);
  return node;
}

// Makes a list in the order of the names, with the same attribute on each entry. No names give a
// null list, and a name too long for the array is cut off but still terminated.
inline DAQChannelInfo* Entries(std::initializer_list<const char*> names, uint32_t attribute = 0) {
  DAQChannelInfo* head = nullptr;
  for (const char* name : names) {
    DAQChannelInfo* entry = Append(&head);
    std::snprintf(entry->name, sizeof entry->name, "%s", name);
    entry->attribute = attribute;
  }
  return head;
}

// Gives the device five lists of its own, none of them empty, so that releasing a device without
// one of its lists leaves memory behind.
inline DAQDeviceInfo* AddDevice(DAQDeviceInfo** list, const char* name, uint32_t serial) {
  DAQDeviceInfo* device = Append(list);
  device->vendor = DEVICE_NIDAQMX;
  std::snprintf(device->name, sizeof device->name, "%s", name);
  device->serial_number = serial;
  device->ai_channels = Entries({"Dev1/ai0", "Dev1/ai1"}, 1 | 4);
  device->counters = Entries({"Dev1/ctr0"});
  device->pfi_lines = Entries({"/Dev1/PFI0"});
  device->timebases = Entries({"/Dev1/80MHzTimebase"}, 80000);
  device->trigger_sources = Entries({"/Dev1/port0/line0", "/Dev1/ai0"});
  return device;
}

// With signals at 0 the loop adds nothing, which gives a message whose own list is empty. Each
// signal's multiplex value is set to -1 explicitly instead of being left at its initial value.
inline CANOutputMessage* AddMessage(CANOutputMessage** list, uint32_t identifier, int signals) {
  CANOutputMessage* message = Append(list);
  message->identifier = identifier;
  for (int i = 0; i < signals; ++i) Append(&message->signals)->multiplex_value = -1;
  return message;
}

// A capture source as the capture command makes one: a data file with a channel holding
// data, and an analysis collection with one configuration.
inline DataSource* NewCaptureSource() {
  // The source holds a C++ string and so needs new, which runs constructors; the plain structures
  // below come zeroed from calloc.
  auto* source = new DataSource;
  // A text this long is kept on the heap, so a source released without its destructor would leave
  // a block that a leak checker can report.
  source->file_name = "a capture file name longer than the small-string buffer of std::string";
  source->file = Create_FileData();
  source->file->channels = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  source->file->number_of_channels = 1;
  Initialise_Channel(source->file->channels);
  // The samples are attached after Initialise_Channel, so that nothing the initialisation sets can
  // overwrite the pointer.
  source->file->channels[0].data = static_cast<float*>(std::calloc(64, sizeof(float)));
  source->analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  source->analysis->configs = static_cast<AnalysisConfig*>(std::calloc(1, sizeof(AnalysisConfig)));
  source->analysis->number_of_configs = 1;
  // The innermost of three nested blocks: collection, configurations, and this array. They have to
  // be released from the inside outwards, as each pointer is stored in the block around it.
  source->analysis->configs[0].requested = static_cast<uint8_t*>(std::calloc(8, 1));
  return source;
}

// Fills every list, array and owned object of the record, each with something that owns
// memory of its own where the record allows it.
inline void Populate(DAQStructure& daq) {
  // Two nodes in a list show that a release follows the links beyond the head.
  AddDevice(&daq.devices, "Dev1", 11);
  AddDevice(&daq.devices, "cDAQ1Mod1", 12);
  AddDevice(&daq.backup_devices, "Dev9", 19);
  AddMessage(&daq.can_output_messages, 0x100, 2);
  // A message without signals covers the empty inner list next to the filled one above.
  AddMessage(&daq.can_output_messages, 0x200, 0);
  Append(&daq.can_hardware)->name = "Simulated CAN channel with a name too long for the small-string buffer";
  Append(&daq.vision_channels);
  Append(&daq.ls_log_channels)->name = "a log channel name longer than the small-string buffer of std::string";
  Append(&daq.remote_channels)->description = "a remote channel description longer than the small-string buffer";

  // An ASSERT in a helper leaves only the helper: the calling test goes on with a partly filled
  // record unless it checks for a fatal failure itself.
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq, 3));

  for (int i = 0; i < 2; ++i) {
    DAQChannel* channel = kordal::daq::NewRecord<DAQChannel>();
    ASSERT_TRUE(InitialiseDAQChannel(&daq, channel));
    // The block count matches the three arrays below, which have one element each.
    channel->abscissa.number_of_blocks = 1;
    channel->abscissa.samples = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    channel->abscissa.start = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    channel->abscissa.resolution = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
    channel->reference_template = static_cast<uint32_t*>(std::calloc(16, sizeof(uint32_t)));
    ASSERT_TRUE(Design_Filter(64, FILTER_FIR_LOW_PASS, 10000.0f, 1, 1000.0f, 0.0f, &channel->acquisition_filter));
    kordal::daq::AppendRecord(&daq.daq_channels, channel);
  }
  CANInputChannel* can_input = Append(&daq.can_input_channels);
  // The message is a member of the channel, not a node of its own, so its signals are reached only
  // through the channel; the alarm's CAN message below is built the same way.
  Append(&can_input->message.signals);
  Append(&daq.ls_input_channels);
  Append(&daq.ls_output_channels);

  daq.virtual_engine.file = Create_FileData();
  daq.capture_source = NewCaptureSource();

  AlarmDefinition* alarm = Append(&daq.alarms);
  alarm->message = "an alarm message longer than the small-string buffer of a std::string";
  Append(&alarm->can_message.signals);
  // The second alarm is left as created, so a release also meets one with no text and no signals.
  Append(&daq.alarms);
  Append(&daq.triggers);
  Append(&daq.triggers);

  // The record may already own these arrays and the engine's data, and overwriting the pointers
  // would lose them. Freeing a null pointer does nothing, so an empty record is fine here too.
  std::free(daq.standard_channels);
  std::free(daq.analysis_selection);
  Release_EngineData(&daq.engine);
  daq.standard_channels = static_cast<uint8_t*>(std::calloc(kStandardChannelCount, 1));
  daq.analysis_selection = static_cast<uint8_t*>(std::calloc(5, 1));
  // The count has to follow the array's size of 5, just as number_of_points below has to match
  // both volume arrays.
  daq.analysis_selection_count = 5;
  daq.engine.custom_volume.number_of_points = 3;
  daq.engine.custom_volume.angle = static_cast<float*>(std::calloc(3, sizeof(float)));
  daq.engine.custom_volume.volume = static_cast<float*>(std::calloc(3, sizeof(float)));
}

// Every list, array and owned pointer of the record is empty.
inline void ExpectReleased(const DAQStructure& daq) {
  // EXPECT is used throughout instead of ASSERT, so one run reports each member that is still set.
  EXPECT_EQ(daq.devices, nullptr);
  EXPECT_EQ(daq.backup_devices, nullptr);
  EXPECT_EQ(daq.can_output_messages, nullptr);
  EXPECT_EQ(daq.can_hardware, nullptr);
  EXPECT_EQ(daq.vision_channels, nullptr);
  EXPECT_EQ(daq.ls_log_channels, nullptr);
  EXPECT_EQ(daq.remote_channels, nullptr);
  EXPECT_EQ(daq.acquired_counts, nullptr);
  EXPECT_EQ(daq.analysed_counts, nullptr);
  EXPECT_EQ(daq.slot_cycle_times, nullptr);
  EXPECT_EQ(daq.record_counts, nullptr);
  EXPECT_EQ(daq.slot_states, nullptr);
  EXPECT_EQ(daq.slot_times, nullptr);
  EXPECT_EQ(daq.slot_max_times, nullptr);
  EXPECT_EQ(daq.slot_loads, nullptr);
  EXPECT_EQ(daq.daq_channels, nullptr);
  EXPECT_EQ(daq.can_input_channels, nullptr);
  EXPECT_EQ(daq.ls_input_channels, nullptr);
  EXPECT_EQ(daq.ls_output_channels, nullptr);
  EXPECT_EQ(daq.virtual_engine.file, nullptr);
  EXPECT_EQ(daq.capture_source, nullptr);
  // The objects have different pointer types; casting them to void* lets one list and one loop
  // take them all.
  for (auto* object : {static_cast<void*>(daq.stats_condition), static_cast<void*>(daq.stats_mutex),
                       static_cast<void*>(daq.can_condition), static_cast<void*>(daq.can_mutex),
                       static_cast<void*>(daq.vision_condition), static_cast<void*>(daq.vision_mutex),
                       static_cast<void*>(daq.ls_condition), static_cast<void*>(daq.ls_mutex),
                       static_cast<void*>(daq.recording_condition), static_cast<void*>(daq.recording_mutex)})
    EXPECT_EQ(object, nullptr);
  EXPECT_EQ(daq.slot_mutexes, nullptr);
  EXPECT_EQ(daq.slot_conditions, nullptr);
  // The counts are checked with the pointers, because a count left above zero would send a later
  // loop into arrays that are gone.
  EXPECT_EQ(daq.slot_count, 0u);
  EXPECT_EQ(daq.alarms, nullptr);
  EXPECT_EQ(daq.triggers, nullptr);
  EXPECT_EQ(daq.standard_channels, nullptr);
  EXPECT_EQ(daq.analysis_selection, nullptr);
  EXPECT_EQ(daq.analysis_selection_count, 0u);
  EXPECT_EQ(daq.engine.custom_volume.angle, nullptr);
  EXPECT_EQ(daq.engine.custom_volume.volume, nullptr);
}

// A record with the built-in analysis types registered and reports captured; fatal
// reports throw instead of ending the process. The record is released at the end.
class DaqTest : public RegistryTest {
 protected:
  void SetUp() override {
    // The base class goes first, so that the types are registered into the state it has prepared;
    // TearDown runs the other way round.
    RegistryTest::SetUp();
    Initialise_Analysis_Types();
  }
  void TearDown() override {
    // FreeDAQConfig releases the contents and reset() deletes the structure. Both come before the
    // base class's TearDown, while the registry and the report capture are still in place.
    FreeDAQConfig(daq_.get());
    daq_.reset();
    RegistryTest::TearDown();
  }

  DAQStructure& daq() { return *daq_; }

  // GoogleTest constructs a new fixture object for each test, so no record is shared between
  // tests. It exists before SetUp runs and is gone after TearDown, when daq() may no longer be
  // called.
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
};

}  // namespace daq_test
