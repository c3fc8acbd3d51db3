#include "document/folder_intake.h"

#include "catalogue/catalogue_text.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/sjis_text.h"
#include "document/document_progress.h"
#include "document/fd3_doc.h"
#include "document/import_file.h"
#include "platform/cp932_forms.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string_view>

namespace {

constexpr std::size_t kRequestStringBuffer = 260;
constexpr std::size_t kFolderListBuffer = 65535;
constexpr const char* kMigrationCaption = "データ移行";
constexpr const char* kUnexpected = "処理中に予期しないエラーが発生しました。";
constexpr const char* kRenameNotice = "ファイル名にブリンデルでは扱えない文字が使われています。\nファイル名を変更します。";


void tell(JobDelegate& delegate, const std::string& text, const std::string& caption = platform::kDefaultCaption) {
  delegate.ReportError(text, caption);
}

// A name from a request file is looked up inside the drop folder only.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The file of the drop folder that a request's name means. The request is
// Shift-JIS, which has one wave dash (and one of a few other look-alikes)
// where a Linux name may hold either: a name not there as written is the
// file whose name has the same Shift-JIS forms.
std::string handedFileName(const std::string& importFolder, const std::string& name) {
  if (platform::pathExists(platform::joinPath(importFolder, name))) return name;
  const std::string wanted = platform::toCp932Forms(name);
  QDirIterator files(QString::fromStdString(importFolder), QDir::Files | QDir::Hidden | QDir::System);
  while (files.hasNext()) {
    const std::string candidate = files.next().section(QLatin1Char('/'), -1).toStdString();
    if (platform::toCp932Forms(candidate) == wanted) return candidate;
  }
  return name;
}

std::vector<std::string> slice(const std::vector<std::string>& all, std::size_t from, std::size_t count) {
  std::vector<std::string> part;
  for (std::size_t i = from; i < from + count; ++i) part.push_back(i < all.size() ? all[i] : std::string());
  return part;
}

// Beside the drop folder, never in it: its presence says that the last
// request was registered whole.
std::string completionMarker(const std::string& importFolder) {
  return platform::withoutTrailingSlash(importFolder) + ".done";
}

// What tells one file from another that later takes its name: device,
// inode, size and change time. Empty when nothing regular is there.
std::string fileIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// The completion marker lists what the finished request registered, a line
// each: the file's identity, a tab, its name in the drop folder.
std::string completionListing(const std::string& importFolder, const std::vector<std::string>& names) {
  std::string bytes;
  for (const std::string& name : names) {
    if (name.find_first_of("\t\n") != std::string::npos) continue;
    const std::string identity = fileIdentity(platform::joinPath(importFolder, name));
    if (!identity.empty()) bytes += identity + "\t" + name + "\n";
  }
  return bytes;
}

// Beside the drop folder too: the folders a list import registered into, so that a start after a kill can tell the
// handed-over files that have their rows from those that have none. It
// lives as long as the drop folder.
std::string intakeRecordPath(const std::string& importFolder) {
  return platform::withoutTrailingSlash(importFolder) + ".targets";
}

constexpr std::size_t kIntakeRecordMax = 1 << 20;

// The lines of a record beside the drop folder, empty ones left out; none
// when it is missing or unreadable.
std::vector<std::string> recordedLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string bytes;
  if (platform::readFileCapped(path, kIntakeRecordMax, &bytes) != 0) return lines;
  std::size_t from = 0;
  while (from < bytes.size()) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    if (end > from) lines.push_back(bytes.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// A folder made for the run is recorded before anything is registered in
// it. Unrecorded, its files would only be named as unregistered after a
// kill, so a failure here stops nothing.
void recordTargetFolder(const IntakeRun& run, const std::string& folder) {
  if (run.intakeRecord.empty()) return;
  std::string bytes;
  if (platform::pathExists(run.intakeRecord) &&
      platform::readFileCapped(run.intakeRecord, kIntakeRecordMax, &bytes) != 0)
    return;
  bytes += folder + "\n";
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  platform::writeFileReplacing(run.intakeRecord, {data, bytes.size()});
}

// A request file of the sibling application: no paper of its own.
bool isListImportRequest(const std::string& path) {
  const std::string extension = platform::extensionOf(platform::fileNameOf(path));
  return platform::asciiEqualsIgnoreCase(extension, "ini") &&
         platform::getProfileInt(path, "Command", "ImportObjCount", 0) > 0;
}

// An item as a request names it: its file in the drop folder, and its
// attached text's file (empty for none).
struct RequestedItem {
  std::string file;
  std::string text;
};

std::vector<RequestedItem> requestedItems(const std::string& requestFile, const std::string& section, int count) {
  std::vector<RequestedItem> items;
  for (int k = 1; k <= count; ++k) {
    const std::string number = std::to_string(k);
    const std::string title =
        platform::getProfileString(requestFile, section, "ItemTitle" + number, "", kRequestStringBuffer);
    const std::string ext =
        platform::getProfileString(requestFile, section, "ItemExt" + number, "", kRequestStringBuffer);
    const std::string textExt =
        platform::getProfileString(requestFile, section, "ItemAttachedExt" + number, "", kRequestStringBuffer);
    // A title without extension names the file "title" (a trailing point
    // never belonged to a file name where these requests are written).
    const std::string file = FileNameOf(title, ext);
    items.push_back({file, textExt.empty() ? std::string() : file + "." + textExt});
  }
  return items;
}

// The files of the drop folder that requestFile names in any of its objects.
std::set<std::string> filesNamedBy(const std::string& importFolder, const std::string& requestFile) {
  std::set<std::string> named;
  const int objects = platform::getProfileInt(requestFile, "Command", "ImportObjCount", 0);
  for (int n = 1; n <= objects; ++n) {
    const std::string section = "ImportObj" + std::to_string(n);
    const int count = platform::getProfileInt(requestFile, section, "ItemCount", 0);
    for (const RequestedItem& item : requestedItems(requestFile, section, count)) {
      for (const std::string* listed : {&item.file, &item.text})
        if (isPlainFileName(*listed)) named.insert(handedFileName(importFolder, *listed));
    }
  }
  return named;
}

// The regular files of the drop folder, by name.
std::vector<std::string> filesLyingIn(const std::string& importFolder) {
  std::vector<std::string> names;
  const QDir dir(QString::fromStdString(importFolder));
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    names.push_back(entry.toStdString());
  return names;
}

// Names, a line each, at most so many, then how many more.
std::string namedFilesLines(const std::vector<std::string>& names) {
  constexpr std::size_t kNamedFilesShown = 20;
  std::string lines;
  for (std::size_t i = 0; i < names.size() && i < kNamedFilesShown; ++i) lines += "\n" + names[i];
  if (names.size() > kNamedFilesShown) lines += "\nほか " + std::to_string(names.size() - kNamedFilesShown) + " ファイル";
  return lines;
}

int itemCount(CFD3Doc& doc) {
  int count = 0;
  if (doc.Database().GetTotalItemCount(count) != 0) return -1;
  return count;
}

}  // namespace

std::string RequestFileOfCommandLine(const std::string& commandLine, const std::string& switchName) {
  std::size_t at = 0;
  for (;; at += switchName.size()) {
    at = commandLine.find(switchName, at);
    if (at == std::string::npos) return {};
    const std::size_t end = at + switchName.size();
    const bool wordStart = at == 0 || commandLine[at - 1] == ' ';
    if (wordStart && end < commandLine.size() && commandLine[end] == ' ') break;
  }
  const std::size_t start = at + switchName.size() + 1;
  if (start < commandLine.size() && commandLine[start] == '"') {
    const std::size_t close = commandLine.find('"', start + 1);
    return commandLine.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
  }
  const std::size_t blank = commandLine.find(' ', start);
  return commandLine.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
}

bool CleanImportName(std::string& name, bool& messagePending, JobDelegate& delegate) {
  bool changed = false;
  for (;;) {
    std::size_t at = name.find('[');
    if (at != std::string::npos) {
      name[at] = '(';
    } else if ((at = name.find(']')) != std::string::npos) {
      name[at] = ')';
    } else if ((at = name.find_first_of("'#")) != std::string::npos) {
      name.erase(at, 1);
    } else {
      break;
    }
    changed = true;
    if (messagePending) {
      messagePending = false;
      tell(delegate, kRenameNotice);
    }
  }
  if (name.empty()) name = "NonTitle";
  return changed;
}

namespace {

// The full-width form of a character no title may hold and no Windows file
// name could: a stack title of a request is no file name, and "2026/12/13"
// keeps its meaning as "2026／12／13".
const char* fullWidthOfForbidden(char c) {
  switch (c) {
    case '"': return "”";
    case '\\': return "＼";
    case '/': return "／";
    case ':': return "：";
    case '<': return "＜";
    case '>': return "＞";
    case '*': return "＊";
    case '?': return "？";
    case '|': return "｜";
    default: return nullptr;
  }
}

// A request's stack title as a title the catalogue takes: cleaned as the
// names are, the other forbidden characters in their full-width forms,
// characters no title can keep (controls, those without a Shift-JIS code)
// left out, and cut to the longest title; "NonTitle" when nothing is left.
// Under a title the catalogue refuses, the pages would stay loose items.
std::string requestStackTitle(std::string title, IntakeRun& run) {
  CleanImportName(title, run.renameMessagePending, run.progress);
  std::string kept;
  bool changed = false;
  for (std::size_t at = 0; at < title.size();) {
    const std::size_t step =
        std::min(title.size() - at, platform::utf8SequenceLength(static_cast<unsigned char>(title[at])));
    const std::string character = title.substr(at, step);
    at += step;
    if (const char* wide = step == 1 ? fullWidthOfForbidden(character[0]) : nullptr) {
      kept += wide;
      changed = true;
    } else if (catalogue::checkNameText(character, catalogue::kTitleMaxBytes, false) != 0) {
      changed = true;
    } else {
      kept += character;
    }
  }
  kept = catalogue::cutToSjisBytes(kept, catalogue::kTitleMaxBytes);
  if (kept.empty()) kept = "NonTitle";
  if (changed && run.renameMessagePending) {
    run.renameMessagePending = false;
    tell(run.progress, kRenameNotice);
  }
  return kept;
}

}  // namespace

int CreateImportFolder(std::string& path, JobDelegate& delegate) {
  std::string free = path;
  if (platform::pathExists(free)) {
    free = MakeUniqueFileName(path);
    if (free.empty()) {
      tell(delegate, "フォルダの作成に失敗しました。(1)");
      return 1;
    }
  }
  // A folder made for the user's papers is the user's alone.
  if (platform::makeFolder(free, 0700) != 0) {
    tell(delegate, "フォルダの作成に失敗しました。(2)");
    return 2;
  }
  path = free;
  return 0;
}

void RefreshFolderBackup(const std::string& folder) {
  const std::string catalogue = platform::joinPath(folder, "info.mdb");
  if (!platform::pathExists(catalogue)) return;
  platform::copyFileReplacing(catalogue, platform::joinPath(folder, "info.bk"));
}

int RegisterIntakeGroup(IntakeRun& run, const std::string& stackTitle, const std::string& sourceFolder,
                        const std::vector<std::string>& names, const std::vector<std::string>& attached,
                        const std::vector<std::string>& titles) {
  CFD3Doc& doc = run.doc;
  if (run.targetFolder.empty()) {
    // Without a folder to register below, nothing is made anywhere else.
    if (run.openFolder.empty() || run.openFolder.front() != '/') {
      tell(run.progress, std::string(kUnexpected) + "(7)");
      return intake::kFirstFolderNotMade;
    }
    std::string first = platform::joinPath(run.openFolder, run.targetName);
    if (CreateImportFolder(first, run.progress) != 0) {
      tell(run.progress, std::string(kUnexpected) + "(7)");
      return intake::kFirstFolderNotMade;
    }
    recordTargetFolder(run, first);
    run.targetFolder = first;
    if (run.firstFolder.empty()) run.firstFolder = first;
  }
  const std::size_t total = names.size();
  std::size_t done = 0;
  while (done < total) {
    const std::string& target = run.targetFolder;
    if (CheckDiskFree(target, run.progress)) return intake::kDiskShort;
    int catalogueExists = 0;
    if (doc.CheckFolderDatabase(target, catalogueExists) != 0) return intake::kCatalogueCheckFailed;
    if (catalogueExists == 0) {
      const int code = doc.Database().InitFolder(platform::workFolder(platform::workfolder::kDb), target);
      if (code != 0) {
        doc.ShowCatalogueError(code);
        return intake::kCatalogueNotCreated;
      }
    }
    if (!doc.OpenFolderDatabase(target)) {
      tell(run.progress, run.openFailureMessage);
      return intake::kCatalogueNotOpened;
    }
    const int count = itemCount(doc);
    if (count < 0) return intake::kCatalogueCheckFailed;
    const auto remaining = static_cast<int>(total - done);
    // A fresh folder that still takes nothing would make folders forever:
    // it falls through to the "nothing to register" answer below.
    if (count > 0 && (count >= run.folderLimit || count + remaining > run.folderLimit)) {
      doc.CloseFolderDatabase();
      RefreshFolderBackup(target);
      std::string next = platform::joinPath(run.openFolder, run.targetName);
      if (CreateImportFolder(next, run.progress) != 0) {
        tell(run.progress, std::string(kUnexpected) + "(10)");
        return intake::kNextFolderNotMade;
      }
      recordTargetFolder(run, next);
      run.targetFolder = next;
      continue;
    }
    const int m = std::min(remaining, run.folderLimit - count);
    if (m < 1) {
      tell(run.progress, kUnexpected);
      return intake::kNothingToRegister;
    }
    const auto size = static_cast<std::size_t>(m);
    const std::string targetWithSlash = platform::withTrailingSlash(target);
    int code = -1;
    std::vector<std::size_t> unregistered, textsLeft;
    {
      ImportBatch batch(doc);
      batch.BeforeFile(targetWithSlash);
      code = doc.ImportFileBatch(run.progress, stackTitle, sourceFolder, slice(names, done, size),
                                 slice(attached, done, size), targetWithSlash, slice(titles, done, size), nullptr,
                                 std::nullopt, false, true, &unregistered, &textsLeft);
      batch.AfterFile();
      batch.Commit();
    }
    // A file the import refused was left where it was with its message, and
    // so was a text that no document took; the run must then keep what was
    // handed over. The items added cannot tell: a file of several pages
    // adds one for each.
    const int added = doc.Database().IsOpen() ? itemCount(doc) - count : 0;
    if (added > 0) run.registered += added;
    if (!unregistered.empty() || !textsLeft.empty() || added < m) run.incomplete = true;
    if (code == -1) return intake::kRegistrationAborted;
    done += size;
  }
  return intake::kDone;
}

// ---- the list import ------------------------------------------------------

int ImportRecognitionObject(IntakeRun& run, const std::string& importFolder, const std::string& requestFile,
                            int n) {
  const std::string section = "ImportObj" + std::to_string(n);
  const int count = platform::getProfileInt(requestFile, section, "ItemCount", 0);
  if (count <= 0) return intake::kNoItems;
  const std::string stackTitle = requestStackTitle(
      platform::getProfileString(requestFile, section, "StackTitle", "", kRequestStringBuffer), run);
  std::vector<std::string> names, attached, titles;
  for (const auto& [listed, listedText] : requestedItems(requestFile, section, count)) {
    if (!isPlainFileName(listed) || (!listedText.empty() && !isPlainFileName(listedText))) {
      tell(run.progress, "ファイル名が不正です。\n" + listed);
      run.incomplete = true;
      continue;
    }
    const std::string name = handedFileName(importFolder, listed);
    const std::string text = listedText.empty() ? std::string() : handedFileName(importFolder, listedText);
    run.handedFiles.push_back(name);
    if (!text.empty()) run.handedFiles.push_back(text);
    std::string cleaned = name;
    CleanImportName(cleaned, run.renameMessagePending, run.progress);
    names.push_back(name);
    attached.push_back(text);
    titles.push_back(cleaned);
  }
  if (names.empty()) return intake::kDone;
  return RegisterIntakeGroup(run, stackTitle, importFolder, names, attached, titles);
}

bool CheckListImportRequest(const std::string& requestFile, JobDelegate& delegate) {
  if (QFileInfo(QString::fromStdString(requestFile)).isFile()) return true;
  tell(delegate, "インポート情報がありません。");
  return false;
}

namespace {

// What a list-import run starts from, whichever papers it files: its
// progress at naught, no folder yet, the rename notice still to give, the
// record beside the drop folder, and nothing handed over or refused. A
// run that carries a second request judges it by its own papers alone.
void beginListIntake(IntakeRun& run, const std::string& importFolder) {
  run.progress.StepTo(0);
  run.targetFolder.clear();
  run.firstFolder.clear();
  run.renameMessagePending = true;
  run.intakeRecord = intakeRecordPath(importFolder);
  run.handedFiles.clear();
  run.incomplete = false;
}

// The items of the run's last target, counted while the registration still
// holds its catalogue open; -1 when that cannot be told.
int itemsInTarget(IntakeRun& run) {
  FolderDatabase& db = run.doc.Database();
  if (db.IsOpen())
    return platform::withoutTrailingSlash(db.FolderPath()) == run.targetFolder ? itemCount(run.doc) : -1;
  return platform::pathExists(FolderDatabase::CataloguePath(run.targetFolder)) ? -1 : 0;
}

// Removes a folder the run made when it holds its catalogue's files and
// nothing else. True when it went.
bool removeUnusedTarget(const std::string& folder) {
  const QDir dir(QString::fromStdString(folder));
  const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries)
    if (!entry.isFile() || entry.isSymLink() || !IsDatabaseFileName(entry.fileName().toStdString())) return false;
  return platform::removeTree(folder) == 0;
}

// The run is done with its last target, which it made: the catalogue
// closed and the backup refreshed. A target that took nothing goes
// instead: a paper refused at every start would leave an empty folder at
// each.
void leaveTarget(IntakeRun& run) {
  const int items = run.targetFolder.empty() ? -1 : itemsInTarget(run);
  run.doc.CloseFolderDatabase();
  if (run.targetFolder.empty()) return;
  if (items == 0 && removeUnusedTarget(run.targetFolder)) {
    if (run.firstFolder == run.targetFolder) run.firstFolder.clear();
    run.targetFolder.clear();
    return;
  }
  RefreshFolderBackup(run.targetFolder);
}

// Files each of papers (paths inside the drop folder) as a document of its
// own, all in a new list-import folder (more when the limit asks), and
// tells outcome which were filed and where. A file the import refuses stays
// where it lies; a registration that fails stops the filing there.
void fileEachAsADocument(IntakeRun& run, const std::string& importFolder, const std::vector<std::string>& papers,
                         ListImportOutcome& outcome) {
  if (papers.empty()) return;
  run.targetFolder.clear();
  for (const std::string& paper : papers) {
    const std::string folder = platform::parentPath(platform::joinPath(importFolder, paper));
    const std::string name = platform::fileNameOf(paper);
    std::string title = name;
    CleanImportName(title, run.renameMessagePending, run.progress);
    const int before = run.registered;
    const int code = RegisterIntakeGroup(run, std::string(), folder, {name}, {std::string()}, {title});
    if (outcome.strayFolder.empty()) outcome.strayFolder = run.targetFolder;
    if (run.registered > before) {
      run.handedFiles.push_back(paper);
      outcome.filedStrays.push_back(paper);
    }
    if (code != intake::kDone) {
      run.incomplete = true;
      break;
    }
  }
  leaveTarget(run);
  if (outcome.filedStrays.empty()) outcome.strayFolder.clear();
}

// The files the drop folder held when the request came that no request
// registers: ones an object without items cut the request off before, and
// ones no request names. Each becomes a document of its own in a list-import
// folder of their own, so that nothing handed over waits unseen in the
// drop folder. Files of another request lying there stay for its import,
// and so do files dropped while this one ran, whose request may follow.
void fileStrays(IntakeRun& run, const std::string& importFolder, const std::string& requestFile,
                const std::vector<std::string>& lyingAtStart, ListImportOutcome& outcome) {
  std::set<std::string> taken(run.handedFiles.begin(), run.handedFiles.end());
  taken.insert(platform::fileNameOf(requestFile));
  for (const std::string& name : filesLyingIn(importFolder)) {
    const std::string path = platform::joinPath(importFolder, name);
    if (name == platform::fileNameOf(requestFile) || !isListImportRequest(path)) continue;
    taken.insert(name);
    taken.merge(filesNamedBy(importFolder, path));
  }
  std::vector<std::string> strays;
  for (const std::string& name : lyingAtStart)
    if (!taken.count(name) && platform::isRegularFile(platform::joinPath(importFolder, name)) &&
        !isListImportRequest(platform::joinPath(importFolder, name)))
      strays.push_back(name);
  fileEachAsADocument(run, importFolder, strays, outcome);
}

}  // namespace

