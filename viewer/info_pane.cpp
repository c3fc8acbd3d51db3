/*
 * Shows one item's date, creator, keyword and comment as edit fields and hands the changes back.
 * Fill loads the fields and clears their modified flags, typing is checked keystroke by keystroke,
 * and Save copies out the fields whose flag is set. Save leaves the flags alone, so MarkSaved has
 * to follow once the values are stored. The last accepted date parts are kept beside the fields,
 * so that a refused keystroke can be put back. Edit commands and the Tab key go by whichever field
 * has the keyboard focus.
 */
#include "viewer/info_pane.h"

#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "viewer/viewer_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>

namespace {

constexpr const char* kInfoSaveCaption = "保存";
constexpr int kLeapYear = 2000;  // stands in for a year still being typed

// A negative length marks a character that Shift-JIS cannot write. It is counted as two bytes, so
// that a cut measures it like a full-width character instead of failing.
int sjisBytesOf(std::string_view character) {
  const int n = platform::cp932Length(character);
  return n < 0 ? 2 : n;
}

// Refuses a text whose Shift-JIS form would exceed the limit, or that holds
// a character Shift-JIS cannot write.
class SjisByteValidator : public QValidator {
 public:
  SjisByteValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& input, int&) const override {
    const int n = platform::cp932Length(input.toStdString());
    // The answer is never Intermediate, so QLineEdit drops a keystroke or paste that breaks the
    // limit at once. Text set by setText is not held back by a validator, which is why Save cuts
    // to the same limits again.
    return n >= 0 && n <= maxBytes_ ? Acceptable : Invalid;
  }

 private:
  int maxBytes_;
};

// isSpace also covers line breaks and the full-width space U+3000, so blank lines at the end of a
// comment go as well. Leading blanks stay.
std::string rightTrimmed(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end).toStdString();
}

// Splits a date held as one number: 20240305 gives 2024, 3 and 5, written without leading zeros. A
// date of 0 comes out as three zeros.
QString ymdText(int ymd) {
  return QStringLiteral("%1年%2月%3日").arg(ymd / 10000).arg(ymd / 100 % 100).arg(ymd % 100);
}

}  // namespace

// Cuts between whole characters, so neither a UTF-8 sequence nor a two-byte Shift-JIS character is
// split. The limit counts Shift-JIS bytes while the result stays UTF-8: with maxBytes 4, "aあい"
// measures 1 + 2 + 2, the third character would make 5, and "aあ" is returned.
std::string CutToSjisBytes(std::string_view utf8, int maxBytes) {
  std::size_t at = 0;
  int bytes = 0;
  while (at < utf8.size()) {
    // The clamp to the remaining size keeps a sequence broken off at the end of the text from
    // reaching past it.
    const std::size_t length = std::min(platform::utf8SequenceLength(static_cast<unsigned char>(utf8[at])),
                                        utf8.size() - at);
    const int width = sjisBytesOf(utf8.substr(at, length));
    // Stops at the first character that does not fit, even if a narrower one behind it would, so
    // the result is always an unbroken beginning of the text.
    if (bytes + width > maxBytes) break;
    bytes += width;
    at += length;
  }
  return std::string(utf8.substr(0, at));
}

