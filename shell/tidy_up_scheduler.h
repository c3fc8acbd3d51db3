#pragma once
// TidyUpScheduler: the daily tidy-up of the main window. The first start of
// a day stores the day as the last start's date and decides from the
// schedule (IsTidyUpDue) whether the tidy-up is due; when it is, the window
// offers it and the user starts it or lets it go for the day.
//
//   CheckAtStart   at the restore after start: true when the tidy-up is due
//   Offer          the question; true when the user starts the tidy-up
//   Run            the tidy-up itself
//
// The day comes from the program's clock (platform::todayYmd), which tests
// set. The window keeps the busy flag and the pump of pending work around
// these.

#include <functional>

class KankyoSettings;
class QSettings;

class TidyUpScheduler {
 public:
  // Today as YYYYMMDD.
  using Today = std::function<int()>;

  // settings is the window's block (read at each check); without today the
  // program's clock gives the day.
  explicit TidyUpScheduler(const KankyoSettings& settings, Today today = {});

  // Once a day at most: a later start on the same day finds the date stored
  // and is never due.
  bool CheckAtStart(QSettings& profile) const;
  bool Offer() const;
  void Run() const;

 private:
  const KankyoSettings& settings_;
  Today today_;
};
