/*
 * Fills one tile's FileIcon from the first source that applies: a stored thumbnail, a page
 * rendered from the file, or the icon of the file's type. MakeTilePicture decides; decoding and
 * rendering both signal failure with a null QImage, which it turns into the broken-picture icon.
 * Rendering borrows the caller's image engine and empties it again once a loaded page has been
 * copied out.
 */
#include "browser/thumbnail_picture.h"

#include "browser/file_icon.h"
#include "catalogue/catalogue_records.h"
#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "platform/imaging/image.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_ops.h"

#include <QFileInfo>

#include <cstring>

namespace {


QImage decodeThumbnail(const ThumbInfo& thumbnail) {
  if (thumbnail.ThumbData.empty()) return {};
  namespace img = platform::imaging;
  const DbBytes& bytes = thumbnail.ThumbData;
  // The document stores its thumbnails as GIF: those are decoded at once,
  // anything else is examined first.
  int format = img::format::kGif;
  // The size is tested first so that memcmp cannot read past a shorter buffer.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "GIF8", 4) != 0) {
    img::FileInfo info;
    if (img::examineImage(bytes, 1, info) != img::kOk) return {};
    format = info.format;
  }
  img::PixPtr pix = img::decodeImage(bytes, 1, format, 1);
  return pix ? platform::imaging::toQImage(pix.get()) : QImage();
}

}  // namespace

bool StoredThumbnailUsable(const ThumbInfo& thumbnail, const std::string& path) {
  // Both sides must be short for a refusal: with the limit of 77, 60 x 100 passes and 60 x 60 does
  // not.
  if (thumbnail.ThumbSizeX < kThumbnailMinCell && thumbnail.ThumbSizeY < kThumbnailMinCell) return false;
  const QFileInfo file(QString::fromStdString(path));
  // Without a file or a valid date there is nothing to compare, so the thumbnail stands; equal
  // times also count as current.
  return !file.exists() || !thumbnail.ThumbDateTime.isValid() || file.lastModified() <= thumbnail.ThumbDateTime;
}

QImage RenderThumbnailFromFile(ImageEngine& ctrl, const std::string& path, int bmpResolution) {
  if (ctrl.LoadFile(path, 0, 1, 1) != 0) return {};
  // The resolution feeds the cell computation below, so it has to be replaced before that.
  if (ctrl.GetInfoFormat() == platform::imaging::format::kBmp && ctrl.GetXResolution() == platform::imaging::kDefaultDpi &&
      GetBmpResolution(path) == 0) {
    ctrl.SetXResolution(static_cast<short>(bmpResolution));
    ctrl.SetYResolution(static_cast<short>(bmpResolution));
  }
  int cellWidth = 0;
  int cellHeight = 0;
  ComputeThumbnailCell(static_cast<int>(ctrl.GetImageWidth()), static_cast<int>(ctrl.GetImageHeight()), cellWidth,
                       cellHeight, ctrl.GetXResolution(), ctrl.GetYResolution());
  // As the stored thumbnails are made: a 1-bit page through grey.
  ReduceToThumbnailCell(ctrl, cellWidth, cellHeight);
  // The copy is taken first because the next line makes the control give up its image.
  QImage image = ctrl.heldImage().copy();
  ctrl.SetImageHandle(0);
  return image;
}

void MakeTilePicture(const PictureRequest& request, ImageEngine* ctrl, FileIcon& picture) {
  picture.Free();
  const ThumbInfo* stored = request.thumbnail;
  if (stored && request.folderBoard && request.imageItem && !StoredThumbnailUsable(*stored, request.path))
    stored = nullptr;
  if (stored) {
    const QImage image = decodeThumbnail(*stored);
    // A thumbnail that does not decode ends here with the stock icon; the file is not tried
    // instead.
    if (image.isNull())
      picture.LoadDefaultIcon(FileIcon::kBrokenPictureIcon);
    else
      picture.LoadFromImage(image, request.annotations, {});
    return;
  }
  if (request.imageItem && request.folderBoard) {
    if (!QFileInfo::exists(QString::fromStdString(request.path))) return;
    const QImage image = ctrl ? RenderThumbnailFromFile(*ctrl, request.path, request.bmpResolution) : QImage();
    if (image.isNull())
      picture.LoadDefaultIcon(FileIcon::kBrokenPictureIcon);
    else
      picture.LoadFromImage(image, request.annotations, {});
    return;
  }
  picture.LoadForFile(request.path);
}
