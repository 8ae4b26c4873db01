#include "app/shared/display_update_guard.h"

#include "util/gui/messages.h"

DisplayUpdateGuard::DisplayUpdateGuard() : frame_(dynamic_cast<ViewsHold*>(GetMainWindow())) {
  if (!frame_) return;
  frame_->OpenDisplayGuard();
  SetSuspended(true);
}

DisplayUpdateGuard::~DisplayUpdateGuard() {
  if (!frame_) return;
  // Only the last guard resumes: an outer command is still changing the data otherwise.
  if (frame_->CloseDisplayGuard() && !resumed_) SetSuspended(false);
}

void DisplayUpdateGuard::SetSuspended(bool suspend) {
  if (frame_) frame_->SetViewsSuspended(suspend);
}
