#include "frame/frame_services.h"

#include <QWidget>

FrameServices* FrameServices::Of(QWidget* widget) {
  // A dialog is a window of its own: the frame is the window of its owner
  // (or of its owner's owner).
  for (QWidget* window = widget ? widget->window() : nullptr; window != nullptr;
       window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
    if (auto* frame = dynamic_cast<FrameServices*>(window)) return frame;
  return nullptr;
}
