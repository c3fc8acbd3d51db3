/*
 * Finds the services of a widget's top-level window, or null.
 */
#include "shell/frame_services.h"

#include <QWidget>

FrameServices* FrameServices::Of(QWidget* widget) {
  return widget ? dynamic_cast<FrameServices*>(widget->window()) : nullptr;
}
