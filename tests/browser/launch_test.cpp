// Handing documents to applications: registered programs, the program's own
// codes, mail, the sibling applications, and the list pane's opening, drags
// and dropped files.

#include "browser/fd3_view.h"
#include "browser/list_drag.h"
#include "browser/list_pane.h"
#include "browser/search_dlg.h"
#include "browser/thumbnail_item_wnd.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "document/handoff_documents.h"
#include "document/launch_documents.h"
#include "document/launch_program.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "shell/main_frame.h"
#include "tests/browser/view_fixture.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <deque>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps each CR LF pair as it stands, which the list file comparisons depend on. A
// file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ASSERT_TRUE returns from this helper only. When a save fails, the failure is recorded but the
// caller goes on with its next step.
void writeImage(const std::string& path, const char* format) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(QString::fromStdString(path), format)) << path;
}

// A program that does nothing, registered the way the real one would be.
std::string makeStandIn(const std::string& path) {
  // The parent folders come first because an ofstream does not create them. The stream is a
  // temporary, so the script is written and closed before the permissions are set, and owner_all
  // gives it the execute bit that an application found on disk would have.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

QStringList qlist(std::initializer_list<std::string> items) {
  QStringList out;
  for (const std::string& s : items) out << QString::fromStdString(s);
  return out;
}

// What a launch said through its delegate, in order; questions are answered
// from a script (Cancel once it runs out).
class LaunchSayings final : public JobDelegate {
 public:
  // One message or question. The default comparison covers all five fields, so a wrong caption,
  // button set or icon fails a test as surely as a wrong text. The defaults for buttons and icon
  // are what an error entry keeps, which lets an expected error be written with three values:
  // {false, text, caption}.
  struct Said {
    bool question = false;
    std::string text;
    std::string caption;
    platform::Buttons buttons = platform::Buttons::Ok;
    platform::Icon icon = platform::Icon::Warning;
    bool operator==(const Said&) const = default;
  };
  // Reports no cancel, so a launch under this delegate ends early only through its own checks or
  // the answer to a question.
  bool PumpAndCheckCancel() override { return false; }
  platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                       const std::string& caption) override {
    // Recorded before the script is looked at, so a question that finds no answer left still
    // appears in said. A test that wants a refusal can therefore leave answers empty.
    said.push_back({true, text, caption, buttons, icon});
    if (answers.empty()) return platform::Answer::Cancel;
    const platform::Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ReportError(const std::string& text, const std::string& caption) override {
    // Buttons and icon are not passed in here and stay at the defaults of Said.
    said.push_back({false, text, caption});
  }
  std::vector<Said> said;
  std::deque<platform::Answer> answers;
};

// A folder with two documents that are no images, two single images and a stack of two pages, plus
// recorders for message boxes and program starts. Tests deal in two kinds of number: a selection
// takes positions in the entry list (entryOf, entries), while dates and fields are read by
// catalogue item number (accessed, setItem). For example, item 1 is the entry "a.doc", wherever
// the list puts it.
class LaunchTest : public BrowserViewFixture {
 protected:
  void SetUp() override {
    BrowserViewFixture::SetUp();
    {
      // The block ends the life of rows before show() runs, so the catalogue is written and let go
      // before the view works with the folder. The files follow, also ahead of show(). The setItem
      // calls need document.Database() and so have to come after it.
      cataloguetest::CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "a", .ext = "doc"});
      rows.addItem({.itemNo = 2, .title = "b", .ext = "doc"});
      rows.addItem({.itemNo = 3, .title = "pic", .ext = "png"});
      rows.addItem({.itemNo = 4, .title = "scan", .ext = "bmp"});
      // The two pages below refer to this stack by its number 10. In the entry list the stack is
      // found under its own title, and PreparationsHandTextsAndBmpCopies expects p2.bmp when only
      // one file of it may go.
      rows.addStack(10, "束", 2);
      rows.addItem({.itemNo = 5, .title = "p1", .ext = "bmp", .stackNo = 10, .pageNo = 1});
      rows.addItem({.itemNo = 6, .title = "p2", .ext = "bmp", .stackNo = 10, .pageNo = 2});
    }
    touch("a.doc", "a");
    touch("b.doc", "b");
    touch("a.doc.TXT", "text of a");
    writeImage(folder + "/pic.png", "PNG");
    for (const char* name : {"scan.bmp", "p1.bmp", "p2.bmp"}) writeImage(folder + "/" + name, "BMP");
    show();
    // Gives a.doc the text file a.doc.TXT: the extension is added to the whole file name, not put
    // in place of "doc". ImageLevel 0 marks items 1 and 2 as no images, which the image-only
    // applications turn down; items 3 to 6 get level 1.
    setItem(1, [](ItemInfo& i) {
      i.TextExt = "TXT";
      i.ImageLevel = 0;
    });
    setItem(2, [](ItemInfo& i) { i.ImageLevel = 0; });
    for (int n : {3, 4, 5, 6}) setItem(n, [](ItemInfo& i) { i.ImageLevel = 1; });
  }
  // Reads the item, lets change edit it and writes it back under a mask that names TextExt and
  // ImageLevel only. A change to another field needs its mask bit added here.
  template <typename F>
  void setItem(int itemNo, F change) {
    ItemInfo item;
    ASSERT_EQ(document.Database().GetItemInfo(itemNo, item), 0);
    change(item);
    ASSERT_EQ(document.Database().SetItemInfo(item, fieldmask::kItemTextExt | fieldmask::kItemImageLevel), 0);
  }
  // Gives the position in the entry list, not the item number. Entry titles carry the extension,
  // so the item with title "a" and ext "doc" is looked up as "a.doc". An unknown title records a
  // failure and returns -1, and the test runs on, so the message names the title that was missing.
  int entryOf(const std::string& title) {
    for (int i = 0; i < document.EntryList().GetCount(); ++i)
      if (document.EntryList().GetAt(i)->title == title) return i;
    ADD_FAILURE() << title;
    return -1;
  }
  std::vector<int> entries(std::initializer_list<std::string> titles) {
    std::vector<int> out;
    for (const std::string& t : titles) out.push_back(entryOf(t));
    return out;
  }
  // Reads the date from the folder's catalogue at each call, so it shows what a launch has really
  // stored. The tests expect 20261210 for an item not yet stamped and todayYmd() for one that is.
  int accessed(int itemNo) {
    ItemInfo item;
    document.Database().GetItemInfo(itemNo, item);
    return item.LastAccessedDate;
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }
  // Leaves the delegate unset, so what a launch has to say goes to the message boxes and is
  // checked through boxes. Tests of the delegate road take this object and set their own.
  LaunchServices svc() {
    LaunchServices services;
    services.document = &document;
    return services;
  }

  testsupport::TempDir apps;
  // Takes the place of real program starts while the fixture lives: each start is kept with its
  // program, arguments and working folder. Its succeed flag decides whether the caller is told
  // that the start worked.
  RecordedProgramStarts starts;
};

