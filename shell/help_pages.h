#pragma once
// HelpPages: the pages the Help menu opens, the HTML help installed with the
// program and the maker's home page, and the messages when one cannot be
// opened.
//
//   OpenHelp       the help's index page in the desktop's browser; when the
//                  desktop's launcher says no browser took it, in a window
//                  of the program; a warning only when the help is not
//                  installed
//   OpenHomePage   the maker's home page; an error when no browser opens it,
//                  naming the desktop's launcher when that is missing
//   OpenUrl        any URL through the same opener (the update check's
//                  folder of the downloaded updater)
//   HelpWindow     the program's own window of the help, once it was needed

#include <QPointer>
#include <QTextBrowser>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

// The maker's home page, opened by its command.
inline constexpr const char* kHomePageUrl = "https://www.velnor.example/";

class HelpPages {
 public:
  // Opens a URL in the desktop's browser; false when that fails.
  using UrlOpener = std::function<bool(const QUrl& url)>;

  // Without an opener, the desktop's launcher (xdg-open) opens the URL and
  // its exit status, learnt when it ends, says whether it did. Without a help
  // index, the one under the installed resources is looked up at each call.
  // The help's own window belongs to windowParent.
  explicit HelpPages(UrlOpener opener = {}, QString helpIndex = {}, QWidget* windowParent = nullptr);
  ~HelpPages();

  void SetUrlOpener(UrlOpener opener);
  void SetWindowParent(QWidget* parent) { windowParent_ = parent; }
  // False when the URL could not be handed on; a launcher that fails
  // later is told in a box.
  bool OpenUrl(const QUrl& url) const;
  void OpenHelp();
  void OpenHomePage() const;
  QTextBrowser* HelpWindow() const { return window_.data(); }

 private:
  void ShowHelpWindow(const QString& index);
  // Hands the URL on and tells `done` whether it was opened: at once with an
  // opener of the caller's, once the launcher has ended without.
  void Launch(const QUrl& url, std::function<void(bool opened, const QString& detail)> done) const;

  UrlOpener opener_;
  // What the launcher's outcome is delivered through: none comes after this.
  std::unique_ptr<QObject> launches_;
  QString helpIndex_;
  QWidget* windowParent_ = nullptr;
  QPointer<QTextBrowser> window_;
};
