#pragma once
// The "Edit Abscissa" dialog: a crank-angle abscissa as up to three measurement ranges, each a
// From and a To angle and a resolution the acquisition clock can deliver, over
// dialogs/configure_daq/abscissa_model.h. Editable, OK rewrites the abscissa's blocks; read-only, the nine
// controls are disabled, there is no Cancel and OK changes nothing.
//
// OK reads every row's angles in the user's locale: an angle it cannot read or that lies off
// the cycle, a From without its To (or the other way round) and a range without a resolution
// are refused with a box naming the field and the text, the dialog staying open on the field
// and the abscissa untouched; a row with neither angle holds no range.
// OK without a usable range says "There must be at least one measurement range specified"
// and stays open; a conversion that gives no blocks says "Did not convert measurement blocks
// into valid measurement table", keeps the blocks the dialog was given and stays open. So the
// modal run ends with 5100 only with a converted abscissa (or read-only); Cancel and a close
// request end it with 5101 and leave the abscissa alone.
//
// GUI thread. The caller keeps the dialog on its stack for one ShowModal; the abscissa and the
// data file are the caller's.
#include <wx/dialog.h>

#include <array>
#include <cstdint>
#include <vector>

#include "dialogs/configure_daq/abscissa_model.h"

class wxChoice;
class wxTextCtrl;

class AbscissaDlg : public wxDialog {
 public:
  enum ControlId {
    ID_ROW3_RESOLUTION = 1006,
    ID_ROW2_RESOLUTION = 1007,
    ID_ROW1_RESOLUTION = 1008,
    ID_ROW3_TO = 1009,
    ID_ROW3_FROM = 1010,
    ID_ROW2_TO = 1011,
    ID_ROW2_FROM = 1012,
    ID_ROW1_TO = 1013,
    ID_ROW1_FROM = 1014,
  };

  // `pulses_per_revolution` is the clock's (not zero); `abscissa` is edited in place on OK.
  AbscissaDlg(wxWindow* parent, Abscissa* abscissa, uint32_t pulses_per_revolution, const wxString& title,
              FileData* file, bool editable);

  uint32_t minimum_step() const { return minimum_step_; }
  const std::vector<uint32_t>& pulses_per_revolution_list() const { return list_; }

 private:
  void CreateControls();
  void FillRanges();
  kordal::dialogs::AbscissaRows ReadRows() const;
  // The row's control a refusal names.
  wxWindow* RefusedControl(const kordal::dialogs::AbscissaReading::Refusal& refusal) const;
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);

  Abscissa* abscissa_;
  bool editable_;
  uint32_t minimum_step_ = 0;
  std::vector<uint32_t> list_;
  FileData* file_;
  std::array<wxTextCtrl*, 3> from_{};
  std::array<wxTextCtrl*, 3> to_{};
  std::array<wxChoice*, 3> resolution_{};

  wxDECLARE_EVENT_TABLE();
};
