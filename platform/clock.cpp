/*
 * Supplies the program's wall clock, date numbers, time zones and elapsed time. The kept zone and
 * the test overrides are globals behind one mutex, and an override wins where one is set.
 * useProgramTimeZone belongs at start-up; without it, the process's own zone and environment
 * serve.
 */
#include "platform/clock.h"

#include <QElapsedTimer>

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace platform {
namespace {
std::mutex gMutex;
std::optional<QDateTime> gFixed;
std::function<std::int64_t()> gMonotonic;
std::optional<QTimeZone> gSystemZone;
// TZ as the process started with it, once the program's zone replaced it.
bool gStartTzKept = false;
// Has no value when TZ was unset; otherProgramsEnvironment then removes the variable instead of
// setting it empty.
std::optional<std::string> gStartTz;
std::optional<QTimeZone> gSystemZoneForTests;
}  // namespace

QDateTime now() {
  std::lock_guard lock(gMutex);
  return gFixed ? *gFixed : QDateTime::currentDateTime();
}

int toYmd(const QDate& date) { return date.year() * 10000 + date.month() * 100 + date.day(); }

QDate fromYmd(int ymd) { return QDate(ymd / 10000, (ymd / 100) % 100, ymd % 100); }

int todayYmd() { return toYmd(now().date()); }

void setFixedNowForTests(std::optional<QDateTime> moment) {
  std::lock_guard lock(gMutex);
  gFixed = std::move(moment);
}

// Meant to run once, before other threads read the environment: a second call would keep JST-9 as
// the system's zone. The old TZ is copied into a string because setenv may invalidate what getenv
// returned.
void useProgramTimeZone() {
  // Read from the process's TZ (or the system's setting when it has none)
  // before it is replaced.
  QTimeZone system = QTimeZone::systemTimeZone();
  const char* startTz = std::getenv("TZ");
  {
    std::lock_guard lock(gMutex);
    gSystemZone = std::move(system);
    gStartTzKept = true;
    gStartTz = startTz ? std::optional<std::string>(startTz) : std::nullopt;
  }
  setenv("TZ", "JST-9", 1);
  tzset();
}

QDateTime systemLocalTime(const QDateTime& moment) {
  std::optional<QTimeZone> zone;
  {
    std::lock_guard lock(gMutex);
    zone = gSystemZoneForTests ? gSystemZoneForTests : gSystemZone;
  }
  if (!zone || !zone->isValid()) return moment.toLocalTime();
  return moment.toTimeZone(*zone);
}

void setSystemTimeZoneForTests(std::optional<QTimeZone> zone) {
  std::lock_guard lock(gMutex);
  gSystemZoneForTests = std::move(zone);
}

QProcessEnvironment otherProgramsEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  std::lock_guard lock(gMutex);
  if (!gStartTzKept) return environment;
  if (gStartTz)
    environment.insert(QStringLiteral("TZ"), QString::fromLocal8Bit(*gStartTz));
  else
    environment.remove(QStringLiteral("TZ"));
  return environment;
}

// An installed clock runs with gMutex held, so it must not call functions here that lock it. The
// real one counts from its first use, not from program start.
std::int64_t monotonicMs() {
  {
    std::lock_guard lock(gMutex);
    if (gMonotonic) return gMonotonic();
  }
  static const QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  return started.elapsed();
}

void setMonotonicClockForTests(std::function<std::int64_t()> clock) {
  std::lock_guard lock(gMutex);
  gMonotonic = std::move(clock);
}

}  // namespace platform
