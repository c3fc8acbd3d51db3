// The images of an OCR run gathered from a selection of the open folder and
// converted into the "ocrin" work folder, without a window or a recogniser.

#include "document/document_selection.h"
#include "document/image_engine.h"
#include "document/ocr_preparation.h"
#include "tests/document/document_work_fixture.h"
#include "tests/support/recording_job_delegate.h"

#include <QDir>

#include <fstream>

namespace {

using documentwork::DocumentWorkTest;
using documentwork::pageBits;

constexpr int kDotsPerMeterAt300Dpi = 11811;

QImage at(QImage page, int dotsPerMeter) {
  page.setDotsPerMeterX(dotsPerMeter);
  page.setDotsPerMeterY(dotsPerMeter);
  return page;
}

// Qt writes a resolution into every BMP; a file that states none has zeros
// in its info header's two pixels-per-metre fields.
void clearBmpResolution(const std::string& path) {
  std::fstream bmp(path, std::ios::in | std::ios::out | std::ios::binary);
  bmp.seekp(38);
  const char zeros[8] = {};
  bmp.write(zeros, sizeof zeros);
}

class OcrPreparation : public DocumentWorkTest {
 protected:
  // Single image items a.bmp, b.bmp, ... at 300 dpi and a stack "束" of two
  // image pages, with a plain document "memo.txt" among them.
  void fill(int singles) {
    {
      cataloguetest::CatalogueRows rows(folder);
      for (int i = 0; i < singles; ++i)
        rows.addItem({.itemNo = i + 1, .title = std::string(1, static_cast<char>('a' + i)), .date = 20200101});
      rows.addItem({.itemNo = 100, .title = "memo", .ext = "txt", .date = 20200101});
      rows.addStack(500, "束", 1);
      rows.addItem({.itemNo = 501, .title = "p1", .stackNo = 500, .pageNo = 1, .date = 20200101});
      rows.addItem({.itemNo = 502, .title = "p2", .stackNo = 500, .pageNo = 2, .date = 20200101});
    }
    for (int i = 0; i < singles; ++i)
      savePage(std::string(1, static_cast<char>('a' + i)) + ".bmp", at(documentwork::monoPage(600, 400), kDotsPerMeterAt300Dpi));
    for (const char* p : {"p1.bmp", "p2.bmp"}) savePage(p, at(documentwork::monoPage(600, 400), kDotsPerMeterAt300Dpi));
    std::ofstream(file("memo.txt")) << "text";
    load();
    ASSERT_TRUE(doc.OpenFolderDatabase(folder));
    ItemInfo memo = item(itemNo("memo", "txt"));
    memo.ImageLevel = 0;  // the rows are written as images
    ASSERT_EQ(doc.Database().SetItemInfo(memo, fieldmask::kItemImageLevel), 0);
  }
  // The numbers as the catalogue holds them after the load.
  int itemNo(const std::string& title, const std::string& ext) {
    int found = 0, number = 0;
    EXPECT_EQ(doc.Database().FindItem(title, ext, found, number), 0);
    return number;
  }
  int stackNo() {
    int found = 0, number = 0;
    EXPECT_EQ(doc.Database().FindStack("束", found, number), 0);
    return number;
  }
};

TEST_F(OcrPreparation, TheDocumentPreparesItsSelectionUnlessItIsOverTheLimit) {
  fill(3);
  std::vector<OcrPage> pages;
  const std::string ocrIn = platform::workFolder(platform::workfolder::kOcrIn);
  const std::vector<int> singles{entryOf(0, itemNo("a", "bmp")), entryOf(0, itemNo("b", "bmp")),
                                 entryOf(0, itemNo("c", "bmp"))};
  EXPECT_EQ(PrepareSelectionForOcr(doc, singles, pages, true, true, 2, true), 3);
  EXPECT_TRUE(QDir(QString::fromStdString(ocrIn)).isEmpty()) << "over the limit nothing is converted";
  std::ofstream(file("b.bmp")) << "broken";
  EXPECT_EQ(PrepareSelectionForOcr(doc, singles, pages, true, true, 2, false), 3);
  ASSERT_EQ(pages.size(), 2u) << "the broken image leaves the run";
  EXPECT_EQ(pages[0].prepared, ocrIn + "/a.bmp");
  EXPECT_EQ(pages[1].prepared, ocrIn + "/c.bmp");
  EXPECT_EQ(pages[1].resolution, 300);
  EXPECT_TRUE(std::filesystem::exists(pages[1].prepared));
  CFD3Doc empty;
  EXPECT_EQ(PrepareSelectionForOcr(empty, {}, pages, true, true, 50, true), 0);
  EXPECT_TRUE(boxes.shown().empty());
}

// A folder whose catalogue is gone under the open document is told through
// the document's delegate, and nothing is prepared.
TEST_F(OcrPreparation, AFolderThatCannotBeOpenedIsToldThroughTheDocumentsDelegate) {
  fill(1);
  doc.CloseFolderDatabase();
  std::filesystem::rename(folder, folder + "-gone");
  testsupport::RecordingJobDelegate said;
  doc.SetJobDelegate(&said);
  std::vector<OcrPage> pages;
  const int collected = PrepareSelectionForOcr(doc, {entryOf(0, 1)}, pages, true, true, 50, false);
  doc.SetJobDelegate(nullptr);
  EXPECT_EQ(collected, 0);
  EXPECT_TRUE(pages.empty());
  ASSERT_FALSE(said.said.empty());
  EXPECT_EQ(said.said.back(), "warning [ブリンデル] パスが不正です。(DSOPB:01)");
  EXPECT_TRUE(boxes.shown().empty());
}

// A stack gives its pages in page order, a plain document none; only the
// documents that gave an image are stamped as accessed.
TEST_F(OcrPreparation, CollectsImagePagesInOrderAndStampsOnlyTheirDocuments) {
  fill(1);
  FolderSelection selection(doc, {entryOf(1, stackNo()), entryOf(0, itemNo("memo", "txt")), entryOf(0, itemNo("a", "bmp"))});
  std::vector<OcrPage> pages;
  ASSERT_TRUE(CollectOcrPages(selection, pages));
  std::vector<std::string> sources;
  for (const OcrPage& page : pages) sources.push_back(platform::fileNameOf(page.source));
  EXPECT_EQ(sources, (std::vector<std::string>{"p1.bmp", "p2.bmp", "a.bmp"}));
  const int today = 20261224;
  EXPECT_EQ(item(itemNo("a", "bmp")).LastAccessedDate, today);
  EXPECT_EQ(item(itemNo("p2", "bmp")).LastAccessedDate, today);
  EXPECT_NE(item(itemNo("memo", "txt")).LastAccessedDate, today);
  StackInfo stack;
  ASSERT_EQ(doc.Database().GetStackInfo(stackNo(), stack), 0);
  EXPECT_EQ(stack.LastAccessedDate, today);

  // Past the limit collecting stops one page later, so that the caller sees
  // that the selection was larger.
  ASSERT_TRUE(CollectOcrPages(selection, pages, 1));
  EXPECT_EQ(pages.size(), 2u);
}

struct OcrConversionCase {
  const char* name;
  bool colour;
  int dotsPerMeter;  // 0: the BMP states no resolution
  bool keepGrey;
  bool keepColour;
  std::string preparedName;
  int resolution;
  int bits;  // of a prepared BMP; 0 for a JPEG
};

class OcrConversion : public DocumentWorkTest, public ::testing::WithParamInterface<OcrConversionCase> {};

TEST_P(OcrConversion, EachImageGoesInTheFormTheRecogniserReads) {
  const OcrConversionCase& c = GetParam();
  const QImage page = c.colour ? documentwork::colourPage(300, 200) : documentwork::monoPage(300, 200);
  savePage("a.bmp", at(page, c.dotsPerMeter));
  if (c.dotsPerMeter == 0) clearBmpResolution(file("a.bmp"));
  doc.CreateImageEngine(true);
  ASSERT_NE(doc.imageEngine(), nullptr);
  const std::string ocrIn = platform::withTrailingSlash(platform::joinPath(dir.path(), "ocrin"));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(ocrIn)));
  std::vector<OcrPage> pages(1);
  pages[0].source = file("a.bmp");
  PrepareImagesForOcr(*doc.imageEngine(), pages, ocrIn, c.keepGrey, c.keepColour, 250);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].prepared, ocrIn + c.preparedName);
  EXPECT_EQ(pages[0].resolution, c.resolution);
  if (c.bits != 0) {
    EXPECT_EQ(pageBits(pages[0].prepared), std::vector<int>{c.bits});
  }
  EXPECT_TRUE(std::filesystem::exists(pages[0].prepared));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OcrConversion,
    ::testing::Values(
        OcrConversionCase{"BlackAndWhiteStaysABmp", false, kDotsPerMeterAt300Dpi, true, true, "a.bmp", 300, 1},
        OcrConversionCase{"ColourGoesAsJpegWhenKept", true, kDotsPerMeterAt300Dpi, true, true, "a.JPG", 300, 0},
        OcrConversionCase{"ColourKeepsItsDepthWithoutColour", true, kDotsPerMeterAt300Dpi, true, false, "a.bmp", 300,
                       24},
        OcrConversionCase{"ColourBecomesBlackAndWhiteWithoutGrey", true, kDotsPerMeterAt300Dpi, false, true, "a.bmp",
                       300, 1},
        OcrConversionCase{"LowResolutionIsRaisedTo200", false, 2835, true, true, "a.bmp", 200, 1},
        OcrConversionCase{"HighResolutionIsLoweredTo400", false, 23622, true, true, "a.bmp", 400, 1},
        OcrConversionCase{"ABmpStatingNoneTakesTheSetting", false, 0, true, true, "a.bmp", 250, 1}),
    [](const ::testing::TestParamInfo<OcrConversionCase>& info) { return std::string(info.param.name); });

}  // namespace
