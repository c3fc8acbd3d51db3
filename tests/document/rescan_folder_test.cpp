// The rescan of a folder tree on real folders: vanished files, files that
// cannot be read, attached texts in either order, files never registered,
// folders without a catalogue.

#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "document/fd3_doc.h"
#include "document/rescan_folder.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/import_fixtures.h"
#include "tests/support/grey_tiff.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <sys/stat.h>

namespace {

class RescanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    root = dir.path() + "/書類/";
    cataloguetest::makeCatalogueFolder(root.substr(0, root.size() - 1));
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
  }
  void TearDown() override {
    platform::setFixedNowForTests(std::nullopt);
    doc.CloseFolderDatabase();
  }
  void touch(const std::string& path, const std::string& text = "x") { std::ofstream(path) << text; }
  void image(const std::string& path) {
    QImage page(40, 30, QImage::Format_RGB888);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(QString::fromStdString(path), "JPG"));
  }
  std::vector<ItemInfo> items(const std::string& folder) {
    std::vector<ItemInfo> all;
    if (!doc.OpenFolderDatabase(folder)) return all;
    FolderDatabase& db = doc.Database();
    if (db.GetFirstItem() != 0) return all;
    for (;;) {
      ItemInfo info;
      int end = 0;
      if (db.GetSingleItemNextInfo(info, end) != 0 || end) break;
      all.push_back(info);
    }
    db.PostSingleItem();
    return all;
  }
  std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const ItemInfo& item : items(folder)) out.push_back(FileNameOf(item) + "|" + item.TextExt);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string plain(const std::string& path) const { return path.substr(0, path.size() - 1); }

  testsupport::TempDir dir;
  std::string root;
  CFD3Doc doc;
  platform::RecordingUserInteraction boxes;
  RescanReport report;
};

TEST_F(RescanTest, VanishedFilesGoUnreadableOnesStayAndNewFilesAreRegistered) {
  {
    cataloguetest::CatalogueRows rows(plain(root));
    rows.addItem({.itemNo = 1, .title = "gone"});
    rows.addItem({.itemNo = 2, .title = "locked"});
    rows.addItem({.itemNo = 3, .title = "kept"});
  }
  touch(root + "kept.bmp");
  touch(root + "locked.bmp");
  ASSERT_EQ(::chmod((root + "locked.bmp").c_str(), 0), 0);
  touch(root + "x.dll");
  touch(root + "noextension");
  touch(root + "new.doc");
  // A path past 260 bytes is left out and reported; so is a folder whose
  // catalogue would lie past it.
  // (a title of 190 bytes passes the title rules; its path does not)
  const std::string shelf = root + std::string(60, 'p') + "/";
  QDir().mkpath(QString::fromStdString(shelf));
  const std::string longFile = shelf + std::string(190, 'l') + ".doc";
  touch(longFile);
  const std::string deep = root + std::string(262 - root.size(), 'd') + "/";
  QDir().mkpath(QString::fromStdString(deep));
  touch(deep + "in.doc");
  QDir().mkpath(QString::fromStdString(root + "sub"));
  touch(root + "sub/inner.doc");
  NullJobDelegate progress;
  EXPECT_FALSE(RescanFolderTree(doc, &progress, root, 2000, report));
  ::chmod((root + "locked.bmp").c_str(), 0644);
  EXPECT_EQ(names(plain(root)), (std::vector<std::string>{"kept.bmp|", "locked.bmp|", "new.doc|"}));
  EXPECT_EQ(report.unregistered, 1);
  EXPECT_EQ(names(root + "sub"), (std::vector<std::string>{"inner.doc|"})) << "a new subfolder gets a catalogue";
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(report.skipped, (std::vector<std::string>{longFile}));
  EXPECT_TRUE(names(plain(shelf)).empty());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(FolderDatabase::CataloguePath(plain(deep)))));
}

