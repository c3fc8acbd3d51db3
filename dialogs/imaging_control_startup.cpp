/*
 * Makes an imaging control and attaches it to a parent window as a hidden child, telling the user
 * when that fails.
 */
#include "dialogs/imaging_control_startup.h"

#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "dialogs/lead.h"

namespace {
constexpr int kControlSide = 32;

}  // namespace

std::unique_ptr<CImageCtrl> MakeImageCtrl() {
  return std::make_unique<CImageCtrl>();
}

int ApplyImagingControlSettings(CLead* control) {
  return control == nullptr ? 1 : 0;
}

int CreateImagingControl(QWidget* parent, CLead* control, int childId) {
  // The null test must come first, as Create is called through the pointer; both failures share
  // one message and return 1.
  const bool created = control != nullptr &&
                       control->Create("", 0, QRect(0, 0, kControlSide, kControlSide), parent, childId);
  if (!created) {
    platform::messageBox(kImagingInitFailedMessage, platform::Buttons::Ok, platform::Icon::Error);
    return 1;
  }
  return ApplyImagingControlSettings(control);
}
