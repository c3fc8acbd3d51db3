// DocumentConversion run alone on a real folder: what each choice does to
// the document's file, its attached text, its catalogue row and its
// thumbnail, and what it leaves alone when it is refused.

#include "catalogue/sqlite_database.h"
#include "document/document_conversion.h"

#include "document/image_engine.h"
#include "tests/document/document_work_fixture.h"
#include "tests/support/recording_job_delegate.h"

namespace {

using cataloguetest::CatalogueRows;
using documentwork::pageBits;

// Where a conversion ends.
enum class Stop { None, Examine, Check, Write };

// One conversion with the state it starts from and everything expected afterwards. The rows are
// filled by position, so the order of the members matters and a new one belongs at the end with a
// default.
struct ConversionCase {
  const char* name;
  int itemNo;                 // 1 "page.bmp" (1 bit, text "page.bmp.TXT"); 2 "fax.tif" (two 1-bit pages)
  // The first number is the format and the second the depth in bits, where 0 keeps the depth of
  // the source.
  ConversionOptions options;  // as the dialog gives them
  Stop stop;
  std::string message;        // the one warning told ("%f": the folder; "*": the
                              // catalogue's own report); empty: none
  std::vector<std::string> files;  // the folder's document files afterwards
  // Left empty when no readable page can be expected, as for the damaged file; the depths are then
  // not checked.
  std::string converted;      // the file whose pages are checked
  std::vector<int> bits;      // its pages' depths
  // Before the conversion: a file put into the folder, or the document's
  // file damaged, or a catalogue row of another item named page.tif.
  std::string placed = "";
  bool damaged = false;
  bool rowTaken = false;
  bool rowRefused = false;    // the catalogue refuses a change of extension
};

std::ostream& operator<<(std::ostream& out, const ConversionCase& c) { return out << c.name; }

// The shared document fixture already is a test class, so the parameter comes in through
// WithParamInterface instead of TestWithParam.
class Conversion : public documentwork::DocumentWorkTest, public ::testing::WithParamInterface<ConversionCase> {
 protected:
  void SetUp() override {
    DocumentWorkTest::SetUp();
    {
      CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "page", .ext = "bmp"});
      rows.addItem({.itemNo = 2, .title = "fax", .ext = "tif"});
      // Ties "page.bmp.TXT" to item 1 as its attached text, so a change of format has to rename it
      // as well.
      rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 1");
      if (GetParam().rowRefused) {
        // The trigger aborts updates of ItemExt alone. Examine() and Check() still pass, and the
        // refusal comes during Write(), when the files have to be put back.
        rows.db().execute(
            "CREATE TRIGGER refuse BEFORE UPDATE OF ItemExt ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END");
      }
      if (GetParam().rowTaken) {
        // This item has a row but no file, so the clash can be noticed only through the catalogue.
        rows.addItem({.itemNo = 3, .title = "page", .ext = "tif"});
      }
    }
    savePage("page.bmp", documentwork::monoPage(120, 90));
    ASSERT_TRUE(testsupport::writeFile(file("page.bmp.TXT"), "本文"));
    {
      ImageEngine ctrl;
      // Builds the two-page file by saving the same picture as page 0 and then as page 1.
      for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(ctrl.LoadFile(file("page.bmp"), 0, 1, 1), 0);
        ASSERT_EQ(ctrl.SaveToFile(file("fax.tif"), 3, 0, 0, page), 0);
      }
    }
    if (!GetParam().placed.empty()) {
      ASSERT_TRUE(testsupport::writeFile(file(GetParam().placed), "someone else's"));
    }
    if (GetParam().damaged) {
      // Must come after fax.tif is made, because that file is built from the still readable
      // page.bmp.
      ASSERT_TRUE(testsupport::writeFile(file("page.bmp"), "not a picture"));
    }
    // Loads when files and rows are all in place. The delegate is attached last, so it hears
    // nothing but the conversion.
    load();
    boxes.clear();  // the load's own reports
    doc.SetJobDelegate(&said);
  }
  void TearDown() override {
    // The delegate is a member of this class and is destroyed before the base's document, so the
    // document has to let go of it first.
    doc.SetJobDelegate(nullptr);
    DocumentWorkTest::TearDown();
  }

  bool thumbnailStored(int itemNo) {
    ThumbInfo thumb;
    int found = 0;
    // The call returns 0 also when there is no thumbnail; the answer is in found.
    EXPECT_EQ(doc.Database().GetThumbInfo(itemNo, thumb, found), 0);
    return found != 0;
  }

  // The conversion tells the user through the document's delegate; only
  // the catalogue's reporter shows a box.
  testsupport::RecordingJobDelegate said;
};