// An item whose file cannot be looked at (a folder on the way we may not
// search) is not taken for a vanished one.
TEST_F(RescanTest, AnItemIsUnregisteredOnlyWhenItsFileIsReallyGone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root searches every folder";
  {
    cataloguetest::CatalogueRows rows(plain(root));
    rows.addItem({.itemNo = 1, .title = "there"});
  }
  touch(root + "there.bmp");
  ASSERT_EQ(::chmod(plain(root).c_str(), 0600), 0);
  RescanFolder(doc, nullptr, root, 2000, report);
  ::chmod(plain(root).c_str(), 0755);
  EXPECT_EQ(names(plain(root)), (std::vector<std::string>{"there.bmp|"}));
}

// The same guard wherever the tests run, root included (root may look into
// every folder): a look at the item's file that fails for any reason but
// its absence keeps the item.
TEST_F(RescanTest, AFileThatCannotBeLookedAtKeepsItsItem) {
  {
    cataloguetest::CatalogueRows rows(plain(root));
    rows.addItem({.itemNo = 1, .title = "denied"});
    rows.addItem({.itemNo = 2, .title = "failing"});
    rows.addItem({.itemNo = 3, .title = "gone"});
  }
  {
    platform::ScopedFileFaults faults([this](const platform::FileOpCall& call) {
      if (call.op != platform::FileOp::Lookup) return 0;
      if (call.path == root + "denied.bmp") return EACCES;
      return call.path == root + "failing.bmp" ? EIO : 0;
    });
    RescanFolder(doc, nullptr, root, 2000, report);
  }
  EXPECT_EQ(names(plain(root)), (std::vector<std::string>{"denied.bmp|", "failing.bmp|"}));
  EXPECT_EQ(report.unregistered, 1);
}

// Links that lead back up the tree (docs/loop -> ..) or to a folder by a
// second name (alias -> docs) do not make the walk go round: each folder is
// rescanned once.
TEST_F(RescanTest, EachFolderIsRescannedOnceWhateverLinksLeadToIt) {
  class Visits : public JobDelegate {
   public:
    bool PumpAndCheckCancel() override { return false; }
    void SetProgressText(const std::string& text) override { folders.push_back(text); }
    std::vector<std::string> folders;
  } visits;
  QDir().mkpath(QString::fromStdString(root + "docs/inner"));
  touch(root + "docs/a.doc");
  ASSERT_EQ(::symlink("..", (root + "docs/loop").c_str()), 0);
  ASSERT_EQ(::symlink("docs", (root + "alias").c_str()), 0);
  ASSERT_EQ(::symlink("../..", (root + "docs/inner/up").c_str()), 0);
  EXPECT_FALSE(RescanFolderTree(doc, &visits, root, 2000, report));
  EXPECT_EQ(visits.folders.size(), 3u) << "the desktop, docs and inner, each once";
  std::sort(visits.folders.begin(), visits.folders.end());
  EXPECT_EQ(std::unique(visits.folders.begin(), visits.folders.end()), visits.folders.end());
  EXPECT_EQ(report.registered, 1);
}

// Every path below folder, links not followed.
std::set<std::string> everythingBelow(const std::string& folder) {
  std::set<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) paths.insert(entry.path().string());
  return paths;
}

