// The OCR road of the document over a delegate that stands for the dialogs:
// what it asks, tells and shows goes to the delegate, never to a box, and
// the texts the delegate's reading writes become the attached texts.

#include "document/document_selection.h"
#include "document/ocr_run.h"
#include "tests/document/document_work_fixture.h"

#include <fstream>
#include <functional>

namespace {

using documentwork::DocumentWorkTest;

// "read <file>" for each page, in the order given.
class FileNameRecogniser : public PageRecogniser {
 public:
  bool Start() override { return true; }
  bool Load(const std::string& path) override {
    current_ = path.substr(path.rfind('/') + 1);
    return true;
  }
  bool Recognise(int, std::string* text) override {
    *text = "read " + current_;
    return true;
  }

 private:
  std::string current_;
};

// Records what the road shows and asks, in order; answers questions from a
// script (OK when it runs out) and reads the pages by FileNameRecogniser.
class RecordingOcrDelegate : public OcrRunDelegate {
 public:
  platform::Answer Ask(const std::string& text, platform::Buttons, platform::Icon, const std::string&) override {
    events.push_back("ask: " + text);
    if (answers.empty()) return platform::Answer::Ok;
    const platform::Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void ReportError(const std::string& text, const std::string& caption) override {
    events.push_back("error (" + caption + "): " + text);
  }
  void SetProgressText(const std::string& text) override { events.push_back("text: " + text); }
  void SetProgressDetail(const std::string& text) override { events.push_back("detail: " + text); }
  void PreparationStarted() override { events.push_back("preparing"); }
  void PreparationEnded() override { events.push_back("prepared"); }
  // A stop asked for once the progress shows this many pages (0: never).
  bool PumpAndCheckCancel() override { return stopAtPage > 0 && ++pagesShown >= stopAtPage; }
  bool ReadPages(std::vector<OcrPage>& pages, OcrReading, const OcrRunSettings&, const OcrRunFlags&,
                 OcrRunResult& result) override {
    events.push_back("read " + std::to_string(pages.size()));
    result.givenUp = false;
    FileNameRecogniser recogniser;
    const OcrBatchOutcome outcome =
        offThread ? RunOcrPagesOffGuiThread(recogniser, pages, *this, {}) : RunOcrPages(recogniser, pages, {}, {});
    result.ranToEnd = outcome == OcrBatchOutcome::Done;
    if (afterReading) afterReading();
    return true;
  }

  bool offThread = false;  // the pages read as the progress dialog reads them
  std::vector<std::string> events;
  std::vector<platform::Answer> answers;
  int stopAtPage = 0;
  int pagesShown = 0;
  std::function<void()> afterReading;  // what happens to the folder while the pages are read
};

class OcrRunRoad : public DocumentWorkTest {
 protected:
  // Images a.bmp, b.bmp, ... ; the first `withText` of them already have an
  // attached text.
  void fill(int images, int withText = 0) {
    {
      cataloguetest::CatalogueRows rows(folder);
      for (int i = 0; i < images; ++i)
        rows.addItem({.itemNo = i + 1, .title = name(i), .ext = "bmp", .date = 20200101});
    }
    for (int i = 0; i < images; ++i) savePage(name(i) + ".bmp", documentwork::monoPage(300, 200));
    load();
    ASSERT_TRUE(doc.OpenFolderDatabase(folder));
    for (int i = 0; i < withText; ++i) {
      ItemInfo info = item(i + 1);
      info.TextExt = "TXT";
      ASSERT_EQ(doc.Database().SetItemInfo(info, fieldmask::kItemTextExt), 0);
      std::ofstream(file(name(i) + ".bmp.TXT")) << "old";
    }
    load();
    ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  }
  static std::string name(int i) { return std::string(1, static_cast<char>('a' + i)); }
  OcrRunResult run(std::vector<int> entries) {
    FolderSelection selection(doc, std::move(entries));
    FolderOcrStore store(doc);
    return RunOcrRoad(selection, store, doc, OcrRunSettings{}, OcrReading::Batch, delegate);
  }
  std::vector<int> all() const {
    std::vector<int> out;
    for (int i = 0; i < doc.EntryList().GetCount(); ++i) out.push_back(i);
    return out;
  }
  std::string attached(int i) const { return testsupport::readFile(file(name(i) + ".bmp.TXT")); }

