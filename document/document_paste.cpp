// DocumentEdits::PasteEntries: documents copied from any folder pasted into
// the open folder. Each is found again in its source folder's catalogue,
// checked against everything the open folder holds, then carried whole
// (entrycopy::TransferEntry): files first, rows after, never over an existing
// file. The folder is loaded again at the end, which the panes follow.

#include "document/document_edits.h"

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/document_selection.h"
#include "document/entry_copy.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace {

constexpr const char* kPasteCaption = "文書の貼り付け";

// Both strings go to snprintf whatever the pattern holds; a pattern with a single %s leaves b
// unread. The buffer takes 2047 bytes and the terminator, and longer text is cut.
std::string pasteText(const char* pattern, const std::string& a, const std::string& b = {}) {
  char text[2048];
  std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
  return text;
}

bool pastedFolderExists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isDir(); }
bool pastedFileExists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

// One run of a paste: the source catalogue open at the time, the failures
// met so far.
class EntryPasteRun {
 public:
  // The run keeps references to the caller's objects, current included, so it must end before they
  // do.
  EntryPasteRun(FolderDatabase& target, const CEntryHolder& shown, const std::string& current, const EntryPaste& paste,
                EditResult& result, std::function<void()> flush)
      : target_(target), shown_(shown), current_(current), paste_(paste), result_(result), flush_(std::move(flush)) {}
  // Closes a source still open when the run ends, whether the entries ran out or one of them
  // stopped the paste.
  ~EntryPasteRun() { closeSource(); }
  EntryPasteRun(const EntryPasteRun&) = delete;
  EntryPasteRun& operator=(const EntryPasteRun&) = delete;

  // False ends the whole paste.
  bool pasteOne(const PastedEntry& entry);

 private:
  // Queues the text without showing it. It waits in result_.failures until the caller's loop or
  // flush_ passes the list on.
  void tell(const std::string& text) {
    result_.failures.push_back({0, text, platform::Icon::Warning, kPasteCaption});
  }
  void tellNotFound(const std::string& name) {
    tell(pasteText("文書「 %s 」を貼り付けようとしましたが、コピーした文書を発見できませんでした。", name));
  }
  int noteDb(FolderDatabase& db, int code) {
    return NoteDbFailure(result_.failures, db, code);
  }
  // The item number is dropped, as the clash rules need a plain yes or no. A failed lookup is
  // noted among the failures.
  bool findItem(FolderDatabase& db, const std::string& title, const std::string& ext) {
    int found = 0, no = 0;
    noteDb(db, db.FindItem(title, ext, found, no));
    return found != 0;
  }
  // The catalogue rules by which a page or item of the source clashes with
  // what the current folder holds: the same name, its attached-text form, or
  // the document whose attached text it is.
  bool clashesInCatalogue(const ItemInfo& page) {
    if (findItem(target_, page.Title, page.Ext)) return true;
    // A page with title "a" and extension "doc" has the file a.doc, whose attached text could be
    // a.doc.TXT. An item titled "a.doc" with extension TXT would own that same file.
    if (findItem(target_, FileNameOf(page), "TXT")) return true;
    // The reverse case: a page titled "report.v2.doc" with extension TXT is cut at its last point,
    // and the item "report.v2" with extension "doc" is looked up. A title without a point cannot
    // be such a text.
    const std::size_t point = page.Title.rfind('.');
    return platform::asciiEqualsIgnoreCase(page.Ext, "TXT") && point != std::string::npos &&
           findItem(target_, page.Title.substr(0, point), page.Title.substr(point + 1));
  }
  // An empty openSource_ means that no source is open, so a second call does nothing.
  void closeSource() {
    if (!openSource_.empty()) source_.CloseFolder(), openSource_.clear();
  }
  bool openSource(const std::string& source);

  FolderDatabase& target_;
  const CEntryHolder& shown_;
  const std::string& current_;
  const EntryPaste& paste_;
  EditResult& result_;
  std::function<void()> flush_;
  // Kept between entries, so that a run of entries from one folder opens its catalogue once.
  FolderDatabase source_;
  std::string openSource_;
};

