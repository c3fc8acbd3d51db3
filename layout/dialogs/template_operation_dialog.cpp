/*
 * Runs the template operation dialog and installs it, with the confirm dialog and the character
 * kind editor, as the library's hooks. The dialog keeps little of its own: the folder, table path
 * and current number live in the template context, the threshold in the template session, and the
 * fields and ruled lines in the layout state. Buttons act on that shared state at once, not when
 * OK is pressed. The templateTouched flag records whether a template was matched or called up, and
 * Cancel clears it. The name list and nameNumbers_ run in parallel and are refilled together.
 */
#include "layout/dialogs/template_operation_dialog.h"

#include "layout/dialogs/char_class_dialogs.h"
#include "layout/dialogs/control_ids.h"
#include "layout/dialogs/template_confirm_dialog.h"
#include "layout/dialogs/template_folder_chooser.h"
#include "layout/layout_messages.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/ring.h"
#include "layout/template_dialog_hooks.h"
#include "layout/template_matching.h"
#include "layout/template_session.h"
#include "platform/file_ops.h"
#include "platform/sjis_codec.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace layout::dialogs {
namespace {

constexpr int kThresholdMin = 1;
constexpr int kThresholdMax = 99;
constexpr int kThresholdPage = 10;

// The page's own ruled lines as a pair made for the call; unlike the template pair below, it is
// not stored back into the state.
KeisenPair pageLines() { return {layoutState().hLines, layoutState().vLines}; }

// Runs `work` on the template ruled-line pair of the library state.
template <typename F>
short withTemplateLines(F work) {
  // The work gets a local pair, and both members are stored back whatever the status, so a list
  // that the work replaced or emptied is never left behind as an old value in the state.
  auto& state = layoutState();
  KeisenPair lines{state.templateHLines, state.templateVLines};
  const short status = work(lines);
  state.templateHLines = lines.horizontal;
  state.templateVLines = lines.vertical;
  return status;
}

}  // namespace

TemplateOperationDialog::TemplateOperationDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("rgstTemp"));
  setWindowTitle(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ操作"));
  // Comes first because everything below uses the widgets it creates, and because the signal
  // handlers it connects already react to the values set here.
  buildControls();

  auto& ctx = templateContext();
  auto& state = layoutState();
  matched_->setText(QStringLiteral(" "));
  // An empty folder means that none has been set yet. The folder and the table path have to change
  // together, so both are set here.
  if (ctx.folder.empty()) {
    ctx.folder = library_folder();
    ctx.tablePath = template_table_path(ctx.folder);
  }
  // Setting the text also runs the textChanged handler, which writes the same folder back to the
  // context and derives the table path from it again.
  folder_->setText(QString::fromStdString(ctx.folder));
  // Saves of this program killed in the folder left their temporaries;
  // another program's save under way there is left alone.
  platform::removeStaleTemporaries(ctx.folder);
  // A stored threshold outside 1 to 99 is brought into the range here, and the clamped value
  // replaces it in the session.
  setThreshold(templateSession().threshold);
  callUp_->setEnabled(false);
  nextCandidate_->setEnabled(false);
  state.templateTouched = false;
  fillTemplateNames(ctx.current);
  // Registering takes the caller's input fields, so without any there is nothing to register.
  register_->setEnabled(!ringEmpty(state.inputFields));
}

