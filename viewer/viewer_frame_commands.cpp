// The viewer frame's file commands: printing the shown page, and renaming
// the shown page or document.

#include "viewer/viewer_frame.h"

#include "document/page_edits.h"
#include "document/document_selection.h"
#include "document/image_utilities.h"
#include "document/launch_program.h"
#include "document/mail_documents.h"
#include "document/rename_messages.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "frame/frame_services.h"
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

// Also captions a page rename when OnRenameDocumentCommand ends in RenamePage, so the dialog and
// its messages keep the wording of the command that was chosen.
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
  // isFile is false for a missing path and for a directory of that name, so the mail step starts
  // only with a real file in the list.
  if (!QFileInfo(QString::fromStdString(file)).isFile()) {
    platform::messageBox("ファイルが存在していません。", platform::Buttons::Ok, platform::Icon::Warning, "メールの送信");
    return;
  }
  QStringList files{QString::fromStdString(file)};
  const std::string text = AttachedTextOf(folder, item_);
  // The attached text is optional: an empty path or a file that is not there leaves the document
  // alone in the list, without a message.
  if (!text.empty() && QFileInfo(QString::fromStdString(text)).isFile()) files << QString::fromStdString(text);
  SendMailFiles(files);
}

// Runs a chain of tests in which the first that fails sets the failure text. The last test is the
// launch itself, so an empty text at the end means that the program was started.
void ViewerFrame::OnLaunchShownFile() {
  if (!open_ || !pageShown_) return;
  const std::string folder = platform::withoutTrailingSlash(folder_);
  const QString file = QString::fromStdString(DocumentFileOf(folder, item_));
  // The confirmation's own failure texts, by what kept the file from opening.
  std::string failure;
  // Constructing the QFile opens nothing. The third test opens it only to learn whether it can be
  // read, and its destructor closes it on return.
  QFile readable(file);
  // Existence is tested first; otherwise a missing file would fail at the open below and be told
  // as a sharing violation.
  if (!QFileInfo(file).isFile()) {
    failure = "原因不明のエラーです。";
  } else if (IsProgramFile(file)) {
    // A program file is never handed to the desktop's opener; the user gets the same text as for a
    // file without an application.
    failure = "割り当てられているアプリケーションがありません。";
  } else if (!readable.open(QIODevice::ReadOnly)) {
    failure = "共有違反です。";
  } else if (!StartProgramTelling(QStringLiteral("xdg-open"), {file}, QString::fromStdString(folder), this,
                                  [](const QString& detail) {
                                    // The launcher ran, and no application took the file.
                                    platform::messageBox("割り当てられているアプリケーションがありません。\n" +
                                                             detail.toStdString(),
                                                         platform::Buttons::Ok, platform::Icon::Warning,
                                                         "外部プログラム起動確認ダイアログ");
                                  })) {
    // Without the desktop's opener no file has an application.
    const QString launcher = MissingLauncherText(QStringLiteral("xdg-open"));
    // When there is a launcher text it goes on a second line below the fixed one; when it is
    // empty, only the general error remains.
    failure = launcher.isEmpty() ? std::string("原因不明のエラーです。")
                                 : "割り当てられているアプリケーションがありません。\n" + launcher.toStdString();
  }
  // Covers the tests above and a failed start. The callback given to StartProgramTelling shows its
  // own message and captures nothing, so it holds no reference to this call's locals.
  if (!failure.empty())
    platform::messageBox(failure, platform::Buttons::Ok, platform::Icon::Warning, "外部プログラム起動確認ダイアログ");
}

// Printing happens only after the setup is accepted, with the settings read at that moment. The
// raise at the end runs after a cancel too.
void ViewerFrame::OnPrint() {
  ImageView* image = panes_->imageView();
  if (!open_ || !image->hasImage()) return;
  QPrinter printer(QPrinter::HighResolution);
  bool chosen = false;
  // When printerSetup_ is set, it prepares the printer in place of the dialog, and its result
  // decides whether to print.
  if (printerSetup_) {
    chosen = printerSetup_(printer);
  } else {
    QPrintDialog dialog(&printer, frame_->Window());
    // There is just the one shown page to print, so selection and page range are switched off and
    // the range is fixed at 1 to 1.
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
    // Zero or a negative setting becomes 150, so the page's size is never divided by an unusable
    // resolution.
    print.fallbackDpi = settings.KankyoBmpRes > 0 ? settings.KankyoBmpRes : 150;
    PrintViewerPage(printer, *image->control(), print);
  }
  frame_->Window()->raise();
  frame_->Window()->activateWindow();
}

// ---- renaming -----------------------------------------------------------------------------

std::optional<std::string> ViewerFrame::askTitle(const std::string& current, const QString& caption) {
  // nullopt means cancelled, and the callers then stop silently. An empty string is a different
  // answer: it goes on to the rename as a title.
  if (askTitle_) return askTitle_(current, caption);
  TitleDialog dialog(QString::fromStdString(current), caption, TitleDialog::kMaxTitleBytes, frame_->Window());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.newTitle().toStdString();
}

