/*
 * Lets the user edit the list of launchable applications on an in-memory copy, which accept writes
 * to the ini file. Choosing a row in either list sends its entry through TakeEntry into the
 * fields, code_ and ownEntry_; adding or updating checks them with CheckEntry and builds the
 * stored code with EditedCode. Row n of a list widget stands for element n of its vector, so both
 * must change together. Only one of the two lists holds a selection at a time.
 */
#include "shell/app_bar_dlg.h"

#include "document/sibling_applications.h"

#include "platform/user_interaction.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr const char* kRegistrationCaption = "アプリケーションの登録";

void refuse(const QString& text) {
  platform::messageBox(text.toStdString(), platform::Buttons::Ok, platform::Icon::Warning, kRegistrationCaption);
}

// Each button's id is its position in texts, counted from 0, so the third text gets id 2. These
// ids go into the launch code, so reordering the texts would change what is stored.
QButtonGroup* radiosOf(QWidget* parent, QGroupBox* box, std::initializer_list<const char*> texts) {
  auto* group = new QButtonGroup(parent);
  auto* layout = new QVBoxLayout(box);
  int id = 0;
  for (const char* text : texts) {
    auto* button = new QRadioButton(QString::fromUtf8(text), box);
    layout->addWidget(button);
    group->addButton(button, id++);
  }
  return group;
}

}  // namespace

AppRegistrationDlg::AppRegistrationDlg(std::string iniPath, QString appRegPath, QWidget* parent,
                                       const QStringList& applicationFolders)
    : QDialog(parent),
      iniPath_(std::move(iniPath)),
      fileChooser_([](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QStringLiteral("登録ファイルの選択"));
      }) {
  setObjectName(QStringLiteral("dlg10030"));
  setWindowTitle(QStringLiteral("起動アプリケーションの設定"));
  registeredList_ = new QListWidget(this);
  registeredList_->setObjectName(QStringLiteral("registeredList"));
  candidateList_ = new QListWidget(this);
  candidateList_->setObjectName(QStringLiteral("candidateList"));
  programEdit_ = new QLineEdit(this);
  programEdit_->setObjectName(QStringLiteral("ctl10033"));
  menuEdit_ = new QLineEdit(this);
  menuEdit_->setObjectName(QStringLiteral("ctl10034"));
  auto* modeBox = new QGroupBox(QStringLiteral("複数ファイルの起動"), this);
  modeGroup_ = radiosOf(this, modeBox, {"不可", "複数回に分けて起動", "一度に起動可能"});
  auto* prepBox = new QGroupBox(QStringLiteral("画像の変換"), this);
  preparationGroup_ =
      radiosOf(this, prepBox, {"変換なし", "BMP画像にする", "白黒BMP画像にする", "OCR処理  テキストファイルにする"});
  auto* browse = new QPushButton(QStringLiteral("参照..."), this);
  add_ = new QPushButton(QStringLiteral("追加"), this);
  update_ = new QPushButton(QStringLiteral("更新"), this);
  delete_ = new QPushButton(QStringLiteral("削除"), this);
  auto* done = new QPushButton(QStringLiteral("終了"), this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("登録済みアプリケーション"), this), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("登録候補"), this), 0, 1);
  grid->addWidget(registeredList_, 1, 0);
  grid->addWidget(candidateList_, 1, 1);
  auto* form = new QGridLayout;
  form->addWidget(new QLabel(QStringLiteral("ファイル名"), this), 0, 0);
  form->addWidget(programEdit_, 0, 1);
  form->addWidget(browse, 0, 2);
  form->addWidget(new QLabel(QStringLiteral("メニュー名"), this), 1, 0);
  form->addWidget(menuEdit_, 1, 1);
  grid->addLayout(form, 2, 0, 1, 2);
  grid->addWidget(modeBox, 3, 0);
  grid->addWidget(prepBox, 3, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add_, update_, delete_}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(done);
  grid->addLayout(buttons, 4, 0, 1, 2);

  registered_ = ReadRegistrations(iniPath_);
  candidates_ = ReadCandidates(appRegPath, registered_);
  // Desktop applications are read against both lists, so the entries registered and those already
  // offered are passed together.
  std::vector<AppRegistration> taken = registered_;
  taken.insert(taken.end(), candidates_.begin(), candidates_.end());
  for (AppRegistration& offer : ReadDesktopApplications(applicationFolders, taken)) candidates_.push_back(std::move(offer));
  // The items are added in vector order, which the handlers rely on when they use a row as an
  // index.
  for (const auto& e : registered_) registeredList_->addItem(e.menuText);
  for (const auto& e : candidates_) candidateList_->addItem(e.menuText);
  // Nothing is chosen yet; a selection, typed text or a browsed file enables the buttons that
  // apply.
  for (QPushButton* b : {add_, update_, delete_}) b->setEnabled(false);

  // The connections come after the lists are filled, so the setup above runs no handler.
  connect(registeredList_, &QListWidget::currentRowChanged, this, &AppRegistrationDlg::OnRegisteredChosen);
  connect(candidateList_, &QListWidget::currentRowChanged, this, &AppRegistrationDlg::OnCandidateChosen);
  connect(browse, &QPushButton::clicked, this, &AppRegistrationDlg::OnBrowse);
  connect(add_, &QPushButton::clicked, this, &AppRegistrationDlg::OnAdd);
  connect(update_, &QPushButton::clicked, this, &AppRegistrationDlg::OnUpdate);
  connect(delete_, &QPushButton::clicked, this, &AppRegistrationDlg::OnDelete);
  connect(done, &QPushButton::clicked, this, &AppRegistrationDlg::accept);
  // textEdited reports the user's typing but not setText, so filling the fields from a chosen
  // entry does not touch the Add button.
  connect(programEdit_, &QLineEdit::textEdited, this, &AppRegistrationDlg::EnableAddForTexts);
  connect(menuEdit_, &QLineEdit::textEdited, this, &AppRegistrationDlg::EnableAddForTexts);
}