// Creates the controls, lays them out group by group and connects them last. The handlers also run
// when the program changes a value, so code that must not trigger them blocks the sender's
// signals, as fillTemplateNames and setThreshold do.
void TemplateOperationDialog::buildControls() {
  auto* matching = new QGroupBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ照合"), this);
  match_ = withControlId(new QPushButton(QStringLiteral("照合"), matching), 1001);
  nextCandidate_ = withControlId(new QPushButton(QStringLiteral("次候補"), matching), 1003);
  matched_ = withControlId(new QLabel(matching), 1011);
  thresholdEdit_ = withControlId(new QLineEdit(matching), 1005);
  // The edit only mirrors the scroll bar; setThreshold is the one place that writes it.
  thresholdEdit_->setReadOnly(true);
  threshold_ = withControlId(new QScrollBar(Qt::Horizontal, matching), 1009);
  threshold_->setRange(kThresholdMin, kThresholdMax);
  threshold_->setSingleStep(1);
  threshold_->setPageStep(kThresholdPage);
  // The value changes when the thumb is let go, not while it is dragged.
  threshold_->setTracking(false);
  auto* matchingLayout = new QGridLayout(matching);
  matchingLayout->addWidget(match_, 0, 0);
  matchingLayout->addWidget(nextCandidate_, 0, 1);
  matchingLayout->addWidget(matched_, 0, 2);
  matchingLayout->addWidget(new QLabel(QStringLiteral("照合度"), matching), 1, 0);
  matchingLayout->addWidget(thresholdEdit_, 1, 1);
  auto* scaleRow = new QHBoxLayout;
  scaleRow->addWidget(new QLabel(QStringLiteral("1"), matching));
  scaleRow->addWidget(threshold_, 1);
  scaleRow->addWidget(new QLabel(QStringLiteral("99"), matching));
  matchingLayout->addLayout(scaleRow, 2, 0, 1, 3);

  auto* registering = new QGroupBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ登録/削除"), this);
  register_ = withControlId(new QPushButton(QStringLiteral("登録"), registering), 1007);
  delete_ = withControlId(new QPushButton(QStringLiteral("削除..."), registering), 2100);
  auto* registeringLayout = new QHBoxLayout(registering);
  registeringLayout->addWidget(register_);
  registeringLayout->addWidget(delete_);

  auto* calling = new QGroupBox(QStringLiteral("ﾃﾝﾌﾟﾚｰﾄ呼出"), this);
  numberEdit_ = withControlId(new QLineEdit(calling), 1035);
  callUp_ = withControlId(new QPushButton(QStringLiteral("呼び出し"), calling), 1034);
  browse_ = withControlId(new QPushButton(QStringLiteral("参照..."), calling), 1036);
  names_ = withControlId(new QComboBox(calling), 1066);
  modify_ = withControlId(new QPushButton(QStringLiteral("修正..."), calling), 1067);
  auto* callingLayout = new QGridLayout(calling);
  callingLayout->addWidget(new QLabel(QStringLiteral("呼出番号"), calling), 0, 0);
  callingLayout->addWidget(numberEdit_, 0, 1);
  callingLayout->addWidget(callUp_, 0, 2);
  callingLayout->addWidget(browse_, 0, 3);
  callingLayout->addWidget(new QLabel(QStringLiteral("名称"), calling), 1, 0);
  callingLayout->addWidget(names_, 1, 1, 1, 2);
  callingLayout->addWidget(modify_, 1, 3);

  folder_ = withControlId(new QLineEdit(this), 1028);
  changeFolder_ = withControlId(new QPushButton(QStringLiteral("変更..."), this), 2000);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel(QStringLiteral("ﾃﾞｨﾚｸﾄﾘ"), this));
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(changeFolder_);

  auto* ok = withControlId(new QPushButton(QStringLiteral("OK"), this), 1);
  auto* cancel = withControlId(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this), 2);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* top = new QVBoxLayout(this);
  top->addWidget(matching);
  top->addWidget(registering);
  top->addWidget(calling);
  top->addLayout(folderRow);
  top->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &TemplateOperationDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &TemplateOperationDialog::reject);
  connect(threshold_, &QScrollBar::valueChanged, this, &TemplateOperationDialog::setThreshold);
  connect(match_, &QPushButton::clicked, this, [this] { match(false); });
  connect(nextCandidate_, &QPushButton::clicked, this, [this] { match(true); });
  connect(register_, &QPushButton::clicked, this, [this] {
    // Only the result 1 rereads the table. The refill keeps ctx.current selected when its number
    // is in the list, else the first name is taken.
    if (run_confirm_dialog(this, kModeRegister, -1) == 1) fillTemplateNames(templateContext().current);
  });
  connect(delete_, &QPushButton::clicked, this, [this] {
    // The flag is cleared before the question is put, so it stays false even when the deletion is
    // then cancelled.
    layoutState().templateTouched = false;
    // The deleted number can no longer be selected, so -1 makes the first remaining template
    // current.
    if (run_confirm_dialog(this, kModeDelete, templateContext().current) == 1) fillTemplateNames(-1);
  });
  connect(names_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when the box has no current entry; the upper bound protects the lookup in
    // the parallel number list.
    if (index < 0 || index >= static_cast<int>(nameNumbers_.size())) return;
    numberEdit_->setText(QString::number(nameNumbers_[static_cast<std::size_t>(index)]));
    // QLineEdit sends textChanged only when the text differs, so choosing the name whose number is
    // already shown needs this direct call.
    followNumberEdit();
  });
  connect(numberEdit_, &QLineEdit::textChanged, this, [this] { followNumberEdit(); });
  connect(callUp_, &QPushButton::clicked, this, &TemplateOperationDialog::callUp);
  connect(browse_, &QPushButton::clicked, this, &TemplateOperationDialog::browse);
  connect(modify_, &QPushButton::clicked, this, [this] {
    bool isNumber = false;
    const int number = numberEdit_->text().trimmed().toInt(&isNumber);
    // Text that is not a number counts as template 0. The number is stored in the context before
    // the dialog opens and stays there when it is cancelled.
    templateContext().current = isNumber ? number : 0;
    run_confirm_dialog(this, kModeModify, templateContext().current);
  });
  // Runs on each edit as well as on setText, so the context follows every keystroke. The name list
  // is not reread here; the folder button does that once a folder has been chosen.
  connect(folder_, &QLineEdit::textChanged, this, [this](const QString& text) {
    templateContext().folder = text.toStdString();
    templateContext().tablePath = template_table_path(templateContext().folder);
  });
  connect(changeFolder_, &QPushButton::clicked, this, [this] {
    std::string chosen;
    if (choose_template_folder(this, templateContext().folder, chosen) != 1) return;
    // Must come before the refill: the textChanged handler puts the new folder into the context,
    // and fillTemplateNames reads it from there.
    folder_->setText(QString::fromStdString(chosen));
    platform::removeStaleTemporaries(chosen);
    fillTemplateNames(-1);
  });
}