ListImportOutcome RunListImport(IntakeRun& run, const std::string& importFolder, const std::string& requestFile) {
  ListImportOutcome outcome;
  const std::vector<std::string> lyingAtStart = filesLyingIn(importFolder);
  const int objects = platform::getProfileInt(requestFile, "Command", "ImportObjCount", 0);
  beginListIntake(run, importFolder);
  bool whole = true;
  for (int n = 1; n <= objects; ++n) {
    const int result = ImportRecognitionObject(run, importFolder, requestFile, n);
    // An object without items is where the request ends: what came before
    // it is all it hands over.
    if (result == intake::kNoItems) break;
    if (result != intake::kDone) {
      whole = false;
      break;
    }
  }
  leaveTarget(run);
  if (whole && !run.incomplete) fileStrays(run, importFolder, requestFile, lyingAtStart, outcome);
  outcome.complete = whole && !run.incomplete;
  if (outcome.complete) {
    // Recorded outside the folder first: a deletion cut short leaves files
    // that were registered, and the next start finishes it.
    // The marker lists them, so that a start after a kill deletes these and
    // nothing that another request dropped beside them.
    const std::string done = completionMarker(importFolder);
    std::vector<std::string> registered = run.handedFiles;
    registered.push_back(platform::fileNameOf(requestFile));
    const std::string listing = completionListing(importFolder, registered);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(listing.data());
    const bool marked =
        platform::writeFileReplacing(done, {bytes, listing.size()}) == platform::ReplaceStage::Done;
    // Only what this request handed over: the next request's papers may
    // have been dropped beside them while this one was imported.
    for (const std::string& name : run.handedFiles) platform::removeFile(platform::joinPath(importFolder, name));
    platform::removeFile(platform::joinPath(importFolder, platform::fileNameOf(requestFile)));
    outcome.dropFolderDeleted = platform::removeEmptyFolder(platform::withoutTrailingSlash(importFolder)) == 0;
    if (marked) {
      // The record goes with the request, whether the folder went or not:
      // what stays is no file of this request's, and kept past it the
      // record's rows would claim a paper dropped beside for a later
      // request (a1.png beside the a1.txt filed) as registered, and the
      // next start would delete it. Before the marker: a kill between the
      // two leaves only the marker, which deletes nothing that lies there.
      platform::removeFile(run.intakeRecord);
      platform::removeFile(done);
    }
  }
  return outcome;
}