// Checks the button with this id; an id without a button, such as -1, leaves the whole group
// unchecked.
void AppRegistrationDlg::SetRadio(QButtonGroup* group, int id) {
  if (QAbstractButton* b = group->button(id)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for
  // the loop.
  group->setExclusive(false);
  for (QAbstractButton* b : group->buttons()) b->setChecked(false);
  group->setExclusive(true);
}

// The menu name is left out: it stays editable for entries whose program and launch choices are
// fixed.
void AppRegistrationDlg::EnableChoices(bool on) {
  for (QButtonGroup* g : {modeGroup_, preparationGroup_})
    for (QAbstractButton* b : g->buttons()) b->setEnabled(on);
  programEdit_->setEnabled(on);
}

void AppRegistrationDlg::TakeEntry(const AppRegistration& entry) {
  menuEdit_->setText(entry.menuText);
  programEdit_->setText(entry.programPath);
  code_ = entry.code;
  // A negative code marks an entry with its own fixed handling. It has no mode or preparation to
  // show, so the radios are cleared and locked, and EditedCode later returns the code unchanged.
  ownEntry_ = code_ < 0;
  if (ownEntry_) {
    SetRadio(modeGroup_, -1);
    SetRadio(preparationGroup_, -1);
    EnableChoices(false);
  } else {
    SetRadio(modeGroup_, LaunchMode(code_));
    // Converts the stored preparation to the radio's id. EditedCode uses the same function for the
    // way back, so it has to be its own inverse.
    SetRadio(preparationGroup_, SwapPreparation(Preparation(code_)));
    EnableChoices(true);
  }
}

void AppRegistrationDlg::OnRegisteredChosen(int row) {
  // Row -1 arrives when the list loses its current item; the fields then keep their contents.
  if (row < 0 || static_cast<std::size_t>(row) >= registered_.size()) return;
  update_->setEnabled(true);
  delete_->setEnabled(true);
  add_->setEnabled(false);
  // Clears the other list's choice silently. OnAdd takes a current candidate row as the entry
  // being registered, so a leftover choice there would remove the wrong candidate.
  candidateList_->blockSignals(true);
  candidateList_->setCurrentRow(-1);
  candidateList_->blockSignals(false);
  TakeEntry(registered_[static_cast<std::size_t>(row)]);
}

void AppRegistrationDlg::OnCandidateChosen(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= candidates_.size()) return;
  add_->setEnabled(true);
  update_->setEnabled(false);
  delete_->setEnabled(false);
  registeredList_->blockSignals(true);
  registeredList_->setCurrentRow(-1);
  registeredList_->blockSignals(false);
  TakeEntry(candidates_[static_cast<std::size_t>(row)]);
}

