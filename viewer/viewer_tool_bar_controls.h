#pragma once
// ViewerToolBarControls: the title block of the viewer's tool bar, in two
// rows at the bar's own pixel positions:
//
//   文書タイトル [document list            ] [変更]
//   頁タイトル   [<][page list           ][>] [変更]
//
// The lists carry the ids of their controls (0x83 document, 0x80 page) as
// object names; each button shows the action it runs (0x84 "<", 0x85 ">",
// 0x81 and 0x82 "変更"), so it is enabled as its action is.

#include <QWidget>

class QAction;
class TitleComboBox;

class ViewerToolBarControls : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    QAction* previousPage = nullptr;
    QAction* nextPage = nullptr;
    QAction* renameDocument = nullptr;
    QAction* renamePage = nullptr;
  };
  explicit ViewerToolBarControls(const Actions& actions, QWidget* parent = nullptr);

  TitleComboBox* documentCombo() const { return documentCombo_; }
  TitleComboBox* pageCombo() const { return pageCombo_; }

 private:
  TitleComboBox* documentCombo_ = nullptr;
  TitleComboBox* pageCombo_ = nullptr;
};
