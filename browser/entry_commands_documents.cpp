// EntryCommands that hand documents on: the export writes their files
// outside the folders, the OCR reads their images into attached texts, the
// launch hands them to a registered application, the mail to a new message,
// and the open shows one in the viewer or in the desktop's application.
// Every document is read from its own folder through the source, so the
// folder's panes and the search dialog's hit board run the same command.

#include "browser/board_export.h"
#include "browser/entry_commands.h"
#include "browser/entry_source.h"
#include "browser/thumbnail_picture.h"
#include "catalogue/catalogue_records.h"
#include "document/entry_holder.h"
#include "document/image_utilities.h"
#include "document/launch_documents.h"
#include "document/launch_program.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/ocr_command.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

CommandResult EntryCommands::Export(const std::vector<int>& indices, CFD3Doc& lender, QWidget* parent) {
  std::vector<ExportDocument> documents;
  for (int index : indices) {
    const DisplayEntry* entry = source_.Entry(index);
    if (!entry) continue;
    std::optional<PageEdits> folder = source_.FolderEdits(index);
    // No dialog opens for a selection that cannot be read whole.
    if (!folder) return CommandResult::Failed(words_.exportFolderNotOpen);
    if (EditResult read = folder->ExportDocument(*entry, documents); !read.done()) {
      CommandResult failed = CommandResult::Failed();
      failed.failures = std::move(read.failures);
      return failed;
    }
  }
  if (documents.empty()) return CommandResult::Cancelled();
  ExportDocuments(lender, documents, parent);
  return CommandResult::Done({});
}

CommandResult EntryCommands::Ocr(const std::vector<int>& indices, CFD3Doc& lender, const OcrRunSettings& settings,
                                 QWidget* parent, OcrRunResult* run) {
  std::unique_ptr<DocumentSelection> selection = source_.Selection(indices);
  std::unique_ptr<OcrTextStore> store = source_.OcrStore();
  if (!selection || !store) return CommandResult::Failed();
  // The sibling application reads the whole batch by itself; else the user
  // reads the pages in the OCR dialog.
  const OcrReading reading =
      OcrRunFlagsOf(settings.ocrLevel, settings.ocrProgram).useSibling ? OcrReading::Batch : OcrReading::Interactive;
  // A selection over the limit is refused here; only the launch asks
  // whether to read the first images.
  OcrRunSettings refusing = settings;
  refusing.refuseOverLimit = true;
  const OcrRunResult result = RunOcr(*selection, *store, lender, refusing, reading, parent);
  if (run) *run = result;
  if (result.givenUp) return CommandResult::Cancelled();
  return CommandResult::Done(result.stored > 0 ? indices : std::vector<int>{});
}

CommandResult EntryCommands::Launch(const AppRegistration& application, const std::vector<int>& indices,
                                    CFD3Doc& lender, LaunchServices services, const OcrRunSettings& ocr,
                                    QWidget* parent, OcrRunResult* run) {
  std::unique_ptr<DocumentSelection> selection = source_.Selection(indices);
  if (!selection) return CommandResult::Failed();
  services.document = &lender;
  if (!words_.launchFolderNotOpen.empty() && !indices.empty()) {
    services.openFolder = [this, index = indices.front()] { return source_.OpenEntryFolder(index); };
    services.folderNotOpen = words_.launchFolderNotOpen;
  }
  if (!services.recognise) {
    services.recognise = [this, &lender, ocr, parent, run](const std::vector<SelectedDocument>& pages) {
      std::unique_ptr<OcrTextStore> store = source_.OcrStore();
      if (!store) return true;
      OcrPagesSelection images(pages);
      OcrRunSettings settings = ocr;
      settings.askBeforeReplacing = false;
      const OcrRunResult result = RunOcr(images, *store, lender, settings, OcrReading::Batch, parent);
      if (run) *run = result;
      return result.givenUp;
    };
  }
  LaunchApplication(application, *selection, services);
  return CommandResult::Done(indices);
}

CommandResult EntryCommands::Mail(const std::vector<int>& indices, CFD3Doc& lender) {
  std::unique_ptr<DocumentSelection> selection = source_.Selection(indices);
  if (!selection || selection->Count() == 0) return CommandResult::Cancelled();
  return MailSelection(*selection, lender) ? CommandResult::Done(indices) : CommandResult::Failed();
}

CommandResult EntryCommands::Open(int index, const ViewerOpener& openInViewer) {
  const DisplayEntry* entry = source_.Entry(index);
  StackInfo stack;
  ItemInfo item;
  if (!entry || !source_.ReadRecords(index, stack, item)) return CommandResult::Failed();
  if (item.IsImage()) {
    if (openInViewer) openInViewer(index, entry->isStack() ? stack.CurPageNo : 1);
    return CommandResult::Done({});
  }
  const std::string name = FileNameOf(item);
  const QString path = QString::fromStdString(platform::withTrailingSlash(source_.EntryFolder(index)) + name);
  if (!QFileInfo::exists(path)) return CommandResult::Failed("ファイルを発見できません");
  if (IsProgramFile(path)) return CommandResult::Refused("このファイルは単独起動できません");
  const QString launcher = MissingLauncherText(QStringLiteral("xdg-open"));
  if (!launcher.isEmpty())
    return CommandResult::Failed("アプリケーションの起動に失敗しました\n" + launcher.toStdString());
  // The launcher ends once an application took the file, or with an error
  // when none did; that is told when it comes, the window meanwhile free.
  const bool started = StartProgramTelling(
      QStringLiteral("xdg-open"), {path}, QFileInfo(path).absolutePath(), QCoreApplication::instance(),
      [name](const QString& detail) {
        platform::messageBox("アプリケーションの起動に失敗しました\n" + name +
                                 (detail.isEmpty() ? std::string() : "\n" + detail.toStdString()),
                             platform::Buttons::Ok, platform::Icon::Error, kLaunchCaption);
      });
  if (!started) return CommandResult::Failed("アプリケーションの起動に失敗しました");
  ShowFailures(source_.RecordOpened(index, item.ItemNo));
  return CommandResult::Done({index});
}
