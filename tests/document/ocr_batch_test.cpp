// The OCR road's widget-free core: the recognised text as the document's
// attached text, its conversions, and the road and limit a run takes.
#include "document/ocr_batch.h"

#include "catalogue/job_delegate.h"
#include "platform/file_seam.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A failed install must leave the target's bytes alone, while a successful one replaces them even
// when the target is marked read-only.
TEST(OcrText, InstallLeavesTheOldTextWhenTheNewCannotBeHad) {
  testsupport::TempDir dir;
  const std::string target = dir.file("a.bmp.TXT");
  std::ofstream(target) << "old";
  EXPECT_EQ(InstallAttachedText(dir.file("missing.TXT"), target, false), InstallResult::Failed);
  EXPECT_EQ(testsupport::readFile(target), "old");
  std::ofstream(dir.file("new.TXT")) << "new";
  // With only owner-read set, a target must still be replaced, so its own write permission may not
  // decide the result.
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_EQ(InstallAttachedText(dir.file("new.TXT"), target, false), InstallResult::Installed);
  EXPECT_EQ(testsupport::readFile(target), "new");
  // These are the two paths of the install that just succeeded; only the last argument differs,
  // and it turns the result into a refusal.
  EXPECT_EQ(InstallAttachedText(dir.file("new.TXT"), target, true), InstallResult::BelongsToOtherDocument);
}

