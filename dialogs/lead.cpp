/*
 * Shows the engine's image in a widget: engine changes and property setters request a repaint, and
 * paintEvent draws the current state.
 */
#include "dialogs/lead.h"

#include <QPaintEvent>
#include <QPainter>

CLead::CLead(QWidget* parent) : QWidget(parent) {
  setVisible(false);
  engine_.setChangeListener([this] {
    if (repaint_) update();
  });
}

CLead::~CLead() = default;

bool CLead::Create(const std::string& windowName, unsigned /*style*/, const QRect& rect, QWidget* parent,
                   int childId) {
  setParent(parent);
  setObjectName(QStringLiteral("ctl%1").arg(childId));
  setWindowTitle(QString::fromStdString(windowName));
  setGeometry(rect);
  setVisible(false);
  return true;
}

void CLead::SetBackColor(std::int32_t colour) {
  // 0x00BBGGRR
  const auto c = static_cast<std::uint32_t>(colour);
  // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The top byte is ignored.
  back_ = QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
  update();
}

void CLead::SetAutoRepaint(bool repaint) {
  repaint_ = repaint;
  // Changes made while repainting was off requested no update, so one is requested now.
  if (repaint) update();
}

void CLead::paintEvent(QPaintEvent* event) {
  if (!repaint_) return;
  QPainter painter(this);
  // The background comes first, so areas outside the display rectangle are covered even without an
  // image.
  painter.fillRect(event->rect(), back_);
  if (!engine_.holdsImage()) return;
  const QImage shown = engine_.heldImage();
  if (!shown.isNull()) painter.drawImage(engine_.displayRect(), shown, engine_.sourceRect());
}
