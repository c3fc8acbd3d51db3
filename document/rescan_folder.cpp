#include "document/rescan_folder.h"

#include "catalogue/catalogue_records.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "catalogue/sjis_text.h"
#include "document/fd3_doc.h"
#include "document/html_page_drawing.h"
#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "document/import_file.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

namespace ic = importclass;

namespace {

constexpr const char* kNeverRegistered[] = {".DLL", ".SYS", ".VXD", ".386", ".DRV", ".PNF"};

bool cancelled(JobDelegate* progress) { return progress && progress->PumpAndCheckCancel(); }

void tellRescanFailure(JobDelegate* progress, const std::string& text) {
  (progress ? *progress : MessageBoxDelegate()).ReportError(text, platform::kDefaultCaption);
}

bool endsWithIgnoringCase(const std::string& name, const char* tail) {
  const std::size_t n = std::char_traits<char>::length(tail);
  if (name.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != tail[i]) return false;
  }
  return true;
}

bool neverRegistered(const std::string& name) {
  return std::any_of(std::begin(kNeverRegistered), std::end(kNeverRegistered),
                     [&](const char* tail) { return endsWithIgnoringCase(name, tail); });
}

void report(FolderDatabase& db, int code) { ShowDbError(code, db, false); }

// Regular files and folders of path (not hidden), in listing order. A link
// to a folder is listed as a folder (the walk decides whether to enter it);
// a link to a file is not listed: the document would be a file elsewhere,
// outside the folder's care.
void listFolder(const std::string& path, std::vector<std::string>* files, std::vector<std::string>* folders) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    // The listing's own type spares a stat per file; links and file
    // systems that give no type are stat'ed (a link counts as what it names).
    bool isDir = entry->d_type == DT_DIR;
    bool isReg = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat st {};
      if (::lstat((path + name).c_str(), &st) != 0) continue;
      const bool link = S_ISLNK(st.st_mode);
      if (link && ::stat((path + name).c_str(), &st) != 0) continue;
      isDir = S_ISDIR(st.st_mode);
      isReg = S_ISREG(st.st_mode) && !link;
    }
    if (isDir) {
      if (folders) folders->push_back(name);
    } else if (isReg) {
      if (files) files->push_back(name);
    }
  }
}

std::string readHead(const std::string& path) {
  std::string bytes;
  platform::readFileHead(path, 16, &bytes);
  return bytes;
}

// Paths are counted in Shift-JIS bytes against the limit the catalogue's
// other commands keep (a copy into a folder checks the same 260).
constexpr int kPathLimit = 260;
constexpr int kCatalogueNameBytes = 8;  // "info.mdb"

bool titleOk(const std::string& title, const std::string& ext) { return CheckTitle(title, ext, std::string()) == 0; }

// A transaction of the caller's over one folder's catalogue writes: a
// durable commit waits for the disk, so the folder's changes are committed
// once, when the scope ends, whichever way it ends (what was done stays, a
// cancel included). A crash loses at most that folder's changes, which the
// next rescan makes again.
class FolderWrites {
 public:
  explicit FolderWrites(FolderDatabase& db) : db_(db), transaction_(db) {}
  ~FolderWrites() {
    if (transaction_.result() == 0) report(db_, transaction_.Commit());
  }
  FolderWrites(const FolderWrites&) = delete;
  FolderWrites& operator=(const FolderWrites&) = delete;

 private:
  FolderDatabase& db_;
  CatalogueTransaction transaction_;
};

