// The viewer frame's file commands: printing the shown page, and renaming
// the shown page or document.

#include "viewer/viewer_frame.h"

#include "catalogue/folder_database.h"
#include "document/document_rename.h"
#include "document/document_selection.h"
#include "document/image_utilities.h"
#include "document/launch_program.h"
#include "document/mail_documents.h"
#include "document/rename_messages.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "shell/image_ctrl.h"
#include "shell/frame_services.h"
#include "viewer/attached_text_pane.h"
#include "viewer/image_view.h"
#include "viewer/viewer_dialogs.h"
#include "viewer/viewer_pane_wnd.h"
#include "viewer/viewer_print.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kRenameDocumentCaption = "文書タイトルの変更";
constexpr const char* kRenamePageCaption = "頁タイトルの変更";
constexpr const char* kReadOnlyDocument = "この文書は書き込み禁止です。";
constexpr const char* kTitleTaken =
    "フォルダ内に同名のタイトル、または同名のファイルが存在します。\n別のタイトルを指定してください。";

}  // namespace

// ---- printing -----------------------------------------------------------------------------

void ViewerFrame::OnMail() {
  if (!open_ || !pageShown_ || !IsMailAvailable()) return;
  const std::string folder = platform::withoutTrailingSlash(folder_);
  const std::string file = DocumentFileOf(folder, item_);
  if (!QFileInfo(QString::fromStdString(file)).isFile()) {
    platform::messageBox("ファイルが存在していません。", platform::Buttons::Ok, platform::Icon::Warning, "メールの送信");
    return;
  }
  QStringList files{QString::fromStdString(file)};
  const std::string text = AttachedTextOf(folder, item_);
  if (!text.empty() && QFileInfo(QString::fromStdString(text)).isFile()) files << QString::fromStdString(text);
  SendMailFiles(files);
}

void ViewerFrame::OnLaunchShownFile() {
  if (!open_ || !pageShown_) return;
  const std::string folder = platform::withoutTrailingSlash(folder_);
  const QString file = QString::fromStdString(DocumentFileOf(folder, item_));
  // The confirmation's own failure texts, by what kept the file from opening.
  std::string failure;
  QFile readable(file);
  if (!QFileInfo(file).isFile()) {
    failure = "原因不明のエラーです。";
  } else if (IsProgramFile(file)) {
    failure = "割り当てられているアプリケーションがありません。";
  } else if (!readable.open(QIODevice::ReadOnly)) {
    failure = "共有違反です。";
  } else if (!StartProgram(QStringLiteral("xdg-open"), {file}, QString::fromStdString(folder))) {
    // Without the desktop's opener no file has an application.
    const QString launcher = MissingLauncherText(QStringLiteral("xdg-open"));
    failure = launcher.isEmpty() ? std::string("原因不明のエラーです。")
                                 : "割り当てられているアプリケーションがありません。\n" + launcher.toStdString();
  }
  if (!failure.empty())
    platform::messageBox(failure, platform::Buttons::Ok, platform::Icon::Warning, "外部プログラム起動確認ダイアログ");
}

void ViewerFrame::OnPrint() {
  ImageView* image = panes_->imageView();
  if (!open_ || !image->hasImage()) return;
  QPrinter printer(QPrinter::HighResolution);
  bool chosen = false;
  if (printerSetup_) {
    chosen = printerSetup_(printer);
  } else {
    QPrintDialog dialog(&printer, frame_->Window());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setMinMax(1, 1);
    chosen = dialog.exec() == QDialog::Accepted;
  }
  if (chosen) {
    const KankyoSettings& settings = frame_->Settings();
    ViewerPrintSettings print;
    print.leftMarginMm = settings.KankyoPrintSpaceX;
    print.topMarginMm = settings.KankyoPrintSpaceY;
    print.rotateToPaper = settings.KankyoPrintRotate != 0;
    print.fallbackDpi = settings.KankyoBmpRes > 0 ? settings.KankyoBmpRes : 150;
    PrintViewerPage(printer, *image->control(), print);
  }
  frame_->Window()->raise();
  frame_->Window()->activateWindow();
}

// ---- renaming -----------------------------------------------------------------------------

std::optional<std::string> ViewerFrame::askTitle(const std::string& current, const QString& caption) {
  if (askTitle_) return askTitle_(current, caption);
  TitleDialog dialog(QString::fromStdString(current), caption, TitleDialog::kMaxTitleBytes, frame_->Window());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.newTitle().toStdString();
}