// Rereads the names from the context's folder and makes one template current. When there are none
// it returns 0 and disables the controls that need a template, while ctx.current and the number
// edit keep their former values.
int TemplateOperationDialog::fillTemplateNames(int number) {
  auto& ctx = templateContext();
  // Clearing and adding items would send currentIndexChanged while the box and nameNumbers_ are
  // out of step. With the signal blocked, the number edit has to be set by hand below.
  const QSignalBlocker blocker(names_);
  names_->clear();
  nameNumbers_.clear();
  std::vector<TemplateName> names;
  // A negative result of the reader counts as no names.
  const int count = std::max(0, read_template_names(ctx.folder, &names));
  for (const TemplateName& n : names) {
    const std::string name = platform::fromCp932(n.name);
    // Stored names are CP932 and are converted before display; a template with an empty name is
    // shown under a default name made from its number.
    names_->addItem(QString::fromStdString(name.empty() ? default_template_name(n.number) : name));
    nameNumbers_.push_back(n.number);
  }
  const bool any = count > 0 && !nameNumbers_.empty();
  if (any) {
    int index = 0;
    // With the numbers 2, 5 and 9, asking for 5 gives index 1; asking for 7, which is not there,
    // or for -1 gives index 0.
    if (number >= 0) {
      const auto it = std::find(nameNumbers_.begin(), nameNumbers_.end(), number);
      if (it != nameNumbers_.end()) index = static_cast<int>(it - nameNumbers_.begin());
    }
    names_->setCurrentIndex(index);
    ctx.current = nameNumbers_[static_cast<std::size_t>(index)];
    numberEdit_->setText(QString::number(ctx.current));
  }
  // The folder edit and its button are left out, so another folder can still be chosen when this
  // one holds no templates.
  for (QWidget* w : std::initializer_list<QWidget*>{delete_, callUp_, browse_, names_, numberEdit_, match_,
                                                    nextCandidate_})
    w->setEnabled(any);
  return any ? static_cast<int>(nameNumbers_.size()) : 0;
}

// Serves both as the scroll bar's handler and as the setter for the constructor: 0 becomes 1 and
// 120 becomes 99. The blocker keeps setValue from calling this method again through valueChanged.
void TemplateOperationDialog::setThreshold(int value) {
  value = std::clamp(value, kThresholdMin, kThresholdMax);
  templateSession().threshold = value;
  thresholdEdit_->setText(QString::number(value));
  const QSignalBlocker blocker(threshold_);
  threshold_->setValue(value);
}

// Any text enables the two buttons, even text that is not a number; callUp checks the number
// itself.
void TemplateOperationDialog::followNumberEdit() {
  const bool hasText = !numberEdit_->text().isEmpty();
  callUp_->setEnabled(hasText);
  browse_->setEnabled(hasText);
}

