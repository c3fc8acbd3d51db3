/*
 * Shows and edits the registration details of a single item or of a stack of pages, with the facts
 * read from the image file beside them. OnInitDialog copies a dialog's data into its widgets and
 * accept copies them back, so the data must be filled in before the first and read after the
 * second. Both dialogs share one block of page widgets; the stack dialog reuses it for whichever
 * page is chosen and stores the old page's edits before showing the next. Dates travel as one
 * number, year * 10000 + month * 100 + day, with 0 for no date.
 */
#include "dialogs/registration_info_dlg.h"

#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "platform/clock.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

#include <cmath>
#include <memory>

namespace {

constexpr int kCreatorBytes = 50;
constexpr int kKeywordBytes = 128;
constexpr int kCommentBytes = 255;
constexpr int kBmpFormat = 6;
constexpr int kBmpDefaultDpi = 150;
// The lower limit refuses a short year: 24 is reported as a bad date, not taken as 2024.
constexpr int kMinYear = 100;
constexpr int kMaxYear = 9999;
const char* const kUnknown = "不明";
const char* const kBadDateMessage = "日付が無効です。\n入力し直して下さい。";
const char* const kBadDateCaption = "登録情報の変更";

// Refuses input past a limit counted in Shift-JIS bytes, as the catalogue
// counts its attribute limits.
class ShiftJisBytesValidator : public QValidator {
 public:
  ShiftJisBytesValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& input, int&) const override {
    // Kanji take two bytes in this encoding, so a 50-byte limit holds 25 of them or 50 ASCII
    // letters. Invalid makes the line edit refuse the keystroke, where Intermediate would let the
    // text grow past the limit.
    return static_cast<int>(platform::toCp932Lossy(input.toStdString()).size()) <= maxBytes_ ? Acceptable : Invalid;
  }

 private:
  int maxBytes_;
};

QLineEdit* makeEdit(QWidget* owner, int id, int maxBytes) {
  auto* edit = new QLineEdit(owner);
  edit->setObjectName(QStringLiteral("ctl%1").arg(id));
  // A limit of 0 means no validator; the read-only fields are made that way.
  if (maxBytes > 0) edit->setValidator(new ShiftJisBytesValidator(maxBytes, edit));
  return edit;
}

QLineEdit* makeNumberEdit(QWidget* owner, int id, int digits) {
  auto* edit = new QLineEdit(owner);
  edit->setObjectName(QStringLiteral("ctl%1").arg(id));
  edit->setMaxLength(digits);
  // Room for two digits more than can be typed, plus 8 pixels: a four-digit year field is six
  // zeros wide and a little over.
  edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(digits + 2, QLatin1Char('0'))) + 8);
  // The pattern also accepts an empty field, which is how a date gets cleared. Month and day
  // ranges are not checked here but in readDate.
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit));
  return edit;
}

// A file's path shown whole: read-only text as high as its lines, broken
// after a folder's slash where it can be and anywhere else where it must,
// so that a long path shows its head and its file name alike.
class WrappedPathView : public QTextEdit {
 public:
  explicit WrappedPathView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTabChangesFocus(true);
    setAcceptRichText(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With no scroll bars, text beyond the widget's height could not be reached, so the height has
    // to follow the wrapped text.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void SetPath(const QString& path) {
    setPlainText(path);
    setToolTip(path);
    // A new path may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Layouts ask about widths the widget does not have yet, so a copy of the document is wrapped
    // instead of the visible one. The frame is taken off both sides first: 300 wide with a frame
    // of 1 leaves 298 for text, and 2 is added to the height. At least 1 is passed because a
    // negative text width would turn wrapping off.
    const std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setTextWidth(std::max(1, width - 2 * frameWidth()));
    // Rounded up so that a fraction of a pixel does not cut the last line.
    return static_cast<int>(std::ceil(copy->size().height())) + 2 * frameWidth();
  }
  QSize sizeHint() const override {
    const int width = fontMetrics().averageCharWidth() * kHintCharacters;
    return {width, heightForWidth(width)};
  }
  QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 10, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTextEdit::resizeEvent(event);
    // Asks for a new layout only while the height does not fit the new width, which ends the round
    // of resizes once it does.
    if (height() != heightForWidth(width())) updateGeometry();
  }

 private:
  static constexpr int kHintCharacters = 48;
};

QLabel* makeStatic(QWidget* owner, int id) {
  auto* label = new QLabel(owner);
  label->setObjectName(QStringLiteral("ctl%1").arg(id));
  return label;
}