void TellListImportOutcome(const ListImportOutcome& outcome, const std::string& importFolder,
                           JobDelegate& delegate) {
  if (!outcome.filedStrays.empty())
    delegate.Tell(std::string(outcome.leftByEarlierRun
                                  ? "前回のリスト インポートで渡されたまま登録されていなかったファイルを、"
                                    "次のフォルダに登録しました。\n"
                                  : "インポートの依頼で登録されなかったファイルがインポート用のフォルダにあったため、"
                                    "次のフォルダに登録しました。\n") +
                      outcome.strayFolder + "\n" + namedFilesLines(outcome.filedStrays),
                  platform::Icon::Information, platform::kDefaultCaption);
  if (!outcome.complete)
    tell(delegate, "インポートできなかったファイルがあります。\nインポート用のフォルダはそのまま残しました。\n" + importFolder);
}

namespace {

// "その<n>" at the end of title, as the import numbers a taken title:
// title without it, or title itself.
std::string_view withoutNumbering(std::string_view title) {
  static constexpr std::string_view kNumbering = "その";
  std::size_t digits = title.size();
  while (digits > 0 && title[digits - 1] >= '0' && title[digits - 1] <= '9') --digits;
  if (digits == title.size() || digits < kNumbering.size() ||
      title.substr(digits - kNumbering.size(), kNumbering.size()) != kNumbering)
    return title;
  return title.substr(0, digits - kNumbering.size());
}

// The stack title a first page's title was made from ("<stack>の1頁目", the
// page perhaps numbered), or empty for any other title.
std::string firstPageStack(const std::string& title) {
  static constexpr std::string_view kFirstPage = "の1頁目";
  const std::string_view page = withoutNumbering(title);
  if (page.size() <= kFirstPage.size() || !page.ends_with(kFirstPage)) return {};
  return std::string(page.substr(0, page.size() - kFirstPage.size()));
}

// The rows of the folders a list import registered into, each claimed by
// one handed-over file at most: first each file claims the row of its own
// name; then a file left claims a row of its title under another extension,
// as the import stores a picture it converts or a web page it packs; last a
// file left claims the first page of a stack made of its pages, the stack
// titled after it (numbered when the title was taken).
class RegisteredRows {
 public:
  explicit RegisteredRows(const std::vector<std::string>& folders) {
    std::set<std::string> read;
    for (const std::string& folder : folders) {
      // A folder removed for holding nothing frees its name for the next
      // filing, which records it again: read twice, its rows would each
      // claim two papers.
      if (!read.insert(folder).second) continue;
      FolderDatabase db;
      // Opened as the open road opens it, so that copies whose rows were
      // never committed are gone and what counts is what was committed.
      if (!platform::isRegularFile(FolderDatabase::CataloguePath(folder)) || db.OpenFolder(folder, false) != 0)
        continue;
      if (db.GetFirstItem() == 0) {
        for (;;) {
          ItemInfo item;
          int end = 0;
          if (db.GetSingleItemNextInfo(item, end) != 0 || end) break;
          rows_.push_back({item.Title, item.Ext, item.TextExt, item.StackNo != 0 ? firstPageStack(item.Title) : ""});
        }
        db.PostSingleItem();
      }
      db.CloseFolder();
    }
  }

