#pragma once
// Start-up of an imaging-control instance: a hidden 32 x 32 child window of
// the parent, then the settings every instance gets.
//
//   MakeImageCtrl                a new instance
//   CreateImagingControl         creates and sets up; 0 success, 1 failure
//                                (after telling the user)
//   ApplyImagingControlSettings  the set-up of an instance that exists: the
//                                engine needs no start-up settings, so only
//                                a missing instance fails

#include "document/image_engine_startup.h"

#include <memory>

class CImageCtrl;
class CLead;
class QWidget;

std::unique_ptr<CImageCtrl> MakeImageCtrl();

int CreateImagingControl(QWidget* parent, CLead* control, int childId);
int ApplyImagingControlSettings(CLead* control);
