// The related-word dictionary dialogs over a real dictionary: the search
// words dialog, the group dialog's limits, the maintenance dialog's changes
// and their log records, and the repair.

#include "browser/search_related_dlg.h"

#include "catalogue/related_word_dictionary.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "tests/support/sjis_bytes.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <optional>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

using testsupport::sjis;

// Builds one log record: the tag, the body length as two bytes with the low byte first, then the
// body. The body for 自動車 is 6 bytes in Shift-JIS, so the record starts 'K', 6, 0. Only 16 bits of
// the length are kept, so a body must stay under 65536 bytes.
std::string record(char tag, const std::string& bytes) {
  return std::string{tag, static_cast<char>(bytes.size() & 0xFF), static_cast<char>(bytes.size() >> 8)} + bytes;
}

QStringList texts(const QListWidget& list) {
  QStringList out;
  for (int i = 0; i < list.count(); ++i) out << list.item(i)->text();
  return out;
}

// Saves a picture of the widget. The folder is made first because saving an image does not create
// directories, and BRINDEL_SCREENSHOT_DIR must be a string literal since it is joined to the
// pattern at compile time.
void grab(QWidget& w, const char* name) {
  w.show();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(w.grab().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/%1.png").arg(name)));
}

// Gives every test a freshly loaded dictionary with two groups under one headword, plus an open
// change log. The dictionary is reached through free functions, not through an object, so it is
// shared state that has to be released before the next test loads its own.
class RelatedDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateEmptyRelatedWordDictionary(dir.path(), 100));
    ASSERT_EQ(LoadRelatedWordDictionary(dir.path()), relatedword::kDone);
    ASSERT_EQ(AddRelatedGroup(sjis("自動車,クルマ,カー")), relatedword::kDone);
    ASSERT_EQ(AddRelatedGroup(sjis("自動車,$$車両")), relatedword::kDone);
    logPath = dir.file("jf1");
    log = std::fopen(logPath.c_str(), "wb");
    ASSERT_NE(log, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp stopped it early, and then the log may never
    // have been opened.
    if (log) std::fclose(log);
    ReleaseRelatedWordDictionary();
  }
  std::string logBytes() {
    // The dialogs write through the buffered stream while readFile opens the path separately, so
    // unflushed records would not be seen.
    std::fflush(log);
    return readFile(logPath);
  }

  testsupport::TempDir dir;
  std::string logPath;
  std::FILE* log = nullptr;
  platform::RecordingUserInteraction boxes;
};

TEST_F(RelatedDialogs, SearchWordsGainRelatedWordsAndTheLastWordStays) {
  // Blanks around a word are trimmed, quotes protect the comma inside "b,c", and the empty piece
  // between two commas is dropped.
  EXPECT_EQ(SplitSearchWords(QStringLiteral(" a , \"b,c\" ,, d")), (QStringList{"a", "b,c", "d"}));
  RelatedWordsDlg dlg(QStringLiteral("自動車, 犬"));
  EXPECT_EQ(texts(*dlg.searchList()), (QStringList{"自動車", "犬"}));
  // The first word is looked up at once; each word of every group once.
  EXPECT_EQ(texts(*dlg.relatedList()), (QStringList{"自動車", "クルマ", "カー", "$$車両"}));
  EXPECT_FALSE(dlg.addButton()->isEnabled());
  dlg.relatedList()->item(1)->setSelected(true);
  EXPECT_TRUE(dlg.addButton()->isEnabled());
  dlg.OnAdd();
  // A word without groups says so.
  dlg.searchList()->clearSelection();
  dlg.searchList()->setCurrentRow(1);
  // The notice takes the place of the words in the list, and the list is disabled so that the
  // notice cannot be picked and added as a word.
  EXPECT_EQ(texts(*dlg.relatedList()), QStringList{"関連語はありません"});
  EXPECT_FALSE(dlg.relatedList()->isEnabled());
  // Deleting everything leaves one word.
  dlg.searchList()->selectAll();
  dlg.OnDelete();
  EXPECT_EQ(dlg.searchList()->count(), 1);
  EXPECT_FALSE(dlg.deleteButton()->isEnabled());
  // The list is refilled by hand so that the joined result does not depend on which word the
  // deletion kept.
  dlg.searchList()->clear();
  for (const char* w : {"自動車", "クルマ"}) dlg.searchList()->addItem(QString::fromUtf8(w));
  dlg.accept();
  EXPECT_EQ(dlg.SearchWords(), "自動車, クルマ");
  EXPECT_TRUE(boxes.texts().empty());
  grab(dlg, "related_words_dialog");
}