  // A document file under the title it was registered under, or the
  // attached text of one ("<document>.<TextExt>"); with converted, also
  // under another extension.
  bool claim(const std::string& cleanedName, bool converted) {
    if (claimRow(platform::stemOf(cleanedName), platform::extensionOf(cleanedName), nullptr, converted)) return true;
    const std::string document = platform::stemOf(cleanedName);
    if (document == cleanedName) return false;
    const std::string textExt = platform::extensionOf(cleanedName);
    return claimRow(platform::stemOf(document), platform::extensionOf(document), &textExt, converted);
  }

  // A file of several pages, registered as the pages of a stack of its own.
  // Its own title first, then a numbered one.
  bool claimPages(const std::string& cleanedName) {
    const std::string stem = platform::stemOf(cleanedName);
    for (const bool numbered : {false, true}) {
      for (Row& row : rows_) {
        if (row.document || row.firstPageOf.empty()) continue;
        const std::string_view stack = numbered ? withoutNumbering(row.firstPageOf) : row.firstPageOf;
        if (!platform::asciiEqualsIgnoreCase(stack, stem)) continue;
        row.document = true;
        return true;
      }
    }
    return false;
  }

 private:
  struct Row {
    std::string title, ext, textExt;
    std::string firstPageOf;  // a stack's first page: the stack title its title was made from
    bool document = false;    // claimed by its document file
    bool text = false;        // claimed by its attached text
  };

