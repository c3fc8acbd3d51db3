#pragma once
// CLead: the imaging control, a window that shows what its image engine
// holds. Every image operation is the engine's (document/image_engine.h,
// which lists them and the conventions: short result codes, 0x00BBGGRR
// colours, the depths of a save); the control keeps the operations the
// program uses, each handed to its engine, so that a window's callers read
// as before. Code without a window holds an ImageEngine of its own.
//
// The window's own part: Create makes it a hidden child window; paintEvent
// draws the engine's image from its source rectangle into its display
// rectangle on the back colour; the engine's change notification repaints,
// unless SetAutoRepaint has turned repainting off. (The image view hides
// its control and draws the page itself.)

#include "document/image_engine.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <string>

class QPainter;

class CLead : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kClassId = "{00120000-B1BA-11CE-ABC6-F5B2E79D9E3F}";

  // Invokable, so that the control can be created from its class record.
  Q_INVOKABLE explicit CLead(QWidget* parent = nullptr);
  ~CLead() override;

  ImageEngine& engine() { return engine_; }
  const ImageEngine& engine() const { return engine_; }

  // Makes the control a child window of `parent` (which then owns it, unless
  // the caller destroys the control first). Non-zero on success.
  virtual bool Create(const std::string& windowName, unsigned style, const QRect& rect, QWidget* parent,
                      int childId);

  // properties of the window
  void SetBackColor(std::int32_t colour);
  void SetAutoRepaint(bool repaint);

  // properties of the engine
  std::int32_t GetImageHandle() { return engine_.GetImageHandle(); }
  void SetImageHandle(std::int32_t handle) { engine_.SetImageHandle(handle); }
  short GetGreyScaling() const { return engine_.GetGreyScaling(); }
  void SetGreyScaling(short value) { engine_.SetGreyScaling(value); }
  float GetImageWidth() const { return engine_.GetImageWidth(); }
  float GetImageHeight() const { return engine_.GetImageHeight(); }
  short GetImageBitsPerPixel() const { return engine_.GetImageBitsPerPixel(); }
  float GetDisplayWidth() const { return engine_.GetDisplayWidth(); }
  float GetDisplayHeight() const { return engine_.GetDisplayHeight(); }
  short GetXResolution() const { return engine_.GetXResolution(); }
  void SetXResolution(short dpi) { engine_.SetXResolution(dpi); }
  short GetYResolution() const { return engine_.GetYResolution(); }
  void SetYResolution(short dpi) { engine_.SetYResolution(dpi); }
  std::int32_t GetInfoPageCount() const { return engine_.GetInfoPageCount(); }
  float GetInfoWidth() const { return engine_.GetInfoWidth(); }
  float GetInfoHeight() const { return engine_.GetInfoHeight(); }
  short GetBitsPerPixel() const { return engine_.GetBitsPerPixel(); }
  short GetInfoFormat() const { return engine_.GetInfoFormat(); }
  short GetImageIsGrey() const { return engine_.GetImageIsGrey(); }
  void SetPaletteEntry(short index, std::int32_t colour) { engine_.SetPaletteEntry(index, colour); }

  // methods of the engine
  short Despeckle() { return engine_.Despeckle(); }
  short ConvertToGrey(short bits) { return engine_.ConvertToGrey(bits); }
  short Invert() { return engine_.Invert(); }
  short SaveFile(const std::string& path, short format, short bits, short quality, short multiPage) {
    return engine_.SaveFile(path, format, bits, quality, multiPage);
  }
  short Rotate(std::int32_t hundredths, short flags, std::int32_t fillColour) {
    return engine_.Rotate(hundredths, flags, fillColour);
  }
  short Deskew() { return engine_.Deskew(); }
  short CreateBlank(float width, float height, short bits) { return engine_.CreateBlank(width, height, bits); }
  short PrintImage(QPainter* painter, float left, float top, float width, float height) {
    return engine_.PrintImage(painter, left, top, width, height);
  }
  QPainter* BeginDraw() { return engine_.BeginDraw(); }
  short EndDraw() { return engine_.EndDraw(); }
  short ConvertToBits(short bits, std::int32_t colour) { return engine_.ConvertToBits(bits, colour); }
  short ResizeImage(float width, float height, short flags) { return engine_.ResizeImage(width, height, flags); }
  short LoadFile(const std::string& path, short bits, std::int32_t page, std::int32_t pageCount) {
    return engine_.LoadFile(path, bits, page, pageCount);
  }
  std::int32_t GetDibHandle() { return engine_.GetDibHandle(); }
  short ReduceColors(short bits, short paletteMode, short ditherMode, short colours) {
    return engine_.ReduceColors(bits, paletteMode, ditherMode, colours);
  }
  short SetSourceRect(float left, float top, float width, float height) {
    return engine_.SetSourceRect(left, top, width, height);
  }
  short SetDisplayRect(float left, float top, float width, float height) {
    return engine_.SetDisplayRect(left, top, width, height);
  }
  short GetFileInfo(const std::string& path, std::int32_t page, std::int32_t flags) {
    return engine_.GetFileInfo(path, page, flags);
  }
  short LoadMemory(std::int32_t handle, short bits, std::int32_t page, std::int32_t pageCount, std::int32_t size) {
    return engine_.LoadMemory(handle, bits, page, pageCount, size);
  }
  short RotateDegrees(short degrees) { return engine_.RotateDegrees(degrees); }
  QImage heldImage() const { return engine_.heldImage(); }
  bool holdsImage() const { return engine_.holdsImage(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageEngine engine_;
  QColor back_ = Qt::white;
  bool repaint_ = true;
};