// ---- registered applications ---------------------------------------------------------

TEST_F(LaunchTest, TheThousandsDigitSaysHowTwoDocumentsAreStarted) {
  const std::string program = makeStandIn(apps.path() + "/bin/viewer");
  struct Case {
    int code;
    std::vector<QStringList> starts;
    std::vector<std::string> texts;
  };
  // The thousands digit is code / 1000 % 10. For 12000 that is 12 % 10 = 2, so it behaves like
  // 2000: one start with both paths. Digit 1 makes one start per document, and digit 0 takes a
  // single document, so two are refused with a message and no start.
  const std::vector<Case> cases = {
      {0, {}, {"このアプリケーションは複数のファイルに対応していません"}},
      {1000, {qlist({path("a.doc")}), qlist({path("b.doc")})}, {}},
      {2000, {qlist({path("a.doc"), path("b.doc")})}, {}},
      {12000, {qlist({path("a.doc"), path("b.doc")})}, {}},  // only the thousands digit counts
  };
  for (const Case& c : cases) {
    starts.clear();
    boxes.clear();
    FolderSelection selection(document, entries({"a.doc", "b.doc"}));
    LaunchApplication({"表示", QString::fromStdString(program), c.code}, selection, svc());
    std::vector<QStringList> got;
    for (const ProgramStart& s : starts.starts()) {
      got.push_back(s.arguments);
      EXPECT_EQ(s.program, QString::fromStdString(program));
      // The working folder is the folder the program lies in, not the folder of the documents.
      EXPECT_EQ(s.workingFolder, QString::fromStdString(apps.path() + "/bin"));
    }
    EXPECT_EQ(got, c.starts) << c.code;
    EXPECT_EQ(boxes.texts(), c.texts) << c.code;
  }
}

TEST_F(LaunchTest, DatesAreStampedOnlyAfterTheStartWentOut) {
  const std::string program = makeStandIn(apps.path() + "/viewer");
  FolderSelection selection(document, entries({"a.doc"}));
  // The start is made to fail first, so the date must still be the old one; the same selection
  // then goes through with success and is stamped. Item 2 was never selected and shows that the
  // stamp keeps to the selection.
  starts.succeed = false;
  LaunchApplication({"表示", QString::fromStdString(program), 2000}, selection, svc());
  EXPECT_EQ(accessed(1), 20261210);
  starts.succeed = true;
  LaunchApplication({"表示", QString::fromStdString(program), 2000}, selection, svc());
  EXPECT_EQ(accessed(1), platform::todayYmd());
  EXPECT_EQ(accessed(2), 20261210);
}

TEST_F(LaunchTest, RefusalsStartNothing) {
  const std::string program = makeStandIn(apps.path() + "/viewer");
  FolderSelection none(document, {});
  FolderSelection two(document, entries({"a.doc", "b.doc"}));
  struct Case {
    AppRegistration application;
    FolderSelection* selection;
    std::vector<std::string> texts;
  };
  // The cases point at none and two, which therefore have to be declared before the table and
  // outlive it. Both items of two have ImageLevel 0, which is why codes -4 and
  // kCardApplicationCode end with the message about missing images. Code -10 answers with its own
  // menu text, and -2 ends without a word.
  const std::vector<Case> cases = {
      {{"gone", QString::fromStdString(apps.path() + "/deleted"), 2000}, &two,
       {"登録されたアプリケーションを発見できません。\n処理を中断します。"}},
      {{"表示", QString::fromStdString(program), 2000}, &none, {"文書を選択してください"}},
      {{"印刷", {}, -2}, &two, {}},
      {{"未対応", {}, -10}, &two, {"未対応"}},
      {{"OCR", {}, -4}, &two, {"画像がありません。"}},
      {{"Cardello", {}, kCardApplicationCode}, &two, {"画像がありません。"}},
      {{"印刷", {}, -1}, &none, {"文書を選択してください"}},
  };
  for (const Case& c : cases) {
    boxes.clear();
    LaunchApplication(c.application, *c.selection, svc());
    EXPECT_EQ(boxes.texts(), c.texts) << c.application.menuText.toStdString();
  }
  // Checked once for the whole table: starts is not cleared between the cases, so a start in one
  // of them would still be here.
  EXPECT_TRUE(starts.starts().empty());
}

