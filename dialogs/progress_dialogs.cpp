/*
 * Implements a family of progress windows shown beside running work. The base class disables the
 * owner window, centres the dialog over it, collects cancel requests and gives the owner back on
 * Close() or destruction. Members add their labels and bars in the constructor, then Create()
 * appends the cancel button and shows the dialog. The work reports through the setters and polls
 * PumpAndCheckCancel() or TakeCancelRequest(), so cancelling is a request the work has to notice.
 * WaitDialog has its own Create(), because it may appear only after a delay.
 */
#include "dialogs/progress_dialogs.h"

#include "platform/control_name.h"
#include "platform/user_interaction.h"

#include "platform/timer_source.h"
#include "dialogs/busy_animation.h"
#include "dialogs/centered_text_label.h"
#include "dialogs/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {
using platform::controlName;
}  // namespace

// ---------------------------------------------------------------- family base

ProgressDialog::ProgressDialog(int templateId, const QString& caption, QWidget*)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
  // The base is built with no parent, whatever the caller passes, so no owner deletes this dialog;
  // the tie to the owner is made in placeOverOwner().
  setObjectName(QStringLiteral("dlg%1").arg(templateId));
  setWindowTitle(caption);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  // Keeps the window at its content's size, so a wrapped or longer label makes it grow.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel_->setObjectName(controlName(2));
  connect(cancel_, &QPushButton::clicked, this, [this] { onCancel(); });
}

// Covers a dialog destroyed without Close(); after Close() this does nothing more.
ProgressDialog::~ProgressDialog() { enableOwner(); }

QLabel* ProgressDialog::addLabel(int controlId, const QString& text) {
  auto* label = new QLabel(text, this);
  label->setObjectName(controlName(controlId));
  // Room for 24 full-width characters, so the dialog does not change width with every short text.
  label->setMinimumWidth(fontMetrics().horizontalAdvance(QString(24, QChar(0x3042))));
  label->setWordWrap(true);
  static_cast<QVBoxLayout*>(layout())->addWidget(label);
  return label;
}

// Setters may be called at every step of the work; an unchanged text should cost no new layout.
void ProgressDialog::setTextIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

void ProgressDialog::disableOwner(QWidget* owner) {
  owner_ = owner;
  // Only a window that was enabled is disabled and later restored, so one that something else has
  // disabled stays that way. The focus is noted first, because disabling the window takes it away.
  if (owner && owner->isEnabled()) {
    focusBefore_ = QApplication::focusWidget();
    owner->setEnabled(false);
    disabledOwner_ = true;
  }
}

void ProgressDialog::enableOwner() {
  if (disabledOwner_ && owner_) {
    owner_->setEnabled(true);
    // Re-enabled, the window would give the focus to its first control.
    if (focusBefore_ && focusBefore_->isEnabled() && focusBefore_->isVisible()) {
      hide();
      QWidget* window = focusBefore_->window();
      if (QApplication::activeWindow() != window) window->activateWindow();
      focusBefore_->setFocus(Qt::OtherFocusReason);
    }
  }
  // Clearing both makes a second call harmless, as when Close() is followed by the destructor.
  focusBefore_ = nullptr;
  disabledOwner_ = false;
}

void ProgressDialog::placeOverOwner() {
  if (!owner_) return;
  // Forces the native window into being; without it windowHandle() could be null and the dialog
  // would get no transient parent.
  winId();
  if (QWindow* w = windowHandle(); w && owner_->window()->windowHandle())
    w->setTransientParent(owner_->window()->windowHandle());
  // The size must be final before centring. An 800x600 owner at (100,100) has its centre at
  // (499,399); a 300x100 dialog has its own at (149,49) and so lands at (350,350).
  adjustSize();
  const QRect area = owner_->window()->frameGeometry();
  move(area.center() - rect().center());
}

bool ProgressDialog::Create(QWidget* parent) {
  QWidget* owner = parent ? parent->window() : MainWindow();
  disableOwner(owner);
  // the cancel button sits below whatever the member added
  static_cast<QVBoxLayout*>(layout())->addWidget(cancel_, 0, Qt::AlignHCenter);
  placeOverOwner();
  show();
  if (!isVisible() && !QGuiApplication::platformName().isEmpty()) {
    // A dialog that did not appear must not leave its owner disabled.
    enableOwner();
    return false;
  }
  // Taken only once the dialog is up, and held until Close().
  if (!hold_) hold_.emplace();
  return true;
}

