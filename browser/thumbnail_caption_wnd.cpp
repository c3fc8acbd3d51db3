/*
 * Sizes and paints a tile's captions and page counter, and turns button presses on the counter
 * into page steps. A caption's text is measured when it is set, with the metrics that its mode and
 * style select, and painting picks the font by the same rule; so mode and style have to be set
 * before the text. A press on the counter runs through Press, Track and Release, which share
 * pressed_ and pressedInside_. Nothing here asks for a repaint: the caller does so after a change.
 */
#include "browser/thumbnail_caption_wnd.h"

#include <QFontInfo>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include <algorithm>

namespace {

QFont captionFont(int tenthsOfPoint) {
  QFont font{QString::fromLatin1(kCaptionFontFamily)};
  font.setPointSizeF(tenthsOfPoint / 10.0);
  return font;
}

QFont withUnderline(QFont font) {
  font.setUnderline(true);
  return font;
}

QFont withBold(QFont font) {
  font.setWeight(QFont::Bold);
  return font;
}

}  // namespace

CaptionFonts::CaptionFonts(int tenths)
    : tenthsOfPoint(tenths),
      normal(captionFont(tenths)),
      underlined(withUnderline(normal)),
      bold(withBold(normal)),
      normalMetrics(normal),
      underlinedMetrics(underlined),
      boldMetrics(bold) {}

// ---- captions ------------------------------------------------------------------

void ThumbnailCaptionWnd::SetMode(int mode, int style) {
  // The text is not measured again here. After a change of style the caller has to call
  // SetCaptionText with force, or an unchanged text returns early and keeps the width of the old
  // font.
  mode_ = mode;
  if (style != kUndecided) {
    style_ = style;
    styleSet_ = true;
  } else {
    // style_ keeps its last value, which Font and SetCaptionText ignore while styleSet_ is false.
    styleSet_ = false;
  }
}

const QFont& ThumbnailCaptionWnd::Font(const CaptionFonts& fonts) const {
  if (mode_ == kStackTitle) return fonts.bold;
  return styleSet_ && style_ == kUnderlined ? fonts.underlined : fonts.normal;
}

void ThumbnailCaptionWnd::SetCaptionText(const QString& text, bool force, const CaptionFonts& fonts) {
  if (!force && !text.isEmpty() && text == text_) return;
  text_ = text;
  const QFontMetrics& metrics = mode_ == kStackTitle                         ? fonts.boldMetrics
                                : styleSet_ && style_ == kUnderlined ? fonts.underlinedMetrics
                                                                             : fonts.normalMetrics;
  // The uncut width is kept for elided(). A text of 300 pixels gives fullTextWidth_ 300, while the
  // caption is 210 + 4 wide.
  fullTextWidth_ = metrics.horizontalAdvance(text);
  const int textWidth = std::min(fullTextWidth_, kMaxTextWidth);
  // The halves are rounded alike here and in GetAnchorPoint, so the centre does not creep. A
  // caption at left 100, 84 wide, has its centre at 142; a text of 51 pixels then gives left 115
  // and width 55, and 115 + 27 is 142 again.
  const int centre = rect_.left() + rect_.width() / 2;
  rect_ = QRect(centre - textWidth / 2 - kPadding, rect_.top(), textWidth + 2 * kPadding, metrics.height() + 2);
}

void ThumbnailCaptionWnd::MoveCenteredTo(QPoint topCentre) {
  rect_.moveTo(topCentre.x() - rect_.width() / 2, topCentre.y());
}

void ThumbnailCaptionWnd::Paint(QPainter& painter, const CaptionFonts& fonts, QColor background,
                                QPoint offset) const {
  const QRect r = rect_.translated(offset);
  painter.fillRect(r, background);
  // Only the left padding is taken off. The 2 pixels on the right stay with the text as slack, so
  // that one measured to fit is not cut by elidedText.
  const QRect textRect = r.adjusted(kPadding, 0, 0, 0);
  if (textRect.width() <= 0 || text_.isEmpty()) return;
  const QFont& font = Font(fonts);
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(QPalette().color(QPalette::WindowText));
  // The CJK face reserves more room above its glyphs than the captions'
  // 22-pixel rows allow: the baseline sits one em below the top (as in the
  // narrower faces the rows were made for), so that the glyphs and an
  // underline stay clear of the picture below.
  const int baseline = r.top() + 1 + std::min(metrics.ascent(), QFontInfo(font).pixelSize());
  // One line, with an ellipsis when it does not fit; '&' is an ordinary
  // character here.
  painter.save();
  painter.setClipRect(r);
  painter.drawText(QPoint(textRect.left(), baseline), metrics.elidedText(text_, Qt::ElideRight, textRect.width()));
  painter.restore();
}

