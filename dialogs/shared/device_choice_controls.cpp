#include "dialogs/shared/device_choice_controls.h"

#include <wx/ctrlsub.h>

#include <string>
#include <vector>

#include "dialogs/shared/device_choices.h"

namespace {

void Refill(wxItemContainer* choice, const std::vector<std::string>& texts, int selection) {
  choice->Clear();
  for (const std::string& text : texts) choice->Append(wxString::FromUTF8(text));
  if (selection >= 0) choice->SetSelection(selection);
}

}  // namespace

DAQDeviceInfo* FillDeviceChoiceFiltered(DAQStructure* daq, bool want_pfi, bool want_ai, bool want_digital_lines,
                                        uint32_t serial, wxItemContainer* choice) {
  if (daq == nullptr || choice == nullptr) return nullptr;
  const auto list = kordal::dialogs::ListDevices(daq->devices, {want_pfi, want_ai, want_digital_lines}, serial);
  if (!list) return nullptr;
  Refill(choice, list->labels, list->selection);
  return list->device;
}

DAQDeviceInfo* FillDeviceChoice(DAQStructure* daq, wxItemContainer* choice) {
  if (daq == nullptr || choice == nullptr) return nullptr;
  const int selection = choice->GetSelection();
  if (selection == wxNOT_FOUND) return nullptr;
  return kordal::dialogs::FindDeviceByLabel(daq->devices, choice->GetString(selection).utf8_string());
}

void FillDeviceChannelChoice(const DAQChannelInfo* head, const char* stored, wxItemContainer* choice) {
  if (choice == nullptr) return;
  const kordal::dialogs::ChannelChoiceList list = kordal::dialogs::ListDeviceChannels(head, stored);
  Refill(choice, list.names, list.selection);
}