void TemplateOperationDialog::match(bool next) {
  auto& state = layoutState();
  auto& ctx = templateContext();
  if (state.images[0].bits == nullptr) return;  // no page to match
  // Cleared before the attempt, so each error return below leaves it false; only the path past the
  // switch sets it again.
  state.templateTouched = false;
  double similarity = 0.0;
  const int threshold = templateSession().threshold;
  const short status = withTemplateLines([&](KeisenPair& lines) {
    return next ? next_template_match(&state.inputFields, &lines, ctx, pageLines(), threshold, &similarity)
                : match_templates(&state.inputFields, &lines, ctx, pageLines(), state.images[0], threshold,
                                  &similarity);
  });
  switch (status) {
    case kStatusTemplateMatch:
      // After a failed next candidate no template is current. browse treats the -1 as 0 and so
      // starts from the lowest number.
      if (next) ctx.current = -1;
      matched_->setText(next ? QStringLiteral("xxx") : QStringLiteral("XXX"));
      report_template_error(kMsgTemplateMatch);
      return;
    case kStatusFileRead: report_template_error(kMsgTemplateRead); return;
    case kStatusFileOpen: report_template_error(kMsgTemplateOpen); return;
    case kStatusNoMemory: report_template_error(kMsgNoMemory); return;
    default: break;
  }
  // Any other status of the next candidate (none left among them) keeps the
  // template matched before.
  state.templateTouched = true;
  matched_->setText(QString::number(ctx.current));
  nextCandidate_->setEnabled(true);
}

// Reads the template named by the number edit into the input fields and template lines. Blanks
// around the number are ignored; text such as "abc" or "-3" does nothing and gives no message.
void TemplateOperationDialog::callUp() {
  bool isNumber = false;
  const int number = numberEdit_->text().trimmed().toInt(&isNumber);
  if (!isNumber || number < 0) return;
  auto& state = layoutState();
  const short status = withTemplateLines([&](KeisenPair& lines) {
    return read_template_core(templateContext(), number, &state.inputFields, &lines, pageLines(),
                              templateSession().threshold);
  });
  if (status != kStatusDone) {
    report_template_error(kMsgTemplateRead);
    return;
  }
  // Set only after the read has succeeded.
  state.templateTouched = true;
}

// Looks for a template starting from the current number, shows it for reference and calls it up
// when the dialog is confirmed. Only -2 gets a message here; other negative results end the search
// silently.
void TemplateOperationDialog::browse() {
  auto& ctx = templateContext();
  const int found = step_template(ctx.folder, std::max(ctx.current, 0), 0);
  if (found == -2) report_template_error(kMsgNoTemplateFromNumber);
  if (found < 0) return;
  ctx.current = found;
  // On cancel the number edit keeps its text, but ctx.current already holds the template that was
  // found.
  if (run_confirm_dialog(this, kModeReference, found) == 0) return;
  // callUp takes its number from the edit, so the edit has to be set first. The number comes from
  // ctx.current and not from found, so a change made to it while the dialog was open counts.
  numberEdit_->setText(QString::number(ctx.current));
  if (ctx.current >= 0) callUp();
}

// Leaves templateTouched as the last operation set it.
void TemplateOperationDialog::accept() { QDialog::accept(); }

// Cancel withdraws only the flag; fields and lines already loaded by a match or call-up are not
// restored here.
void TemplateOperationDialog::reject() {
  layoutState().templateTouched = false;
  QDialog::reject();
}

int run_operation_dialog(QWidget* parent) {
  TemplateOperationDialog dialog(parent);
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

namespace {

// The window argument is ignored. activeWindow is null when no window of this application is
// active, and the dialog then has no parent.
QWidget* ownerOf(void*) { return QApplication::activeWindow(); }

// What "変更..." opens: the text-field dialog over the field's mask, or the
// grid of a table group.  The grid is read and written by the grid dialog
// itself (from the working template while registering, else from the
// template's file), so only the text mask comes back through *mask.
int editCharKinds(QWidget* parent, int target, int* mask) {
  if (target < 0) {
    if (mask == nullptr) return -1;
    // The mask passes through 16 bits and comes back sign-extended: 0x8000 is returned as -32768.
    // A result other than 1 leaves *mask as it was.
    auto kinds = static_cast<std::uint16_t>(*mask);
    const int result = run_text_kind_dialog(parent, 0, 0, &kinds);
    if (result == 1) *mask = static_cast<std::int16_t>(kinds);
    return result;
  }
  const auto& ctx = templateContext();
  auto& session = templateSession();
  return run_kind_grid_dialog(parent, ctx.folder, ctx.current, target, session.working, session.operationMode);
}

}  // namespace

// Both hooks answer -1 when no dialog can be shown, which keeps that case apart from the 0 of a
// cancelled operation dialog.
void install_template_dialogs() {
  auto& hooks = templateDialogHooks();
  hooks.operation = [](void* window) -> int {
    if (!can_show_dialogs()) return -1;
    return run_operation_dialog(ownerOf(window));
  };
  hooks.confirm = [](void* window, int mode, int number) -> int {
    if (!can_show_dialogs()) return -1;
    return run_confirm_dialog(ownerOf(window), mode, number);
  };
  set_char_kind_editor(editCharKinds);
}

}  // namespace layout::dialogs
