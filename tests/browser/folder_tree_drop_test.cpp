// Files dropped on a folder of the tree from another program, in the
// program's frame: they go into that folder under the user's import
// settings (the folder limit with its message, the conversion choices), the
// folder the window shows stays the one it showed, and a list import handed
// over meanwhile lands below that folder, where the tree then shows it.

#include "browser/folder_tree.h"
#include "document/folder_intake.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "shell/posted_message.h"
#include "tests/browser/view_fixture.h"
#include "tests/shell/import_fixtures.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

class FolderTreeDropTest : public BrowserViewFixture {
 protected:
  void SetUp() override {
    BrowserViewFixture::SetUp();
    source = home.file("外");
    QDir().mkpath(QString::fromStdString(source));
    for (const char* name : {"A", "B"}) QDir().mkpath(QString::fromStdString(root + name));
  }

  FolderTree* tree() const { return framed->GetFolderTree(); }
  QTreeWidgetItem* itemOf(const std::string& name) const {
    QTreeWidgetItem* rootItem = tree()->rootItem();
    for (int i = 0; i < rootItem->childCount(); ++i)
      if (rootItem->child(i)->text(0).toStdString() == name) return rootItem->child(i);
    return nullptr;
  }

  // Drops the files on the tree item's row, as a file manager drops them.
  void dropOn(QTreeWidgetItem* item, const std::vector<std::string>& paths) {
    ASSERT_NE(item, nullptr);
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    const QPoint at = tree()->visualItemRect(item).center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree()->viewport(), &dropped);
    ASSERT_TRUE(dropped.isAccepted());
  }

  std::vector<std::string> sourceFiles(int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
      paths.push_back(source + "/f" + std::to_string(100 + i) + ".txt");
      EXPECT_TRUE(testsupport::writeFile(paths.back(), std::to_string(i)));
    }
    return paths;
  }

  // The documents of a folder (title.ext), read from its catalogue (which
  // the window's document lets go of first).
  std::vector<std::string> documentsOf(const std::string& at) {
    document.CloseFolderDatabase();
    std::vector<std::string> names;
    FolderDatabase db;
    if (db.OpenFolder(at, false) != 0) return names;
    if (db.GetFirstSingleItem() == 0) {
      for (;;) {
        ItemInfo info;
        int end = 0;
        if (db.GetSingleItemNextInfo(info, end) != 0 || end) break;
        names.push_back(FileNameOf(info));
      }
      db.PostSingleItem();
    }
    db.CloseFolder();
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string source;  // a folder of another program
};

// The tree's drop imports as the board's does: with a limit of 10 the
// eleventh file is refused with the limit's message and the files left out
// are named.
TEST_F(FolderTreeDropTest, ADropOnATreeFolderStopsAtTheFolderLimit) {
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  frame->Settings().KankyoShowFolderMax2000 = 10;
  const std::vector<std::string> files = sourceFiles(15);
  ASSERT_NO_FATAL_FAILURE(dropOn(itemOf("B"), files));

  EXPECT_EQ(documentsOf(root + "B").size(), 10u);
  const std::vector<std::string> said = boxes.texts();
  ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
  EXPECT_EQ(said[0], root + "B\nこのフォルダは登録上限(10件)を超えました。\n追加登録できません。");
  EXPECT_TRUE(said[1].starts_with("次のファイルはインポートされませんでした。\n" + files[10])) << said[1];
}

// The conversion choices of the settings hold for a drop on the tree: a
// colour picture kept as it is when the user chose no conversion.
TEST_F(FolderTreeDropTest, ADropOnATreeFolderConvertsAsTheSettingsSay) {
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  frame->Settings().KankyoAutoCmp3 = 0;
  frame->Settings().KankyoAutoCmp4 = 0;
  ASSERT_TRUE(importtest::writeImage(source + "/写真.png", "PNG", Qt::red));
  ASSERT_NO_FATAL_FAILURE(dropOn(itemOf("B"), {source + "/写真.png"}));

  EXPECT_EQ(documentsOf(root + "B"), std::vector<std::string>{"写真.png"});
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// A selected without a catalogue (open to no document), files dropped on B:
// the window still shows A, and a list import handed over meanwhile, served
// once the drop's import has ended, goes below A; the tree then selects the
// new folder inside A.
TEST_F(FolderTreeDropTest, AListImportAfterADropOnAnotherFolderGoesBelowTheShownFolder) {
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  ASSERT_EQ(framed->SelectFolderInTree(root + "A"), 1);
  ASSERT_NO_FATAL_FAILURE(dropOn(itemOf("B"), sourceFiles(2)));
  EXPECT_EQ(document.EntryList().GetFolderPath(), root + "A");
  EXPECT_EQ(tree()->GetCurrentPath(), root + "A/");

  // The sibling application's request, as a second start hands it over.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(platform::workFolder("import"))));
  const std::string request = platform::workFolder("import") + "/一覧.ini";
  for (const auto& [key, value] : {std::pair{"ItemCount", "1"}, {"ItemTitle1", "memo"}, {"ItemExt1", "txt"}})
    platform::writeProfileString(request, "ImportObj1", key, value);
  platform::writeProfileString(request, "Command", "ImportObjCount", "1");
  ASSERT_TRUE(testsupport::writeFile(platform::workFolder("import") + "/memo.txt", "handed over"));
  frame->SetCommandLine(QStringLiteral("/Import 一覧.ini"));
  PostMessage(frame.get(), kListImportMessage, 0);
  QCoreApplication::sendPostedEvents();

  EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(boxes.texts());
  EXPECT_EQ(documentsOf(root + "B"), (std::vector<std::string>{"f101.txt", "f102.txt"}));
  const std::string made = root + "A/" + kListImportFolderName;
  EXPECT_EQ(documentsOf(made), std::vector<std::string>{"memo.txt"});
  EXPECT_FALSE(QDir(QString::fromStdString(root + "B/" + kListImportFolderName)).exists());
  ASSERT_NE(tree()->currentItem(), nullptr);
  EXPECT_EQ(tree()->GetItemPath(tree()->currentItem()), made + "/");
  EXPECT_EQ(itemOf("A")->childCount(), 1);
  EXPECT_EQ(document.EntryList().GetFolderPath(), made);
}

}  // namespace
