/*
 * Exercises three operations on a configuration record: the deep copy, the swap and the release of
 * its lists. The tests fill the fixture's record with Populate, act on it together with a second
 * record, and then compare values and pointers. The record has two halves throughout: the stored
 * configuration, which these calls copy, exchange or free, and run-time state such as the device
 * list, which they leave where it is. Pointer comparisons carry the ownership rule: a copy has
 * allocations of its own, while a swap hands over the existing ones.
 */
#include "daq/config_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "daq_fixture.h"

namespace {

using daq_test::DaqTest;

// Adds a second record as destination or swap partner. The unique_ptr deletes just the structure,
// so the lists hanging from it have to be freed with FreeDAQConfig first, and that happens before
// the base class tears down its own record.
class ConfigCopyTest : public DaqTest {
 protected:
  void TearDown() override {
    FreeDAQConfig(other_.get());
    DaqTest::TearDown();
  }
  std::unique_ptr<DAQStructure> other_ = std::make_unique<DAQStructure>();
};

TEST_F(ConfigCopyTest, ACopyOwnsEveryListAndArrayOfItsOwn) {
  daq_test::Populate(daq());
  daq().cycles = 321;
  // A string this long lives on the heap, so a bytewise copy of the record would leave two strings
  // owning one buffer.
  daq().can_output.name = "a selection name longer than the small-string buffer of std::string";
  std::strcpy(daq().daq_channels->name, "CYLPR1");
  daq().alarms->can_message.signals->start_bit = 17;
  daq().backup_devices->ai_channels->attribute = 5;
  kordal::daq::CopyDAQConfig(&daq(), other_.get());

  DAQStructure& copy = *other_;
  EXPECT_EQ(copy.cycles, 321u);
  EXPECT_EQ(copy.can_output.name, daq().can_output.name);
  // Pairs of the source's pointer and the copy's pointer for the same list or array. Nested
  // allocations such as a message's signals have their own rows, because a copy that duplicates
  // just the outer node would still share them. A new owning pointer in the record needs a row
  // here.
  const void* owned[][2] = {
      {daq().daq_channels, copy.daq_channels},
      {daq().daq_channels->abscissa.samples, copy.daq_channels->abscissa.samples},
      {daq().vision_channels, copy.vision_channels},
      {daq().ls_input_channels, copy.ls_input_channels},
      {daq().ls_output_channels, copy.ls_output_channels},
      {daq().can_input_channels, copy.can_input_channels},
      {daq().can_input_channels->message.signals, copy.can_input_channels->message.signals},
      {daq().backup_devices, copy.backup_devices},
      {daq().backup_devices->ai_channels, copy.backup_devices->ai_channels},
      {daq().backup_devices->timebases, copy.backup_devices->timebases},
      {daq().alarms, copy.alarms},
      {daq().alarms->can_message.signals, copy.alarms->can_message.signals},
      {daq().triggers, copy.triggers},
      {daq().can_output_messages, copy.can_output_messages},
      {daq().can_output_messages->signals, copy.can_output_messages->signals},
      {daq().remote_channels, copy.remote_channels},
      {daq().ls_log_channels, copy.ls_log_channels},
      {daq().standard_channels, copy.standard_channels},
      {daq().analysis_selection, copy.analysis_selection},
      {daq().engine.custom_volume.angle, copy.engine.custom_volume.angle},
  };
  for (const auto& pair : owned) {
    // A null in the copy would also differ from the source, so it is ruled out before the
    // comparison.
    ASSERT_NE(pair[1], nullptr);
    EXPECT_NE(pair[0], pair[1]);
  }
  EXPECT_STREQ(copy.daq_channels->name, "CYLPR1");
  // The list ends after its second node, and pointers that are null in the source stay null in the
  // copy.
  EXPECT_EQ(copy.daq_channels->next->next, nullptr);
  EXPECT_EQ(copy.daq_channels->reference_template, nullptr);
  EXPECT_EQ(copy.daq_channels->acquisition_filter.taps, nullptr);
  EXPECT_EQ(copy.alarms->can_message.signals->start_bit, 17u);
  EXPECT_EQ(copy.alarms->message, daq().alarms->message);
  EXPECT_EQ(copy.backup_devices->ai_channels->attribute, 5u);
  EXPECT_EQ(copy.backup_devices->next, nullptr);
  EXPECT_EQ(copy.analysis_selection_count, 5u);
  EXPECT_EQ(copy.engine.custom_volume.number_of_points, 3u);
  // The run-time half is not copied.
  EXPECT_EQ(copy.devices, nullptr);
  EXPECT_EQ(copy.capture_source, nullptr);
  EXPECT_EQ(copy.slot_count, 0u);

  // Each record releases its own memory.
  FreeDAQConfig(&daq());
  // The source's lists have been released by now. Had the copy shared a node with them, these
  // reads would touch freed memory.
  EXPECT_STREQ(copy.daq_channels->name, "CYLPR1");
  EXPECT_EQ(copy.can_output_messages->signals->next->multiplex_value, -1);
}

TEST_F(ConfigCopyTest, CopyingOverAConfigurationReleasesWhatItHeld) {
  daq_test::Populate(daq());
  daq_test::Populate(*other_);
  // Devices belong to the run-time half and are released by their own call before Populate builds
  // the record again.
  FreeDeviceList(&other_->devices);
  FreeDAQConfig(other_.get());
  daq_test::Populate(*other_);
  kordal::daq::CopyDAQConfig(&daq(), other_.get());
  // The destination now holds the result of the previous copy, which has to be released before it
  // is overwritten.
  kordal::daq::CopyDAQConfig(&daq(), other_.get());
  EXPECT_NE(other_->daq_channels, daq().daq_channels);
  EXPECT_EQ(other_->daq_channels->next->next, nullptr);
  // Copying a record onto itself must not release the lists it is about to read, and a null source
  // leaves the destination as it was. The check below covers both.
  kordal::daq::CopyDAQConfig(&daq(), &daq());
  kordal::daq::CopyDAQConfig(nullptr, &daq());
  EXPECT_NE(daq().daq_channels, nullptr);
}

TEST_F(ConfigCopyTest, ASwapExchangesTheStoredHalvesOnly) {
  daq_test::Populate(daq());
  daq().cycles = 11;
  daq().ls_log_file = "a.csv";
  other_->cycles = 22;
  other_->ls_log_file = "b.csv";
  // Kept from before the swap to show that the very same nodes change owner, with nothing
  // reallocated, while the device list stays with its record.
  const DAQChannel* channels = daq().daq_channels;
  const DAQDeviceInfo* devices = daq().devices;
  kordal::daq::SwapDAQConfig(&daq(), other_.get());
  EXPECT_EQ(daq().cycles, 22u);
  EXPECT_EQ(other_->cycles, 11u);
  EXPECT_EQ(daq().ls_log_file, "b.csv");
  EXPECT_EQ(other_->ls_log_file, "a.csv");
  EXPECT_EQ(daq().daq_channels, nullptr);
  EXPECT_EQ(other_->daq_channels, channels);
  EXPECT_EQ(daq().devices, devices);
  EXPECT_EQ(other_->devices, nullptr);
  // The locks were let go.
  EXPECT_TRUE(daq_test::OtherThreadGets(daq().config_mutex));
  // Another thread has to ask for the mutex, since an attempt by the thread that may still hold it
  // proves nothing.
  EXPECT_TRUE(daq_test::OtherThreadGets(other_->device_mutex));
}

TEST_F(ConfigCopyTest, ReleasingTheListsKeepsTheSettings) {
  daq_test::Populate(daq());
  daq().cycles = 77;
  kordal::daq::ReleaseDAQConfigLists(&daq());
  EXPECT_EQ(daq().cycles, 77u);
  EXPECT_EQ(daq().daq_channels, nullptr);
  EXPECT_EQ(daq().alarms, nullptr);
  EXPECT_EQ(daq().standard_channels, nullptr);
  EXPECT_EQ(daq().engine.custom_volume.angle, nullptr);
  EXPECT_NE(daq().devices, nullptr);  // run time
  kordal::daq::ReleaseDAQConfigLists(nullptr);
}

}  // namespace