// A folder link out of the desktop (家 -> a folder outside, etc -> one of
// its subfolders) is never walked, whether the refresh starts at the
// desktop or below it, and nothing is written outside; a link to a folder
// inside the desktop is walked, once. A link to a file is not registered.
TEST_F(RescanTest, AFolderLinkOutOfTheDesktopIsNeverWalkedNorWrittenInto) {
  class Visits : public JobDelegate {
   public:
    bool PumpAndCheckCancel() override { return false; }
    void SetProgressText(const std::string& text) override { folders.push_back(text.substr(text.find('\n') + 1)); }
    std::vector<std::string> folders;
  } visits;
  const std::string outside = dir.path() + "/外/";
  QDir().mkpath(QString::fromStdString(outside + "sub/deeper"));
  touch(outside + "secret.doc");
  touch(outside + "sub/deeper/notes.doc");
  QDir().mkpath(QString::fromStdString(root + "docs"));
  QDir().mkpath(QString::fromStdString(root + "shared"));
  touch(root + "docs/a.doc");
  touch(root + "shared/b.doc");
  ASSERT_EQ(::symlink(outside.c_str(), (root + "家").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "sub").c_str(), (root + "docs/etc").c_str()), 0);
  ASSERT_EQ(::symlink("../shared", (root + "docs/peer").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "secret.doc").c_str(), (root + "linked.doc").c_str()), 0);
  ASSERT_EQ(::symlink("docs/a.doc", (root + "inside.doc").c_str()), 0);
  const std::set<std::string> before = everythingBelow(outside);

  EXPECT_FALSE(RescanFolderTree(doc, &visits, root + "docs/", 2000, report, root));
  EXPECT_FALSE(RescanFolderTree(doc, &visits, root, 2000, report, root));
  // Started at the link itself, the refresh does nothing.
  EXPECT_FALSE(RescanFolderTree(doc, &visits, root + "家/", 2000, report, root));
  EXPECT_EQ(everythingBelow(outside), before);
  for (const std::string& folder : visits.folders)
    EXPECT_EQ(folder.find("外"), std::string::npos) << folder;
  EXPECT_EQ(names(plain(root)), std::vector<std::string>{});
  EXPECT_EQ(names(root + "docs"), std::vector<std::string>{"a.doc|"});
  EXPECT_EQ(names(root + "shared"), std::vector<std::string>{"b.doc|"});
  EXPECT_EQ(report.registered, 2);
}

TEST_F(RescanTest, AnImageAndItsTextBecomeOneItemInEitherOrder) {
  for (const bool textFirst : {true, false}) {
    SCOPED_TRACE(textFirst ? "text first" : "image first");
    const std::string folder = root + (textFirst ? "t/" : "i/");
    QDir().mkpath(QString::fromStdString(folder));
    cataloguetest::makeCatalogueFolder(plain(folder));
    image(folder + "a.jpg");
    touch(folder + "a.jpg.TXT", "words");
    ASSERT_TRUE(doc.OpenFolderDatabase(plain(folder)));
    const std::vector<std::string> order =
        textFirst ? std::vector<std::string>{"a.jpg.TXT", "a.jpg"} : std::vector<std::string>{"a.jpg", "a.jpg.TXT"};
    EXPECT_FALSE(RegisterFoundFiles(doc, nullptr, folder, order, 2000, report));
    EXPECT_EQ(names(plain(folder)), (std::vector<std::string>{"a.jpg|TXT"}));
    const std::vector<ItemInfo> all = items(plain(folder));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].ImageLevel, 1);
  }
}

// Registered in place, an image is one page: a file of more pages is looked
// at once more and kept as a plain document, whatever its pages hold (grey
// levels with an alpha sample or without); so are the text-searchable
// office documents, PDF included.
TEST_F(RescanTest, ImagesOfMorePagesAndOfficeFilesArePlainDocuments) {
  ASSERT_TRUE(importtest::writeG4Tiff(root + "two.tif", 2, 200, 280));
  ASSERT_TRUE(importtest::writeG4Tiff(root + "one.tif", 1, 200, 280));
  const greytiff::Page grey{40, 30, [](int x, int) { return x * 6; }, {}};
  greytiff::Page greyAlpha = grey;
  greyAlpha.alpha = [](int, int y) { return y < 15 ? 255 : 128; };
  ASSERT_TRUE(greytiff::write(root + "grey.tif", {grey, grey}));
  ASSERT_TRUE(greytiff::write(root + "greyalpha.tif", {greyAlpha, greyAlpha}));
  image(root + "photo.jpg");
  touch(root + "report.pdf", "%PDF-1.4\n");
  touch(root + "sheet.xlsx", "PK");
  ASSERT_TRUE(doc.OpenFolderDatabase(plain(root)));
  EXPECT_FALSE(RegisterFoundFiles(
      doc, nullptr, root,
      {"two.tif", "one.tif", "grey.tif", "greyalpha.tif", "photo.jpg", "report.pdf", "sheet.xlsx"}, 2000, report));
  std::map<std::string, std::pair<int, int>> levels;
  for (const ItemInfo& item : items(plain(root)))
    levels[FileNameOf(item)] = {item.ImageLevel, item.FullTextLevel};
  EXPECT_EQ(levels, (std::map<std::string, std::pair<int, int>>{{"grey.tif", {0, 0}},
                                                                {"greyalpha.tif", {0, 0}},
                                                                {"one.tif", {1, 0}},
                                                                {"photo.jpg", {1, 0}},
                                                                {"report.pdf", {0, 1}},
                                                                {"sheet.xlsx", {0, 1}},
                                                                {"two.tif", {0, 0}}}));
}

