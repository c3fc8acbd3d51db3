/*
 * Runs two title dialogs: one asks for a base title, the other edits a stack title and its page
 * titles. The constructor reads stack and pages through edit_, edits then stay in the dialog, and
 * OK hands them to Store in one call. Each row carries its page index and last accepted title
 * beside the visible text, and rowTitles collects the accepted ones for the checks and the store.
 * settingRows_ must be set around writes to rows, which would otherwise re-enter onRowEdited.
 */
#include "browser/title_change_dlg.h"

#include "catalogue/catalogue_text.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "platform/wait_cursor.h"
#include "dialogs/cp932_typing.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kTitleChangeCaption = "タイトル変更";

std::string trimmedTitle(const QString& text) { return text.trimmed().toStdString(); }

// Counts bytes in CP932, the measure of the title limits; text that cannot be converted is counted
// in UTF-8 instead. "頁1" gives 3, against 4 in UTF-8.
int sjisBytes(const std::string& text) {
  const auto encoded = platform::toCp932(text);
  return encoded ? static_cast<int>(encoded->size()) : static_cast<int>(text.size());
}

void addButtons(QDialog& dialog, QVBoxLayout& layout) {
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("ctl1"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("ctl2"));
  // accept is virtual, so OK reaches the dialog's own override with its checks.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout.addWidget(buttons);
}

using platform::WaitCursor;

}  // namespace

// ---- base title ------------------------------------------------------------------

BaseTitleDlg::BaseTitleDlg(int maxLength, QWidget* parent) : QDialog(parent), maxLength_(maxLength) {
  setObjectName(QStringLiteral("dlg10080"));
  setWindowTitle(QStringLiteral("一括変更"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("ベースとなるタイトルを入力してください。\n                    (拡張子は要りません。)"), this));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("ctl10081"));
  KeepCp932FormsWhileTyping(edit_);
  layout->addWidget(edit_);
  addButtons(*this, *layout);
  edit_->setFocus();
  edit_->selectAll();
}

void BaseTitleDlg::accept() {
  const std::string base = trimmedTitle(edit_->text());
  const char* caption = "一括変更";
  std::string message;
  // The first failing test picks the message. Two limits apply to the length, the caller's and 180
  // bytes: a maxLength of 200 still refuses 181 bytes, and one of 140 refuses 141.
  if (base.empty())
    message = "タイトルが入力されていません。";
  else if (sjisBytes(base) > maxLength_ || sjisBytes(base) >= 181)
    message = "タイトルが長すぎます。";
  else if (catalogue::checkNameText(base, catalogue::kTitleMaxBytes, false) != 0)
    message = std::string(catalogue::kForbiddenSet1) + std::string(catalogue::kForbiddenSet2) + "はタイトルには使用できません。";
  if (!message.empty()) {
    platform::messageBox(message, platform::Buttons::Ok, platform::Icon::Warning, caption);
    return;  // the dialog stays open
  }
  base_ = base;
  QDialog::accept();
}

// ---- title change ----------------------------------------------------------------

TitleChangeDlg::TitleChangeDlg(StackTitleEdit edit, QWidget* parent)
    : QDialog(parent), edit_(std::move(edit)), folder_(edit_.Folder()) {
  // folder_ was read from the member edit_, as the parameter had been moved from by then; this
  // relies on edit_ being declared before folder_.
  setObjectName(QStringLiteral("dlg10520"));
  setWindowTitle(QString::fromUtf8(kTitleChangeCaption));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("文書タイトル"), this));
  stackEdit_ = new QLineEdit(this);
  KeepCp932FormsWhileTyping(stackEdit_);
  stackEdit_->setObjectName(QStringLiteral("ctl10081"));
  layout->addWidget(stackEdit_);
  layout->addWidget(new QLabel(QStringLiteral("頁タイトル"), this));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ctl10082"));
  layout->addWidget(list_);
  auto* bulk = new QPushButton(QStringLiteral("一括変更"), this);
  bulk->setObjectName(QStringLiteral("ctl10083"));
  layout->addWidget(bulk);
  addButtons(*this, *layout);
  connect(bulk, &QPushButton::clicked, this, &TitleChangeDlg::OnBulkChange);
  connect(list_, &QListWidget::itemChanged, this, &TitleChangeDlg::onRowEdited);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) { list_->editItem(row); });
  connect(stackEdit_, &QLineEdit::editingFinished, this, [this] { checkStackTitle(); });
  baseTitleRunner = [this](int maxLength) -> std::optional<std::string> {
    BaseTitleDlg dialog(maxLength, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.baseTitle();
  };

  // If the read fails, loaded_ stays false: a bulk change then does nothing and OK closes the
  // dialog as a cancel.
  if (!edit_.Read(stack_, pages_)) return;
  stackEdit_->setText(QString::fromStdString(stack_.Title));
  // The rows belong to the list as soon as they are constructed, so the setData calls emit
  // itemChanged; the flag keeps the handler out.
  settingRows_ = true;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    auto* row = new QListWidgetItem(QString::fromStdString(pages_[i].Title), list_);
    row->setData(Qt::UserRole, static_cast<int>(i));
    row->setData(Qt::UserRole + 1, QString::fromStdString(pages_[i].Title));  // the accepted text
    row->setFlags(row->flags() | Qt::ItemIsEditable);
  }
  settingRows_ = false;
  loaded_ = true;
}