// Makes source the open catalogue, closing the one before it. The folder is remembered only after
// the open succeeds; after a refusal or a failure openSource_ stays empty, and the next entry from
// that folder tries again.
bool EntryPasteRun::openSource(const std::string& source) {
  if (openSource_ == source) return true;
  closeSource();
  const auto ask = [this](const std::string& text, const std::string& caption) {
    // Messages queued so far come before the question, so the user reads them in the order they
    // arose.
    flush_();
    // Without an ask callback the answer is no.
    return paste_.ask && paste_.ask(text, caption);
  };
  if (ReadyFolderCatalogue(source_, source, source + " 内のデータベースが壊れています。\nバックアップを使用しますか？",
                           kPasteCaption, ask, result_.failures)
          .declined)
    return false;
  if (noteDb(source_, source_.OpenFolder(source, true)) != 0) return false;
  openSource_ = source;
  return true;
}

// True also covers an entry that was refused: the reason is queued and the next one gets its turn.
// False comes from the folder limit, a failed file copy, or a duplicate callback that asks to
// stop.
bool EntryPasteRun::pasteOne(const PastedEntry& entry) {
  // A stack is known by its title alone, a single item by title and extension.
  const std::string name = entry.kind ? entry.title : FileNameOf(entry.title, entry.ext);
  const std::string source = platform::withoutTrailingSlash(entry.folder);
  if (!pastedFolderExists(source)) {
    tellNotFound(name);
    return true;
  }
  // Pasting into the folder the entry came from would clash with the entry itself, so this case
  // goes to the duplicate callback. Both paths have lost their trailing slash, which lets plain
  // string comparison work.
  if (source == current_) {
    closeSource();
    int found = 0, no = 0;
    noteDb(target_, entry.kind ? target_.FindStack(entry.title, found, no) : target_.FindItem(entry.title, entry.ext, found, no));
    if (!found) {
      tellNotFound(name);
      return true;
    }
    // An entry that the catalogue knows but the shown list lacks is passed over without a message,
    // as it is when no duplicate callback is set.
    if (shown_.Find(entry.kind, no) < 0 || !paste_.duplicate) return true;
    flush_();
    // The callback's true means stop, the opposite of this method's own result.
    return !paste_.duplicate(entry.kind, no);
  }
  if (!openSource(source)) return true;
  const int limit = paste_.folderLimit;
  int total = 0;
  noteDb(target_, target_.GetTotalItemCount(total));
  const std::string folderName = platform::fileNameOf(current_);
  const auto sameName = [&](const std::string& what) {
    tell(pasteText("フォルダ「 %s 」内に同名の文書「 %s 」が存在します。\n貼り付けを中止します。", folderName, what));
  };
  const auto overLimit = [&] {
    char text[128];
    std::snprintf(text, sizeof text, "データの登録は、各フォルダ %d 件までです", limit);
    tell(text);
  };
  int found = 0, no = 0;
  std::vector<ItemInfo> pages;
  if (entry.kind) {
    noteDb(source_, source_.FindStack(entry.title, found, no));
    if (!found) {
      tellNotFound(name);
      return true;
    }
    if (!ReadEntryPages(source_, 1, no, pages)) return true;
    // A stack counts with all its pages: with a limit of 1000 and 998 items present, two pages fit
    // and three are refused. The refusal ends the paste, even if a later, smaller entry would have
    // fitted.
    if (total + static_cast<int>(pages.size()) > limit) {
      overLimit();
      return false;
    }
    int there = 0, thereNo = 0;
    noteDb(target_, target_.FindStack(entry.title, there, thereNo));
    if (there) {
      sameName(entry.title);
      return true;
    }
  } else {
    if (total + 1 > limit) {
      overLimit();
      return false;
    }
    noteDb(source_, source_.FindItem(entry.title, entry.ext, found, no));
    ItemInfo item;
    // An item that now belongs to a stack no longer counts as the single document that was copied.
    if (!found || source_.GetItemInfo(no, item) != 0 || item.StackNo != 0) {
      tellNotFound(name);
      return true;
    }
    pages.push_back(item);
  }
  // Every page is checked before anything is copied: a stack goes whole or
  // not at all.
  for (const ItemInfo& page : pages) {
    const std::string file = FileNameOf(page);
    if (clashesInCatalogue(page)) {
      sameName(file);
      return true;
    }
    // The disk is asked as well as the catalogue, since a file may lie in the folder without a
    // row. The attached text's name has to be free too.
    for (const std::string& each : entrycopy::FileNamesOf(page)) {
      if (entrycopy::FileExistsCaseBlind(current_, each)) {
        if (entry.kind)
          tell(pasteText("フォルダ「 %s 」内に同名のファイル「 %s 」が存在します。\n貼り付けを中止します。", folderName, each));
        else
          sameName(file);
        return true;
      }
    }
    if (!pastedFileExists(source + "/" + file)) {
      tellNotFound(entry.kind ? name : file);
      return true;
    }
  }
  const entrycopy::TransferResult copied = entrycopy::TransferEntry(source_, entry.kind, no, target_, source, current_, true);
  // These are passed on whatever the outcome: a copy that is done can still have failed to set its
  // position.
  for (const entrycopy::CatalogueFailure& failure : copied.catalogueFailures)
    result_.failures.push_back({failure.code, failure.message});
  // A failed file copy would probably meet the next entry as well, so it ends the paste. Failed
  // rows concern this entry and let the others go on.
  if (copied.outcome == entrycopy::Outcome::FilesFailed) {
    tell(copied.error == ENOSPC ? "空き容量が不足しています。\n処理を中断します。"
                                : "ファイルの複製中にエラーが発生しました。\n処理を中断します。");
    return false;
  }
  // One entry carried over is enough for Done, and a later refusal does not take it back.
  if (copied.outcome == entrycopy::Outcome::Done) result_.status = EditResult::Status::Done;
  return true;
}

}  // namespace

