/*
 * Keeps the user's list of outside programs in numbered INI keys, collects further programs to
 * offer and starts a chosen one on given files. Offers come from the desktop entries or from a
 * comma-separated file, and names already listed are dropped from both. A start runs in a fixed
 * order: the program is resolved to an executable, the launch code splits the files into argument
 * lists, and each list becomes one call of the starter.
 */
#include "document/app_registration.h"

#include "catalogue/folder_settings.h"
#include "document/launch_program.h"
#include "platform/profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

std::string slotKey(const char* name, int slot) { return std::string(name) + std::to_string(slot); }

// The desktop entries' folders, most specific first.
QStringList desktopEntryFolders() {
  return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

}  // namespace

// Only the file name part counts: "/opt/bin/editor" and "editor" both look for editor.desktop, and
// the first folder that has it wins.
QString DesktopEntryOf(const QString& name) {
  const QString base = QFileInfo(name).fileName();
  for (const QString& folder : desktopEntryFolders()) {
    const QString direct = folder + QLatin1Char('/') + base + QStringLiteral(".desktop");
    if (QFile::exists(direct)) return direct;
  }
  return {};
}

// Empty stands for an unreadable file, a missing key and an empty value alike. The "=" must follow
// the key directly, so asking for Name does not match Name[ja].
QString DesktopEntryValue(const QString& entryPath, const QString& keyName) {
  QFile file(entryPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    // Another group header switches the flag off again, so the Name and Exec of a "[Desktop Action
    // ...]" group are not taken for the application's own.
    if (line.startsWith(QLatin1Char('['))) inEntry = line == QStringLiteral("[Desktop Entry]");
    else if (inEntry && line.startsWith(keyName + QLatin1Char('='))) return line.mid(keyName.size() + 1).trimmed();
  }
  return {};
}

namespace {

bool isExecutableFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

}  // namespace

std::vector<AppRegistration> ReadRegistrations(const std::string& iniPath) {
  std::vector<AppRegistration> entries;
  for (int n = 0; n < kMaxRegisteredApplications; ++n) {
    const std::string menu = platform::getProfileString(iniPath, kProductSection, slotKey("MenuString", n), "", 260);
    // A gap ends the list: with slots 0, 1 and 3 filled, slot 3 is not read.
    if (menu.empty()) break;
    AppRegistration entry;
    entry.menuText = QString::fromStdString(menu);
    entry.programPath = QString::fromStdString(platform::getProfileString(iniPath, kProductSection, slotKey("AppName", n), ""));
    // The empty-slot code serves as the default, so a missing key and a stored -100 both end up as
    // 2000, while other negative codes pass unchanged.
    const int code = platform::getProfileInt(iniPath, kProductSection, slotKey("DropImage", n), kEmptySlotCode);
    entry.code = code == kEmptySlotCode ? kDefaultLaunchCode : code;
    entries.push_back(entry);
  }
  return entries;
}

bool WriteRegistrations(const std::string& iniPath, const std::vector<AppRegistration>& entries) {
  bool ok = true;
  // Runs over all slots, not just the entries: a list shrunk from 5 to 3 must blank slots 3 and 4,
  // or ReadRegistrations would bring the old ones back. Entries beyond the last slot are not
  // stored.
  for (int n = 0; n < kMaxRegisteredApplications; ++n) {
    const bool used = static_cast<std::size_t>(n) < entries.size();
    const AppRegistration empty{QString(), QString(), kEmptySlotCode};
    const AppRegistration& e = used ? entries[static_cast<std::size_t>(n)] : empty;
    // The write stands before "&& ok" so that one failure does not keep the later keys from being
    // written.
    ok = platform::writeProfileString(iniPath, kProductSection, slotKey("MenuString", n), e.menuText.toStdString()) && ok;
    ok = platform::writeProfileString(iniPath, kProductSection, slotKey("AppName", n), e.programPath.toStdString()) && ok;
    ok = platform::writeProfileString(iniPath, kProductSection, slotKey("DropImage", n), std::to_string(e.code)) && ok;
  }
  return ok;
}

QStringList DesktopApplicationFolders() { return desktopEntryFolders(); }