void ProgressDialog::Close() {
  hold_.reset();
  // A delayed dialog still waiting would otherwise appear after its work is done.
  if (appearTimer_) appearTimer_->stop();
  // Comes before hide(), since a disabled window cannot take the focus back.
  enableOwner();
  hide();
}

void ProgressDialog::appearAfter(int ms, std::function<void()> appear) {
  appearTimer_ = platform::createTimer(std::move(appear));
  appearTimer_->start(ms);
}

bool ProgressDialog::PumpAndCheckCancel() {
  // Handles waiting events first, so a click on Cancel made during the work is seen by this check.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return TakeCancelRequest();
}

// The user's own request is consumed by reading it, so the next call may return false again; a
// caller has to act on the first true.
bool ProgressDialog::TakeCancelRequest() {
  // An ending session cancels the work as the user's Cancel would.
  return std::exchange(cancelRequested_, false) || platform::sessionEnding() || JobTracker::Instance().CancelRequested();
}

// Escape becomes a cancel request instead of closing the dialog under the running work.
void ProgressDialog::reject() { onCancel(); }

// ---------------------------------------------------------------- members

ScannerStartDlg::ScannerStartDlg() : ProgressDialog(179, QStringLiteral("Twain 起動中")) {
  cancelButton()->hide();
}

bool ScannerStartDlg::Create(QWidget* parent) {
  if (!ProgressDialog::Create(parent)) return false;
  // Comes after the base call, which has just centred the dialog over its owner.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().topLeft());
  return true;
}

// Any mode other than Copy gets the rotation wording.
CopyProgressDlg::CopyProgressDlg(int mode)
    : ProgressDialog(188, mode == Copy ? QStringLiteral("複製") : QStringLiteral("回転")) {
  file_ = addLabel(1010);
  count_ = addLabel(1011, QStringLiteral("? ファイル中 ? ファイル目"));
  text_ = addLabel(1012, mode == Copy ? QStringLiteral("文書の複製中...")
                                      : QStringLiteral("画像の回転中..."));
}

void CopyProgressDlg::SetFileName(const QString& name) { setTextIfChanged(file_, name); }


void CopyProgressDlg::SetText(const QString& text) { setTextIfChanged(text_, text); }

ImportProgressDlg::ImportProgressDlg() : ProgressDialog(10260, QStringLiteral("インポート")) {
  bar_ = new QProgressBar(this);
  bar_->setObjectName(controlName(10261));
  bar_->setTextVisible(false);
  bar_->setRange(low_, high_);
  bar_->setValue(low_);
  static_cast<QVBoxLayout*>(layout())->addWidget(bar_);
  percent_ = addLabel(10262, QStringLiteral(" 0 %"));
  percent_->setAlignment(Qt::AlignHCenter);
  text_ = addLabel(10263);
}

void ImportProgressDlg::SetRange(int low, int high) {
  low_ = low;
  // Keeps the span at 1 or more, because StepTo() divides by it: a range of 5 to 5 becomes 5 to 6.
  high_ = high > low ? high : low + 1;
  bar_->setRange(low_, high_);
  position_ = low_;
  setCount(current_, total_);
  // The minimum is low_ for a single file but 0 when several share the bar, so it is asked of the
  // bar.
  bar_->setValue(bar_->minimum());
}

QString ImportProgressDlg::countPrefix(int current, int total) {
  // A single file needs no count; file 2 of 3 gives "3ファイル中の2ファイル目" and a line break.
  if (total == 1) return {};
  return QStringLiteral("%1ファイル中の%2ファイル目\n").arg(total).arg(current);
}

void ImportProgressDlg::SetFile(const QString& name, int current, int total) {
  setCount(current, total);
  setTextIfChanged(text_, countPrefix(current, total) + QStringLiteral("%1 をインポート中です。").arg(name));
}

void ImportProgressDlg::SetFileWithSuffix(const QString& name, const QString& suffix, int current,
                                          int total) {
  setCount(current, total);
  // Both values go in with one arg() call, so a "%2" inside a file name is not taken for a place
  // marker.
  setTextIfChanged(text_, countPrefix(current, total) +
                              QStringLiteral("%1%2 をインポート中です。").arg(name, suffix));
}

