/*
 * Lets the user tick statistic kinds and set two linked cycle counts, holding the edits in model_
 * and the controls until OK. SetControlValues loads the DAQStructure into them; from then on a
 * tick goes through ItemChecked into the model and back to the tree, and a new buffer size goes
 * through CycleBufferChanged to adjust the statistic cycles. OnOK reads both fields again and
 * writes everything in one call, so leaving the dialog any other way needs no restoring.
 */
#include "dialogs/configure_realtime_analysis_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

#include "daq/daq_structure.h"
#include "dialogs/check_tree_ctrl.h"
#include "util/gui/typed_numbers.h"

using kordal::dialogs::CheckTree;
using kordal::dialogs::kRealtimeStatisticKinds;
using kordal::dialogs::kRealtimeStatistics;
using kordal::dialogs::StatisticSpin;

namespace {
constexpr double kDisplayFraction = 0.5;
// wxDIALOG_NO_PARENT stops wxWidgets from adopting the application's top window as parent when a
// null parent is passed.
constexpr long kDialogStyle = wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT;

// Range before value: a spin control keeps its value inside the current range, so moving from
// 1..100 to 1..500 with a value of 250 would end at 100 if the value were set first.
void ShowSpin(wxSpinCtrl* spin, const StatisticSpin& value) {
  spin->SetRange(value.minimum, value.maximum);
  spin->SetValue(value.value);
}
}  // namespace

ConfigureRealtimeAnalysis::ConfigureRealtimeAnalysis(wxWindow* parent, DAQStructure* daq, uint32_t max_cycle_buffer)
    : wxDialog(parent, wxID_ANY, _("Configure Real-Time Analysis"), wxDefaultPosition, wxDefaultSize, kDialogStyle),
      daq_(daq),
      maxCycleBuffer_(max_cycle_buffer) {
  CreateControls();
  SetControlValues();
}

