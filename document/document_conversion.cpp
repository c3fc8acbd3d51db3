/*
 * Re-encodes one document's image page by page through the document's image engine, then brings
 * the attached text, the catalogue row, the thumbnail and the displayed entry into line with it.
 * Examine fills the item, path and source fields, Check derives the new name and paths from them,
 * and Write relies on both, so the three run in that order on one object. Write goes one of two
 * ways: under an unchanged name the old file is replaced by a rename, under a new one the finished
 * steps are undone when a later one fails.
 */
#include "document/document_conversion.h"

#include "catalogue/folder_database.h"
#include "document/document_export.h"
#include "document/document_rename.h"
#include "document/fd3_doc.h"
#include "document/file_work_window.h"
#include "document/file_work_messages.h"
#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "platform/file_ops.h"
#include "platform/imaging/image.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"

#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

using filework::kBrokenFile;
using filework::kWriteFailed;

const char* const kNameTaken = "ファイル「%1」がすでに存在するため、変換できません。";
const char* const kPagesNotHeld = "ファイル「%1」は複数の頁を持つため、この形式には変換できません。";

// Writes every page of source, converted, into target (a temporary file);
// false after the message.
bool writeConverted(JobDelegate& delegate, ImageEngine& ctrl, const std::string& source, const ConversionOptions& c,
                    int pages, const std::string& target) {
  for (int page = 1; page <= pages; ++page) {
    ctrl.SetImageHandle(0);
    if (ctrl.LoadFile(source, 0, page, 1) != 0) {
      filework::tell(delegate, kBrokenFile, source);
      return false;
    }
    // The last argument is 0 for page 1 and 1 from page 2 on, so three pages are saved with 0, 1,
    // 1: the first save starts target and the later ones add to it.
    const short rc = ctrl.SaveToFile(target, static_cast<short>(c.format), static_cast<short>(c.bits),
                                     static_cast<short>(c.quality), page > 1 ? 1 : 0);
    // Done before rc is looked at, so that a failed save leaves the control in the same state as a
    // good one.
    ctrl.SetImageHandle(0);
    if (rc != 0) {
      filework::tell(delegate, kWriteFailed, target);
      return false;
    }
  }
  return true;
}

}  // namespace

bool ExtensionDenotesFormat(const std::string& extension, int formatCode) {
  const std::string own = GetImageFormatExtension(formatCode, "");
  // Without this, a format with no extension of its own would match a file that has none.
  if (own.empty()) return false;
  const std::string upper = platform::asciiUpper(extension);
  if (upper == platform::asciiUpper(own)) return true;
  // The other spellings of the same kinds of file.
  if (own == "tif") return upper == "TIFF";
  if (own == "jpg") return upper == "JPEG" || upper == "JPE";
  if (own == "bmp") return upper == "DIB";
  return false;
}

ImageEngine* DocumentConversion::freshControl() {
  doc_.CreateImageEngine(true);
  return doc_.imageEngine();
}

bool DocumentConversion::Examine(int entryIndex) {
  index_ = entryIndex;
  const DisplayEntry* entry = doc_.EntryList().GetAt(entryIndex);
  if (!entry) return false;
  folder_ = doc_.EntryList().GetFolderPath();
  if (!doc_.OpenFolderDatabase(folder_)) return false;
  StackInfo stack;
  if (!doc_.GetEntryRecords(*entry, stack, item_) || item_.ItemNo == 0 || !item_.IsImage())
    return false;
  path_ = platform::joinPath(folder_, FileNameOf(item_.Title, item_.Ext));
  ImageEngine* ctrl = freshControl();
  if (!ctrl) return false;
  if (ctrl->GetFileInfo(path_, 1, 0) != 0) {
    window_.BringForward();
    filework::tell(doc_.Delegate(), kBrokenFile, path_);
    return false;
  }
  // At least 1, so that the page loop of writeConverted runs even when the engine reports no
  // count.
  source_.pages = std::max(1, static_cast<int>(ctrl->GetInfoPageCount()));
  source_.format = ctrl->GetInfoFormat();
  source_.bits = ctrl->GetBitsPerPixel();
  return true;
}