  // The catalogue compares titles and extensions without regard to ASCII case.
  bool claimRow(const std::string& title, const std::string& ext, const std::string* textExt, bool converted) {
    for (Row& row : rows_) {
      if (!platform::asciiEqualsIgnoreCase(row.title, title)) continue;
      if (platform::asciiEqualsIgnoreCase(row.ext, ext) == converted) continue;
      if (textExt && !platform::asciiEqualsIgnoreCase(row.textExt, *textExt)) continue;
      bool& claimed = textExt ? row.text : row.document;
      if (claimed) continue;
      claimed = true;
      return true;
    }
    return false;
  }

  std::vector<Row> rows_;
};

// The papers of the drop folder (the requests themselves are none), as
// paths inside it, sorted by whether a row of the recorded folders stands
// for them.
struct HandedPapers {
  std::vector<std::string> withRows, withoutRows;
};

HandedPapers sortHandedPapers(const std::string& importFolder) {
  RegisteredRows rows(recordedLines(intakeRecordPath(importFolder)));
  struct Paper {
    std::string name, cleaned;  // as it lies, and as the import names it
  };
  std::vector<Paper> papers;
  auto add = [&papers](std::string name) {
    std::string cleaned = platform::fileNameOf(name);
    bool noMessage = false;
    CleanImportName(cleaned, noMessage);
    papers.push_back({std::move(name), std::move(cleaned)});
  };
  const QDir dir(QString::fromStdString(importFolder));
  for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    std::string name = entry.toStdString();
    if (!isListImportRequest(platform::joinPath(importFolder, name))) add(std::move(name));
  }
  // What folders inside hold was never part of a request, but the filing
  // of leftovers registers it, and a kill before it was deleted leaves it
  // with a row. After the drop folder's own papers, in the order the
  // filing takes them, so that each claims the row it made.
  for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
    std::vector<std::string> inside;
    QDirIterator it(dir.filePath(entry), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) inside.push_back(dir.relativeFilePath(it.next()).toStdString());
    std::sort(inside.begin(), inside.end());
    for (std::string& name : inside) add(std::move(name));
  }
  HandedPapers sorted;
  enum class Pass { Named, Converted, Pages };
  // In name order, each pass over the papers the passes before left.
  for (const Pass pass : {Pass::Named, Pass::Converted, Pass::Pages}) {
    std::vector<Paper> unclaimed;
    for (Paper& paper : papers) {
      const bool claimed =
          pass == Pass::Pages ? rows.claimPages(paper.cleaned) : rows.claim(paper.cleaned, pass == Pass::Converted);
      if (claimed)
        sorted.withRows.push_back(std::move(paper.name));
      else
        unclaimed.push_back(std::move(paper));
    }
    papers = std::move(unclaimed);
  }
  for (Paper& paper : papers) sorted.withoutRows.push_back(std::move(paper.name));
  return sorted;
}

