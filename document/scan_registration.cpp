#include "document/scan_registration.h"

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "document/fd3_doc.h"
#include "document/import_loop.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "document/kankyo_settings.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kSeparator = "／";

void appendPart(QString& title, const QString& part) {
  if (!title.isEmpty()) title += QString::fromUtf8(kSeparator);
  title += part;
}

// Moves the pages that were not registered out of the scan folder into a
// folder of their own under keepRoot; that folder, or empty when there was
// nothing to keep. When the folder cannot be made or a page cannot be
// moved, every page waits in the scan folder (those moved already go back),
// so the one folder the user is told of holds them all.
std::string keepPages(const std::string& scanFolder, const std::vector<std::string>& pages,
                      const std::string& keepRoot, bool& keptAll) {
  keptAll = true;
  if (pages.empty()) return {};
  const QString stamp = platform::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QDir root(QString::fromStdString(keepRoot));
  QString name = stamp;
  for (int k = 2; root.exists(name); ++k) name = stamp + QLatin1Char('-') + QString::number(k);
  if (platform::makeFolders(root.filePath(name).toStdString()) != 0) {
    keptAll = false;
    return scanFolder;
  }
  const QDir target(root.filePath(name));
  const QDir source(QString::fromStdString(scanFolder));
  const auto from = [&](const std::string& page) { return source.filePath(QString::fromStdString(page)).toStdString(); };
  const auto to = [&](const std::string& page) { return target.filePath(QString::fromStdString(page)).toStdString(); };
  std::vector<std::string> moved;
  for (const std::string& page : pages) {
    if (platform::renameNoReplace(from(page), to(page)) != 0) {
      keptAll = false;
    } else {
      moved.push_back(page);
    }
  }
  if (keptAll) return target.path().toStdString();
  for (const std::string& page : moved) platform::renameNoReplace(to(page), from(page));
  platform::removeEmptyFolder(root.filePath(name).toStdString());
  return scanFolder;
}

void tellKept(const std::string& folder, std::size_t count, JobDelegate& delegate) {
  char text[1200];
  std::snprintf(text, sizeof text, "スキャンした %zu ページを登録できませんでした。\n画像は次のフォルダに残してあります:\n%s",
                count, folder.c_str());
  delegate.ReportError(text, "スキャン");
}

// The scan folder and everything in it.
void removeScanFolder(const std::string& scanFolder) {
  DeleteFolderTree(scanFolder);
  platform::removeEmptyFolder(platform::withoutTrailingSlash(scanFolder));
}

// The pages' files in the scan folder deleted (their copies are registered).
void removeScanPages(const std::string& scanFolder, const std::vector<std::string>& pages) {
  for (const std::string& page : pages) platform::removeFile(platform::joinPath(scanFolder, page));
}

// Keeps pages (all of them or the tail that was not registered), tells the
// user, and deletes the scan folder only when nothing is left in it.
std::string keepAndTell(const std::string& scanFolder, const std::vector<std::string>& pages,
                        const std::string& keepRoot, JobDelegate& delegate) {
  bool keptAll = true;
  const std::string where = keepPages(scanFolder, pages, keepRoot, keptAll);
  if (!pages.empty()) tellKept(where, pages.size(), delegate);
  if (keptAll) removeScanFolder(scanFolder);
  return where;
}

}  // namespace

bool ClearScanFolder(const std::string& scanFolder, const std::string& keepRoot, JobDelegate& delegate) {
  const std::vector<std::string> waiting = CollectScannedPages(scanFolder);
  if (!waiting.empty()) {
    bool keptAll = true;
    const std::string where = keepPages(scanFolder, waiting, keepRoot, keptAll);
    if (!keptAll) return false;
    tellKept(where, waiting.size(), delegate);
  }
  removeScanFolder(scanFolder);
  // A folder that cannot be made is told of by the first page written to it.
  platform::makeFolders(scanFolder);
  return true;
}

ScanNaming ScanNamingOf(const KankyoSettings& settings) {
  return ScanNaming{settings.KankyoScanNameBase, settings.KankyoScanNameDate, settings.KankyoScanNameTime};
}

QString MakeScanTitle(const ScanNaming& naming, const QDateTime& when) {
  QString title = naming.base;
  const QDate d = when.date();
  const QTime t = when.time();
  if (naming.date == 1) {
    appendPart(title, QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()));
  } else if (naming.date == 2) {
    appendPart(title, QStringLiteral("%1月%2日").arg(d.month()).arg(d.day()));
  }
  if (naming.time == 1) {
    appendPart(title, QStringLiteral("%1時%2分").arg(t.hour()).arg(t.minute()));
  } else if (naming.time == 2) {
    appendPart(title, t.hour() < 12 ? QStringLiteral("午前%1時%2分").arg(t.hour()).arg(t.minute())
                                    : QStringLiteral("午後%1時%2分").arg(t.hour() - 12).arg(t.minute()));
  }
  // An entry without a title cannot be told from the others.
  if (title.isEmpty()) title = QString::fromUtf8(kScanFallbackTitle);
  return title;
}

