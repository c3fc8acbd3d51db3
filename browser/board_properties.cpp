#include "browser/board_properties.h"

#include "browser/pending_work_scope.h"
#include "catalogue/folder_database.h"
#include "document/document_edits.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "frame/frame_services.h"
#include "dialogs/registration_info_dlg.h"

namespace {

constexpr int kDefaultBmpResolution = 400;

PropertyDialogRunner gPropertyRunner;

int run(QDialog& dialog) { return gPropertyRunner ? gPropertyRunner(dialog) : dialog.exec(); }

int bmpResolutionOf(QWidget* parent) {
  FrameServices* frame = FrameServices::Of(parent);
  return frame ? frame->Settings().KankyoBmpRes : kDefaultBmpResolution;
}

// Reads the three attributes; false after a catalogue error (shown).
bool readAttributes(FolderDatabase& db, int itemNo, QString& creator, QString& keyword, QString& comment) {
  std::string texts[3];
  const char* kinds[3] = {"Creator", "Keyword", "Comment"};
  for (int i = 0; i < 3; ++i)
    if (ShowLastDbError(db.GetAttribute(itemNo, texts[i], kinds[i]), false) != 0) return false;
  creator = QString::fromStdString(texts[0]);
  keyword = QString::fromStdString(texts[1]);
  comment = QString::fromStdString(texts[2]);
  return true;
}

DocumentAttributes attributesOf(const QString& creator, const QString& keyword, const QString& comment) {
  return {creator.toStdString(), keyword.toStdString(), comment.toStdString()};
}

void showFailures(const EditResult& result) {
  for (const EditFailure& failure : result.failuresLeft())
    platform::messageBox(failure.message, platform::Buttons::Ok, platform::Icon::Warning);
}

// Where a document's records and files are, and how its changes are stored:
// through the document for the browser's open folder, straight into a
// hit's folder for the search.
struct PropertyTarget {
  FolderDatabase& db;
  std::string folder;
  std::function<ImageEngine*()> imagingControl;
  std::function<EditResult(ItemInfo& item, const ItemPropertyChange& change)> storeItem;
  std::function<EditResult(StackInfo& stack, const StackPropertyChange& change)> storeStack;
};

ImageFacts factsOf(const PropertyTarget& target, const std::string& path, const ItemInfo& item, int bmpResolution) {
  if (!item.IsImage()) return {};
  ImageEngine* ctrl = target.imagingControl ? target.imagingControl() : nullptr;
  return ctrl ? ExamineImageFile(*ctrl, path, bmpResolution) : ImageFacts{};
}

void showItemProperties(const PropertyTarget& target, int itemNo, QWidget* parent) {
  FolderDatabase& db = target.db;
  ItemInfo item;
  if (ShowLastDbError(db.GetItemInfo(itemNo, item), false) != 0) return;
  ItemPropertyDlg dialog(parent);
  if (!readAttributes(db, item.ItemNo, dialog.creator, dialog.keyword, dialog.comment)) return;
  ItemPropertyChange change;
  change.before = attributesOf(dialog.creator, dialog.keyword, dialog.comment);
  const std::string path = platform::joinPath(target.folder, FileNameOf(item));
  dialog.filePath = QString::fromStdString(path);
  dialog.officialDate = item.OfficialDate;
  dialog.modifiedDate = item.LastModifiedDate;
  dialog.accessedDate = item.LastAccessedDate;
  dialog.facts = factsOf(target, path, item, bmpResolutionOf(parent));
  dialog.OnInitDialog();
  change.accepted = run(dialog) == QDialog::Accepted;
  change.after = attributesOf(dialog.creator, dialog.keyword, dialog.comment);
  change.officialDate = dialog.officialDate;
  showFailures(target.storeItem(item, change));
}

void showStackProperties(const PropertyTarget& target, int stackNo, QWidget* parent) {
  FolderDatabase& db = target.db;
  StackInfo stack;
  if (ShowLastDbError(db.GetStackInfo(stackNo, stack), false) != 0) return;
  DocumentPropertyDlg dialog(parent);
  if (ShowLastDbError(db.GetFirstStackPage(stack.StackNo), false) != 0) return;
  for (;;) {
    DocumentPropertyDlg::Page page;
    int end = 0;
    if (ShowLastDbError(db.GetSingleItemNextInfo(page.info, end), false) != 0) {
      db.PostSingleItem();
      return;
    }
    if (end) break;
    dialog.pages.push_back(std::move(page));
  }
  db.PostSingleItem();
  const std::string& folder = target.folder;
  for (DocumentPropertyDlg::Page& page : dialog.pages) {
    if (!readAttributes(db, page.info.ItemNo, page.creator, page.keyword, page.comment)) return;
    page.filePath = QString::fromStdString(platform::joinPath(folder, FileNameOf(page.info)));
    page.state = DocumentPropertyDlg::kRead;
  }
  const int bmpResolution = bmpResolutionOf(parent);
  dialog.examine = [&target, &folder, bmpResolution](const ItemInfo& page) {
    return factsOf(target, platform::joinPath(folder, FileNameOf(page)), page, bmpResolution);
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
  if (change.accepted)
    for (const DocumentPropertyDlg::Page& page : dialog.pages)
      if (page.state == DocumentPropertyDlg::kChanged)
        change.changedPages.push_back({page.info, attributesOf(page.creator, page.keyword, page.comment)});
  showFailures(target.storeStack(stack, change));
}

void showProperties(const PropertyTarget& target, const DisplayEntry& entry, QWidget* parent) {
  if (entry.isStack())
    showStackProperties(target, entry.number, parent);
  else
    showItemProperties(target, entry.number, parent);
}

}  // namespace

void SetPropertyDialogRunner(PropertyDialogRunner runner) { gPropertyRunner = std::move(runner); }

void ShowEntryProperties(CFD3Doc& doc, const std::vector<int>& entryIndices, QWidget* parent) {
  if (entryIndices.size() != 1) return;
  const int index = entryIndices.front();
  const DisplayEntry* entry = doc.EntryList().GetAt(index);
  if (!entry) return;
  PendingWorkScope busy(parent);
  if (!doc.OpenFolderDatabase(doc.EntryList().GetFolderPath())) return;
  const PropertyTarget target{
      doc.Database(), doc.EntryList().GetFolderPath(),
      [&doc] {
        doc.CreateImageEngine(true);
        return doc.imageEngine();
      },
      [&doc, index](ItemInfo& item, const ItemPropertyChange& change) {
        return doc.Edits().ItemProperties(index, item, change);
      },
      [&doc, index](StackInfo& stack, const StackPropertyChange& change) {
        return doc.Edits().StackProperties(index, stack, change);
      }};
  showProperties(target, *entry, parent);
}

std::optional<EntryDates> ShowHitProperties(FolderDatabase& db, const std::string& folder, const DisplayEntry& entry,
                                            CImageCtrl* ctrl, QWidget* parent) {
  std::optional<EntryDates> dates;
  const PropertyTarget target{
      db, folder, [ctrl]() -> ImageEngine* { return ctrl ? &ctrl->engine() : nullptr; },
      [&db, &dates](ItemInfo& item, const ItemPropertyChange& change) {
        EditResult result = StoreItemPropertiesIn(db, item, change);
        if (result.done()) dates = EntryDates{item.OfficialDate, item.LastModifiedDate, item.LastAccessedDate};
        return result;
      },
      [&db, &dates](StackInfo& stack, const StackPropertyChange& change) {
        EditResult result = StoreStackPropertiesIn(db, stack, change);
        if (result.done()) dates = EntryDates{stack.OfficialDate, stack.LastModifiedDate, stack.LastAccessedDate};
        return result;
      }};
  showProperties(target, entry, parent);
  return dates;
}
