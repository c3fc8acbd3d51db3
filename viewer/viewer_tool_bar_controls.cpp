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
constexpr int kBlockWidth = 340;
constexpr int kBlockHeight = 42;
// "ＭＳ Ｐゴシック" 12 pixels high, drawn with the CJK face the program installs.
constexpr const char* kFontFamily = "Noto Sans CJK JP";
constexpr int kFontPixels = 12;

constexpr QRect kDocumentLabel{0, 2, 70, 20};
constexpr QRect kPageLabel{0, 24, 70, 20};
constexpr QRect kDocumentList{70, 0, 200, 21};
constexpr QRect kPageList{90, 21, 160, 21};
constexpr QRect kRenameDocument{274, 1, 40, 17};
constexpr QRect kRenamePage{274, 23, 40, 17};
constexpr QRect kPreviousPage{70, 22, 19, 19};
constexpr QRect kNextPage{250, 22, 19, 19};

QString controlName(int id) { return QStringLiteral("ctl%1").arg(id); }

}  // namespace

ViewerToolBarControls::ViewerToolBarControls(const Actions& actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ViewerToolBarControls"));
  setFixedSize(kBlockWidth, kBlockHeight);
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(kFontPixels);
  setFont(font);

  const auto label = [this](const char* text, const QRect& place) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setGeometry(place);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  };
  label("文書タイトル", kDocumentLabel);
  label("頁タイトル", kPageLabel);

  const auto list = [this](int id, const QRect& place) {
    auto* combo = new TitleComboBox(this);
    combo->setObjectName(controlName(id));
    combo->setGeometry(place);
    return combo;
  };
  documentCombo_ = list(vcmd::kDocumentCombo, kDocumentList);
  pageCombo_ = list(vcmd::kPageCombo, kPageList);

  const auto button = [this](QAction* action, int id, const QRect& place) {
    auto* b = new QToolButton(this);
    b->setObjectName(controlName(id));
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setGeometry(place);
  };
  button(actions.renameDocument, vcmd::kRenameDocumentButton, kRenameDocument);
  button(actions.renamePage, vcmd::kRenamePageButton, kRenamePage);
  button(actions.previousPage, vcmd::kPreviousPage, kPreviousPage);
  button(actions.nextPage, vcmd::kNextPage, kNextPage);
}