// The request files lying in the drop folder, with their identities.
std::vector<std::pair<std::string, std::string>> requestsLyingIn(const std::string& importFolder) {
  std::vector<std::pair<std::string, std::string>> requests;
  for (const std::string& name : filesLyingIn(importFolder)) {
    const std::string path = platform::joinPath(importFolder, name);
    if (isListImportRequest(path)) requests.emplace_back(name, fileIdentity(path));
  }
  return requests;
}

// The folders inside the drop folder that are empty, deepest first.
void removeEmptiedFolders(const std::string& importFolder) {
  std::vector<std::string> folders;
  QDirIterator it(QString::fromStdString(importFolder), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) folders.push_back(it.next().toStdString());
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a > b; });
  for (const std::string& folder : folders) platform::removeEmptyFolder(folder);
}

}  // namespace

void FinishListImportCompletion(const std::string& importFolder) {
  const std::string done = completionMarker(importFolder);
  for (const std::string& line : recordedLines(done)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = line.substr(tab + 1);
    const std::string path = platform::joinPath(importFolder, name);
    // A file that took the name since is another paper.
    if (isPlainFileName(name) && fileIdentity(path) == line.substr(0, tab)) platform::removeFile(path);
  }
  if (!platform::pathExists(done)) return;
  // The record beside it was that finished request's: its rows would claim
  // a later request's paper as registered.
  platform::removeFile(intakeRecordPath(importFolder));
  platform::removeFile(done);
}

