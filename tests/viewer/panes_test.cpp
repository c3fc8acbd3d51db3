// The viewer container's layouts, clamps and splitter drags, and the
// registration information and attached text panes.

#include "viewer/attached_text_pane.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/image_view.h"
#include "viewer/info_pane.h"
#include "viewer/viewer_pane_wnd.h"

#include "catalogue/folder_database.h"
#include "document/page_edits.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using viewertest::typeText;

// ---- container --------------------------------------------------------------

class PanesTest : public ::testing::Test {
 protected:
  // Resizes before showing, then drains the event queue, so pending layout and visibility changes
  // have taken effect before a test reads geometry or clicks.
  void showAt(int w, int h) {
    panes.resize(w, h);
    panes.show();
    panes.ShowPanes(true);
    QCoreApplication::processEvents();
  }
  // Declared before the container, so the recorder exists when the container is built and is
  // destroyed after it.
  platform::RecordingUserInteraction boxes;
  ViewerPaneWnd panes;
};

TEST_F(PanesTest, FourLayouts) {
  showAt(800, 600);
  // A margin of 8 pixels on each side: 8 + 784 leaves 8 of 800, and 8 + 584 leaves 8 of 600.
  const QRect inset(8, 8, 784, 584);
  struct Case {
    int layout;
    QWidget* shown;
    int active;
  } single[] = {{1, panes.imageView(), ViewerPaneWnd::kPaneImage},
                {2, panes.textPane(), ViewerPaneWnd::kPaneText},
                {3, panes.infoPane(), ViewerPaneWnd::kPaneInfo}};
  // In each single layout one pane fills the inset, the other two are hidden, and the shown pane
  // also becomes the active one without a click.
  for (const Case& c : single) {
    SCOPED_TRACE(c.layout);
    panes.SetMode(c.layout);
    EXPECT_EQ(c.shown->geometry(), inset);
    EXPECT_TRUE(c.shown->isVisible());
    int visible = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{panes.imageView(), panes.textPane(), panes.infoPane()})
      visible += w->isVisible();
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(panes.activePane(), c.active);
    EXPECT_FALSE(panes.frameColour(c.active).isValid());  // no frames outside the tile layout
  }
  panes.SetMode(ViewerPaneWnd::kLayoutTile);
  // Positions are thousandths of the container, so 500 and 500 put the bar centres at x 400 and y
  // 300. Each pane stops 4 pixels from a centre. QRect corners are inclusive, which is why the
  // image ends at 395 and its right-hand neighbours start at 404.
  panes.SetSplitPositions(500, 500);
  EXPECT_EQ(panes.imageView()->geometry(), QRect(QPoint(8, 8), QPoint(395, 591)));
  EXPECT_EQ(panes.textPane()->geometry(), QRect(QPoint(404, 8), QPoint(791, 295)));
  EXPECT_EQ(panes.infoPane()->geometry(), QRect(QPoint(404, 304), QPoint(791, 591)));
}