TEST_F(RelatedDialogs, GroupDialogRefusesTheHeadwordRepeatsAndThe81stWord) {
  // The last argument says whether a further group may be created. Even when it may, the button
  // stays disabled until the list has a word.
  RelatedWordGroupDlg dlg(sjis("自動車"), RelatedWordGroupDlg::kCreate, {}, true);
  EXPECT_FALSE(dlg.newButton()->isEnabled());
  EXPECT_TRUE(dlg.overwriteButton()->isHidden());
  dlg.wordEdit()->setText(QStringLiteral("自動車"));
  dlg.OnAddWord();
  dlg.wordEdit()->setText(QStringLiteral("w0"));
  dlg.OnAddWord();
  dlg.wordEdit()->setText(QStringLiteral("w0"));
  dlg.OnAddWord();
  // Two refusals so far: the headword itself, and the second w0. The first w0 went in without a
  // message.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, "この単語は既に登録されています"));
  // With w0 already listed, w1 to w79 fill the list to 80 and w80 is the 81st word, which is
  // refused.
  for (int i = 1; i < 81; ++i) {
    dlg.wordEdit()->setText(QStringLiteral("w%1").arg(i));
    dlg.OnAddWord();
  }
  EXPECT_EQ(dlg.wordList()->count(), 80);
  EXPECT_EQ(boxes.texts().back(), "1グループの登録語数は80語までです");
  EXPECT_TRUE(dlg.newButton()->isEnabled());
  dlg.OnRegister(RelatedWordGroupDlg::kCreate);
  const std::string text = dlg.RegistrationText();
  EXPECT_EQ(text.substr(0, 6), "w0,w1,");
  // The last 7 bytes are the comma and the three double-byte characters of the headword.
  EXPECT_EQ(text.substr(text.size() - 7), "," + sjis("自動車"));  // the headword added last
}

TEST_F(RelatedDialogs, GroupDialogModifiesALineAndTakesWordsOfAnotherGroup) {
  // The group's line is split at its slashes and the headword is left out, so only クルマ and カー can
  // be edited.
  RelatedWordGroupDlg dlg(sjis("自動車"), RelatedWordGroupDlg::kModify, sjis("自動車 / クルマ / カー"), false);
  EXPECT_EQ(texts(*dlg.wordList()), (QStringList{"クルマ", "カー"}));
  EXPECT_FALSE(dlg.newButton()->isEnabled());  // no further group allowed
  EXPECT_TRUE(dlg.overwriteButton()->isEnabled());
  // The runner stands in for the modal loop. It has to return the dialog's result, because that is
  // how the caller learns that a group was chosen.
  dlg.selectRunner = [](RelatedWordGroupSelectDlg& select) {
    EXPECT_EQ(select.groupList()->count(), 2);
    EXPECT_FALSE(select.selectButton()->isEnabled());
    // Row 1 is the group 自動車 / $$車両. Its headword is not taken over, so the list gains one word,
    // not two.
    select.groupList()->setCurrentRow(1);
    grab(select, "related_group_select_dialog");
    select.accept();
    return select.result();
  };
  dlg.OnReferGroup();
  EXPECT_EQ(texts(*dlg.wordList()), (QStringList{"クルマ", "カー", "$$車両"}));
  grab(dlg, "related_group_dialog");
  dlg.wordList()->selectAll();
  dlg.OnDeleteWords();
  EXPECT_FALSE(dlg.overwriteButton()->isEnabled());
}

