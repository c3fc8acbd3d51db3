#pragma once
// SettingsCommand: the "環境設定" command's round trip. It runs the settings
// sheet over the window's settings block; OK applies the edited values (the
// scan title base trimmed, the print patterns rebuilt), reloads the open
// folder when what its entries show changed, and writes the block to the
// settings file; Cancel undoes the sheet's colour preview. Every change of
// the block, the preview included, is announced so that the views take it.
//
//   Run   the sheet; true when it ended with OK and the block was applied
//
// The window keeps the busy flag and the pump of pending work around it.

#include "document/kankyo_settings.h"

#include <QObject>
#include <QPointer>

#include <functional>

class CFD3Doc;
class QWidget;
class SettingsSheet;

class SettingsCommand : public QObject {
  Q_OBJECT

 public:
  // Runs the settings sheet modally; its result code.
  using SheetRunner = std::function<int(SettingsSheet& sheet)>;

  // settings is the window's block and parent the sheet's parent; both
  // outlive the command.
  SettingsCommand(KankyoSettings& settings, QWidget& parent);

  // The document whose open folder is reloaded (not owned).
  void SetDocument(CFD3Doc* document) { document_ = document; }
  // Tests answer the sheet.
  void SetSheetRunner(SheetRunner runner) { runner_ = std::move(runner); }

  bool Run();

 signals:
  // The block changed (OK, the colour preview, or its undoing).
  void settingsApplied();

 private:
  KankyoSettings& settings_;
  QWidget& parent_;
  QPointer<CFD3Doc> document_;
  SheetRunner runner_;
};
