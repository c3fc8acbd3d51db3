/*
 * Gathers the files behind a pane's selection and passes them to a registered program, to mail or
 * to a sibling application. A registered launch sorts the pages by the preparation they need,
 * converts or recognises them, and starts the program with a single list of paths; negative codes
 * turn off to RunBuiltInApplication first. Mail and the hand-offs read the selection themselves
 * and check the files on disk before sending. These roads clear the temp folder before they read
 * the selection, and what they stamp as accessed is the document list built along the way.
 */
#include "document/launch_documents.h"

#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/mail_documents.h"
#include "document/sibling_applications.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr const char* kLaunchCaption = "アプリケーションの起動";

void tellLaunch(JobDelegate& delegate, const std::string& text, const char* caption = kLaunchCaption) {
  delegate.ReportError(text, caption);
}

JobDelegate& delegateOf(const LaunchServices& services) {
  return services.delegate ? *services.delegate : MessageBoxDelegate();
}

// How one page goes to an application, by the application's preparation
// digit and what the file is.
enum class Handling { Plain, Text, Recognise, CopyBmp, BlackWhiteBmp };

Handling classify(ImageEngine* ctrl, const std::string& path, int code, const ItemInfo& page) {
  // LaunchApplication makes the same test before it creates the engine, so the two must stay in
  // step. A code such as 2000 asks for no preparation and passes the file as it is.
  if (code % 1000 == 0) return Handling::Plain;
  // Without an engine, or when the engine returns an error for the file, the page goes unchanged
  // whatever the code asks for.
  if (!ctrl || ctrl->GetFileInfo(path, 1, 0) != 0) return Handling::Plain;
  switch (Preparation(code)) {
    case 2: {
      // An attached text counts only when it has content. A missing or zero-length file has size
      // 0, so its page is recognised anew.
      const std::string text = AttachedTextOf(platform::parentPath(path), page);
      return !text.empty() && QFileInfo(QString::fromStdString(text)).size() > 0 ? Handling::Text : Handling::Recognise;
    }
    case 1: return Handling::CopyBmp;
    case 3: return Handling::BlackWhiteBmp;
    default: return Handling::Plain;
  }
}

// The documents keeping only the pages in `taken` order (for stamping what
// was handed over).
struct Collected {
  // Each path belongs to one page, and both lists run in the same order. HandOffSelection relies
  // on this when it cuts them to the same length.
  std::vector<SelectedDocument> documents;
  std::vector<std::string> paths;
};

// The image files of the documents, each existing one once; missing files
// are told and left out. Stops once more than limit are taken (limit 0: none).
Collected collectImages(const std::vector<SelectedDocument>& documents, int limit, JobDelegate& delegate) {
  Collected out;
  for (const SelectedDocument& document : documents) {
    // The copy keeps the document's folder and other fields; its pages are then refilled with
    // those really taken.
    SelectedDocument taken = document;
    taken.pages.clear();
    for (const ItemInfo& page : document.pages) {
      // Tests for more than the limit, so one image too many is collected: with a limit of 10 the
      // loop stops at 11 paths. That extra one lets the caller tell a full load from an excess
      // without going through the rest of the selection.
      if (limit > 0 && static_cast<int>(out.paths.size()) > limit) break;
      if (!page.IsImage()) continue;
      const std::string path = DocumentFileOf(document.folder, page);
      if (!platform::isRegularFile(path)) {
        tellLaunch(delegate, "ファイルが見つかりません。\n" + path);
        // A missing file does not count towards the limit, and the remaining pages are still
        // gathered.
        continue;
      }
      out.paths.push_back(path);
      taken.pages.push_back(page);
    }
    if (!taken.pages.empty()) out.documents.push_back(std::move(taken));
    // The break above leaves only the page loop; this one ends the walk over the documents.
    if (limit > 0 && static_cast<int>(out.paths.size()) > limit) break;
  }
  return out;
}