// The folder's items by their case-blind file name, read in one pass so that
// each file found on disk is looked up without a query. Kept in step with the
// registrations and renames the rescan makes.
class KnownItems {
 public:
  struct Entry {
    int itemNo = 0;
    std::string name;  // the registered file name, as cased in the catalogue
  };
  // false when the catalogue could not be read (reported).
  bool Load(FolderDatabase& db) {
    int code = db.GetFirstItem();
    report(db, code);
    while (code == 0) {
      ItemInfo item;
      int end = 0;
      code = db.GetSingleItemNextInfo(item, end);
      report(db, code);
      if (code != 0 || end) break;
      Add(item.ItemNo, FileNameOf(item));
    }
    db.PostSingleItem();
    return code == 0;
  }
  // The first registration of a case-blind name wins, as a lookup by name finds it.
  void Add(int itemNo, const std::string& name) { items_.try_emplace(platform::asciiUpper(name), Entry{itemNo, name}); }
  void Remove(const std::string& name) { items_.erase(platform::asciiUpper(name)); }
  const Entry* Find(const std::string& title, const std::string& ext) const {
    const auto it = items_.find(platform::asciiUpper(FileNameOf(title, ext)));
    return it == items_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, Entry> items_;
};

}  // namespace

namespace {

using VisitedFolders = std::set<std::pair<dev_t, ino_t>>;

// catalogued (may be null) is set when the folder at path came out of its
// rescan with a catalogue.
bool rescanTree(CFD3Doc& doc, JobDelegate* progress, const std::string& path, int folderMax,
                RescanReport& result, VisitedFolders& visited, const DesktopBounds& bounds,
                bool* catalogued = nullptr) {
  if (cancelled(progress)) return true;
  // A folder reached a second time (a link back up the tree, or a second
  // name of one folder) is not walked again: a loop of links would make the
  // walk endless.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !visited.emplace(st.st_dev, st.st_ino).second) return false;
  if (IsReservedForDocuments(path)) return false;
  if (RescanFolder(doc, progress, path, folderMax, result)) return true;
  if (catalogued)
    *catalogued = doc.Database().IsOpen() && doc.FolderPath() == platform::withoutTrailingSlash(path);
  std::vector<std::string> folders;
  listFolder(path, nullptr, &folders);
  for (const std::string& name : folders) {
    // Named, once, where the walk meets it: nothing below it could be filed.
    if (!platform::utf8IsValid(name)) {
      result.notUtf8.push_back(path + name);
      continue;
    }
    if (IsReservedForDocuments(path + name + "/")) continue;
    // A folder named as a catalogue file is no folder of documents (the tree
    // does not show it): nothing is filed in it.
    if (IsDatabaseFileName(name)) continue;
    // A link out of the desktop is never followed: its folders are not ours.
    if (!bounds.HoldsEntry(path + name)) continue;
    if (rescanTree(doc, progress, path + name + "/", folderMax, result, visited, bounds)) return true;
  }
  return false;
}

}  // namespace

bool RescanFolderTree(CFD3Doc& doc, JobDelegate* progress, const std::string& path, int folderMax,
                      RescanReport& result, const std::string& desktopRoot) {
  const DesktopBounds bounds(desktopRoot.empty() ? path : desktopRoot);
  if (!bounds.Holds(path)) return false;
  VisitedFolders visited;
  bool catalogued = false;
  if (rescanTree(doc, progress, path, folderMax, result, visited, bounds, &catalogued)) return true;
  // The document drops the catalogue of a folder that holds nothing when it
  // leaves it: for the subfolders, or at the end of the walk. The folder
  // the rescan was asked for keeps the one it was given, closed, for the
  // window to open next.
  if (catalogued) {
    doc.CloseFolderDatabase();
    const std::string folder = platform::withoutTrailingSlash(path);
    int exists = 0;
    if (doc.CheckFolderDatabase(folder, exists) == 0 && exists == 0)
      report(doc.Database(), doc.Database().InitFolder(platform::workFolder(platform::workfolder::kDb), folder));
  }
  return false;
}

