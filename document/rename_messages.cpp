/*
 * Turns the codes of title checks and document renames into fixed texts through switches. The
 * board's wording has its own text for an empty title and for the default case, and takes the rest
 * from TitleCheckMessage.
 */
#include "document/rename_messages.h"

#include "document/image_utilities.h"

namespace {

std::string fileNameTaken(const std::string& name) {
  return "フォルダ内に同名のファイル「 " + name + " 」が存在します。\n別のタイトルを指定してください。";
}

}  // namespace

const char* TitleCheckMessage(int check) {
  switch (check) {
    case kTitleEmpty: return "タイトルを入力して下さい。";
    case kTitleTooLong:
    case kNameTooLongForPath: return "タイトルが長すぎます。";
    case kExtensionEmpty: return "タイトルには、ファイル形式に対応した拡張子も指定してください。";
    case kExtensionTooLong: return "タイトルの拡張子が長すぎます。";
    case kTitleNotShiftJis: return kTitleNotShiftJisMessage;
    // Every code not named above ends here, so call this only after a check has failed: a passed
    // check's 0 would also be told as a forbidden character.
    default: return "タイトルには \"\\/:<>'*?][#| を含めないでください。";
  }
}

const char* TileTitleCheckMessage(int check, bool stack) {
  switch (check) {
    case kTitleEmpty: return stack ? "タイトルを入力して下さい。" : "タイトルを入力してください。";
    case kTitleTooLong:
    case kNameTooLongForPath:
    case kExtensionEmpty:
    case kExtensionTooLong:
    case kTitleNotShiftJis: return TitleCheckMessage(check);
    default: return "タイトルには '*?][#|\"\\/:<> を含めないで下さい。";
  }
}

std::string DocumentRenameMessage(DocumentRename result, const std::string& newName, const std::string& textExt) {
  switch (result) {
    case DocumentRename::Done: return {};
    case DocumentRename::ReadOnly: return "このファイルは書き込み禁止です。";
    case DocumentRename::NameTaken: return fileNameTaken(newName);
    // The attached text's name is the whole file name plus its extension: "a.bmp" with "TXT" gives
    // "a.bmp.TXT".
    case DocumentRename::TextNameTaken: return fileNameTaken(newName + "." + textExt);
    case DocumentRename::Failed: return "ファイル「" + newName + "」に名前を変更できませんでした。";
    case DocumentRename::TextFailed: return "アタッチテキストの名前の変更に失敗しました。";
    // The catalogue's own message has been shown by then.
    case DocumentRename::RowFailed: return {};
  }
  // Reached only by a value outside the cases above, each of which returns.
  return {};
}

bool DocumentRenameRefused(DocumentRename result) {
  return result == DocumentRename::NameTaken || result == DocumentRename::TextNameTaken;
}