TEST_F(LaunchTest, PreparationsHandTextsAndBmpCopies) {
  const std::string program = makeStandIn(apps.path() + "/viewer");
  // OCR text: a document with its text gives the text; an image without
  // text cannot go without the recognition step.
  FolderSelection withText(document, entries({"a.doc"}));
  // 2002 has the thousands digit 2, so the documents go in one start, and a remainder of 2, which
  // picks the preparation. The same code is used further down on a picture.
  LaunchApplication({"text", QString::fromStdString(program), 2002}, withText, svc());
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts()[0].arguments, qlist({path("a.doc")}));  // not an image: as it is
  starts.clear();
  FolderSelection picture(document, entries({"pic.png"}));
  // The remainder 1 asks for a BMP. The PNG is not handed over itself: the program gets a
  // converted copy named pic.BMP. Only the end of the path is compared, since the copy's folder is
  // not fixed here, and loading it proves that it is a readable picture of the original 8 by 8
  // size.
  LaunchApplication({"bmp", QString::fromStdString(program), 2001}, picture, svc());
  ASSERT_EQ(starts.starts().size(), 1u);
  const QStringList args = starts.starts()[0].arguments;
  ASSERT_EQ(args.size(), 1);
  EXPECT_TRUE(args[0].endsWith(QStringLiteral("/pic.BMP"))) << args[0].toStdString();
  EXPECT_EQ(QImage(args[0]).size(), QSize(8, 8));
  starts.clear();
  boxes.clear();
  LaunchApplication({"ocr", QString::fromStdString(program), 2002}, picture, svc());
  EXPECT_TRUE(starts.starts().empty());
  EXPECT_EQ(boxes.texts().size(), 1u);
  // A stack given to a one-file application gives its current page only.
  starts.clear();
  // The stack counts as one document though it has two pages, so code 0 does not refuse it as it
  // refuses two separate documents.
  FolderSelection stack(document, entries({"束"}));
  LaunchApplication({"one", QString::fromStdString(program), 0}, stack, svc());
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts()[0].arguments, qlist({path("p2.bmp")}));
}

// ---- mail --------------------------------------------------------------------------------

TEST_F(LaunchTest, MailAttachesEachDocumentAndItsOwnText) {
  const std::string mailer = makeStandIn(apps.path() + "/mailer");
  // The mail command comes from the application profile, so it has to be set before MailSelection
  // runs.
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("MailCommand")), QString::fromStdString(mailer));
  FolderSelection selection(document, entries({"a.doc", "b.doc"}));
  ASSERT_TRUE(MailSelection(selection, document));
  ASSERT_EQ(starts.starts().size(), 1u);
  // Each document is followed directly by its own text, and each path has its own --attach. b.doc
  // has no TextExt and so brings one attachment, which makes three in all.
  EXPECT_EQ(starts.starts()[0].arguments, qlist({"--attach", path("a.doc"), "--attach", path("a.doc.TXT"), "--attach",
                                                path("b.doc")}));
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(accessed(2), platform::todayYmd());
  // The text gone: named in a message, the document alone goes.
  fs::remove(path("a.doc.TXT"));
  starts.clear();
  // The catalogue still names TXT as the text of a.doc although the file is gone. The missing text
  // is reported, yet the call returns true and the mail goes out with the document.
  FolderSelection one(document, entries({"a.doc"}));
  ASSERT_TRUE(MailSelection(one, document));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ファイルが見つかりません。\n" + path("a.doc.TXT")});
  EXPECT_EQ(starts.starts()[0].arguments, qlist({"--attach", path("a.doc")}));
}

TEST_F(LaunchTest, MailWithoutTheCommandTellsAndSendsNothing) {
  // Nothing is ever created at this path. A mail command that cannot be found gives one message,
  // no start and no new date, and MailSelection returns false.
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("MailCommand")), QString::fromStdString(apps.path() + "/none"));
  FolderSelection selection(document, entries({"a.doc"}));
  EXPECT_FALSE(MailSelection(selection, document));
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_TRUE(starts.starts().empty());
  EXPECT_EQ(accessed(1), 20261210);
  // Mail through the program's own code -3 takes the same road.
  boxes.clear();
  LaunchApplication({"メール", {}, -3}, selection, svc());
  EXPECT_EQ(boxes.texts().size(), 1u);
}

// ---- hand-offs -----------------------------------------------------------------------------

TEST(HandOff, LimitsAndListFiles) {
  // The limit steps up between 6 and 7, so both sides of the edge are tested. The Cardello limit
  // is 100 even at level 1, where the level rule alone would give 50.
  EXPECT_EQ(HandOffLimit(0), 50);
  EXPECT_EQ(HandOffLimit(6), 50);
  EXPECT_EQ(HandOffLimit(7), 100);
  EXPECT_EQ(HandOffLimitOf(HandOffTarget::Cardello, 1), 100);
  EXPECT_EQ(HandOffLimitOf(HandOffTarget::Penwise, 7), 0);
  testsupport::TempDir dir;
  const std::string list = dir.path() + "/list.nam";
  ASSERT_TRUE(WriteHandOffList(list, {"/tmp/画像.bmp", "/tmp/b.bmp"}));
  // The list is written in CP932 with CR LF after each path, the last one included. The second
  // path is plain ASCII and has the same bytes in both encodings, so only the first goes through
  // toCp932.
  EXPECT_EQ(readAll(list), *platform::toCp932("/tmp/画像.bmp") + "\r\n/tmp/b.bmp\r\n");
  // A path without a Shift-JIS form and an unwritable place leave nothing.
  EXPECT_FALSE(WriteHandOffList(dir.path() + "/x.nam", {"/tmp/\xF0\x9F\x98\x80.bmp"}));
  EXPECT_FALSE(fs::exists(dir.path() + "/x.nam"));
  EXPECT_FALSE(WriteHandOffList(dir.path() + "/missing/x.nam", {"/a"}));
}