bool RescanFolder(CFD3Doc& doc, JobDelegate* progress, const std::string& path, int folderMax,
                  RescanReport& result) {
  if (cancelled(progress)) return true;
  if (progress) progress->SetProgressText("検索中...\n" + path);
  const std::string folder = platform::withoutTrailingSlash(path);
  // A folder whose catalogue path would pass the program's path limit is
  // left as it is, as the other folder commands leave it.
  if (platform::cp932Length(path) + kCatalogueNameBytes > kPathLimit) return false;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Nothing can be registered or unregistered there: said once, in the report.
  if (!platform::folderTakesWrites(folder)) {
    result.readOnly.push_back(folder);
    return false;
  }
  if (!platform::utf8IsValid(folder)) {
    result.notUtf8.push_back(folder);
    return false;
  }
  // No step can make or open a catalogue there: named once, in the report.
  if (FolderDatabase::CatalogueIsNotAFile(folder)) {
    result.notAFile.push_back(FolderDatabase::CataloguePath(folder));
    return false;
  }
  doc.CreateImageEngine(true);
  FolderDatabase& db = doc.Database();

  // Items whose files are gone.
  int exists = 0;
  if (doc.CheckFolderDatabase(folder, exists) != 0) {
    if (FolderDatabase::IsInUse(db.GetDbLastError())) result.inUse.push_back(folder);
    return false;
  }
  if (exists) {
    if (!doc.OpenFolderDatabase(folder)) {
      if (FolderDatabase::IsInUse(db.GetDbLastError()))
        result.inUse.push_back(folder);
      else
        tellRescanFailure(progress, "パスが不正です。(DUFS:01)");
      return false;
    }
    int total = 0;
    report(db, db.GetTotalItemCount(total));
    if (total > 0) {
      std::vector<std::pair<int, std::string>> items;
      int code = db.GetFirstItem();
      report(db, code);
      bool stop = false;
      while (code == 0) {
        ItemInfo item;
        int end = 0;
        code = db.GetSingleItemNextInfo(item, end);
        report(db, code);
        if (code != 0 || end) break;
        items.emplace_back(item.ItemNo, path + FileNameOf(item));
        if (cancelled(progress)) {
          stop = true;
          break;
        }
      }
      db.PostSingleItem();
      if (stop) return true;
      FolderWrites writes(db);
      for (const auto& [itemNo, file] : items) {
        // Only a file that is really gone: a file we may not read now stays.
        if (platform::lookUp(file) != ENOENT) continue;
        DissolvedStack dissolved;
        const int removed = db.UnregisterItem(itemNo, dissolved);
        report(db, removed);
        if (removed == 0) ++result.unregistered;
      }
    }
    if (cancelled(progress)) return true;
  }

  // A folder without a catalogue gets one.
  if (doc.CheckFolderDatabase(folder, exists) != 0) return false;
  if (!exists) {
    doc.CloseFolderDatabase();
    report(db, db.InitFolder(platform::workFolder(platform::workfolder::kDb), folder));
  }
  if (!doc.OpenFolderDatabase(folder)) {
    tellRescanFailure(progress, "パスが不正です。(DUFS:02)");
    return false;
  }
  std::vector<std::string> files;
  listFolder(path, &files, nullptr);
  files.erase(std::remove_if(files.begin(), files.end(), neverRegistered), files.end());
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const std::size_t pa = a.rfind('.');
    const std::size_t pb = b.rfind('.');
    const int byTitle = CompareTitles(a.substr(0, pa), b.substr(0, pb));
    if (byTitle != 0) return byTitle < 0;
    return CompareTitles(pa == std::string::npos ? std::string() : a.substr(pa + 1),
                         pb == std::string::npos ? std::string() : b.substr(pb + 1)) < 0;
  });
  if (cancelled(progress)) return true;
  return RegisterFoundFiles(doc, progress, path, files, folderMax, result);
}

namespace {

void thumbnailOfDrawnPage(CFD3Doc& doc, ImageEngine& engine, const std::string& file, ItemInfo& item) {
  if (HtmlPageDrawing().Draw(engine, file)) {
    engine.SetXResolution(HtmlPageDrawing::kThumbnailDpi);
    engine.SetYResolution(HtmlPageDrawing::kThumbnailDpi);
    doc.StoreThumbnail(nullptr, &engine, item);
  } else {
    item.ImageLevel = 0;
    report(doc.Database(), doc.Database().SetItemInfo(item, fieldmask::kItemImageLevel));
  }
  engine.SetImageHandle(0);
}

}  // namespace

