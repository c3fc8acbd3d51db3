// The process that the crash tests kill: it runs one operation on folders
// and stops itself with SIGKILL just before its n-th change to a file, so
// that the kill points follow the operation's own steps whatever the load
// of the machine.
//
//   document_crash_child open FOLDER KILL_AT      the document loads FOLDER
//                                                (check, compaction, open, load)
//   document_crash_child move FROM TO KILL_AT     every entry of FROM is moved to TO
//   document_crash_child transfer FROM TO KILL_AT every document of FROM, files
//                                                 and rows, is moved to TO
//   document_crash_child import FROM TO KILL_AT   every file of FROM is imported into
//                                                TO by the import loop
//   document_crash_child batch FROM TO KILL_AT    the documents of FROM, each with its
//                                                text "<name>.TXT" when FROM has one, are
//                                                registered in TO as the list import does
//   document_crash_child list DROP OPEN KILL_AT   the request "request.ini" of the drop
//                                                folder DROP is imported below OPEN by the
//                                                list import, four documents a folder
//   document_crash_child text FOLDER KILL_AT      the attached text of "report.doc" in
//                                                FOLDER is added to and saved by the
//                                                viewer's text pane
//   document_crash_child rename FOLDER KILL_AT    every document of FOLDER whose title
//                                                does not end in "_改" is given that
//                                                ending by the board's title edit
//   document_crash_child drop FROM TO KILL_AT     every file of FROM is dropped on the
//                                                board showing TO (a folder of the desktop
//                                                around it)
//   document_crash_child treedrop FROM TO KILL_AT every file of FROM is dropped on TO in
//                                                the folder tree while a folder beside it
//                                                is shown
//   document_crash_child migrate FROM TO KILL_AT  the earlier product's folder FROM is
//                                                migrated into new folders below TO, two
//                                                documents a folder
//   document_crash_child delete FOLDER KILL_AT    every stack of FOLDER and every single
//                                                document whose title does not start with
//                                                "keep" is deleted to the trash by the
//                                                board's delete, in one selection
//   document_crash_child treedelete FOLDER KILL_AT FOLDER is deleted to the trash by the
//                                                folder tree's delete, a folder beside it
//                                                shown
//
// With the kill-step shim preloaded (kill_step_shim.cpp), the steps are
// every change the process makes to a file through the C library, counted
// from the start of the operation; without it (rename and delete need it), the engine's
// and the file seam's steps below.
//
// A step is a change the engine makes to a file (open, write, truncate,
// unlink, through the engine's own system-call table) or a change to a file
// that passes the platform's file seam (compaction and recovery, the copies
// of documents, the replacing writers). KILL_AT 0 runs the whole
// operation and writes one line per step, its kind, to standard output.

#include "browser/board_file_drop.h"
#include "browser/entry_commands.h"
#include "browser/fd3_view.h"
#include "browser/folder_board_source.h"
#include "browser/folder_tree.h"
#include "browser/folder_tree_drop.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/catalogue_engine.h"
#include "dialogs/box_job_delegate.h"
#include "document/document_progress.h"
#include "document/fd3_doc.h"
#include "document/import_file.h"
#include "document/page_edits.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "document/entry_copy.h"
#include "dialogs/main_window.h"
#include "document/folder_intake.h"
#include "document/import_loop.h"
#include "dialogs/progress_dialogs.h"
#include "viewer/attached_text_pane.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QTreeWidgetItemIterator>

#include <sqlite3.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

long gSteps = 0;
long gKillAt = 0;

void step(char kind) {
  ++gSteps;
  if (gKillAt == 0) {
    std::printf("%c\n", kind);
    return;
  }
  if (gSteps == gKillAt) ::raise(SIGKILL);
}

using OpenCall = int (*)(const char*, int, int);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using TruncateCall = int (*)(int, off_t);
using UnlinkCall = int (*)(const char*);

OpenCall gOpen;
WriteCall gWrite;
PwriteCall gPwrite, gPwrite64;
TruncateCall gTruncate;
UnlinkCall gUnlink;

