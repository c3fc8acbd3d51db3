/*
 * Turns catalogue entries into lists of existing files and writes these out as plain copies or
 * through the image engine. Run hands each file to exportOne, which asks the front and passes on
 * to copy, convert or startPages; once startPages has begun a file, later image pages go to
 * addPage without a question until finishPages names it. New files are filled under a temporary
 * name beside the target, then renamed. The answers stay in the object as presets, and convertInto
 * reads format, bits and quality from there, so they must be stored before it runs.
 */
#include "document/document_export.h"

#include "catalogue/folder_database.h"
#include "document/fd3_doc.h"
#include "document/file_work_messages.h"
#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "platform/file_ops.h"
#include "platform/imaging/image.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

using filework::kBrokenFile;
using filework::kWriteFailed;


std::string gLastExportPath;

std::string fileOf(const std::string& folder, const ItemInfo& item) {
  return platform::joinPath(folder, FileNameOf(item));
}

// The first export starts on the desktop (the home folder without one).
std::string startFolder() {
  // Qt can name a desktop folder that does not exist, so the path is also checked to be a folder.
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop.toStdString();
  return QDir::homePath().toStdString();
}

}  // namespace

EditResult CollectExportDocument(FolderDatabase& db, const std::string& folder, const DisplayEntry& entry,
                                 std::vector<ExportDocument>& out) {
  EditResult result;
  const auto failed = [&](int code) {
    NoteDbFailure(result.failures, db, code);
    return result;
  };
  ExportDocument document;
  document.stack = entry.isStack();
  std::vector<ItemInfo> items;
  if (entry.isStack()) {
    if (int code = db.GetFirstStackPage(entry.number); code != 0) return failed(code);
    for (;;) {
      ItemInfo page;
      int end = 0;
      // A failure is noted before PostSingleItem, which ends the walk on both ways out of the
      // loop; NoteDbFailure is given db too, so db is not called again in between.
      if (int code = db.GetSingleItemNextInfo(page, end); code != 0) {
        failed(code);
        db.PostSingleItem();
        return result;
      }
      // The call that reports the end brings no page, so the test comes before the push.
      if (end) break;
      items.push_back(page);
    }
    db.PostSingleItem();
  } else {
    ItemInfo item;
    if (int code = db.GetItemInfo(entry.number, item); code != 0) return failed(code);
    items.push_back(item);
  }
  for (const ItemInfo& item : items) {
    const std::string path = fileOf(folder, item);
    if (platform::isRegularFile(path)) document.files.push_back({path, item.IsImage()});
  }
  // Files that are missing are passed over without a failure. If none is left the entry adds
  // nothing to out, yet the result is Done, so Done does not mean that a document was added.
  if (!document.files.empty()) out.push_back(std::move(document));
  result.status = EditResult::Status::Done;
  return result;
}

EditResult CollectExportDocument(CFD3Doc& doc, const DisplayEntry& entry, std::vector<ExportDocument>& out) {
  return CollectExportDocument(doc.Database(), doc.EntryList().GetFolderPath(), entry, out);
}

std::string LastExportPath() { return gLastExportPath; }
void SetLastExportPath(const std::string& path) { gLastExportPath = path; }

int MakeTemporaryBeside(const std::string& target, std::string& temporary) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link at target counts as existing too. The
  // test is an early answer; a file that appears later is met by the rename in PlaceTemporary.
  if (::lstat(target.c_str(), &st) == 0) return EEXIST;
  // The same folder keeps the later rename within one file system. mkstemp replaces the X's in
  // this buffer with the name it made, and with a umask of 022 the file ends as 0666 & ~022 =
  // 0644.
  std::string pattern = platform::joinPath(platform::parentPath(target), ".brindel-export-XXXXXX");
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return errno;
  // A new file of the user's: the permissions the umask gives, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temporary = std::move(pattern);
  return 0;
}

int PlaceTemporary(const std::string& temporary, const std::string& target) {
  const int rc = platform::renameNoReplace(temporary, target);
  if (rc != 0) platform::removeFile(temporary);
  return rc;
}