TEST(OcrText, ConversionsOfTheRecognisedText) {
  // A lone LF becomes CRLF, while a CRLF already there must not gain a second CR. The comparison
  // is on CP932 bytes.
  EXPECT_EQ(EncodeOcrText("一\n二\r\n三"), *platform::toCp932("一\r\n二\r\n三"));
  // A voiced kana splits in two, so ガ gives ｶ and ﾞ. The small ヶ, kanji and hiragana stay as they
  // are, and the wide space becomes an ASCII one.
  const struct {
    const char* in;
    const char* half;
  } cases[] = {
      {"カタカナ", "ｶﾀｶﾅ"}, {"ガッコウ", "ｶﾞｯｺｳ"}, {"パン", "ﾊﾟﾝ"},   {"ヴ", "ｳﾞ"},
      {"ヶ月", "ヶ月"},      {"ＡＢｃ１２", "ABc12"}, {"「テ」。", "｢ﾃ｣｡"}, {"漢字　ひら", "漢字 ひら"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHalfWidth(c.in), c.half) << c.in;
  // The sibling's text keeps its last character; only line ends and NULs go.
  EXPECT_EQ(TrimSiblingText("文書"), "文書");
  // The length is given because a plain literal would end at the NUL: six UTF-8 bytes for 文書, then
  // CR, LF and NUL make 9.
  EXPECT_EQ(TrimSiblingText(std::string("文書\r\n\0", 9)), "文書");
}

TEST(OcrText, RunFlagsAndLimits) {
  const struct {
    // The two inputs act together: level 7 with program 1 uses the sibling and gets limit 100, but
    // with program 0 it loses the sibling and falls back to 50.
    int level, program;
    bool sibling, grey, colour;
    int limit;
  } cases[] = {
      {0, -1, false, true, true, 50},  {4, 1, true, false, false, 50}, {5, -1, true, true, false, 50},
      {7, 1, true, true, true, 100},   {7, 0, false, true, true, 50},  {6, 1, true, true, false, 50},
  };
  for (const auto& c : cases) {
    const OcrRunFlags f = OcrRunFlagsOf(c.level, c.program);
    EXPECT_EQ(f.useSibling, c.sibling) << c.level << "/" << c.program;
    EXPECT_EQ(f.keepGrey, c.grey) << c.level;
    EXPECT_EQ(f.keepColour, c.colour) << c.level;
    EXPECT_EQ(f.limit, c.limit) << c.level;
  }
}

namespace {

// Needs a living QCoreApplication, since instance() is null without one.
bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// "読んだ <file>" for each page; notes the threads its calls ran on. Start
// may refuse with a box of its own, as a recogniser without its dictionary does.
class ThreadNotingRecogniser : public PageRecogniser {
 public:
  bool Start() override {
    note();
    if (!refuse) return true;
    // The box is raised on whichever thread called Start, which lets a test see where the question
    // ends up.
    platform::messageBox("辞書を読めません", platform::Buttons::Ok, platform::Icon::Warning, "OCR");
    return false;
  }
  bool Load(const std::string& path) override {
    note();
    // Keeps only the file name, so runs in different temporary folders give equal texts. Without a
    // slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole path.
    current_ = path.substr(path.rfind('/') + 1);
    return true;
  }
  // The text depends on the last Load alone; the number passed in is ignored.
  bool Recognise(int, std::string* text) override {
    note();
    *text = "読んだ " + current_;
    return true;
  }
  bool refuse = false;
  bool ranOnGuiThread = false;
  bool ranOffGuiThread = false;

 private:
  // The conditional picks which flag is assigned, so both end up true if calls came from both
  // threads.
  void note() { (onGuiThread() ? ranOnGuiThread : ranOffGuiThread) = true; }
  std::string current_;
};

// The progress dialog's part: page starts and questions on the GUI thread,
// a stop once the page `stopAt` has started.
class BatchDisplayRecorder : public JobDelegate {
 public:
  bool PumpAndCheckCancel() override { return TakeCancelRequest(); }
  bool TakeCancelRequest() override {
    allOnGuiThread = allOnGuiThread && onGuiThread();
    // With stopAt 1, started {0} lets the run go on and {0, 1} stops it. The default of -1 never
    // stops.
    return stopAt >= 0 && !started.empty() && started.back() >= stopAt;
  }
  platform::Answer Ask(const std::string& text, platform::Buttons, platform::Icon, const std::string&) override {
    allOnGuiThread = allOnGuiThread && onGuiThread();
    asked.push_back(text);
    return platform::Answer::Ok;
  }
  void pageStarted(int i) {
    allOnGuiThread = allOnGuiThread && onGuiThread();
    started.push_back(i);
  }
  std::vector<int> started;
  std::vector<std::string> asked;
  int stopAt = -1;
  // Once false it stays false. It is also true when nothing was called, so the tests check
  // `started` or `asked` beside it.
  bool allOnGuiThread = true;
};

// Only the prepared path is set and no image is created, which is enough because the recogniser
// here uses just the name. The text of 0.bmp is expected beside it as 0.bmp.TXT.
std::vector<OcrPage> batchPages(const testsupport::TempDir& dir, int count) {
  std::vector<OcrPage> pages(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) pages[static_cast<std::size_t>(i)].prepared = dir.file(std::to_string(i) + ".bmp");
  return pages;
}

}  // namespace

TEST(OcrBatchOffGuiThread, ReadsOffTheThreadWhatTheBatchInPlaceWrites) {
  testsupport::TempDir inPlace, offThread;
  ThreadNotingRecogniser first, second;
  // The run in place supplies the expected texts, so the test ends here if it fails.
  ASSERT_EQ(RunOcrPages(first, batchPages(inPlace, 3), {}, {}), OcrBatchOutcome::Done);
  BatchDisplayRecorder display;
  EXPECT_EQ(RunOcrPagesOffGuiThread(second, batchPages(offThread, 3), display,
                                    [&](int i) { display.pageStarted(i); }),
            OcrBatchOutcome::Done);
  EXPECT_TRUE(second.ranOffGuiThread);
  EXPECT_FALSE(second.ranOnGuiThread) << "the window's thread reads nothing";
  EXPECT_EQ(display.started, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(display.allOnGuiThread) << "what the user sees is the window's thread's";
  for (int i = 0; i < 3; ++i) {
    const std::string name = std::to_string(i) + ".bmp.TXT";
    EXPECT_EQ(testsupport::readFile(offThread.file(name)), testsupport::readFile(inPlace.file(name))) << name;
    // Two empty texts would compare equal above, so the content is checked as well.
    EXPECT_FALSE(testsupport::readFile(offThread.file(name)).empty()) << name;
  }
}

TEST(OcrBatchOffGuiThread, AStopAsAPageStartsKeepsThePagesReadBeforeIt) {
  testsupport::TempDir dir;
  ThreadNotingRecogniser recogniser;
  BatchDisplayRecorder display;
  // Page 0 starts and is written; page 1 then starts, which makes the stop request true before its
  // text exists.
  display.stopAt = 1;
  EXPECT_EQ(RunOcrPagesOffGuiThread(recogniser, batchPages(dir, 4), display, [&](int i) { display.pageStarted(i); }),
            OcrBatchOutcome::Stopped);
  EXPECT_EQ(display.started, (std::vector<int>{0, 1}));
  EXPECT_FALSE(testsupport::readFile(dir.file("0.bmp.TXT")).empty()) << "the page read before the stop stays";
  for (const char* name : {"1.bmp.TXT", "2.bmp.TXT", "3.bmp.TXT"}) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
}

// A text read but not written is no page done: the run fails there (the
// dialog tells the user) rather than ending as if every page had its text.
TEST(OcrBatchOffGuiThread, ATextThatCannotBeWrittenFailsTheRunAndKeepsThePagesBefore) {
  testsupport::TempDir dir;
  ThreadNotingRecogniser recogniser;
  BatchDisplayRecorder display;
  const std::string refused = dir.file("1.bmp.TXT");
  // Returning an errno makes that one operation fail, and 0 lets it proceed. Just the opening of
  // page 1's text for writing is refused, so page 0 is written normally.
  platform::ScopedFileFaults full([&](const platform::FileOpCall& call) {
    return call.op == platform::FileOp::OpenForWrite && call.path == refused ? ENOSPC : 0;
  });
  EXPECT_EQ(RunOcrPagesOffGuiThread(recogniser, batchPages(dir, 3), display, [&](int i) { display.pageStarted(i); }),
            OcrBatchOutcome::Failed);
  // Page 1 is listed because it had started before its write failed; page 2 must not start after
  // that.
  EXPECT_EQ(display.started, (std::vector<int>{0, 1}));
  EXPECT_FALSE(testsupport::readFile(dir.file("0.bmp.TXT")).empty());
  for (const char* name : {"1.bmp.TXT", "2.bmp.TXT"}) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
}

TEST(OcrBatchOffGuiThread, TheRecognisersBoxIsAskedOnTheGuiThread) {
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  ThreadNotingRecogniser recogniser;
  // Start now raises its box and returns false, so no page is loaded whatever the answer to the
  // box is.
  recogniser.refuse = true;
  BatchDisplayRecorder display;
  EXPECT_EQ(RunOcrPagesOffGuiThread(recogniser, batchPages(dir, 2), display, {}), OcrBatchOutcome::NotStarted);
  // The box raised inside Start has to arrive as a question to the display, while the recorder of
  // ordinary boxes stays empty.
  EXPECT_EQ(display.asked, std::vector<std::string>{"辞書を読めません"});
  EXPECT_TRUE(display.allOnGuiThread);
  EXPECT_TRUE(boxes.texts().empty()) << "no box is shown from the reading's thread";
}
