// The browser view's commands on the whole selection of the active pane:
// rotation of the board's images and printing of the selected documents.
#include "browser/fd3_view.h"

#include "browser/board_operations.h"
#include "browser/list_pane.h"
#include "browser/pending_work_scope.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/catalogue_records.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "document/kankyo_settings.h"
#include "frame/frame_services.h"

#include <QPrintDialog>

namespace {


// A page prints under the flags: an image when images print, another file
// when listed files print and its extension is one of the patterns.
bool pageQualifies(const ItemInfo& page, bool images, bool listed, const QStringList& patterns) {
  // Images are judged by the images flag alone. The patterns are tried only on other files.
  if (page.IsImage()) return images;
  if (!listed) return false;
  // Both sides are put in upper case, and the first two characters of a pattern are dropped before
  // the comparison. A pattern "*.pdf" thus becomes "PDF" and matches a page whose Ext is "pdf".
  const std::string ext = platform::asciiUpper(page.Ext);
  for (const QString& pattern : patterns)
    if (platform::asciiUpper(pattern.mid(2).toStdString()) == ext) return true;
  return false;
}

}  // namespace

// A single document is judged by its own record, a stack by its pages up to the first that
// qualifies. The records come from the open catalogue, so the caller opens the folder first, as
// AnySelectedPrintable does.
bool CFD3View::EntryQualifies(const DisplayEntry& entry, bool images, bool listed) const {
  if (!attachedDocument_) return false;
  const FolderReads& reads = attachedDocument_->Reads();
  const QStringList patterns = printSettings().patterns;
  if (!entry.isStack()) {
    ItemInfo item;
    return reads.Item(entry.number, item) == 0 && pageQualifies(item, images, listed, patterns);
  }
  StackInfo stack;
  if (reads.Stack(entry.number, stack) != 0) return false;
  // Pages count from 1 up to and including PageCount. One that cannot be read is passed over, and
  // the rest can still qualify the stack.
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    if (reads.StackPage(entry.number, p, page) == 0 && pageQualifies(page, images, listed, patterns)) return true;
  }
  return false;
}

bool CFD3View::AnySelectedPrintable(bool images, bool listed) const {
  if ((!images && !listed) || !attachedDocument_) return false;
  const std::vector<int> selected = activeSelection();
  // Asked on every change of the selection: a folder is opened only for a
  // selection in it.
  if (selected.empty()) return false;
  const CEntryHolder& entries = attachedDocument_->EntryList();
  // The folder must be open before EntryQualifies reads any record. One qualifying entry then
  // settles the answer.
  if (!attachedDocument_->OpenFolderDatabase(entries.GetFolderPath())) return false;
  for (int index : selected)
    if (const DisplayEntry* e = entries.GetAt(index); e && EntryQualifies(*e, images, listed)) return true;
  return false;
}

// Works only on the tile board. The resolution is handed over before each run, so a changed
// setting takes effect at the next rotation. The command states and the image information are
// refreshed afterwards.
void CFD3View::rotateSelection(int degrees) {
  if (paneMode() != kThumbnailMode || !operations_) return;
  if (frame_) operations_->bmpResolution = frame_->Settings().KankyoBmpRes;
  operations_->RotateSelection(degrees);
  UpdateCommandStates();
  ShowSelectionImageInfo();
}

void CFD3View::OnRotateRight() { rotateSelection(90); }
void CFD3View::OnRotate180() { rotateSelection(180); }
// A left turn is passed on as three quarter turns to the right: 270 degrees.
void CFD3View::OnRotateLeft() { rotateSelection(270); }

// Lists the pages of the selection in its order, a stack spread out into its pages. Nothing is
// filtered here: pages that do not qualify are listed too, each marked as image or not, and the
// settings go to PrintList beside the list. Unreadable records are left out.
std::vector<PrintListEntry> CFD3View::CollectPrintList() const {
  std::vector<PrintListEntry> pages;
  if (!attachedDocument_) return pages;
  const CEntryHolder& entries = attachedDocument_->EntryList();
  const FolderReads& reads = attachedDocument_->Reads();
  const std::string folder = entries.GetFolderPath();
  const auto add = [&](const ItemInfo& item) {
    pages.push_back({folder + "/" + FileNameOf(item), item.IsImage()});
  };
  const std::vector<int> selected = activeSelection();
  for (int index : selected) {
    const DisplayEntry* e = entries.GetAt(index);
    if (!e) continue;
    if (!e->isStack()) {
      ItemInfo item;
      if (reads.Item(e->number, item) == 0) add(item);
      continue;
    }
    StackInfo stack;
    if (reads.Stack(e->number, stack) != 0) continue;
    for (int p = 1; p <= stack.PageCount; ++p) {
      ItemInfo page;
      if (reads.StackPage(e->number, p, page) == 0) add(page);
    }
  }
  return pages;
}

void CFD3View::OnFilePrint() {
  const PagePrintSettings settings = printSettings();
  // This is also false without a document, which is why attachedDocument_ is used below without a
  // test of its own.
  if (!AnySelectedPrintable(settings.printImages, settings.printListed)) {
    platform::messageBox("文書を選択してください。", platform::Buttons::Ok, platform::Icon::Warning, "印刷");
    return;
  }
  PendingWorkScope busy(this);
  if (!attachedDocument_->OpenFolderDatabase(attachedDocument_->EntryList().GetFolderPath())) {
    platform::messageBox("パスが不正です。(VPP:01)", platform::Buttons::Ok, platform::Icon::Warning, "印刷");
    return;
  }
  PrintList(CollectPrintList(), settings, printSetup, printCommand);
}

// The defaults of the print hooks, set where the view is made.
void CFD3View::installPrintDefaults() {
  printSettings = [this] {
    // Used by a view without a frame. The patterns are derived from two other fields, so they are
    // built once here and kept for later calls.
    static const KankyoSettings defaults = [] {
      KankyoSettings s;
      s.printPatterns = BuildPrintPatterns(s.KankyoPrintUserSelect, s.KankyoPrintFileExt);
      return s;
    }();
    PagePrintSettings print = PrintSettingsFrom(frame_ ? frame_->Settings() : defaults);
    // Set after the conversion, so it holds whatever the settings say.
    print.turnWheneverCrosswise = true;
    return print;
  };
  // False when the user dismisses the dialog. The choices made in it go into the caller's printer.
  printSetup = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, window());
    return dialog.exec() == QDialog::Accepted;
  };
}
