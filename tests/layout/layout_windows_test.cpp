// The layout library's own windows: the template folder chooser, the
// template image window, and a laid-out page painted with its overlay.
#include "layout/dialogs/overlay_painter.h"
#include "layout/dialogs/template_folder_chooser.h"
#include "layout/dialogs/template_image_window.h"
#include "layout/field_rings.h"
#include "layout/library_state.h"
#include "layout/ring.h"
#include "layout/vulay30.h"
#include "platform/user_interaction.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/test_pages.h"
#include "tests/support/modal_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using layout::dialogs::TemplateImageWindow;

using testsupport::onNextModal;

// Drives the dialogs and windows through real Qt events and checks what callers get back. Chooser
// tests arm a handler with onNextModal before the blocking call, while RecordingUserInteraction
// collects message boxes. The window tests hang their fields on one ring, which the fixture frees.
// The painting test runs GetLayout, DisplayLayout and GetDisplayOverlay in that order with one
// host address, then draws the items over the page and checks pixels.
TEST(TemplateFolderChooser, GivesTheChosenFolderOrNothingWhenCancelled) {
  QTemporaryDir dir;
  const QString forms = dir.path() + QStringLiteral("/帳票");
  ASSERT_TRUE(QDir().mkpath(forms));
  platform::RecordingUserInteraction boxes;
  std::string folder = "left over";

  // The handler has to be armed first, because choose_template_folder does not return until its
  // dialog is closed. An ASSERT failing inside leaves only the lambda, not the test.
  onNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("GETTEMPATEDIR"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ﾃﾞｨﾚｸﾄﾘの選択"));
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(dir.path()).absolutePath());
    dialog->selectFile(forms);
    // QFileDialog declares accept as protected, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  EXPECT_EQ(layout::dialogs::choose_template_folder(nullptr, dir.path().toStdString(), folder), 1);
  EXPECT_EQ(folder, QDir(forms).absolutePath().toStdString());

  onNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  // Here folder still holds the path from the first call, so the empty result shows that
  // cancelling clears the output as well as returning 0.
  EXPECT_EQ(layout::dialogs::choose_template_folder(nullptr, dir.path().toStdString(), folder), 0);
  EXPECT_TRUE(folder.empty());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(TemplateFolderChooser, TablePathsAreCutBackToTheirFolder) {
  EXPECT_EQ(layout::dialogs::folder_of_table_path("/home/u/forms/template.tbl"), "/home/u/forms");
  // Cutting at the last slash would leave an empty string here; a table in the root must give the
  // root itself.
  EXPECT_EQ(layout::dialogs::folder_of_table_path("/template.tbl"), "/");
}

TEST(TemplateFolderChooser, OnlyDialogErrorsAreReported) {
  struct Case {
    unsigned code;
    bool shown;
  };
  // Neighbouring codes pin the edges: 11 is shown and 12 is not, 0x100B is shown and 0x100C is
  // not, 0x2001 is shown and 0x2002 is not.
  const Case cases[] = {{0, false}, {1, true}, {11, true}, {12, false}, {0x1001, true}, {0x100B, true},
                        {0x100C, false}, {0x2001, true}, {0x2002, false}, {0x3003, true}, {0xFFFF, true}};
  for (const Case& c : cases) {
    platform::RecordingUserInteraction boxes;
    layout::dialogs::show_open_error(c.code);
    // Each pass has its own recorder, so the count starts at zero. It is an ASSERT because
    // boxes.shown()[0] is read next.
    ASSERT_EQ(boxes.shown().size(), c.shown ? 1u : 0u) << c.code;
    if (c.shown) {
      EXPECT_EQ(boxes.shown()[0].text, "file open error");
      EXPECT_EQ(boxes.shown()[0].caption, "KPX UPDATE");
    }
  }
}

class TemplateImageWindowTest : public layouttest::LayoutLibraryTest {
 protected:
  void TearDown() override {
    // The ring goes first, while what the base fixture set up still stands.
    free_fld_list(&ring_);
    LayoutLibraryTest::TearDown();
  }
  userfld* field(int l, int t, int r, int b) {
    userfld* f = layouttest::appendFieldAt(&ring_, l, t, r, b);
    f->params.setByte(ParamBlock::kForm, 1);
    return f;
  }
  userfld* ring_ = nullptr;
};

TEST_F(TemplateImageWindowTest, ScrollRangesFollowTheScaleAndTheClientArea) {
  TemplateImageWindow window;
  window.resize(400, 300);
  window.show();
  const int clientWidth = window.viewport()->width();
  // With no template the page counts as 11000 wide at scale 8: 11000 / 8 = 1375 pixels, less what
  // the viewport shows. The viewport is measured because it can be narrower than the window's 400.
  EXPECT_EQ(window.horizontalScrollBar()->maximum(), 11000 / 8 - clientWidth);
  window.horizontalScrollBar()->setValue(window.horizontalScrollBar()->maximum());
  window.setScale(32);
  EXPECT_EQ(window.horizontalScrollBar()->maximum(), std::max(0, 11000 / 32 - clientWidth));
  // At scale 32 the page is only 343 pixels wide, so the old position lies past the new range and
  // must be pulled back to its end.
  EXPECT_EQ(window.horizontalScrollBar()->value(), window.horizontalScrollBar()->maximum());
  window.setScale(4);
  window.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Going to scale 4 widens the range but keeps the position, so one arrow step adds 20 to the
  // earlier maximum.
  EXPECT_EQ(window.horizontalScrollBar()->value(), std::max(0, 11000 / 32 - clientWidth) + 20);
}

TEST_F(TemplateImageWindowTest, AClickSelectsTheFieldUnderTheMouse) {
  field(80, 80, 800, 400);
  // At 1/8 this field covers x 10 to 200 and y 100 to 200, which the scroll by 50 moves to client
  // y 50 to 150. The first field ends at client y 0, out of the click's reach.
  userfld* second = field(80, 800, 1600, 1600);
  TemplateImageWindow window;
  window.resize(400, 300);
  window.setTemplate(ring_, {});
  window.show();
  QSignalSpy selected(&window, &TemplateImageWindow::fieldSelected);
  window.verticalScrollBar()->setValue(50);
  // Page (400, 1200) at 1/8 is client (50, 150 - 50).
  QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(50, 100));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(window.selected(), second);
  QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(300, 250));  // nothing there
  EXPECT_EQ(selected.count(), 1);
  // Client (300, 250) is page (2400, 2400), outside both fields. A miss neither signals nor clears
  // the selection.
  EXPECT_EQ(window.selected(), second);
}

