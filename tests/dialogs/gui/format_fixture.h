#pragma once
// The "Format" dialog's GUI tests: a shown host frame labelled "Diagram 3" on a display of
// 1920 x 1080.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "tests/dialogs/gui/modal_run.h"
#include "util/gui/window_helpers.h"

namespace dialogs_test {

class FormatDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1920, 1080); });
    host_ = new wxFrame(nullptr, wxID_ANY, "Diagram 3", wxDefaultPosition, wxSize(600, 400));
    host_->Show();
  }
  void TearDown() override {
    host_->Destroy();
    RunLoopFor(20);
    kordal::gui::SetDisplaySizeSource(nullptr);
  }
  wxFrame* host_ = nullptr;
};

}  // namespace dialogs_test