QWidget* dateRow(QWidget* owner, QLineEdit* year, QLineEdit* month, QLineEdit* day) {
  auto* row = new QWidget(owner);
  auto* box = new QHBoxLayout(row);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(year);
  box->addWidget(new QLabel(QStringLiteral("年"), row));
  box->addWidget(month);
  box->addWidget(new QLabel(QStringLiteral("月"), row));
  box->addWidget(day);
  box->addWidget(new QLabel(QStringLiteral("日"), row));
  box->addStretch(1);
  return row;
}

void showDate(int ymd, QLineEdit* year, QLineEdit* month, QLineEdit* day) {
  const bool none = ymd == 0;
  // For 20240305 this shows 2024, then 20240305 / 100 % 100 = 3, then 5, without leading zeros. No
  // date leaves all three fields blank.
  year->setText(none ? QString() : QString::number(ymd / 10000));
  month->setText(none ? QString() : QString::number(ymd / 100 % 100));
  day->setText(none ? QString() : QString::number(ymd % 100));
}

// Three blank fields are a valid "no date" and give 0. On false, ymd keeps the value the caller
// passed in.
bool readDate(const QLineEdit* year, const QLineEdit* month, const QLineEdit* day, int& ymd) {
  if (year->text().isEmpty() && month->text().isEmpty() && day->text().isEmpty()) {
    ymd = 0;
    return true;
  }
  // A blank field reads as 0, so a partly filled date fails the check below. 2024, 2 and 29 give
  // 20240229, while 2023, 2 and 29 are refused because that day does not exist.
  const int y = year->text().toInt();
  const int m = month->text().toInt();
  const int d = day->text().toInt();
  if (y < kMinYear || y > kMaxYear || !QDate::isValid(y, m, d)) return false;
  ymd = y * 10000 + m * 100 + d;
  return true;
}

void refuseDate() {
  platform::messageBox(kBadDateMessage, platform::Buttons::Ok, platform::Icon::Warning, kBadDateCaption);
}

QDialogButtonBox* addButtons(QDialog* dialog, QFormLayout* form) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  form->addRow(buttons);
  // accept is virtual, so OK reaches the dialogs' own accept, which checks the dates before
  // closing.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

ImageFacts ExamineImageFile(ImageEngine& ctrl, const std::string& path, int bmpResolution) {
  ImageFacts facts;
  // Any result but 0 counts as failure: the texts say unknown and the resolutions are left as they
  // were constructed. The getters below take no path and report on the file examined here, so this
  // call has to come first.
  if (ctrl.GetFileInfo(path, 1, 0) != 0) {
    facts.size = facts.format = facts.colours = QString::fromUtf8(kUnknown);
    return facts;
  }
  int x = ctrl.GetXResolution();
  int y = ctrl.GetYResolution();
  // A BMP reported at 150 dpi may carry no resolution of its own. If GetBmpResolution gives 0 for
  // it, the caller's value replaces both axes: with bmpResolution 200, 150 x 150 becomes 200 x
  // 200. If the file does state a resolution, the reported one stays.
  if (ctrl.GetInfoFormat() == kBmpFormat && x == kBmpDefaultDpi && GetBmpResolution(path) == 0) x = y = bmpResolution;
  facts.xResolution = QString::number(x);
  facts.yResolution = QString::number(y);
  facts.size = QStringLiteral("幅 %1 ピクセル x 高さ %2 ピクセル")
                   .arg(static_cast<int>(ctrl.GetInfoWidth()))
                   .arg(static_cast<int>(ctrl.GetInfoHeight()));
  std::string format, depth;
  GetImageDescription(ctrl, path, format, depth, bmpResolution);
  facts.format = QString::fromStdString(format);
  facts.colours = QString::fromStdString(depth);
  return facts;
}

QString FormatYmdText(int ymd) {
  // 0 gives an empty text; 20240305 gives 2024年3月5日.
  if (ymd == 0) return {};
  return QStringLiteral("%1年%2月%3日").arg(ymd / 10000).arg(ymd / 100 % 100).arg(ymd % 100);
}

// ---- the page part -------------------------------------------------------------