DropFolderLeftovers TidyListImportDropFolder(const std::string& importFolder) {
  const std::string folder = platform::withoutTrailingSlash(importFolder);
  const std::string record = intakeRecordPath(importFolder);
  // A kill while the record or the mark beside the folder was written left
  // its temporary there.
  platform::removeStaleTemporaries(platform::parentPath(folder));
  FinishListImportCompletion(importFolder);
  DropFolderLeftovers leftovers;
  if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
    platform::removeFile(record);
    return leftovers;
  }
  const HandedPapers papers = sortHandedPapers(importFolder);
  // Registered before the kill: the rows keep them.
  bool rowsDone = true;
  for (const std::string& name : papers.withRows) {
    const int error = platform::removeFile(platform::joinPath(importFolder, name));
    if (error != 0 && error != ENOENT) rowsDone = false;
  }
  if (papers.withoutRows.empty()) {
    if (platform::removeTree(folder) == 0) platform::removeFile(record);
    return leftovers;
  }
  // Every paper a row stood for is gone. Kept, the rows would go on
  // claiming: a paper of the same name in a folder inside, or one dropped
  // since, would be taken for registered and deleted before the filing
  // of leftovers ever registered it.
  if (rowsDone) platform::removeFile(record);
  leftovers.papers = papers.withoutRows;
  leftovers.requests = requestsLyingIn(importFolder);
  return leftovers;
}

ListImportOutcome FileListImportLeftovers(IntakeRun& run, const std::string& importFolder,
                                          const DropFolderLeftovers& leftovers) {
  ListImportOutcome outcome;
  outcome.leftByEarlierRun = true;
  beginListIntake(run, importFolder);
  std::vector<std::string> lying;
  for (const std::string& paper : leftovers.papers)
    if (platform::isRegularFile(platform::joinPath(importFolder, paper))) lying.push_back(paper);
  fileEachAsADocument(run, importFolder, lying, outcome);
  for (const std::string& paper : run.handedFiles) platform::removeFile(platform::joinPath(importFolder, paper));
  outcome.complete = !run.incomplete;
  if (!outcome.complete) return outcome;
  // The requests were read by no import that finished: their papers are
  // filed now. One rewritten since is a new request, and stays.
  for (const auto& [name, identity] : leftovers.requests) {
    const std::string path = platform::joinPath(importFolder, name);
    if (fileIdentity(path) == identity) platform::removeFile(path);
  }
  removeEmptiedFolders(importFolder);
  outcome.dropFolderDeleted = platform::removeEmptyFolder(platform::withoutTrailingSlash(importFolder)) == 0;
  // Every paper it filed is gone: the record would only claim a later
  // request's papers as filed.
  platform::removeFile(run.intakeRecord);
  return outcome;
}

// ---- the migration --------------------------------------------------------