InfoPane::InfoPane(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  textHeight_ = fontMetrics().height() + 6;
  const auto makeLine = [this](int id) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("ctl%1").arg(id));
    edit->installEventFilter(this);
    return edit;
  };
  year_ = makeLine(kYearId);
  month_ = makeLine(kMonthId);
  day_ = makeLine(kDayId);
  year_->setMaxLength(4);
  month_->setMaxLength(2);
  day_->setMaxLength(2);
  creator_ = makeLine(kCreatorId);
  keyword_ = makeLine(kKeywordId);
  creator_->setValidator(new SjisByteValidator(kCreatorBytes, creator_));
  keyword_->setValidator(new SjisByteValidator(kKeywordBytes, keyword_));
  comment_ = new QPlainTextEdit(this);
  comment_->setObjectName(QStringLiteral("ctl%1").arg(kCommentId));
  comment_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  comment_->installEventFilter(this);
  // Mouse presses in a text edit arrive at its viewport, while focus and key events arrive at the
  // edit itself, so the filter is needed on both.
  comment_->viewport()->installEventFilter(this);
  // textEdited is sent for the user's typing and not for setText, so putting an old text back in
  // onDateEdited does not call it again.
  for (QLineEdit* date : {year_, month_, day_})
    connect(date, &QLineEdit::textEdited, this, [this, date] { onDateEdited(date); });
  const char* texts[] = {"作成者", "ｷｰﾜｰﾄﾞ", "ｺﾒﾝﾄ", "発行日", "年", "月"};
  // The order of the texts is the order of the indexes in layoutFields, which places each label by
  // number. labels_ must not grow beyond this list.
  for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i] = new QLabel(QString::fromUtf8(texts[i]), this);
  dates_ = new QLabel(this);
  dates_->setObjectName(QStringLiteral("datesText"));
  stamps_ = new QLabel(this);
  stamps_->setObjectName(QStringLiteral("stampsText"));
  stamps_->hide();
  setTabOrder(year_, month_);
  setTabOrder(month_, day_);
  setTabOrder(day_, creator_);
  setTabOrder(creator_, keyword_);
  setTabOrder(keyword_, comment_);
  comment_->setTabChangesFocus(true);
}

void InfoPane::Fill(const ItemInfo& item, const std::string& creator, const std::string& keyword,
                    const std::string& comment) {
  filling_ = true;
  const int date = item.OfficialDate;
  // A date of 0 or less means none and leaves the three fields empty; 20240305 fills them with
  // 2024, 3 and 5.
  year_->setText(date > 0 ? QString::number(date / 10000) : QString());
  month_->setText(date > 0 ? QString::number(date / 100 % 100) : QString());
  day_->setText(date > 0 ? QString::number(date % 100) : QString());
  // The baseline for onDateEdited: it must match what the fields show, or the first refused
  // keystroke would bring back the previous item's date.
  dateTexts_ = {year_->text(), month_->text(), day_->text()};
  creator_->setText(QString::fromStdString(creator));
  keyword_->setText(QString::fromStdString(keyword));
  comment_->setPlainText(QString::fromStdString(comment));
  for (QLineEdit* edit : {year_, month_, day_, creator_, keyword_}) edit->setModified(false);
  comment_->document()->setModified(false);
  lastModified_ = item.LastModifiedDate;
  lastAccessed_ = item.LastAccessedDate;
  filling_ = false;
  filled_ = true;
  // Runs after filled_ is set, since layoutFields shows the change and access dates only for a
  // filled pane.
  layoutFields();
}

QString InfoPane::datesText() const {
  return QStringLiteral("日  更新日: %1  参照日: %2").arg(ymdText(lastModified_), ymdText(lastAccessed_));
}

void InfoPane::Clear() {
  filling_ = true;
  for (QLineEdit* edit : {year_, month_, day_, creator_, keyword_}) edit->clear();
  comment_->clear();
  comment_->document()->setModified(false);
  dateTexts_ = {};
  lastModified_ = lastAccessed_ = 0;
  filling_ = false;
  filled_ = false;
  layoutFields();
}

bool InfoPane::IsModified() const {
  return year_->isModified() || month_->isModified() || day_->isModified() || creator_->isModified() ||
         keyword_->isModified() || comment_->document()->isModified();
}

