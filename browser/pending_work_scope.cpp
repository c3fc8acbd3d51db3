/*
 * Sets the busy flag when a scope begins; only the outermost scope starts the pending work or
 * clears the flag.
 */
#include "browser/pending_work_scope.h"

#include "dialogs/busy_flag.h"
#include "frame/frame_services.h"

#include <QWidget>

PendingWorkScope::PendingWorkScope(QWidget* parent) : parent_(parent), inner_(IsBusy()) { SetBusy(true); }

PendingWorkScope::~PendingWorkScope() {
  if (inner_) return;
  if (FrameServices* frame = FrameServices::Of(parent_))
    frame->RunPendingWork();
  else
    SetBusy(false);
}