// The first member of a documents_ entry selects the path. Nonzero means a stack, whose number is
// the second member; 0 means that the entry is the page itself, so renaming the document renames
// the page.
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

// Renames the shown page whatever the entry's kind, so inside a stack the stack's own title stays
// as it is.
void ViewerFrame::OnRenamePageCommand() {
  if (!open_ || documents_.empty()) return;
  if (panes_->imageView()->state() == ImageView::kReadOnly) {
    platform::messageBox(kReadOnlyDocument, platform::Buttons::Ok, platform::Icon::Warning, kRenamePageCaption);
    return;
  }
  RenamePage(QString::fromUtf8(kRenamePageCaption));
}

// The page's file and its attached text take the new title through the
// document's rename, as the board's do (case ignored, as titles compare);
// the viewer shows what kept them from it.
bool ViewerFrame::RenamePage(const QString& caption) {
  if (edits_ == nullptr || !pageShown_) return false;
  const std::string caption8 = caption.toStdString();
  const auto title = askTitle(item_.Title, caption);
  if (!title) return false;
  // Filled in by edits_->RenamePage. item_ keeps the old values until the rename is known to be
  // done, so a refusal leaves the viewer's state as it was.
  ItemInfo renamedItem;
  const PageEditResult renamed = edits_->RenamePage(item_, *title, renamedItem);
  if (!renamed.done()) {
    // The name passed is the one the file would have had: the refused title with the page's
    // present extension.
    showRenameRefusal(renamed, caption8, FileNameOf(*title, item_.Ext), item_.TextExt);
    return false;
  }
  const std::string folder = platform::withoutTrailingSlash(folder_);
  // Must be built before item_ is overwritten below; afterwards both paths would carry the new
  // name and the panes would get no old path.
  const std::string oldFile = platform::joinPath(folder, FileNameOf(item_));
  // Taken from the item that the rename returned, not from the typed title, so the lists show the
  // name as it was recorded.
  const std::string newName = FileNameOf(renamedItem);
  const std::string newFile = platform::joinPath(folder, newName);
  item_ = renamedItem;
  // The rename stored the title and the dates; the rest of the row is as it was.
  storedRow_.Title = renamedItem.Title;
  storedRow_.LastModifiedDate = renamedItem.LastModifiedDate;
  storedRow_.LastAccessedDate = renamedItem.LastAccessedDate;
  panes_->imageView()->PageRenamed(oldFile, newFile);
  panes_->textPane()->PageRenamed(oldFile, newFile);
  const QString line = QString::fromStdString(newName);
  // page_ counts from 1 and the combo from 0: page 3 is item 2.
  pageCombo_->setItemText(page_ - 1, line);
  // Only an entry that is itself a page shows the file name in the document list. A stack's entry
  // shows the stack's title and stays.
  if (documents_[static_cast<std::size_t>(index_)].first == 0) documentCombo_->setItemText(index_, line);
  return true;
}

bool ViewerFrame::RenameDocument(const QString& caption) {
  if (edits_ == nullptr || documents_.empty()) return false;
  const int stackNo = documents_[static_cast<std::size_t>(index_)].second;
  // The title is fetched anew for the dialog's starting text. If there is none, the command ends
  // without asking or telling.
  const std::optional<std::string> current = edits_->StackTitle(stackNo);
  if (!current) return false;
  const auto title = askTitle(*current, caption);
  if (!title) return false;
  const PageEditResult renamed = edits_->RenameStack(stackNo, *title);
  if (!renamed.done()) {
    // A stack's title is passed as the name itself, and the text extension is empty because no
    // page item takes part here.
    showRenameRefusal(renamed, caption.toStdString(), *title, {});
    return false;
  }
  // Only the document list changes; item_, storedRow_ and the page list describe the page, which
  // keeps its name.
  documentCombo_->setItemText(index_, QString::fromStdString(*title));
  return true;
}

// Turns the status of a refused rename into a message. titleCheck, files and failure are each read
// in one case only, and newName and textExt serve FilesRefused alone. The switch has no default,
// so compilers that check enum switches can point out a status added later.
void ViewerFrame::showRenameRefusal(const PageEditResult& result, const std::string& caption,
                                    const std::string& newName, const std::string& textExt) {
  const auto tell = [&caption](const std::string& text) {
    platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, caption);
  };
  switch (result.status) {
    case PageEditResult::Status::Done:
    case PageEditResult::Status::Unchanged:
      break;
    case PageEditResult::Status::InvalidTitle:
      tell(TitleCheckMessage(result.titleCheck));
      break;
    case PageEditResult::Status::TitleTaken:
      tell(kTitleTaken);
      break;
    case PageEditResult::Status::FilesRefused:
      tell(DocumentRenameMessage(result.files, newName, textExt));
      break;
    // The text comes from the result instead of a fixed message, and the box gets no caption of
    // its own.
    case PageEditResult::Status::RowFailed:
      // The catalogue still names the old file, which has its name back.
      platform::messageBox(result.failure, platform::Buttons::Ok, platform::Icon::Warning);
      break;
  }
}