int WriteNewFile(const std::string& target, const std::function<bool(const std::string& temporary)>& fill) {
  std::string temporary;
  if (const int made = MakeTemporaryBeside(target, temporary); made != 0) return made;
  if (!fill(temporary)) {
    platform::removeFile(temporary);
    return EIO;
  }
  return PlaceTemporary(temporary, target);
}

DocumentExport::DocumentExport(CFD3Doc& doc, ExportFront& front) : doc_(doc), front_(front), path_(gLastExportPath) {}

ExportAnswer::Reply DocumentExport::exportOne(const ExportFile& file, bool moreFollow, bool offerMultiPage,
                                              bool& multiPage, bool& written) {
  // Reset first, because Skip and Cancel return before either is set and Run reads both.
  multiPage = false;
  written = false;
  ExportQuestion question;
  question.folder =
      path_.empty() ? startFolder() : QFileInfo(QString::fromStdString(path_)).absolutePath().toStdString();
  question.name = platform::fileNameOf(file.source);
  if (file.image && format_ > 0) {
    // The format chosen last is proposed again, with its extension.
    const std::string extension = GetImageFormatExtension(format_, "");
    // A source page.bmp with the extension tif is proposed as page.tif; an empty extension leaves
    // page, without a dot.
    question.name = platform::stemOf(question.name) + (extension.empty() ? "" : "." + extension);
  }
  question.image = file.image;
  question.offerMultiPage = offerMultiPage;
  question.format = file.image ? format_ : 0;
  question.bits = bits_;
  question.quality = quality_;
  question.sourceExtension = QFileInfo(QString::fromStdString(file.source)).suffix().toStdString();
  question.skipAllowed = moreFollow;
  const ExportAnswer answer = front_.Ask(question);
  if (answer.reply != ExportAnswer::Reply::Write) return answer.reply;
  path_ = answer.path;
  // A file that is no image leaves the presets alone, so a copied file between two images does not
  // reset the format chosen for them.
  if (file.image) {
    format_ = answer.format;
    bits_ = answer.bits;
    quality_ = answer.quality;
  }
  multiPage = answer.multiPage;
  const int format = file.image ? answer.format : 0;
  if (format != 0 && offerMultiPage && multiPage && platform::imaging::format::isTiff(format))
    written = startPages(file.source, answer.path);
  else
    written = format == 0 ? copy(file.source, answer.path) : convert(file.source, answer.path);
  return answer.reply;
}

bool DocumentExport::startPages(const std::string& source, const std::string& target) {
  std::string temporary;
  if (MakeTemporaryBeside(target, temporary) != 0) {
    filework::tell(doc_.Delegate(), kWriteFailed, target);
    return false;
  }
  // The first page is the new file's whole content, as a single save makes it.
  if (convertInto(source, temporary, Save::FirstPage, target) != Converted::Done) {
    platform::removeFile(temporary);
    return false;
  }
  // A target set here is the sign, for addPage, finishPages and Run, that a file is in the making.
  pages_ = {target, temporary, false};
  return true;
}

void DocumentExport::addPage(const std::string& source) {
  if (pages_.target.empty() || pages_.failed) return;
  // A page that cannot be read is told and left out, as in every export;
  // a page that cannot be written leaves a file that would pass for the
  // whole document: none is made.
  if (convertInto(source, pages_.temporary, Save::AddedPage, pages_.target) == Converted::Failed)
    pages_.failed = true;
}

void DocumentExport::finishPages() {
  if (pages_.target.empty()) return;
  // pages_ is emptied before the outcome is known, so the next stack starts with none in the
  // making either way.
  const MultiPageFile pages = std::exchange(pages_, MultiPageFile{});
  if (pages.failed) {
    platform::removeFile(pages.temporary);
    return;
  }
  if (PlaceTemporary(pages.temporary, pages.target) != 0) filework::tell(doc_.Delegate(), kWriteFailed, pages.target);
}