int countedOpen(const char* path, int flags, int mode) {
  if (flags & O_CREAT) step('o');
  return gOpen(path, flags, mode);
}
ssize_t countedWrite(int fd, const void* data, size_t size) {
  step('w');
  return gWrite(fd, data, size);
}
ssize_t countedPwrite(int fd, const void* data, size_t size, off_t offset) {
  step('w');
  return gPwrite(fd, data, size, offset);
}
ssize_t countedPwrite64(int fd, const void* data, size_t size, off_t offset) {
  step('w');
  return gPwrite64(fd, data, size, offset);
}
int countedTruncate(int fd, off_t size) {
  step('t');
  return gTruncate(fd, size);
}
int countedUnlink(const char* path) {
  step('u');
  return gUnlink(path);
}

template <typename Call>
void replace(sqlite3_vfs* vfs, const char* name, Call& original, Call counted) {
  original = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
  if (original) vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(counted));
}

void countEngineSteps() {
  sqlite3_initialize();
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  replace(vfs, "open", gOpen, countedOpen);
  replace(vfs, "write", gWrite, countedWrite);
  replace(vfs, "pwrite", gPwrite, countedPwrite);
  replace(vfs, "pwrite64", gPwrite64, countedPwrite64);
  replace(vfs, "ftruncate", gTruncate, countedTruncate);
  replace(vfs, "unlink", gUnlink, countedUnlink);
  platform::setFileFaults([](const platform::FileOpCall& call) {
    if (call.op != platform::FileOp::Lookup) step('f');
    return 0;
  });
}

int openThroughTheDocument(const std::string& folder) {
  platform::RecordingUserInteraction answers;  // every box gets its first button
  CFD3Doc doc;
  doc.LoadFolder(folder + "/", 0);
  return doc.Database().IsOpen() ? 0 : 3;
}

// Hands every single item and every stack of FROM, in the order the
// catalogue keeps them, to one move; 3 when a folder does not open, 4 when a
// move fails.
int forEveryEntry(const std::string& source, const std::string& target,
                  const std::function<bool(FolderDatabase& from, const EntryRef& entry, FolderDatabase& to)>& move) {
  FolderDatabase from, to;
  if (from.OpenFolder(source, false) != 0 || to.OpenFolder(target, false) != 0) return 3;
  std::vector<EntryRef> entries;
  {
    Statement rows(CatalogueEngine(from),
                   "SELECT 0, ItemNo FROM ItemMST WHERE StackNo IS NULL UNION ALL "
                   "SELECT 1, StackNo FROM StackMST");
    while (rows.step()) entries.push_back({rows.intAt(0), rows.intAt(1)});
  }
  for (const EntryRef& entry : entries)
    if (!move(from, entry, to)) return 4;
  return 0;
}

int moveEverything(const std::string& source, const std::string& target) {
  return forEveryEntry(source, target, [](FolderDatabase& from, const EntryRef& entry, FolderDatabase& to) {
    EntryRef made;
    return from.MoveTo(entry.Kind, entry.No, to, made) == 0;
  });
}

// Every document of FROM (files and rows) moved to TO as the browser moves
// documents between folders.
int transferEverything(const std::string& source, const std::string& target) {
  return forEveryEntry(source, target, [&](FolderDatabase& from, const EntryRef& entry, FolderDatabase& to) {
    return entrycopy::TransferEntry(from, entry.Kind, entry.No, to, source, target, false).outcome ==
           entrycopy::Outcome::Done;
  });
}

// The preloaded shim's arm, when the shim is there.
using ArmCall = void (*)(long);
ArmCall shimArm() { return reinterpret_cast<ArmCall>(::dlsym(RTLD_DEFAULT, "kill_step_shim_arm")); }

// Starts counting steps: through the shim when it is preloaded, else
// through the engine's system calls and the file seam.
void countSteps(long killAt) {
  gKillAt = killAt;
  if (ArmCall arm = shimArm())
    arm(killAt);
  else
    countEngineSteps();
}

// The board's commands on a folder, which the document opens first (not
// counted).
struct BoardOnFolder {
  explicit BoardOnFolder(const std::string& folder) {
    SetMainWindow(&window);
    doc.LoadFolder(folder + "/", 1);
  }
  bool opened() { return doc.Database().IsOpen(); }
  QMainWindow window;
  CFD3Doc doc;
  FolderBoardSource source{doc};
  EntryCommands commands{source};
};