std::vector<std::string> CollectScannedPages(const std::string& scanFolder) {
  static const QRegularExpression pageName(QStringLiteral("^([0-9]{1,9})\\.bmp$"),
                                           QRegularExpression::CaseInsensitiveOption);
  std::vector<std::pair<int, std::string>> found;
  const QDir dir(QString::fromStdString(scanFolder));
  for (const QString& name : dir.entryList(QDir::Files)) {
    const QRegularExpressionMatch m = pageName.match(name);
    if (!m.hasMatch()) continue;
    const int number = m.captured(1).toInt();
    if (number >= 1) found.emplace_back(number, name.toStdString());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [number, name] : found) names.push_back(std::move(name));
  return names;
}

ScanRegistrationResult ImportScannedPages(CFD3Doc& doc, const KankyoSettings& settings, const std::string& scanFolder,
                                          const std::string& keepRoot, const ScanRegistrationDisplay& display) {
  JobDelegate& delegate = display.delegate ? *display.delegate : MessageBoxDelegate();
  ScanRegistrationResult result;
  const std::vector<std::string> pages = CollectScannedPages(scanFolder);
  result.pages = static_cast<int>(pages.size());
  if (pages.empty()) {
    removeScanFolder(scanFolder);
    return result;
  }

  const std::string folder = platform::withoutTrailingSlash(doc.EntryList().GetFolderPath());
  int exists = 0;
  if (folder.empty() || doc.CheckFolderDatabase(folder, exists) != 0) {
    result.keptFolder = keepAndTell(scanFolder, pages, keepRoot, delegate);
    return result;
  }
  if (exists == 0) {
    FolderDatabase fresh;
    const int made = fresh.InitFolder(platform::workFolder(platform::workfolder::kDb), folder);
    // The new catalogue's own failure, not the last one of the document's.
    if (made != 0) delegate.ReportError(DbFailureForUser(made, fresh), platform::kDefaultCaption);
  }
  if (!doc.OpenFolderDatabase(folder)) {
    delegate.ReportError("パスが不正です。(DISI:01)", platform::kDefaultCaption);
    result.keptFolder = keepAndTell(scanFolder, pages, keepRoot, delegate);
    return result;
  }

  const std::string title = MakeScanTitle(ScanNamingOf(settings), platform::now()).toStdString();
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < pages.size(); ++i)
    titles.push_back(pages.size() == 1 ? title + ".bmp" : title + "の" + std::to_string(i + 1) + "頁目.bmp");
  const std::vector<std::string> attached(pages.size());

  doc.SetImportSettings(ImportSettingsOf(settings));
  if (display.bringForward) display.bringForward();
  std::vector<std::size_t> unregistered;
  EntryRef entry;
  entry.No = 0;
  {
    const std::unique_ptr<ImportProgress> progress = display.progress
                                                         ? display.progress(static_cast<int>(pages.size()))
                                                         : std::make_unique<SilentImportProgress>();
    ImportBatch batch(doc);
    batch.BeforeFile(platform::withTrailingSlash(folder));
    doc.ImportFileBatch(*progress, title, scanFolder, pages, attached, platform::withTrailingSlash(folder), titles,
                        &entry, std::nullopt, true, true, &unregistered);
    batch.AfterFile();
    batch.Commit();
  }
  if (display.bringForward) display.bringForward();
  doc.LoadFolder(platform::withTrailingSlash(folder), 0);
  if (entry.No > 0) {
    result.registered = true;
    result.entry = entry;
    doc.SelectEntry(entry.Kind, entry.No);
  }
  // A page refused (its title, a file that cannot be read) is kept as
  // surely as one the batch did not reach.
  if (!unregistered.empty()) {
    std::vector<std::string> rest, registered;
    for (std::size_t i = 0, k = 0; i < pages.size(); ++i) {
      const bool left = k < unregistered.size() && unregistered[k] == i;
      (left ? rest : registered).push_back(pages[i]);
      if (left) ++k;
    }
    result.keptFolder = keepAndTell(scanFolder, rest, keepRoot, delegate);
    // Where the rest wait in the scan folder, the pages registered leave it:
    // the next scan sets aside what is waiting there, and only those.
    if (result.keptFolder == scanFolder) removeScanPages(scanFolder, registered);
    return result;
  }
  removeScanFolder(scanFolder);
  return result;
}
