// DocumentEdits::CarryToFolder: entries of the open folder copied or moved
// into another folder. The target's catalogue is checked, made or restored
// first; each entry is then checked (entrycopy::CheckEntryCopy) and carried
// whole (entrycopy::TransferEntry), so a refused or failed entry keeps its
// files, rows and entry. A move takes out of the entry list only the entries
// that arrived in the target.

#include "document/document_edits.h"

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/entry_copy.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Takes patterns with up to four %s and nothing else; arguments a pattern does not use are
// ignored. The result is cut at 2047 bytes.
std::string carryText(const char* pattern, const std::string& a, const std::string& b = {},
                      const std::string& c = {}, const std::string& d = {}) {
  char text[2048];
  std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  return text;
}

// Why CheckEntryCopy refused an entry, as the user is told.
std::string refusalText(int check, const std::string& verb, const std::string& targetText, const std::string& name) {
  // The arguments follow the order of each sentence, so the verb comes first, last or twice; a
  // change of wording must move them along.
  switch (check) {
    case entrycopy::kStackExists:
    case entrycopy::kItemExists:
      return carryText("%s先のフォルダ「 %s 」に同名の文書「 %s 」が存在します。\n%sを中止します。", verb, targetText, name,
                       verb);
    case entrycopy::kFileMissing:
      return carryText("登録されているファイル「 %s 」を発見できませんでした。\nこの文書は%sできません。", name, verb);
    case entrycopy::kFileExists:
      return carryText("%s先のフォルダ「 %s 」に同名のファイル「 %s 」が存在します。\n%sを中止します。", verb, targetText,
                       name, verb);
    case entrycopy::kPathTooLong:
      return carryText("文書「 %s 」はタイトルが長すぎる為、フォルダ「 %s 」に%sできません。\n%sを中止します。", name,
                       targetText, verb, verb);
    default:
      return carryText("%sを中止します。", verb);
  }
}

// The target folder's catalogue, open for writing; false (with the failures
// noted) when it cannot be had.
class CarryTarget {
 public:
  // Keeps references only, so everything passed must outlive the object; in CarryToFolder the
  // strings and the result are declared before it and so destroyed after it.
  CarryTarget(const FolderCarry& carry, const std::string& folder, const std::string& verb,
              const std::string& caption, EditResult& result)
      : carry_(carry), folder_(folder), verb_(verb), caption_(caption), result_(result) {}
  // Covers the early returns of CarryToFolder; its normal end closes the folder itself.
  ~CarryTarget() {
    if (db.IsOpen()) db.CloseFolder();
  }
  CarryTarget(const CarryTarget&) = delete;
  CarryTarget& operator=(const CarryTarget&) = delete;

  bool open() {
    const FolderCatalogueCheck ready =
        ReadyFolderCatalogue(db, folder_, verb_ + "先のデータベースが壊れています。\nバックアップを使用しますか？", caption_,
                             carry_.ask, result_.failures);
    // Nothing is told here: a declined question needs no message, and a failed creation has
    // already been passed to NoteDbFailure.
    if (ready.declined || !ready.made) return false;
    if (ready.version != kCatalogueDatabaseVersion) {
      tell(verb_ + "先のデータベースのバージョンが違います。\n処理を中断します。", platform::Icon::Error);
      return false;
    }
    return noteDb(db.OpenFolder(folder_, false)) == 0;
  }

  void tell(const std::string& text, platform::Icon icon = platform::Icon::Warning) {
    result_.failures.push_back({0, text, icon, caption_});
  }
  int noteDb(int code) {
    return NoteDbFailure(result_.failures, db, code);
  }

  FolderDatabase db;

 private:
  const FolderCarry& carry_;
  const std::string& folder_;
  const std::string& verb_;
  const std::string& caption_;
  EditResult& result_;
};

}  // namespace

// Settles the catalogue in up to three steps: look at it, restore the backup if the look gives a
// positive code, and create a new one if none is there or the restored one fails too. The caller
// must test declined and made before it relies on version.
FolderCatalogueCheck ReadyFolderCatalogue(FolderDatabase& db, const std::string& folder, const std::string& question,
                                          const std::string& caption, const EditQuestion& ask,
                                          std::vector<EditFailure>& failures) {
  FolderCatalogueCheck check;
  int exists = 0;
  int code = db.DoesFolderExist(folder, exists, check.version);
  if (code > 0) {
    // Without a way to ask, the answer counts as no, so a damaged catalogue is not replaced
    // unasked.
    if (!ask || !ask(question, caption)) {
      check.declined = true;
      return check;
    }
    db.RestoreFromBackup(folder);
    // This second look decides whether the restore worked.
    code = db.DoesFolderExist(folder, exists, check.version);
    if (code > 0) {
      failures.push_back({0, "バックアップが使用できません\n初期化します。", platform::Icon::Warning, caption});
      // Sends the damaged catalogue into the creation below.
      exists = 0;
    }
  }
  if (!exists) {
    code = db.InitFolder(platform::workFolder(platform::workfolder::kDb), folder);
    if (NoteDbFailure(failures, db, code) != 0) check.made = false;
    // Replaces what the look reported, since CarryTarget::open refuses any version but the current
    // one.
    check.version = kCatalogueDatabaseVersion;
  }
  return check;
}

