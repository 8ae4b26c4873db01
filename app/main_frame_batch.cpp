// The batch command of the main window: the Batch Process dialog and the hand-over of its
// choices to the batch run.
#include <wx/config.h>

#include "app/app_options.h"
#include "app/kordal_rt.h"
#include "app/main_frame.h"
#include "app/startup_settings.h"
#include "dialogs/batch_template_manager_dlg.h"
#include "util/log.h"

void MainFrame::OnBatchProcess(wxCommandEvent&) {
  AppOptions* options = GetAppOptions();
  if (options == nullptr) return;
  BatchRequest request;
  {
    // The registry object stays open for the dialog's life: its OK writes the folder.
    const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
    const KordalRT* app = GetKordalApp();
    const wxString documents =
        wxString::FromUTF8(app != nullptr ? app->folders.documents : kordal::app::SystemFolders().documents);
    BatchProcess::TemplateManager manager = batchTemplateManager_;
    if (!manager) {
      manager = [this](wxWindow* parent, BatchTemplateSet* settings) {
        BatchTemplateManager dialog(parent, settings, daq, dataSources);
        return dialog.ShowModal();
      };
    }
    BatchProcess dialog(this, &options->batchTemplates, registry.get(), documents, manager);
    if (dialog.ShowModal() != wxID_OK) return;
    dialog.GetInputFiles(request.files);
    dialog.GetInputFileNames(request.fileNames);
    request.templateText = dialog.GetChoiceText();
    request.outputFormat = dialog.GetChoiceSelection();
  }
  if (!batchRunner_) {
    logmessage(LOG_NOTICE, "Batch processing is not part of this build; %zu file(s) were not processed",
               request.files.size());
    return;
  }
  batchRunner_(request);
}