// Renames every document of the folder as the board's title edit does.
int renameEverything(const std::string& folder, long killAt) {
  platform::RecordingUserInteraction answers;
  BoardOnFolder board(folder);
  if (!board.opened()) return 3;
  CFD3Doc& doc = board.doc;
  FolderBoardSource& source = board.source;
  EntryCommands& commands = board.commands;
  struct Target {
    int kind, number;
    std::string title;
  };
  std::vector<Target> targets;
  for (int i = 0; i < doc.EntryList().GetCount(); ++i) {
    const DisplayEntry* entry = doc.EntryList().GetAt(i);
    ItemInfo item;
    StackInfo stack;
    if (!source.ReadRecords(i, stack, item)) return 3;
    if (!item.Title.ends_with("_改")) targets.push_back({entry->kind, entry->isStack() ? stack.StackNo : item.ItemNo,
                                                        item.Title + "_改"});
  }
  ArmCall arm = shimArm();
  if (!arm) return 2;
  arm(killAt);
  for (const Target& target : targets) {
    const int index = doc.EntryList().Find(target.kind, target.number);
    if (index < 0 || !commands.RenameDocument(index, target.title).done()) return 4;
  }
  return 0;
}

// Deletes to the trash, as the board's delete key does, every stack and
// every single document not titled "keep...".
int deleteSelected(const std::string& folder, long killAt) {
  platform::RecordingUserInteraction answers;
  BoardOnFolder board(folder);
  if (!board.opened()) return 3;
  std::vector<int> selected;
  for (int i = 0; i < board.doc.EntryList().GetCount(); ++i) {
    ItemInfo item;
    StackInfo stack;
    if (!board.source.ReadRecords(i, stack, item)) return 3;
    if (board.doc.EntryList().GetAt(i)->isStack() || !item.Title.starts_with("keep")) selected.push_back(i);
  }
  ArmCall arm = shimArm();
  if (!arm) return 2;
  arm(killAt);
  const CommandResult result = board.commands.DeleteEntries(selected, true);
  for (const std::string& text : answers.texts()) std::fprintf(stderr, "%s\n", text.c_str());
  return result.done() ? 0 : 4;
}

class SilentImportProgress : public ImportProgress {
 public:
  bool PumpAndCheckCancel() override { return false; }
  void ShowFile(const std::string&, int, int) override {}
  void ShowFileStage(const std::string&, const std::string&) override {}
  int StepTo(int position) override { return position; }
};

// The list import's registration: one batch of pages with their texts, the
// rows committed together at its end.
int batchEverything(const std::string& source, const std::string& target) {
  platform::RecordingUserInteraction answers;
  CFD3Doc doc;
  std::vector<std::string> names, attached;
  const QDir from(QString::fromStdString(source));
  for (const QString& name : from.entryList(QDir::Files, QDir::Name)) {
    if (name.endsWith(QLatin1String(".TXT"))) continue;
    names.push_back(name.toStdString());
    attached.push_back(from.exists(name + ".TXT") ? name.toStdString() + ".TXT" : std::string());
  }
  SilentImportProgress progress;
  const std::string targetWithSlash = target + "/";
  // The list import counts the folder's entries first, which opens it.
  if (!doc.OpenFolderDatabase(target)) return 3;
  ImportBatch batch(doc);
  batch.BeforeFile(targetWithSlash);
  const int code = doc.ImportFileBatch(progress, "束", source, names, attached, targetWithSlash, {}, nullptr,
                                       std::nullopt, false, true);
  batch.AfterFile();
  batch.Commit();
  return code == 1 ? 0 : 4;
}

// The viewer's save of an edited attached text.
int saveAttachedText(const std::string& folder, long killAt) {
  platform::RecordingUserInteraction answers;
  ItemInfo item;
  item.ItemNo = 1;
  item.Title = "report";
  item.Ext = "doc";
  item.TextExt = "TXT";
  FolderDatabase unopened;  // the text's file needs no catalogue
  PageEdits edits(unopened, folder);
  AttachedTextPane pane;
  pane.Load(folder, item);
  pane.AppendText("追記した行");
  countSteps(killAt);
  return pane.Save(item, edits) ? 0 : 4;
}

