#pragma once
// The document's file work run alone: a document over a real temporary
// folder catalogue, no view and no dialog; questions answered and recorded
// by the message-box recorder, the window's part counted. The page helpers
// serve the commands' tests as well.

#include "catalogue/folder_database.h"
#include "document/fd3_doc.h"
#include "document/file_work_window.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <QColor>
#include <QImage>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace documentwork {

class CountingWindow : public FileWorkWindow {
 public:
  void BringForward() override { ++broughtForward; }
  int broughtForward = 0;
};

// Bits per sample of each page of a TIFF file, or the bits per pixel of a
// BMP file's header.
inline std::vector<int> pageBits(const std::string& path) {
  std::vector<int> bits;
  if (platform::extensionOf(platform::fileNameOf(path)) == "bmp") {
    const std::string bytes = testsupport::readFile(path);
    if (bytes.size() > 30) bits.push_back(static_cast<unsigned char>(bytes[28]));
    return bits;
  }
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return bits;
  do {
    uint16_t b = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &b);
    bits.push_back(b);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return bits;
}

inline QImage monoPage(int width, int height) {
  QImage page(width, height, QImage::Format_Mono);
  page.fill(1);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < width - 10; ++x) page.setPixel(x, y, 0);
  return page;
}

inline QImage colourPage(int width, int height) {
  QImage page(width, height, QImage::Format_RGB888);
  page.fill(QColor(200, 40, 40));
  return page;
}

class DocumentWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    folder = platform::joinPath(dir.path(), "書類");
    cataloguetest::makeCatalogueFolder(folder);
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
  }
  void TearDown() override {
    platform::setFixedNowForTests(std::nullopt);
    doc.CloseFolderDatabase();
  }
  std::string file(const std::string& name) const { return platform::joinPath(folder, name); }
  void savePage(const std::string& name, const QImage& page) {
    ASSERT_TRUE(page.save(QString::fromStdString(file(name)), "BMP")) << name;
  }
  void load() { doc.LoadFolder(folder + "/", 1); }
  int entryOf(int kind, int number) const { return doc.EntryList().Find(kind, number); }
  ItemInfo item(int itemNo) {
    ItemInfo info;
    EXPECT_EQ(doc.Database().GetItemInfo(itemNo, info), 0);
    return info;
  }
  // The folder's files other than the catalogue's, sorted.
  std::vector<std::string> documentFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("info", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempDir dir;
  std::string folder;
  CFD3Doc doc;
  CountingWindow forward;  // the work's window
  platform::RecordingUserInteraction boxes;
};

}  // namespace documentwork