// A page of grey levels with an alpha sample, filed by F5, shows on the
// board as other readers show it: composed onto white paper by its alpha
// (ImageMagick's -flatten), not taken for premultiplied grey.
TEST_F(RescanTest, AGreyPageWithAlphaIsFlattenedOntoPaper) {
  struct Band {
    int grey, alpha, shown;  // shown: grey × alpha + white × (1 - alpha)
  };
  const Band bands[] = {{0, 255, 0}, {60, 128, 157}, {120, 255, 120}, {180, 0, 255}, {40, 64, 201}};
  const int bandWidth = 40;
  const greytiff::Page page{5 * bandWidth, 60, [&](int x, int) { return bands[x / bandWidth].grey; },
                            [&](int x, int) { return bands[x / bandWidth].alpha; }};
  ASSERT_TRUE(greytiff::write(root + "ga.tif", {page}));
  NullJobDelegate progress;
  EXPECT_FALSE(RescanFolderTree(doc, &progress, root, 2000, report));
  const std::vector<ItemInfo> filed = items(plain(root));
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_EQ(filed[0].ImageLevel, 1);

  doc.CloseFolderDatabase();
  doc.LoadFolder(root, 0);  // makes the thumbnails F5 left to it
  ThumbInfo thumb;
  int found = 0;
  ASSERT_EQ(doc.Database().GetThumbInfo(filed[0].ItemNo, thumb, found), 0);
  ASSERT_EQ(found, 1);
  QImage shown;
  ASSERT_TRUE(shown.loadFromData(thumb.ThumbData.data(), static_cast<int>(thumb.ThumbData.size()), "GIF"));
  for (int b = 0; b < 5; ++b) {
    const int x = (b * bandWidth + bandWidth / 2) * shown.width() / page.width;
    EXPECT_NEAR(qGray(shown.pixel(x, shown.height() / 2)), bands[b].shown, 6) << "band " << b;
  }
}

TEST_F(RescanTest, NamesTheCatalogueCannotHoldAreReportedNotRegistered) {
  touch(root + "Memo.doc");
  ASSERT_TRUE(doc.OpenFolderDatabase(plain(root)));
  EXPECT_FALSE(RegisterFoundFiles(doc, nullptr, root, {"Memo.doc"}, 2000, report));
  touch(root + "memo.doc");
  touch(root + "한국.doc");
  EXPECT_FALSE(RegisterFoundFiles(doc, nullptr, root, {"memo.doc", "한국.doc"}, 2000, report));
  EXPECT_EQ(names(plain(root)), (std::vector<std::string>{"Memo.doc|"}));
  EXPECT_EQ(report.skipped, (std::vector<std::string>{root + "memo.doc", root + "한국.doc"}));
  EXPECT_NE(RescanReportMessage(report).find("memo.doc"), std::string::npos);
}

TEST_F(RescanTest, AFullFolderIsToldOnceAndRegistersNoMore) {
  for (const char* name : {"a.doc", "b.doc", "c.doc"}) touch(root + name);
  ASSERT_TRUE(doc.OpenFolderDatabase(plain(root)));
  EXPECT_FALSE(RegisterFoundFiles(doc, nullptr, root, {"a.doc", "b.doc", "c.doc"}, 1, report));
  EXPECT_EQ(names(plain(root)), (std::vector<std::string>{"a.doc|"}));
  EXPECT_TRUE(boxes.texts().empty()) << "told by the caller, after the progress box";
  ASSERT_EQ(report.full.size(), 1u);
  EXPECT_EQ(report.full[0].leftOut, (std::vector<std::string>{"b.doc", "c.doc"}));
  EXPECT_EQ(RescanReportMessage(report), root + "\nこのフォルダは登録上限を超えました。\n追加登録できません。"
                                                "\n登録しなかったファイル: 2 件\n  b.doc\n  c.doc");
}

