/*
 * Builds and runs three OCR dialogs: the batch with its page counter, the parameter choice, and
 * the recognition of a single image. The batch dialog is driven by a timer and shares a stop flag
 * between its button, its close handling and the running batch. The other two let OcrParamControls
 * translate between OcrParams and the widgets: Set fills them, Refresh keeps dependent choices
 * consistent, Get reads them back, and CheckCharacterKinds must pass before a choice is accepted.
 * A running_ flag keeps a dialog from being closed while it is reading.
 */
#include "dialogs/ocr_dialogs.h"

#include "catalogue/job_delegate.h"
#include "ocrctl/result_codes.h"
#include "platform/control_name.h"
#include "platform/timer_source.h"
#include "platform/user_interaction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kBatchDelayMs = 500;
constexpr int kHighestDpi = 400;
constexpr const char* kOcrDialogCaption = "OCRダイアログ";

using platform::controlName;

}  // namespace

// ---------------------------------------------------------------- progress

OcrProgressDlg::OcrProgressDlg(PageRecogniser& recogniser, const std::vector<OcrPage>& pages, QWidget* parent)
    : QDialog(parent), recogniser_(recogniser), pages_(pages) {
  setObjectName(QStringLiteral("dlg10210"));
  setWindowTitle(QStringLiteral("OCR"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(QStringLiteral("0/%1 ページ目").arg(pages.size()), this);
  text_->setObjectName(controlName(10212));
  text_->setAlignment(Qt::AlignCenter);
  text_->setMinimumWidth(240);
  layout->addWidget(text_);
  stop_ = new QPushButton(QStringLiteral("中止"), this);
  stop_->setObjectName(controlName(2));
  layout->addWidget(stop_, 0, Qt::AlignHCenter);
  connect(stop_, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
  // One timer serves both kinds of batch: steps_ is null at the first tick, which starts the
  // batch, and set at later ticks, which each read a step.
  timer_ = platform::createTimer([this] { steps_ ? nextStep() : runBatch(); });
  timer_->start(kBatchDelayMs);
}

// Defined here because the header only forward-declares platform::Timer, and unique_ptr needs the
// complete type to delete it.
OcrProgressDlg::~OcrProgressDlg() = default;

QString OcrProgressDlg::pageText() const { return text_->text(); }

// Before the first tick nothing is running, so the dialog closes at once and outcome() stays
// NotStarted.
void OcrProgressDlg::reject() {
  // While the batch runs a close only asks it to stop; it ends the dialog itself.
  if (running_) {
    stopRequested_ = true;
    return;
  }
  QDialog::reject();
}

void OcrProgressDlg::runBatch() {
  // The delay is over; the timer must not start the batch a second time while this one runs.
  // nextStep starts it again when it needs another tick.
  timer_->stop();
  running_ = true;
  stopRequested_ = false;
  if (!recogniser_.MayRunOffGuiThread()) {
    // A recogniser that must stay on this thread reads one step a tick; the
    // dialog's own loop serves the stop button between the steps.
    steps_ = std::make_unique<OcrBatchSteps>(recogniser_, pages_);
    nextStep();
    return;
  }
  // The pages are read off the window's thread; the stop button's request
  // is taken at each cancel point.
  class StopButtonDisplay final : public JobDelegate {
   public:
    // Holds a reference, not a copy, so that a press of the button during the batch is seen at the
    // next check.
    explicit StopButtonDisplay(const bool& stop) : stop_(stop) {}
    bool PumpAndCheckCancel() override { return stop_; }

   private:
    const bool& stop_;
  } display(stopRequested_);
  endBatch(RunOcrPagesOffGuiThread(recogniser_, pages_, display, [this](int i) { showPage(i); }));
}

// Step gives no outcome while the batch still has work. The zero delay then returns to the event
// loop before the next step, which lets a click on the stop button or a repaint through.
void OcrProgressDlg::nextStep() {
  const std::optional<OcrBatchOutcome> outcome =
      steps_->Step([this] { return stopRequested_; }, [this](int i) { showPage(i); });
  if (outcome) {
    endBatch(*outcome);
  } else {
    timer_->start(0);
  }
}

void OcrProgressDlg::showPage(int index) {
  // The index counts from 0 and the label from 1: index 0 of 12 pages shows as 1/12.
  text_->setText(QStringLiteral("%1/%2 ページ目").arg(index + 1).arg(pages_.size()));
  emit pageStarted(index);
}

void OcrProgressDlg::endBatch(OcrBatchOutcome outcome) {
  outcome_ = outcome;
  // Cleared before the dialog ends, so that a later reject() closes it instead of asking a
  // finished batch to stop.
  running_ = false;
  if (outcome_ == OcrBatchOutcome::Failed)
    platform::messageBox("OCR中にエラーが発生しました、。", platform::Buttons::Ok, platform::Icon::Warning,
                         kOcrDialogCaption);
  done(outcome_ == OcrBatchOutcome::Done ? 1 : 0);
}

// ---------------------------------------------------------------- parameters

namespace {

// The position in items becomes the button's id within the group, and that id is the value stored
// in OcrParams; the number in each pair only names the widget. Reordering the items would
// therefore change what saved settings mean.
QButtonGroup* radios(QDialog& dialog, QGroupBox* box, std::initializer_list<std::pair<int, const char*>> items) {
  auto* group = new QButtonGroup(&dialog);
  auto* layout = new QHBoxLayout(box);
  int value = 0;
  for (const auto& [id, text] : items) {
    auto* radio = new QRadioButton(QString::fromUtf8(text), box);
    radio->setObjectName(controlName(id));
    group->addButton(radio, value++);
    layout->addWidget(radio);
  }
  return group;
}

// The index is the letterDirection value. The vertical layouts must stay last, because Refresh
// offers English only the first three entries.
constexpr const char* kDirections[] = {"自動判別", "横書き一段組", "横書き多段組", "縦書き一段組", "縦書き多段組"};
constexpr const char* kKinds[] = {"ひらがな", "カタカナ", "漢字", "数字", "英字", "記号"};

}  // namespace

OcrParamControls::OcrParamControls(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {
  auto* grid = new QGridLayout;
  auto box = [&](const char* title, int row, int column) {
    auto* b = new QGroupBox(QString::fromUtf8(title), &dialog);
    grid->addWidget(b, row, column);
    return b;
  };
  language_ = radios(dialog, box("認識言語", 0, 0), {{10235, "日本語"}, {10236, "英語"}});
  form_ = radios(dialog, box("領域種別", 0, 1), {{10222, "自動"}, {10223, "表"}, {10224, "文章"}});
  QGroupBox* directionBox = box("段組", 1, 0);
  direction_ = new QComboBox(directionBox);
  direction_->setObjectName(controlName(10221));
  (new QHBoxLayout(directionBox))->addWidget(direction_);
  lineEnds_ = radios(dialog, box("改行挿入", 1, 1), {{10225, "毎行"}, {10226, "ブロック"}});
  QGroupBox* kindBox = box("認識字種", 2, 0);
  auto* kindLayout = new QGridLayout(kindBox);
  for (int i = 0; i < 6; ++i) {
    kinds_[i] = new QCheckBox(QString::fromUtf8(kKinds[i]), kindBox);
    kinds_[i]->setObjectName(controlName(10229 + i));
    kindLayout->addWidget(kinds_[i], i / 3, i % 3);
  }
  blanks_ = radios(dialog, box("空白", 2, 1), {{10227, "なし"}, {10228, "あり"}});
  output_ = radios(dialog, box("出力文字", 3, 0), {{10237, "全角"}, {10238, "半角"}});
  // A layout that the dialog already has is reused and must be a QVBoxLayout, as the cast relies
  // on it. The dialogs here create theirs first and add their buttons below the grid.
  if (!dialog.layout()) new QVBoxLayout(&dialog);
  static_cast<QVBoxLayout*>(dialog.layout())->addLayout(grid);
  // idClicked comes from the user's clicks and not from setChecked, which is why Set calls Refresh
  // itself.
  connect(language_, &QButtonGroup::idClicked, this, [this] { Refresh(); });
  connect(lineEnds_, &QButtonGroup::idClicked, this, [this] { Refresh(); });
}

// A value without a matching button selects the group's first one. The direction list is filled
// with all five entries before one is selected; Refresh then cuts it down for English, so a stored
// 4 with English ends as 0.
void OcrParamControls::Set(const OcrParams& p) {
  const auto check = [](QButtonGroup* group, int value) {
    if (QAbstractButton* b = group->button(value)) b->setChecked(true);
    else if (QAbstractButton* first = group->button(0)) first->setChecked(true);
  };
  check(language_, p.language);
  check(form_, p.form);
  check(lineEnds_, p.insertCRMode);
  check(blanks_, p.blancOutMode);
  check(output_, p.halfWidth);
  // Bit i belongs to kinds_[i]: a mask of 5 ticks the first and third boxes. A mask of 0 ticks all
  // six.
  for (int i = 0; i < 6; ++i) kinds_[i]->setChecked(p.charAttr == 0 || (p.charAttr & (1 << i)) != 0);
  direction_->clear();
  for (const char* d : kDirections) direction_->addItem(QString::fromUtf8(d));
  direction_->setCurrentIndex(std::clamp<int>(p.letterDirection, 0, 4));
  Refresh();
}

// A group with nothing checked reports -1, which becomes 0. Disabled controls are read like
// enabled ones, so the ticks of the character kinds are returned for English as well.
OcrParams OcrParamControls::Get() const {
  OcrParams p;
  p.language = static_cast<short>(std::max(0, language_->checkedId()));
  p.form = static_cast<short>(std::max(0, form_->checkedId()));
  p.letterDirection = static_cast<short>(std::max(0, direction_->currentIndex()));
  p.insertCRMode = static_cast<short>(std::max(0, lineEnds_->checkedId()));
  p.blancOutMode = static_cast<short>(std::max(0, blanks_->checkedId()));
  p.halfWidth = static_cast<short>(std::max(0, output_->checkedId()));
  p.charAttr = 0;
  for (int i = 0; i < 6; ++i)
    if (kinds_[i]->isChecked()) p.charAttr = static_cast<short>(p.charAttr | (1 << i));
  return p;
}

void OcrParamControls::Refresh() {
  const bool japanese = language_->checkedId() != 1;
  // Read before clear(), which resets the current index. After a switch to English a selected 2
  // survives, while 3 falls back to 0 and does not return when Japanese is chosen again.
  const int selected = direction_->currentIndex();
  const int entries = japanese ? 5 : 3;
  direction_->clear();
  for (int i = 0; i < entries; ++i) direction_->addItem(QString::fromUtf8(kDirections[i]));
  direction_->setCurrentIndex(selected >= 0 && selected < entries ? selected : 0);
  for (QCheckBox* k : kinds_) k->setEnabled(japanese);
  for (QAbstractButton* b : output_->buttons()) b->setEnabled(japanese);
  const bool everyLine = lineEnds_->checkedId() != 1;
  // Blanks can be chosen only for Japanese with a line end after every line.
  for (QAbstractButton* b : blanks_->buttons()) b->setEnabled(japanese && everyLine);
}

// English passes with an empty mask, since Refresh disables the character kinds for it.
bool OcrParamControls::CheckCharacterKinds(const OcrParams& p) const {
  if (p.charAttr != 0 || p.language == 1) return true;
  platform::messageBox("認識字種が一つも設定されていません。", platform::Buttons::Ok, platform::Icon::Warning,
                       kOcrDialogCaption);
  return false;
}

OcrParamDlg::OcrParamDlg(const OcrParams& params, QWidget* parent) : QDialog(parent), params_(params) {
  setObjectName(QStringLiteral("dlg10220"));
  setWindowTitle(QStringLiteral("OCRパラメータセット"));
  new QVBoxLayout(this);
  controls_ = new OcrParamControls(*this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(controlName(1));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(controlName(2));
  layout()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &OcrParamDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &OcrParamDlg::reject);
  controls_->Set(params);
}

// params_ changes only after the check has passed, so a cancelled dialog still returns the
// parameters it was given. A failed check leaves the dialog open for another choice.
void OcrParamDlg::accept() {
  setEnabled(false);
  const OcrParams chosen = controls_->Get();
  const bool ok = controls_->CheckCharacterKinds(chosen);
  setEnabled(true);
  if (!ok) return;
  params_ = chosen;
  QDialog::accept();
}

// ---------------------------------------------------------------- settings

OcrSettingsDlg::OcrSettingsDlg(std::string dictionaryFolder, std::string imagePath, int resolution, QWidget* parent)
    : QDialog(parent), folder_(std::move(dictionaryFolder)), image_(std::move(imagePath)), resolution_(resolution) {
  setObjectName(QStringLiteral("dlg10470"));
  setWindowTitle(QStringLiteral("OCRパラメータ設定"));
  new QVBoxLayout(this);
  controls_ = new OcrParamControls(*this);
  auto* targetBox = new QGroupBox(QStringLiteral("出力先"), this);
  auto* targetLayout = new QHBoxLayout(targetBox);
  toText_ = new QRadioButton(QStringLiteral("付属テキスト"), targetBox);
  toText_->setObjectName(controlName(10472));
  toComment_ = new QRadioButton(QStringLiteral("コメント欄"), targetBox);
  toComment_->setObjectName(controlName(10473));
  targetLayout->addWidget(toText_);
  targetLayout->addWidget(toComment_);
  toText_->setChecked(true);
  layout()->addWidget(targetBox);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* run = buttons->addButton(QStringLiteral("実行"), QDialogButtonBox::AcceptRole);
  run->setObjectName(controlName(1));
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(controlName(2));
  layout()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &OcrSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &OcrSettingsDlg::reject);
  OcrParams start;  // everything 0, every character kind
  controls_->Set(start);
}

OcrSettingsDlg::~OcrSettingsDlg() = default;

void OcrSettingsDlg::SetParams(const OcrParams& params, int outputTarget) {
  controls_->Set(params);
  (outputTarget == 1 ? toComment_ : toText_)->setChecked(true);
}

int OcrSettingsDlg::outputTarget() const { return toComment_->isChecked() ? 1 : 0; }

// Reads the image while the dialog is disabled, with running_ turning away a second accept or a
// reject. Only a DoRecognize that returned 0 stores text and ends with Accepted; a missing
// control, a failed load or a failed recognition ends with Rejected.
void OcrSettingsDlg::accept() {
  if (running_) return;
  // The dialog waits while it checks and reads; the control's stop window,
  // a window of its own, stays live meanwhile.
  setEnabled(false);
  running_ = true;
  const OcrParams params = controls_->Get();
  if (!controls_->CheckCharacterKinds(params)) {
    running_ = false;
    setEnabled(true);
    return;
  }
  text_.clear();
  succeeded_ = false;
  // Stands for the paths that never reach DoRecognize, so that they are not taken for a stop by
  // the user.
  short recognised = ocrctl::code::kNotReady;
  // The control belongs to this block, so it is released before the failure message appears and
  // before the dialog ends.
  if (std::unique_ptr<CZeqOcr3> control = CreateOcrControl()) {
    control->window()->setParent(this);
    control->window()->hide();
    control->InitOcr(folder_);
    if (control->LoadImageFile(image_) == 0) {
      PushOcrParams(*control, params);
      // A resolution of 600 is passed on as 400; lower ones go through unchanged.
      control->SetDrawDpi(static_cast<short>(std::min(resolution_, kHighestDpi)));
      control->SetShowCancel(1);
      // The right and bottom edges are the last pixel, not the size: an image of 1700 by 2200
      // gives 0, 0, 1699, 2199. The size is asked of the control, so the image must be loaded by
      // then. This path sets the one rectangle where the batch calls DoLayout.
      control->SetRcgRect(0, 0, static_cast<short>(control->DrawWidth() - 1),
                          static_cast<short>(control->DrawHeight() - 1));
      recognised = control->DoRecognize();
      if (recognised == 0) {
        text_ = control->GetOcrResult();
        if (params.halfWidth == 1) text_ = ToHalfWidth(text_);
        succeeded_ = true;
      }
    }
  }
  setEnabled(true);
  running_ = false;
  if (!succeeded_) {
    // The caller then keeps the attached text or comment it had. A stop is
    // the user's own: nothing to tell.
    if (recognised != ocrctl::code::kStopped)
      platform::messageBox("OCR中にエラーが発生しました、。", platform::Buttons::Ok, platform::Icon::Warning,
                           kOcrDialogCaption);
    QDialog::done(QDialog::Rejected);
    return;
  }
  QDialog::accept();
}

void OcrSettingsDlg::reject() {
  // The dialog stays until accept() has finished, because accept() still uses its members after
  // the recognition returns.
  if (running_) return;
  QDialog::reject();
}