// Leaves the count and the bar's range as they were.
void ImportProgressDlg::SetFileAndSuffixOnly(const QString& name, const QString& suffix) {
  setTextIfChanged(text_, name + suffix);
}

void ImportProgressDlg::setCount(int current, int total) {
  current_ = std::max(1, current);
  total_ = std::max(1, total);
  // Several files share the bar: each fills its own part of it, so the bar
  // and the percentage tell how far the whole import is.
  const int span = high_ - low_;
  if (total_ > 1)
    bar_->setRange(0, span * total_);
  else
    bar_->setRange(low_, high_);
}

// Returns the position before this step, unclamped.
int ImportProgressDlg::StepTo(int position) {
  const int previous = position_;
  position_ = position;
  const int span = high_ - low_;
  if (total_ > 1) {
    // With a range of 0 to 100, the third of four files at 50 gives 2 * 100 + 50 = 250 of 400,
    // shown as 62%.
    const int done = (current_ - 1) * span + std::clamp(position, low_, high_) - low_;
    bar_->setValue(done);
    setTextIfChanged(percent_, QStringLiteral("%1%").arg(static_cast<long long>(done) * 100 / (span * total_)));
    return previous;
  }
  bar_->setValue(std::clamp(position, low_, high_));
  int percent = (position - low_) * 100 / span;
  // Past the end the text wraps while the bar stays full: 250 in a range of 0 to 100 shows 50%.
  // Exactly 100 is kept from becoming 0.
  if (percent != 100) percent %= 100;
  setTextIfChanged(percent_, QStringLiteral("%1%").arg(percent));
  return previous;
}

// Each call of the returned function makes a new dialog that belongs to its caller.
std::function<std::unique_ptr<ImportProgress>()> ImportDisplayOn(QWidget* owner) {
  // An owner closed meanwhile leaves the main window to show on.
  QPointer<QWidget> guarded(owner);
  return [guarded]() -> std::unique_ptr<ImportProgress> {
    auto dialog = std::make_unique<ImportProgressDlg>();
    dialog->Create(guarded ? guarded.data() : MainWindow());
    return dialog;
  };
}

int ImportProgressDlg::barValue() const { return bar_->value(); }
int ImportProgressDlg::barMaximum() const { return bar_->maximum(); }

QString ImportProgressDlg::percentText() const { return percent_->text(); }
QString ImportProgressDlg::fileText() const { return text_->text(); }

GeneralProgressDlg::GeneralProgressDlg() : ProgressDialog(10571, QStringLiteral("多用途")) {
  main_ = new CenteredTextLabel(this);
  main_->setObjectName(controlName(1204));
  sub_ = new CenteredTextLabel(this);
  sub_->setObjectName(controlName(1205));
  static_cast<QVBoxLayout*>(layout())->addWidget(main_);
  static_cast<QVBoxLayout*>(layout())->addWidget(sub_);
  cancelButton()->hide();
}

void GeneralProgressDlg::SetMessage(const QString& text) { main_->setText(text); }
void GeneralProgressDlg::SetSubMessage(const QString& text) { sub_->setText(text); }

// Title and message are set before Create(), so the dialog is measured and centred with its real
// text. The caller owns the result, and destroying it enables the owner again.
std::unique_ptr<JobDelegate> DialogProgressSink::BeginProgress(const std::string& title,
                                                              const std::string& message) {
  auto progress = std::make_unique<GeneralProgressDlg>();
  progress->setWindowTitle(QString::fromStdString(title));
  progress->SetMessage(QString::fromStdString(message));
  progress->Create(owner_);
  return progress;
}

SearchProgressDlg::SearchProgressDlg() : ProgressDialog(10270, QStringLiteral("検索中")) {
  count_ = addLabel(10271);
  folder_ = addLabel(1100);
}

void SearchProgressDlg::SetFound(int count) {
  setTextIfChanged(count_, QStringLiteral("%1件発見").arg(count));
}

// Shares its label with SetFound(), so the later call decides what is shown.
void SearchProgressDlg::SetProgress(int done, int total) {
  setTextIfChanged(count_, QStringLiteral("%1 / %2").arg(done).arg(total));
}

