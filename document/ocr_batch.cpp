#include "document/ocr_batch.h"

#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "catalogue/job_thread.h"
#include "platform/file_ops.h"
#include "platform/sjis_codec.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QThread>
#include <QString>

#include <array>

OcrRunFlags OcrRunFlagsOf(int ocrLevel, int ocrProgram) {
  OcrRunFlags flags;
  flags.useSibling = ocrLevel >= 4 && ocrProgram != 0;
  flags.keepGrey = !(flags.useSibling && ocrLevel < 5);
  flags.keepColour = !(flags.useSibling && ocrLevel < 7);
  // The sibling's level says how much the sibling takes; the control takes 50.
  flags.limit = flags.useSibling ? OcrRunLimit(ocrLevel) : kControlRunLimit;
  return flags;
}

// The same limit as the hand-off of images to the sibling application.
int OcrRunLimit(int ocrLevel) { return ocrLevel >= 7 ? 100 : kControlRunLimit; }

std::string OcrTextPathOf(const std::string& preparedPath) { return preparedPath + ".TXT"; }

std::string EncodeOcrText(std::string_view utf8) {
  // The recogniser ends lines with LF or CR LF; an attached text has CR LF.
  std::string lines;
  lines.reserve(utf8.size() + utf8.size() / 16);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) lines += '\r';
    lines += utf8[i];
  }
  return platform::toCp932Lossy(lines);
}

bool WriteOcrText(const std::string& path, std::string_view utf8) {
  const std::string bytes = EncodeOcrText(utf8);
  // Written beside the target and renamed over it: a text there before is
  // replaced only by a whole new one.
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return platform::writeFileReplacing(path, view) == platform::ReplaceStage::Done;
}

namespace {

// Half-width forms of the full-width katakana U+30A1..U+30F6, in code
// order; an empty entry has no half-width form and stays.
constexpr std::array<const char*, 86> kHalfKatakana = {
    "ｧ", "ｱ", "ｨ", "ｲ", "ｩ", "ｳ", "ｪ", "ｴ", "ｫ", "ｵ", "ｶ", "ｶﾞ", "ｷ", "ｷﾞ", "ｸ", "ｸﾞ", "ｹ", "ｹﾞ",
    "ｺ", "ｺﾞ", "ｻ", "ｻﾞ", "ｼ", "ｼﾞ", "ｽ", "ｽﾞ", "ｾ", "ｾﾞ", "ｿ", "ｿﾞ", "ﾀ", "ﾀﾞ", "ﾁ", "ﾁﾞ", "ｯ", "ﾂ",
    "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ", "ﾄﾞ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾊﾞ", "ﾊﾟ", "ﾋ", "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ",
    "ﾌﾟ", "ﾍ", "ﾍﾞ", "ﾍﾟ", "ﾎ", "ﾎﾞ", "ﾎﾟ", "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ｬ", "ﾔ", "ｭ", "ﾕ", "ｮ", "ﾖ",
    "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "", "ﾜ", "", "", "ｦ", "ﾝ", "ｳﾞ", "", ""};

}  // namespace

std::string ToHalfWidth(std::string_view utf8) {
  const QString in = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QString out;
  out.reserve(in.size());
  for (const QChar c : in) {
    const char16_t u = c.unicode();
    if (u >= 0x30A1 && u <= 0x30F6 && *kHalfKatakana[u - 0x30A1]) {
      out += QString::fromUtf8(kHalfKatakana[u - 0x30A1]);
    } else if (u >= 0xFF01 && u <= 0xFF5E) {
      out += QChar(static_cast<char16_t>(u - 0xFF01 + 0x21));
    } else {
      switch (u) {
        case 0x3000: out += QChar(u' '); break;
        case 0x3002: out += QChar(u'｡'); break;
        case 0x300C: out += QChar(u'｢'); break;
        case 0x300D: out += QChar(u'｣'); break;
        case 0x3001: out += QChar(u'､'); break;
        case 0x30FB: out += QChar(u'･'); break;
        case 0x30FC: out += QChar(u'ｰ'); break;
        case 0x309B: out += QChar(u'ﾞ'); break;
        case 0x309C: out += QChar(u'ﾟ'); break;
        default: out += c; break;
      }
    }
  }
  return out.toStdString();
}

std::string TrimSiblingText(std::string text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

std::string AttachedOcrTextOf(const std::string& folder, const ItemInfo& item) {
  return folder + "/" + FileNameOf(item) + ".TXT";
}

InstallResult InstallAttachedText(const std::string& textFile, const std::string& target, bool otherDocumentNamed) {
  if (otherDocumentNamed) return InstallResult::BelongsToOtherDocument;
  QFile in(QString::fromStdString(textFile));
  if (!in.open(QIODevice::ReadOnly)) return InstallResult::Failed;
  const QByteArray bytes = in.readAll();
  // A read-only old text is replaced as well: the user asked for the new one.
  const QString destination = QString::fromStdString(target);
  QFileInfo old(destination);
  if (old.exists() && !old.isWritable())
    QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOwner);
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size()));
  return platform::writeFileReplacing(target, view) == platform::ReplaceStage::Done ? InstallResult::Installed
                                                                                     : InstallResult::Failed;
}

