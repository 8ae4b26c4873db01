#pragma once
// The program's own "Word.Application" for the automation facade: the members of Word's
// object model that the diagram report calls (app/commands/diagram_report.h), building a WordDocument
// (project/word_document.h) that is written as a .docx when the last handle of the application
// is released, and then opened with the desktop's default program.
//
// The report file is Report_YYYYMMDD_HHMMSS.docx in the reports folder, created exclusively
// when the application is made (a report of the same second gets "_2", "_3", ...), so an older
// report is never written over; when no file can be created there is no application (the
// report logs "Could not start Word."). A document that cannot be written removes its reserved
// file and logs "The report could not be written to %s." (LOG_WARNING). A picture that is not a
// readable PNG file gives no object. "Visible" and "DisplayAlerts" are taken and change nothing.
// A section break inserted into a still empty document starts no page, so the first table
// opens the first page.
//
// GUI thread; the objects are not shared between threads.
#include <ctime>
#include <functional>
#include <string>

#include "platform/automation/automation.h"

namespace kordal::project {

struct WordServerEnvironment {
  std::string reports_folder;                  // created when missing
  std::function<std::time_t()> now;            // local time of the file name; empty: the clock
  std::function<void(const std::string&)> open;  // the written report; empty: nothing
};

// A new application writing into a newly reserved report file; null when none can be created.
kordal::automation::ObjectPtr NewWordApplication(const WordServerEnvironment& environment);

// The report file name for a local time: "Report_YYYYMMDD_HHMMSS.docx", with "_n" before the
// extension for n above 1.
std::string ReportFileName(std::time_t when, int n);

}  // namespace kordal::project
