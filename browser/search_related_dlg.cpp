/*
 * Lets the user edit a search's words with the help of a related-word dictionary, and maintain
 * that dictionary group by group. The dialogs look up a headword in the engine and then read its
 * group lines by index, so a lookup has to come before reading or deleting a group. The
 * maintenance dialog opens the group dialog, takes back its registration text and passes it to the
 * engine, which it also does for deletions; with an open work log it records those changes. Words
 * and lines kept for the engine stay as Shift-JIS bytes on the list items, beside the text shown.
 * The repair replays a cumulative log and is offered until the first record is written.
 */
#include "browser/search_related_dlg.h"

#include "catalogue/related_word_dictionary.h"
#include "dialogs/paint_now.h"
#include "platform/file_ops.h"
#include "platform/control_name.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// RelatedWordGroupDlg stores single words under the same role. Code that compares or hands on
// these bytes reads the role and not the item text, so they never make a round trip through
// QString.
constexpr int kLineRole = Qt::UserRole + 1;  // a group line's Shift-JIS bytes

using platform::controlName;

void tellRelated(const char* text, const char* caption, platform::Icon icon = platform::Icon::Error) {
  platform::messageBox(text, platform::Buttons::Ok, icon, caption);
}

// Text for which the conversion gives no value becomes an empty string. OnAddWord and
// RelatedWordMaintDlg::OnLookup stop on an empty word, so such input is dropped there without a
// message.
std::string sjis(const QString& text) { return platform::qToCp932(text).value_or(std::string()); }
QString shown(const std::string& sjisText) { return platform::qFromCp932(sjisText); }

// At most maxBytes of Shift-JIS, never cutting a double-byte character.
std::string cutBytes(const std::string& text, int maxBytes) {
  // i moves on by whole characters and stops before the one that would pass the limit. With
  // maxBytes 60 and 59 single-byte characters followed by a double-byte one, i is 59 and 59 + 2
  // exceeds 60, so 59 bytes are returned.
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t step = platform::isSjisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + step > static_cast<std::size_t>(maxBytes)) break;
    i += step;
  }
  // A lead byte at the very end of the text still counts as two, which carries i one past the
  // size; the min brings it back.
  return text.substr(0, std::min(i, text.size()));
}

// An id of 0 leaves the button unnamed, and the caller may name it itself. Auto-default is off
// because QDialog would otherwise let Enter press one of these buttons, while Enter in the edit
// fields is meant to add a word or start a lookup.
QPushButton* button(const char* text, int id, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (id) b->setObjectName(controlName(id));
  b->setAutoDefault(false);
  return b;
}

QListWidget* listBox(int id, QWidget* parent, bool multi) {
  auto* list = new QListWidget(parent);
  list->setObjectName(controlName(id));
  list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  return list;
}

// Fills list with the headword's group lines, as the maintenance and the
// selection dialogs show them. The engine's count, or -1 after a failure.
int fillGroupLines(const std::string& headword, QListWidget& list, QLabel* count) {
  // The list may be disabled from an earlier lookup that found nothing, so it is enabled again
  // before each fill.
  list.clear();
  list.setEnabled(true);
  const int found = LookupRelatedWords(headword);
  // The label is set before the failure check, so a failed lookup shows the same text as an empty
  // result; only the message and the -1 tell them apart.
  if (count) count->setText(found > 0 ? QString::number(found) : QStringLiteral("なし"));
  if (found < 0) {
    tellRelated("関連語辞書は他のプロセスが使用中です", "エラー");
    return -1;
  }
  if (found == 0) {
    // The notice is an ordinary row without kLineRole data. Disabling the list keeps it from being
    // picked, and code that acts on a selection tests isEnabled for the same reason.
    list.addItem(QStringLiteral("関連語はありません"));
    list.setEnabled(false);
    return 0;
  }
  // Row i holds the engine's group i. OnModifyGroup and OnDeleteGroup pass the row number to
  // DeleteRelatedGroup, so sorting or filtering the rows here would make them delete the wrong
  // group.
  for (int i = 0; i < found; ++i) {
    std::string line;
    if (!ReadRelatedGroupLine(i, line)) {
      tellRelated("関連語リストを作成できませんでした", "エラー");
      // A partly read list is thrown away, so the caller sees either all the groups or none.
      list.clear();
      return -1;
    }
    auto* item = new QListWidgetItem(shown(line), &list);
    item->setData(kLineRole, QByteArray::fromStdString(line));
  }
  return found;
}

}  // namespace