bool selectionHolds(DocumentSelection& selection, bool images, bool others) {
  std::vector<SelectedDocument> documents;
  // A selection that cannot be read counts as holding nothing, so callers answer as if no fitting
  // page were selected.
  if (!selection.Read(documents)) return false;
  for (const SelectedDocument& document : documents)
    for (const ItemInfo& page : document.pages)
      if ((images && page.IsImage()) || (others && !page.IsImage())) return true;
  return false;
}

}  // namespace

// ---- registered applications ----------------------------------------------------

void LaunchApplication(const AppRegistration& application, DocumentSelection& selection,
                       const LaunchServices& services) {
  JobDelegate& delegate = delegateOf(services);
  // Built-in actions branch off before the program look-up, because a negative code need not come
  // with a program to find.
  if (application.code < 0) {
    RunBuiltInApplication(application.code, application.programPath, selection, services);
    return;
  }
  // The program, the count and the mode are checked before the temp folder is cleared or a folder
  // opened, so a refusal here changes nothing.
  if (FindProgram(application.programPath).isEmpty()) {
    tellLaunch(delegate, "登録されたアプリケーションを発見できません。\n処理を中断します。");
    return;
  }
  const int count = selection.Count();
  if (count == 0) {
    tellLaunch(delegate, "文書を選択してください");
    return;
  }
  const int mode = LaunchMode(application.code);
  // Mode 0 marks an application that takes one file.
  if (count > 1 && mode == 0) {
    tellLaunch(delegate, "このアプリケーションは複数のファイルに対応していません");
    return;
  }
  CFD3Doc* document = services.document;
  // Comes before this launch makes converted files of its own.
  if (document) document->DeleteTempFolder();
  if (services.openFolder && !services.openFolder()) {
    tellLaunch(delegate, services.folderNotOpen);
    return;
  }
  std::vector<SelectedDocument> documents;
  if (!selection.Read(documents)) return;
  ImageEngine* ctrl = nullptr;
  // The engine is created only when the code asks for preparation. Otherwise ctrl stays null, and
  // both classify and the conversion step below take that as nothing to convert.
  if (document && application.code % 1000 != 0) {
    document->CreateImageEngine(false);
    ctrl = document->imageEngine();
  }
  // A stack gives all its pages to an application that takes several
  // files, else only its current page.
  std::vector<std::string> plain, copyBmp, blackWhite;
  std::vector<SelectedDocument> recognise;
  // Collects the pages meant for the program, document by document, for the access stamp after the
  // start.
  std::vector<SelectedDocument> taken;
  for (const SelectedDocument& selected : documents) {
    SelectedDocument used = selected;
    used.pages.clear();
    for (const ItemInfo& page : selected.pages) {
      // In mode 0 a stack whose currentPage is 3 gives only the page with PageNo 3. Documents with
      // stackNo 0 are not filtered.
      if (selected.stackNo != 0 && mode == 0 && page.PageNo != selected.currentPage) continue;
      used.pages.push_back(page);
      const std::string path = DocumentFileOf(selected.folder, page);
      switch (classify(ctrl, path, application.code, page)) {
        case Handling::Plain: plain.push_back(path); break;
        case Handling::Text: plain.push_back(AttachedTextOf(selected.folder, page)); break;
        case Handling::Recognise: {
          // Recognised into its attached text, which then goes along.
          ItemInfo withText = page;
          // Set on a copy, so that AttachedTextOf yields the path the text will have while the
          // page passed on for recognition stays as it was. The path joins the list before the
          // text is there, which is why recognition must finish before the start below.
          withText.TextExt = "TXT";
          plain.push_back(AttachedTextOf(selected.folder, withText));
          SelectedDocument one;
          one.folder = selected.folder;
          one.folderNo = selected.folderNo;
          one.pages.push_back(page);
          recognise.push_back(std::move(one));
          break;
        }
        case Handling::CopyBmp: copyBmp.push_back(path); break;
        case Handling::BlackWhiteBmp: blackWhite.push_back(path); break;
      }
    }
    taken.push_back(std::move(used));
  }
  // Converted files are appended after the plain ones, so the program may get them out of
  // selection order: an image to convert followed by a file passed as is arrives as the file, then
  // the BMP.
  if (ctrl) {
    std::string work = document->GetWorkFolder();
    platform::makeFolders(work);
    for (const std::string& path : copyBmp) {
      const std::string converted = ConvertImageToBmp(*ctrl, path, work, false, &delegate);
      // An empty result means there is no converted file; the page is left out and the launch goes
      // on with the others.
      if (!converted.empty()) plain.push_back(converted);
    }
    for (const std::string& path : blackWhite) {
      const std::string converted = ConvertImageToBmp(*ctrl, path, work, true, &delegate);
      if (!converted.empty()) plain.push_back(converted);
    }
  }
  if (!recognise.empty()) {
    if (!services.recognise) {
      tellLaunch(delegate, "OCR を実行できないため、アプリケーションを起動できません。");
      return;
    }
    // True means failure here. The launch is dropped, since the list already names texts that
    // recognition was to write.
    if (services.recognise(recognise)) return;
  }
  QStringList files;
  for (const std::string& path : plain) files << QString::fromStdString(path);
  // A start that fails leaves the access dates as they were.
  if (StartRegisteredApplication(application, files)) selection.StampAccessed(taken);
}