TEST_F(RelatedDialogs, ModifyingAGroupWritesHeadwordDeletedAndAddedRecordsInOrder) {
  RelatedWordMaintDlg dlg(log, dir.file("jf0"), false);
  EXPECT_FALSE(dlg.repairButton()->isEnabled());
  EXPECT_FALSE(dlg.lookupButton()->isEnabled());
  // The blanks around the headword must not keep the lookup from finding its groups.
  dlg.headwordEdit()->setText(QStringLiteral(" 自動車 "));
  dlg.OnLookup();
  EXPECT_EQ(texts(*dlg.groupList()), (QStringList{"自動車 / クルマ / カー", "自動車 / $$車両"}));
  EXPECT_EQ(dlg.countLabel()->text(), "2");
  EXPECT_TRUE(dlg.addButton()->isEnabled());
  EXPECT_FALSE(dlg.modifyButton()->isEnabled());
  dlg.groupList()->setCurrentRow(0);
  EXPECT_TRUE(dlg.modifyButton()->isEnabled());
  dlg.groupRunner = [](RelatedWordGroupDlg& group) {
    group.wordEdit()->setText(QStringLiteral("ワゴン"));
    group.OnAddWord();
    group.OnRegister(RelatedWordGroupDlg::kModify);
    return group.result();
  };
  dlg.OnModifyGroup();
  const std::string text = sjis("クルマ,カー,ワゴン,自動車");
  // A modification is logged as a deletion followed by an addition, both under the headword record
  // written before them. The deletion has no body, and its length of 3 is given explicitly because
  // a plain literal would end at the first zero byte.
  EXPECT_EQ(logBytes(), record('K', sjis("自動車")) + std::string("D\0\0", 3) + record('A', text));
  // The changed group is added anew, so it moves behind the group that was second.
  EXPECT_EQ(texts(*dlg.groupList()), (QStringList{"自動車 / $$車両", "クルマ / カー / ワゴン / 自動車"}));
  EXPECT_TRUE(boxes.texts().empty());
  // A further change of the same headword writes no second headword record.
  dlg.groupList()->setCurrentRow(0);
  dlg.OnDeleteGroup();
  EXPECT_EQ(logBytes().substr(logBytes().size() - 3), std::string("D\0\0", 3));
  EXPECT_EQ(dlg.groupList()->count(), 1);
  grab(dlg, "related_maintenance_dialog");
}

TEST_F(RelatedDialogs, The33rdGroupIsRefusedAndModifyingCanOnlyOverwrite) {
  // These 30 groups and the two from SetUp make 32, exactly the limit.
  for (int i = 0; i < 30; ++i) ASSERT_EQ(AddRelatedGroup(sjis("自動車,g") + std::to_string(i)), relatedword::kDone);
  RelatedWordMaintDlg dlg(log, {}, false);
  dlg.headwordEdit()->setText(QStringLiteral("自動車"));
  dlg.OnLookup();
  ASSERT_EQ(dlg.groupList()->count(), 32);
  bool ran = false;
  dlg.groupRunner = [&](RelatedWordGroupDlg& group) {
    ran = true;
    EXPECT_FALSE(group.newButton()->isEnabled());
    // Rejecting the dialog leaves the dictionary alone, which is why the log must still be empty
    // at the end.
    return int(QDialog::Rejected);
  };
  dlg.OnAddGroup();
  // The limit is checked before the group dialog opens, so the runner must not have been called
  // yet.
  EXPECT_FALSE(ran);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"グループ数は 32 までです"});
  dlg.groupList()->setCurrentRow(3);
  dlg.OnModifyGroup();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(logBytes().empty());
}

