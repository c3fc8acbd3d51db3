/*
 * Turns the LastDate value of the profile, the clock and the settings block into a yes or no for
 * the tidy-up, and asks the user. settings_ is a reference, so the block must outlive the
 * scheduler.
 */
#include "shell/tidy_up_scheduler.h"

#include "document/app_profile.h"
#include "platform/clock.h"
#include "platform/user_interaction.h"
#include "document/kankyo_settings.h"
#include "shell/shell_log.h"
#include "shell/tidy_up_schedule.h"

#include <QSettings>

TidyUpScheduler::TidyUpScheduler(const KankyoSettings& settings, Today today)
    : settings_(settings), today_(today ? std::move(today) : Today(platform::todayYmd)) {}

bool TidyUpScheduler::CheckAtStart(QSettings& profile) const {
  const int today = today_();
  const int lastDate = profile.value(BrowserKey(QStringLiteral("LastDate")), 0).toInt();
  if (lastDate == today) return false;
  // Stored before the schedule is looked at: with the flag off the day still counts as used, and
  // lastDate keeps the earlier date for IsTidyUpDue.
  profile.setValue(BrowserKey(QStringLiteral("LastDate")), today);
  return settings_.KankyoToriaezuScheduleFlg && IsTidyUpDue(settings_.KankyoToriaezuScheduleDate, lastDate, today);
}

bool TidyUpScheduler::Offer() const {
  return platform::messageBox("文書整理の予定時間になりました。\n検索を開始しますか？", platform::Buttons::OkCancel,
                              platform::Icon::Question, "文書整理") == platform::Answer::Ok;
}

void TidyUpScheduler::Run() const { qCWarning(lcRequests) << "the tidy-up is not available yet"; }