int SplitEarlierName(const std::string& name, std::string& base, std::string& stem, std::string& extension) {
  const std::string upper = platform::asciiUpper(name);
  std::size_t extensionSize = 0;
  auto endsWith = [&upper](std::string_view tail) {
    return upper.size() >= tail.size() && upper.compare(upper.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith(".TXT.WRD")) {
    extensionSize = 7;
  } else if (endsWith(".TXT")) {
    extensionSize = 3;
  } else {
    return 1;
  }
  extension = name.substr(name.size() - extensionSize);
  stem = name.substr(0, name.size() - extensionSize - 1);
  // ASCII digits never occur inside a multibyte character, so the trailing
  // run never cuts one.
  std::size_t end = stem.size();
  while (end > 0 && stem[end - 1] >= '0' && stem[end - 1] <= '9') --end;
  base = stem.substr(0, end);
  return 0;
}

std::vector<std::string> ReadMigrationCandidates(const std::string& requestFile) {
  std::vector<std::string> folders;
  if (platform::profileSectionNames(requestFile).empty()) return folders;
  for (const char* key : {"RegFolder", "FolderList", "SubFolders"}) {
    const std::string list = platform::getProfileString(requestFile, "OCRFD", key, "", kFolderListBuffer);
    std::size_t from = 0;
    while (from <= list.size()) {
      std::size_t semicolon = list.find(';', from);
      if (semicolon == std::string::npos) semicolon = list.size();
      if (semicolon > from) folders.push_back(list.substr(from, semicolon - from));
      from = semicolon + 1;
    }
  }
  return folders;
}

std::vector<std::string> KeepEarlierProductFolders(const std::vector<std::string>& folders, JobDelegate& delegate) {
  std::vector<std::string> kept;
  std::string missing;
  for (const std::string& folder : folders) {
    if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
      missing += "\n" + folder;
      continue;
    }
    if (platform::pathExists(platform::joinPath(folder, "info.idd")) && platform::pathExists(platform::joinPath(folder, "info.sig")))
      kept.push_back(folder);
  }
  if (!missing.empty()) tell(delegate, "次のフォルダが見つかりません。" + missing, kMigrationCaption);
  return kept;
}

namespace {

struct EarlierPage {
  std::string item;
  std::string attached;
  std::string base;
};

// The page image beside a record: "stem.BMP" as the folder spells it.
std::string imageFileOf(const std::string& stem, const std::vector<std::string>& files) {
  const std::string wanted = stem + ".BMP";
  if (std::find(files.begin(), files.end(), wanted) != files.end()) return wanted;
  for (const std::string& file : files)
    if (platform::asciiEqualsIgnoreCase(file, wanted)) return file;
  return wanted;
}

std::vector<EarlierPage> earlierPages(const std::vector<std::string>& files) {
  std::vector<std::string> records;
  for (const std::string& file : files) {
    std::string base, stem, extension;
    if (SplitEarlierName(file, base, stem, extension) == 0) records.push_back(file);
  }
  std::sort(records.begin(), records.end(),
            [](const std::string& a, const std::string& b) { return CompareTitles(a, b) < 0; });
  std::vector<EarlierPage> pages;
  for (std::size_t i = 0; i < records.size();) {
    std::string base, stem, extension;
    SplitEarlierName(records[i], base, stem, extension);
    std::string nextBase, nextStem, nextExtension;
    const bool pair =
        i + 1 < records.size() && SplitEarlierName(records[i + 1], nextBase, nextStem, nextExtension) == 0 &&
        nextStem == stem;
    if (pair) {
      pages.push_back({imageFileOf(stem, files), records[i], base});
      i += 2;
    } else {
      const bool text = platform::asciiEqualsIgnoreCase(extension, "TXT");
      pages.push_back({text ? records[i] : imageFileOf(stem, files), {}, base});
      i += 1;
    }
  }
  return pages;
}

}  // namespace

int MigrateEarlierFolder(IntakeRun& run, const std::string& folder) {
  const QDir dir(QString::fromStdString(folder));
  if (!dir.exists() || !dir.isReadable()) return intake::kFolderNotListed;
  std::vector<std::string> files;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) files.push_back(name.toStdString());
  const std::vector<EarlierPage> pages = earlierPages(files);
  for (std::size_t i = 0; i < pages.size();) {
    std::vector<std::string> names, attached, titles;
    const std::string& base = pages[i].base;
    for (; i < pages.size() && pages[i].base == base; ++i) {
      std::string title = pages[i].item;
      CleanImportName(title, run.renameMessagePending);
      names.push_back(pages[i].item);
      attached.push_back(pages[i].attached);
      titles.push_back(title);
    }
    const int code = RegisterIntakeGroup(run, base.empty() ? "NonTitle" : base, folder, names, attached, titles);
    if (code == intake::kRegistrationAborted) return intake::kGroupFailed;
    if (code != intake::kDone) return code;
  }
  return intake::kDone;
}

int RunEarlierMigration(IntakeRun& run, const std::vector<std::string>& folders) {
  run.firstFolder.clear();
  run.renameMessagePending = true;
  int code = intake::kDone;
  for (const std::string& folder : folders) {
    code = MigrateEarlierFolder(run, folder);
    if (code != intake::kDone) break;
  }
  run.doc.CloseFolderDatabase();
  if (!run.targetFolder.empty()) RefreshFolderBackup(run.targetFolder);
  return code;
}