void ConfigureRealtimeAnalysis::CreateControls() {
  kordal::dialogs::SetUpConfigurationDialog(this, _("Configure Real-Time Analysis"), kDisplayFraction);
  tree_ = kordal::dialogs::CreateCheckTreeCtrl(this);
  // The tree control owns the CheckTreeIndex and deletes it with the item. It carries the model
  // index that ItemChecked later reads back.
  const wxTreeListItem root =
      tree_->AppendItem(tree_->GetRootItem(), _("Realtime Statistics"), wxWithImages::NO_IMAGE, wxWithImages::NO_IMAGE,
                        new kordal::dialogs::CheckTreeIndex(model_.Root()));
  // The root goes in first and the kinds follow in table order, which keeps rows_ aligned with the
  // model's item numbers; ShowCheckStates depends on that order.
  rows_.push_back(root);
  for (uint32_t kind = 0; kind < kRealtimeStatisticKinds; ++kind) {
    const wxTreeListItem item =
        tree_->AppendItem(root, _(kRealtimeStatistics[kind].label), wxWithImages::NO_IMAGE, wxWithImages::NO_IMAGE,
                          new kordal::dialogs::CheckTreeIndex(model_.Item(kind)));
    tree_->SetItemText(item, 1, _(kRealtimeStatistics[kind].description));
    tree_->SetItemText(item, 2, "-");
    rows_.push_back(item);
  }
  tree_->Expand(root);

  cycleBufferSpin_ =
      new wxSpinCtrl(this, kordal::dialogs::kCycleBufferSpinId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     wxSP_ARROW_KEYS, kordal::dialogs::kMinimumCycleBuffer, kordal::dialogs::kMaximumSpinValue);
  statisticCyclesSpin_ = new wxSpinCtrl(this, kordal::dialogs::kStatisticCyclesSpinId, wxEmptyString, wxDefaultPosition,
                                        wxDefaultSize, wxSP_ARROW_KEYS, 1, kordal::dialogs::kMaximumSpinValue);
  kordal::gui::TakeTypedNumbers(cycleBufferSpin_);
  kordal::gui::TakeTypedNumbers(statisticCyclesSpin_);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, _("Cycle Buffer")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  row->Add(cycleBufferSpin_);
  row->AddStretchSpacer(1);
  row->Add(new wxStaticText(this, wxID_ANY, _("Statistic Cycles")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
  row->Add(statisticCyclesSpin_);
  // Spare width is split 1 to 5 between the two spacers: 60 pixels put 10 between the fields and
  // 50 after them, keeping both to the left.
  row->AddStretchSpacer(5);
  const kordal::dialogs::DialogButtons buttons = kordal::dialogs::FinishConfigurationDialog(this, tree_, row);
  okButton_ = buttons.ok;
  cancelButton_ = buttons.cancel;

  // Cancel has no handler here; wxDialog's own ends the modal run, and nothing has been stored by
  // then.
  Bind(wxEVT_BUTTON, &ConfigureRealtimeAnalysis::OnOK, this, wxID_OK);
  Bind(wxEVT_SPINCTRL, &ConfigureRealtimeAnalysis::OnCycleBufferChanged, this, kordal::dialogs::kCycleBufferSpinId);
  Bind(wxEVT_TREELIST_ITEM_CHECKED, &ConfigureRealtimeAnalysis::OnItemChecked, this, kordal::dialogs::kAnalysisTreeId);
}

void ConfigureRealtimeAnalysis::SetControlValues() {
  // Without a DAQStructure the controls stay as they were created.
  if (!daq_) return;
  ShowSpin(statisticCyclesSpin_, kordal::dialogs::InitialStatisticSpin(*daq_));
  // Clamped while still unsigned, because a count such as 3000000000 would turn negative in the
  // cast to int. SetValue sends no spin event, so the statistic range set just above is not
  // recomputed.
  cycleBufferSpin_->SetValue(static_cast<int>(std::min<uint32_t>(daq_->cycles, kordal::dialogs::kMaximumSpinValue)));
  model_.ReadMask(daq_->realtime_stats);
  kordal::dialogs::ShowCheckStates(tree_, rows_, model_.Checks());
}

// The model decides the outcome of a click. All rows are then redrawn from it, so the tree shows
// the model's states even where they differ from what the control did.
void ConfigureRealtimeAnalysis::ItemChecked(const wxTreeListItem& item) {
  const int index = kordal::dialogs::CheckTreeIndexOf(tree_, item);
  // Items without a model index are ignored.
  if (index == CheckTree::kNone) return;
  model_.Toggle(index, kordal::dialogs::FromCheckBoxState(tree_->GetCheckedState(item)));
  kordal::dialogs::ShowCheckStates(tree_, rows_, model_.Checks());
}

// Takes the statistic spin's present range and value, lets the model derive new ones from the
// buffer size and the memory limit, and shows the result.
void ConfigureRealtimeAnalysis::CycleBufferChanged() {
  const StatisticSpin before{statisticCyclesSpin_->GetMin(), statisticCyclesSpin_->GetMax(),
                             statisticCyclesSpin_->GetValue()};
  ShowSpin(statisticCyclesSpin_,
           kordal::dialogs::StatisticSpinAfterBuffer(before, cycleBufferSpin_->GetValue(), maxCycleBuffer_));
}

void ConfigureRealtimeAnalysis::OnCycleBufferChanged(wxSpinEvent&) { CycleBufferChanged(); }
void ConfigureRealtimeAnalysis::OnItemChecked(wxTreeListEvent& event) { ItemChecked(event.GetItem()); }

void ConfigureRealtimeAnalysis::OnOK(wxCommandEvent&) {
  // A typed number that does not read keeps the dialog open on its field, storing nothing.
  const std::optional<int> buffer = kordal::gui::ReadSpinField(cycleBufferSpin_, _("Cycle Buffer"), this);
  if (!buffer) return;
  // The statistic cycles' range follows the buffer just read.
  const StatisticSpin range = kordal::dialogs::StatisticSpinAfterBuffer(
      {statisticCyclesSpin_->GetMin(), statisticCyclesSpin_->GetMax(), 0}, *buffer, maxCycleBuffer_);
  // The limit is passed explicitly, since the control's own range may still belong to an earlier
  // buffer value.
  const std::optional<int> statistic_cycles =
      kordal::gui::ReadSpinField(statisticCyclesSpin_, _("Statistic Cycles"), this, range.maximum);
  if (!statistic_cycles) return;
  // Reached only once both numbers have been read, so a rejected second field cannot leave a
  // half-stored choice. The mask comes from the model, not from the tree.
  kordal::dialogs::StoreRealtimeChoice(daq_, *buffer, *statistic_cycles, model_.Mask(), maxCycleBuffer_);
  EndModal(wxID_OK);
}