class HandOffTest : public LaunchTest {
 protected:
  // Can be called again in one test: the second call overwrites VERSION, which is how the limit
  // test moves from "7.0" to "5.0" in the same folder.
  void installLumora(const char* version) {
    const std::string inst = apps.path() + "/lumora";
    makeStandIn(inst + "/lumora.exe");
    const std::string ini = platform::joinPath(platform::configFolder(), "Lumora.ini");
    platform::writeProfileString(ini, "LUMORA", "INSTPATH", inst);
    platform::writeProfileString(ini, "LUMORA", "VERSION", version);
  }
  // The ini gives the dic folder, one level below the program. The card test expects
  // runhostcdl.exe in the parent of that folder, apps/cardello, not in dic. The launcher itself is
  // not created, since starts are only recorded.
  void installCardello() {
    const std::string inst = apps.path() + "/cardello/";
    makeStandIn(inst + "Cardello.exe");
    const std::string ini = platform::joinPath(platform::configFolder(), "Cardello.ini");
    platform::writeProfileString(ini, "Cardello", "DICPATH", inst + "dic");
    platform::writeProfileString(ini, "Cardello", "VERSION", "1.0");
  }
  // n image items more in the folder, selected with nothing else.
  std::vector<int> manyImages(int n) {
    // The document lets go of its catalogue before CatalogueRows writes to the same folder. After
    // the rows and files are in place, RequestReopen and LoadFolder bring the new items into the
    // entry list. Positions fetched before this call may no longer fit, so build selections from
    // the returned ones.
    document.CloseFolderDatabase();
    {
      cataloguetest::CatalogueRows rows(folder);
      // Numbers from 100 up stay clear of items 1 to 6 and of stack 10. No entry of the base
      // folder starts with "m", so that letter alone is enough to find the new ones below.
      for (int i = 0; i < n; ++i) rows.addItem({.itemNo = 100 + i, .title = "m" + std::to_string(i), .ext = "bmp"});
    }
    for (int i = 0; i < n; ++i) writeImage(folder + "/m" + std::to_string(i) + ".bmp", "BMP");
    document.RequestReopen();
    document.LoadFolder(folder + "/", 1);
    std::vector<int> out;
    for (int i = 0; i < document.EntryList().GetCount(); ++i)
      if (document.EntryList().GetAt(i)->title.rfind("m", 0) == 0) out.push_back(i);
    return out;
  }
  // Reads back the list file of the latest start; at least one start must have been recorded. The
  // first argument is "@" followed by the path, and mid(1) drops the "@". The loop counts on CR LF
  // after every path, as WriteHandOffList writes it: for "ab\r\ncd\r\n" pos goes 0, 4, 8 and stops
  // at the size of 8.
  std::vector<std::string> listLines() {
    const ProgramStart& start = starts.starts().back();
    const std::string list = start.arguments.front().mid(1).toStdString();
    std::vector<std::string> lines;
    const std::string bytes = readAll(list);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", pos);
      lines.push_back(platform::fromCp932(bytes.substr(pos, end - pos)));
      pos = end + 2;
    }
    return lines;
  }
};

TEST_F(HandOffTest, OcrApplicationLimitFollowsItsLevel) {
  // 150 is above both limits, so the question comes up for either version: 7.0 cuts the hand-over
  // to 100 and 5.0 to 50.
  const std::vector<int> images = manyImages(150);
  ASSERT_EQ(images.size(), 150u);
  struct Case {
    const char* version;
    int limit;
  };
  for (const Case c : {Case{"7.0", 100}, Case{"5.0", 50}}) {
    installLumora(c.version);
    starts.clear();
    boxes.clear();
    // The answer has to be in place before the launch, because the question is asked during the
    // call.
    boxes.script({platform::Answer::Ok});
    FolderSelection selection(document, images);
    LaunchApplication({"Lumora", {}, kOcrApplicationCode}, selection, svc());
    const std::string n = std::to_string(c.limit);
    ASSERT_EQ(boxes.texts(), std::vector<std::string>{"一度には " + n + "画像までしか渡せません。\n" + n + "画像だけ実行しますか？"});
    ASSERT_EQ(starts.starts().size(), 1u);
    EXPECT_EQ(starts.starts()[0].program,
              QString::fromStdString(platform::withoutTrailingSlash(platform::programFolder())) + "/runhostch2.exe");
    EXPECT_EQ(listLines().size(), static_cast<std::size_t>(c.limit));
    // Counted in the first round only. The dates stay in the catalogue, so after the round with 50
    // the count would still include images stamped by the round with 100.
    if (c.limit == 100) {  // only the images handed over are stamped
      int stamped = 0;
      for (int index : images) stamped += accessed(document.EntryList().GetAt(index)->number) == platform::todayYmd();
      EXPECT_EQ(stamped, 100);
    }
  }
  // Cancel hands nothing over.
  starts.clear();
  boxes.script({platform::Answer::Cancel});
  FolderSelection selection(document, images);
  LaunchApplication({"Lumora", {}, kOcrApplicationCode}, selection, svc());
  EXPECT_TRUE(starts.starts().empty());
}