void RunBuiltInApplication(int code, const QString& programPath, DocumentSelection& selection,
                           const LaunchServices& services) {
  JobDelegate& delegate = delegateOf(services);
  if (selection.Count() == 0) {
    tellLaunch(delegate, "文書を選択してください");
    return;
  }
  // Shared by the three sibling applications. The check for images comes first so that the message
  // carries the target's name as its caption; without a document nothing is handed over.
  const auto handOff = [&](HandOffTarget target) {
    if (!selectionHolds(selection, true, false)) {
      tellLaunch(delegate, "画像がありません。", HandOffName(target));
      return;
    }
    if (services.document) HandOffSelection(target, selection, *services.document, programPath, delegate);
  };
  switch (code) {
    case -1:
      // Two refusals are kept apart: no kind of file is enabled for printing, which the user mends
      // in the settings, and a selection without a page of an enabled kind.
      if (!services.printImages && !services.printOthers) {
        tellLaunch(delegate, "印刷可能なファイルが指定されていません。\nメニューの「ツール／環境設定／印刷」で対象ファイルを指定してください。",
             "印刷");
      } else if (selectionHolds(selection, services.printImages, services.printOthers)) {
        if (services.print) services.print();
      } else {
        tellLaunch(delegate, "文書を選択してください。", "印刷");
      }
      break;
    case -3:
      if (services.document) MailSelection(selection, *services.document, delegate);
      break;
    case -4:
      if (!selectionHolds(selection, true, false))
        tellLaunch(delegate, "画像がありません。", "OCR");
      else if (services.ocrSelection)
        services.ocrSelection();
      break;
    case kOcrApplicationCode: handOff(HandOffTarget::Lumora); break;
    case kCardApplicationCode: handOff(HandOffTarget::Cardello); break;
    case kHandwritingApplicationCode: handOff(HandOffTarget::Penwise); break;
    case -10: tellLaunch(delegate, "未対応", platform::kDefaultCaption); break;
    default: break;  // -2 and unknown codes: nothing
  }
}

// ---- mail -------------------------------------------------------------------------

