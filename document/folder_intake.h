#pragma once
// Documents handed over from outside in bulk: the list import of a sibling
// recognition application (a request INI and files dropped into the
// program's "import" folder) and the migration of the earlier product's
// folders. Both register into new folders below the open folder and open a
// further numbered folder whenever one reaches the folder limit.
//
//   RequestFileOfCommandLine   the request file named after a switch
//   CleanImportName            the characters a title may not carry
//   CreateImportFolder         a free numbered folder, created
//   RefreshFolderBackup        info.mdb copied over info.bk
//   IntakeRun                  one run: target folders, limit, messages
//   RegisterIntakeGroup        one group of files into the targets
//   CheckListImportRequest, ImportRecognitionObject, RunListImport,
//   TellListImportOutcome      the list import
//   SplitEarlierName, ReadMigrationCandidates, KeepEarlierProductFolders,
//   MigrateEarlierFolder, RunEarlierMigration      the migration
//
// Files are always looked up by the names they have and registered under
// cleaned titles; nothing handed over is deleted unless it was registered.
// A run tells the user of what went wrong through its progress display's
// delegate; the functions outside a run take a delegate of their own (the
// program's message boxes when none is given).

#include "catalogue/job_delegate.h"

#include <string>
#include <utility>
#include <vector>

class CFD3Doc;
class ImportProgress;

inline constexpr const char* kListImportFolderName = "KPXからのインポート";
inline constexpr const char* kMigrationFolderName = "DU2からのデータ移行";

// The request path after switchName ("/Import", "/DU2.Import") and one
// blank: in double quotes up to the closing quote, else up to the next
// blank. The switch counts only as a word of its own. Empty when missing.
std::string RequestFileOfCommandLine(const std::string& commandLine, const std::string& switchName);

// Repeatedly turns the first "[" into "(", else the first "]" into ")",
// else drops the first apostrophe or "#"; an empty result becomes
// "NonTitle". When anything changed and messagePending is set, the user is
// told once and the flag cleared. True when the name changed.
bool CleanImportName(std::string& name, bool& messagePending, JobDelegate& delegate = MessageBoxDelegate());

// Makes path free by numbering (name2, name3, ...) when it exists and
// creates the folder; path becomes the name used. 0 done; 1 no free name;
// 2 the folder could not be made (each after its message).
int CreateImportFolder(std::string& path, JobDelegate& delegate = MessageBoxDelegate());

// Copies folder's info.mdb over its info.bk (the catalogue must be closed).
void RefreshFolderBackup(const std::string& folder);

struct IntakeRun {
  IntakeRun(CFD3Doc& d, ImportProgress& p, std::string open, std::string name, std::string openFailure, int limit)
      : doc(d),
        progress(p),
        openFolder(std::move(open)),
        targetName(std::move(name)),
        openFailureMessage(std::move(openFailure)),
        folderLimit(limit) {}

  CFD3Doc& doc;
  ImportProgress& progress;       // the run's progress, and where its errors go
  std::string openFolder;         // the folder below which targets are made, no trailing slash
  std::string targetName;         // kListImportFolderName or kMigrationFolderName
  std::string openFailureMessage; // shown when a target's catalogue cannot be opened
  int folderLimit = 2000;

  std::string targetFolder;       // current target; empty before the first
  std::string firstFolder;        // the first target made by the run
  bool renameMessagePending = true;
  int registered = 0;             // items registered by the run
  bool incomplete = false;        // a file was refused and left where it was
  std::string intakeRecord;       // where the folders made are recorded; empty: nowhere
  std::vector<std::string> handedFiles;  // the drop folder's files the request named
};

// Results of RegisterIntakeGroup and ImportRecognitionObject.
namespace intake {
inline constexpr int kDone = 0;
inline constexpr int kNoItems = 1;
inline constexpr int kCatalogueCheckFailed = 3;
inline constexpr int kCatalogueNotCreated = 4;
inline constexpr int kNothingToRegister = 5;
inline constexpr int kRegistrationAborted = 6;
inline constexpr int kFirstFolderNotMade = 7;
inline constexpr int kDiskShort = 9;
inline constexpr int kNextFolderNotMade = 10;
inline constexpr int kCatalogueNotOpened = 100;
// MigrateEarlierFolder
inline constexpr int kFolderNotListed = 5;
inline constexpr int kGroupFailed = 6;
}  // namespace intake