RegistrationFields::RegistrationFields(QWidget* owner, QFormLayout* form) : QObject(owner) {
  // The widgets are children of the dialog, as this object is, so they all go with it and nothing
  // here deletes them.
  creator_ = makeEdit(owner, 10282, kCreatorBytes);
  keyword_ = makeEdit(owner, 10283, kKeywordBytes);
  comment_ = makeEdit(owner, 10284, kCommentBytes);
  year_ = makeNumberEdit(owner, 10285, 4);
  month_ = makeNumberEdit(owner, 10286, 2);
  day_ = makeNumberEdit(owner, 10287, 2);
  modified_ = makeStatic(owner, 10290);
  accessed_ = makeStatic(owner, 10291);
  // Shown, not edited: nothing writes a resolution back.
  xRes_ = makeEdit(owner, 10288, 0);
  yRes_ = makeEdit(owner, 10289, 0);
  xRes_->setReadOnly(true);
  yRes_->setReadOnly(true);
  size_ = makeStatic(owner, 10292);
  format_ = makeStatic(owner, 10293);
  colours_ = makeStatic(owner, 10294);
  form->addRow(QStringLiteral("作成者"), creator_);
  form->addRow(QStringLiteral("キーワード"), keyword_);
  form->addRow(QStringLiteral("コメント"), comment_);
  form->addRow(QStringLiteral("正式発行日"), dateRow(owner, year_, month_, day_));
  form->addRow(QStringLiteral("最終更新日"), modified_);
  form->addRow(QStringLiteral("最終参照日"), accessed_);
  form->addRow(QStringLiteral("解像度（横）"), xRes_);
  form->addRow(QStringLiteral("解像度（縦）"), yRes_);
  form->addRow(QStringLiteral("画像サイズ"), size_);
  form->addRow(QStringLiteral("画像形式"), format_);
  form->addRow(QStringLiteral("色数"), colours_);
}

void RegistrationFields::Show(const QString& creator, const QString& keyword, const QString& comment,
                              int officialDate, int modifiedDate, int accessedDate, const ImageFacts& facts) {
  creator_->setText(creator);
  keyword_->setText(keyword);
  comment_->setText(comment);
  showDate(officialDate, year_, month_, day_);
  modified_->setText(FormatYmdText(modifiedDate));
  accessed_->setText(FormatYmdText(accessedDate));
  xRes_->setText(facts.xResolution);
  yRes_->setText(facts.yResolution);
  size_->setText(facts.size);
  format_->setText(facts.format);
  colours_->setText(facts.colours);
}

QString RegistrationFields::creator() const { return creator_->text(); }
QString RegistrationFields::keyword() const { return keyword_->text(); }
QString RegistrationFields::comment() const { return comment_->text(); }
// False for an invalid date, with ymd unchanged; blank fields give true and 0.
bool RegistrationFields::ReadDate(int& ymd) const { return readDate(year_, month_, day_, ymd); }

// ---- single item ---------------------------------------------------------------

ItemPropertyDlg::ItemPropertyDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg%1").arg(kDialogId));
  setWindowTitle(QStringLiteral("プロパティ"));
  auto* form = new QFormLayout(this);
  auto* path = new WrappedPathView(this);
  path->setObjectName(QStringLiteral("ctl10295"));
  path_ = path;
  form->addRow(QStringLiteral("ファイル名"), path_);
  fields_ = new RegistrationFields(this, form);
  addButtons(this, form);
}

void ItemPropertyDlg::OnInitDialog() {
  // The cast holds because the constructor puts nothing but a WrappedPathView into path_.
  static_cast<WrappedPathView*>(path_)->SetPath(filePath);
  fields_->Show(creator, keyword, comment, officialDate, modifiedDate, accessedDate, facts);
}

void ItemPropertyDlg::accept() {
  int date = 0;
  // The date is checked before anything is copied, so a refused OK leaves the dialog open and its
  // data untouched.
  if (!fields_->ReadDate(date)) {
    refuseDate();
    return;
  }
  officialDate = date;
  creator = fields_->creator();
  keyword = fields_->keyword();
  comment = fields_->comment();
  QDialog::accept();
}

// ---- stack ---------------------------------------------------------------------

DocumentPropertyDlg::DocumentPropertyDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg%1").arg(kDialogId));
  setWindowTitle(QStringLiteral("プロパティ"));
  auto* form = new QFormLayout(this);
  // The stack's title is renamed on the board; here it is shown only, so
  // that nothing typed into it is silently dropped.
  title_ = makeEdit(this, 10296, 0);
  title_->setReadOnly(true);
  year_ = makeNumberEdit(this, 10297, 4);
  month_ = makeNumberEdit(this, 10298, 2);
  day_ = makeNumberEdit(this, 10299, 2);
  modified_ = makeStatic(this, 10300);
  accessed_ = makeStatic(this, 10301);
  form->addRow(QStringLiteral("タイトル"), title_);
  form->addRow(QStringLiteral("正式発行日"), dateRow(this, year_, month_, day_));
  form->addRow(QStringLiteral("最終更新日"), modified_);
  form->addRow(QStringLiteral("最終参照日"), accessed_);
  chooser_ = new QComboBox(this);
  chooser_->setObjectName(QStringLiteral("ctl10295"));
  form->addRow(QStringLiteral("頁"), chooser_);
  fields_ = new RegistrationFields(this, form);
  addButtons(this, form);
  connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int row) {
    // The item data is the page number counted from 1, not the row. Row -1 comes when the list is
    // emptied, and changes made by the code itself are masked by initialising_.
    if (!initialising_ && row >= 0) ShowPage(chooser_->itemData(row).toInt());
  });
}

