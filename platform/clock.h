#pragma once
// The one clock of the program. Dates are local dates in the program's time
// zone (TZ=JST-9, set at start-up); tests set a fixed moment.
//
//   now, todayYmd, toYmd, setFixedNowForTests
//   useProgramTimeZone, systemLocalTime, setSystemTimeZoneForTests,
//   otherProgramsEnvironment
//                      the program's zone, and the system's that other
//                      programs read times in and run in
//   monotonicMs, setMonotonicClockForTests   time limits of long work

#include <QDateTime>
#include <QProcessEnvironment>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

QDateTime now();
// year * 10000 + month * 100 + day of the local date
int todayYmd();
int toYmd(const QDate& date);
QDate fromYmd(int ymd);  // invalid QDate for an impossible value
void setFixedNowForTests(std::optional<QDateTime> moment);

// Keeps the zone the process runs in as the system's, then makes Japan
// time the process's local time (TZ=JST-9).
void useProgramTimeZone();
// A moment as the system's local time: what a file that other programs
// read (a trash entry's deletion date) holds. The zone kept by
// useProgramTimeZone, else the process's own.
QDateTime systemLocalTime(const QDateTime& moment);
// Replaces the system's zone (nullopt: back to the one kept or the process's).
void setSystemTimeZoneForTests(std::optional<QTimeZone> zone);
// The environment for a program this one starts: the process's own with
// the TZ it started with (none when it had none), so that an application
// or a mail program it starts shows and stamps the system's time.
QProcessEnvironment otherProgramsEnvironment();

// Milliseconds of a clock that never goes back, for the time limits of work
// that must not run on (drawing a page). A test installs a clock of its
// own that moves as the test says; an empty function puts the real one back.
std::int64_t monotonicMs();
void setMonotonicClockForTests(std::function<std::int64_t()> clock);

}  // namespace platform