TEST_F(HandOffTest, CardApplicationGetsBlackAndWhiteBmpsAndANewListEachTime) {
  // A mixed selection: a PNG that needs converting, a BMP and a document that is no image. The
  // first launch runs before installCardello and has to fail for the missing application, not for
  // the selection.
  FolderSelection selection(document, entries({"pic.png", "scan.bmp", "a.doc"}));
  LaunchApplication({"Cardello", {}, kCardApplicationCode}, selection, svc());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Cardello を発見できませんでした。"});
  EXPECT_TRUE(starts.starts().empty());
  installCardello();
  boxes.clear();
  LaunchApplication({"Cardello", {}, kCardApplicationCode}, selection, svc());
  EXPECT_TRUE(boxes.texts().empty());
  ASSERT_EQ(starts.starts().size(), 1u);
  // Kept as a copy, because the launch further down adds to the recorded starts and its list is
  // compared with this one.
  const ProgramStart first = starts.starts()[0];
  EXPECT_EQ(first.program, QString::fromStdString(apps.path() + "/cardello/runhostcdl.exe"));
  ASSERT_EQ(first.arguments.size(), 1);
  EXPECT_TRUE(first.arguments[0].startsWith(QStringLiteral("@/")));
  EXPECT_TRUE(first.arguments[0].endsWith(QStringLiteral("/CarFile.nam")));
  const std::vector<std::string> lines = listLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(platform::fileNameOf(lines[0]), "pic.BMP");
  EXPECT_EQ(platform::fileNameOf(lines[1]), "scan.bmp");
  // Depth 1 means one bit per pixel. The source picture was saved from a 32-bit image, so the copy
  // was really reduced to black and white and not merely saved in another format.
  EXPECT_EQ(QImage(QString::fromStdString(lines[0])).depth(), 1);
  EXPECT_EQ(accessed(3), platform::todayYmd());
  EXPECT_EQ(accessed(1), 20261210);  // no image: not handed over, not stamped
  LaunchApplication({"Cardello", {}, kCardApplicationCode}, selection, svc());
  ASSERT_EQ(starts.starts().size(), 2u);
  // The second hand-over writes its list under a new path and leaves the first one on disk, so a
  // program still reading the earlier list is not disturbed.
  EXPECT_NE(starts.starts()[1].arguments[0], first.arguments[0]);
  EXPECT_TRUE(fs::exists(first.arguments[0].mid(1).toStdString()));
}

TEST_F(HandOffTest, HandwritingApplicationIsFoundByItsProgramPath) {
  // Unlike the other two siblings, this one needs no ini file: the registered program path decides
  // whether it is found. What gets started is runhostpnw.exe in that program's folder, not the
  // registered program itself.
  FolderSelection selection(document, entries({"scan.bmp"}));
  LaunchApplication({"Penwise", QString::fromStdString(apps.path() + "/pw/missing"), kHandwritingApplicationCode},
                    selection, svc());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Penwise を発見できませんでした。"});
  const std::string program = makeStandIn(apps.path() + "/pw/pw_hand");
  makeStandIn(apps.path() + "/pw/runhostpnw.exe");
  boxes.clear();
  LaunchApplication({"Penwise", QString::fromStdString(program), kHandwritingApplicationCode}, selection, svc());
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts()[0].program, QString::fromStdString(apps.path() + "/pw/runhostpnw.exe"));
  EXPECT_EQ(starts.starts()[0].workingFolder, QString::fromStdString(apps.path() + "/pw"));
  EXPECT_TRUE(starts.starts()[0].arguments[0].endsWith(QStringLiteral("/PNWFile.nam")));
}

// ---- the road's questions and errors through a delegate -------------------------------------

TEST_F(HandOffTest, ADelegateTakesTheRoadsErrorsWithTheirCaptionsAndNoBoxIsShown) {
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("MailCommand")), QString::fromStdString(apps.path() + "/none"));
  FolderSelection documents(document, entries({"a.doc"}));
  FolderSelection picture(document, entries({"scan.bmp"}));
  struct Case {
    AppRegistration application;
    FolderSelection* selection;
    std::string text;
    std::string caption;
  };
  // Each case ends at a different check. Cardello is given the picture because a.doc would already
  // be stopped by the message about missing images, before the search for the application. The
  // mail case relies on the MailCommand set above, which points at nothing.
  const Case cases[] = {
      {{"gone", QString::fromStdString(apps.path() + "/gone"), 0}, &documents,
       "登録されたアプリケーションを発見できません。\n処理を中断します。", "アプリケーションの起動"},
      {{"未対応", {}, -10}, &documents, "未対応", platform::kDefaultCaption},
      {{"OCR", {}, -4}, &documents, "画像がありません。", "OCR"},
      {{"メール", {}, -3}, &documents, "メール送信コマンド「" + apps.path() + "/none」が見つかりません。", "メールの送信"},
      {{"Cardello", {}, kCardApplicationCode}, &picture, "Cardello を発見できませんでした。", platform::kDefaultCaption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new delegate for each case, so the comparison proves that exactly one error was reported
    // and no question was asked.
    LaunchSayings sayings;
    LaunchServices services = svc();
    services.delegate = &sayings;
    LaunchApplication(c.application, *c.selection, services);
    const std::vector<LaunchSayings::Said> expected = {{false, c.text, c.caption}};
    EXPECT_EQ(sayings.said, expected);
  }
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(starts.starts().empty());
}