// Checks the edited part together with the last accepted texts of the other two, and either keeps
// it as the new accepted text or restores the old one. With day 31 in place, typing month 2 is
// refused; with 2 and 29 in place, a year is refused at its fourth digit if it ends up as 2023.
void InfoPane::onDateEdited(QLineEdit* edit) {
  if (filling_) return;
  const int slot = edit == year_ ? 0 : edit == month_ ? 1 : 2;
  const QString text = edit->text();
  bool digitsOnly = true;
  for (QChar c : text) digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  bool valid = digitsOnly;
  // An emptied part is accepted without a check, so the user can clear a field before typing a new
  // value. Save is what insists on all three.
  if (valid && !text.isEmpty()) {
    std::array<QString, 3> parts = dateTexts_;
    parts[static_cast<std::size_t>(slot)] = text;
    const int month = parts[1].toInt();
    const int day = parts[2].toInt();
    // A year still being typed (fewer than four digits) is checked as a
    // leap year, so that typing "2024" towards 29 February is not refused.
    const int year = parts[0].size() == 4 ? parts[0].toInt() : kLeapYear;
    // An empty part converts to 0, so emptiness has to be tested before the range. A lone 0 typed
    // as month or day is out of range and refused.
    if (!parts[1].isEmpty() && (month < 1 || month > 12)) valid = false;
    if (valid && !parts[2].isEmpty()) {
      // Without a month, days up to 31 pass. QDate has no year 0 and would report a month of 0
      // days, refusing every day, so the leap year stands in for it.
      const int lastDay = parts[1].isEmpty() ? 31 : QDate(year == 0 ? kLeapYear : year, month, 1).daysInMonth();
      if (day < 1 || day > lastDay) valid = false;
    }
  }
  if (!valid) {
    ++beeps_;
    QApplication::beep();
    // setText resets the modified flag, so it is read before and put back after. Otherwise a
    // refused keystroke would make Save overlook earlier edits of this field.
    const bool wasModified = edit->isModified();
    edit->setText(dateTexts_[static_cast<std::size_t>(slot)]);
    edit->setModified(wasModified);
    return;
  }
  dateTexts_[static_cast<std::size_t>(slot)] = text;
}

// Fields that were not modified leave the caller's values untouched. An incomplete or impossible
// date brings up a message and leaves item.OfficialDate as it was, while texts copied out before
// it stay copied.
bool InfoPane::Save(ItemInfo& item, std::string& creator, std::string& keyword, std::string& comment) {
  bool changed = false;
  if (creator_->isModified()) {
    creator = CutToSjisBytes(rightTrimmed(creator_->text()), kCreatorBytes);
    changed = true;
  }
  if (keyword_->isModified()) {
    keyword = CutToSjisBytes(rightTrimmed(keyword_->text()), kKeywordBytes);
    changed = true;
  }
  if (comment_->document()->isModified()) {
    comment = CutToSjisBytes(rightTrimmed(comment_->toPlainText()), kCommentBytes);
    changed = true;
  }
  if (year_->isModified() || month_->isModified() || day_->isModified()) {
    changed = true;
    const QString y = year_->text(), m = month_->text(), d = day_->text();
    if (y.isEmpty() || m.isEmpty() || d.isEmpty()) {
      platform::messageBox("発行日に入力されていない項目があります。\n保存されません。", platform::Buttons::Ok,
                           platform::Icon::Warning, kInfoSaveCaption);
    } else if (y.toInt() < 100 || y.toInt() > 9999 || m.toInt() < 1 || m.toInt() > 12 || d.toInt() < 1 ||
               d.toInt() > 31) {
      platform::messageBox("発行日に設定できない日付が設定されました。\n保存されません。", platform::Buttons::Ok,
                           platform::Icon::Warning, kInfoSaveCaption);
    } else {
      // Packs the parts as year, month, day: 2024, 3 and 5 give 20240305. The ranges checked above
      // keep each part in its own digits and the result within an int.
      item.OfficialDate = y.toInt() * 10000 + m.toInt() * 100 + d.toInt();
    }
  }
  return changed;
}

void InfoPane::MarkSaved() {
  for (QLineEdit* edit : {year_, month_, day_, creator_, keyword_}) edit->setModified(false);
  comment_->document()->setModified(false);
}

