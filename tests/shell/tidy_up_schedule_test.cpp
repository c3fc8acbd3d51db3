/*
 * Checks the tidy-up schedule in two layers, then the question put to the user. The first tables
 * feed a schedule code and two dates straight to the pure decision, so each calendar edge is a row
 * of plain numbers. The scheduler tests wrap that decision in a settings object, a fixed clock and
 * a temporary profile, where the date stored by one start becomes the previous date of the next.
 * The last test replays scripted answers to the offer.
 */
#include "shell/tidy_up_schedule.h"

#include "document/app_profile.h"
#include "platform/user_interaction.h"
#include "document/kankyo_settings.h"
#include "shell/tidy_up_scheduler.h"

#include <QDate>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct Row {
  const char* name;
  // 0 is daily, 1 to 7 a weekday counted from Sunday, 8 weekly and 9 monthly; the rows with 10 and
  // -1 expect that a code outside this range is not due.
  int schedule;
  // Dates are yyyymmdd integers; 0 means no earlier run, which the weekly row expects to be due.
  int previous;
  int today;
  bool due;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of its raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class TidyUpSchedule : public ::testing::TestWithParam<Row> {};

TEST_P(TidyUpSchedule, Decides) {
  EXPECT_EQ(IsTidyUpDue(GetParam().schedule, GetParam().previous, GetParam().today), GetParam().due);
}

// 2024-01-02 is a Tuesday (3), 2024-03-01 a Friday (6), 2023-12-31 a Sunday (1).
INSTANTIATE_TEST_SUITE_P(
    Cases, TidyUpSchedule,
    ::testing::Values(
        Row{"daily", 0, 20240101, 20240102, true},
        Row{"weekday_match", 3, 20231225, 20240102, true},
        Row{"weekday_other", 4, 20231225, 20240102, false},
        Row{"sunday_is_one", 1, 20231224, 20231231, true},
        // Weekly: the week runs Sunday to Saturday, across the year end.
        Row{"weekly_same_week_across_year", 8, 20231231, 20240102, false},
        Row{"weekly_last_saturday", 8, 20231230, 20240102, true},
        Row{"weekly_first_start_on_sunday", 8, 20231230, 20231231, true},
        Row{"weekly_same_week_across_month", 8, 20240226, 20240301, false},
        Row{"weekly_previous_week_across_month", 8, 20240224, 20240301, true},
        Row{"weekly_leap_day_same_week", 8, 20240229, 20240301, false},
        Row{"weekly_never_run", 8, 0, 20240102, true},
        Row{"monthly_new_month", 9, 20240229, 20240301, true},
        Row{"monthly_new_year", 9, 20231231, 20240101, true},
        Row{"monthly_same_month", 9, 20240301, 20240315, false},
        Row{"monthly_same_month_other_year", 9, 20230315, 20240316, true},
        Row{"unknown_schedule", 10, 20230101, 20240101, false},
        Row{"negative_schedule", -1, 20230101, 20240101, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Qt's own dayOfWeek() runs from Monday as 1 to Sunday as 7, so the numbers here are shifted:
// Sunday 2023-12-31 is 1 and Saturday 2024-01-06 is 7.
TEST(WeekdayNumber, SundayIsOne) {
  EXPECT_EQ(WeekdayNumber(QDate(2023, 12, 31)), 1);
  EXPECT_EQ(WeekdayNumber(QDate(2024, 1, 6)), 7);
  EXPECT_EQ(WeekdayNumber(QDate(2024, 1, 2)), 3);
}

// ---- the scheduler at the restore after start ------------------------------

struct StartRow {
  const char* name;
  bool scheduled;       // KankyoToriaezuScheduleFlg
  int schedule;         // KankyoToriaezuScheduleDate
  int storedLastDate;   // 0: none stored yet
  bool due;
};

void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }

class TidyUpSchedulerStart : public ::testing::TestWithParam<StartRow> {};

// Each start stores today as the last start's date; only the first start of
// a day with a schedule switched on can find the tidy-up due.
TEST_P(TidyUpSchedulerStart, StoresTodayAndDecidesOncePerDay) {
  const StartRow& row = GetParam();
  constexpr int kToday = 20240315;  // a Friday
  QTemporaryDir dir;
  QSettings profile(dir.filePath(QStringLiteral("profile.ini")), QSettings::IniFormat);
  // For 0 the key stays absent, so the row covers a profile that has never held a date.
  if (row.storedLastDate) profile.setValue(BrowserKey(QStringLiteral("LastDate")), row.storedLastDate);
  KankyoSettings settings;
  settings.KankyoToriaezuScheduleFlg = row.scheduled ? 1 : 0;
  settings.KankyoToriaezuScheduleDate = row.schedule;
  // The fixed clock keeps the expected results independent of the day the test runs.
  const TidyUpScheduler scheduler(settings, [] { return kToday; });
  EXPECT_EQ(scheduler.CheckAtStart(profile), row.due);
  // Checked for the rows that are not due as well: the date is stored even with the schedule
  // switched off.
  EXPECT_EQ(profile.value(BrowserKey(QStringLiteral("LastDate"))).toInt(), kToday);
  // The first call has replaced the stored date with today, so even a row that was due, such as
  // 20240229 to 20240315 monthly, must now answer false.
  EXPECT_FALSE(scheduler.CheckAtStart(profile)) << "a second start on the same day";
}

// Today is a Friday, number 6, so schedule 6 is due and schedule 2, Monday, is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TidyUpSchedulerStart,
    ::testing::Values(StartRow{"monthly_first_start_of_the_month", true, 9, 20240229, true},
                      StartRow{"monthly_later_in_the_month", true, 9, 20240314, false},
                      StartRow{"switched_off", false, 0, 20240229, false},
                      StartRow{"daily_first_start_ever", true, 0, 0, true},
                      StartRow{"daily_second_start_today", true, 0, 20240315, false},
                      StartRow{"on_friday", true, 6, 20240314, true},
                      StartRow{"on_another_weekday", true, 2, 20240314, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TidyUpSchedulerOffer, StartsOnOkOnly) {
  KankyoSettings settings;
  const TidyUpScheduler scheduler(settings, [] { return 20240301; });
  platform::RecordingUserInteraction recorder;
  // The answers are used up in order, one for each Offer() call below, so swapping them would swap
  // the two expectations.
  recorder.script({platform::Answer::Ok, platform::Answer::Cancel});
  EXPECT_TRUE(scheduler.Offer());
  EXPECT_FALSE(scheduler.Offer());
  ASSERT_EQ(recorder.shown().size(), 2u);
  EXPECT_EQ(recorder.shown()[0].text, "文書整理の予定時間になりました。\n検索を開始しますか？");
  EXPECT_EQ(recorder.shown()[0].caption, "文書整理");
  EXPECT_EQ(recorder.shown()[0].buttons, platform::Buttons::OkCancel);
  EXPECT_EQ(recorder.shown()[0].icon, platform::Icon::Question);
}

}  // namespace