// Typing while a registered entry is chosen can also enable Add, so a changed copy can be added
// under another menu name.
void AppRegistrationDlg::EnableAddForTexts() {
  add_->setEnabled(!programEdit_->text().isEmpty() && !menuEdit_->text().isEmpty());
}

void AppRegistrationDlg::OnBrowse() {
  const QString path = fileChooser_(this);
  // An empty path means the choice was cancelled, and the fields stay as they are.
  if (path.isEmpty()) return;
  programEdit_->setText(path);
  // Defaults fill only a group with nothing checked, as after an entry with a negative code; a
  // choice already made is kept.
  if (modeGroup_->checkedId() < 0) SetRadio(modeGroup_, 2);
  if (preparationGroup_->checkedId() < 0) SetRadio(preparationGroup_, 0);
  // A browsed file turns the edited entry into an ordinary one, whose code then comes from the
  // radios.
  code_ = 0;
  ownEntry_ = false;
  EnableChoices(true);
  // setText does not trigger the textEdited connection, so the Add button is refreshed by hand.
  EnableAddForTexts();
  menuEdit_->setFocus();
  menuEdit_->selectAll();
}

int AppRegistrationDlg::EditedCode() const {
  if (ownEntry_) return code_;
  // checkedId is -1 when nothing is checked; max turns that into choice 0.
  const int mode = std::max(0, modeGroup_->checkedId());
  const int preparation = std::max(0, preparationGroup_->checkedId());
  return MakeLaunchCode(mode, SwapPreparation(preparation));
}

// Checks the fields and reports the first problem only. self is the row being updated, which may
// keep its own name; -1 matches no row, so an added entry must differ from every registered name.
// On success *program holds the path to store. update affects only the wording of one message.
bool AppRegistrationDlg::CheckEntry(int self, bool update, QString* program) {
  const QString menu = menuEdit_->text();
  if (menu.isEmpty()) {
    refuse(QStringLiteral("文字が入力されていません。"));
    return false;
  }
  for (std::size_t i = 0; i < registered_.size(); ++i)
    if (static_cast<int>(i) != self && registered_[i].menuText == menu) {
      refuse(QStringLiteral("同名の項目が登録されています。"));
      return false;
    }
  *program = programEdit_->text();
  // Entries with a negative code need no file name. Some require their application to be found,
  // and the handwriting one stores the path that was found.
  if (ownEntry_) {
    if (code_ == kOcrApplicationCode && FindOcrApplication() <= 0) {
      refuse(QStringLiteral("Lumora を発見できませんでした。"));
      return false;
    }
    if (code_ == kCardApplicationCode && FindCardApplication() <= 0) {
      refuse(QStringLiteral("Cardello を発見できませんでした。"));
      return false;
    }
    if (code_ == kHandwritingApplicationCode) {
      const QString found = FindProgram(QStringLiteral("pw_hand"));
      if (found.isEmpty()) {
        refuse(QStringLiteral("Penwise を発見できませんでした。"));
        return false;
      }
      *program = found;
    }
    return true;
  }
  if (program->isEmpty()) {
    refuse(QStringLiteral("ファイル名が入力されていません。"));
    return false;
  }
  // The path returned by the search replaces the typed text, so that is what gets registered.
  const QString found = FindProgram(*program);
  if (found.isEmpty()) {
    refuse((update ? QStringLiteral("ファイルが見つかりません\n") : QStringLiteral("ファイルが見つかりません。\n")) + *program);
    return false;
  }
  *program = found;
  return true;
}

