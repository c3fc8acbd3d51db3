#pragma once
// The import of files chosen by the user into the open folder: the File
// menu's "インポート(&I)..." (command 0x8054). The loop it shares with dropped
// files is the document's (document/import_loop.h).
//
//   ImportSettingsOf   the frame's settings as the import reads them
//   RunImportCommand   the command: room left, the file dialog, the import

#include "document/import_file.h"

class CFD3Doc;
class QWidget;
struct KankyoSettings;

ImportSettings ImportSettingsOf(const KankyoSettings& settings);

void RunImportCommand(CFD3Doc& doc, QWidget* owner, const KankyoSettings& settings);
