#pragma once
// ImageEngine: every image operation of the program, without a window. The
// imaging control (CLead) shows what an engine holds; the document, import,
// rescan, conversion and export work on an engine of their own.
//
//   held image      LoadFile, LoadMemory, CreateBlank, GetImageHandle /
//                   SetImageHandle (an image moves between engines by its
//                   handle), heldImage, holdsImage, GetImageWidth/Height,
//                   GetImageBitsPerPixel, GetImageIsGrey, GetDibHandle
//   examining       GetFileInfo, then GetInfoFormat, GetBitsPerPixel,
//                   GetInfoPageCount, GetInfoWidth/Height, GetInfoSignedSamples
//   resolution      GetXResolution / SetXResolution, GetYResolution / SetYResolution
//   saving          SaveFile; SaveToFile, SaveToMemory (the saves of the
//                   hosted controls: the palette format's colour reduction
//                   first, the TIFF Orientation repair after,
//                   tiff_orientation.h)
//   clean-up        Despeckle, Invert, Deskew, ConvertToBits, ConvertToGrey,
//                   ReduceColors (with SetPaletteEntry)
//   geometry        Rotate, RotateDegrees, ResizeImage
//   drawing         BeginDraw / EndDraw (a QPainter into the held image),
//                   PrintImage (the held image onto a QPainter)
//   display         SetSourceRect, SetDisplayRect and grey scaling, kept for
//                   the window that shows the engine
//
// Conventions kept from the imaging control: methods return a short, 0 for
// success and a platform::imaging::kError... code otherwise; colours are
// 0x00BBGGRR; an engine holds at most one image.
//
// The clean-up steps, as the callers use them:
//   Despeckle      removes isolated specks (dirt on the open paper) only
//   Invert         black and white swap (the scan corrections use it on 1-bit pages)
//   Deskew         straightens a page whose text lines are measurably skewed
//   ConvertToBits  (bits, colour): reduces to that many bits (the viewer's binarise: 1)
//
// Bits per pixel of a save (SaveFile, SaveToFile, SaveToMemory;
// the colour reduction before the palette format too):
//   n > 0  that depth; the held image is converted when it has another
//          (a format that cannot hold n writes its nearest depth)
//   0      the default of the export dialogs: the held image's depth where
//          the format holds it, else the format's nearest depth. For the
//          formats whose depths are grey levels or colour (JPEG kinds, CMP,
//          FlashPix, EPS; format::namesGreyDepthZero), depth 0 is the one
//          the dialogs name "グレースケール": 8 bits of grey.
//   -1     as loaded: the held image's depth for every format (its nearest
//          where the format cannot hold it)
// Loads take 0 as "the file's own depth". SaveToFile and SaveToMemory first
// reduce the held image itself to the palette format's depth (1 to 8 bits)
// when they write that format.
//
// Resolutions: GetXResolution/GetYResolution report the held image's, or
// after GetFileInfo the examined file's. The examined values never reach the
// held image: drawing, clean-up and saving use the image's own resolution.
//
// Change notification: the listener given to setChangeListener is called
// whenever what a window would show changes (the held image, the source or
// display rectangle), so that a window showing the engine repaints.

#include "platform/imaging/image.h"

#include <QImage>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QPainter;

class ImageEngine {
 public:
  ImageEngine();
  ~ImageEngine();
  ImageEngine(const ImageEngine&) = delete;
  ImageEngine& operator=(const ImageEngine&) = delete;

  // Called after every change of what a window would show; empty: none.
  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // The held image. Its handle is 0 when none is held; putting 0 discards it.
  std::int32_t GetImageHandle();
  void SetImageHandle(std::int32_t handle);
  float GetImageWidth() const;  // pixels; 0 without an image
  float GetImageHeight() const;
  short GetImageBitsPerPixel() const;  // 0 without an image
  short GetImageIsGrey() const;        // non-zero for an image of grey levels

  // The resolution in dpi: the held image's, or the examined file's after
  // GetFileInfo (see the top of this file). Setting gives the held image that
  // resolution, without changing it under another engine that shares it.
  short GetXResolution() const { return static_cast<short>(xRes_); }
  void SetXResolution(short dpi);
  short GetYResolution() const { return static_cast<short>(yRes_); }
  void SetYResolution(short dpi);