bool DocumentExport::copy(const std::string& source, const std::string& target) {
  const int rc = WriteNewFile(target, [&](const std::string& temporary) {
    // The temporary file already exists, empty, so the copy has to be one that replaces.
    return platform::copyFileReplacing(source, temporary) == 0;
  });
  if (rc != 0) filework::tell(doc_.Delegate(), kWriteFailed, target);
  return rc == 0;
}

bool DocumentExport::convert(const std::string& source, const std::string& target) {
  return convertInto(source, target, Save::NewFile, target) == Converted::Done;
}

DocumentExport::Converted DocumentExport::convertInto(const std::string& source, const std::string& path, Save how,
                                                      const std::string& shown) {
  doc_.CreateImageEngine(true);
  ImageEngine* ctrl = doc_.imageEngine();
  if (!ctrl) return Converted::Failed;
  ctrl->SetImageHandle(0);
  if (ctrl->LoadFile(source, 0, 1, 1) != 0) {
    front_.BringForward();
    filework::tell(doc_.Delegate(), kBrokenFile, source);
    return Converted::Broken;
  }
  const auto format = static_cast<short>(format_);
  // Bits 0 keeps the page's own depth (or the format's default); never 8 forced.
  const auto bits = static_cast<short>(bits_ < 0 ? 0 : bits_);
  const auto quality = static_cast<short>(quality_ < 0 ? 0 : quality_);
  // rc decides success, saved the message. When WriteNewFile gives up before calling fill, say
  // with EEXIST, saved is still 0 and the general write failure is told.
  int rc = 0;
  short saved = 0;
  if (how == Save::NewFile) {
    rc = WriteNewFile(path, [&](const std::string& temporary) {
      saved = ctrl->SaveToFile(temporary, format, bits, quality, 0);
      return saved == 0;
    });
  } else {
    // An added page: the save writes the grown file beside it and renames
    // it over the old one.
    saved = ctrl->SaveToFile(path, format, bits, quality, how == Save::AddedPage ? 1 : 0);
    rc = saved == 0 ? 0 : EIO;
  }
  ctrl->SetImageHandle(0);
  if (rc != 0)
    filework::tell(doc_.Delegate(), saved == platform::imaging::kErrorNoHelper ? filework::kNoWriterProgram : kWriteFailed,
                   shown);
  return rc == 0 ? Converted::Done : Converted::Failed;
}

void DocumentExport::Run(const std::vector<ExportDocument>& documents) {
  bool cancelled = false;
  for (size_t d = 0; d < documents.size() && !cancelled; ++d) {
    const ExportDocument& document = documents[d];
    const bool lastDocument = d + 1 == documents.size();
    bool firstImageDone = false;  // the stack's first image page had its question
    bool appending = false;
    for (size_t f = 0; f < document.files.size() && !cancelled; ++f) {
      const ExportFile& file = document.files[f];
      // False for the very last file alone. With documents of two files and one file it is true
      // for both files of the first and false for the third.
      const bool moreFollow = !(lastDocument && f + 1 == document.files.size());
      if (file.image && appending) {
        addPage(file.source);
        continue;
      }
      bool laterImages = false;
      for (size_t g = f + 1; g < document.files.size(); ++g) laterImages = laterImages || document.files[g].image;
      // In a stack of image, text, image the offer comes with the first file, since a later image
      // follows, and not with the third. Skipping the first image uses up the offer as well.
      const bool offerMultiPage = document.stack && file.image && !firstImageDone && laterImages;
      bool multiPage = false, written = false;
      const ExportAnswer::Reply reply = exportOne(file, moreFollow, offerMultiPage, multiPage, written);
      if (reply == ExportAnswer::Reply::Cancel) cancelled = true;
      if (file.image && document.stack && !firstImageDone) {
        firstImageDone = true;
        // multiPage and written can both be true for a format without pages, where a single file
        // was made; the target of pages_ tells the two cases apart.
        appending = reply == ExportAnswer::Reply::Write && multiPage && written && !pages_.target.empty();
      }
    }
    // The pages of a stack are one file only once they are all in it.
    finishPages();
  }
  // Remembered also after a cancel: the next export starts where this one went.
  if (!path_.empty()) gLastExportPath = path_;
}