bool RegisterFoundFiles(CFD3Doc& doc, JobDelegate* progress, const std::string& path,
                        const std::vector<std::string>& names, int folderMax, RescanReport& result) {
  FolderDatabase& db = doc.Database();
  const int today = platform::todayYmd();
  int count = 0;
  report(db, db.GetTotalItemCount(count));
  bool full = false;
  std::vector<std::string> deferred;
  if (!doc.imageEngine()) doc.CreateImageEngine(false);
  ImageEngine* engine = doc.imageEngine();
  KnownItems known;
  if (!known.Load(db)) return false;
  {
    FolderWrites writes(db);
    for (const std::string& name : names) {
      if (cancelled(progress)) return true;
      if (IsDatabaseFileName(name) || neverRegistered(name)) continue;
      const std::size_t point = name.rfind('.');
      if (point == std::string::npos) continue;
      const std::string title = name.substr(0, point);
      const std::string ext = name.substr(point + 1);
      if (title.empty() || ext.empty()) continue;
      const std::string file = path + name;
      if (!titleOk(title, ext) || platform::cp932Length(file) > kPathLimit) {
        result.skipped.push_back(file);
        continue;
      }
      if (!catalogue::isValidTitle(title) || !catalogue::isValidExtension(ext)) {
        // The catalogue refuses the name; its lookup says why.
        int found = 0, itemNo = 0;
        report(db, db.FindItem(title, ext, found, itemNo));
        continue;
      }
      if (const KnownItems::Entry* entry = known.Find(title, ext)) {
        // The catalogue is case-blind: a name that differs from the
        // registered one only in case is another file, kept and reported.
        if (entry->name != name) result.skipped.push_back(file);
        continue;
      }
      if (!engine) continue;
      std::uint32_t classWord = ClassifyImportFile(*engine, file, readHead(file));
      std::uint32_t kind = classWord & ic::kKindMask;
      if (kind == ic::kKindZrvUni) {
        deferred.push_back(name);
        continue;
      }
      if (kind == ic::kKindKpxDraw) classWord = ic::kOther;
      // An image registered in place is shown as one page: a file of more
      // pages is kept as a plain document.
      if (kind == ic::kKindImage && engine->GetFileInfo(file, 2, 0) == 0 && engine->GetInfoPageCount() >= 2)
        classWord = ic::kOther;
      kind = classWord & ic::kKindMask;

      // A text named after a document: its attached text.
      if (kind == (ic::kText & ic::kKindMask)) {
        const std::size_t inner = title.rfind('.');
        if (inner != std::string::npos && inner > 0 && inner + 1 < title.size()) {
          const std::string docTitle = title.substr(0, inner);
          const std::string docExt = title.substr(inner + 1);
          const KnownItems::Entry* docEntry = titleOk(docTitle, docExt) ? known.Find(docTitle, docExt) : nullptr;
          if (docEntry) {
            ItemInfo owner;
            if (db.GetItemInfo(docEntry->itemNo, owner) == 0 && owner.TextExt.empty() &&
                FileNameOf(owner) == title) {
              owner.TextExt = ext;
              owner.LastModifiedDate = owner.LastAccessedDate = today;
              const int stored = db.SetItemInfo(owner, fieldmask::kItemTextExt | fieldmask::kItemLastModifiedDate |
                                                           fieldmask::kItemLastAccessedDate);
              report(db, stored);
              if (stored == 0) ++result.attached;
            }
            continue;
          }
        }
      }

      // An image whose text an earlier scan registered as an item of its own.
      if (kind == ic::kKindImage) {
        if (const KnownItems::Entry* textEntry = known.Find(name, "TXT")) {
          ItemInfo text;
          if (db.GetItemInfo(textEntry->itemNo, text) == 0 && text.FullTextLevel == 3) {
            const std::string textName = FileNameOf(text);
            text.Title = title;
            text.Ext = ext;
            text.TextExt = "TXT";
            text.ImageLevel = kImageLevelImage;
            text.OLELevel = 0;
            text.FullTextLevel = 0;
            text.LastModifiedDate = text.LastAccessedDate = today;
            const int stored = db.SetItemInfo(
                text, fieldmask::kItemTitle | fieldmask::kItemImageLevel | fieldmask::kItemOLELevel |
                          fieldmask::kItemFullTextLevel | fieldmask::kItemTextExt | fieldmask::kItemLastModifiedDate |
                          fieldmask::kItemLastAccessedDate);
            report(db, stored);
            if (stored == 0) {
              known.Remove(textName);
              known.Add(text.ItemNo, name);
              doc.StoreThumbnail(nullptr, engine, text);
              ++result.attached;
            }
          }
          continue;
        }
      }

      if (!full && count + 1 > folderMax) {
        // Told once the walk is over, so that no message stands over the
        // progress box while it runs.
        full = true;
        result.full.push_back({path, {}});
      }
      if (full) {
        result.full.back().leftOut.push_back(name);
        continue;
      }
      ItemInfo item;
      item.Title = title;
      item.Ext = ext;
      item.ImageLevel = ic::ImageLevelOf(classWord);
      item.OLELevel = ic::OleLevelOf(classWord);
      item.FullTextLevel = ic::FullTextLevelOf(classWord);
      item.OfficialDate = item.LastModifiedDate = item.LastAccessedDate = today;
      const int code = db.RegisterItem(item);
      report(db, code);
      if (code == 0) {
        known.Add(item.ItemNo, name);
        ++count;
        ++result.registered;
        // A web page or a mail has no picture of its own for the next load
        // to scale: its thumbnail is the drawn page, made now as the import
        // makes it, or it is shown as a plain document.
        if ((classWord & ic::kLevelMask) == ic::kLevelHtml && (classWord & ic::kFormatMask) == 8)
          thumbnailOfDrawnPage(doc, *engine, file, item);
      }
    }
  }
  // The imports commit by themselves; the registrations above are committed by now.
  if (!full) {
    for (const std::string& name : deferred) {
      const int imported = doc.ImportFile(nullptr, nullptr, path + name, path, nullptr,
                                          std::nullopt, false, false);
      if (imported == -1) return true;
      if (imported == -2) break;
      if (imported == 1) DeleteFileForce(path + name);
    }
  }
  return false;
}