// ---- page counter ----------------------------------------------------------------

int PageNumberWnd::ZoneAt(int x) {
  // The zones are 0..19, 20..80 and 81..100. There is no outer limit: a negative x counts as
  // previous and a large one as next, so Track tests the rectangle first.
  if (x < kPreviousZoneEnd) return kPrevious;
  if (x >= kNextZoneStart) return kNext;
  return kChoose;
}

int PageNumberWnd::Press(int x) {
  const int zone = ZoneAt(x);
  // With no pages (0 of 0) both steps are refused; kChoose is accepted whatever the pages are. A
  // refused press leaves pressed_ as it was.
  if ((zone == kPrevious && currentPage_ < 2) || (zone == kNext && currentPage_ >= pageCount_)) return kNone;
  pressed_ = zone;
  pressedInside_ = true;
  return zone;
}

void PageNumberWnd::Track(int x, int y) {
  if (pressed_ == kNone) return;
  // Worked out anew at each move, so a pointer that leaves the pressed zone and comes back counts
  // as inside again.
  pressedInside_ = x >= 0 && y >= 0 && x < kWidth && y < kHeight && ZoneAt(x) == pressed_;
}

int PageNumberWnd::Release() {
  const int zone = pressedInside_ ? pressed_ : kNone;
  pressed_ = kNone;
  pressedInside_ = false;
  return zone;
}

void PageNumberWnd::Paint(QPainter& painter, const QFont& font, QPoint offset) const {
  const QRect r = rect.translated(offset);
  const QPalette palette;
  painter.fillRect(r, palette.color(QPalette::Button));
  const auto zoneRect = [&](int zone) {
    switch (zone) {
      case kPrevious: return QRect(r.left(), r.top(), kPreviousZoneEnd, kHeight);
      case kNext: return QRect(r.left() + kNextZoneStart, r.top(), kWidth - kNextZoneStart, kHeight);
      default: return QRect(r.left() + kPreviousZoneEnd, r.top(), kNextZoneStart - kPreviousZoneEnd, kHeight);
    }
  };
  const bool choosePressed = pressed_ == kChoose && pressedInside_;
  for (int zone : {kPrevious, kChoose, kNext}) {
    // One pixel less on the right and bottom leaves a line of the button ground between
    // neighbouring zones.
    const QRect z = zoneRect(zone).adjusted(0, 0, -1, -1);
    const bool down = pressed_ == zone && pressedInside_;
    // Light and dark change places for a pressed zone, which makes it look sunk.
    painter.setPen(down ? palette.color(QPalette::Dark) : palette.color(QPalette::Light));
    painter.drawLine(z.topLeft(), z.topRight());
    painter.drawLine(z.topLeft(), z.bottomLeft());
    painter.setPen(down ? palette.color(QPalette::Light) : palette.color(QPalette::Dark));
    painter.drawLine(z.bottomLeft(), z.bottomRight());
    painter.drawLine(z.topRight(), z.bottomRight());
  }
  // The arrows: greyed where the step would be refused.
  const auto arrow = [&](int zone, bool enabled) {
    const QRect z = zoneRect(zone);
    const QPoint c = z.center() + (pressed_ == zone && pressedInside_ ? QPoint(1, 1) : QPoint());
    const int d = zone == kPrevious ? -1 : 1;
    QPolygon triangle;
    // d mirrors the triangle: for the previous arrow the tip lies 3 pixels left of the centre and
    // the base 2 pixels right of it.
    triangle << QPoint(c.x() + 3 * d, c.y()) << QPoint(c.x() - 2 * d, c.y() - 5) << QPoint(c.x() - 2 * d, c.y() + 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(enabled ? palette.color(QPalette::ButtonText) : palette.color(QPalette::Mid));
    painter.drawPolygon(triangle);
  };
  arrow(kPrevious, currentPage_ >= 2);
  arrow(kNext, currentPage_ < pageCount_);
  painter.setBrush(Qt::NoBrush);
  painter.setFont(font);
  // The arrows were drawn without an outline, so the pen has to be set again or the text would not
  // show.
  painter.setPen(palette.color(QPalette::ButtonText));
  const QRect textRect = r.translated(choosePressed ? 1 : 0, choosePressed ? 2 : 1);
  painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                   QStringLiteral("%1/%2").arg(currentPage_).arg(pageCount_));
}