// ---- search words ------------------------------------------------------------

QStringList SplitSearchWords(const QString& text) {
  // Quotes only switch the meaning of the comma and are dropped themselves. The text a, "b,c" d
  // gives the two words "a" and "b,c d"; a,,b gives "a" and "b". With an unclosed quote the rest
  // of the text is one word.
  QStringList words;
  QString word;
  bool quoted = false;
  for (const QChar c : text) {
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (c == u',' && !quoted) {
      if (!word.trimmed().isEmpty()) words << word.trimmed();
      word.clear();
      continue;
    }
    word += c;
  }
  // The last word has no comma after it, so it is added here.
  if (!word.trimmed().isEmpty()) words << word.trimmed();
  return words;
}

RelatedWordsDlg::RelatedWordsDlg(const QString& searchWords, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg10180"));
  setWindowTitle(QStringLiteral("関連語"));
  words_ = listBox(0x27c5, this, true);
  related_ = listBox(0x27c6, this, true);
  add_ = button("追加", 0x27c7, this);
  delete_ = button("削除", 0x27c8, this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("検索する単語")), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("関連語")), 0, 2);
  grid->addWidget(words_, 1, 0, 3, 1);
  grid->addWidget(add_, 1, 1);
  grid->addWidget(delete_, 2, 1);
  grid->addWidget(related_, 1, 2, 3, 1);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  grid->addWidget(box, 4, 0, 1, 3);
  connect(box, &QDialogButtonBox::accepted, this, &RelatedWordsDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &RelatedWordsDlg::reject);

  for (const QString& word : SplitSearchWords(searchWords)) words_->addItem(word);
  // Deleting needs at least two words, since OnDelete leaves one in the list.
  delete_->setEnabled(words_->count() > 1);
  add_->setEnabled(false);
  connect(words_, &QListWidget::itemSelectionChanged, this, &RelatedWordsDlg::OnLookup);
  connect(related_, &QListWidget::itemSelectionChanged, this,
          [this] { add_->setEnabled(!related_->selectedItems().isEmpty()); });
  connect(related_, &QListWidget::itemDoubleClicked, this, &RelatedWordsDlg::OnAdd);
  connect(add_, &QPushButton::clicked, this, &RelatedWordsDlg::OnAdd);
  connect(delete_, &QPushButton::clicked, this, &RelatedWordsDlg::OnDelete);
  // This comes after the connections on purpose: selecting the first row raises
  // itemSelectionChanged, and OnLookup fills the related words as the dialog opens.
  if (words_->count() > 0) words_->setCurrentRow(0);
}

// Runs on each change of the selection in words_. The related words are those of a single
// headword, so with no word or several selected the right-hand list stays empty.
void RelatedWordsDlg::OnLookup() {
  related_->clear();
  related_->setEnabled(true);
  add_->setEnabled(false);
  const auto selected = words_->selectedItems();
  if (selected.size() != 1) return;
  const std::string word = sjis(selected.front()->text());
  // A word of 64 bytes is still looked up; from 65 on the list just stays empty, without a
  // message.
  if (word.size() >= 65) return;
  const int found = LookupRelatedWords(word);
  if (found < 0) {
    tellRelated("関連語辞書は他のプロセスが使用中です", "エラー");
    return;
  }
  if (found == 0) {
    related_->addItem(QStringLiteral("関連語はありません"));
    related_->setEnabled(false);
    return;
  }
  // The groups are flattened into one list, and a word found in several of them appears once, at
  // its first place. Groups with the words a b and b c give a, b, c.
  QStringList seen;
  for (int i = 0; i < found; ++i) {
    std::string line;
    if (!ReadRelatedGroupLine(i, line)) {
      tellRelated("関連語リストを作成できませんでした", "エラー");
      related_->clear();
      return;
    }
    for (const std::string& w : SplitRelatedGroupLine(line)) {
      const QString text = shown(w);
      if (seen.contains(text)) continue;
      seen << text;
      related_->addItem(text);
    }
  }
}