std::vector<AppRegistration> ReadDesktopApplications(const QStringList& folders,
                                                     const std::vector<AppRegistration>& taken) {
  std::vector<AppRegistration> offers;
  // Looks at the offers so far as well, so of two entries with one name the one from the earlier
  // folder stays.
  const auto isTaken = [&](const QString& name) {
    const auto same = [&](const AppRegistration& e) { return e.menuText == name; };
    return std::any_of(taken.begin(), taken.end(), same) || std::any_of(offers.begin(), offers.end(), same);
  };
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
      const QString entry = dir.filePath(file);
      if (DesktopEntryValue(entry, QStringLiteral("Type")) != QStringLiteral("Application") ||
          DesktopEntryValue(entry, QStringLiteral("NoDisplay")) == QStringLiteral("true") ||
          DesktopEntryValue(entry, QStringLiteral("Hidden")) == QStringLiteral("true"))
        continue;
      QString name = DesktopEntryValue(entry, QStringLiteral("Name[ja]"));
      if (name.isEmpty()) name = DesktopEntryValue(entry, QStringLiteral("Name"));
      const QString exec = DesktopEntryValue(entry, QStringLiteral("Exec"));
      const QStringList words = QProcess::splitCommand(exec);
      if (name.isEmpty() || words.isEmpty() || isTaken(name)) continue;
      const QString program = FindProgram(words.front());
      if (program.isEmpty()) continue;
      // %F and %U take several files at once, %f and %u one file per start.
      const bool oneFile = exec.contains(QStringLiteral("%f")) || exec.contains(QStringLiteral("%u"));
      // Gives 1000 or 2000; an Exec= without any such mark also counts as taking all files.
      offers.push_back({name, program, MakeLaunchCode(oneFile ? 1 : 2, 0)});
    }
  }
  std::sort(offers.begin(), offers.end(),
            [](const AppRegistration& a, const AppRegistration& b) { return a.menuText < b.menuText; });
  return offers;
}

std::vector<AppRegistration> ReadCandidates(const QString& appRegPath, const std::vector<AppRegistration>& registered) {
  std::vector<AppRegistration> candidates;
  QFile file(appRegPath);
  if (!file.open(QIODevice::ReadOnly)) return candidates;
  const QByteArray data = file.readAll();
  qsizetype pos = 0;
  for (;;) {
    const qsizetype cr = data.indexOf('\r', pos);
    if (cr < 0) break;
    const QString line = QString::fromUtf8(data.mid(pos, cr - pos));
    pos = cr + 1;
    if (pos < data.size() && data[pos] == '\n') ++pos;
    const qsizetype first = line.indexOf(QLatin1Char(','));
    const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(','), first + 1);
    if (second < 0) break;
    // "Viewer,/opt/view,1000" has its commas at 6 and 16, so the path is the 9 characters from 7.
    // A third field that is no number gives code 0.
    AppRegistration entry{line.left(first), line.mid(first + 1, second - first - 1), line.mid(second + 1).trimmed().toInt()};
    const bool known = std::any_of(registered.begin(), registered.end(),
                                   [&](const AppRegistration& r) { return r.menuText == entry.menuText; });
    if (!known) candidates.push_back(entry);
  }
  return candidates;
}

QString FindProgram(const QString& program) {
  if (program.isEmpty()) return {};
  if (program.contains(QLatin1Char('/'))) return isExecutableFile(program) ? QFileInfo(program).absoluteFilePath() : QString();
  const QString onPath = QStandardPaths::findExecutable(program);
  if (!onPath.isEmpty()) return onPath;
  // An installed application named by its desktop entry: its Exec program.
  const QString entry = DesktopEntryOf(program);
  if (entry.isEmpty()) return {};
  const QString exec = DesktopEntryValue(entry, QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0);
  // PATH has already failed for this very name, so a second search would find nothing.
  if (exec.isEmpty() || exec == program) return {};
  return exec.contains(QLatin1Char('/')) ? (isExecutableFile(exec) ? exec : QString())
                                         : QStandardPaths::findExecutable(exec);
}

// For files a and b, code 2000 gives one start with both, 1000 gives two starts, and 0 gives none,
// which StartRegisteredApplication reports as false.
std::vector<QStringList> LaunchArgumentLists(int code, const QStringList& files) {
  std::vector<QStringList> starts;
  switch (LaunchMode(code)) {
    case 0:
      if (files.size() <= 1) starts.push_back(files);
      break;
    case 1:
      // With no files the program still starts once, without arguments.
      if (files.isEmpty()) starts.push_back({});
      for (const QString& file : files) starts.push_back({file});
      break;
    default:
      starts.push_back(files);
      break;
  }
  return starts;
}

bool StartRegisteredApplication(const AppRegistration& entry, const QStringList& files, const ProgramStarter& starter) {
  // The program's own entries name no program of the user's: nothing stored
  // is started for them.
  if (entry.code < 0) return false;
  const QString program = FindProgram(entry.programPath);
  if (program.isEmpty()) return false;
  const std::vector<QStringList> starts = LaunchArgumentLists(entry.code, files);
  if (starts.empty()) return false;
  // Each list is tried even after a failure; the result is false if one of them failed.
  bool ok = true;
  for (const QStringList& arguments : starts)
    ok = (starter ? starter(program, arguments) : StartProgram(program, arguments, QFileInfo(program).absolutePath())) && ok;
  return ok;
}