void InfoPane::AppendComment(const std::string& text) {
  if (text.empty()) return;
  QString whole = comment_->toPlainText() + QString::fromStdString(text);
  // The cut works from the end, so when the limit is reached it is the appended text that loses
  // characters first.
  const std::string cut = CutToSjisBytes(whole.toStdString(), kCommentBytes);
  comment_->setPlainText(QString::fromStdString(cut));
  comment_->moveCursor(QTextCursor::End);
  comment_->ensureCursorVisible();
  // setPlainText clears the modified flag, so it is set by hand; without it Save would skip the
  // appended text.
  comment_->document()->setModified(true);
}

void InfoPane::resizeEvent(QResizeEvent*) { layoutFields(); }

// Creator and keyword stand at the top, the date row at the bottom, and the comment takes the
// height between. The dates are settled first, because lines of their own make the comment
// shorter.
void InfoPane::layoutFields() {
  const QFontMetrics metrics = fontMetrics();
  const int h = textHeight_;
  const int w = metrics.horizontalAdvance(QStringLiteral("0000")) + 14;
  const int x = metrics.horizontalAdvance(QStringLiteral("作成者")) + 16;
  const int width = std::max(0, this->width() - 8 - x);
  creator_->setGeometry(x, 8, width, h);
  keyword_->setGeometry(x, h + 16, width, h);
  const int row = height() - h - 8;
  // The dates of the last change and access follow the day when the row has
  // room; otherwise they stand on lines of their own above it, so that
  // neither is cut off, and the comment gives up the room.
  const QString stamps = filled_ ? datesText().mid(1).trimmed() : QString();
  const QString updated = QStringLiteral("更新日: %1").arg(ymdText(lastModified_));
  const QString accessed = QStringLiteral("参照日: %1").arg(ymdText(lastAccessed_));
  const int half = metrics.horizontalAdvance(QStringLiteral("00")) + 14;
  const int gap = metrics.horizontalAdvance(QStringLiteral("年")) + 10;
  const int datesLeft = x + w + 2 * gap + 2 * half + 4;
  const int datesRoom = std::max(0, this->width() - datesLeft);
  const int stampsRoom = std::max(0, this->width() - 8 - 4);
  QStringList stampLines;
  // There are three outcomes: everything behind the day field, both dates on one line above the
  // row, or one line for each when even the pane's width is too small.
  if (!stamps.isEmpty() && metrics.horizontalAdvance(datesText()) > datesRoom) {
    if (metrics.horizontalAdvance(stamps) <= stampsRoom)
      stampLines << stamps;
    else
      stampLines << updated << accessed;
  }
  const int stampsHeight = static_cast<int>(stampLines.size()) * metrics.lineSpacing();
  dates_->setText(stamps.isEmpty() ? QString() : stampLines.isEmpty() ? datesText() : QStringLiteral("日"));
  stamps_->setText(stampLines.join(QLatin1Char('\n')));
  stamps_->setVisible(!stampLines.isEmpty());
  const int stampsTop = row - 4 - stampsHeight;
  stamps_->setGeometry(4, stampsTop, stampsRoom, stampsHeight);
  comment_->setGeometry(x, 2 * h + 24, width,
                        std::max(h, height() - (h + 16) - (2 * h + 24) - (stampsHeight > 0 ? stampsHeight + 4 : 0)));
  // Room for two digits inside an edit's frame, and for a label between.
  year_->setGeometry(x, row, w, h);
  month_->setGeometry(x + w + gap, row, half, h);
  day_->setGeometry(x + w + gap + half + gap, row, half, h);
  const int labelWidth = x - 8;
  labels_[0]->setGeometry(4, 8, labelWidth, h);
  labels_[1]->setGeometry(4, h + 16, labelWidth, h);
  labels_[2]->setGeometry(4, 2 * h + 24, labelWidth, h);
  labels_[3]->setGeometry(4, row, labelWidth, h);
  labels_[4]->setGeometry(x + w + 4, row, gap, h);
  labels_[5]->setGeometry(x + w + gap + half + 4, row, gap, h);
  dates_->setGeometry(datesLeft, row, datesRoom, h);
}