// Serves both the button and a double click. Appending to words_ leaves its selection alone, so
// OnLookup does not run and the related list keeps its contents for further additions.
void RelatedWordsDlg::OnAdd() {
  if (!related_->isEnabled()) return;
  for (QListWidgetItem* item : related_->selectedItems()) words_->addItem(item->text());
  delete_->setEnabled(words_->count() > 1);
}

void RelatedWordsDlg::OnDelete() {
  const auto selected = words_->selectedItems();
  if (selected.isEmpty() || words_->count() < 2) return;
  // The topmost selected row is found before anything is removed, because the row numbers shift
  // with each removal.
  int lowest = words_->count();
  for (QListWidgetItem* item : selected) lowest = std::min(lowest, words_->row(item));
  for (QListWidgetItem* item : selected) {
    // One word always stays.
    if (words_->count() < 2) break;
    // takeItem only detaches the item, so it has to be deleted here. With all of three words
    // selected, two are removed and the check above keeps the third.
    delete words_->takeItem(words_->row(item));
  }
  words_->clearSelection();
  // The selection goes to the row that moved up into the gap, or to the new last row. Deleting
  // rows 3 and 4 of five leaves three words, and min(3, 2) selects row 2. The new selection makes
  // OnLookup refill the related words.
  words_->setCurrentRow(std::min(lowest, words_->count() - 1));
  delete_->setEnabled(words_->count() > 1);
}

// result_ is written here alone, so after a cancel SearchWords() is still empty.
void RelatedWordsDlg::accept() {
  QStringList words;
  for (int i = 0; i < words_->count(); ++i) words << words_->item(i)->text();
  result_ = words.join(QStringLiteral(", "));
  QDialog::accept();
}

// ---- group selection ---------------------------------------------------------

RelatedWordGroupSelectDlg::RelatedWordGroupSelectDlg(const std::string& headword, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("dlg10440"));
  setWindowTitle(QStringLiteral("関連語選択"));
  auto* head = new QLabel(shown(headword), this);
  head->setObjectName(controlName(0x28cb));
  auto* count = new QLabel(this);
  count->setObjectName(controlName(0x28ca));
  list_ = listBox(0x28c9, this, false);
  select_ = button("選択", 0, this);
  select_->setObjectName(QStringLiteral("ctlOK"));
  auto* cancel = button("キャンセル", 0, this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("見出し語")), 0, 0);
  grid->addWidget(head, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("グループ数")), 0, 2);
  grid->addWidget(count, 0, 3);
  grid->addWidget(list_, 1, 0, 1, 4);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(select_);
  row->addWidget(cancel);
  grid->addLayout(row, 2, 0, 1, 4);
  select_->setEnabled(false);
  // The lookup runs inside the constructor, so its error message can appear before the dialog
  // itself does. When it finds nothing or fails, the dialog still opens, but there is no group to
  // accept and the user can only cancel.
  fillGroupLines(headword, *list_, count);
  connect(list_, &QListWidget::itemSelectionChanged, this,
          [this] { select_->setEnabled(!list_->selectedItems().isEmpty()); });
  connect(list_, &QListWidget::itemDoubleClicked, this, &RelatedWordGroupSelectDlg::accept);
  connect(select_, &QPushButton::clicked, this, &RelatedWordGroupSelectDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &RelatedWordGroupSelectDlg::reject);
}

void RelatedWordGroupSelectDlg::accept() {
  const auto selected = list_->selectedItems();
  // A double click reaches this without passing through select_, so the conditions behind the
  // button are tested again.
  if (selected.isEmpty() || !list_->isEnabled()) return;
  // The stored bytes are returned, not the displayed text, so the line is exactly as the engine
  // gave it.
  chosen_ = selected.front()->data(kLineRole).toByteArray().toStdString();
  QDialog::accept();
}

// ---- one group ---------------------------------------------------------------

