#include "document/html_page_drawing.h"

#include "document/image_engine.h"
#include "platform/clock.h"

#include <QFont>
#include <QPainter>

namespace {

// Text at the size a browser gives it on a page 800 pixels wide.
constexpr int kBrowserTextPixels = 16;

}  // namespace

bool HtmlPageDrawing::Draw(ImageEngine& engine, const std::string& htmlPath) {
  const std::int64_t start = platform::monotonicMs();
  PageSource source;
  if (!readPageSource(htmlPath, limits_, source)) return false;
  // A thumbnail shows the top of the page: the rest is not laid out.
  if (static_cast<std::size_t>(source.html.size()) > limits_.drawnTextChars)
    source.html.truncate(static_cast<qsizetype>(limits_.drawnTextChars));
  HtmlPageDocument document(source, limits_, start);
  QFont font = document.defaultFont();
  font.setPixelSize(kBrowserTextPixels);
  document.setDefaultFont(font);
  document.setPage(source.html);
  document.setTextWidth(kSide);
  engine.SetImageHandle(0);
  if (engine.CreateBlank(kSide, kSide, 24) != 0) return false;
  QPainter* painter = engine.BeginDraw();
  if (!painter) return false;
  painter->fillRect(QRect(0, 0, kSide, kSide), Qt::white);
  painter->setClipRect(QRect(0, 0, kSide, kSide));
  document.drawContents(painter, QRectF(0, 0, kSide, kSide));
  engine.EndDraw();
  loaded_ = document.loaded();
  refused_ = document.refused();
  return true;
}
