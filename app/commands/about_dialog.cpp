/*
 * Builds a modal box from program details and puts an optional crash test behind its OK button.
 * The constructor creates and lays out the controls, then fills the text control from the
 * DAQStructure it was given. A click on OK fetches the merged crash-test actions, runs them
 * through RunCrashTest and then ends the modal run, while closing the window ends the run without
 * touching the test. The replaceable actions are the state shared between boxes, kept behind a
 * mutex.
 */
#include "app/commands/about_dialog.h"

#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <mutex>

#include "app/commands/about_information.h"
#include "util/gui/program_icon.h"
#include "util/gui/messages.h"
#include "util/gui/window_helpers.h"

namespace kordal::app {

namespace {

// Guards installed_actions, whose functions start out empty; an empty one means the default
// applies.
std::mutex actions_mutex;
CrashTestActions installed_actions;

}  // namespace

[[noreturn]] void WriteThroughNullPointer() {
  // Read through a volatile so that the compiler cannot see the null and drop the write.
  char* volatile target = nullptr;
  *target = 0;
  // Keeps the noreturn promise even where a write to address zero does not fault.
  __builtin_trap();
}

wxString CrashTestWarning() {
  return _(
      "WARNING: We are about to crash KordalRT!\n\nIn order to test the crash reporting an unrecoverable error will be "
      "generated.  Any unsaved data will be lost!");
}

CrashTestActions DefaultCrashTestActions() {
  CrashTestActions actions;
  actions.modifiers_down = [] {
    return wxGetKeyState(WXK_CONTROL) && wxGetKeyState(WXK_SHIFT) && wxGetKeyState(WXK_ALT);
  };
  actions.ask = [](const wxString& text) {
    return ShowMessageBox(text, "KordalRT", wxOK | wxCANCEL | wxICON_EXCLAMATION, nullptr);
  };
  actions.crash = [] { WriteThroughNullPointer(); };
  return actions;
}

// Replaces the whole set, not single functions: passing a default-constructed CrashTestActions
// brings all three defaults back.
void SetCrashTestActions(CrashTestActions actions) {
  std::lock_guard lock(actions_mutex);
  installed_actions = std::move(actions);
}

// Merges function by function: with only ask installed, the keyboard check and the crash stay the
// defaults. The result is a copy, so the mutex is free again before the caller opens a box or
// crashes.
CrashTestActions GetCrashTestActions() {
  CrashTestActions actions = DefaultCrashTestActions();
  std::lock_guard lock(actions_mutex);
  if (installed_actions.modifiers_down) actions.modifiers_down = installed_actions.modifiers_down;
  if (installed_actions.ask) actions.ask = installed_actions.ask;
  if (installed_actions.crash) actions.crash = installed_actions.crash;
  return actions;
}

// The order matters: without the three keys the question is never asked, and without wxOK nothing
// crashes. A missing modifiers_down or ask counts as a refusal, whereas a missing crash still
// gives true.
bool RunCrashTest(const CrashTestActions& actions) {
  if (!actions.modifiers_down || !actions.modifiers_down()) return false;
  if (!actions.ask || actions.ask(CrashTestWarning()) != wxOK) return false;
  if (actions.crash) actions.crash();
  return true;
}

}  // namespace kordal::app

wxBEGIN_EVENT_TABLE(about, wxDialog) EVT_CLOSE(about::OnClose) EVT_BUTTON(wxID_CANCEL, about::OnOK) wxEND_EVENT_TABLE()

    about::about(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("About KordalRT"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT),
      daq_(daq) {
  CreateControls();
  // Needs information_, which CreateControls makes.
  BuildInformationText();
  // Appending leaves the insertion point at the end; this returns it to the first line.
  information_->SetInsertionPoint(0);
}

about::~about() = default;

void about::CreateControls() {
  using namespace kordal::app;
  SetTitle(_("About KordalRT"));
  SetIcons(kordal::gui::ProgramIcons());
  SetWindowSizeFromDisplay(this, 0.5, 0.5, 600, 290);

  information_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(425, 135),
                                wxTE_MULTILINE | wxTE_RICH2 | wxTE_AUTO_URL);
  // Blocks typing only; AppendText still works afterwards.
  information_->SetEditable(false);

  const ProgramVersion version = CurrentProgramVersion();
  notice_ = new wxStaticText(this, kAboutNoticeId, AboutNotice(version));
  tag_line_ = new wxStaticText(this, kAboutTagLineId, AboutTagLine());
  heading_ = new wxStaticText(this, kAboutHeadingId, AboutHeading(version));
  // Arial where the system has it, else the system's sans font of the Swiss family.
  const wxString face = wxFontEnumerator::IsValidFacename("Arial") ? wxString("Arial") : wxString();
  heading_->SetFont(wxFont(24, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, face));

  icon_ = new wxStaticBitmap(this, kAboutIconId, kordal::gui::ProgramIconBitmap(48));

  // The OK button bears the cancel identifier so that Escape reaches OnOK too.
  ok_ = new wxButton(this, wxID_CANCEL, _("OK"));
  ok_->SetDefault();

  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(heading_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);
  texts->AddSpacer(5);
  texts->Add(tag_line_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);
  texts->AddSpacer(5);
  texts->Add(notice_, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(icon_, 1, wxALIGN_CENTER_VERTICAL, 0);
  top->Add(texts, 0, 0, 0);
  // The icon's slot and this spacer share the spare width equally, which centres the texts: in a
  // row 600 wide with texts taking 300, each gets 150.
  top->AddStretchSpacer(1);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  buttons->Add(ok_, 0, wxEXPAND | wxTOP, 5);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(information_, 1, wxEXPAND, 0);
  bottom->Add(buttons, 0, wxALIGN_BOTTOM | wxLEFT, 10);

  auto* dialog = new wxBoxSizer(wxVERTICAL);
  dialog->Add(top, 0, wxEXPAND | wxALL, 10);
  // Proportion 1 gives this row all the height the top row leaves, so resizing grows the
  // information text.
  dialog->Add(bottom, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  // Not fitted: the box keeps its size from the display and the text takes what is left.
  SetSizer(dialog, true);
  // The window got its size before it had a sizer, so the controls are placed explicitly here.
  Layout();

  SetFocus();
  PlaceCentred(this, wxBOTH | wxCENTRE_ON_SCREEN);
}

void about::BuildInformationText() {
  information_->AppendText(kordal::app::AboutInformationText(kordal::app::CurrentAboutInputs(daq_)));
}

void about::OnClose(wxCloseEvent&) {
  // The box stays its opener's, which destroys it once the modal run has ended.
  if (IsModal())
    EndModal(0);
  else
    Hide();
}

void about::OnOK(wxCommandEvent&) {
  // Runs while the box is still open. The answer is ignored, so a declined test, or a replaced
  // crash that returns, closes the box like a plain click.
  kordal::app::RunCrashTest(kordal::app::GetCrashTestActions());
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
}