std::string RescanReportMessage(const RescanReport& report) {
  std::string text;
  if (!report.skipped.empty()) {
    text = "次のファイルは名前のため登録しませんでした。";
    for (const std::string& file : report.skipped) text += "\n" + DisplayPath(file);
  }
  for (const RescanReport::FullFolder& folder : report.full) {
    if (!text.empty()) text += "\n\n";
    text += folder.path + "\nこのフォルダは登録上限を超えました。\n追加登録できません。";
    const std::size_t count = folder.leftOut.size();
    text += "\n登録しなかったファイル: " + std::to_string(count) + " 件";
    for (std::size_t i = 0; i < count && i < kNamedLeftOutFiles; ++i) text += "\n  " + folder.leftOut[i];
    if (count > kNamedLeftOutFiles) text += "\n  ほか " + std::to_string(count - kNamedLeftOutFiles) + " 件";
  }
  std::string passedOver;
  AppendFolderList(passedOver, report.readOnly, "個のフォルダは読み取り専用のため、ファイルを登録できません。");
  AppendFolderList(passedOver, report.inUse, "個のフォルダは他のプログラムで使用中のため、更新していません。");
  AppendFolderList(passedOver, report.notAFile, "個のフォルダはデータベースがファイルではないため、使えません。");
  std::vector<std::string> notUtf8;
  for (const std::string& folder : report.notUtf8) notUtf8.push_back(DisplayPath(folder));
  AppendFolderList(passedOver, notUtf8, "個のフォルダは名前が UTF-8 の文字ではないため、使えません。");
  if (!passedOver.empty()) text += (text.empty() ? "" : "\n\n") + passedOver;
  return text;
}