RelatedWordGroupDlg::RelatedWordGroupDlg(const std::string& headword, Mode mode, const std::string& line,
                                         bool mayAddGroup, QWidget* parent)
    : QDialog(parent), headword_(headword), mode_(mode), mayAddGroup_(mayAddGroup) {
  setObjectName(QStringLiteral("dlg10420"));
  setWindowTitle(QStringLiteral("関連語辞書メンテナンス － グループの作成/修正"));
  auto* head = new QLabel(shown(headword), this);
  head->setObjectName(controlName(0x28b9));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(controlName(0x28bb));
  add_ = button("追加", 0x28b7, this);
  list_ = listBox(0x28ba, this, true);
  delete_ = button("削除", 0x28b8, this);
  auto* refer = button("グループ参照", 0x28bc, this);
  new_ = button("新規登録", 0x28b5, this);
  overwrite_ = button("上書登録", 0x28b6, this);
  auto* cancel = button("キャンセル", 0, this);
  cancel->setObjectName(QStringLiteral("ctlCancel"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("見出し語")), 0, 0);
  grid->addWidget(head, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("新規登録語")), 1, 0);
  grid->addWidget(edit_, 1, 1);
  grid->addWidget(add_, 1, 2);
  grid->addWidget(list_, 2, 0, 3, 2);
  grid->addWidget(delete_, 2, 2);
  grid->addWidget(refer, 3, 2);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(new_);
  row->addWidget(overwrite_);
  row->addWidget(cancel);
  grid->addLayout(row, 5, 0, 1, 3);

  if (mode == kModify) {
    // The existing words are listed before updateButtons runs, since the state of the register
    // buttons depends on the list holding a word.
    listLine(line);
  } else {
    // Creating: キャンセル takes the place of 上書登録.
    overwrite_->hide();
  }
  add_->setEnabled(false);
  updateButtons();
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) { add_->setEnabled(!t.isEmpty()); });
  connect(edit_, &QLineEdit::returnPressed, this, &RelatedWordGroupDlg::OnAddWord);
  connect(add_, &QPushButton::clicked, this, &RelatedWordGroupDlg::OnAddWord);
  connect(delete_, &QPushButton::clicked, this, &RelatedWordGroupDlg::OnDeleteWords);
  connect(refer, &QPushButton::clicked, this, &RelatedWordGroupDlg::OnReferGroup);
  connect(new_, &QPushButton::clicked, this, [this] { OnRegister(kCreate); });
  connect(overwrite_, &QPushButton::clicked, this, [this] { OnRegister(kModify); });
  connect(cancel, &QPushButton::clicked, this, &RelatedWordGroupDlg::reject);
}

// Compares the Shift-JIS bytes of each row, so two words count as equal only when their bytes are
// identical. The scan is linear, over a list capped at kMaxGroupWords.
bool RelatedWordGroupDlg::listed(const std::string& word) const {
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->data(kLineRole).toByteArray().toStdString() == word) return true;
  return false;
}

// Appends to what is already listed, which lets OnReferGroup merge another group into the current
// one. Duplicates are skipped before the limit is tested, so a full list gives no warning if the
// line brings nothing new. With 79 words listed and three new ones in the line, one is added, the
// warning appears once and the other two are dropped.
void RelatedWordGroupDlg::listLine(const std::string& line) {
  for (const std::string& word : SplitRelatedGroupLine(line)) {
    if (word == headword_ || listed(word)) continue;
    if (list_->count() >= relatedui::kMaxGroupWords) {
      tellRelated("1グループの登録語数は80語までです", "警告", platform::Icon::Warning);
      break;
    }
    auto* item = new QListWidgetItem(shown(word), list_);
    item->setData(kLineRole, QByteArray::fromStdString(word));
  }
}

void RelatedWordGroupDlg::updateButtons() {
  const bool any = list_->count() > 0;
  // A group being modified may also be registered as a further group, but not once the headword
  // has reached its maximum; then only overwriting is left. An empty group can be registered in
  // neither way.
  new_->setEnabled(any && (mode_ == kCreate || mayAddGroup_));
  overwrite_->setEnabled(any);
}

void RelatedWordGroupDlg::OnAddWord() {
  // The word is cut before it is compared, so a long input whose first 60 bytes match a listed
  // word is reported as a duplicate. The row then shows the cut word, not the text as typed.
  const std::string word = cutBytes(sjis(edit_->text().trimmed()), relatedui::kMaxWordBytes);
  if (word.empty()) return;
  if (list_->count() >= relatedui::kMaxGroupWords) {
    tellRelated("1グループの登録語数は80語までです", "警告", platform::Icon::Warning);
    return;
  }
  if (word == headword_ || listed(word)) {
    tellRelated("この単語は既に登録されています", "警告", platform::Icon::Warning);
    return;
  }
  auto* item = new QListWidgetItem(shown(word), list_);
  item->setData(kLineRole, QByteArray::fromStdString(word));
  // Clearing the field also disables add_ through textChanged. After a warning the text stays, so
  // that the user can correct it.
  edit_->clear();
  updateButtons();
}

