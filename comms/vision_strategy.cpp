// The VISION strategy-file builder (see comms/vision_thread.h).
#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/intl.h>
#include <wx/utils.h>

#include <filesystem>
#include <memory>

#include "comms/vision_thread.h"
#include "comms/xcp_a2l.h"
#include "daq/log_entry.h"
#include "platform/automation/automation.h"
#include "util/gui/messages.h"

namespace kordal::comms {

using kordal::automation::Arguments;
using kordal::automation::ObjectPtr;
using kordal::automation::Result;
using kordal::daq::LogEntry;

namespace {

using Box = std::function<void(const std::string&)>;

void ShowFailure(const std::string& text) { ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | wxICON_ERROR); }

std::string Translated(const char* text) { return wxGetTranslation(text).utf8_string(); }

// A call VISION refused or answered false; an empty answer is a method without a result.
bool Refused(const Result& result) {
  if (!result) return true;
  const bool* flag = std::get_if<bool>(&*result);
  return flag && !*flag;
}

// The fourteen import settings, in VISION's order.
Arguments ImportProperties() {
  Arguments arguments{std::string()};
  for (int64_t value : {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1}) arguments.emplace_back(value);
  arguments.emplace_back(std::string("#"));
  return arguments;
}

// The busy cursor and window while VISION works; neither without a user.
class BusyWhileInvoking {
 public:
  BusyWhileInvoking() {
    if (kordal::gui::IsHeadless() || !wxTheApp) return;
    cursor_ = std::make_unique<wxBusyCursor>();
    info_ = std::make_unique<wxBusyInfo>(wxBusyInfoFlags()
                                             .Title(_("<b>Invoking VISION Interface</b>"))
                                             .Text(_("Please wait..."))
                                             .Foreground(*wxWHITE)
                                             .Background(*wxBLACK));
  }

 private:
  std::unique_ptr<wxBusyCursor> cursor_;
  std::unique_ptr<wxBusyInfo> info_;
};

// One step of the import: false, with its log text and the box, when VISION refused it.
bool Step(const Result& result, const char* failure, const Box& box) {
  if (!Refused(result)) return true;
  LogEntry("%s", failure);
  box(Translated("Failed to generate VST file"));
  return false;
}

}  // namespace

void CreateVSTFile(DAQStructure* daq, const std::string& path) { CreateVSTFile(daq, path, ShowFailure); }

void CreateVSTFile(DAQStructure* daq, const std::string& path, const Box& box) {
  BusyWhileInvoking busy;
  LogEntry("Attempting to initiate VISION strategy interface");
  const ObjectPtr strategy = kordal::automation::GetInstance("Vision.StrategyFileInterface", true);
  if (!strategy) {
    LogEntry("Could not create VISION strategy interface");
    box(Translated("Could not create VISION strategy interface"));
    return;
  }
  const std::string a2l = std::filesystem::path(path).replace_extension(".a2l").string();
  if (!daq || !WriteA2LFile(daq, &daq->xcp, a2l)) {
    LogEntry("Could not create a2l file");
    box(Translated("Failed to create a2l file for VST generation"));
    return;
  }
  if (!Step(strategy->CallMethod("SetASAP2ImportProperties2", ImportProperties()), "Could not set import properties", box))
    return;
  if (!Step(strategy->CallMethod("Import", {a2l}), "Could not import A2L file", box)) return;
  if (!Step(strategy->CallMethod("SaveAs", {path}), "Could not save VST file", box)) return;
  LogEntry("VST file generated successfully");
}

}  // namespace kordal::comms