// Takes the accepted titles, not the visible text, in row order, which is the order of pages_
// since the rows were added from it.
std::vector<std::string> TitleChangeDlg::rowTitles() const {
  std::vector<std::string> titles;
  for (int r = 0; r < list_->count(); ++r) titles.push_back(list_->item(r)->data(Qt::UserRole + 1).toString().toStdString());
  return titles;
}

void TitleChangeDlg::tell(const std::string& text, const char* caption) {
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, caption);
}

void TitleChangeDlg::onRowEdited(QListWidgetItem* row) {
  if (settingRows_ || !row) return;
  const int index = row->data(Qt::UserRole).toInt();
  const QString accepted = row->data(Qt::UserRole + 1).toString();
  // Puts the accepted text back, then reports. The flag is needed because setText emits
  // itemChanged again.
  const auto refuse = [&](const std::string& message) {
    settingRows_ = true;
    row->setText(accepted);
    settingRows_ = false;
    if (!message.empty()) tell(message);
  };
  const std::string title = trimmedTitle(row->text());
  if (stacktitles::PageReadOnly(folder_, pages_[static_cast<std::size_t>(index)]))
    return refuse("この頁は書き込み禁止になっています。");
  if (const std::string message = stacktitles::PageTitleFormMessage(title, folder_); !message.empty())
    return refuse(message);
  // An unchanged title skips the search for duplicates. rowTitles still gives this row's former
  // title here, as the new one is recorded further down.
  if (title != accepted.toStdString() &&
      !edit_.PageTitleFree(pages_, rowTitles(), index, title))
    return refuse("同名のタイトルが存在します。");
  settingRows_ = true;
  row->setText(QString::fromStdString(title));
  row->setData(Qt::UserRole + 1, QString::fromStdString(title));
  settingRows_ = false;
}

// Runs when editing of the field finishes and again on OK. A refused title gives way to the one
// held in stack_, and false tells accept to stop before the store.
bool TitleChangeDlg::checkStackTitle() {
  const std::string title = stackEdit_->text().toStdString();
  const std::string message = edit_.StackTitleMessage(title);
  if (!message.empty()) {
    tell(message);
    stackEdit_->setText(QString::fromStdString(stack_.Title));
    return false;
  }
  stack_.Title = catalogue::cutToSjisBytes(title, catalogue::kTitleMaxBytes);
  return true;
}

void TitleChangeDlg::OnBulkChange() {
  if (!loaded_ || !baseTitleRunner) return;
  // The folder's bytes come off a budget of 240: a folder of 100 bytes leaves 140 for the base.
  const std::optional<std::string> base = baseTitleRunner(240 - sjisBytes(folder_));
  if (!base) return;
  setWindowTitle(QStringLiteral("タイトル変更(競合チェック中････)"));
  {
    WaitCursor wait;
    stack_.Title = edit_.BulkStackTitle(*base);
    stackEdit_->setText(QString::fromStdString(stack_.Title));
    int leftAlone = 0;
    const std::vector<std::string> titles = edit_.BulkPageTitles(pages_, *base, leftAlone);
    settingRows_ = true;
    // Titles are matched to rows by position. Text and accepted title are written together, as the
    // handler that records an accepted title is held off.
    for (int r = 0; r < list_->count() && r < static_cast<int>(titles.size()); ++r) {
      list_->item(r)->setText(QString::fromStdString(titles[static_cast<std::size_t>(r)]));
      list_->item(r)->setData(Qt::UserRole + 1, QString::fromStdString(titles[static_cast<std::size_t>(r)]));
    }
    settingRows_ = false;
    if (leftAlone > 0) tell("書き込み禁止により、\n変更できない頁がありました。");
  }
  setWindowTitle(QString::fromUtf8(kTitleChangeCaption));
}

void TitleChangeDlg::accept() {
  if (!loaded_) return QDialog::reject();
  if (!checkStackTitle()) return;
  setWindowTitle(QStringLiteral("タイトル変更(タイトル変更中････)"));
  EditResult stored;
  {
    WaitCursor wait;
    stored = edit_.Store(stack_, pages_, rowTitles());
  }
  // Failures do not keep the dialog open: they are reported and it still closes as accepted.
  for (const EditFailure& failure : stored.failuresLeft())
    platform::messageBox(failure.message, platform::Buttons::Ok, platform::Icon::Warning);
  setWindowTitle(QString::fromUtf8(kTitleChangeCaption));
  if (!stored.notRenamed.empty()) {
    std::string names;
    // The leading line break puts each name on a line of its own below the sentence.
    for (const std::string& name : stored.notRenamed) names += "\n" + name;
    tell("次の頁のタイトルを変更できませんでした。" + names);
  }
  QDialog::accept();
}
