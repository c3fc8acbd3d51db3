#pragma once
// LocalFileDrop: the part that the board's, the list's and the folder tree's
// drop handlers share. It watches a widget's viewport as an event filter,
// accepts drags that carry local files (as a copy) and hands the dropped
// names, with the drop point in viewport coordinates, to OnDropFiles. Each
// handler imports with the user's import settings (UseImportSettings).
//
// The viewport is kept from the start: the filter also sees the viewport's
// events while its widget is being destroyed, when the widget can no longer
// be asked for it.

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>
#include <vector>

class CFD3Doc;
class QAbstractScrollArea;
struct KankyoSettings;

class LocalFileDrop : public QObject {
  Q_OBJECT
 public:
  // The frame's settings when there is a frame, else null.
  using SettingsSource = std::function<const KankyoSettings*()>;
  // Installs itself on area's viewport; area owns it.
  explicit LocalFileDrop(QAbstractScrollArea* area, SettingsSource settings = {});
  virtual void OnDropFiles(QPoint clientPoint, const std::vector<std::string>& names) = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The folder limit and the conversion choices of the user's settings for
  // the import that follows (nothing without a frame).
  void UseImportSettings(CFD3Doc& doc) const;

 private:
  QObject* viewport_;
  SettingsSource settings_;
};