void DocumentPropertyDlg::OnInitDialog() {
  // Clearing and filling the chooser changes its current index and so fires the handler. The flag
  // keeps that from showing pages while the list is half built.
  initialising_ = true;
  title_->setText(stackTitle);
  showDate(stackOfficialDate, year_, month_, day_);
  modified_->setText(FormatYmdText(stackModifiedDate));
  accessed_->setText(FormatYmdText(stackAccessedDate));
  chooser_->clear();
  for (size_t i = 0; i < pages.size(); ++i) chooser_->addItem(pages[i].filePath, static_cast<int>(i + 1));
  // A page outside the list falls back to the first: with 5 pages, both 0 and 7 select page 1.
  const int first = currentPage >= 1 && currentPage <= static_cast<int>(pages.size()) ? currentPage : 1;
  chooser_->setCurrentIndex(first - 1);
  // 0 means no page is shown, so the save inside the first ShowPage does not write leftover widget
  // texts into a page.
  shown_ = 0;
  initialising_ = false;
  if (!pages.empty()) ShowPage(first);
}

// Moves the widgets' contents into the page they belong to. It fails only when checkDate is set
// and the date is invalid; with no page shown there is nothing to save and it succeeds.
bool DocumentPropertyDlg::SaveShownPage(bool checkDate) {
  if (shown_ < 1 || shown_ > static_cast<int>(pages.size())) return true;
  Page& page = pages[shown_ - 1];
  int date = page.info.OfficialDate;
  if (!fields_->ReadDate(date)) {
    if (checkDate) {
      refuseDate();
      return false;
    }
    date = page.info.OfficialDate;  // a page left with a broken date keeps its own
  }
  // Only a real difference marks the page as changed, so looking through pages leaves their state
  // alone. ShowPage reads texts only for kNotRead pages, so edits kept here are not overwritten
  // when the user comes back.
  if (date != page.info.OfficialDate || fields_->creator() != page.creator || fields_->keyword() != page.keyword ||
      fields_->comment() != page.comment) {
    page.info.OfficialDate = date;
    page.creator = fields_->creator();
    page.keyword = fields_->keyword();
    page.comment = fields_->comment();
    page.state = kChanged;
  }
  return true;
}

void DocumentPropertyDlg::ShowPage(int number) {
  if (number < 1 || number > static_cast<int>(pages.size())) return;
  // Has to run before the fields are refilled and shown_ moves on, or the old page's edits would
  // be lost or land in the new page. A broken date does not stop the user from changing pages.
  SaveShownPage(false);
  Page& page = pages[number - 1];
  if (page.state == kNotRead) {
    // Texts are read when a page is first shown. If reading fails the state stays kNotRead, and
    // the next visit tries again.
    if (readTexts && readTexts(page)) page.state = kRead;
  }
  // Runs on each showing, since the facts are not kept with the page.
  const ImageFacts facts = examine ? examine(page.info) : ImageFacts{};
  fields_->Show(page.creator, page.keyword, page.comment, page.info.OfficialDate, page.info.LastModifiedDate,
                page.info.LastAccessedDate, facts);
  shown_ = number;
  // When the user picked the page the chooser already matches. Otherwise it is moved under the
  // flag, so that its handler does not call ShowPage again.
  if (chooser_->currentIndex() != number - 1) {
    initialising_ = true;
    chooser_->setCurrentIndex(number - 1);
    initialising_ = false;
  }
}

void DocumentPropertyDlg::accept() {
  int date = 0;
  if (!readDate(year_, month_, day_, date)) {
    refuseDate();
    return;
  }
  // Pages left earlier were stored by ShowPage, so only the visible one remains, now with its date
  // enforced. The stack's own date is stored after both checks have passed.
  if (!SaveShownPage(true)) return;
  stackOfficialDate = date;
  QDialog::accept();
}