// Checks the target folder, then the free space, and gives the folder a catalogue if it has none,
// before the first entry is tried. An early return leaves the reason in the result's failures or
// with the call that failed.
EditResult DocumentEdits::PasteEntries(const std::vector<PastedEntry>& entries, const EntryPaste& paste) {
  const CFD3Doc::EditScope edit(document_);
  EditResult result;
  const std::string current = platform::withoutTrailingSlash(document_.entries.GetFolderPath());
  FailureNotes checks(result.failures);
  if (CheckTargetFolder(platform::withTrailingSlash(current), "文書を貼り付けようとしましたが、貼り付け", checks))
    return result;
  if (CheckDiskFree(platform::withTrailingSlash(current), checks)) return result;
  int exists = 0;
  if (document_.CheckFolderDatabase(current, exists) != 0) return result;
  if (!exists) {
    FolderDatabase fresh;
    const int code = fresh.InitFolder(platform::workFolder(platform::workfolder::kDb), current);
    // A failed creation is noted without returning; the open that follows decides whether the
    // paste can go on.
    NoteDbFailure(result.failures, fresh, code);
  }
  if (!document_.OpenFolderDatabase(current)) {
    result.failures.push_back({0, "パスが不正です。(VMEP:01)"});
    beforeEntriesChange(result);
    return result;
  }
  {
    // The inner block destroys the run, and with it closes the source catalogue, before the folder
    // is loaded again.
    EntryPasteRun run(document_.db, document_.entries, current, paste, result, [&] { beforeEntriesChange(result); });
    for (const PastedEntry& entry : entries) {
      // Each refusal is shown (with a display) before the next entry is
      // tried, beside any catalogue message the next one meets.
      beforeEntriesChange(result);
      if (!run.pasteOne(entry)) break;
    }
  }
  // Passes on what the last entry queued, which the loop had no further turn to do.
  beforeEntriesChange(result);
  document_.LoadFolder(platform::withTrailingSlash(current), 0);
  return result;
}
