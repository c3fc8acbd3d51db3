#pragma once
// The import of files chosen by the user into the open folder: the File
// menu's "インポート(&I)..." (command 0x8054). The loop it shares with dropped
// files is the document's (document/import_loop.h).
//
//   RunImportCommand   the command: room left, the file dialog, the import

class CFD3Doc;
class QWidget;
struct KankyoSettings;

void RunImportCommand(CFD3Doc& doc, QWidget* owner, const KankyoSettings& settings);
