#pragma once
// HelpPages: the pages the Help menu opens in the desktop's browser, the
// HTML help installed with the program and the maker's home page, and the
// messages when one cannot be opened.
//
//   OpenHelp       the help's index page; a warning when it is not installed
//                  or cannot be opened
//   OpenHomePage   the maker's home page; an error when no browser opens it
//   OpenUrl        any URL through the same opener (the update check's
//                  folder of the downloaded updater)

#include <QString>
#include <QUrl>

#include <functional>

// The maker's home page, opened by its command.
inline constexpr const char* kHomePageUrl = "https://www.velnor.example/";

class HelpPages {
 public:
  // Opens a URL in the desktop's browser; false when that fails.
  using UrlOpener = std::function<bool(const QUrl& url)>;

  // Without an opener, QDesktopServices opens the URL. Without a help
  // index, the one under the installed resources is looked up at each call.
  explicit HelpPages(UrlOpener opener = {}, QString helpIndex = {});

  void SetUrlOpener(UrlOpener opener);
  bool OpenUrl(const QUrl& url) const { return opener_(url); }
  void OpenHelp() const;
  void OpenHomePage() const;

 private:
  UrlOpener opener_;
  QString helpIndex_;
};
