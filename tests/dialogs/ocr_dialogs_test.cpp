// The OCR dialogs: parameters, the viewer's recognition of one image, the
// progress of a batch, and the sibling application's absence.

#include "ocrctl/control_identity.h"
#include "platform/component_registry.h"
#include "platform/sjis_codec.h"
#include "platform/timer_source.h"
#include "platform/user_interaction.h"
#include "dialogs/ocr_dialogs.h"
#include "dialogs/ocr_sibling.h"
#include "tests/document/sibling_window_stand_in.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Tests the OCR dialogs with their surroundings replaced: message boxes are recorded and compared
// as texts, the sibling application is a factory that a test installs, and the batch runs on a
// hand-driven timer with a fake recogniser. Widgets are reached by their object names, "ctl"
// followed by the number. A test that installs a factory puts back an empty one at its end, so
// that the next test does not inherit it.
template <typename T>
T* child(QWidget& w, int id) {
  return w.findChild<T*>(QStringLiteral("ctl%1").arg(id));
}

}  // namespace

TEST(OcrDialogs, ParameterChoicesFollowTheLanguage) {
  platform::RecordingUserInteraction boxes;
  OcrParams start;
  start.letterDirection = 3;
  OcrParamDlg dialog(start);
  QComboBox* direction = child<QComboBox>(dialog, 10221);
  ASSERT_EQ(direction->count(), 5);
  EXPECT_EQ(direction->currentIndex(), 3);
  child<QRadioButton>(dialog, 10236)->click();  // English
  // The list shrinks from five entries to three, so the chosen index 3 no longer exists (0 to 2
  // are left) and the selection has to move to an entry that does.
  EXPECT_EQ(direction->count(), 3);
  EXPECT_EQ(direction->currentText(), QStringLiteral("自動判別"));
  EXPECT_FALSE(child<QCheckBox>(dialog, 10229)->isEnabled());
  EXPECT_FALSE(child<QRadioButton>(dialog, 10227)->isEnabled());
  // setChecked also works on a disabled box, which click() would not, so all six boxes are cleared
  // whatever the language has disabled.
  for (int id = 10229; id <= 10234; ++id) child<QCheckBox>(dialog, id)->setChecked(false);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted) << "no character kind is fine in English";
  EXPECT_EQ(dialog.params().language, 1);

  OcrParamDlg japanese(OcrParams{});
  for (int id = 10229; id <= 10234; ++id) child<QCheckBox>(japanese, id)->setChecked(false);
  japanese.accept();
  // Rejected is also the result of a dialog that was never closed, so the message in the next
  // check is what shows that accept() was refused.
  EXPECT_EQ(japanese.result(), QDialog::Rejected);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"認識字種が一つも設定されていません。"});
  child<QRadioButton>(japanese, 10226)->click();  // one line end per block: no blanks
  EXPECT_FALSE(child<QRadioButton>(japanese, 10228)->isEnabled());
}

TEST(OcrDialogs, TheViewersRecognitionFailsWithoutStoringAnything) {
  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  // With the control registered, the failure below comes from the unreadable image and not from a
  // control that cannot be created.
  platform::registerComponent({ocrctl::kControlClassId, ocrctl::kControlProgId, ocrctl::kControlTypeName, ZEQOCR30_PATH});
  // An image that cannot be read: the recognition fails.
  std::ofstream(dir.file("bad.bmp")) << "no image";
  OcrSettingsDlg dialog(dir.path(), dir.file("bad.bmp"), 600);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected) << "a failure is no result to store";
  EXPECT_FALSE(dialog.succeeded());
  EXPECT_TRUE(dialog.resultText().empty());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"OCR中にエラーが発生しました、。"});
}

