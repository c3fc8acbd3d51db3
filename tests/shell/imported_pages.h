#pragma once
// Pictures imported as the import command and a drop import them
// (ImportFileLoop with the frame's settings), read back as the user sees
// them: each stored page's file as the viewer loads it, and the page's
// thumbnail as the board draws it from the catalogue.

#include "catalogue/folder_database.h"
#include "dialogs/progress_dialogs.h"
#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/import_loop.h"
#include "document/kankyo_settings.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_ops.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace importedpages {

struct StoredPage {
  std::string file;   // the page's document file
  int bits = 0;       // its depth as examined
  int imageLevel = 0;
  QImage page;        // as the viewer loads it (RGB32); null when it does not load
  QImage thumbnail;   // as the board draws it from the catalogue; null without one
};

struct Imported {
  int registered = 0;
  std::vector<std::string> boxes;  // the texts told
  std::vector<StoredPage> pages;   // in page order
};

// The board draws the thumbnail the catalogue keeps (GIF data).
inline QImage boardThumbnail(FolderDatabase& db, int itemNo) {
  namespace img = platform::imaging;
  ThumbInfo thumb;
  int found = 0;
  if (db.GetThumbInfo(itemNo, thumb, found) != 0 || found == 0 || thumb.ThumbData.empty()) return {};
  img::PixPtr pix = img::decodeImage(thumb.ThumbData, 1, img::format::kGif, 1);
  return pix ? img::toQImage(pix.get()).convertToFormat(QImage::Format_RGB32) : QImage();
}

// Imports `source` into `folder` (made here with an empty catalogue).
inline Imported importPicture(const std::string& source, const std::string& folder,
                              const KankyoSettings& settings = {}) {
  Imported result;
  if (!platform::ensureProgramFolder()) return result;
  platform::RecordingUserInteraction boxes;
  cataloguetest::makeCatalogueFolder(folder);
  CFD3Doc doc;
  doc.SetImportSettings(ImportSettingsOf(settings));
  {
    QWidget window;
    result.registered = ImportFileLoop(doc, folder, {{source, std::nullopt}}, ImportDisplayOn(&window));
  }
  result.boxes = boxes.texts();
  FolderDatabase& db = doc.Database();
  if (!db.IsOpen() && !doc.OpenFolderDatabase(folder)) return result;
  std::vector<ItemInfo> items;
  if (db.GetFirstItem() == 0) {
    for (;;) {
      ItemInfo item;
      int end = 0;
      if (db.GetSingleItemNextInfo(item, end) != 0 || end) break;
      items.push_back(item);
    }
    db.PostSingleItem();
  }
  // Pages are registered in their order.
  std::sort(items.begin(), items.end(), [](const ItemInfo& a, const ItemInfo& b) { return a.ItemNo < b.ItemNo; });
  for (const ItemInfo& item : items) {
    StoredPage page;
    page.file = folder + "/" + FileNameOf(item);
    page.imageLevel = item.ImageLevel;
    ImageEngine engine;
    if (engine.GetFileInfo(page.file, 1, 0) == 0) page.bits = engine.GetBitsPerPixel();
    if (engine.LoadFile(page.file, 0, 1, 1) == 0)
      page.page = engine.heldImage().convertToFormat(QImage::Format_RGB32);
    page.thumbnail = boardThumbnail(db, item.ItemNo);
    result.pages.push_back(page);
  }
  doc.CloseFolderDatabase();
  return result;
}

// Luminance (ITU-R BT.601) of a colour, 0-255.
inline int luminanceOf(QRgb c) { return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000; }

// The pixels of `shown` whose black or white is not the light or dark of
// the source's pixel there (dark below half is black); `first` receives a
// note on the first of them.
inline int pixelsAgainstLuminance(const QImage& source, const QImage& shown, std::string* first = nullptr) {
  if (source.size() != shown.size()) return source.width() * source.height() + 1;
  int wrong = 0;
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) {
      const QRgb expected = luminanceOf(source.pixel(x, y)) < 128 ? 0x000000u : 0xFFFFFFu;
      const QRgb got = shown.pixel(x, y) & 0xFFFFFFu;
      if (got == expected) continue;
      if (wrong++ == 0 && first)
        *first = "at " + std::to_string(x) + "," + std::to_string(y) + " luminance " +
                 std::to_string(luminanceOf(source.pixel(x, y))) + " shows " + QColor(got).name().toStdString();
    }
  return wrong;
}

}  // namespace importedpages