bool DocumentConversion::Check(const ConversionOptions& options) {
  chosen_.format = options.format;
  chosen_.bits = std::max(options.bits, 0);
  chosen_.quality = std::max(options.quality, 0);
  if (source_.pages > 1 && !platform::imaging::format::isTiff(chosen_.format)) {
    filework::tell(doc_.Delegate(), kPagesNotHeld, path_);
    return false;
  }
  // A "JPEG" file converted to the format whose own extension is "jpg" keeps "JPEG": the name
  // stays and the conversion is done in place.
  keepName_ = ExtensionDenotesFormat(item_.Ext, chosen_.format);
  newExt_ = keepName_ ? item_.Ext : GetImageFormatExtension(chosen_.format, item_.Ext);
  newName_ = FileNameOf(item_.Title, newExt_);
  newPath_ = platform::joinPath(folder_, newName_);
  // The text's name is the whole image name plus its own extension, as in memo.bmp.TXT, so it has
  // to follow when the image becomes memo.jpg. It counts as present when both the record and the
  // disk have it.
  hasText_ = !item_.TextExt.empty() && platform::nameTaken(path_ + "." + item_.TextExt);
  oldText_ = path_ + "." + item_.TextExt;
  newText_ = newPath_ + "." + item_.TextExt;
  // Under an unchanged name these lookups would find the document itself and refuse it.
  if (!keepName_) {
    int found = 0, other = 0;
    if (ShowDbError(doc_.Database().FindItem(item_.Title, newExt_, found, other), doc_.Database(), false) != 0)
      return false;
    if (found || FileNameTakenCaseBlind(folder_, newName_) ||
        (hasText_ && FileNameTakenCaseBlind(folder_, platform::fileNameOf(newText_)))) {
      filework::tell(doc_.Delegate(), kNameTaken, newName_);
      return false;
    }
  }
  return true;
}

bool DocumentConversion::Write() {
  ImageEngine* ctrl = freshControl();
  if (!ctrl) return false;
  if (!(keepName_ ? writeInPlace(*ctrl) : writeUnderNewName(*ctrl))) return false;
  // The thumbnail is made again from the converted file.
  FolderDatabase& db = doc_.Database();
  ShowDbError(db.UnregisterThumb(item_.ItemNo), db, false);
  int width = 0, height = 0;
  doc_.MakeThumbnail(platform::withTrailingSlash(folder_), item_, width, height);
  doc_.NotifyEntryChanged(index_, DocumentChange::Entries);
  return true;
}

bool DocumentConversion::writeInPlace(ImageEngine& ctrl) {
  // The converted file is written beside the old one and renamed over it:
  // the old file stays whole until the new one is.
  std::string temporary = platform::joinPath(folder_, ".brindel-convert-XXXXXX");
  // mkstemp writes the chosen name back into temporary, and the file lies in the same folder so
  // that the rename stays within one file system.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    filework::tell(doc_.Delegate(), kWriteFailed, path_);
    return false;
  }
  // mkstemp creates the file for its owner alone; without copying the mode, the rename would
  // narrow who can read the document.
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);  // the file keeps its permissions
  ::close(fd);
  if (!writeConverted(doc_.Delegate(), ctrl, path_, chosen_, source_.pages, temporary) ||
      platform::renameReplacing(temporary, path_) != 0) {
    platform::removeFile(temporary);
    return false;
  }
  return true;
}

bool DocumentConversion::writeUnderNewName(ImageEngine& ctrl) {
  // Tells a failed conversion, which has already given its message, from a failure of WriteNewFile
  // itself, so that the user is told once.
  bool converted = true;
  const int rc = WriteNewFile(newPath_, [&](const std::string& temporary) {
    converted = writeConverted(doc_.Delegate(), ctrl, path_, chosen_, source_.pages, temporary);
    return converted;
  });
  if (rc != 0) {
    if (converted) filework::tell(doc_.Delegate(), rc == EEXIST ? kNameTaken : kWriteFailed, newName_);
    return false;
  }
  if (hasText_ && platform::renameNoReplace(oldText_, newText_) != 0) {
    platform::removeFile(newPath_);
    filework::tell(doc_.Delegate(), kWriteFailed, newText_);
    return false;
  }
  // item_ keeps the old extension until the row is stored, so a refusal leaves the object
  // describing the file that is still there.
  ItemInfo renamed = item_;
  renamed.Ext = newExt_;
  if (ShowDbError(doc_.Database().SetItemInfo(renamed, fieldmask::kItemTitle), doc_.Database(), false) != 0) {
    if (hasText_) platform::renameNoReplace(newText_, oldText_);
    platform::removeFile(newPath_);
    return false;
  }
  // The row names the new file now; the old one belongs to nothing.
  platform::removeFile(path_);
  // Write makes the thumbnail from item_, which must therefore name the new file by then.
  item_ = renamed;
  if (DisplayEntry* entry = doc_.entries.MutableAt(index_); entry && !entry->isStack()) entry->title = newName_;
  return true;
}