// Damaged catalogues set aside (with the journal that belonged to one) are
// the folder's rescue copies: neither registered nor counted against its limit.
TEST_F(RescanTest, CataloguesSetAsideAreNoDocumentsNorCountAgainstTheLimit) {
  for (const char* name : {"ok.txt", "info.mdb.damaged", "info.mdb.damaged2", "INFO.MDB.DAMAGED3",
                           "info.mdb.damaged2-journal"})
    touch(root + name);
  EXPECT_FALSE(RescanFolder(doc, nullptr, root, 1, report));
  EXPECT_EQ(names(plain(root)), (std::vector<std::string>{"ok.txt|"}));
  EXPECT_TRUE(report.full.empty()) << RescanReportMessage(report);
}

// Over the limit the first titles are registered, whatever order the disk
// lists them in, and the message names the first few left out and a count.
TEST_F(RescanTest, OverTheLimitTheFirstTitlesAreRegisteredAndTheRestNamed) {
  const std::vector<std::string> files = {"k.doc", "b.doc", "請求書.doc", "a.doc", "j.doc", "c.doc",
                                          "h.doc", "d.doc", "あ.doc", "e.doc", "f.doc", "g.doc"};
  for (const std::string& name : files) touch(root + name);
  EXPECT_FALSE(RescanFolder(doc, nullptr, root, 3, report));
  EXPECT_EQ(names(plain(root)), (std::vector<std::string>{"a.doc|", "b.doc|", "c.doc|"}));
  ASSERT_EQ(report.full.size(), 1u);
  EXPECT_EQ(report.full[0].leftOut, (std::vector<std::string>{"d.doc", "e.doc", "f.doc", "g.doc", "h.doc", "j.doc",
                                                               "k.doc", "あ.doc", "請求書.doc"}));
  const std::string message = RescanReportMessage(report);
  EXPECT_NE(message.find("登録しなかったファイル: 9 件\n  d.doc\n  e.doc\n  f.doc\n  g.doc\n  h.doc\n  ほか 4 件"),
            std::string::npos)
      << message;
  EXPECT_TRUE(boxes.texts().empty());
}

// A folder that takes no writes and one whose catalogue another program
// holds (even only to read) are passed over without a box during the walk,
// and named once in the report, as the search names the folders it could
// not search; the folders beside them are refreshed.
TEST_F(RescanTest, FoldersThatCannotBeRefreshedAreNamedInTheReport) {
  const std::string held = root + "使用中/";
  cataloguetest::makeCatalogueFolder(plain(held));
  touch(held + "new.txt");
  const std::string readOnly = root + "読み取り専用/";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(readOnly)));
  touch(readOnly + "new.txt");
  touch(root + "beside.txt");
  FolderDatabase holder;
  ASSERT_EQ(holder.OpenFolder(plain(held), true), 0);
  platform::setFolderWriteCheckForTests([&](const std::string& folder) { return folder != plain(readOnly); });
  EXPECT_FALSE(RescanFolderTree(doc, nullptr, root, 2000, report));
  platform::setFolderWriteCheckForTests({});
  holder.CloseFolder();
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  EXPECT_EQ(report.readOnly, std::vector<std::string>{plain(readOnly)});
  EXPECT_EQ(report.inUse, std::vector<std::string>{plain(held)});
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(readOnly + "info.mdb")));
  EXPECT_EQ(names(plain(root)), std::vector<std::string>{"beside.txt|"});
  EXPECT_EQ(RescanReportMessage(report),
            "1個のフォルダは読み取り専用のため、ファイルを登録できません。\n" + plain(readOnly) +
                "\n1個のフォルダは他のプログラムで使用中のため、更新していません。\n" + plain(held));
}

}  // namespace

