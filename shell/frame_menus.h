#pragma once
// The browser's menus of the main window: File, Edit, View (with the
// thumbnail arrangement submenu at its position 8), Tools and Help, added to
// the menu bar in that order. Every item is the action of its command, made
// by the window, so that a command on a bar and in a menu is one action.
// Keys come from the accelerator tables, bound by the window later.
//
//   BuildFrameMenus   fills the menu bar; returns the menus the window wires further

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

struct FrameMenus {
  QMenu* file = nullptr;
  QMenu* edit = nullptr;
  QMenu* view = nullptr;
  QMenu* arrange = nullptr;
  QMenu* tools = nullptr;
  QMenu* help = nullptr;
};

// The action of a command, with its menu text.
using CommandActionMaker = std::function<QAction*(int commandId, const QString& text)>;

FrameMenus BuildFrameMenus(QMenuBar& bar, const CommandActionMaker& makeAction);
