/*
 * Turns the drag events of a viewport into one OnDropFiles call with the local paths. Enter and
 * move only accept the drag as a copy; the names are collected at the drop. An event that is not
 * taken returns false and goes on to the viewport's normal handling.
 */
#include "browser/local_file_drop.h"

#include "document/fd3_doc.h"
#include "document/kankyo_settings.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

bool hasLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace

LocalFileDrop::LocalFileDrop(QAbstractScrollArea* area, SettingsSource settings)
    : QObject(area), viewport_(area->viewport()), settings_(std::move(settings)) {
  area->setAcceptDrops(true);
  area->viewport()->setAcceptDrops(true);
  area->viewport()->installEventFilter(this);
}

bool LocalFileDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewport_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Qt derives the enter and move events from QDropEvent, so one cast serves both.
      auto* drag = static_cast<QDropEvent*>(event);
      if (!hasLocalFiles(drag->mimeData())) return false;
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!hasLocalFiles(drop->mimeData())) return false;
      std::vector<std::string> names;
      // A mixed drag may also carry web addresses; these are skipped, and the check above leaves
      // at least one name.
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdString());
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      OnDropFiles(drop->position().toPoint(), names);
      return true;
    }
    default:
      return false;
  }
}

// To be called before the import starts; with no source or a null result, doc keeps the import
// settings it has.
void LocalFileDrop::UseImportSettings(CFD3Doc& doc) const {
  if (!settings_) return;
  if (const KankyoSettings* settings = settings_()) doc.SetImportSettings(ImportSettingsOf(*settings));
}