  RecordingOcrDelegate delegate;
};

TEST_F(OcrRunRoad, ABatchShowsItsPreparationThroughTheDelegateAndStoresEveryText) {
  fill(3);
  const OcrRunResult result = run(all());
  EXPECT_FALSE(result.givenUp);
  EXPECT_TRUE(result.ranToEnd);
  EXPECT_EQ(result.stored, 3);
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"preparing", "text: OCR準備中...", "detail: 1 件目",
                                                        "detail: 2 件目", "detail: 3 件目", "prepared", "read 3"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(attached(i).rfind("read ", 0), 0u) << attached(i);
    EXPECT_EQ(item(i + 1).TextExt, "TXT");
  }
  EXPECT_TRUE(boxes.shown().empty());
}

// A stop asked for while the pages are being prepared ends the run there:
// no page is read, no text is stored and the texts already there stay.
TEST_F(OcrRunRoad, AStopDuringThePreparationReadsAndStoresNothing) {
  fill(3, 1);
  delegate.stopAtPage = 2;
  const OcrRunResult result = run(all());
  EXPECT_TRUE(result.givenUp);
  EXPECT_EQ(result.stored, 0);
  EXPECT_EQ(delegate.events,
            (std::vector<std::string>{"preparing", "text: OCR準備中...", "detail: 1 件目", "detail: 2 件目", "prepared"}));
  EXPECT_EQ(attached(0), "old");
  EXPECT_EQ(item(1).TextExt, "TXT");
  for (int i = 1; i < 3; ++i) {
    EXPECT_FALSE(testsupport::fileExists(file(name(i) + ".bmp.TXT")));
    EXPECT_EQ(item(i + 1).TextExt, "");
  }
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(OcrRunRoad, PagesReadOffTheGuiThreadGiveTheSameTextsAndRecords) {
  fill(3);
  delegate.offThread = true;
  const OcrRunResult off = run(all());
  EXPECT_TRUE(off.ranToEnd);
  EXPECT_EQ(off.stored, 3);
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"preparing", "text: OCR準備中...", "detail: 1 件目",
                                                        "detail: 2 件目", "detail: 3 件目", "prepared", "read 3"}));
  std::vector<std::string> texts;
  for (int i = 0; i < 3; ++i) {
    texts.push_back(attached(i));
    EXPECT_EQ(item(i + 1).TextExt, "TXT");
  }
  delegate.offThread = false;
  const OcrRunResult inPlace = run(all());
  EXPECT_EQ(inPlace.stored, off.stored);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(attached(i), texts[static_cast<std::size_t>(i)]) << name(i);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(OcrRunRoad, QuestionsAndErrorsGoToTheDelegateInTheirOrder) {
  fill(3, 2);
  delegate.answers = {platform::Answer::Cancel, platform::Answer::Ok};
  const OcrRunResult result = run(all());
  EXPECT_EQ(result.stored, 2);
  const std::vector<std::string> asks(delegate.events.end() - 2, delegate.events.end());
  EXPECT_EQ(asks, (std::vector<std::string>{
                      "ask: すでに 文書「 a.bmp 」にはテキストファイルが存在します。\n上書きしてもよろしいですか？",
                      "ask: すでに 文書「 b.bmp 」にはテキストファイルが存在します。\n上書きしてもよろしいですか？"}));
  EXPECT_EQ(attached(0), "old") << "a refused replacement keeps the old text";
  EXPECT_NE(attached(1), "old");
  EXPECT_NE(attached(2), "old");

  delegate.events.clear();
  EXPECT_TRUE(run({}).givenUp);
  EXPECT_EQ(delegate.events, std::vector<std::string>{"error (OCR): 画像データが選択されていません。"});
  EXPECT_TRUE(boxes.shown().empty());
}


// A text that cannot be recorded in the catalogue is told through the
// delegate, once a page, and no box is shown.
TEST_F(OcrRunRoad, ATextThatCannotBeRecordedIsToldThroughTheDelegate) {
  fill(2);
  delegate.afterReading = [this] {
    doc.CloseFolderDatabase();  // the store opens it again
    cataloguetest::CatalogueRows(folder).db().execute(
        "CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END");
  };
  const OcrRunResult result = run(all());
  EXPECT_EQ(result.stored, 0);
  ASSERT_GE(delegate.events.size(), 2u);
  const std::vector<std::string> told(delegate.events.end() - 2, delegate.events.end());
  for (const std::string& line : told) EXPECT_TRUE(line.starts_with("error (ブリンデル): ")) << line;
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
}

}  // namespace