void RelatedWordGroupDlg::OnDeleteWords() {
  // selectedItems returns its own list of pointers, so rows can be removed while looping over it.
  for (QListWidgetItem* item : list_->selectedItems()) delete list_->takeItem(list_->row(item));
  updateButtons();
}

void RelatedWordGroupDlg::OnReferGroup() {
  // The nested dialog looks up this same headword again. A lookup of a different headword here
  // would come between the maintenance dialog's lookup and its DeleteRelatedGroup call, which
  // passes an index but no headword.
  RelatedWordGroupSelectDlg select(headword_, this);
  if (selectRunner(select) != QDialog::Accepted) return;
  listLine(select.ChosenLine());
  updateButtons();
}

// mode is the button pressed, not the mode the dialog was opened in. Storing it in mode_ tells
// OnModifyGroup whether to delete the old group first (kModify) or to keep it and add another
// (kCreate).
void RelatedWordGroupDlg::OnRegister(Mode mode) {
  if (list_->count() == 0) return;
  std::vector<std::string> words;
  for (int i = 0; i < list_->count(); ++i) words.push_back(list_->item(i)->data(kLineRole).toByteArray().toStdString());
  registration_ = RelatedRegistrationText(words, headword_);
  mode_ = mode;
  QDialog::accept();
}

// ---- repair ------------------------------------------------------------------

DictRepairConfirmDlg::DictRepairConfirmDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg10070"));
  setWindowTitle(QStringLiteral("関連語辞書の修復"));
  auto* layout = new QVBoxLayout(this);
  for (const char* line : {"関連語辞書の修復を行います", "", "関連語辞書の修復は、インストール時の状態の辞書に対して現在までの",
                           "辞書編集作業の記録をもとに変更を加えるもので、修復処理の中止はで", "きません", "",
                           "関連語辞書の修復を行いますか？"})
    layout->addWidget(new QLabel(QString::fromUtf8(line)));
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  layout->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Has no buttons and is shown without exec(), because OnRepair itself runs the replay while this
// is on screen. It disappears when OnRepair's inner block ends.
DictRepairDlg::DictRepairDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg10060"));
  setWindowTitle(QStringLiteral("関連語辞書の修復"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("関連語辞書を修復しています")));
  status_ = new QLabel(this);
  status_->setObjectName(controlName(0x274d));
  status_->setMinimumWidth(360);
  layout->addWidget(status_);
}

void DictRepairDlg::SetStatus(const QString& text) { status_->setText(text); }
QString DictRepairDlg::status() const { return status_->text(); }

// ---- maintenance -------------------------------------------------------------

