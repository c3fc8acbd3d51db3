// Start-up and close of the library: dictionary hand-over, shared state
// between controls, and the set-up and tear-down around image exports.
#include "layout/field_rings.h"
#include "layout/layout_hooks.h"
#include "layout/library_state.h"
#include "layout/vulay30.h"
#include "tests/layout/fake_engines.h"
#include "tests/layout/ring_checker.h"
#include "tests/layout/test_pages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

using layout::layoutState;
using layout::pools;
using layouttest::ScriptedEngines;

namespace {

// Exercises the library's exported calls against ScriptedEngines, which takes the place of the
// recognition engines and logs loads, starts, closes and requested cells. The library's state is
// shared by the whole process and counted by initCount: successful starts raise it, CloseAlloc
// lowers it, and the last close releases pools and lists. Tests therefore create their engines
// before starting the library, and TearDown closes whatever a test left open, even after a failed
// ASSERT. Laid-out fields are kept per caller's list, with one list selected at a time.
class LibraryInterface : public ::testing::Test {
 protected:
  void TearDown() override {
    while (layoutState().initCount > 0) CloseAlloc();
  }
};

TEST_F(LibraryInterface, NineDictionaryPathsGoToTheEngineInTheirFixedOrder) {
  ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/usr/share/dict", "/home/u/patterns", 1), 1);
  ASSERT_EQ(engines.log.loads.size(), 1u);
  // Entries 4 and 8 come from the second folder and the other seven from the first. The comparison
  // is by position, so two swapped paths fail it.
  const std::vector<std::string> expected = {
      "/usr/share/dict/nimba10red.lin",      "/usr/share/dict/nimba10yellow.lin",
      "/usr/share/dict/nimba10green.lin",    "/usr/share/dict/nimba10blue.lin",
      "/home/u/patterns/nimba10lrn.lin",     "/usr/share/dict/nimba10redspl.lin",
      "/usr/share/dict/nimba10yellowspl.lin", "/usr/share/dict/nimba10greenspl.lin",
      "/home/u/patterns/nimba10lrnspl.lin"};
  EXPECT_EQ(std::vector<std::string>(engines.log.loads[0].begin(), engines.log.loads[0].end()), expected);
  EXPECT_EQ(engines.log.englishStarts, (std::vector<std::string>{"/usr/share/dict"}));
  // Closed here rather than left to TearDown, because engines and its log are destroyed when the
  // test body ends.
  CloseAlloc();
  EXPECT_EQ(engines.log.closes, 1);
}

TEST_F(LibraryInterface, WithoutTheJapaneseEngineNothingIsLoaded) {
  ScriptedEngines engines;
  // The last argument, 0, leaves out the Japanese engine while the English one still starts. The
  // trailing slash of "/d/" is trimmed before the folder is handed on.
  ASSERT_EQ(InitLayout("/d/", "/l", 0), 1);
  EXPECT_TRUE(engines.log.loads.empty());
  EXPECT_EQ(engines.log.englishStarts, (std::vector<std::string>{"/d"}));
  CloseAlloc();
  // Closes pair with loads: nothing was loaded, so nothing is closed.
  EXPECT_EQ(engines.log.closes, 0);
}

TEST_F(LibraryInterface, RefusedDictionariesLeaveTheLibraryClosed) {
  ScriptedEngines engines(0);
  EXPECT_EQ(InitLayout("/d", "/l", 1), 0);
  // A refused start does not count, so the caller owes no CloseAlloc for it.
  EXPECT_EQ(layoutState().initCount, 0);
}

TEST_F(LibraryInterface, OwnFolderServesBothDictionaryFolders) {
  ScriptedEngines engines;
  ASSERT_EQ(initLayoutParam(), 1);
  ASSERT_EQ(engines.log.loads.size(), 1u);
  char exe[PATH_MAX] = {};
  // readlink writes no terminating zero, so the buffer starts zeroed and its last byte is held
  // back.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string folder(exe);
  // Cuts the program's name off, so "/opt/t/tests" becomes "/opt/t".
  folder.resize(folder.rfind('/'));
  EXPECT_EQ(engines.log.loads[0][0], folder + "/nimba10red.lin");
  // Entry 4 is the one that InitLayout would take from the patterns folder; here it has the same
  // folder as entry 0.
  EXPECT_EQ(engines.log.loads[0][4], folder + "/nimba10lrn.lin");
  EXPECT_TRUE(engines.log.englishStarts.empty());
  // A control that starts the library later gets the English engine all the
  // same.
  ASSERT_EQ(InitLayout("/d", "/l", 1), 1);
  EXPECT_EQ(engines.log.englishStarts, (std::vector<std::string>{"/d"}));
}

TEST_F(LibraryInterface, ASecondControlSharesThePoolsUntilTheLastOneCloses) {
  ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/d", "/l", 1), 1);
  userfld* first = nullptr;
  ASSERT_NE(create_userfld(&first), nullptr);
  // first is the head of the ring, and the field's data sits in first->next. The values are marks
  // to look for after the second control has come and gone.
  first->next->left = 11;
  first->next->right = 20;
  // Taken before the second start: a pool reset by that start would change this number.
  const long inUse = pools().fields.inUse();

  ASSERT_EQ(InitLayout("/d", "/l", 1), 1);  // the second control
  EXPECT_EQ(engines.log.loads.size(), 1u);  // already loaded
  EXPECT_EQ(pools().fields.inUse(), inUse);  // nothing reset under the first one
  userfld* second = nullptr;
  ASSERT_NE(create_userfld(&second), nullptr);

  CloseAlloc();  // the second control goes away
  // The count only falls from two to one here, so the engine and the pools must stay open.
  EXPECT_EQ(engines.log.closes, 0);
  EXPECT_EQ(first->next->left, 11);
  EXPECT_TRUE(layouttest::poolsBalanced({first, second}));
  // Both rings go back before the last close, which shuts the pools they came from.
  free_userfld_all(&second);
  free_userfld_all(&first);

  CloseAlloc();
  EXPECT_EQ(engines.log.closes, 1);
  EXPECT_FALSE(pools().fields.isOpen());
  CloseAlloc();  // one close too many is harmless
  EXPECT_EQ(engines.log.closes, 1);
}

TEST_F(LibraryInterface, CloseReleasesTheResultListsWithThePools) {
  ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/d", "/l", 0), 1);
  auto& state = layoutState();
  // Fills the library's own result list directly, with a line hanging from its field, so the close
  // has nested items to release.
  ASSERT_EQ(add_plain_fld(&state.Sfld, 0, 0, 5, 5), 1);
  append_line(&state.Sfld->next->lines);
  CloseAlloc();
  // The pointer must be cleared along with the pools, or the next start would find a list whose
  // memory is gone.
  EXPECT_EQ(state.Sfld, nullptr);
  EXPECT_EQ(pools().fields.inUse(), 0);
  EXPECT_EQ(pools().lines.inUse(), 0);
  // The library starts again after a close.
  ASSERT_EQ(InitLayout("/d", "/l", 0), 1);
  userfld* list = nullptr;
  EXPECT_NE(create_userfld(&list), nullptr);
  free_userfld_all(&list);
}

// recordingLayout is a plain function without captures, so it leaves what it saw in these two
// globals for the test to read after GetLayout has returned.
void* windowSeen = nullptr;
ImageDesc pageSeen{};

// Runs in the middle of GetLayout and copies the shared state, since the export clears it before
// returning. Its result, 1, is what GetLayout then answers.
short recordingLayout(userfld**, const ParamBlock*, const char*, short) {
  windowSeen = layoutState().window;
  pageSeen = layoutState().images[0];
  return 1;
}

TEST_F(LibraryInterface, ImageExportsHoldThePageOnlyDuringTheCall) {
  ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/d", "/l", 0), 1);
  layout::hooks().layoutPage = recordingLayout;
  std::vector<std::uint8_t> bits(4 * 10);
  int window = 0;
  ParamBlock params;
  userfld* list = nullptr;
  EXPECT_EQ(GetLayout(&window, &params, bits.data(), &list, 30, 10, 300, nullptr, 0), 1);
  // The hook is shared by the whole process, so it is taken out before the checks and cannot reach
  // a later test.
  layout::hooks().layoutPage = nullptr;
  EXPECT_EQ(windowSeen, &window);
  EXPECT_EQ(pageSeen.bits, bits.data());
  EXPECT_EQ(pageSeen.bytesPerRow, 4);  // 30 pixels padded to 32
  EXPECT_EQ(pageSeen.height, 10);
  EXPECT_EQ(pageSeen.dpi, 300);
  // Read after the call: the resolution in images[4] outlasts it, unlike the page pointer in
  // images[0].
  EXPECT_EQ(layoutState().images[4].dpi, 300);
  EXPECT_EQ(layoutState().window, nullptr);
  EXPECT_EQ(layoutState().sourceImage, nullptr);
  // Nothing may still point at bits once the export returns, as the caller is free to release its
  // page.
  EXPECT_EQ(layoutState().images[0].bits, nullptr);
}

// Two callers of one library, each with its own page and list, lay out one
// after the other: each GetRecg reads the fields laid out for its own list
// (the cells the engine is asked for lie in them), a list that laid out
// nothing gets no field list instead of another's fields, and freeing one
// caller's fields leaves the other's.
TEST_F(LibraryInterface, EachListReadsTheFieldsLaidOutForIt) {
  ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/d", "/l", 1), 1);
  const int mm = testpages::libraryMm(1, 300);
  const QString text = QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。");
  testpages::PageBuilder builderA(150 * mm, 150 * mm, 300);
  builderA.addText({15 * mm, 15 * mm}, text, 10.5, 20, 3);
  testpages::RenderedPage pageA = builderA.render();
  testpages::PageBuilder builderB(150 * mm, 150 * mm, 300);
  // The text stands elsewhere on the page than in A, so cells read from the wrong list's fields
  // fall outside the right ones.
  builderB.addText({60 * mm, 100 * mm}, text, 10.5, 20, 2);
  testpages::RenderedPage pageB = builderB.render();

  int window = 0;
  ParamBlock params;
  const auto lines = [&](testpages::RenderedPage& page) {
    return GetLines(&window, page.bits.data(), static_cast<short>(page.width), static_cast<short>(page.height),
                    static_cast<std::uint16_t>(page.dpi), nullptr, nullptr);
  };
  const auto layoutOf = [&](testpages::RenderedPage& page, userfld** list) {
    return GetLayout(&window, &params, page.bits.data(), list, static_cast<short>(page.width),
                     static_cast<short>(page.height), static_cast<std::uint16_t>(page.dpi), nullptr, -1);
  };
  // Sized for the capacities of 2000 passed below: six bytes of text per unit, and four 32-bit
  // values per rectangle.
  std::vector<std::uint8_t> text0(6 * 2000), rects(4 * 2000 * 4);
  // The cells read for `list`: 0 (none were) when GetRecg found no fields,
  // -1 when one lay outside the list's fields, else how many.
  const auto cellsRead = [&](testpages::RenderedPage& page, userfld** list, short* status) {
    // Without this, cells from an earlier call would be checked against this list's fields and
    // give -1.
    engines.log.cells.clear();
    VuRecgResult result{};
    result.text = text0.data();
    result.textCapacity = 2000;
    result.rects = reinterpret_cast<std::int32_t*>(rects.data());
    result.rectCapacity = 2000;
    VuRecgDisplay display{};
    display.stopMode = -1;
    *status = GetRecg(&window, &params, page.bits.data(), list, static_cast<short>(page.width),
                      static_cast<short>(page.height), static_cast<std::uint16_t>(page.dpi), &result, &display);
    // A cell must lie wholly within a single field, edges included. With a field from 100 to 500,
    // a cell from 480 to 510 is outside. The walk starts after the ring's head and stops on
    // returning to it.
    for (const recognition::CharRect& cell : engines.log.cells) {
      bool inside = false;
      for (const userfld* f = (*list)->next; f != *list; f = f->next)
        inside = inside || (f->left <= cell.left && cell.right <= f->right && f->top <= cell.top &&
                            cell.bottom <= f->bottom);
      if (!inside) return -1;
    }
    return static_cast<int>(engines.log.cells.size());
  };

  userfld* listA = nullptr;
  userfld* listB = nullptr;
  ASSERT_EQ(lines(pageA), 1);
  ASSERT_EQ(layoutOf(pageA, &listA), 1);
  ASSERT_EQ(lines(pageB), 1);
  ASSERT_EQ(layoutOf(pageB, &listB), 1);
  ASSERT_GT(count_fld(listA), 0);
  ASSERT_GT(count_fld(listB), 0);
  // A value that no check expects, so the 0 below must have been written by GetRecg.
  short status = 99;
  // Page B was laid out last, so this fails if the library keeps only the newest fields.
  EXPECT_GT(cellsRead(pageA, &listA, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_GT(cellsRead(pageB, &listB, &status), 0);
  EXPECT_EQ(status, 0);

  // A list that laid nothing out reads nothing of the others' fields.
  userfld* listC = nullptr;
  ASSERT_NE(create_userfld(&listC), nullptr);
  // The page is the same valid one that was read for listA, so the refusal comes from the list
  // alone: no cells, and -150 as the status.
  EXPECT_EQ(cellsRead(pageA, &listC, &status), 0);
  EXPECT_EQ(status, -150);

  // The exports that name no list work on the page selected last.
  ASSERT_EQ(SelectFieldList(&listA), 1);
  userfld* fields = nullptr;
  // The ring handed out stays the library's, so the test never frees it. It must be fetched again
  // after a list is freed or another one selected.
  ASSERT_EQ(getRcgS_fld(&fields), 1);
  EXPECT_EQ(count_fld(fields), count_fld(listA));

  free_Sfld_all(&listA);
  EXPECT_EQ(listA, nullptr);
  // listA was the selected list, so after it is freed the call still succeeds but hands out null.
  // B's fields return once listB is selected.
  ASSERT_EQ(getRcgS_fld(&fields), 1);
  EXPECT_EQ(fields, nullptr);
  ASSERT_EQ(SelectFieldList(&listB), 1);
  ASSERT_EQ(getRcgS_fld(&fields), 1);
  EXPECT_EQ(count_fld(fields), count_fld(listB));
  EXPECT_EQ(ReleaseFieldList(&listB), 1);
  EXPECT_EQ(listB, nullptr);
  // listC was never laid out, so the library holds no fields for it and freeing the ring itself is
  // enough.
  free_userfld_all(&listC);
  EXPECT_TRUE(layouttest::poolsBalanced({}));
}

TEST_F(LibraryInterface, ExportsAnswerEmptyListsAndMissingImagesAtOnce) {
  ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/d", "/l", 0), 1);
  int window = 0;
  EXPECT_EQ(GetRecg(&window, nullptr, nullptr, nullptr, 10, 10, 400, nullptr, nullptr), 0);
  // The early exit must clear the window as a full run does.
  EXPECT_EQ(layoutState().window, nullptr);
  // No layout has been made for this window, so there is nothing to display.
  EXPECT_EQ(DisplayLayout(&window, 8, 0, 0, nullptr, 1), 0);
  EXPECT_EQ(AutoRotate(nullptr, 0, 10, 10, nullptr, 0, nullptr), -1);
  EXPECT_EQ(AutoRotateEx(nullptr, 0, 10, 10, nullptr, 0, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(AutoRotatePaper(nullptr, 10, 10, 400), -1);
  EXPECT_EQ(ManualRotate(nullptr, 10, 10, 1, 1), -1);
  EXPECT_EQ(SaveKeisenData(0, 0), -1);
  // The answers are not uniform: missing arguments give 1 here, where the rotation exports give
  // -1.
  EXPECT_EQ(SaveFldToFile(nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(WEP(0), 1);
}

TEST_F(LibraryInterface, ManualRotateLevelsADrawnDirection) {
  ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/d", "/l", 0), 1);
  const int width = 640, height = 400;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(paddedRowBytes(width)) * height);
  // A line falling 3 degrees to the right (y grows downwards).
  for (int x = 20; x < 620; ++x) {
    // 0.0524 is the tangent of 3 degrees. The line runs from row 185 at x = 20 to row 215 at x =
    // 619.
    const int y = 200 + static_cast<int>((x - 320) * 0.0524);
    // The leftmost pixel of a byte is its highest bit: x = 20 sets 0x08 in byte 2 of the row.
    bits[static_cast<std::size_t>(y) * paddedRowBytes(width) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  // The direction, 31 down over 600 across, is about 3 degrees like the line itself. The page is
  // turned in place.
  EXPECT_EQ(ManualRotate(bits.data(), width, height, 600, 31), 1);
  int top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 40; x < 600; ++x)
      if (bits[static_cast<std::size_t>(y) * paddedRowBytes(width) + x / 8] & (0x80 >> (x % 8))) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // The drawn line covered about 30 rows, so at most 4 rows of spread means it has been levelled.
  EXPECT_LE(bottom - top, 4);
  // A direction of no length has no angle; the answer is 0, distinct from the -1 for a missing
  // image.
  EXPECT_EQ(ManualRotate(bits.data(), width, height, 0, 0), 0);
}

}  // namespace
