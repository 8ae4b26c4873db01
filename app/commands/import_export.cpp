#include "app/commands/import_export.h"

#include "project/open_archive.h"

namespace kordal::app {

wxArrayString ImportExportLabels() {
  wxArrayString labels;
  for (const char* label :
       {"Export - CSV / MATLAB - Data Acquisition", "Export - All Formats - Data Acquisition Results",
        "Import - MTS/A&D CAS", "Import - ASCII CSV - Kordal (Raw Data)", "Import - ASCII CSV - All Cycles",
        "Import - ASCII CSV - One Cycle Per File", "Import - ASCII CSV - One Cycle Per Column",
        "Import - ASCII CSV - Single Cylinder", "Script - Kordal - Process KCF Script",
        "Import - NI TDMS (Alma Automotive) - .tdms", "Import - Tamsen Vobix open Format - .open"})
    labels.Add(label);
  return labels;
}

void RunImportExportJob(int index, ImportExportJobs& jobs) {
  switch (index) {
    case 0: return jobs.ExportAcquisition(kImportExportId);
    case 1: return jobs.ExportAcquisition(kExportAllFormatsId);
    case 2: return jobs.ImportCAS();
    case 3: return jobs.ImportRawCSVFiles();
    case 4: return jobs.ImportCSVWizard(1);
    case 5: return jobs.ImportCSVWizard(2);
    case 6: return jobs.ImportCSVWizard(5);
    case 7: return jobs.ImportCSVWizard(3);
    case 8: return jobs.ProcessScript();
    case 9: return jobs.ImportTDMS();
    case 10: return jobs.ImportOpenData();
    default: return jobs.Warn("Unexpected Import Export Selection");
  }
}

int32_t OpenDataFormat(int filter) { return filter == 0 ? kOpenArchiveKind : kOpenMf4Kind; }

}  // namespace kordal::app