TEST_F(PanesTest, SplitPositionsAreHeldWithinTheirBounds) {
  showAt(800, 600);
  // The lower limit for the horizontal bar depends on the info pane's text height, so it is
  // computed here instead of being written as a fixed number.
  const int bottomGap = 6 * (panes.infoPane()->textHeight() + 2);
  // posX and posY are requested thousandths, barX and barY the expected bar centres in pixels.
  // Inside the bounds, 300 of 800 gives 240. A request of 100 gives 80 and is raised to 188, while
  // 990 gives 792 and is held to 800 - 188 = 612. At a width of 300 the upper bound would be 112,
  // below the lower bound of 188, so the order in which the two bounds are applied matters.
  struct Case {
    const char* name;
    int width, height, posX, posY, barX, barY;
  } cases[] = {
      {"inside", 800, 600, 300, 400, 240, 240},
      {"below the lower bounds", 800, 600, 100, 50, 188, 100},
      {"above the upper bounds", 800, 600, 990, 990, 612, 600 - bottomGap},
      // Narrower than 376 pixels: the lower bound wins.
      {"narrow", 300, 600, 500, 500, 188, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panes.resize(c.width, c.height);
    panes.SetSplitPositions(c.posX, c.posY);
    // right() is the last pixel inside the pane, so one is added to get the edge, which lies 4
    // pixels before the bar's centre.
    EXPECT_EQ(panes.imageView()->geometry().right() + 1, c.barX - 4);
    EXPECT_EQ(panes.infoPane()->geometry().top(), c.barY + 4);
    // The container reports the held position, not the requested one: a request of 100 at width
    // 800 reads back as 188 * 1000 / 800 = 235. The division drops the fraction, so 188 of 300
    // gives 626.
    EXPECT_EQ(panes.splitX(), c.barX * 1000 / c.width);
  }
}

TEST_F(PanesTest, DraggingOnlyTheHorizontalBarKeepsTheVerticalPosition) {
  showAt(800, 600);
  panes.SetSplitPositions(500, 500);
  // The horizontal bar at y 300, right of the vertical bar.
  QTest::mousePress(&panes, Qt::LeftButton, {}, QPoint(600, 300));
  EXPECT_TRUE(panes.dragging());
  QTest::mouseMove(&panes, QPoint(600, 200));
  // While the button is down the tracker follows the pointer, its top 3 pixels above y 200. The
  // split positions are read after the release.
  EXPECT_EQ(panes.trackerRect().top(), 197);
  QTest::mouseRelease(&panes, Qt::LeftButton, {}, QPoint(600, 200));
  EXPECT_FALSE(panes.dragging());
  EXPECT_EQ(panes.splitX(), 500);
  // 200 * 1000 / 600 is 333 with the fraction dropped. The x position must stay exactly 500 even
  // though the pointer was at x 600.
  EXPECT_EQ(panes.splitY(), 333);
  // The crossing drags both.
  QTest::mousePress(&panes, Qt::LeftButton, {}, QPoint(401, 201));
  // The bars now cross near x 400 and y 199, so the press at 401, 201 lies within 4 pixels of both
  // centres.
  QTest::mouseMove(&panes, QPoint(320, 150));
  QTest::mouseRelease(&panes, Qt::LeftButton, {}, QPoint(320, 150));
  // The result comes from the release point itself: 320 of 800 is 400 and 150 of 600 is 250. The
  // one-pixel offset of the press from the bar's centre is not carried over, as that would change
  // the value.
  EXPECT_EQ(panes.splitX(), 400);
  EXPECT_EQ(panes.splitY(), 250);
}

TEST_F(PanesTest, ClickingAPaneMovesTheRedFrame) {
  showAt(800, 600);
  panes.SetMode(ViewerPaneWnd::kLayoutTile);
  panes.SetActivePane(ViewerPaneWnd::kPaneImage);
  EXPECT_EQ(panes.frameColour(ViewerPaneWnd::kPaneImage), QColor(255, 0, 0));
  // The click lands on an edit nested inside the info pane, so activation has to work even when a
  // child widget receives the mouse event.
  QTest::mouseClick(panes.infoPane()->creatorEdit(), Qt::LeftButton);
  EXPECT_EQ(panes.activePane(), ViewerPaneWnd::kPaneInfo);
  EXPECT_EQ(panes.frameColour(ViewerPaneWnd::kPaneInfo), QColor(255, 0, 0));
  EXPECT_NE(panes.frameColour(ViewerPaneWnd::kPaneImage), QColor(255, 0, 0));
  // A scroll area gets its mouse events through its viewport, so the click is sent there and not
  // to the view itself.
  QTest::mouseClick(panes.imageView()->viewport(), Qt::LeftButton);
  EXPECT_EQ(panes.activePane(), ViewerPaneWnd::kPaneImage);
}

// ---- registration information ------------------------------------------------

class InfoPaneTest : public ::testing::Test {
 protected:
  // Dates are packed as year, month and day digits: 20260215 is 15 February 2026. The three dates
  // differ, so a mix-up between the fields shows in the texts.
  void SetUp() override {
    pane.resize(500, 300);
    pane.show();
    item.ItemNo = 1;
    item.OfficialDate = 20260215;
    item.LastModifiedDate = 20261201;
    item.LastAccessedDate = 20261210;
    pane.Fill(item, "経理部", "請求", "十二月分");
  }
  platform::RecordingUserInteraction boxes;
  InfoPane pane;
  ItemInfo item;
};

TEST_F(InfoPaneTest, FillShowsTheDatesAndNothingIsModified) {
  EXPECT_EQ(pane.yearEdit()->text(), QStringLiteral("2026"));
  EXPECT_EQ(pane.monthEdit()->text(), QStringLiteral("2"));
  EXPECT_EQ(pane.dayEdit()->text(), QStringLiteral("15"));
  EXPECT_EQ(pane.creatorEdit()->text(), QStringLiteral("経理部"));
  // Leading zeros are dropped: the day 01 of 20261201 appears as 1.
  EXPECT_EQ(pane.datesText(), QStringLiteral("日  更新日: 2026年12月1日  参照日: 2026年12月10日"));
  EXPECT_FALSE(pane.IsModified());
  std::string creator, keyword, comment;
  // With no edit since Fill, Save returns false, which tells the caller there is nothing to write.
  EXPECT_FALSE(pane.Save(item, creator, keyword, comment));
}

TEST_F(InfoPaneTest, TabWalksTheFieldsInARing) {
  // hasFocus() is true only inside the active window, so the pane has to be activated before focus
  // can be checked.
  QApplication::setActiveWindow(&pane);
  // Starts at the last field so that the first Tab has to wrap round to the year.
  pane.commentEdit()->setFocus();
  QTest::keyClick(pane.commentEdit(), Qt::Key_Tab);
  EXPECT_TRUE(pane.yearEdit()->hasFocus());
  QTest::keyClick(pane.yearEdit(), Qt::Key_Tab);
  EXPECT_TRUE(pane.monthEdit()->hasFocus());
  // Two steps back, month to year and year to comment, so the ring also wraps in the other
  // direction.
  QTest::keyClick(pane.monthEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
  QTest::keyClick(pane.yearEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(pane.commentEdit()->hasFocus());
  EXPECT_EQ(pane.commentEdit()->toPlainText(), QStringLiteral("十二月分"));  // no tab typed
}

TEST_F(InfoPaneTest, InvalidDateTypingIsRefusedWithABeep) {
  pane.monthEdit()->setFocus();
  pane.monthEdit()->selectAll();
  // The whole text is selected, so an accepted key would have replaced it. A refused key must
  // leave the old 2 in place.
  QTest::keyClicks(pane.monthEdit(), "a");
  EXPECT_EQ(pane.monthEdit()->text(), QStringLiteral("2"));
  EXPECT_EQ(pane.beeps(), 1);
  pane.dayEdit()->selectAll();
  // Each key is checked against the date as it would then stand. The month is still 2 here, so the
  // second key is refused and only the 3 replaces the old 15.
  QTest::keyClicks(pane.dayEdit(), "31");  // "3" is accepted, "31" is not a February day
  EXPECT_EQ(pane.dayEdit()->text(), QStringLiteral("3"));
  EXPECT_EQ(pane.beeps(), 2);
  pane.monthEdit()->selectAll();
  QTest::keyClicks(pane.monthEdit(), "13");
  EXPECT_EQ(pane.monthEdit()->text(), QStringLiteral("1"));
  std::string creator, keyword, comment;
  EXPECT_TRUE(pane.Save(item, creator, keyword, comment));
  // Built from what the fields hold after the refusals: year 2026, month 1, day 3. Refused keys
  // only beep, so no message box appears.
  EXPECT_EQ(item.OfficialDate, 20260103);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(InfoPaneTest, AnEmptyYearKeepsTheStoredDateButTheOtherFieldsAreSaved) {
  pane.yearEdit()->selectAll();
  QTest::keyClick(pane.yearEdit(), Qt::Key_Delete);
  pane.creatorEdit()->selectAll();
  typeText(pane.creatorEdit(), QStringLiteral("総務部  "));
  // These start with the stored texts, so the keyword check holds only if Save leaves an unedited
  // text intact.
  std::string creator = "経理部", keyword = "請求", comment = "十二月分";
  // Save still returns true: the refused date is reported in a box, but it does not hold back the
  // other fields.
  EXPECT_TRUE(pane.Save(item, creator, keyword, comment));
  EXPECT_EQ(item.OfficialDate, 20260215);
  EXPECT_EQ(creator, "総務部");  // trailing white space removed
  EXPECT_EQ(keyword, "請求");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "発行日に入力されていない項目があります。\n保存されません。");
  EXPECT_EQ(boxes.shown()[0].caption, "保存");
  // The edits count as changed until their texts are written.
  EXPECT_TRUE(pane.IsModified());
  pane.MarkSaved();
  EXPECT_FALSE(pane.IsModified());

  // Filling again restores the year from the stored date, so the second half starts from an
  // unmodified pane.
  pane.Fill(item, creator, keyword, comment);
  pane.yearEdit()->selectAll();
  QTest::keyClicks(pane.yearEdit(), "99");
  // The year is filled in this time but gives no date that can be set, hence a different message.
  // The stored date is kept again, and Save returns true although the date was the only edit.
  EXPECT_TRUE(pane.Save(item, creator, keyword, comment));
  EXPECT_EQ(item.OfficialDate, 20260215);
  EXPECT_EQ(boxes.shown().back().text, "発行日に設定できない日付が設定されました。\n保存されません。");
}

TEST_F(InfoPaneTest, TextsAreCutAtACharacterBoundaryOfTheirShiftJisBytes) {
  // The limit counts Shift-JIS bytes while the strings are UTF-8. A kanji takes 2 bytes, so a
  // limit of 5 leaves room for two kanji, 4 bytes. In the mixed case the letter takes 1 byte and
  // the next kanji would reach 3, over the limit of 2.
  struct Case {
    const char* name;
    std::string text;
    int limit;
    std::string expected;
  } cases[] = {
      {"ASCII", std::string(300, 'a'), 255, std::string(255, 'a')},
      {"kanji at an even limit", "請求書請求書", 6, "請求書"},
      {"kanji at an odd limit: no half character", "請求書請求書", 5, "請求"},
      {"mixed", "a請求", 2, "a"},
      {"half-width kana count one byte", "ｷｰﾜｰﾄﾞ", 3, "ｷｰﾜ"},
      {"shorter than the limit", "経理", 50, "経理"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cut = CutToSjisBytes(c.text, c.limit);
    EXPECT_EQ(cut, c.expected);
    // A cut made by counting UTF-8 bytes could split a character, since these kanji take 3 bytes
    // there.
    EXPECT_TRUE(platform::utf8IsValid(cut));
    EXPECT_LE(platform::cp932Length(cut), c.limit);
  }

  // A comment of 300 bytes is stored cut to 255 bytes; 151 kanji (302
  // bytes) become 127 kanji (254 bytes), never 255 with half a character.
  std::string comment;
  for (int i = 0; i < 151; ++i) comment += "頁";
  pane.commentEdit()->setPlainText(QString::fromStdString(comment));
  // setPlainText leaves the document marked as unmodified, so the flag is set by hand to make Save
  // treat the text as an edit.
  pane.commentEdit()->document()->setModified(true);
  std::string creator, keyword, stored;
  ASSERT_TRUE(pane.Save(item, creator, keyword, stored));
  EXPECT_EQ(platform::cp932Length(stored), 254);
  // The creator edit refuses typing beyond 50 bytes.
  pane.creatorEdit()->clear();
  pane.creatorEdit()->setFocus();
  // The letters take one byte each, so the last 10 of the 60 keys are refused.
  QTest::keyClicks(pane.creatorEdit(), QString(60, QLatin1Char('x')));
  EXPECT_EQ(pane.creatorEdit()->text().size(), 50);
}

// ---- attached text -----------------------------------------------------------

class TextPaneTest : public ::testing::Test {
 protected:
  // TextExt stays empty, which stands for a page without attached text.
  void SetUp() override {
    item.ItemNo = 1;
    item.Title = "a";
    item.Ext = "bmp";
    item.ImageLevel = 1;
    ASSERT_TRUE(testsupport::writeFile(dir.file("a.bmp"), "BM"));
  }
  // The text's name is the page's full file name with a second extension, as in a.bmp.TXT.
  std::string textFile(const char* ext = "TXT") { return dir.file(std::string("a.bmp.") + ext); }
  // Reads raw bytes without newline translation, so line ends can be compared exactly. The marker
  // for a file that cannot be opened keeps it from passing as an empty one.
  std::string read(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  FolderDatabase db;  // the text's files need no catalogue
  // Members are built in declaration order, so db and dir have to stand above this line.
  PageEdits edits{db, dir.path()};
  AttachedTextPane pane;
  ItemInfo item;
};

TEST_F(TextPaneTest, TypingCreatesTheFileAndEmptyingDeletesIt) {
  pane.Load(dir.path(), item);
  EXPECT_FALSE(pane.isReadOnly());
  EXPECT_EQ(pane.TextPath(), textFile());
  pane.setFocus();
  typeText(&pane, QStringLiteral("請求"));
  pane.AppendText("済み");
  ASSERT_TRUE(pane.Save(item, edits));
  // Save fills in the extension of the file it has just created, so the item and the folder agree.
  EXPECT_EQ(item.TextExt, "TXT");
  EXPECT_EQ(read(textFile()), *platform::toCp932("請求済み"));

  pane.Load(dir.path(), item);
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("請求済み"));
  pane.selectAll();
  QTest::keyClick(&pane, Qt::Key_Delete);
  // Saving an emptied text removes the file and clears the extension, so no empty file stays
  // behind.
  ASSERT_TRUE(pane.Save(item, edits));
  EXPECT_EQ(item.TextExt, "");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(textFile())));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(TextPaneTest, ALowerCaseExtensionLoadsAndLinesKeepTheirEnds) {
  item.TextExt = "txt";
  ASSERT_TRUE(testsupport::writeFile(textFile("txt"), *platform::toCp932("一行目\r\n二行目")));
  pane.Load(dir.path(), item);
  EXPECT_FALSE(pane.isReadOnly());
  // In the editor a line ends with a bare newline. Save turns each one back into CR LF, including
  // the one added by AppendText.
  EXPECT_EQ(pane.toPlainText(), QStringLiteral("一行目\n二行目"));
  pane.AppendText("\n三行目");
  ASSERT_TRUE(pane.Save(item, edits));
  EXPECT_EQ(read(textFile("txt")), *platform::toCp932("一行目\r\n二行目\r\n三行目"));
  // An existing extension is kept as spelled; TXT is used only when the item had none.
  EXPECT_EQ(item.TextExt, "txt");
}

TEST_F(TextPaneTest, ALongTextIsNeverCut) {
  item.TextExt = "TXT";
  std::string text;
  // Every hundredth step adds a line end: 39600 kanji and 400 line ends of 2 bytes each make 80000
  // Shift-JIS bytes, more than a 16-bit length can hold.
  for (int i = 0; i < 40000; ++i) text += (i % 100 == 99) ? "\r\n" : "文";
  const std::string sjis = *platform::toCp932(text);
  ASSERT_GT(sjis.size(), 70000u);
  ASSERT_TRUE(testsupport::writeFile(textFile(), sjis));
  pane.Load(dir.path(), item);
  pane.AppendText("末");
  ASSERT_TRUE(pane.Save(item, edits));
  EXPECT_EQ(read(textFile()), sjis + *platform::toCp932("末"));
}

TEST_F(TextPaneTest, FilesThatMayNotBeEditedOpenReadOnly) {
  struct Case {
    const char* name;
    std::string textExt;
    std::string content;  // empty: no file
    bool readOnlyFile;
    const char* message;
  } cases[] = {
      {"another format", "DOC", "", false,
       "編集できないフォーマットがアタッチされています。\n付属テキストの編集は出来ません。"},
      {"write-protected", "TXT", "abc", true,
       "付属テキストファイルが書き込み禁止になっています。\n付属テキストの編集は出来ません。"},
      {"not Shift-JIS", "TXT", "\x82\xa0\xff\xfe", false,
       "付属テキストがShift-JISのテキストではありません。\n付属テキストの編集は出来ません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    item.TextExt = c.textExt;
    const QString file = QString::fromStdString(textFile("TXT"));
    // The write-protected case leaves its file behind, so write permission is restored first; some
    // platforms refuse to delete a read-only file. In the first round there is no file and both
    // calls simply fail.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(file);
    if (!c.content.empty()) {
      ASSERT_TRUE(testsupport::writeFile(textFile("TXT"), c.content));
    }
    // Protection comes after the content is written, since it would block that write.
    if (c.readOnlyFile) QFile::setPermissions(file, QFileDevice::ReadOwner);
    pane.Load(dir.path(), item);
    EXPECT_TRUE(pane.isReadOnly());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.message);
    EXPECT_EQ(boxes.shown()[0].caption, "付属テキストの読み込み");
    // Appending to a read-only pane adds a second box and changes nothing, so the Save below has
    // nothing to write and the file keeps its bytes.
    pane.AppendText("追加");
    EXPECT_EQ(boxes.shown().back().text, "付属テキストは書き込み禁止になっています。。\nテキストの付加はできません。");
    EXPECT_FALSE(pane.Save(item, edits));
    if (!c.content.empty()) {
      EXPECT_EQ(read(textFile("TXT")), c.content);
    }
  }
}

TEST_F(TextPaneTest, AFailedWriteKeepsTheEditAndTheExtension) {
  pane.Load(dir.path(), item);
  pane.AppendText("保存できない");
  // A folder stands where the file would go: the write cannot succeed.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(textFile())));
  EXPECT_FALSE(pane.Save(item, edits));
  // After a failed write the text still counts as changed, so a later Save can try again. The
  // extension stays empty, so the item does not name a text that was never written.
  EXPECT_TRUE(pane.IsModified());
  EXPECT_EQ(item.TextExt, "");
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, "付属テキストの保存");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(textFile())).isDir());
  // A character Shift-JIS cannot write is refused the same way.
  pane.AppendText("😀");
  EXPECT_FALSE(pane.Save(item, edits));
  EXPECT_TRUE(pane.IsModified());
  EXPECT_EQ(item.TextExt, "");
}

}  // namespace
