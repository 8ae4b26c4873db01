/*
 * Builds one tree row for each model item and then passes clicks and results between the control
 * and the model. A click is read from the control, applied to the model and copied back onto the
 * rows, because one toggle can change a whole subtree and its ancestors. The memory texts are
 * recomputed in a later event. rows_ and the model's items share one index, so their order has to
 * stay the same.
 */
#include "dialogs/configure_analysis_channels_dlg.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "dialogs/check_tree_ctrl.h"

using kordal::dialogs::AnalysisItem;
using kordal::dialogs::CheckTree;

namespace {
constexpr double kDisplayFraction = 0.75;
constexpr long kDialogStyle = wxCAPTION | wxRESIZE_BORDER | wxDIALOG_NO_PARENT;
}  // namespace

ConfigureAnalysisChannels::ConfigureAnalysisChannels(wxWindow* parent, DAQStructure* daq)
    : wxDialog(parent, wxID_ANY, _("Configure Analysis Channels"), wxDefaultPosition, wxDefaultSize, kDialogStyle),
      daq_(daq) {
  if (daq_) model_.Read(*daq_);
  CreateControls();
  UpdateMemoryColumn();
}

void ConfigureAnalysisChannels::CreateControls() {
  kordal::dialogs::SetUpConfigurationDialog(this, _("Configure Analysis Channels"), kDisplayFraction);
  tree_ = kordal::dialogs::CreateCheckTreeCtrl(this);
  const std::vector<AnalysisItem>& items = model_.Items();
  const CheckTree& checks = model_.Checks();
  rows_.reserve(items.size());
  for (size_t n = 0; n < items.size(); ++n) {
    const int parent = checks.Parent(static_cast<int>(n));
    // The parent's row must already exist: rows_ holds only the rows before n here, so the model
    // has to list a parent ahead of its children.
    const wxTreeListItem under = parent == CheckTree::kNone ? tree_->GetRootItem() : rows_[parent];
    const AnalysisItem& item = items[n];
    const int image = item.image >= 0 ? item.image : wxWithImages::NO_IMAGE;
    // The control takes ownership of the CheckTreeIndex, through which a clicked row finds its
    // model item again.
    rows_.push_back(tree_->AppendItem(under, wxString::FromUTF8(item.label), image, image,
                                      new kordal::dialogs::CheckTreeIndex(static_cast<int>(n))));
    tree_->SetItemText(rows_.back(), 1, wxString::FromUTF8(item.description));
    const bool itemised = item.kind != kordal::dialogs::AnalysisItemKind::kCategory &&
                          item.kind != kordal::dialogs::AnalysisItemKind::kRoot &&
                          item.kind != kordal::dialogs::AnalysisItemKind::kChannelNode &&
                          item.kind != kordal::dialogs::AnalysisItemKind::kPluginNode;
    // The dash stays until UpdateMemoryColumn has a text for the row, since that method skips
    // empty entries.
    if (itemised) tree_->SetItemText(rows_.back(), 2, "-");
  }
  kordal::dialogs::ShowCheckStates(tree_, rows_, checks);
  tree_->Expand(rows_[model_.Root()]);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  const kordal::dialogs::DialogButtons buttons = kordal::dialogs::FinishConfigurationDialog(this, tree_, row);
  okButton_ = buttons.ok;
  cancelButton_ = buttons.cancel;

  Bind(wxEVT_BUTTON, &ConfigureAnalysisChannels::OnOK, this, wxID_OK);
  Bind(wxEVT_TREELIST_ITEM_CHECKED, &ConfigureAnalysisChannels::OnItemChecked, this, kordal::dialogs::kAnalysisTreeId);
}

void ConfigureAnalysisChannels::ItemChecked(const wxTreeListItem& item) {
  const int index = kordal::dialogs::CheckTreeIndexOf(tree_, item);
  // A row without a stored index has no model item to toggle.
  if (index == CheckTree::kNone) return;
  model_.Toggle(index, kordal::dialogs::FromCheckBoxState(tree_->GetCheckedState(item)));
  kordal::dialogs::ShowCheckStates(tree_, rows_, model_.Checks());
  // The estimates follow once the control has finished with its click.
  CallAfter(&ConfigureAnalysisChannels::UpdateMemoryColumn);
}

void ConfigureAnalysisChannels::UpdateMemoryColumn() {
  const std::vector<std::string> column = model_.MemoryColumn(daq_);
  for (size_t n = 0; n < column.size(); ++n)
    if (!column[n].empty()) tree_->SetItemText(rows_[n], 2, wxString::FromUTF8(column[n]));
}

void ConfigureAnalysisChannels::OnItemChecked(wxTreeListEvent& event) { ItemChecked(event.GetItem()); }

void ConfigureAnalysisChannels::OnOK(wxCommandEvent&) {
  // Until here the clicks have changed only model_; this step hands them to the DAQStructure.
  model_.Write(daq_);
  EndModal(wxID_OK);
}