void ViewerFrame::OnRenameDocumentCommand() {
  if (!open_ || documents_.empty()) return;
  if (documents_[static_cast<std::size_t>(index_)].first != 0) {
    RenameDocument(QString::fromUtf8(kRenameDocumentCaption));
    return;
  }
  if (panes_->imageView()->state() == ImageView::kReadOnly) {
    platform::messageBox(kReadOnlyDocument, platform::Buttons::Ok, platform::Icon::Warning, kRenameDocumentCaption);
    return;
  }
  RenamePage(QString::fromUtf8(kRenameDocumentCaption));
}

void ViewerFrame::OnRenamePageCommand() {
  if (!open_ || documents_.empty()) return;
  if (panes_->imageView()->state() == ImageView::kReadOnly) {
    platform::messageBox(kReadOnlyDocument, platform::Buttons::Ok, platform::Icon::Warning, kRenamePageCaption);
    return;
  }
  RenamePage(QString::fromUtf8(kRenamePageCaption));
}

// The page's file and its attached text take the new title through the
// same rename as the board's: both or neither, never over another file
// (case ignored, as titles compare). The catalogue follows only once the
// files bear their new names, and gives them back when it will not.
bool ViewerFrame::RenamePage(const QString& caption) {
  if (db_ == nullptr || !pageShown_) return false;
  const std::string caption8 = caption.toStdString();
  const auto tell = [&caption8](const std::string& text) {
    platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, caption8);
  };
  const auto title = askTitle(item_.Title, caption);
  if (!title || *title == item_.Title) return false;
  const std::string folder = platform::withoutTrailingSlash(folder_);
  if (const int check = CheckTitle(*title, item_.Ext, folder); check != kTitleValid) {
    tell(TitleCheckMessage(check));
    return false;
  }
  int found = 0;
  int itemNo = 0;
  db_->FindItem(*title, item_.Ext, found, itemNo);
  if (found != 0 && itemNo != item_.ItemNo) {
    tell(kTitleTaken);
    return false;
  }
  const std::string oldName = FileNameOf(item_.Title, item_.Ext);
  const std::string newName = FileNameOf(*title, item_.Ext);
  ItemInfo renamedItem = item_;
  const int today = platform::todayYmd();
  renamedItem.Title = *title;
  renamedItem.LastModifiedDate = today;
  renamedItem.LastAccessedDate = today;
  int written = 0;
  auto recordRow = [&] {
    written = db_->SetItemInfo(
        renamedItem, fieldmask::kItemTitle | fieldmask::kItemLastModifiedDate | fieldmask::kItemLastAccessedDate);
    return written == 0;
  };
  if (const DocumentRename renamed = RenameDocumentFiles(folder, oldName, newName, item_.TextExt, recordRow);
      renamed != DocumentRename::Done) {
    if (renamed == DocumentRename::RowFailed) {
      // The catalogue still names the old file, which has its name back.
      SetActiveFolderDatabase(db_);
      ShowLastDbError(written, false);
      return false;
    }
    tell(renamed == DocumentRename::NameTaken ? std::string(kTitleTaken)
                                              : DocumentRenameMessage(renamed, newName, item_.TextExt));
    return false;
  }
  item_ = renamedItem;
  const std::string oldFile = platform::joinPath(folder, oldName);
  const std::string newFile = platform::joinPath(folder, newName);
  panes_->imageView()->PageRenamed(oldFile, newFile);
  panes_->textPane()->PageRenamed(oldFile, newFile);
  const QString line = QString::fromStdString(newName);
  pageCombo_->setItemText(page_ - 1, line);
  if (documents_[static_cast<std::size_t>(index_)].first == 0) documentCombo_->setItemText(index_, line);
  return true;
}

bool ViewerFrame::RenameDocument(const QString& caption) {
  if (db_ == nullptr || documents_.empty()) return false;
  const int stackNo = documents_[static_cast<std::size_t>(index_)].second;
  StackInfo stack;
  if (db_->GetStackInfo(stackNo, stack) != dbresult::kOk) return false;
  const auto title = askTitle(stack.Title, caption);
  if (!title || *title == stack.Title) return false;
  int found = 0;
  int other = 0;
  db_->FindStack(*title, found, other);
  if (found != 0) {
    platform::messageBox(kTitleTaken, platform::Buttons::Ok, platform::Icon::Warning, caption.toStdString());
    return false;
  }
  const int today = platform::todayYmd();
  stack.Title = *title;
  stack.LastModifiedDate = today;
  stack.LastAccessedDate = today;
  db_->SetStackInfo(stack, fieldmask::kStackTitle | fieldmask::kStackLastModifiedDate |
                               fieldmask::kStackLastAccessedDate);
  documentCombo_->setItemText(index_, QString::fromStdString(stack.Title));
  return true;
}