TEST_F(HandOffTest, AHandOffOverItsLimitAsksTheDelegateAfterTellingOfMissingFiles) {
  // 60 images less the two removed files leave 58, still over the limit of 50 for version 5.0. The
  // question is therefore asked, and it comes after both files have been named.
  const std::vector<int> images = manyImages(60);
  installLumora("5.0");
  fs::remove(path("m1.bmp"));
  fs::remove(path("m3.bmp"));
  const std::string question = "一度には 50画像までしか渡せません。\n50画像だけ実行しますか？";
  const std::vector<LaunchSayings::Said> expected = {
      {false, "ファイルが見つかりません。\n" + path("m1.bmp"), "アプリケーションの起動"},
      {false, "ファイルが見つかりません。\n" + path("m3.bmp"), "アプリケーションの起動"},
      {true, question, "アプリケーションの起動", platform::Buttons::OkCancel, platform::Icon::Question},
  };
  // Refused: nothing goes and nothing is stamped.
  LaunchSayings refusing;
  LaunchServices services = svc();
  services.delegate = &refusing;
  FolderSelection selection(document, images);
  // refusing has no scripted answers, so Ask returns Cancel and the launch ends there.
  LaunchApplication({"Lumora", {}, kOcrApplicationCode}, selection, services);
  EXPECT_EQ(refusing.said, expected);
  EXPECT_TRUE(starts.starts().empty());
  const auto stamped = [&] {
    int n = 0;
    for (int index : images) n += accessed(document.EntryList().GetAt(index)->number) == platform::todayYmd();
    return n;
  };
  EXPECT_EQ(stamped(), 0);
  // Agreed: the first fifty that exist go.
  LaunchSayings agreeing;
  // With Ok the messages are the same as in the refused run, so one expected list serves both. The
  // 50 stamped images match the 50 lines of the list file.
  agreeing.answers = {platform::Answer::Ok};
  services.delegate = &agreeing;
  LaunchApplication({"Lumora", {}, kOcrApplicationCode}, selection, services);
  EXPECT_EQ(agreeing.said, expected);
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(listLines().size(), 50u);
  EXPECT_EQ(stamped(), 50);
  EXPECT_TRUE(boxes.texts().empty());
}

// ---- the list pane ---------------------------------------------------------------------------

TEST_F(LaunchTest, ListOpensRowsAndOffersTheApplications) {
  CListPane* list = view->GetListPane();
  std::vector<int> opened;
  list->openEntry = [&](int entryIndex) { opened.push_back(entryIndex); };
  list->applicationNames = [] { return QStringList{QStringLiteral("表示"), QStringLiteral("メール")}; };
  std::vector<int> commands;
  list->runCommand = [&](int id) { commands.push_back(id); };
  // The rows are built by hand from the entry list, since this test shows the list pane directly.
  // Rows and entries are numbered separately, and RowOfEntry translates from one to the other.
  list->DeleteAllRows();
  for (int i = 0; i < document.EntryList().GetCount(); ++i) list->UpdateEntry(i, nullptr, nullptr);
  list->show();
  list->resize(600, 400);
  // Row rectangles and the viewport height are used as mouse positions below, so the list has to
  // be on screen at its final size first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
  const int row = list->RowOfEntry(entryOf("a.doc"));
  const QRect rect = list->visualItemRect(list->topLevelItem(row));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, rect.center());  // a double click ends with the button up
  // Three pixels above the lower edge lies below the last row, as a few entries do not fill a list
  // 400 pixels high. The double click there must open nothing, which the single value in opened
  // confirms.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));  // empty area
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));  // a double click ends with the button up
  EXPECT_EQ(opened, std::vector<int>{entryOf("a.doc")});
  list->SelectOnlyRow(entryOf("b.doc"));
  list->setCurrentItem(list->topLevelItem(list->RowOfEntry(entryOf("b.doc"))));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(opened.back(), entryOf("b.doc"));
  // Built without a parent, so the unique_ptr is what deletes the menu.
  std::unique_ptr<QMenu> menu(list->BuildContextMenu(row, nullptr));
  auto* launch = menu->findChild<QMenu*>(QStringLiteral("applicationMenu"));
  ASSERT_NE(launch, nullptr);
  ASSERT_EQ(launch->actions().size(), 2);
  EXPECT_EQ(launch->actions()[1]->text(), QStringLiteral("メール"));
  launch->actions()[1]->trigger();
  // An entry's command is kFirstApplicationMenuEntry plus its position: the second name in
  // applicationNames gives + 1.
  EXPECT_EQ(commands, std::vector<int>{cmd::kFirstApplicationMenuEntry + 1});
}

