#include "shell/settings_command.h"

#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "document/sibling_applications.h"
#include "platform/paths.h"
#include "shell/settings_sheet.h"

SettingsCommand::SettingsCommand(KankyoSettings& settings, QWidget& parent)
    : settings_(settings), parent_(parent), runner_([](SettingsSheet& sheet) { return sheet.exec(); }) {}

bool SettingsCommand::Run() {
  const int backBefore = settings_.KankyoColorBackColor;
  const int itemBefore = settings_.KankyoColorItemColor;
  SettingsSheet sheet(settings_, FindOcrApplication(), &parent_);
  sheet.SetColorPreview([this](int back, int item) {
    settings_.KankyoColorBackColor = back;
    settings_.KankyoColorItemColor = item;
    emit settingsApplied();
  });
  if (runner_(sheet) != QDialog::Accepted) {
    settings_.KankyoColorBackColor = backBefore;
    settings_.KankyoColorItemColor = itemBefore;
    emit settingsApplied();
    return false;
  }
  KankyoSettings result = sheet.Values();
  result.KankyoScanNameBase = result.KankyoScanNameBase.trimmed();
  result.printPatterns = BuildPrintPatterns(result.KankyoPrintUserSelect, result.KankyoPrintFileExt);
  // The entries show their extension, and the board its titles in the font
  // size: either change redraws the folder from its catalogue.
  const bool extChanged = result.KankyoShowExtMode != settings_.KankyoShowExtMode;
  const bool thumbnails = document_ && document_->PaneMode() == CFD3Doc::kThumbnailMode;
  const bool fontChanged = result.KankyoShowFontSize != settings_.KankyoShowFontSize && thumbnails;
  settings_ = result;
  emit settingsApplied();
  // The folder the window shows: the last catalogue opened may be another
  // folder's when the one shown holds none.
  if ((extChanged || fontChanged) && document_ && !document_->EntryList().GetFolderPath().empty())
    document_->LoadFolder(platform::withTrailingSlash(document_->EntryList().GetFolderPath()), 0);
  auto profile = OpenAppProfile();
  settings_.SaveSettings(*profile);
  profile->sync();
  return true;
}