RelatedWordMaintDlg::RelatedWordMaintDlg(std::FILE* log, const std::string& archivePath, bool firstRun,
                                         QWidget* parent)
    : QDialog(parent), writer_(log), archivePath_(archivePath), firstRun_(firstRun) {
  setObjectName(QStringLiteral("dlg10430"));
  setWindowTitle(QStringLiteral("関連語辞書メンテナンス"));
  headword_ = new QLineEdit(this);
  headword_->setObjectName(controlName(0x28c4));
  lookup_ = button("関連語参照", 0, this);
  lookup_->setObjectName(QStringLiteral("ctlOK"));
  list_ = listBox(0x28c5, this, false);
  count_ = new QLabel(this);
  count_->setObjectName(controlName(0x28c2));
  add_ = button("グループ追加", 0x28bf, this);
  modify_ = button("グループ修正", 0x28c3, this);
  delete_ = button("削除", 0x28c0, this);
  repair_ = button("辞書の修復", 0x28c6, this);
  end_ = button("終了", 0x28c1, this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("見出し語")), 0, 0);
  grid->addWidget(headword_, 0, 1);
  grid->addWidget(lookup_, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("グループ数")), 1, 0);
  grid->addWidget(count_, 1, 1);
  grid->addWidget(list_, 2, 0, 5, 2);
  grid->addWidget(add_, 2, 2);
  grid->addWidget(modify_, 3, 2);
  grid->addWidget(delete_, 4, 2);
  grid->addWidget(repair_, 5, 2);
  grid->addWidget(end_, 6, 2);
  list_->setMinimumWidth(380);

  // The repair is offered only on a first run with a cumulative log to replay.
  bool offer = false;
  if (firstRun_ && !archivePath_.empty()) {
    // O_CREAT makes an empty file where none exists; its size of 0 then leads to no offer.
    const int fd = ::open(archivePath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // The lock is a test that does not wait: it fails if another open of the file holds a lock.
      // A length above 0 shows that there is something to replay. Closing the descriptor releases
      // the lock, so nothing is held while the dialog is open.
      offer = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lseek(fd, 0, SEEK_END) > 0;
      ::close(fd);
    }
  }
  repair_->setEnabled(offer);
  // From here on firstRun_ and the enabled state of repair_ go together; endRepairOffer clears
  // both at once.
  if (!offer) firstRun_ = false;
  lookup_->setEnabled(false);
  add_->setEnabled(false);
  modify_->setEnabled(false);
  delete_->setEnabled(false);

  // Typing does not touch lookedUp_. The group buttons work on the headword last looked up, not on
  // what the field holds at the moment.
  connect(headword_, &QLineEdit::textChanged, this, [this](const QString& t) {
    lookup_->setEnabled(!t.isEmpty());
    if (t.isEmpty()) add_->setEnabled(false);
  });
  connect(headword_, &QLineEdit::returnPressed, this, &RelatedWordMaintDlg::OnLookup);
  connect(lookup_, &QPushButton::clicked, this, &RelatedWordMaintDlg::OnLookup);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    const bool line = !list_->selectedItems().isEmpty() && list_->isEnabled();
    modify_->setEnabled(line);
    delete_->setEnabled(line);
  });
  connect(add_, &QPushButton::clicked, this, &RelatedWordMaintDlg::OnAddGroup);
  connect(modify_, &QPushButton::clicked, this, &RelatedWordMaintDlg::OnModifyGroup);
  connect(delete_, &QPushButton::clicked, this, &RelatedWordMaintDlg::OnDeleteGroup);
  connect(repair_, &QPushButton::clicked, this, &RelatedWordMaintDlg::OnRepair);
  connect(end_, &QPushButton::clicked, this, &RelatedWordMaintDlg::accept);
}

std::string RelatedWordMaintDlg::headwordText() const {
  return cutBytes(sjis(headword_->text().trimmed()), relatedui::kMaxWordBytes);
}

void RelatedWordMaintDlg::OnLookup() {
  lookedUp_ = headwordText();
  if (lookedUp_.empty()) return;
  // A failure gives -1, which counts as no groups and keeps add_ disabled. With 0 found, adding is
  // allowed, as that is how a new headword gets its first group.
  const int found = fillGroupLines(lookedUp_, *list_, count_);
  groupCount_ = std::max(0, found);
  modify_->setEnabled(false);
  delete_->setEnabled(false);
  add_->setEnabled(found >= 0);
}

void RelatedWordMaintDlg::endRepairOffer() {
  repair_->setEnabled(false);
  firstRun_ = false;
}

void RelatedWordMaintDlg::beforeRecord() {
  // The button's state serves as the flag: the first record of a run removes the cumulative log,
  // and later ones return here.
  if (!repair_->isEnabled()) return;
  // From the first change on the log of this run no longer continues the
  // cumulative one as installed, so that one cannot be replayed any more.
  platform::removeFile(archivePath_);
  endRepairOffer();
}

bool RelatedWordMaintDlg::addGroup(const std::string& text) {
  switch (AddRelatedGroup(text)) {
    case relatedword::kDone:
      // Without an open work log nothing is recorded, and then the cumulative log and the repair
      // offer are left as they are.
      if (writer_.IsOpen()) {
        beforeRecord();
        writer_.WriteAdded(lookedUp_, text);
      }
      // Must follow the record: OnLookup sets lookedUp_ again from the edit field, which may have
      // changed since the lookup. It also renews the rows and groupCount_, which the next change
      // relies on.
      OnLookup();
      return true;
    case relatedword::kFailed: tellRelated("新規グループの登録に失敗しました", "エラー"); return false;
    case relatedword::kDictionaryFull: tellRelated("登録可能件数は10万件までです", "警告", platform::Icon::Warning); return false;
    default: tellRelated("関連語辞書は他のプロセスで使用中のため、登録できません", "エラー"); return false;
  }
}

