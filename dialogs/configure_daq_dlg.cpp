#include "dialogs/configure_daq_dlg.h"

bool wxConfigureDAQDlg::ResetDAQConfig(wxWindow*, DAQStructure*) { return false; }