// Entries are carried one by one, and an index joins carried only after its transfer is Done.
// Removal from the list waits until after the loop, since deleting earlier would shift the indexes
// still to come. The status becomes Done if at least one entry arrived, even when others were
// refused.
EditResult DocumentEdits::CarryToFolder(const std::vector<int>& entries, const FolderCarry& carry) {
  const CFD3Doc::EditScope edit(document_);
  EditResult result;
  const std::string caption = carry.copy ? "文書のコピー" : "文書の移動";
  const std::string verb = carry.copy ? "コピー" : "移動";
  const std::string sourceFolder = platform::withoutTrailingSlash(document_.entries.GetFolderPath());
  const std::string target = platform::withoutTrailingSlash(carry.targetFolder);
  // Both paths have lost their trailing slash, so "/a/b/" and "/a/b" count as the same folder.
  if (target == sourceFolder) return result;
  FailureNotes checks(result.failures);
  if (CheckDiskFree(platform::withTrailingSlash(target), checks)) return result;
  if (CheckTargetFolder(platform::withTrailingSlash(target), verb, checks)) return result;

  CarryTarget targetDb(carry, target, verb, caption, result);
  if (!targetDb.open()) {
    beforeEntriesChange(result);
    return result;
  }
  if (!document_.OpenFolderDatabase(sourceFolder)) {
    // A caller without a tag gets no message; with tag X a copy shows "(X:01)" and a move
    // "(X:02)".
    if (carry.sourceTag != nullptr)
      targetDb.tell(std::string("パスが不正です。(") + carry.sourceTag + (carry.copy ? ":01)" : ":02)"));
    beforeEntriesChange(result);
    return result;
  }
  FolderDatabase& sourceDb = document_.db;

  int total = 0;
  targetDb.noteDb(targetDb.db.GetTotalItemCount(total));
  std::vector<int> carried;
  for (int index : entries) {
    // Each refusal is shown (with a display) before the next entry is tried,
    // beside any catalogue message the next one meets.
    beforeEntriesChange(result);
    const DisplayEntry* entry = document_.entries.GetAt(index);
    if (!entry) continue;
    std::string name;
    const int check =
        entrycopy::CheckEntryCopy(sourceDb, entry->kind, entry->number, targetDb.db, name, sourceFolder, target);
    if (check != entrycopy::kCanCopy) {
      targetDb.tell(refusalText(check, verb, carry.targetText, name));
      continue;
    }
    // Kind 0 is a single item and counts as one file; a stack counts with all its pages.
    int pages = 1;
    if (entry->kind != 0) {
      StackInfo stack;
      note(result, sourceDb.GetStackInfo(entry->number, stack));
      pages = stack.PageCount;
    }
    // With a limit of 1000 and 995 files there, a stack of 5 pages fits and one of 6 does not. The
    // loop ends here, so smaller entries further on are not tried.
    if (total + pages > carry.folderLimit) {
      char text[256];
      std::snprintf(text, sizeof text, "これ以上登録できません。\n1フォルダ内には %d ファイルまで登録可能です。",
                    carry.folderLimit);
      targetDb.tell(text);
      break;
    }
    const entrycopy::TransferResult moved =
        entrycopy::TransferEntry(sourceDb, entry->kind, entry->number, targetDb.db, sourceFolder, target, carry.copy);
    for (const entrycopy::CatalogueFailure& failure : moved.catalogueFailures)
      result.failures.push_back({failure.code, failure.message});
    if (moved.outcome != entrycopy::Outcome::Done) {
      // Other failures concern this entry alone, their catalogue messages noted above, and the
      // next entry is tried; failed files end the carry.
      if (moved.outcome != entrycopy::Outcome::FilesFailed) continue;
      // As the box says, the carry stops here; what arrived before stays.
      targetDb.tell(moved.error == ENOSPC ? "空き容量が不足しています。\n処理を中断します。"
                                          : "ファイルの複製中にエラーが発生しました。\n処理を中断します。");
      break;
    }
    total += pages;
    // The entry has arrived, so it still counts as carried although files stay behind in the
    // source folder.
    if (!moved.sourceFilesLeft.empty()) {
      std::string names;
      for (const std::string& left : moved.sourceFilesLeft) names += "\n" + left;
      targetDb.tell("次のファイルを削除できませんでした。" + names);
    }
    carried.push_back(index);
  }
  targetDb.db.CloseFolder();
  beforeEntriesChange(result);
  if (carried.empty()) return result;
  result.status = EditResult::Status::Done;
  if (carry.copy) return result;
  // Highest index first: deleting 5, then 3, then 2 leaves the positions still to be deleted
  // unchanged.
  std::sort(carried.rbegin(), carried.rend());
  for (int index : carried) document_.DeleteEntry(index);
  // One notice for all removals, after the last of them.
  document_.changed(DocumentChange::Entries);
  return result;
}
