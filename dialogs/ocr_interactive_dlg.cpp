/*
 * Lets the user read page images on an OCR control whose window is hosted inside the dialog. The
 * combo box lists the pages, and its item texts double as the record of what is read: recognise()
 * strips the mark and recognised() looks for it. A text goes from the control into texts_, from
 * there to the editor through showText(), and back into texts_ as the user types. filling_ mutes
 * signals the code itself causes, and reading_ holds off commands while a page is being read.
 * accept() writes the texts to files before the dialog closes.
 */
#include "dialogs/ocr_interactive_dlg.h"

#include "ocrctl/result_codes.h"
#include "platform/control_name.h"
#include "platform/user_interaction.h"
#include "dialogs/ocr_dialogs.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char* kInteractiveCaption = "OCRダイアログ";
// The area the page is shown in; the control's window never grows past it.
constexpr int kViewWidth = 420;
constexpr int kViewHeight = 540;
// A page wider than the view (with this slack) is shown reduced.
constexpr int kWidthSlack = 16;
// The largest reduction divisor; ShowImage() doubles from 1, so the possible scales are 1, 2, 4, 8
// and 16.
constexpr short kSmallest = 16;

using platform::controlName;

QString fileNameOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

// A page is listed by its document's file, not by the copy made for reading.
QString shownName(const OcrPage& page) { return fileNameOf(page.source.empty() ? page.prepared : page.source); }

}  // namespace

const QString OcrDlg::kUnreadMark = QStringLiteral("<未処理> ");

// texts_ is sized from the member pages_, not from the parameter, which is already moved from;
// this relies on pages_ being declared before texts_ in the class.
OcrDlg::OcrDlg(CZeqOcr3& control, std::string dictionaryFolder, std::vector<OcrPage> pages, int language,
               int halfWidth, QWidget* parent)
    : QDialog(parent), control_(control), pages_(std::move(pages)), texts_(pages_.size()) {
  setObjectName(QStringLiteral("dlg10200"));
  setWindowTitle(QStringLiteral("OCR"));

  params_ = ReadOcrParams();
  // The override goes into params_ itself, so accept() and reject() store it as the new saved
  // value too.
  if (language != 2) params_.language = static_cast<short>(language);
  if (halfWidth != 2) params_.halfWidth = static_cast<short>(halfWidth);

  auto* layout = new QHBoxLayout(this);
  auto* host = new QWidget(this);
  host->setObjectName(QStringLiteral("ocrView"));
  host->setFixedSize(kViewWidth, kViewHeight);
  viewSize_ = host->size();
  if (QWidget* window = control_.window()) {
    // setParent() hides a widget, hence the show() below. The control's window is now a child of
    // host, and the destructor has to detach it again.
    window->setParent(host);
    window->setObjectName(controlName(10205));
    window->setGeometry(0, 0, kViewWidth, kViewHeight);
    window->show();
  }
  layout->addWidget(host, 0, Qt::AlignTop);

  auto* side = new QVBoxLayout;
  images_ = new QComboBox(this);
  images_->setObjectName(controlName(10207));
  side->addWidget(images_);
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(controlName(10206));
  edit_->setMinimumWidth(320);
  side->addWidget(edit_, 1);
  auto* buttons = new QGridLayout;
  auto* one = new QPushButton(QStringLiteral("認識"), this);
  one->setObjectName(controlName(10201));
  auto* all = new QPushButton(QStringLiteral("全て認識"), this);
  all->setObjectName(controlName(10203));
  auto* param = new QPushButton(QStringLiteral("パラメータ..."), this);
  param->setObjectName(controlName(10204));
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(controlName(10202));
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  buttons->addWidget(one, 0, 0);
  buttons->addWidget(all, 0, 1);
  buttons->addWidget(param, 1, 0, 1, 2);
  buttons->addWidget(ok_, 2, 0);
  buttons->addWidget(cancel, 2, 1);
  side->addLayout(buttons);
  layout->addLayout(side);

  connect(one, &QPushButton::clicked, this, [this] { RecogniseShown(); });
  connect(all, &QPushButton::clicked, this, [this] { RecogniseAll(); });
  connect(param, &QPushButton::clicked, this, &OcrDlg::EditParams);
  connect(ok_, &QPushButton::clicked, this, &OcrDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &OcrDlg::reject);
  connect(images_, &QComboBox::currentIndexChanged, this, [this](int n) {
    // The index is -1 when the combo box has no current item.
    if (!filling_ && n >= 0) ShowImage(n);
  });
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
    // Only a page already read takes edits into texts_; the text showText() puts in is no edit.
    if (!filling_ && recognised(current_)) texts_[static_cast<std::size_t>(current_)] = edit_->toPlainText();
  });

  control_.InitOcr(dictionaryFolder);
  control_.SetShowCancel(1);
  // Adding the first item makes it current and emits currentIndexChanged; the flag keeps that from
  // loading a page halfway through the fill. Page 0 is shown explicitly below.
  filling_ = true;
  for (const OcrPage& page : pages_) images_->addItem(kUnreadMark + shownName(page));
  filling_ = false;
  // Nothing to write and nothing to correct before a text is read.
  ok_->setEnabled(false);
  edit_->setEnabled(false);
  // With no pages current_ stays -1, which RecogniseShown() refuses.
  if (!pages_.empty()) ShowImage(0);
}