bool MailSelection(DocumentSelection& selection, CFD3Doc& document, JobDelegate& delegate) {
  // Asked first, so that without mail the temp folder is not cleared and the selection is not
  // read.
  if (!IsMailAvailable(delegate)) return false;
  document.DeleteTempFolder();
  std::vector<SelectedDocument> documents;
  if (!selection.Read(documents)) return false;
  QStringList files;
  for (const SelectedDocument& selected : documents) {
    for (const ItemInfo& page : selected.pages) {
      // A page can add two files, its own and then its attached text.
      for (const std::string& path : {DocumentFileOf(selected.folder, page), AttachedTextOf(selected.folder, page)}) {
        // An empty path means there is no such file to send, which is no error; a path that names
        // a missing file is told below, and the others still go.
        if (path.empty()) continue;
        if (platform::isRegularFile(path))
          files << QString::fromStdString(path);
        else
          tellLaunch(delegate, "ファイルが見つかりません。\n" + path, "メールの送信");
      }
    }
  }
  if (!SendMailFiles(files, delegate)) return false;
  selection.StampAccessed(documents);
  return true;
}

// ---- hand-offs --------------------------------------------------------------------

bool HandOffSelection(HandOffTarget target, DocumentSelection& selection, CFD3Doc& document,
                      const QString& programPath, JobDelegate& delegate) {
  // Stays 0 except for Lumora, whose level goes into the limit worked out below.
  int ocrLevel = 0;
  switch (target) {
    case HandOffTarget::Cardello:
      if (FindCardApplication() == 0) {
        tellLaunch(delegate, "Cardello を発見できませんでした。", platform::kDefaultCaption);
        return false;
      }
      break;
    case HandOffTarget::Lumora:
      ocrLevel = FindOcrApplication();
      if (ocrLevel == 0) {
        tellLaunch(delegate, "Lumora を発見できませんでした。", platform::kDefaultCaption);
        return false;
      }
      break;
    case HandOffTarget::Penwise:
      if (FindProgram(programPath).isEmpty()) {
        tellLaunch(delegate, "Penwise を発見できませんでした。", platform::kDefaultCaption);
        return false;
      }
      break;
  }
  // Must follow the look-up above, since the limit may depend on the level found.
  const int limit = HandOffLimitOf(target, ocrLevel);
  document.DeleteTempFolder();
  std::vector<SelectedDocument> documents;
  if (!selection.Read(documents)) return false;
  Collected images = collectImages(documents, limit, delegate);
  if (images.paths.empty()) {
    tellLaunch(delegate, "画像データが選択されていません。");
    return false;
  }
  // True only through the one extra image collectImages lets in. Refusing the question ends the
  // hand-off with nothing sent or stamped.
  if (limit > 0 && static_cast<int>(images.paths.size()) > limit) {
    const std::string question = "一度には " + std::to_string(limit) + "画像までしか渡せません。\n" +
                                 std::to_string(limit) + "画像だけ実行しますか？";
    if (delegate.Ask(question, platform::Buttons::OkCancel, platform::Icon::Question, kLaunchCaption) != platform::Answer::Ok)
      return false;
    images.paths.resize(static_cast<std::size_t>(limit));
    // Only what goes is stamped.
    std::size_t left = images.paths.size();
    // Spreads the limit over the documents in order. With a limit of 10 and documents of 6, 4 and
    // 1 pages, left goes from 10 to 4 to 0 and the third document loses its page.
    for (SelectedDocument& taken : images.documents) {
      if (taken.pages.size() > left) taken.pages.resize(left);
      left -= taken.pages.size();
    }
    // Documents cut down to no pages are dropped, so that the stamp does not get them.
    std::erase_if(images.documents, [](const SelectedDocument& taken) { return taken.pages.empty(); });
  }
  bool started = false;
  switch (target) {
    case HandOffTarget::Cardello: started = SendToCardello(document, images.paths, delegate); break;
    case HandOffTarget::Lumora: started = SendToLumora(document, images.paths, delegate); break;
    case HandOffTarget::Penwise:
      started = SendToPenwise(document, images.paths, FindProgram(programPath).toStdString(), delegate);
      break;
  }
  if (started) selection.StampAccessed(images.documents);
  return started;
}