// The whole list import, from the request to the drop folder's deletion.
int listImport(const std::string& drop, const std::string& open, long killAt) {
  platform::RecordingUserInteraction answers;
  CFD3Doc doc;
  ImportProgressDlg progress;
  constexpr int kFolderLimit = 4;
  ImportSettings settings;
  settings.folderMax = kFolderLimit;
  doc.SetImportSettings(settings);
  countSteps(killAt);
  IntakeRun run(doc, progress, open, kListImportFolderName, "パスが不正です。(MWIO:01)", kFolderLimit);
  const ListImportOutcome outcome = RunListImport(run, drop, drop + "/request.ini");
  // Another request's papers may keep the drop folder.
  return outcome.complete ? 0 : 4;
}

int importEverything(const std::string& source, const std::string& target) {
  platform::RecordingUserInteraction answers;
  CFD3Doc doc;
  std::vector<ImportLoopFile> files;
  for (const QString& name : QDir(QString::fromStdString(source)).entryList(QDir::Files, QDir::Name))
    files.push_back({source + "/" + name.toStdString(), std::nullopt});
  const int done = ImportFileLoop(doc, target, files, ImportDisplayOn(nullptr));
  return done == static_cast<int>(files.size()) ? 0 : 4;
}

std::vector<std::string> filesOf(const std::string& folder) {
  std::vector<std::string> paths;
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name))
    paths.push_back(folder + "/" + name.toStdString());
  return paths;
}

// The browser on the desktop around folder, with shown selected in its tree.
std::unique_ptr<CFD3View> browserOn(CFD3Doc& doc, const std::string& folder, const std::string& shown) {
  InitModuleFolder();
  auto view = std::make_unique<CFD3View>();
  view->AttachDocument(&doc);
  SetMainWindow(view.get());
  view->resize(900, 600);
  view->show();
  view->OnInitialUpdate();
  view->BuildFolderTreeForDesktop(QFileInfo(QString::fromStdString(folder)).path().toStdString() + "/");
  if (view->SelectFolderInTree(shown) != 1) return nullptr;
  return view;
}

// Files dragged from a file manager onto the board that shows the folder.
int dropEverything(const std::string& source, const std::string& target, long killAt) {
  platform::RecordingUserInteraction answers;
  CFD3Doc doc;
  const std::unique_ptr<CFD3View> view = browserOn(doc, target, target);
  if (!view) return 3;
  auto* handler = view->GetThumbnailPane()->findChild<BoardFileDrop*>();
  ArmCall arm = shimArm();
  if (!handler || !arm) return 2;
  arm(killAt);
  handler->OnDropFiles(QPoint(100, 100), filesOf(source));
  for (const std::string& text : answers.texts()) std::fprintf(stderr, "%s\n", text.c_str());
  return answers.texts().empty() ? 0 : 4;
}

// The browser on the desktop around folder, showing a folder beside it
// ("<folder>の隣", made here), and folder's item in its tree.
struct TreeBeside {
  std::unique_ptr<CFD3View> view;
  FolderTree* tree = nullptr;
  QTreeWidgetItem* item = nullptr;  // null when the tree does not show folder
  std::string shown;
};

TreeBeside treeBeside(CFD3Doc& doc, const std::string& folder) {
  TreeBeside beside;
  beside.shown = folder + "の隣";
  if (!QDir().mkpath(QString::fromStdString(beside.shown))) return beside;
  beside.view = browserOn(doc, folder, beside.shown);
  if (!beside.view) return beside;
  beside.tree = beside.view->GetFolderTree();
  for (QTreeWidgetItemIterator it(beside.tree); *it && !beside.item; ++it)
    if (platform::withoutTrailingSlash(beside.tree->GetItemPath(*it)) == folder) beside.item = *it;
  return beside;
}

// Files dragged from a file manager onto a folder of the tree, the board
// showing another folder.
int treeDropEverything(const std::string& source, const std::string& target, long killAt) {
  platform::RecordingUserInteraction answers;
  CFD3Doc doc;
  const TreeBeside beside = treeBeside(doc, target);
  if (!beside.view) return 3;
  FolderTree* tree = beside.tree;
  QTreeWidgetItem* onto = beside.item;
  const std::string& shown = beside.shown;
  auto* handler = tree->findChild<FolderTreeDrop*>();
  ArmCall arm = shimArm();
  if (!onto || !handler || !arm) return 2;
  tree->scrollToItem(onto);
  const QPoint point = tree->visualItemRect(onto).center();
  arm(killAt);
  handler->OnDropFiles(point, filesOf(source));
  for (const std::string& text : answers.texts()) std::fprintf(stderr, "%s\n", text.c_str());
  // The board goes back to the folder it showed.
  return answers.texts().empty() && platform::withoutTrailingSlash(doc.EntryList().GetFolderPath()) == shown ? 0 : 4;
}