// Registers names (inside sourceFolder) with their attached texts and
// titles as stacks titled stackTitle, into run.targetFolder and as many
// further numbered folders as the limit asks for.
int RegisterIntakeGroup(IntakeRun& run, const std::string& stackTitle, const std::string& sourceFolder,
                        const std::vector<std::string>& names, const std::vector<std::string>& attached,
                        const std::vector<std::string>& titles);

// ---- the list import ----------------------------------------------------

int ImportRecognitionObject(IntakeRun& run, const std::string& importFolder, const std::string& requestFile,
                            int n);

// False after "インポート情報がありません。" when the request file is missing.
bool CheckListImportRequest(const std::string& requestFile, JobDelegate& delegate = MessageBoxDelegate());

struct ListImportOutcome {
  bool complete = false;  // every object registered whole
  bool dropFolderDeleted = false;
  // Files of the drop folder that the request did not register, filed
  // each as a document in a folder of their own (the first one made).
  std::vector<std::string> filedStrays;
  std::string strayFolder;
  // The strays are what an earlier run left, filed at a later start.
  bool leftByEarlierRun = false;
};
// The whole import of requestFile (inside importFolder, which exists) below
// run's open folder. When everything the request named was registered, the
// files the drop folder held that no request registers are filed as well,
// each a document, in a folder of their own; then the files registered and
// the request go, and the drop folder with them unless another request's
// files have been dropped there meanwhile. When anything could not be
// registered it all stays (TellListImportOutcome tells the user).
ListImportOutcome RunListImport(IntakeRun& run, const std::string& importFolder, const std::string& requestFile);
// What the user is told of a run once its progress display has closed:
// where the files the request did not register were filed, and that the
// drop folder was kept when anything could not be registered.
void TellListImportOutcome(const ListImportOutcome& outcome, const std::string& importFolder,
                           JobDelegate& delegate = MessageBoxDelegate());

// What a start finds in the drop folder that an earlier run handed over and
// never registered (the program was killed during the import or before
// it): the papers with no row (paths inside the drop folder, sorted), and
// the request files lying beside them, each with the identity it had then.
struct DropFolderLeftovers {
  std::vector<std::string> papers;
  std::vector<std::pair<std::string, std::string>> requests;  // name, identity
  bool empty() const { return papers.empty(); }
};
// What a start without a list import does with the drop folder. A request
// registered whole whose clean-up a kill cut short has what it registered
// deleted, and nothing else. A paper that has its row in a folder the
// import recorded was registered and goes, one in a folder inside the drop
// folder too; the record goes once they are gone. When no paper is left the
// folder goes; otherwise the folder stays, untold, and the papers left are
// given for FileListImportLeftovers to file once the window is free.
DropFolderLeftovers TidyListImportDropFolder(const std::string& importFolder);
// A start with a list import: the drop folder holds a new request. What a
// request registered whole left behind goes, as far as it is still the
// file that request registered; nothing else is touched.
void FinishListImportCompletion(const std::string& importFolder);
// Files each leftover paper still lying in the drop folder as a document of
// its own in a new list-import folder below run's open folder, the folder
// recorded first so that a kill meanwhile files nothing twice. Once all are
// filed, the papers, the requests found with them (unless rewritten
// since) and the emptied drop folder go. TellListImportOutcome tells where.
// A folder made for papers that were all refused goes again: they stay in
// the drop folder for the next start.
ListImportOutcome FileListImportLeftovers(IntakeRun& run, const std::string& importFolder,
                                          const DropFolderLeftovers& leftovers);

// ---- the migration --------------------------------------------------------

// Splits a record file name ("請求001.TXT", "a.TXT.WRD"): extension "TXT" or
// "TXT.WRD" as written, stem without it, base without the stem's trailing
// ASCII digits. 1 when the name is no record file (the outputs untouched).
int SplitEarlierName(const std::string& name, std::string& base, std::string& stem, std::string& extension);

// RegFolder, FolderList and SubFolders of section "OCRFD", joined.
std::vector<std::string> ReadMigrationCandidates(const std::string& requestFile);

// The folders that are the earlier product's ("info.idd" and "info.sig"
// both there), in their order.
std::vector<std::string> KeepEarlierProductFolders(const std::vector<std::string>& folders,
                                                   JobDelegate& delegate = MessageBoxDelegate());

int MigrateEarlierFolder(IntakeRun& run, const std::string& folder);

// Migrates the folders in order, stopping at the first failure; ends with
// the catalogue closed and the last target's backup refreshed. The source
// folders are never changed. The result of the last folder migrated.
int RunEarlierMigration(IntakeRun& run, const std::vector<std::string>& folders);
