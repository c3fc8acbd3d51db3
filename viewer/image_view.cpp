/*
 * Shows one page in a scroll area: the hidden imaging control loads and holds it, page_ is the
 * picture painted, and zoom_ with the scroll bars decides where it lands. LoadImage and Clear
 * reset the page state. A change of page, zoom or viewport size must reach updateScrollRanges,
 * which also realigns the annotation windows. Mouse handlers act by tool_: they scroll, zoom, or
 * stretch a band that becomes a region command or an annotation once converted to image
 * coordinates. OnCommand picks the tool or runs a command, while EditCommand serves an annotation
 * being edited before the page.
 */
#include "viewer/image_view.h"

#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "dialogs/imaging_control_startup.h"
#include "viewer/ann_box_wnd.h"
#include "viewer/annotation_tools.h"
#include "viewer/grey_reduction.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_dialogs.h"
#include "viewer/viewer_paths.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// Indexed by step minus one, since steps count from 1. The ascending order matters: FitStep
// searches downwards for the first fit, and SetZoom takes a lower step to mean a smaller picture.
constexpr std::array<int, ImageView::kStepCount> kPercent = {6,  9,  12, 16, 20,  25,  30,  40,  50,
                                                             65, 80, 100, 150, 200, 300, 400, 600, 800};
constexpr const char* kImageLoadCaption = "画像の読み込み";
constexpr short kGrayScalingOn = 2;
// A second load result that LoadImage reports as lack of memory.
constexpr short kErrorNoMemoryToo = 20003;

}  // namespace

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // paintEvent fills the whole viewport itself, so Qt need not clear it first.
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
  auto made = MakeImageCtrl();
  made->Create("", 0, QRect(0, 0, 32, 32), viewport(), kControlId);
  ctrl_ = made.release();  // the viewport owns it now
  // Runs before the grey setting below, so that the view's own choice is the last one made.
  ApplyImagingControlSettings(ctrl_);
  ctrl_->SetGreyScaling(kGrayScalingOn);
  ctrl_->hide();  // the view paints the page itself
}

// The annotation windows go while the view is whole: closing the window
// moves the focus, and an edit losing it would otherwise commit into a view
// that is half destroyed.
ImageView::~ImageView() { destroyAnnotationWindows(); }

// Steps outside the table are clamped: 0 gives 6 percent, and anything past the end gives 800.
int ImageView::ZoomPercent(int step) { return kPercent[static_cast<std::size_t>(std::clamp(step, 1, kStepCount) - 1)]; }

// Finds the largest step, no higher than kHundredPercentStep, at which the width fits, then drops
// one step if the height overflows and the scroll bar would cover part of the width. For a 2480 x
// 3508 page in 1000 x 800 with a 16-pixel bar, 40 percent gives a width of 992, but only 984
// remain beside the bar, so the answer is the 30 percent step.
int ImageView::FitStep(int imageWidth, int imageHeight, int clientWidth, int clientHeight, int scrollBarExtent) {
  int k = 1;
  // Step 1 is not tried because k already holds it: a page too wide for every step still gets the
  // smallest.
  for (int step = kHundredPercentStep; step >= 2; --step) {
    if (static_cast<long long>(imageWidth) * ZoomPercent(step) / 100 <= clientWidth) {
      k = step;
      break;
    }
  }
  if (static_cast<long long>(imageHeight) * ZoomPercent(k) / 100 <= clientHeight) return k;
  // A vertical scroll bar will take its share of the width.
  if (clientWidth - scrollBarExtent < static_cast<long long>(imageWidth) * ZoomPercent(k) / 100)
    return std::max(1, k - 1);
  return k;
}

