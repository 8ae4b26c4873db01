#pragma once
// The device and channel choices of the set-up dialogs (the channel editor's pages, the alarm
// set-up): dialogs/shared/device_choices.h's lists put into a widget library choice. No client data
// is stored: an item stands for its device only by its label.
//
// GUI thread. The caller keeps the device list from changing meanwhile (see
// dialogs/shared/device_choices.h). Nothing is reported: a missing device or name yields null or an
// empty or unselected choice, and the caller's validation says what is missing.
#include <cstdint>

#include "daq/daq_structure.h"

class wxItemContainer;

// Fills `choice` with the devices of the configuration that offer at least one of the wanted
// capabilities and selects the device with `serial` (the last one when several have it); that
// device, or null when none is selected. With no DAQStructure, no choice or no capability
// wanted the choice is left untouched and the result is null.
DAQDeviceInfo* FillDeviceChoiceFiltered(DAQStructure* daq, bool want_pfi, bool want_ai, bool want_digital_lines,
                                        uint32_t serial, wxItemContainer* choice);

// The device whose label the choice shows (the last one with that label); null when nothing
// is selected, or with no DAQStructure or choice. Changes nothing.
DAQDeviceInfo* FillDeviceChoice(DAQStructure* daq, wxItemContainer* choice);

// Fills `choice` with the names of the list's entries whose attribute is 0 and selects the one
// named `stored`; none is selected when no entry has that name, and an empty stored name sets
// no selection. Nothing for a null choice.
void FillDeviceChannelChoice(const DAQChannelInfo* head, const char* stored, wxItemContainer* choice);
