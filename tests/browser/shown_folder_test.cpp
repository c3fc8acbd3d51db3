// The folder the window shows is what the frame's commands act on, also
// when it holds no catalogue: the document's last open catalogue is then
// another folder's (the one shown before). The settings sheet redraws the
// folder shown, the search starts from it; and a document shown in the
// viewer from a search hit keeps the program busy until the way back.

#include "browser/folder_tree.h"
#include "browser/search_conditions.h"
#include "browser/search_dlg.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "shell/settings_sheet.h"
#include "tests/browser/view_fixture.h"
#include "tests/support/modal_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QPointer>

#include <functional>

namespace {

class ShownFolderTest : public BrowserViewFixture {
 protected:
  void TearDown() override {
    BrowserViewFixture::TearDown();
    SetBusy(false);
  }

  // 書類 holds one.png; 空 beside it holds no catalogue. The frame shows
  // 書類 first, then 空: the document's last catalogue is still 書類's.
  void showEmptyAfterFiled() {
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "one", .ext = "png"});
    }
    touch("one.png");
    empty = root + "空";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(empty)));
    ASSERT_NO_FATAL_FAILURE(showInFrame());
    frame->DesktopCombo()->addItem(QString::fromStdString(root));
    frame->DesktopCombo()->setCurrentIndex(frame->DesktopCombo()->count() - 1);
    ASSERT_EQ(framed->SelectFolderInTree(empty), 1);
    ASSERT_EQ(document.EntryList().GetFolderPath(), empty);
    ASSERT_EQ(document.FolderPath(), folder);
  }

  // Runs act on the search dialog once it is up; the dialog is closed
  // whatever act does (a failed assertion must not leave it waiting).
  static void withSearchDialog(std::function<void(CSearchDlg&)> act) {
    testsupport::onNextModal([act = std::move(act)](QWidget* modal) {
      const QPointer<QWidget> dialog = modal;
      struct Closer {
        const QPointer<QWidget>& dialog;
        ~Closer() {
          if (dialog && dialog->isVisible()) dialog->close();
        }
      } closer{dialog};
      auto* search = qobject_cast<CSearchDlg*>(modal);
      ASSERT_NE(search, nullptr);
      act(*search);
    });
  }

  std::string empty;
};

// A change of what the entries show redraws the folder shown, not the
// last folder whose catalogue was open.
TEST_F(ShownFolderTest, TheSettingsSheetRedrawsTheFolderShown) {
  ASSERT_NO_FATAL_FAILURE(showEmptyAfterFiled());
  frame->SetSettingsSheetRunner([](SettingsSheet& sheet) {
    sheet.MutableValues().KankyoShowExtMode = 1;
    return int(QDialog::Accepted);
  });
  frame->RunCommand(cmd::kSettings);
  EXPECT_EQ(document.EntryList().GetFolderPath(), empty);
  EXPECT_EQ(document.EntryList().GetCount(), 0);
  EXPECT_EQ(framed->GetFolderTree()->GetCurrentPath(), empty + "/");
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// The search dialog's target folder is the folder the user sees.
TEST_F(ShownFolderTest, TheSearchStartsFromTheFolderShown) {
  ASSERT_NO_FATAL_FAILURE(showEmptyAfterFiled());
  std::string target = "(no dialog)";
  withSearchDialog([&](CSearchDlg& dialog) { target = dialog.Conditions().folder; });
  frame->RunCommand(cmd::kSearch);
  EXPECT_EQ(target, "デスクトップ/空");
}

// "ビューワーの表示" on a hit opens the viewer over the hit's folder: the
// program stays busy until the way back, which frees it.
TEST_F(ShownFolderTest, AHitShownInTheViewerKeepsTheProgramBusyUntilTheWayBack) {
  ASSERT_NO_FATAL_FAILURE(showEmptyAfterFiled());
  framed->AttachViewerToFrame();
  withSearchDialog([](CSearchDlg& dialog) {
    dialog.Conditions().folder = "デスクトップ";
    dialog.LoadPages();
    dialog.OnSearch();
    const int hit = dialog.hits().Find(0, 1);
    ASSERT_GE(hit, 0);
    dialog.ChooseHitAndClose(hit, CSearchDlg::kShowInViewer);
  });
  frame->RunCommand(cmd::kSearch);
  ASSERT_TRUE(framed->viewerShown());
  EXPECT_EQ(document.EntryList().GetFolderPath(), folder);
  EXPECT_TRUE(IsBusy());

  frame->RunCommand(cmd::kViewerBack);
  EXPECT_FALSE(framed->viewerShown());
  EXPECT_FALSE(IsBusy());
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

}  // namespace