// Runs before the base class deletes the child widgets; a control window still parented to host
// would be deleted with it.
OcrDlg::~OcrDlg() {
  // The control outlives the dialog and takes its window back.
  if (QWidget* window = control_.window()) {
    window->hide();
    window->setParent(nullptr);
  }
}

// The mark at the start of the item text is the state itself, so changing how items are labelled
// changes what counts as read. An index out of range, such as the initial -1, is simply not read.
bool OcrDlg::recognised(int n) const {
  return n >= 0 && n < images_->count() && !images_->itemText(n).startsWith(kUnreadMark);
}

void OcrDlg::ShowImage(int n) {
  if (n < 0 || n >= static_cast<int>(pages_.size())) return;
  if (reading_) {
    // The page being read stays shown.
    filling_ = true;
    images_->setCurrentIndex(current_);
    filling_ = false;
    return;
  }
  current_ = n;
  // RecogniseAll() gets here with the combo box still on the previous page. It is moved under
  // filling_, or its signal would call ShowImage() a second time.
  if (images_->currentIndex() != n) {
    filling_ = true;
    images_->setCurrentIndex(n);
    filling_ = false;
  }
  // The image is loaded at the strongest reduction; the real scale is set below, once the drawn
  // size is known.
  control_.SetDispScale(kSmallest);
  control_.LoadImageFile(pages_[static_cast<std::size_t>(n)].prepared);
  const int width = control_.DrawWidth();
  const int height = control_.DrawHeight();
  const int room = viewSize_.width() + kWidthSlack;
  // Halves until the width fits 420 + 16 = 436. A width of 2480 gives 1240, 620, then 310, so the
  // scale is 8; a page still too wide at 16 stays at 16.
  scale_ = 1;
  while (scale_ < kSmallest && width / scale_ > room) scale_ = static_cast<short>(scale_ * 2);
  int shownWidth = std::max(1, width / scale_);
  int shownHeight = std::max(1, height / scale_);
  // A page taller than the view needs a vertical scroll bar, so its width is added to keep the bar
  // from covering the page. The resize below still caps the sum at the view's width.
  if (shownHeight > viewSize_.height()) {
    shownHeight = viewSize_.height();
    shownWidth += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  if (QWidget* window = control_.window()) window->resize(std::min(shownWidth, viewSize_.width()), shownHeight);
  control_.SetDispScale(scale_);
  showText();
}

void OcrDlg::showText() {
  filling_ = true;
  edit_->setPlainText(recognised(current_) ? texts_[static_cast<std::size_t>(current_)] : QString());
  edit_->setEnabled(recognised(current_));
  filling_ = false;
}

// True means the run may go on, also when the user keeps the old text; false stops RecogniseAll().
// Only a batch offers Cancel, since a single page has nothing further to stop.
bool OcrDlg::recognise(int n, bool inBatch) {
  if (recognised(n)) {
    const platform::Answer answer = platform::messageBox(
        "すでに認識結果が存在します。\n上書きしますか。",
        inBatch ? platform::Buttons::YesNoCancel : platform::Buttons::YesNo, platform::Icon::Question, kInteractiveCaption);
    if (answer == platform::Answer::Cancel) return false;
    if (answer != platform::Answer::Yes) return true;  // this image keeps its text
  }
  const OcrPage& page = pages_[static_cast<std::size_t>(n)];
  // Clears reading_ on every way out, including the early return on an error, so the dialog cannot
  // stay locked. It is set only after the overwrite question has been answered.
  struct Reading {
    bool& flag;
    explicit Reading(bool& f) : flag(f) { flag = true; }
    ~Reading() { flag = false; }
  } reading(reading_);
  PushOcrParams(control_, params_);
  control_.SetDrawDpi(static_cast<short>(page.resolution));
  control_.SetShowCancel(1);
  // Taken before the first pass, because the retry below depends on whether the page had areas at
  // the start.
  const short areas = control_.RcgNum();
  if (const short read = control_.DoRecognize(); read != 0) {
    // A stop from the control's stop window is the user's own: nothing to tell.
    if (read != ocrctl::code::kStopped)
      platform::messageBox("OCR中にエラーが発生しました、。", platform::Buttons::Ok, platform::Icon::Warning,
                           kInteractiveCaption);
    return false;
  }
  std::string text = control_.GetOcrResult();
  // Without areas of its own the first pass only lays the page out.
  if (areas == 0 && text.empty() && control_.DoRecognize() == 0) text = control_.GetOcrResult();
  if (params_.halfWidth == 1) text = ToHalfWidth(text);
  // Lines end in LF while shown and edited; the file gets CR LF again.
  texts_[static_cast<std::size_t>(n)] = QString::fromStdString(text).remove(QLatin1Char('\r'));
  // Dropping the mark must come before showText(), which asks recognised() whether to show the
  // text and enable the editor.
  images_->setItemText(n, shownName(page));
  ok_->setEnabled(true);
  if (n == current_) showText();
  return true;
}

bool OcrDlg::RecogniseShown() { return !reading_ && current_ >= 0 && recognise(current_, false); }

// Each page is shown before it is read, because recognise() works on the image loaded in the
// control. On a stop, pages already read keep their texts.
bool OcrDlg::RecogniseAll() {
  if (reading_) return false;
  for (int n = 0; n < static_cast<int>(pages_.size()); ++n) {
    ShowImage(n);
    if (!recognise(n, true)) return false;
  }
  return true;
}

void OcrDlg::EditParams() {
  if (reading_) return;
  OcrParamDlg dialog(params_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  params_ = dialog.params();
  PushOcrParams(control_, params_);
}

void OcrDlg::accept() {
  // recognise() is still on the stack while reading_ is set, so the dialog must not close under
  // it.
  if (reading_) return;
  for (std::size_t n = 0; n < pages_.size(); ++n) {
    if (!recognised(static_cast<int>(n)) || texts_[n].isEmpty()) continue;
    // The file is named after the prepared image, although the list shows the source document's
    // name.
    const std::string path = OcrTextPathOf(pages_[n].prepared);
    if (!WriteOcrText(path, texts_[n].toStdString())) {
      // The texts stay in the dialog; the user may try again or give up.
      platform::messageBox("テキストファイル「" + path + "」を書き込めませんでした。", platform::Buttons::Ok,
                           platform::Icon::Warning, kInteractiveCaption);
      // Files written before the failing one remain, and are written again at the next OK. The
      // parameters are saved only once every text is out.
      return;
    }
  }
  SaveOcrParams(params_);
  QDialog::accept();
}

// Escape and the window's close button end here too, so the parameters are kept on those ways as
// well.
void OcrDlg::reject() {
  if (reading_) return;
  SaveOcrParams(params_);
  QDialog::reject();
}
