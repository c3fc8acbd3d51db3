/*
 * Shows the properties dialog for a single item or a stack and hands the outcome back to the
 * catalogue. The path is the same for both: read the stored values through PropertyEdit, copy them
 * into the dialog's public fields, run it, then collect the fields into a change record that
 * PropertyEdit stores. If reading fails, the failures are shown and no dialog opens. Image files
 * are examined through a callback, so an imaging engine is asked for when an image needs it.
 */
#include "browser/board_properties.h"

#include "browser/pending_work_scope.h"
#include "document/entry_properties.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "frame/frame_services.h"
#include "dialogs/registration_info_dlg.h"

namespace {

constexpr int kDefaultBmpResolution = 400;

// Shared by the whole program. While it is empty, dialogs run through exec().
PropertyDialogRunner gPropertyRunner;

int run(QDialog& dialog) { return gPropertyRunner ? gPropertyRunner(dialog) : dialog.exec(); }

// Falls back to 400 when the parent leads to no frame, so a dialog can open outside the main
// window.
int bmpResolutionOf(QWidget* parent) {
  FrameServices* frame = FrameServices::Of(parent);
  return frame ? frame->Settings().KankyoBmpRes : kDefaultBmpResolution;
}

QString textOf(const std::string& text) { return QString::fromStdString(text); }

// The values are matched by position, so the order creator, keyword, comment must agree with the
// fields of DocumentAttributes.
DocumentAttributes attributesOf(const QString& creator, const QString& keyword, const QString& comment) {
  return {creator.toStdString(), keyword.toStdString(), comment.toStdString()};
}

// Shows the failures left; whether there were none.
bool showFailures(const EditResult& result) {
  for (const EditFailure& failure : result.failuresLeft())
    platform::messageBox(failure.message, platform::Buttons::Ok, platform::Icon::Warning);
  return result.failuresLeft().empty();
}

// The imaging control that examines the files, made when first wanted (null
// when there is none).
using ImagingControl = std::function<ImageEngine*()>;

ImageFacts factsOf(const ImagingControl& imagingControl, const std::string& path, const ItemInfo& item,
                   int bmpResolution) {
  // Tested before the callback is called, so an item that isn't an image never causes an engine to
  // be made. Without an engine the facts stay empty and the dialog still opens.
  if (!item.IsImage()) return {};
  ImageEngine* ctrl = imagingControl ? imagingControl() : nullptr;
  return ctrl ? ExamineImageFile(*ctrl, path, bmpResolution) : ImageFacts{};
}

void showItemProperties(const PropertyEdit& edit, const ImagingControl& imagingControl, int itemNo,
                        QWidget* parent) {
  ItemProperties read;
  if (!showFailures(edit.ReadItem(itemNo, read))) return;
  ItemInfo& item = read.item;
  ItemPropertyDlg dialog(parent);
  dialog.creator = textOf(read.attributes.creator);
  dialog.keyword = textOf(read.attributes.keyword);
  dialog.comment = textOf(read.attributes.comment);
  ItemPropertyChange change;
  // Taken from the dialog's fields and not from the values read, so before and after pass through
  // the same text conversion. Otherwise a character altered by the conversion would look like an
  // edit by the user.
  change.before = attributesOf(dialog.creator, dialog.keyword, dialog.comment);
  const std::string path = platform::joinPath(edit.Folder(), FileNameOf(item));
  dialog.filePath = QString::fromStdString(path);
  dialog.officialDate = item.OfficialDate;
  dialog.modifiedDate = item.LastModifiedDate;
  dialog.accessedDate = item.LastAccessedDate;
  dialog.facts = factsOf(imagingControl, path, item, bmpResolutionOf(parent));
  dialog.OnInitDialog();
  change.accepted = run(dialog) == QDialog::Accepted;
  change.after = attributesOf(dialog.creator, dialog.keyword, dialog.comment);
  change.officialDate = dialog.officialDate;
  // Called after a cancel as well; StoreItem learns of it from change.accepted.
  showFailures(edit.StoreItem(item, change));
}

void showStackProperties(const PropertyEdit& edit, const ImagingControl& imagingControl, int stackNo,
                         QWidget* parent) {
  StackProperties read;
  if (!showFailures(edit.ReadStack(stackNo, read))) return;
  StackInfo& stack = read.stack;
  DocumentPropertyDlg dialog(parent);
  const std::string& folder = edit.Folder();
  for (const StackProperties::Page& stored : read.pages) {
    DocumentPropertyDlg::Page page;
    page.info = stored.info;
    page.creator = textOf(stored.attributes.creator);
    page.keyword = textOf(stored.attributes.keyword);
    page.comment = textOf(stored.attributes.comment);
    page.filePath = QString::fromStdString(platform::joinPath(folder, FileNameOf(page.info)));
    // Pages start as read. A page the dialog marks kChanged is picked out for storing after OK, so
    // untouched pages aren't passed on.
    page.state = DocumentPropertyDlg::kRead;
    dialog.pages.push_back(std::move(page));
  }
  const int bmpResolution = bmpResolutionOf(parent);
  // Holds references to imagingControl and folder, which both live until this function returns and
  // so outlast the dialog. The resolution is copied.
  dialog.examine = [&imagingControl, &folder, bmpResolution](const ItemInfo& page) {
    return factsOf(imagingControl, platform::joinPath(folder, FileNameOf(page)), page, bmpResolution);
  };
  dialog.stackTitle = QString::fromStdString(stack.Title);
  dialog.stackOfficialDate = stack.OfficialDate;
  dialog.stackModifiedDate = stack.LastModifiedDate;
  dialog.stackAccessedDate = stack.LastAccessedDate;
  dialog.currentPage = stack.CurPageNo;
  dialog.OnInitDialog();
  StackPropertyChange change;
  change.accepted = run(dialog) == QDialog::Accepted;
  change.officialDate = dialog.stackOfficialDate;
  // After a cancel the list of changed pages stays empty, but StoreStack is still called with
  // accepted false.
  if (change.accepted)
    for (const DocumentPropertyDlg::Page& page : dialog.pages)
      if (page.state == DocumentPropertyDlg::kChanged)
        change.changedPages.push_back({page.info, attributesOf(page.creator, page.keyword, page.comment)});
  showFailures(edit.StoreStack(stack, change));
}

}  // namespace

