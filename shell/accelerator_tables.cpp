/*
 * Holds the key assignments as one constant array and hands it out as a read-only view. Each row
 * names its table, so one key can mean different commands: Ctrl+A is cmd::kSelectAll in Browser
 * and cmd::kViewerSelectAll in Viewer.
 */
#include "shell/accelerator_tables.h"

#include "dialogs/command_ids.h"

namespace {

using Table = CFD3Doc::AcceleratorTable;
// Modifiers joined with a key by | give a QKeyCombination, so the key stands last in each row's
// chain.
constexpr auto kCtrl = Qt::ControlModifier;

// The values follow the field order of AcceleratorRow. Within one table a key appears once; keep
// that when adding a row, or one key would ask for two commands.
const AcceleratorRow kRows[] = {
    {Table::Browser, kCtrl | Qt::Key_A, cmd::kSelectAll},
    {Table::Browser, kCtrl | Qt::Key_C, cmd::kCopy},
    {Table::Browser, kCtrl | Qt::Key_F, cmd::kSearch},
    {Table::Browser, kCtrl | Qt::Key_N, cmd::kFileNewFolder},
    {Table::Browser, kCtrl | Qt::Key_O, cmd::kFileOpen},
    {Table::Browser, kCtrl | Qt::Key_P, cmd::kPrint},
    {Table::Browser, kCtrl | Qt::Key_V, cmd::kPaste},
    {Table::Browser, QKeyCombination(Qt::Key_F1), cmd::kHelp},
    // The desktop's refresh key: files added from outside appear at once.
    {Table::Browser, QKeyCombination(Qt::Key_F5), cmd::kViewRefresh},
    // Plain Ctrl+C and Ctrl+V reach the open editor itself.
    {Table::TitleEditing, kCtrl | Qt::ShiftModifier | Qt::AltModifier | Qt::Key_C, cmd::kEditCopy},
    {Table::TitleEditing, kCtrl | Qt::ShiftModifier | Qt::AltModifier | Qt::Key_V, cmd::kEditPaste},
    {Table::Viewer, kCtrl | Qt::Key_A, cmd::kViewerSelectAll},
    {Table::Viewer, kCtrl | Qt::Key_C, cmd::kViewerCopy},
    {Table::Viewer, kCtrl | Qt::Key_P, cmd::kViewerPrint},
    {Table::Viewer, kCtrl | Qt::Key_V, cmd::kViewerPaste},
    {Table::Viewer, kCtrl | Qt::Key_Down, cmd::kViewerNextDocument},
    {Table::Viewer, QKeyCombination(Qt::Key_F1), cmd::kViewerHelp},
    {Table::Viewer, kCtrl | Qt::Key_Left, cmd::kViewerPreviousPage},
    {Table::Viewer, kCtrl | Qt::Key_Right, cmd::kViewerNextPage},
    {Table::Viewer, kCtrl | Qt::Key_Up, cmd::kViewerPreviousDocument},
    {Table::Viewer, kCtrl | Qt::Key_X, cmd::kViewerCut},
    {Table::Viewer, kCtrl | Qt::Key_Z, cmd::kViewerUndo},
    // The edit menu shows Del for its delete; the active pane deletes.
    {Table::Viewer, QKeyCombination(Qt::Key_Delete), cmd::kViewerDelete},
};

}  // namespace

// The span points into the static array, so callers may keep it without copying the rows.
std::span<const AcceleratorRow> AcceleratorRows() { return kRows; }