TEST_F(LaunchTest, RowsDraggedOntoAFolderOrAnApplicationButton) {
  CListPane* list = view->GetListPane();
  list->DeleteAllRows();
  for (int i = 0; i < document.EntryList().GetCount(); ++i) list->UpdateEntry(i, nullptr, nullptr);
  list->show();
  list->resize(600, 400);
  auto* drag = list->findChild<ListRowDrag*>();
  ASSERT_NE(drag, nullptr);
  ListRowDrag::Target target;
  // Reads target by reference at each call, so dragTo can decide beforehand where the pointer is
  // taken to be, with no real tree or button under it.
  drag->findTarget = [&](QPoint) { return target; };
  std::vector<std::pair<std::string, bool>> folders;
  std::vector<int> buttons;
  QObject::connect(drag, &ListRowDrag::folderDropRequested, [&](const std::string& f, bool copy) { folders.push_back({f, copy}); });
  QObject::connect(drag, &ListRowDrag::applicationDropRequested, [&](int b) { buttons.push_back(b); });
  // Two selected rows stay selected when the drag starts on one of them.
  list->SelectOnlyRow(entryOf("a.doc"));
  list->topLevelItem(list->RowOfEntry(entryOf("b.doc")))->setSelected(true);
  const QPoint start = list->visualItemRect(list->topLevelItem(list->RowOfEntry(entryOf("a.doc")))).center();
  // One whole drag: press on the row of a.doc, move 40 pixels, which is past Qt's usual start
  // distance, and release. The move is built by hand so that it carries the held left button and
  // the modifiers. The press comes without modifiers, since Control there could change the
  // selection instead.
  const auto dragTo = [&](ListRowDrag::Target t, Qt::KeyboardModifiers modifiers) {
    target = t;
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 40)), list->viewport()->mapToGlobal(QPointF(start + QPoint(0, 40))),
                     Qt::NoButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, modifiers, start + QPoint(0, 40));
  };
  // With Control held the drop asks for a copy (true); the same drop without it reports false.
  dragTo({ListRowDrag::Target::Tree, -1, root + "移動先"}, Qt::ControlModifier);
  EXPECT_EQ(list->SelectedCount(), 2);
  dragTo({ListRowDrag::Target::Tree, -1, root + "移動先"}, {});
  dragTo({ListRowDrag::Target::Application, 3, {}}, {});
  dragTo({}, {});  // released elsewhere: nothing
  EXPECT_EQ(folders, (std::vector<std::pair<std::string, bool>>{{root + "移動先", true}, {root + "移動先", false}}));
  EXPECT_EQ(buttons, std::vector<int>{3});
  EXPECT_EQ(list->SelectedCount(), 2);
}

TEST_F(LaunchTest, FilesDroppedOnTheListAreImported) {
  testsupport::TempDir outside;
  std::vector<std::string> names;
  for (const char* n : {"x.txt", "y.txt", "z.txt"}) {
    std::ofstream(outside.path() + "/" + n) << n;
    names.push_back(outside.path() + "/" + n);
  }
  fs::create_directories(outside.path() + "/sub");
  // The folder goes in second, between x.txt and y.txt. That y.txt and z.txt still arrive shows
  // that a refused folder is skipped and does not stop the rest.
  names.insert(names.begin() + 1, outside.path() + "/sub");
  auto* drop = view->GetListPane()->findChild<ListFileDrop*>();
  ASSERT_NE(drop, nullptr);
  drop->OnDropFiles({}, names);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"「 " + outside.path() + "/sub" + " 」をインポートしようとしました。\nフォルダはインポートできません。"});
  for (const char* n : {"x.txt", "y.txt", "z.txt"}) EXPECT_TRUE(fs::exists(path(n))) << n;
  EXPECT_GE(entryOf("x.txt"), 0);
}

// ---- through the frame ---------------------------------------------------------------------

TEST_F(LaunchTest, FrameButtonsMenuEntriesAndDropsLaunchOnTheActivePane) {
  showInFrame();
  const std::string program = makeStandIn(apps.path() + "/viewer");
  frame->SetRegisteredApplications({{"表示", QString::fromStdString(program), 2000}});
  // -1 stands for no tile and clears the selection, so a.doc alone is selected and is the only
  // argument each start may have.
  board->SelectOnly(-1);
  board->Tile(entryOf("a.doc"))->SetSelected(true);
  emit frame->applicationLaunchRequested(0);                // the bar's button
  frame->RunCommand(cmd::kFirstApplicationMenuEntry);        // the tile menu's entry
  // Tiles dropped on the button: the pointer rests on it and its hint shows,
  // until the drop starts the application and the idle text comes back.
  QToolBar* bar = frame->GetApplicationBar();
  // The toolbar button has to be reached through its action, which is found by the object name
  // made from its command id.
  QWidget* button = bar->widgetForAction(bar->findChild<QAction*>(IdObjectName("cmd", cmd::kFirstApplicationButton)));
  ASSERT_NE(button, nullptr);
  QEnterEvent enter(QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), button->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(button, &enter);
  EXPECT_EQ(frame->StatusPaneText(0), QStringLiteral("表示"));
  emit board->applicationDropRequested(0);
  EXPECT_EQ(frame->StatusPaneText(0), QString::fromUtf8(kDefaultPrompt));
  // Three roads lead to the same launch: the bar's button, the menu command and the drop. Each
  // must have made one start with a.doc.
  ASSERT_EQ(starts.starts().size(), 3u);
  for (const ProgramStart& s : starts.starts()) EXPECT_EQ(s.arguments, qlist({path("a.doc")}));
  // Ends the frame inside the test, while the document and the recorders of the fixture still
  // exist.
  frame.reset();
}

// ---- the search dialog's hits -----------------------------------------------------------