// Passing an empty runner goes back to exec().
void SetPropertyDialogRunner(PropertyDialogRunner runner) { gPropertyRunner = std::move(runner); }

void ShowProperties(const PropertyEdit& edit, const DisplayEntry& entry, const ImagingControl& imagingControl,
                    QWidget* parent) {
  if (entry.isStack())
    showStackProperties(edit, imagingControl, entry.number, parent);
  else
    showItemProperties(edit, imagingControl, entry.number, parent);
}

void ShowEntryProperties(CFD3Doc& doc, const std::vector<int>& entryIndices, QWidget* parent,
                         const char* folderNotOpen) {
  // Properties are shown for exactly one entry; an empty or multiple selection does nothing.
  if (entryIndices.size() != 1) return;
  const int index = entryIndices.front();
  const DisplayEntry* entry = doc.EntryList().GetAt(index);
  if (!entry) return;
  // Lasts until the function returns, so it covers the time the dialog is open.
  PendingWorkScope busy(parent);
  if (!doc.OpenFolderDatabase(doc.EntryList().GetFolderPath())) {
    // A null folderNotOpen means the caller wants no message, and the function then returns
    // silently.
    if (folderNotOpen) platform::messageBox(folderNotOpen, platform::Buttons::Ok, platform::Icon::Warning);
    return;
  }
  ShowProperties(doc.Edits().Properties(index), *entry,
                 [&doc] {
                   // Runs when an image's facts are first wanted, not when the dialog is
                   // requested. It refers to doc, which must outlive the call to ShowProperties.
                   doc.CreateImageEngine(true);
                   return doc.imageEngine();
                 },
                 parent);
}
