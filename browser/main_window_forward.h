#pragma once
// MainWindowForward: the file work's window (file_work_window.h) as the
// document's main window, raised and activated when the work asks.

#include "document/file_work_window.h"

class CFD3Doc;

class MainWindowForward : public FileWorkWindow {
 public:
  explicit MainWindowForward(CFD3Doc& doc) : doc_(doc) {}
  void BringForward() override;

 private:
  CFD3Doc& doc_;
};