// Measures the whole view rather than the viewport, so bars now showing do not affect the result;
// FitStep allows for the bar itself.
int ImageView::FitWidthStep() const {
  const QSize image = imageSize();
  return FitStep(image.width(), image.height(), width(), height(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// The same search with the axes exchanged: height is fitted, and a horizontal bar may take its
// share of it.
int ImageView::FitHeightStep() const {
  const QSize image = imageSize();
  return FitStep(image.height(), image.width(), height(), width(), style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

// Both sides fit at the smaller of the two steps, unless even step 1 is too large.
int ImageView::FitWholeStep() const { return std::min(FitWidthStep(), FitHeightStep()); }

// Both tests are needed: Clear leaves state_ at kEditable with a null page_.
bool ImageView::hasImage() const { return state_ != kNoImage && !page_.isNull(); }
QSize ImageView::imageSize() const { return page_.size(); }
int ImageView::xResolution() const { return ctrl_->GetXResolution(); }
int ImageView::yResolution() const { return ctrl_->GetYResolution(); }
short ImageView::grayScaling() const { return ctrl_->GetGreyScaling(); }

void ImageView::SetGrayScaling(short value) {
  ctrl_->SetGreyScaling(value);
  // No zoom step is 0, so displayImage finds its cached picture stale and builds it again.
  smoothedStep_ = 0;
  viewport()->update();
}

void ImageView::beep() {
  ++beeps_;
  QApplication::beep();
}

// ---- loading --------------------------------------------------------------

void ImageView::loadFailed(const char* message) {
  platform::messageBox(message, platform::Buttons::Ok, platform::Icon::Warning, kImageLoadCaption);
  // LoadImage tests this state after its checks and then empties the view.
  state_ = kNoImage;
}

// Drops everything of the previous page before looking at the new one, so a failed load leaves an
// empty view and never the old picture under a new item number. It does not call SaveDocument;
// changes worth keeping must be saved beforehand.
void ImageView::LoadImage(const std::string& folder, const ItemInfo& item) {
  deleteUndoFiles();
  // The windows must close before the list is cleared, because an edit that loses the focus can
  // commit into its annotation.
  destroyAnnotationWindows();
  annotations_.clear();
  loadedAnnotations_ = 0;
  itemNo_ = item.ItemNo;
  stackNo_ = item.StackNo;
  imageChanged_ = false;
  annotationChanged_ = false;
  dragging_ = false;
  ctrl_->SetImageHandle(0);
  page_ = QImage();
  smoothed_ = QImage();
  smoothedStep_ = 0;
  format_ = 0;
  bits_ = 0;
  // Editable is the starting assumption; the checks below lower it to kReadOnly or kNoImage.
  state_ = kEditable;
  path_.clear();
  // An item that is no image leaves an empty view without a message, and zoomChanged is not
  // emitted.
  if (!item.IsImage()) {
    state_ = kNoImage;
    updateScrollRanges();
    viewport()->update();
    return;
  }
  path_ = folder + "/" + FileNameOf(item);
  // Run on the spot as a lambda so that each failing check can return at once and still arrive at
  // the common test of state_ below.
  [&] {
    if (PagePathBytes(path_) > kMaxPagePathBytes)
      return loadFailed("画像ファイルのパスがが不正です。\n画像が読み込めません。");
    const QString file = QString::fromStdString(path_);
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) return loadFailed("画像ファイルが存在していません。");
    QFile probe(file);
    // A trial opening tells a file that exists but cannot be read from a damaged one, so the user
    // gets the fitting message.
    if (!probe.open(QIODevice::ReadOnly)) return loadFailed("画像ファイルがロックしています。画像が読み込めません。");
    probe.close();
    // The owner's write bit stands for the read-only attribute (root may
    // write anything, but a cleared bit is still the user's intent).
    if (!info.isWritable() || !info.permission(QFileDevice::WriteOwner)) {
      platform::messageBox("画像ファイルが書き込み禁止になっています。\n画像の編集は出来ません。", platform::Buttons::Ok,
                           platform::Icon::Warning, kImageLoadCaption);
      // Loading goes on: a write-protected page can still be viewed, annotated and read by OCR,
      // while the image commands refuse it.
      state_ = kReadOnly;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const short rc = ctrl_->LoadFile(path_, 0, 1, 1);
    QApplication::restoreOverrideCursor();
    if (rc == platform::imaging::kErrorNoMemory || rc == kErrorNoMemoryToo)
      return loadFailed("メモリ不足で画像が開けません。");
    if (rc != 0) return loadFailed("画像の読み込み中にエラーが発生しました。");
    page_ = ctrl_->heldImage();
    // Failure here does not fail the load. format_ then stays 0, which Binarise and GreyScale
    // refuse as an unsupported format.
    if (ctrl_->GetFileInfo(path_, 1, 0) == 0) {
      format_ = ctrl_->GetInfoFormat();
      bits_ = ctrl_->GetBitsPerPixel();
    }
    quality_ = 2;
  }();
  if (state_ == kNoImage) {
    page_ = QImage();
    ctrl_->SetImageHandle(0);
    updateScrollRanges();
    viewport()->update();
    return;
  }
  // A new page opens at the width fit, its top left corner in view.
  zoom_ = FitWidthStep();
  // Comes before updateScrollRanges, which puts the annotation windows in place for the new page
  // and zoom.
  LoadAnnotations();
  updateScrollRanges();
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  viewport()->update();
  emit zoomChanged(zoom_);
}

// Goes further than the reset in LoadImage: tool and zoom return to their defaults as well,
// whereas loading another page keeps the chosen tool.
void ImageView::Clear() {
  deleteUndoFiles();
  destroyAnnotationWindows();
  annotations_.clear();
  loadedAnnotations_ = 0;
  itemNo_ = 0;
  stackNo_ = 0;
  ctrl_->SetImageHandle(0);
  page_ = QImage();
  smoothed_ = QImage();
  smoothedStep_ = 0;
  path_.clear();
  state_ = kEditable;
  imageChanged_ = false;
  annotationChanged_ = false;
  tool_ = kToolDrag;
  previousTool_ = kToolDrag;
  zoom_ = kHundredPercentStep;
  dragging_ = false;
  updateScrollRanges();
  viewport()->update();
}

// ---- zoom and coordinates ------------------------------------------------

QSize ImageView::zoomedSize(int step) const {
  const int percent = ZoomPercent(step);
  // The product is formed in 64 bits so that a large page cannot overflow, and the result is cut
  // down: 2480 at 6 percent is 148.
  return QSize(static_cast<int>(static_cast<long long>(page_.width()) * percent / 100),
               static_cast<int>(static_cast<long long>(page_.height()) * percent / 100));
}

// Gives the zoomed-page coordinate at the viewport's top left corner. When the page is smaller
// than the viewport it is negative, which centres the page: 600 in a client width of 1000 gives
// -200, so painting starts at 200.
QPoint ImageView::ScrollPosition() const {
  const QSize zoomed = zoomedSize(zoom_);
  const QSize client = viewport()->size();
  const int x = zoomed.width() > client.width() ? horizontalScrollBar()->value() : -(client.width() - zoomed.width()) / 2;
  const int y =
      zoomed.height() > client.height() ? verticalScrollBar()->value() : -(client.height() - zoomed.height()) / 2;
  return {x, y};
}

// At 50 percent with a scroll of 100, client x 20 becomes (20 + 100) * 100 / 50 = 240. Nothing is
// clipped, so a point beside the page can give a coordinate outside it.
QPoint ImageView::ClientToImagePoint(QPoint client) const {
  const int percent = ZoomPercent(zoom_);
  const QPoint scroll = ScrollPosition();
  return {(client.x() + scroll.x()) * 100 / percent, (client.y() + scroll.y()) * 100 / percent};
}

// The far edges are scaled as exclusive ones and then brought back by a pixel, since QRect's right
// and bottom are inclusive. Image columns 0 to 9 at 200 percent become 0 to 19; scaling 9 directly
// would end at 18 and lose a column.
QRect ImageView::ImageToClientRect(const QRect& image) const {
  const int percent = ZoomPercent(zoom_);
  const QPoint scroll = ScrollPosition();
  const QPoint topLeft(image.left() * percent / 100 - scroll.x(), image.top() * percent / 100 - scroll.y());
  const QPoint bottomRight((image.right() + 1) * percent / 100 - scroll.x(),
                           (image.bottom() + 1) * percent / 100 - scroll.y());
  return QRect(topLeft, bottomRight - QPoint(1, 1));
}

// Must follow each change of page_, zoom_ or viewport size. Without an image the default QSize has
// sides of -1, which the max below turns into empty ranges.
void ImageView::updateScrollRanges() {
  const QSize zoomed = hasImage() ? zoomedSize(zoom_) : QSize();
  // Twice: a bar that appears takes room from the other direction.
  for (int pass = 0; pass < 2; ++pass) {
    // Read afresh in each pass, because setting a range can show or hide a bar and so resize the
    // viewport.
    const QSize client = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, zoomed.width() - client.width()));
    horizontalScrollBar()->setPageStep(client.width());
    verticalScrollBar()->setRange(0, std::max(0, zoomed.height() - client.height()));
    verticalScrollBar()->setPageStep(client.height());
  }
  // Needed even when neither bar moves: a new zoom or centring shifts the annotations without any
  // scrolling.
  syncAnnotationWindows();
}

// Zooms so that the image point under the given client point, or under the viewport's centre,
// stays where it is. Returns the step in force, which is the old one after a refusal.
int ImageView::SetZoom(int step, bool aboutPoint, int x, int y) {
  if (!hasImage()) return zoom_;
  step = std::clamp(step, 1, kStepCount);
  // Refuses steps that would make a side too small. An equal step is checked as well, because
  // callers pass zoom_ again after the page has changed size; the 100 percent step is exempt, so a
  // tiny page can still be shown at its own size.
  if (step <= zoom_ && step != kHundredPercentStep) {
    const QSize zoomed = zoomedSize(step);
    if (zoomed.width() <= kMinZoomedSide || zoomed.height() <= kMinZoomedSide) {
      beep();
      return zoom_;
    }
  }
  const QPoint client = aboutPoint ? QPoint(x, y) : QPoint(viewport()->width() / 2, viewport()->height() / 2);
  // Must be taken before zoom_ changes, as the conversion uses the current zoom and scroll
  // position.
  const QPoint image = ClientToImagePoint(client);
  zoom_ = step;
  updateScrollRanges();
  const int percent = ZoomPercent(zoom_);
  // From 100 to 200 percent about client x 300 with no scroll, image x 300 moves to 600, so the
  // bar goes to 300. The bar clamps the value, so near the page's edge the point may shift.
  horizontalScrollBar()->setValue(image.x() * percent / 100 - client.x());
  verticalScrollBar()->setValue(image.y() * percent / 100 - client.y());
  recentreStrayAnnotations();
  viewport()->update();
  emit zoomChanged(zoom_);
  return zoom_;
}

// An annotation left wholly outside the page (a trim, a smaller page) is
// brought to the page's centre with its size, so that it can be reached.
void ImageView::recentreStrayAnnotations() {
  const QRect page(QPoint(0, 0), imageSize());
  bool moved = false;
  for (Annotation& a : annotations_) {
    // One that still touches the page is left where it is, since the user can get hold of it.
    if (a.deleted || a.rect().intersects(page)) continue;
    QRect r = a.rect();
    r.moveCenter(page.center());
    a.setRect(r);
    moved = true;
  }
  if (!moved) return;
  // The move alters stored coordinates, so it counts as a change to the annotations.
  annotationChanged_ = true;
  syncAnnotationWindows();
  platform::messageBox("注釈が画像領域の外に出ました。\n中央に移動します。", platform::Buttons::Ok,
                       platform::Icon::Information, "注釈");
}

// ---- painting ---------------------------------------------------------------

const QImage& ImageView::displayImage() {
  // One scaled picture is cached, for one step. A new zoom is noticed here by its step; whoever
  // replaces page_ must clear smoothed_ or set smoothedStep_ to 0, or the old picture is painted.
  if (smoothedStep_ != zoom_ || smoothed_.isNull()) {
    const QSize zoomed = zoomedSize(zoom_);
    // The quick reduction needs a target no larger than the source. That holds because paintEvent
    // asks for this picture only below 100 percent.
    if (grayScaling() != 0 && page_.format() == QImage::Format_Mono) {
      smoothed_ = ReduceMonoToGrey(page_, zoomed);
    } else if (grayScaling() != 0) {
      smoothed_ = page_.scaled(zoomed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
      smoothed_ = page_.scaled(zoomed, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    smoothedStep_ = zoom_;
  }
  return smoothed_;
}

// The order is the stacking: background, page, annotations, band and last the frame.
void ImageView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
  if (!hasImage()) return;
  const QPoint scroll = ScrollPosition();
  // A negative scroll position becomes a positive offset here, so one expression serves both
  // centred and scrolled pages.
  const QRect dest(-scroll, zoomedSize(zoom_));
  const int percent = ZoomPercent(zoom_);
  if (percent == 100) {
    painter.drawImage(dest.topLeft(), page_);
  } else if (percent < 100) {
    painter.drawImage(dest.topLeft(), displayImage());
  } else {
    // Only the part in view is enlarged.
    const QRect visible = dest.intersected(viewport()->rect());
    // The source stays fractional so that the enlarged pixels keep their place while scrolling: at
    // 300 percent, 100 pixels into the page is source x 33.3, and rounding would make the picture
    // jump.
    const QRectF source((visible.x() - dest.x()) * 100.0 / percent, (visible.y() - dest.y()) * 100.0 / percent,
                        visible.width() * 100.0 / percent, visible.height() * 100.0 / percent);
    painter.drawImage(QRectF(visible), page_, source);
  }
  paintAnnotations(painter);
  if (banding_) {
    painter.save();
    // White combined by exclusive-or inverts what lies beneath, so the band shows on both paper
    // and ink.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // A pointer has a start and an end, so its band is a line and not a box.
    if (tool_ == anntool::kPointer)
      painter.drawLine(bandStart_, bandEnd_);
    else
      painter.drawRect(QRect(bandStart_, bandEnd_).normalized());
    painter.restore();
  }
  // A sunken frame one pixel outside the page.
  const QRect outer = dest.adjusted(-1, -1, 1, 1);
  const auto shade = [&painter](const QRect& r, QColor topLeft, QColor bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  };
  shade(outer, QColor(0x80, 0x80, 0x80), QColor(0xC0, 0xC0, 0xC0));
  // A second ring one pixel further out, with a black lower right edge, gives the frame its depth.
  shade(outer.adjusted(-1, -1, 1, 1), QColor(0x80, 0x80, 0x80), Qt::black);
}

void ImageView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The zoom step is kept; only the ranges, the centring and the annotation windows follow the new
  // size.
  updateScrollRanges();
}

// The distances are ignored because everything is placed anew from ScrollPosition.
void ImageView::scrollContentsBy(int, int) {
  syncAnnotationWindows();
  viewport()->update();
}

// ---- mouse -------------------------------------------------------------------

void ImageView::mousePressEvent(QMouseEvent* event) {
  // Emitted before the image test, so that clicking an empty view activates it too.
  emit activated();
  setFocus(Qt::MouseFocusReason);
  if (!hasImage()) return;
  const QPoint at = event->position().toPoint();
  DeselectAnnotations();
  if (event->button() == Qt::LeftButton) {
    // Dragging starts only above the whole-page fit; at or below it there is nothing to scroll.
    if (tool_ == kToolDrag && FitWholeStep() < zoom_) {
      dragging_ = true;
      dragStart_ = at;
      // The starting position is kept so that each move is computed from it and rounding or
      // clamping does not add up.
      dragScrollStart_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    } else if ((tool_ >= anntool::kTextBox && tool_ <= anntool::kLink) || IsRegionTool(tool_)) {
      // The range test above relies on the annotation tools' numbers lying together from kTextBox
      // to kLink.
      banding_ = true;
      bandStart_ = at;
      bandEnd_ = at;
      if (tool_ == anntool::kPointer) emit prompt(QStringLiteral("終点を指定してください。"));
    } else if (tool_ == kToolZoom) {
      if (zoom_ >= kStepCount)
        beep();
      else
        SetZoom(zoom_ + 1, true, at.x(), at.y());
    }
  } else if (event->button() == Qt::RightButton && tool_ == kToolZoom) {
    // With the zoom tool the right button zooms out; with the drag tool it opens the menu on
    // release instead.
    if (zoom_ <= 1)
      beep();
    else
      SetZoom(zoom_ - 1, true, at.x(), at.y());
  }
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
  if (banding_) {
    bandEnd_ = event->position().toPoint();
    viewport()->update();
    return;
  }
  if (!dragging_) return;
  // The bars hold the image so that it never uncovers the client area.
  const QPoint moved = event->position().toPoint() - dragStart_;
  // Subtracting makes the page follow the hand: from 300, a move of 40 to the right scrolls to
  // 260.
  horizontalScrollBar()->setValue(dragScrollStart_.x() - moved.x());
  verticalScrollBar()->setValue(dragScrollStart_.y() - moved.y());
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  if (event->button() == Qt::LeftButton && banding_) {
    // Cleared before any command runs, because a region command can open a dialog and repaints
    // behind it would still draw the band.
    banding_ = false;
    viewport()->update();
    const QPoint end = event->position().toPoint();
    // A band under two pixels in either direction is taken for a click, so a long but flat one is
    // turned down as well.
    const bool tooSmall = std::abs(end.x() - bandStart_.x()) < 2 || std::abs(end.y() - bandStart_.y()) < 2;
    if (IsRegionTool(tool_)) {
      if (tooSmall) return;
      const QRect client = QRect(bandStart_, end).normalized();
      const QPoint topLeft = ClientToImagePoint(client.topLeft());
      // The inverse of ImageToClientRect: the exclusive edge is converted, then one pixel comes
      // off. At 50 percent, client 0 to 9 covers image 0 to 19, where converting 9 alone would end
      // at 18.
      const QPoint bottomRight = ClientToImagePoint(client.bottomRight() + QPoint(1, 1)) - QPoint(1, 1);
      RegionToolCommand(tool_, QRect(topLeft, bottomRight));
      return;
    }
    // A pointer may be exactly level or upright, so it is refused only when both ends coincide.
    if (tool_ == anntool::kPointer && end == bandStart_) {
      emit prompt(QStringLiteral("始点を指定してください。"));
      return;
    }
    if (tool_ != anntool::kPointer && tooSmall) {
      emit prompt(QStringLiteral("領域を指定してください。"));
      return;
    }
    // The ends go in as drawn, not normalised, so that a pointer keeps its direction.
    if (const auto box = AnnotationFromBand(tool_, ClientToImagePoint(bandStart_), ClientToImagePoint(end))) {
      const int index = AddAnnotation(*box);
      emit prompt(QString());
      // After a text or link box the select tool follows and its text is edited in place.
      if (tool_ == anntool::kTextBox || tool_ == anntool::kLink) {
        tool_ = anntool::kSelect;
        emit toolChanged();
        if (AnnBoxWnd* window = annotationWindow(index)) window->StartEdit();
      }
    }
    return;
  }
  if (event->button() == Qt::RightButton && tool_ == kToolDrag && hasImage()) {
    QMenu* menu = BuildImageContextMenu(event->position().toPoint());
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(event->position().toPoint()));
  }
}

void ImageView::wheelEvent(QWheelEvent* event) {
  // A turn during a drag would be undone by the next mouse move, which sets the bars from the
  // drag's starting position.
  if (dragging_ || !hasImage()) return;
  const int turn = event->angleDelta().y();
  if (turn == 0) return;
  // A forward turn moves the image down, whatever the size of the turn.
  verticalScrollBar()->setValue(verticalScrollBar()->value() + (turn > 0 ? -kWheelStep : kWheelStep));
  event->accept();
}

// Both actions keep the point where the menu was opened, so the zoom centres there and not on the
// chosen entry. They call SetZoom directly because OnCommand takes no point and has no case for
// these two commands.
QMenu* ImageView::BuildImageContextMenu(QPoint at) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("menu153"));
  QAction* zoomIn = menu->addAction(QStringLiteral("拡大"));
  zoomIn->setObjectName(QStringLiteral("cmd%1").arg(vcmd::kZoomIn, 0, 16));
  QAction* zoomOut = menu->addAction(QStringLiteral("縮小"));
  zoomOut->setObjectName(QStringLiteral("cmd%1").arg(vcmd::kZoomOut, 0, 16));
  connect(zoomIn, &QAction::triggered, this, [this, at] {
    if (zoom_ >= kStepCount)
      beep();
    else
      SetZoom(zoom_ + 1, true, at.x(), at.y());
  });
  connect(zoomOut, &QAction::triggered, this, [this, at] {
    if (zoom_ <= 1)
      beep();
    else
      SetZoom(zoom_ - 1, true, at.x(), at.y());
  });
  return menu;
}

// ---- commands -------------------------------------------------------------------

bool ImageView::CommandEnabled(int commandId) const {
  switch (commandId) {
    case vcmd::kToolDragButton:
    case vcmd::kToolDrag:
    case vcmd::kToolZoomButton:
    case vcmd::kToolZoom:
    case vcmd::kFitWholeButton:
    case vcmd::kFitWhole:
    case vcmd::kFitWidthButton:
    case vcmd::kFitWidth:
    case vcmd::kFitHeightButton:
    case vcmd::kFitHeight:
    case vcmd::kGrayDisplay:
      return hasImage();
    case vcmd::kEditUndo:
      // Undo swaps the image with the undo copy, so after an undo the state is kCanRedo and the
      // same command brings the change back.
      return hasImage() && undoState_ != kNoUndo;
    case vcmd::kTextBoxButton:
    case vcmd::kTextBoxTool:
    case vcmd::kHighlightButton:
    case vcmd::kHighlightTool:
    case vcmd::kRedactionButton:
    case vcmd::kRedactionTool:
    case vcmd::kPointerButton:
    case vcmd::kPointerTool:
    case vcmd::kLinkButton:
    case vcmd::kLinkTool:
    case vcmd::kSelectAnnotationsButton:
    case vcmd::kSelectAnnotationsTool:
      return hasImage();  // a read-only page may still be annotated
    case vcmd::kOcrButton:
    case vcmd::kOcr:
      return hasImage();  // reading text changes nothing
    case vcmd::kTrimButton:
    case vcmd::kTrim:
    case vcmd::kInvertButton:
    case vcmd::kInvert:
    case vcmd::kFillWhiteButton:
    case vcmd::kFillWhite:
    case vcmd::kFillBlackButton:
    case vcmd::kFillBlack:
    case vcmd::kResolutionButton:
    case vcmd::kResolution:
    case vcmd::kRotateButton:
    case vcmd::kRotate:
    case vcmd::kDeskew:
    case vcmd::kDespeckle:
      return hasImage() && state_ != kReadOnly;
    case vcmd::kBinarise:
      // A 1-bit image has nothing to binarise. The file format is not examined here; Binarise
      // tells the user if it cannot hold the result.
      return hasImage() && state_ != kReadOnly && ctrl_->GetImageBitsPerPixel() != 1;
    case vcmd::kGreyScale:
      return hasImage() && state_ != kReadOnly && ctrl_->GetImageBitsPerPixel() != 1 && ctrl_->GetImageIsGrey() == 0;
    default:
      return false;
  }
}

// A command's button and menu entry share a case, so both show the same state. Only tools and the
// grey display can be checked.
bool ImageView::CommandChecked(int commandId) const {
  switch (commandId) {
    case vcmd::kToolDragButton:
    case vcmd::kToolDrag:
      return tool_ == kToolDrag;
    case vcmd::kToolZoomButton:
    case vcmd::kToolZoom:
      return tool_ == kToolZoom;
    case vcmd::kGrayDisplay:
      return grayScaling() != 0;
    case vcmd::kTextBoxButton:
    case vcmd::kTextBoxTool:
      return tool_ == anntool::kTextBox;
    case vcmd::kHighlightButton:
    case vcmd::kHighlightTool:
      return tool_ == anntool::kHighlight;
    case vcmd::kRedactionButton:
    case vcmd::kRedactionTool:
      return tool_ == anntool::kRedaction;
    case vcmd::kPointerButton:
    case vcmd::kPointerTool:
      return tool_ == anntool::kPointer;
    case vcmd::kLinkButton:
    case vcmd::kLinkTool:
      return tool_ == anntool::kLink;
    case vcmd::kSelectAnnotationsButton:
    case vcmd::kSelectAnnotationsTool:
      return tool_ == anntool::kSelect;
    case vcmd::kOcrButton:
    case vcmd::kOcr:
      return tool_ == kToolOcr;
    case vcmd::kTrimButton:
    case vcmd::kTrim:
      return tool_ == kToolTrim;
    case vcmd::kInvertButton:
    case vcmd::kInvert:
      return tool_ == kToolInvert;
    case vcmd::kFillWhiteButton:
    case vcmd::kFillWhite:
      return tool_ == kToolFillWhite;
    case vcmd::kFillBlackButton:
    case vcmd::kFillBlack:
      return tool_ == kToolFillBlack;
    default:
      return false;
  }
}

// CommandEnabled is not consulted, so image and read-only state are tested again here or in the
// methods called.
void ImageView::OnCommand(int commandId) {
  emit activated();
  if (!hasImage()) return;
  // Going from drag to invert and on to trim leaves previousTool_ at drag, which RegionToolCommand
  // restores once the trim has been answered.
  const auto setTool = [this](int tool) {
    // The trim returns to the last tool that was no region tool.
    if (!IsRegionTool(tool_)) previousTool_ = tool_;
    tool_ = tool;
    DeselectAnnotations();
    syncAnnotationWindows();
    static constexpr const char* kPrompts[] = {"領域を選択してください。", "注釈を選択できます。", "始点を指定してください。"};
    emit prompt(IsRegionTool(tool) || (tool >= anntool::kTextBox && tool != anntool::kPointer)
                    ? QString::fromUtf8(kPrompts[0])
                : tool == anntool::kSelect  ? QString::fromUtf8(kPrompts[1])
                : tool == anntool::kPointer ? QString::fromUtf8(kPrompts[2])
                                            : QString());
  };
  const auto setRegionTool = [this, &setTool](int tool) {
    // On a read-only page the request is dropped without a word and the current tool stays.
    if (state_ != kReadOnly) setTool(tool);
  };
  switch (commandId) {
    case vcmd::kToolDragButton:
    case vcmd::kToolDrag:
      setTool(kToolDrag);
      break;
    case vcmd::kToolZoomButton:
    case vcmd::kToolZoom:
      setTool(kToolZoom);
      break;
    case vcmd::kFitWholeButton:
    case vcmd::kFitWhole:
      SetZoom(FitWholeStep());
      break;
    case vcmd::kFitWidthButton:
    case vcmd::kFitWidth:
      SetZoom(FitWidthStep());
      break;
    case vcmd::kFitHeightButton:
    case vcmd::kFitHeight:
      SetZoom(FitHeightStep());
      break;
    case vcmd::kGrayDisplay: {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      SetGrayScaling(grayScaling() == 0 ? kGrayScalingOn : 0);
      QApplication::restoreOverrideCursor();
      break;
    }
    case vcmd::kEditUndo:
      Undo();
      break;
    case vcmd::kTextBoxButton:
    case vcmd::kTextBoxTool:
      setTool(anntool::kTextBox);
      break;
    case vcmd::kHighlightButton:
    case vcmd::kHighlightTool:
      setTool(anntool::kHighlight);
      break;
    case vcmd::kRedactionButton:
    case vcmd::kRedactionTool:
      setTool(anntool::kRedaction);
      break;
    case vcmd::kPointerButton:
    case vcmd::kPointerTool:
      setTool(anntool::kPointer);
      break;
    case vcmd::kLinkButton:
    case vcmd::kLinkTool:
      setTool(anntool::kLink);
      break;
    case vcmd::kSelectAnnotationsButton:
    case vcmd::kSelectAnnotationsTool:
      setTool(anntool::kSelect);
      break;
    case vcmd::kOcrButton:
    case vcmd::kOcr:
      // Uses setTool and not setRegionTool, because a read-only page may still be read.
      setTool(kToolOcr);
      break;
    case vcmd::kTrimButton:
    case vcmd::kTrim:
      setRegionTool(kToolTrim);
      break;
    case vcmd::kInvertButton:
    case vcmd::kInvert:
      setRegionTool(kToolInvert);
      break;
    case vcmd::kFillWhiteButton:
    case vcmd::kFillWhite:
      setRegionTool(kToolFillWhite);
      break;
    case vcmd::kFillBlackButton:
    case vcmd::kFillBlack:
      setRegionTool(kToolFillBlack);
      break;
    case vcmd::kResolutionButton:
    case vcmd::kResolution: {
      if (state_ == kReadOnly) break;
      ResolutionDialog dialog(xResolution(), this);
      // Choosing the present resolution again changes nothing: ChangeResolution returns before an
      // undo copy is written.
      if (dialog.exec() == QDialog::Accepted) ChangeResolution(dialog.resolution());
      break;
    }
    case vcmd::kRotateButton:
    case vcmd::kRotate: {
      // Tested before the dialog, so the user is not asked for an angle that beginChange would
      // then refuse.
      if (state_ == kReadOnly) break;
      RotationDialog dialog(this);
      if (dialog.exec() != QDialog::Accepted) break;
      if (dialog.deskew())
        Deskew();
      else
        RotateBy(dialog.degrees());
      break;
    }
    case vcmd::kDeskew:
      Deskew();
      break;
    case vcmd::kBinarise:
      Binarise();
      break;
    case vcmd::kGreyScale:
      GreyScale();
      break;
    case vcmd::kDespeckle:
      Despeckle();
      break;
    default:
      break;
  }
}

bool ImageView::EditCommand(int commandId) {
  // While an annotation is being edited the command belongs to its text, so undo then takes back
  // typing and not an image change. The flag is false to carry the command out; EditCommandEnabled
  // passes true to ask only whether it is possible.
  if (editing_ != nullptr) return editing_->edit()->EditCommand(commandId, false);
  if (commandId == vcmd::kEditUndo) return Undo();
  if (commandId == vcmd::kEditDelete) {
    // Del deletes the selected annotations, as it does on a selected box.
    std::vector<AnnBoxWnd*> chosen;
    // The selected windows are collected first, so the walk over windows_ is over before Delete
    // can alter the list.
    for (AnnBoxWnd* window : windows_)
      if (window->selected()) chosen.push_back(window);
    for (AnnBoxWnd* window : chosen) window->Delete();
    return !chosen.empty();
  }
  return false;
}

// Must follow the same order as EditCommand, or an entry would be offered that the command then
// ignores.
bool ImageView::EditCommandEnabled(int commandId) const {
  if (editing_ != nullptr) return editing_->edit()->EditCommand(commandId, true);
  if (commandId == vcmd::kEditDelete)
    return std::any_of(windows_.begin(), windows_.end(), [](const AnnBoxWnd* window) { return window->selected(); });
  return commandId == vcmd::kEditUndo && hasImage() && undoState_ != kNoUndo;
}