// Two folders A and B under root, each with one document "report<name>.doc",
// both found by a search for "report".
std::unique_ptr<CSearchDlg> searchTwoFolders(const std::string& root, CSearchDlg::Setup setup) {
  // The search database is made from the template infos.mdb in the program folder, so folder and
  // copy must be there before OpenSearchDatabase. Checks here are EXPECT because ASSERT cannot be
  // used in a function that returns a value; callers therefore check the number of hits again.
  QDir().mkpath(QString::fromStdString(platform::programFolder()));
  EXPECT_EQ(platform::copyFileReplacing(cataloguetest::templateDbFolder() + "/infos.mdb",
                                        platform::joinPath(platform::programFolder(), "infos.mdb")),
            0);
  for (const char* name : {"A", "B"}) {
    const std::string folder = root + "/" + name;
    cataloguetest::makeCatalogueFolder(folder);
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = std::string("report") + name, .ext = "doc"});
    std::ofstream(folder + "/report" + name + ".doc") << name;
  }
  setup.desktopRoot = root;
  setup.currentFolder = root;
  auto dlg = std::make_unique<CSearchDlg>(setup);
  EXPECT_TRUE(dlg->OpenSearchDatabase()) << dlg->database().LastError();
  // The order counts: the conditions are set after the reset, then loaded into the pages, and only
  // then does the search run.
  dlg->ResetConditions();
  dlg->Conditions().words = "report";
  dlg->Conditions().fullText = false;
  dlg->LoadPages();
  dlg->OnSearch();
  EXPECT_EQ(dlg->hits().GetCount(), 2);
  return dlg;
}

TEST(HitLaunch, HitsAreReadFromTheirOwnFoldersAndStampedThere) {
  FreshEnvironment env;
  testsupport::TempDir dir;
  platform::RecordingUserInteraction boxes;
  RecordedProgramStarts starts;
  const std::string root = dir.path() + "/desk";
  auto owned = searchTwoFolders(root, {});
  CSearchDlg& dlg = *owned;
  ASSERT_EQ(dlg.hits().GetCount(), 2);
  const std::string program = makeStandIn(dir.path() + "/bin/viewer");
  HitSelection selection(dlg.database(), dlg.hits(), {0, 1});
  // No folder is loaded into this document, so the file paths must come from the search database
  // and not from an open folder.
  CFD3Doc document;
  LaunchServices services;
  services.document = &document;
  LaunchApplication({"表示", QString::fromStdString(program), 2000}, selection, services);
  ASSERT_EQ(starts.starts().size(), 1u);
  QStringList got = starts.starts()[0].arguments;
  // Sorted because the order of the two hits is not part of what is tested.
  got.sort();
  EXPECT_EQ(got, qlist({root + "/A/reportA.doc", root + "/B/reportB.doc"}));
  for (int i = 0; i < 2; ++i) {
    ItemInfo item;
    // The hit's flags value is what the search database takes to tell which folder the hit belongs
    // to. Both folders use item number 1, so the number alone would not tell them apart. The date
    // has to be new in the folder's catalogue and in the hit held in memory.
    ASSERT_TRUE(dlg.database().GetFolderItemInfo(dlg.hits().GetAt(i)->flags, 1, item));
    EXPECT_EQ(item.LastAccessedDate, platform::todayYmd()) << item.Title;
    EXPECT_EQ(dlg.hits().GetAt(i)->lastAccessedDate, platform::todayYmd());
  }
}

// The hit board's application menu: a registered program gets the selected
// hit's file, and the built-in print code reaches the hit printing.
TEST(HitLaunch, TheHitBoardMenuStartsAnApplicationAndPrints) {
  FreshEnvironment env;
  testsupport::TempDir dir;
  platform::RecordingUserInteraction boxes;
  RecordedProgramStarts starts;
  const std::string root = dir.path() + "/desk";
  const std::string program = makeStandIn(dir.path() + "/bin/viewer");
  CSearchDlg::Setup setup;
  setup.applications = {{"表示", QString::fromStdString(program), 2000}, {"印刷", QString(), -1}};
  setup.print.printImages = true;  // the rows are registered as images
  auto dlg = searchTwoFolders(root, setup);
  ASSERT_EQ(dlg->hits().GetCount(), 2);
  int printAsked = 0;
  // Counts the request and returns false, so the print road is seen to be reached without anything
  // being printed.
  dlg->printSetup = [&](QPrinter&) { ++printAsked; return false; };
  ThumbnailPaneWnd* pane = dlg->hitPane();
  pane->SelectOnly(1);
  auto menu = pane->BuildTileMenu(1);
  ASSERT_TRUE(menu);
  auto* launch = menu->findChild<QMenu*>(QStringLiteral("applicationMenu"));
  ASSERT_NE(launch, nullptr);
  ASSERT_EQ(launch->actions().size(), 2);
  EXPECT_TRUE(launch->isEnabled());
  EXPECT_EQ(launch->actions()[0]->text(), QStringLiteral("表示"));
  // The command id is taken from the action's data and passed to the pane, as choosing the entry
  // in the menu would do.
  pane->OnTileCommand(launch->actions()[0]->data().toInt(), 1);
  ASSERT_EQ(starts.starts().size(), 1u);
  std::string folder;
  ASSERT_TRUE(dlg->database().GetFolderPath(dlg->hits().GetAt(1)->flags, folder));
  // Hit 1 may be from either folder, so the expected path is worked out from the hit itself: a
  // folder ending in "B" gives the name "B" and the file reportB.doc.
  const std::string name = platform::fileNameOf(platform::withoutTrailingSlash(folder));
  EXPECT_EQ(starts.starts()[0].arguments, qlist({root + "/" + name + "/report" + name + ".doc"}));
  EXPECT_EQ(printAsked, 0);
  pane->OnTileCommand(launch->actions()[1]->data().toInt(), 1);
  EXPECT_EQ(printAsked, 1);
  // Still one start: the print entry has no program and must not go down the road of the
  // registered ones.
  EXPECT_EQ(starts.starts().size(), 1u);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
}

}  // namespace
