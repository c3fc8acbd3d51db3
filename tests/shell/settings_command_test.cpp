#include "shell/settings_command.h"

#include "document/fd3_doc.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/main_window.h"
#include "shell/settings_sheet.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Counts the rebuilds of the entry list.
class LoadCounter : public DocumentObserver {
 public:
  void EntriesCleared(DocumentChanges) override { ++loads; }
  int loads = 0;
};

struct ReloadRow {
  const char* name;
  int paneMode;
  int extMode;   // the sheet's, against 0 before
  int fontSize;  // the sheet's, against 120 before
  bool reloads;
};

void PrintTo(const ReloadRow& row, std::ostream* os) { *os << row.name; }

// A folder open in a document, and the settings command over a block.
class SettingsCommandReload : public ::testing::TestWithParam<ReloadRow> {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    const std::string folder = env.path("書類");
    cataloguetest::makeCatalogueFolder(folder);
    SetMainWindow(&window);
    doc.LoadFolder(folder + "/", 0);
    ASSERT_EQ(doc.FolderPath(), folder);
    doc.AddObserver(&counter);
    command.SetDocument(&doc);
  }
  void TearDown() override {
    doc.RemoveObserver(&counter);
    doc.CloseFolderDatabase();
  }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  QWidget window;
  CFD3Doc doc;
  LoadCounter counter;
  KankyoSettings settings;
  SettingsCommand command{settings, window};
};

// What the entries show (the extension anywhere, the font size on the board
// only) reloads the open folder when the sheet ends with OK.
TEST_P(SettingsCommandReload, ReloadsTheFolderOnlyWhenWhatItShowsChanged) {
  const ReloadRow& row = GetParam();
  doc.SetPaneMode(row.paneMode);
  command.SetSheetRunner([&row](SettingsSheet& sheet) {
    sheet.MutableValues().KankyoShowExtMode = row.extMode;
    sheet.MutableValues().KankyoShowFontSize = row.fontSize;
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(command.Run());
  EXPECT_EQ(counter.loads, row.reloads ? 1 : 0);
  EXPECT_EQ(settings.KankyoShowExtMode, row.extMode);
  EXPECT_EQ(settings.KankyoShowFontSize, row.fontSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCommandReload,
    ::testing::Values(ReloadRow{"nothing_shown_changed", CFD3Doc::kThumbnailMode, 0, 120, false},
                      ReloadRow{"extension_in_the_list", 0, 1, 120, true},
                      ReloadRow{"extension_on_the_board", CFD3Doc::kThumbnailMode, 1, 120, true},
                      ReloadRow{"font_size_on_the_board", CFD3Doc::kThumbnailMode, 0, 90, true},
                      ReloadRow{"font_size_in_the_list", 0, 0, 90, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel leaves the folder alone whatever the sheet held.
TEST_F(SettingsCommandReload, CancelReloadsNothing) {
  command.SetSheetRunner([](SettingsSheet& sheet) {
    sheet.MutableValues().KankyoShowExtMode = 1;
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(command.Run());
  EXPECT_EQ(counter.loads, 0);
  EXPECT_EQ(settings.KankyoShowExtMode, 0);
}

}  // namespace