void RelatedWordMaintDlg::OnAddGroup() {
  if (lookedUp_.empty()) return;
  if (groupCount_ >= relatedui::kMaxGroups) {
    tellRelated("グループ数は 32 までです", "警告", platform::Icon::Warning);
    return;
  }
  // The limit has just been checked, so the dialog is told that a further group is allowed.
  RelatedWordGroupDlg group(lookedUp_, RelatedWordGroupDlg::kCreate, {}, true, this);
  if (groupRunner(group) != QDialog::Accepted) return;
  addGroup(group.RegistrationText());
}

// Overwriting a group is a deletion followed by an addition, and the log receives the two records
// in that same order. If the deletion fails, the method returns before adding, so the old and the
// new version do not end up side by side. With 32 groups overwriting is still possible, because
// the number does not grow.
void RelatedWordMaintDlg::OnModifyGroup() {
  const auto selected = list_->selectedItems();
  if (selected.isEmpty() || lookedUp_.empty()) return;
  const int index = list_->row(selected.front());
  const std::string line = selected.front()->data(kLineRole).toByteArray().toStdString();
  RelatedWordGroupDlg group(lookedUp_, RelatedWordGroupDlg::kModify, line, groupCount_ < relatedui::kMaxGroups,
                            this);
  if (groupRunner(group) != QDialog::Accepted) return;
  if (group.mode() == RelatedWordGroupDlg::kModify) {
    const int deleted = DeleteRelatedGroup(index);
    if (deleted == relatedword::kFailed) {
      tellRelated("グループの変更に失敗しました", "エラー");
      return;
    }
    if (deleted < 0) {
      tellRelated("関連語辞書は他のプロセスで使用中のため、変更できません", "エラー");
      return;
    }
    if (writer_.IsOpen()) {
      beforeRecord();
      writer_.WriteDeleted(lookedUp_, index);
    }
  }
  addGroup(group.RegistrationText());
}

void RelatedWordMaintDlg::OnDeleteGroup() {
  const auto selected = list_->selectedItems();
  if (selected.isEmpty() || lookedUp_.empty()) return;
  const int index = list_->row(selected.front());
  const int result = DeleteRelatedGroup(index);
  if (result == relatedword::kDone) {
    if (writer_.IsOpen()) {
      beforeRecord();
      writer_.WriteDeleted(lookedUp_, index);
    }
    // Later groups may have moved to other indexes, so the list is read again before another row
    // can be used. As in addGroup, the record comes first because this resets lookedUp_.
    OnLookup();
  } else if (result == relatedword::kFailed) {
    tellRelated("関連語グループの削除ができませんでした", "エラー");
  } else {
    tellRelated("関連語辞書は他のプロセスが使用中のため、削除できません", "エラー");
  }
}

void RelatedWordMaintDlg::OnRepair() {
  DictRepairConfirmDlg confirm(this);
  if (confirmRunner(confirm) != QDialog::Accepted) return;
  // Keeps the user from looking up or changing groups in this dialog while the dictionary is
  // rebuilt.
  setEnabled(false);
  {
    DictRepairDlg progress(this);
    progress.show();
    // The callback holds progress by reference, so it may run only until the replay returns. The
    // status arrives as UTF-8, unlike the Shift-JIS texts used elsewhere with the engine.
    const RelatedReplayResult result = ReplayRelatedWordLog(archivePath_, [&](const std::string& status) {
      progress.SetStatus(QString::fromStdString(status));
      if (repairWatcher) repairWatcher(progress);
      // Drawn at once: nothing else may run while the dictionary is rebuilt.
      PaintNow(&progress);
    });
    if (result == RelatedReplayResult::kCannotOpen)
      tellRelated("関連語バックアップ用のファイルを開けません\n辞書修復はできませんでした", "エラー");
    else if (result == RelatedReplayResult::kFailed)
      tellRelated("辞書の修復でエラーが発生しました\n辞書修復はできませんでした", "エラー");
  }
  setEnabled(true);
  // Ends the offer after a failed replay as well as a successful one. Declining the confirmation
  // returns earlier and keeps the offer open.
  endRepairOffer();
}