void AppRegistrationDlg::OnAdd() {
  // The limit is tested before the fields, so a full list is reported first.
  if (registered_.size() >= static_cast<std::size_t>(kMaxRegisteredApplications)) {
    refuse(QStringLiteral("登録可能数を超えます。\n登録をキャンセルします。"));
    return;
  }
  QString program;
  if (!CheckEntry(-1, false, &program)) return;
  registered_.push_back({menuEdit_->text(), program, EditedCode()});
  registeredList_->addItem(menuEdit_->text());
  const int candidate = candidateList_->currentRow();
  if (candidate >= 0) {
    // A registered candidate leaves both the vector and the widget, which keeps the later rows
    // aligned: after row 2 goes, the former row 3 is row 2 in both.
    candidates_.erase(candidates_.begin() + candidate);
    // Taking out the current item makes a neighbour current. Unblocked, that would run
    // OnCandidateChosen and load the neighbour into the fields.
    candidateList_->blockSignals(true);
    // takeItem gives the item to the caller, so it is deleted here.
    delete candidateList_->takeItem(candidate);
    candidateList_->setCurrentRow(-1);
    candidateList_->blockSignals(false);
  }
  add_->setEnabled(false);
  update_->setEnabled(true);
  delete_->setEnabled(true);
}

void AppRegistrationDlg::OnUpdate() {
  const int row = registeredList_->currentRow();
  if (row < 0) return;
  QString program;
  if (!CheckEntry(row, true, &program)) return;
  // Replaces the entry in place, so its position among the registrations stays the same.
  registered_[static_cast<std::size_t>(row)] = {menuEdit_->text(), program, EditedCode()};
  registeredList_->item(row)->setText(menuEdit_->text());
  for (QPushButton* b : {add_, update_, delete_}) b->setEnabled(false);
}

void AppRegistrationDlg::OnDelete() {
  const int row = registeredList_->currentRow();
  if (row < 0) return;
  if (platform::messageBox("登録を削除します。\nよろしいですか？", platform::Buttons::OkCancel, platform::Icon::Question,
                           kRegistrationCaption) != platform::Answer::Ok)
    return;
  registered_.erase(registered_.begin() + row);
  // Blocked for the same reason as in OnAdd: the neighbour that becomes current must not be loaded
  // into the fields.
  registeredList_->blockSignals(true);
  delete registeredList_->takeItem(row);
  registeredList_->setCurrentRow(-1);
  registeredList_->blockSignals(false);
  for (QPushButton* b : {add_, update_, delete_}) b->setEnabled(false);
  // From here the fields return to a blank ordinary entry, ready for a new program.
  if (modeGroup_->checkedId() < 0) SetRadio(modeGroup_, 2);
  if (preparationGroup_->checkedId() < 0) SetRadio(preparationGroup_, 0);
  EnableChoices(true);
  programEdit_->clear();
  menuEdit_->clear();
  code_ = -1;
  // With ownEntry_ false, EditedCode reads the radios and does not use the -1 in code_.
  ownEntry_ = false;
}

// The one place where the edited list is written. A failed write is reported, and the dialog
// closes in either case.
void AppRegistrationDlg::accept() {
  if (!WriteRegistrations(iniPath_, registered_))
    platform::messageBox("アプリケーションの登録を保存できませんでした。", platform::Buttons::Ok, platform::Icon::Error, kRegistrationCaption);
  QDialog::accept();
}