TEST(OcrDialogs, TheSiblingApplicationIsAbsentOrReadsTheListWhole) {
  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  LumoraPageRecogniser batch{OcrParams{}};
  // No factory is installed yet, so the start fails and tells the user why.
  EXPECT_FALSE(batch.Start());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Lumoraが登録されていません"});

  // A stand-in application object: two pages, texts ending in a full-width
  // character and in a line end.
  class StandIn : public platform::DispatchObject {
   public:
    // Putting property 7 stores the page, getting property 8 answers 2, and method 34 returns the
    // text of the stored page; the other methods answer 0. The right text therefore comes back
    // only if the page is put before method 34 is called.
    std::int32_t invoke(int dispid, platform::DispatchKind kind, std::span<const platform::Variant> args,
                        platform::Variant* result) noexcept override {
      if (kind == platform::DispatchKind::PropertyPut && dispid == 7) args[0].toShort(&page);
      if (kind == platform::DispatchKind::PropertyGet && dispid == 8 && result) *result = platform::Variant(std::int16_t{2});
      if (kind == platform::DispatchKind::Method && dispid == 34 && result)
        *result = platform::Variant(std::string(page == 1 ? "一頁目の文書" : "二頁目\r\n"));
      else if (kind == platform::DispatchKind::Method && result)
        *result = platform::Variant(std::int16_t{0});
      return platform::kDispOk;
    }
    void setEventSink(platform::EventSink*) override {}
    QWidget* window() override { return nullptr; }
    std::int16_t page = 0;
  };
  SetLumoraFactory([](platform::ComponentPtr* out) {
    out->reset(new StandIn);
    // The object is made here with new, so the pointer is given a matching delete as its way to
    // destroy it.
    out->get_deleter().destroy = [](platform::DispatchObject* o) { delete o; };
    return 0;
  });
  testsupport::TempDir dir;
  // Nothing else is served while the application starts and reads.
  QObject other;
  bool otherServed = false;
  // A queued call runs only when the event loop turns, so the flag tells whether the reading let
  // other events through.
  QMetaObject::invokeMethod(&other, [&] { otherServed = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(LumoraRecognizeList({dir.file("1.bmp"), dir.file("2.bmp")}, OcrParams{}));
  EXPECT_FALSE(otherServed);
  QCoreApplication::processEvents();
  // The event was pending all along and not lost, which gives the check before it its meaning.
  EXPECT_TRUE(otherServed);
  SetLumoraFactory({});
  std::ifstream first(dir.file("1.bmp.TXT"), std::ios::binary), second(dir.file("2.bmp.TXT"), std::ios::binary);
  const std::string a{std::istreambuf_iterator<char>(first), {}}, b{std::istreambuf_iterator<char>(second), {}};
  EXPECT_EQ(platform::fromCp932(a), "一頁目の文書") << "the last character stays";
  // The line end that closes the second text is cut off, while the first text, which ends in a
  // two-byte character, must lose neither of its bytes.
  EXPECT_EQ(platform::fromCp932(b), "二頁目");
}

TEST(OcrDialogs, BothRoadsRefuseWhileTheSiblingApplicationRuns) {
  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  int made = 0;
  // The factory counts its calls and then fails, so made shows whether a road got as far as
  // creating the application.
  SetLumoraFactory([&made](platform::ComponentPtr*) {
    ++made;
    return -1;
  });
  SiblingWindowStandIn running(kOcrApplicationWindowClass);
  ASSERT_TRUE(running.Listening());
  const std::string refusal = "Lumoraが起動中です。\nLumoraを終了してから実行してください。";
  LumoraPageRecogniser batch{OcrParams{}};
  EXPECT_FALSE(batch.Start());
  testsupport::TempDir dir;
  EXPECT_FALSE(LumoraRecognizeList({dir.file("1.bmp")}, OcrParams{}));
  // One refusal comes from Start and one from the list call; neither road is silent.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{refusal, refusal}));
  EXPECT_EQ(made, 0) << "a running application is not driven";
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("1.bmp.TXT"))));
  // Once its window has gone the application is made again.
  running.Close();
  boxes.clear();
  EXPECT_FALSE(batch.Start());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Lumoraが作成できません"});
  SetLumoraFactory({});
}

// Both roads: pages read off the window's thread, and a recogniser that
// must stay on it (the sibling application), read one step a tick.
TEST(OcrDialogs, ProgressShowsThePageAndItsStopEndsTheBatch) {
  for (const bool offThread : {true, false}) {
    SCOPED_TRACE(offThread ? "off the window's thread" : "on the window's thread");
    // Time moves only through advance(), so the test can stand one millisecond before the first
    // tick.
    platform::ManualTimerSource timers;
    platform::RecordingUserInteraction boxes;
    // Posts an event as each page loads; on the window's thread it must not
    // be served before the page has been read.
    class Slow : public PageRecogniser {
     public:
      explicit Slow(bool offThread) : offThread_(offThread) {}
      bool Start() override { return true; }
      bool Load(const std::string&) override {
        if (!offThread_) {
          // Cleared for each page, so that only the event posted by this page's Load can set it
          // before Recognise looks. Off the window's thread nothing is posted, and served_ is
          // never written from two threads.
          served_ = false;
          QMetaObject::invokeMethod(&other_, [this] { served_ = true; }, Qt::QueuedConnection);
        }
        return true;
      }
      bool Recognise(int, std::string* text) override {
        if (served_) servedMidPage = true;
        *text = "文";
        return true;
      }
      bool MayRunOffGuiThread() const override { return offThread_; }
      bool servedMidPage = false;

     private:
      bool offThread_;
      QObject other_;
      bool served_ = false;
    } recogniser(offThread);
    testsupport::TempDir dir;
    std::vector<OcrPage> pages(5);
    // No image files are written: the fake recogniser's Load ignores the path, and the names serve
    // only to place the text files.
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i].prepared = dir.file(std::to_string(i) + ".bmp");
    OcrProgressDlg dialog(recogniser, pages);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("dlg10210"));
    EXPECT_EQ(dialog.pageText(), QStringLiteral("0/5 ページ目"));
    // The index counts from 0, so 1 is the second page. The stop is pressed as that page is
    // announced: page 0 has its text by then, and page 1 must not get one.
    QObject::connect(&dialog, &OcrProgressDlg::pageStarted, &dialog, [&](int i) {
      if (i != 1) return;
      QDir().mkpath(QStringLiteral(BRINDEL_SCREENSHOT_DIR));
      dialog.grab().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/ocr_progress.png"));
      dialog.stopButton()->click();
    });
    dialog.show();
    timers.advance(499);
    EXPECT_EQ(dialog.outcome(), OcrBatchOutcome::NotStarted) << "the batch waits for the timer";
    // 499 + 1 reaches the 500 ms of the first tick. The batch has run up to its stop by the time
    // advance() returns, on either road.
    timers.advance(1);
    EXPECT_EQ(dialog.outcome(), OcrBatchOutcome::Stopped);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.pageText(), QStringLiteral("2/5 ページ目"));
    EXPECT_TRUE(std::ifstream(dir.file("0.bmp.TXT")).good()) << "the page read before the stop keeps its text";
    EXPECT_FALSE(std::ifstream(dir.file("1.bmp.TXT")).good());
    EXPECT_FALSE(recogniser.servedMidPage) << "an event was served inside a page's reading";
  }
}