// A laid-out page with the overlay that DisplayLayout builds for it, painted
// the way a host view paints it; saved for the eye.
TEST_F(TemplateImageWindowTest, ALaidOutPageIsPaintedWithItsLayout) {
  const int dpi = 200;
  const int mm = testpages::libraryMm(1, dpi);
  testpages::PageBuilder builder(210 * mm, 160 * mm, dpi);
  const QString text = QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。段落の文字を測ります。");
  builder.addText({20 * mm, 12 * mm}, text, 16, 14, 1);
  for (const int x : {15, 110}) {
    builder.addText({x * mm, 35 * mm}, text, 10.5, 22, 5);
    builder.addText({x * mm, 80 * mm}, text, 10.5, 22, 4);
  }
  testpages::RenderedPage page = builder.render();
  ParamBlock params;
  userfld* list = nullptr;
  int host = 0;
  ASSERT_EQ(GetLayout(&host, &params, page.bits.data(), &list, static_cast<short>(page.width),
                      static_cast<short>(page.height), static_cast<std::uint16_t>(dpi), nullptr, -1),
            1);
  // DisplayLayout is not handed this ring, so it can be given back before the overlay is built.
  free_userfld_ring(&list);
  constexpr int kScale = 2;
  ASSERT_EQ(DisplayLayout(&host, kScale, 0, 0, nullptr, 1), 1);
  // The first call, with no buffer, only asks for the number of items; the second fills the vector
  // sized from it.
  std::vector<VuOverlayItem> items(static_cast<std::size_t>(GetDisplayOverlay(&host, nullptr, 0)));
  GetDisplayOverlay(&host, items.data(), static_cast<int>(items.size()));
  ASSERT_FALSE(items.empty());

  QImage picture(page.width / kScale, page.height / kScale, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    // The inner block ends the painter before the picture is read and saved.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Every second pixel of every second row is taken, so page pixel (6, 10) lands on (3, 5), the
    // same scale the overlay was built for.
    for (int y = 0; y < page.height; y += kScale)
      for (int x = 0; x < page.width; x += kScale)
        if (page.pixel(x, y)) picture.setPixel(x / kScale, y / kScale, qRgb(0, 0, 0));
    layout::dialogs::paintOverlay(painter, items.data(), items.size());
  }
  // Every frame is there in the frame colour (its right edge: the label
  // stands at the top left).
  for (const auto& it : items) {
    if (it.kind != VuOverlayFrame) continue;
    // x2 is exclusive, so the edge's pixel column is x2 - 1.
    EXPECT_EQ(picture.pixelColor(it.x2 - 1, (it.y1 + it.y2) / 2), layout::dialogs::colourOf(layout::kFrameColour));
  }
  QDir().mkpath(QStringLiteral(BRINDEL_SCREENSHOT_DIR));
  EXPECT_TRUE(picture.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/layout_overlay_page.png")));
  // The overlay was stored under the address of host, a local, so it is dropped before that
  // address goes out of use.
  layout::forget_display_overlays();
}

}  // namespace
