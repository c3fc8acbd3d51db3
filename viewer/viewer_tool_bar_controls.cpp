/*
 * Builds the fixed title block of the viewer's tool bar: two labels, two title lists and four
 * buttons at set pixel places. The constructor does all the work through three small helpers, and
 * the child widgets belong to the block. The buttons hold no logic, as each one takes its text,
 * state and click from the QAction passed in.
 */
#include "viewer/viewer_tool_bar_controls.h"

#include "viewer/title_combo_box.h"
#include "viewer/viewer_commands.h"

#include <QAction>
#include <QLabel>
#include <QRect>
#include <QToolButton>

namespace {

// The block's place in the bar is the bar's 340-pixel control separator;
// the rectangles below are in pixels from its corner.
constexpr int kTitleBlockWidth = 340;
// Two rows of 21 pixels: the page list starts at 21 and ends at 42.
constexpr int kTitleBlockHeight = 42;
// "ＭＳ Ｐゴシック" 12 pixels high, drawn with the CJK face the program installs.
constexpr const char* kTitleBlockFontFamily = "Noto Sans CJK JP";
constexpr int kTitleBlockFontPixels = 12;

constexpr QRect kDocumentLabelPlace{0, 2, 70, 20};
constexpr QRect kPageLabelPlace{0, 24, 70, 20};
constexpr QRect kDocumentListPlace{70, 0, 200, 21};
// Leaves room for the arrow buttons on both sides, so the second row spans about the same width as
// the document list above it.
constexpr QRect kPageListPlace{90, 21, 160, 21};
constexpr QRect kRenameDocumentPlace{274, 1, 40, 17};
constexpr QRect kRenamePagePlace{274, 23, 40, 17};
constexpr QRect kPreviousPagePlace{70, 22, 19, 19};
constexpr QRect kNextPagePlace{250, 22, 19, 19};

// The id is written in decimal, so 0x83 gives "ctl131".
QString toolBarControlName(int id) { return QStringLiteral("ctl%1").arg(id); }

}  // namespace

ViewerToolBarControls::ViewerToolBarControls(const Actions& actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ViewerToolBarControls"));
  setFixedSize(kTitleBlockWidth, kTitleBlockHeight);
  QFont font(QString::fromLatin1(kTitleBlockFontFamily));
  font.setPixelSize(kTitleBlockFontPixels);
  // Set on the block itself; the child widgets inherit it.
  setFont(font);

  const auto label = [this](const char* text, const QRect& place) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setGeometry(place);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  };
  label("文書タイトル", kDocumentLabelPlace);
  label("頁タイトル", kPageLabelPlace);

  const auto list = [this](int id, const QRect& place) {
    auto* combo = new TitleComboBox(this);
    combo->setObjectName(toolBarControlName(id));
    combo->setGeometry(place);
    return combo;
  };
  documentCombo_ = list(vcmd::kDocumentCombo, kDocumentListPlace);
  pageCombo_ = list(vcmd::kPageCombo, kPageListPlace);

  const auto button = [this](QAction* action, int id, const QRect& place) {
    auto* b = new QToolButton(this);
    b->setObjectName(toolBarControlName(id));
    // The default action keeps the button in step with the action's text and enabled state and
    // triggers it on a click, so no connection is made here.
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setGeometry(place);
  };
  button(actions.renameDocument, vcmd::kRenameDocumentButton, kRenameDocumentPlace);
  button(actions.renamePage, vcmd::kRenamePageButton, kRenamePagePlace);
  button(actions.previousPage, vcmd::kPreviousPage, kPreviousPagePlace);
  button(actions.nextPage, vcmd::kNextPage, kNextPagePlace);
}