bool InfoPane::eventFilter(QObject* watched, QEvent* event) {
  // Tells the owner that the pane is in use. The event is not consumed here, so the field still
  // handles the click or focus.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) emit activated();
  if (event->type() == QEvent::KeyPress) {
    // Tab walks the six fields in a ring: year, month, day, creator,
    // keyword, comment and back to the year; Shift+Tab the other way.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      const std::array<QWidget*, 6> ring = {year_, month_, day_, creator_, keyword_, comment_};
      const auto at = std::find(ring.begin(), ring.end(), watched);
      if (at != ring.end()) {
        const std::ptrdiff_t i = at - ring.begin();
        const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
        // Adding 5 modulo 6 is one step back without a negative index: from the year, 0 + 5 is the
        // comment, and from the comment, 5 + 1 wraps to the year.
        ring[static_cast<std::size_t>((i + (back ? 5 : 1)) % 6)]->setFocus(Qt::TabFocusReason);
        // Consuming the key keeps the field and Qt's own focus handling from acting on the same
        // Tab a second time.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Returns null when the focus lies outside the six fields, which turns the edit commands off for
// this pane.
QWidget* InfoPane::focusedEdit() const {
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* edit : std::initializer_list<QWidget*>{year_, month_, day_, creator_, keyword_, comment_})
    if (edit == focus) return edit;
  return nullptr;
}

// Uses the same choice of field as EditCommand, so what is shown as available matches what would
// run. Past the QLineEdit branch the focused field can only be the comment.
bool InfoPane::EditCommandEnabled(int commandId) const {
  QWidget* focus = focusedEdit();
  if (focus == nullptr) return false;
  const bool pasteable = !QApplication::clipboard()->text().isEmpty();
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    switch (commandId) {
      case vcmd::kEditUndo: return line->isUndoAvailable();
      case vcmd::kEditCut:
      case vcmd::kEditCopy:
      case vcmd::kEditDelete: return line->hasSelectedText();
      case vcmd::kEditPaste: return pasteable;
      case vcmd::kEditSelectAll: return !line->text().isEmpty();
      default: return false;
    }
  }
  switch (commandId) {
    case vcmd::kEditUndo: return comment_->document()->isUndoAvailable();
    case vcmd::kEditCut:
    case vcmd::kEditCopy:
    case vcmd::kEditDelete: return comment_->textCursor().hasSelection();
    case vcmd::kEditPaste: return pasteable;
    case vcmd::kEditSelectAll: return !comment_->document()->isEmpty();
    default: return false;
  }
}

void InfoPane::EditCommand(int commandId) {
  QWidget* focus = focusedEdit();
  if (focus == nullptr) return;
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    switch (commandId) {
      case vcmd::kEditUndo: line->undo(); break;
      case vcmd::kEditCut: line->cut(); break;
      case vcmd::kEditCopy: line->copy(); break;
      case vcmd::kEditPaste: line->paste(); break;
      // del() without a selection removes the character to the right of the cursor, while the
      // comment's branch removes a selection only. EditCommandEnabled offers the command just when
      // text is selected, where both act alike.
      case vcmd::kEditDelete: line->del(); break;
      case vcmd::kEditSelectAll: line->selectAll(); break;
      default: break;
    }
    return;
  }
  switch (commandId) {
    case vcmd::kEditUndo: comment_->undo(); break;
    case vcmd::kEditCut: comment_->cut(); break;
    case vcmd::kEditCopy: comment_->copy(); break;
    case vcmd::kEditPaste: comment_->paste(); break;
    case vcmd::kEditDelete: comment_->textCursor().removeSelectedText(); break;
    case vcmd::kEditSelectAll: comment_->selectAll(); break;
    default: break;
  }
}