TEST_P(Conversion, ChangesFileTextRowAndThumbnailTogetherOrNothing) {
  const ConversionCase& c = GetParam();
  const ItemInfo before = item(c.itemNo);
  // The old thumbnail is removed first. One found afterwards was made by the conversion, and none
  // after a refusal shows that the refusal made nothing.
  ASSERT_EQ(doc.Database().UnregisterThumb(c.itemNo), 0);
  const std::string bytesBefore = testsupport::readFile(file(FileNameOf(before)));

  DocumentConversion conversion(doc, forward);
  Stop stop = Stop::None;
  // The three steps run in this order, each only if the one before succeeded, and stop keeps the
  // first that refused.
  if (!conversion.Examine(entryOf(0, c.itemNo))) {
    stop = Stop::Examine;
  } else if (!conversion.Check(c.options)) {
    stop = Stop::Check;
  } else {
    if (!conversion.Write()) stop = Stop::Write;
  }

  EXPECT_EQ(stop, c.stop);
  // Compares the whole list of document files, so a leftover or a lost file fails the test even if
  // the converted one is right.
  EXPECT_EQ(documentFiles(), c.files) << "no temporary file stays behind, nothing else is made or lost";
  if (!c.converted.empty()) {
    EXPECT_EQ(pageBits(file(c.converted)), c.bits);
  }
  // The two channels exclude each other: a catalogue failure shows one box and the delegate stays
  // silent; any other refusal is one warning to the delegate and no box.
  if (c.message == "*") {
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_TRUE(said.said.empty());
  } else {
    EXPECT_TRUE(boxes.shown().empty());
    QString expected = QString::fromStdString(c.message);
    // The folder differs from run to run, so its path is put in here.
    expected.replace("%f", QString::fromStdString(folder));
    EXPECT_EQ(said.said, c.message.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{"warning [ブリンデル] " + expected.toStdString()});
  }
  // The window is brought forward once for the damaged file and for no other refusal.
  EXPECT_EQ(forward.broughtForward, c.stop == Stop::Examine && c.damaged ? 1 : 0);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(doc.Database()));

  const ItemInfo after = item(c.itemNo);
  const std::string name = FileNameOf(after);
  if (c.stop == Stop::None) {
    EXPECT_EQ(platform::fileNameOf(file(name)), c.converted) << "the row names the converted file";
    EXPECT_TRUE(thumbnailStored(c.itemNo)) << "made again from the converted file";
    // The list entry in memory has to follow the new file name, not just the row in the catalogue.
    EXPECT_EQ(doc.EntryList().GetAt(entryOf(0, c.itemNo))->title, name);
  } else {
    // After a refusal the row must equal the earlier one in full, not merely keep its name.
    EXPECT_EQ(after, before);
    EXPECT_FALSE(thumbnailStored(c.itemNo));
    if (!c.damaged) {
      EXPECT_EQ(testsupport::readFile(file(name)), bytesBefore);
    }
  }
}

// The folder as SetUp() leaves it, which also fits conversions that keep the file name. The
// expected lists are sorted with capitals first, so "PAGE.TIF" stands before "fax.tif".
const std::vector<std::string> kUntouched = {"fax.tif", "page.bmp", "page.bmp.TXT"};

// Name clashes ignore case: "PAGE.TIF" blocks "page.tif", and "page.tif.txt" blocks the text's new
// name "page.tif.TXT". The message names "page.tif" in both cases.
INSTANTIATE_TEST_SUITE_P(
    Choices, Conversion,
    ::testing::Values(
        ConversionCase{"ANewFormatRenamesFileTextAndRowDepthZeroKeepingOneBit", 1, {29, 0, 0}, Stop::None, "",
                       {"fax.tif", "page.tif", "page.tif.TXT"}, "page.tif", {1}},
        ConversionCase{"ANegativeDepthFromTheDialogIsDepthZero", 1, {3, -1, -1}, Stop::None, "",
                       {"fax.tif", "page.tif", "page.tif.TXT"}, "page.tif", {1}},
        ConversionCase{"TheSameFormatKeepsTheNameAtTheChosenDepth", 1, {6, 24, 0}, Stop::None, "", kUntouched,
                       "page.bmp", {24}},
        ConversionCase{"EveryPageOfAMultiPageFileIsConverted", 2, {29, 0, 0}, Stop::None, "", kUntouched, "fax.tif",
                       {1, 1}},
        ConversionCase{"AMultiPageFileRefusesAOnePageFormat", 2, {10, 0, 0}, Stop::Check,
                       "ファイル「%f/fax.tif」は複数の頁を持つため、この形式には変換できません。", kUntouched, "fax.tif",
                       {1, 1}},
        ConversionCase{"AFileOfTheNewNameInAnotherCaseRefuses", 1, {3, 0, 0}, Stop::Check,
                       "ファイル「page.tif」がすでに存在するため、変換できません。",
                       {"PAGE.TIF", "fax.tif", "page.bmp", "page.bmp.TXT"}, "page.bmp", {1}, "PAGE.TIF"},
        ConversionCase{"ATakenNameOfTheAttachedTextRefuses", 1, {3, 0, 0}, Stop::Check,
                       "ファイル「page.tif」がすでに存在するため、変換できません。",
                       {"fax.tif", "page.bmp", "page.bmp.TXT", "page.tif.txt"}, "page.bmp", {1}, "page.tif.txt"},
        ConversionCase{"ACatalogueItemOfTheNewNameRefuses", 1, {3, 0, 0}, Stop::Check,
                       "ファイル「page.tif」がすでに存在するため、変換できません。", kUntouched, "page.bmp", {1}, "",
                       false, true},
        ConversionCase{"ADamagedFileIsToldAtExaminationWithTheWindowForward", 1, {3, 0, 0}, Stop::Examine,
                       "エラーが発生しました。\nファイル「%f/page.bmp」は壊れています。", kUntouched, "", {}, "", true},
        ConversionCase{"ARefusedRowTakesTheNewFileAwayAndTheTextBack", 1, {29, 0, 0}, Stop::Write, "*", kUntouched,
                       "page.bmp", {1}, "", false, false, true}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(ExtensionOfAFormat, OtherSpellingsCount) {
  // Formats 3 and 29 both go with TIFF extensions and 10 with JPEG, in capitals or small letters.
  EXPECT_TRUE(ExtensionDenotesFormat("TIFF", 29));
  EXPECT_TRUE(ExtensionDenotesFormat("tif", 3));
  EXPECT_TRUE(ExtensionDenotesFormat("JPEG", 10));
  EXPECT_FALSE(ExtensionDenotesFormat("bmp", 3));
  EXPECT_FALSE(ExtensionDenotesFormat("tif", 10));
}

}  // namespace