std::optional<OcrBatchOutcome> OcrBatchSteps::Step(const std::function<bool()>& stop,
                                                   const std::function<void(int)>& onPage) {
  if (over_) return over_;
  const auto stopped = [&] { return stop && stop(); };
  switch (next_) {
    case Next::Start:
      if (!recogniser_.Start()) {
        over_ = OcrBatchOutcome::NotStarted;
        return over_;
      }
      next_ = Next::Load;
      return std::nullopt;
    case Next::Load:
      if (page_ == pages_.size()) return finish(OcrBatchOutcome::Done);
      if (stopped()) return finish(OcrBatchOutcome::Stopped);
      if (onPage) onPage(static_cast<int>(page_));
      loaded_ = recogniser_.Load(pages_[page_].prepared);
      next_ = Next::Recognise;
      return std::nullopt;
    case Next::Recognise: {
      if (stopped()) return finish(OcrBatchOutcome::Stopped);
      std::string text;
      if (!loaded_ || !recogniser_.Recognise(pages_[page_].resolution, &text)) return finish(OcrBatchOutcome::Failed);
      // A page read is kept even when a stop comes now. A text that cannot be
      // written fails the run as a page that cannot be read does: the user
      // is told, and the pages read before it keep their texts (a full
      // work folder would take none of the pages after it either).
      if (!text.empty() && !WriteOcrText(OcrTextPathOf(pages_[page_].prepared), text))
        return finish(OcrBatchOutcome::Failed);
      ++page_;
      next_ = Next::Load;
      return std::nullopt;
    }
  }
  return over_;
}

OcrBatchOutcome OcrBatchSteps::finish(OcrBatchOutcome outcome) {
  recogniser_.Finish();
  over_ = outcome;
  return outcome;
}

OcrBatchOutcome RunOcrPages(PageRecogniser& recogniser, const std::vector<OcrPage>& pages,
                            const std::function<bool()>& pump, const std::function<void(int)>& onPage) {
  OcrBatchSteps steps(recogniser, pages);
  for (;;) {
    if (const std::optional<OcrBatchOutcome> outcome = steps.Step(pump, onPage)) return *outcome;
  }
}

OcrBatchOutcome RunOcrPagesOffGuiThread(PageRecogniser& recogniser, const std::vector<OcrPage>& pages,
                                        JobDelegate& display, const std::function<void(int)>& onPage) {
  if (!recogniser.MayRunOffGuiThread())
    return RunOcrPages(recogniser, pages, [&] { return display.PumpAndCheckCancel(); }, onPage);
  // The answers come from the calling thread (home's): asked directly where
  // the runner reads in place (step's inPlace), else from the worker, which
  // waits for them.
  QObject home;
  const auto onHome = [&home](const std::function<void(bool inPlace)>& step) {
    if (QThread::currentThread() == home.thread())
      step(true);
    else
      QMetaObject::invokeMethod(&home, [&step] { step(false); }, Qt::BlockingQueuedConnection);
  };
  OcrBatchOutcome outcome = OcrBatchOutcome::NotStarted;
  RunJobOffGuiThread(display, [&](JobDelegate&) {
    outcome = RunOcrPages(
        recogniser, pages,
        [&] {
          // In place nothing else pumps home's events; a worker's request is
          // only taken, home pumping on its own meanwhile.
          bool stop = false;
          onHome([&](bool inPlace) { stop = inPlace ? display.PumpAndCheckCancel() : display.TakeCancelRequest(); });
          return stop;
        },
        [&](int i) {
          if (onPage) onHome([&](bool) { onPage(i); });
        });
  });
  return outcome;
}