void SearchProgressDlg::SetFolder(const QString& path) { setTextIfChanged(folder_, path); }

QString SearchProgressDlg::countText() const { return count_->text(); }

RefreshProgressDlg::RefreshProgressDlg() : ProgressDialog(10050, QStringLiteral("最新の情報に更新")) {
  text_ = new CenteredTextLabel(this);
  text_->setObjectName(controlName(10051));
  text_->setText(QStringLiteral("初期化中..."));
  static_cast<QVBoxLayout*>(layout())->addWidget(text_);
}

void RefreshProgressDlg::SetText(const QString& text) { text_->setText(text); }

DownloadProgressDlg::DownloadProgressDlg() : ProgressDialog(10560, QString()) {
  bar_ = new QProgressBar(this);
  bar_->setObjectName(controlName(10561));
  bar_->setRange(0, 100);
  static_cast<QVBoxLayout*>(layout())->addWidget(bar_);
  text_ = addLabel(10562);
}

bool DownloadProgressDlg::Create() { return ProgressDialog::Create(MainWindow()); }

void DownloadProgressDlg::SetText(const QString& text) { setTextIfChanged(text_, text); }
void DownloadProgressDlg::SetPosition(int percent) { bar_->setValue(std::clamp(percent, 0, 100)); }

bool DownloadProgressDlg::PumpAndCheckCancel() {
  // The base check consumes the request, so the dialog remembers it: once cancelled, each later
  // check says so, without handling events.
  if (cancelled_) return true;
  return ProgressDialog::PumpAndCheckCancel();
}

void DownloadProgressDlg::onCancel() {
  cancelButton()->setEnabled(false);
  cancelled_ = true;
  requestCancel();
  // The dialog vanishes at once, but the owner stays disabled until Close() or destruction, as the
  // work may still be running.
  hide();
}

WaitDialog::WaitDialog(const QString& text, const QString& subText, bool showCancel, int delayMs)
    : ProgressDialog(10570, QString()), delayMs_(delayMs) {
  auto* row = new QHBoxLayout;
  animation_ = new BusyAnimation(this);
  row->addWidget(animation_);
  auto* texts = new QVBoxLayout;
  text_ = new QLabel(text, this);
  text_->setObjectName(controlName(10572));
  subText_ = new QLabel(subText.isEmpty() ? QStringLiteral("しばらくお待ちください...") : subText, this);
  subText_->setObjectName(controlName(10573));
  texts->addWidget(text_);
  texts->addWidget(subText_);
  row->addLayout(texts);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  if (!showCancel) cancelButton()->hide();
}

// The animation is a child widget and still exists here; the base class deletes it afterwards.
WaitDialog::~WaitDialog() { animation_->stop(); }

bool WaitDialog::Create() {
  QWidget* main = MainWindow();
  // Drawn now, since the work that follows may hold the GUI thread.
  if (main) main->repaint();
  disableOwner(main);
  static_cast<QVBoxLayout*>(layout())->addWidget(cancelButton(), 0, Qt::AlignHCenter);
  // The dialog is not shown yet, so isVisible() would be false in either case; isVisibleTo() tells
  // whether the button was hidden on purpose.
  if (!cancelButton()->isVisibleTo(this)) {
    // without a button the dialog is 78 dialog units high (a unit is 1/8 of the font height)
    setFixedHeight(qRound(fontMetrics().height() / 8.0 * 78));
  }
  placeOverOwner();
  // The owner is disabled from the start, even while the dialog waits. Close() stops the timer, so
  // work that ends within the delay shows no dialog.
  if (delayMs_ <= 0)
    appear();
  else
    appearAfter(delayMs_, [this] { appear(); });
  return true;
}

void WaitDialog::appear() {
  animation_->play();
  show();
}

bool WaitDialog::animating() const { return animation_->isPlaying(); }

// Unlike the download dialog this one stays up and says that cancelling is under way; the disabled
// button prevents a second request.
void WaitDialog::onCancel() {
  requestCancel();
  text_->setText(QStringLiteral("キャンセル処理中です。"));
  subText_->setText(QStringLiteral("しばらくお待ちください..."));
  cancelButton()->setEnabled(false);
}