// The folder tree's delete of folder, to the trash, answered OK; the board
// shows a folder beside it.
int treeDeleteFolder(const std::string& folder, long killAt) {
  platform::RecordingUserInteraction answers;
  CFD3Doc doc;
  const TreeBeside beside = treeBeside(doc, folder);
  if (!beside.view) return 3;
  ArmCall arm = shimArm();
  if (!beside.item || !arm) return 2;
  beside.tree->SetContextItem(beside.item);
  arm(killAt);
  beside.tree->OnDeleteFolder(false);
  // Only the question was asked.
  if (answers.texts().size() != 1)
    for (const std::string& text : answers.texts()) std::fprintf(stderr, "%s\n", text.c_str());
  return answers.texts().size() == 1 && !QFileInfo::exists(QString::fromStdString(folder)) ? 0 : 4;
}

// The earlier product's folder migrated as the start with its switch does,
// into new folders below target.
int migrateEverything(const std::string& source, const std::string& target, long killAt) {
  platform::RecordingUserInteraction answers;
  QMainWindow window;
  SetMainWindow(&window);
  CFD3Doc doc;
  ImportProgressDlg progress;
  constexpr int kDocumentsAFolder = 2;
  ImportSettings settings;
  settings.folderMax = kDocumentsAFolder;
  doc.SetImportSettings(settings);
  IntakeRun run(doc, progress, target, kMigrationFolderName, "パスが不正です。(MWIO:01)", kDocumentsAFolder);
  ArmCall arm = shimArm();
  if (!arm) return 2;
  arm(killAt);
  return RunEarlierMigration(run, {source}) == intake::kDone ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  BoxJobDelegate boxDelegate;
  ScopedProgramJobDelegate boxDelegateInstalled(&boxDelegate);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "open") {
    gKillAt = std::atol(args[2].c_str());
    countEngineSteps();
    return openThroughTheDocument(args[1]);
  }
  if (args.size() == 4 && args[0] == "move") {
    gKillAt = std::atol(args[3].c_str());
    countEngineSteps();
    return moveEverything(args[1], args[2]);
  }
  if (args.size() == 4 && args[0] == "transfer") {
    countSteps(std::atol(args[3].c_str()));
    return transferEverything(args[1], args[2]);
  }
  if (args.size() == 3 && args[0] == "delete") return deleteSelected(args[1], std::atol(args[2].c_str()));
  if (args.size() == 4 && args[0] == "import") {
    countSteps(std::atol(args[3].c_str()));
    return importEverything(args[1], args[2]);
  }
  if (args.size() == 4 && args[0] == "batch") {
    countSteps(std::atol(args[3].c_str()));
    return batchEverything(args[1], args[2]);
  }
  if (args.size() == 4 && args[0] == "list") {
    return listImport(args[1], args[2], std::atol(args[3].c_str()));
  }
  if (args.size() == 3 && args[0] == "text") return saveAttachedText(args[1], std::atol(args[2].c_str()));
  if (args.size() == 3 && args[0] == "rename") return renameEverything(args[1], std::atol(args[2].c_str()));
  if (args.size() == 4 && args[0] == "drop") return dropEverything(args[1], args[2], std::atol(args[3].c_str()));
  if (args.size() == 4 && args[0] == "treedrop")
    return treeDropEverything(args[1], args[2], std::atol(args[3].c_str()));
  if (args.size() == 3 && args[0] == "treedelete") return treeDeleteFolder(args[1], std::atol(args[2].c_str()));
  if (args.size() == 4 && args[0] == "migrate")
    return migrateEverything(args[1], args[2], std::atol(args[3].c_str()));
  std::fprintf(stderr, "usage: %s open FOLDER KILL_AT | move FROM TO KILL_AT | transfer FROM TO KILL_AT | import FROM TO KILL_AT | batch FROM TO KILL_AT | list DROP OPEN KILL_AT | text FOLDER KILL_AT | rename FOLDER KILL_AT | delete FOLDER KILL_AT | treedelete FOLDER KILL_AT | drop|treedrop|migrate FROM TO KILL_AT\n", argv[0]);
  return 2;
}