TEST_F(RelatedDialogs, RepairReplaysTheCumulativeLogOnceAndAChangeEndsTheOffer) {
  // Starts again from an empty dictionary, so that a group found after the repair can only have
  // come from the replayed log.
  ASSERT_TRUE(CreateEmptyRelatedWordDictionary(dir.path(), 100));
  ASSERT_EQ(LoadRelatedWordDictionary(dir.path()), relatedword::kDone);
  const std::string archive = dir.file("jf0");
  writeFile(archive, record('K', sjis("犬")) + record('A', sjis("犬,イヌ")));
  {
    RelatedWordMaintDlg dlg(log, archive, true);
    EXPECT_TRUE(dlg.repairButton()->isEnabled());
    QString seen;
    // A lookup that reaches the window while the dictionary is rebuilt (a
    // timer's, a posted one) waits until the rebuild is over.
    QObject lookup;
    // Empty means the posted lookup has not run. Once it has, the value tells whether the window
    // was still disabled at that moment, so both the time and the state can be checked.
    std::optional<bool> lookedUpMidRepair;
    dlg.repairWatcher = [&](DictRepairDlg& progress) {
      seen = progress.status();
      // The call is queued, not made directly, so it runs only when events are processed. An event
      // loop turned inside the rebuild would run it too early and set the value.
      QMetaObject::invokeMethod(&lookup, [&] { lookedUpMidRepair = !dlg.isEnabled(); }, Qt::QueuedConnection);
    };
    dlg.confirmRunner = [](DictRepairConfirmDlg& confirm) {
      grab(confirm, "dictionary_repair_confirm_dialog");
      return int(QDialog::Accepted);
    };
    dlg.OnRepair();
    EXPECT_EQ(seen, "追加 : 犬 : 犬,イヌ");
    EXPECT_FALSE(lookedUpMidRepair.has_value()) << "an event was served inside the rebuild";
    QCoreApplication::processEvents();
    // The lookup ran here, after the repair had enabled the window again, hence false and not
    // empty.
    EXPECT_EQ(lookedUpMidRepair, std::optional<bool>(false));
    EXPECT_FALSE(dlg.repairButton()->isEnabled());
    EXPECT_FALSE(dlg.firstRun());
    EXPECT_TRUE(dlg.isEnabled());
    dlg.headwordEdit()->setText(QStringLiteral("犬"));
    dlg.OnLookup();
    EXPECT_EQ(texts(*dlg.groupList()), QStringList{"犬 / イヌ"});
  }
  // On a first run the first change drops the cumulative log.
  RelatedWordMaintDlg again(log, archive, true);
  // The repair itself left the archive in place, so a new first-run dialog offers it once more.
  ASSERT_TRUE(again.repairButton()->isEnabled());
  again.headwordEdit()->setText(QStringLiteral("犬"));
  again.OnLookup();
  again.groupList()->setCurrentRow(0);
  again.OnDeleteGroup();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(archive)));
  EXPECT_FALSE(again.repairButton()->isEnabled());
  EXPECT_FALSE(again.firstRun());
  EXPECT_TRUE(boxes.texts().empty());
  // An empty cumulative log offers no repair.
  RelatedWordMaintDlg empty(log, archive, true);
  EXPECT_FALSE(empty.repairButton()->isEnabled());
  // The deletion above removed the archive, so passing true is not enough to make this a first
  // run.
  EXPECT_FALSE(empty.firstRun());
}

TEST_F(RelatedDialogs, ADamagedCumulativeLogStopsTheRepairWithItsMessage) {
  const std::string archive = dir.file("jf0");
  // The second record has a correct length of 1 but a tag that is not one of K, D and A used
  // elsewhere. The explicit size of 4 keeps the zero byte and the z after it.
  writeFile(archive, record('K', sjis("犬")) + std::string("Q\x01\x00z", 4));
  RelatedWordMaintDlg dlg(log, archive, true);
  dlg.confirmRunner = [](DictRepairConfirmDlg&) { return int(QDialog::Accepted); };
  dlg.OnRepair();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"辞書の修復でエラーが発生しました\n辞書修復はできませんでした"});
  // A failed repair is not offered a second time, and the user sees one message for it.
  EXPECT_FALSE(dlg.repairButton()->isEnabled());
}

}  // namespace