  // The file last examined (GetFileInfo) or loaded.
  std::int32_t GetInfoPageCount() const { return info_.pageCount; }
  float GetInfoWidth() const { return static_cast<float>(info_.width); }
  float GetInfoHeight() const { return static_cast<float>(info_.height); }
  short GetBitsPerPixel() const { return static_cast<short>(infoBits_); }
  short GetInfoFormat() const { return static_cast<short>(info_.format); }
  bool GetInfoSignedSamples() const { return info_.signedSamples; }

  // The size of the display rectangle (SetDisplayRect), in window pixels.
  float GetDisplayWidth() const { return static_cast<float>(dest_.width()); }
  float GetDisplayHeight() const { return static_cast<float>(dest_.height()); }

  // Grey scaling: the image view's smoothing of a reduced page, which it
  // draws itself; it sets it and reads it back.
  void SetGreyScaling(short value) { greyScaling_ = value; }
  short GetGreyScaling() const { return greyScaling_; }

  // The palette mode of ReduceColors that takes the palette set by
  // SetPaletteEntry.
  static constexpr short kPaletteModeUser = 16;
  // One entry of the palette that ReduceColors uses with kPaletteModeUser.
  void SetPaletteEntry(short index, std::int32_t colour);

  // methods
  short Despeckle();
  short ConvertToGrey(short bits);  // callers pass 8
  short Invert();
  short SaveFile(const std::string& path, short format, short bits, short quality, short multiPage);
  short Rotate(std::int32_t hundredths, short flags, std::int32_t fillColour);
  short Deskew();
  short CreateBlank(float width, float height, short bits);  // a blank image of that size and depth
  short PrintImage(QPainter* painter, float left, float top, float width, float height);
  // A painter drawing into the held image, until EndDraw puts the drawing in place.
  QPainter* BeginDraw();
  short EndDraw();
  short ConvertToBits(short bits, std::int32_t colour);
  short ResizeImage(float width, float height, short flags);  // flags choose the resampling
  short LoadFile(const std::string& path, short bits, std::int32_t page, std::int32_t pageCount);
  std::int32_t GetDibHandle();
  short ReduceColors(short bits, short paletteMode, short ditherMode, short colours);
  // The part of the image a window shows, and where in the window it is drawn.
  short SetSourceRect(float left, float top, float width, float height);
  short SetDisplayRect(float left, float top, float width, float height);
  QRectF sourceRect() const { return source_; }
  QRectF displayRect() const { return dest_; }
  short GetFileInfo(const std::string& path, std::int32_t page, std::int32_t flags);
  // Loads an image file held in a global-memory block (the catalogue's thumbnails).
  short LoadMemory(std::int32_t handle, short bits, std::int32_t page, std::int32_t pageCount, std::int32_t size);
  short RotateDegrees(short degrees);

  // The saves of every hosted control: SaveFile and SaveMemory, preceded by
  // the palette format's colour reduction and followed by the repair of the
  // Orientation tag of what they write as TIFF (codes 27-29), so that other
  // programs show the page the way it was scanned.
  short SaveToFile(const std::string& path, short format, short bits, short quality, short multiPage);
  short SaveToMemory(std::int32_t* handle, short format, short bits, short quality, std::int32_t* size);

  // The held image as a QImage (null when none), for windows and tests.
  QImage heldImage() const;
  bool holdsImage() const { return image_ != nullptr; }

 private:
  // SaveToMemory without the palette reduction and the repair.
  short SaveMemory(std::int32_t* handle, short format, short bits, short quality, std::int32_t* size);
  // The depth a save with `bits` writes in `format` (see the top of this
  // file): n > 0 stays, 0 is grey for the grey-or-colour formats, otherwise
  // the held image's depth.
  short ResolveSaveBits(short format, short bits) const;
  short loadBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, short bits, int page);
  short replaceImage(platform::imaging::PixPtr pix);
  void takeImage(std::shared_ptr<platform::imaging::Image> image);
  short encodeHeld(short format, short bits, short quality, std::span<const std::uint8_t> existing,
                   std::vector<std::uint8_t>& out);
  short reduceForPaletteFormat(short bits);
  Pix* heldPix() const;
  void notifyChanged() const;

  std::function<void()> changed_;
  std::shared_ptr<platform::imaging::Image> image_;
  platform::imaging::FileInfo info_;
  int infoBits_ = 0;
  int xRes_ = 0;
  int yRes_ = 0;
  std::array<std::uint32_t, 256> palette_{};  // 0x00RRGGBB
  QRectF source_;
  QRectF dest_;
  short greyScaling_ = 0;
  QImage drawTarget_;
  std::unique_ptr<QPainter> drawPainter_;
  mutable QImage displayCache_;  // the held image for drawing; emptied when the image changes
};
