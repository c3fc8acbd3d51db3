// Writing-direction vote and paper direction by trial recognition.
//
// The paper-direction tests read their samples through a stand-in engine
// that knows one glyph, a "Γ": it reads a cell surely when the ink leans to
// the top and the left, as the upright glyph does, and poorly otherwise.  A
// page of such glyphs turned by quarter turns must come back with the turn
// that puts it upright.
#include "layout/bit_image.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/rect_rings.h"
#include "layout/skew_paper_direction.h"
#include "layout/skew_writing_direction.h"
#include "layout/vulay30.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/ring_checker.h"
#include "tests/layout/skew_pages.h"
#include "tests/layout/test_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

using testpages::blankPage;
using testpages::RenderedPage;

namespace {

// ------------------------------------------------------------ writing direction

class WritingDirection : public layouttest::LayoutLibraryTest {
 protected:
  void TearDown() override {
    free_rect_list(&ring_);
    LayoutLibraryTest::TearDown();
  }
  void addBand(int top, int bottom, int left = 0, int right = 199) {
    rect_record* r = append_rect(&ring_);
    ASSERT_NE(r, nullptr);
    r->left = static_cast<std::int16_t>(left);
    r->right = static_cast<std::int16_t>(right);
    r->top = static_cast<std::int16_t>(top);
    r->bottom = static_cast<std::int16_t>(bottom);
  }
  rect_record* ring_ = nullptr;
};

}  // namespace

TEST_F(WritingDirection, RowsAndColumnsOfTextAreToldApart) {
  struct Case {
    const char* name;
    bool vertical;
    double degrees;
  };
  const Case cases[] = {
      {"horizontal", false, 0}, {"horizontal, skewed", false, -3}, {"vertical", true, 0}, {"vertical, skewed", true, 2.5}};
  for (const Case& c : cases) {
    RenderedPage page = skewpages::textPage(c.degrees, c.vertical);
    ImageDesc d = page.desc();
    short direction = -1;
    ASSERT_EQ(vote_writing_direction(&d, &direction), 1) << c.name;
    EXPECT_EQ(direction, c.vertical ? 1 : 0) << c.name;
    EXPECT_TRUE(layouttest::poolsBalanced({}, {})) << c.name;
  }
}

TEST_F(WritingDirection, APageWithTooFewCharactersInEveryCellVotesHorizontal) {
  // Six vertical characters: no cell holds the twelve components a vote needs.
  const int mm = 12;
  testpages::PageBuilder builder(160 * mm, 200 * mm, 300);
  builder.addText({100 * mm, 20 * mm}, QStringLiteral("縦書きの文章"), 10.5, 6, 1, true);
  RenderedPage page = builder.render();
  ImageDesc d = page.desc();
  short direction = -1;
  ASSERT_EQ(vote_writing_direction(&d, &direction), 1);
  EXPECT_EQ(direction, 0);
}

// At 300 dpi: a line gap counts between 7 and 48 pixels (0.6 and 4 mm);
// more than two gaps are needed.
TEST_F(WritingDirection, ARowScoreNeedsMoreThanTwoLineGaps) {
  RenderedPage page = blankPage(208, 300, 300);
  ImageDesc d = page.desc();
  const Rect16 cell{0, 0, 199, 299};
  addBand(0, 49);
  addBand(74, 123);   // 24-row gap above
  addBand(148, 299);  // and another
  double score = -1;
  ASSERT_EQ(row_gap_score(&score, ring_, &cell, &d), 1);
  EXPECT_EQ(score, 0.0);
  free_rect_list(&ring_);
  addBand(0, 49);
  addBand(74, 123);
  addBand(148, 197);
  addBand(222, 260);
  addBand(264, 299);  // a 3-row gap is no line gap
  ASSERT_EQ(row_gap_score(&score, ring_, &cell, &d), 1);
  EXPECT_DOUBLE_EQ(score, 72.0 / 300.0);
  // Columns: the same bands leave no white column.
  ASSERT_EQ(column_gap_score(&score, ring_, &cell, &d), 1);
  EXPECT_EQ(score, 0.0);
}

TEST_F(WritingDirection, ARowScoreNeedsAProfilePeakOfAFifthOfTheCell) {
  RenderedPage page = blankPage(208, 300, 300);
  ImageDesc d = page.desc();
  const Rect16 cell{0, 0, 199, 299};
  for (int top : {0, 60, 120, 180, 240}) addBand(top, top + 30, 0, 38);  // 39 of 200 pixels wide
  double score = -1;
  ASSERT_EQ(row_gap_score(&score, ring_, &cell, &d), 1);
  EXPECT_EQ(score, 0.0);
}

// ------------------------------------------------------------ paper direction

namespace {

// Reads a cell surely when its ink leans to the top-left (an upright "Γ").
class GammaReader final : public recognition::JapaneseEngine {
 public:
  std::vector<recognition::CharRect> cells;
  std::vector<std::pair<int, int>> imageSizes;
  std::int16_t answer = 1;
  bool same = false;  // read every turn alike
  // Ink that is not square reads as a digit (as a turned 6 reads as 9).
  bool narrowIsDigit = false;
  // Ink that is not square reads as a kana, and nearly as well every way (a
  // full-width ２ reads う upright and と upside down).
  bool narrowIsKana = false;
  // Ink that is not square reads best in its own way up, but only a little
  // better than the other ways: its votes go to its way up, its distances
  // weigh little in the sums.
  bool narrowReadsWeakly = false;
  // An upright "Γ" reads as a Latin letter, and poorly; on its side as a
  // "┐" it reads as a kana, well (as Latin letters on their side read to
  // the Japanese engine).
  bool latinOnItsSide = false;

  std::int16_t readCell(const recognition::EngineImage& image, const recognition::CharRect& cell,
                        recognition::CellResult& result) override {
    cells.push_back(cell);
    imageSizes.push_back({image.widthInPixels(), image.height});
    result = {};
    if (answer < 1) return answer;
    long n = 0, sx = 0, sy = 0;
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    for (int y = cell.top; y <= cell.bottom; ++y)
      for (int x = cell.left; x <= cell.right; ++x)
        if (image.bits[static_cast<std::size_t>(y) * image.bytesPerRow + x / 8] & (0x80 >> (x % 8))) {
          ++n, sx += x, sy += y;
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    const bool upright = n > 0 && 2 * sx < n * (left + right) && 2 * sy < n * (top + bottom);
    const bool narrow = right - left != bottom - top;
    result.distance = same ? 500 : upright ? 100 : 900;
    result.count = 1;
    result.candidates[0] = narrowIsDigit && narrow ? 0x8254 : 0x8341;  // ５ : ア
    if (narrowIsKana && narrow) {
      result.distance = upright ? 500 : 531;
      result.candidates[0] = 0x82C6;  // と
    }
    if (narrowReadsWeakly && narrow) result.distance = upright ? 450 : 550;
    if (latinOnItsSide) {
      const bool onItsSide = n > 0 && 2 * sx > n * (left + right) && 2 * sy < n * (top + bottom);
      result.distance = upright ? 600 : onItsSide ? 100 : 900;
      result.candidates[0] = upright ? 0x8265 : 0x8341;  // Ｆ : ア
    }
    return 1;
  }

  std::int16_t loadDictionaries(const recognition::DictionaryPaths&) override { return 1; }
  void close() override {}
  std::int16_t setFieldParams(std::uint16_t, std::uint16_t, std::uint32_t) override { return 1; }
  std::int16_t beginLine(const recognition::EngineImage&, const recognition::CharRect&,
                         recognition::LineDirection) override {
    return 1;
  }
  void endLine() override {}
  std::int16_t resolveLattice(const recognition::EngineImage&, recognition::FieldLattice&) override { return 1; }
  std::int32_t registerPattern(std::int16_t*, const std::uint16_t*, const std::uint8_t*, std::uint16_t,
                               std::uint16_t, const std::int32_t*) override {
    return 0;
  }
  std::int32_t deletePattern(std::int16_t) override { return 0; }
  std::int32_t setPatternValid(std::int16_t, std::uint16_t) override { return 0; }
  std::int32_t mergeLearning(const std::string&, const std::string&, const std::string&) override { return 0; }
  std::int16_t candidates(const std::uint8_t*, std::uint16_t, std::uint16_t, const std::int32_t*, std::uint16_t*,
                          int) override {
    return 0;
  }
};

// Reads a block of Latin text surely in one of its four turns: the
// English engine is asked them in order, as the page stands and after one,
// two and three clockwise quarter turns.
class TurnReadingEnglishEngine final : public recognition::EnglishEngine {
 public:
  int wayUp = 0;        // the turn that reads best
  int confidence = 99;  // its confidence; the other turns read at 93,
  int halfTurned = 93;  // but the half turn at this
  int asked = 0;
  std::int16_t start(const std::string&) override { return 1; }
  std::int16_t recognizeFields(std::span<const recognition::EnglishField>, recognition::EnglishRequest&) override {
    return 0;
  }
  int readingConfidence(const recognition::EngineImage&, const recognition::CharRect&) override {
    const int turn = asked++ % 4;
    return turn == wayUp ? confidence : turn == (wayUp + 2) % 4 ? halfTurned : 93;
  }
};

class PaperDirection : public layouttest::LayoutLibraryTest {
 protected:
  void SetUp() override {
    LayoutLibraryTest::SetUp();
    auto reader = std::make_unique<GammaReader>();
    reader_ = reader.get();
    saved_ = std::move(layout::layoutState().japanese);
    layout::layoutState().japanese = std::move(reader);
  }
  void TearDown() override {
    layout::layoutState().japanese = std::move(saved_);
    LayoutLibraryTest::TearDown();
  }
  GammaReader* reader_ = nullptr;

 private:
  std::unique_ptr<recognition::JapaneseEngine> saved_;
};

// An upright "Γ", 30 pixels square with 6-pixel strokes, its box from (x, y).
void drawGamma(RenderedPage& page, int x, int y) {
  skewpages::fillBox(page, x, y, 30, 6);
  skewpages::fillBox(page, x, y, 6, 30);
}

// A "┘" of `width` by `height` pixels with strokes of `stroke`, its box from
// (x, y): a "Γ" turned half a turn.
void drawCorner(RenderedPage& page, int x, int y, int width, int height, int stroke) {
  skewpages::fillBox(page, x, y + height - stroke, width, stroke);
  skewpages::fillBox(page, x + width - stroke, y, stroke, height);
}

// Rows of upright "Γ" glyphs, 30 pixels square with 6-pixel strokes, at
// 300 dpi; `glyphRows` rows from the top.
RenderedPage gammaPage(int glyphRows = 26) {
  RenderedPage page = blankPage(1920, 2400, 300);
  for (int row = 0; row < glyphRows; ++row)
    for (int x = 40; x + 30 < page.width - 40; x += 48) {
      const int y = 40 + row * 70;
      drawGamma(page, x, y);
    }
  return page;
}

// Short words of four "Γ" glyphs, one every 400 pixels across and 240 down:
// no cell of the way-up sampling holds eight glyphs, as on a page of labels
// beside their values.
RenderedPage sparseGammaPage() {
  RenderedPage page = blankPage(1920, 2400, 300);
  for (int y = 100; y + 30 < page.height - 40; y += 240)
    for (int word = 100; word + 200 < page.width - 40; word += 400)
      for (int x = word; x < word + 4 * 48; x += 48) {
        drawGamma(page, x, y);
      }
  return page;
}

// The sparse page with two rows of narrow "┘" glyphs, 20 by 30 pixels, in
// the gaps between its words: cells full of them, as of amounts on a form,
// and each reads best half a turn from the page's way up.
RenderedPage sparsePageWithAmounts() {
  RenderedPage page = sparseGammaPage();
  for (int y = 1620; y <= 1680; y += 60)
    for (int x = 700; x < 700 + 12 * 32; x += 32) {
      drawCorner(page, x, y, 20, 30, 6);
    }
  return page;
}

// A form at 300 dpi: a label of five upright "Γ" glyphs, 30 pixels square,
// at the left of each sampling row, and at the right of the first three two
// rows of ten small "┘" glyphs, 14 by 22 pixels: amounts whose digits are
// smaller than the page's characters, more of them than of the labels, that
// fill the only full cells and, read alone, pass for kana reading best half a
// turn from the page's way up.
RenderedPage labelsBesideSmallAmounts() {
  RenderedPage page = blankPage(1920, 2400, 300);
  for (int row = 0; row < 10; ++row) {
    const int y = 240 * row + 60;
    for (int x = 60; x < 60 + 5 * 48; x += 48) {
      drawGamma(page, x, y);
    }
    if (row >= 3) continue;
    for (const int top : {y, y + 70})
      for (int x = 1200; x < 1200 + 10 * 26; x += 26) {
        drawCorner(page, x, top, 14, 22, 4);
      }
  }
  return page;
}

// A sparse form at 300 dpi: a label of five upright "Γ" glyphs, 30 pixels
// square, at the left of each sampling row, and far to its right an amount
// of six "┘" glyphs of the labels' height, 24 by 30 pixels: no cell holds
// eight glyphs, and the amounts' glyphs outnumber the labels'.
RenderedPage labelsBesideAmounts() {
  RenderedPage page = blankPage(1920, 2400, 300);
  for (int row = 0; row < 10; ++row) {
    const int y = 240 * row + 60;
    for (int x = 60; x < 60 + 5 * 48; x += 48) {
      drawGamma(page, x, y);
    }
    for (int x = 1200; x < 1200 + 6 * 36; x += 36) {
      drawCorner(page, x, y, 24, 30, 6);
    }
  }
  return page;
}

// An upright form whose first two sampling cells (384 by 240 pixels, top
// left) hold only narrow "┘" glyphs, 20 by 30 pixels: amounts, more than the
// vote's samples, each reading best half a turn from the page's way up.  Rows
// of upright "Γ" glyphs fill the page below them.  `atFoot` puts the glyphs
// in the opposite corner instead, so that the page turned half a turn is
// read from its amounts first too.
RenderedPage amountsAndText(bool atFoot) {
  RenderedPage page = blankPage(1920, 2400, 300);
  // A glyph 20 or 30 wide and 30 high whose box starts at (x, y).
  auto origin = [&](int x, int y, int width) {
    return atFoot ? std::pair{page.width - x - width, page.height - y - 30} : std::pair{x, y};
  };
  for (int y = 30; y + 30 < 240; y += 50)
    for (int x = 40; x + 20 < 768; x += 32) {
      const auto [left, top] = origin(x, y, 20);
      drawCorner(page, left, top, 20, 30, 6);
    }
  for (int y = 300; y + 30 < 1400; y += 70)
    for (int x = 40; x + 30 < page.width - 40; x += 48) {
      const auto [left, top] = origin(x, y, 30);
      drawGamma(page, left, top);
    }
  return page;
}

// Rows of upright "Γ" glyphs, 30 pixels square, each followed by a "┘" of
// 16 pixels: pieces of characters, as a radical cut off its kanji, that read
// best half a turn from the page's way up, as many as the glyphs.
RenderedPage gammasWithPieces() {
  RenderedPage page = blankPage(1920, 2400, 300);
  for (int y = 40; y + 30 < 1400; y += 70)
    for (int x = 40; x + 60 < page.width - 40; x += 60) {
      drawGamma(page, x, y);
      drawCorner(page, x + 38, y + 14, 16, 16, 4);
    }
  return page;
}

// Rows of 30-pixel glyphs at 300 dpi, `gammas` upright "Γ" to every
// `corners` narrow "┘" of the same height: the samples' votes split between
// the page's way up and its half turn.
RenderedPage gammasAndCorners(int gammas, int corners) {
  RenderedPage page = blankPage(1920, 2400, 300);
  for (int row = 0; row < 26; ++row)
    for (int i = 0, x = 40; x + 30 < page.width - 40; ++i, x += 48) {
      const int y = 40 + row * 70;
      if (i % (gammas + corners) < gammas)
        drawGamma(page, x, y);
      else
        drawCorner(page, x, y, 24, 30, 6);
    }
  return page;
}

// The page turned clockwise by quarter turns, in a page of its own.
RenderedPage turned(const RenderedPage& page, int quarterTurns) {
  RenderedPage out = page;
  for (int q = 0; q < quarterTurns; ++q) {
    ImageDesc src = out.desc();
    ImageDesc dst;
    EXPECT_EQ(rotate_right(&src, &dst), 1);
    RenderedPage next;
    next.dpi = out.dpi;
    next.bytesPerRow = dst.bytesPerRow;
    next.width = dst.bytesPerRow * 8;
    next.height = dst.height;
    next.bits.assign(dst.bits, dst.bits + static_cast<std::size_t>(dst.bytesPerRow) * dst.height);
    std::free(dst.bits);
    out = std::move(next);
  }
  return out;
}

}  // namespace

TEST_F(PaperDirection, TheTurnThatReadsBestPutsThePageUpright) {
  const RenderedPage upright = gammaPage();
  // Turned clockwise by q quarter turns, the page needs q * 90 degrees
  // counter-clockwise.
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
    EXPECT_TRUE(layouttest::poolsBalanced({}, {})) << q;
  }
}

TEST_F(PaperDirection, ASparsePageIsPutUprightFromItsFullerCells) {
  const RenderedPage upright = sparseGammaPage();
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
    EXPECT_TRUE(layouttest::poolsBalanced({}, {})) << q;
  }
  // Full cells that read alike every way (squares) leave the vote to the
  // sparse words.
  RenderedPage mixed = upright;
  for (int y = 1500; y < 1500 + 3 * 50; y += 50)
    for (int x = 1400; x < 1400 + 6 * 50; x += 50) skewpages::fillBox(mixed, x, y, 30, 30);
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(mixed, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns, with squares";
  }
  // Its few samples still have to agree: alike every way is no turn.
  reader_->same = true;
  RenderedPage page = turned(upright, 2);
  ImageDesc d = page.desc();
  EXPECT_EQ(auto_rotate_paper(&d, 0), 0);
}

TEST_F(PaperDirection, PiecesFarSmallerThanThePagesCharactersDoNotVote) {
  const RenderedPage upright = gammasWithPieces();
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
  }
}

TEST_F(PaperDirection, SamplesReadAsDigitsDoNotVote) {
  reader_->narrowIsDigit = true;
  const RenderedPage upright = sparsePageWithAmounts();
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
  }
}

// The size of the characters is the page's, not that of the fullest cells:
// there, amounts alone would make it, and vote.
TEST_F(PaperDirection, AmountsSmallerThanThePagesCharactersDoNotVoteThoughTheyReadAsKana) {
  const RenderedPage upright = labelsBesideSmallAmounts();
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
  }
}

// Amounts of the labels' size that read as kana, each barely better half a
// turn from the page's way up, do not outvote the labels.
TEST_F(PaperDirection, KanaReadNearlyAsWellEveryWayDoNotVote) {
  reader_->narrowIsKana = true;
  const RenderedPage upright = labelsBesideAmounts();
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
  }
}

// The samples a vote takes may all be amounts, none of which votes: the
// cells not yet read are sampled then.
TEST_F(PaperDirection, APageWhoseFirstCellsHoldOnlyDigitsIsReadFurther) {
  reader_->narrowIsDigit = true;
  struct Case {
    const char* name;
    RenderedPage page;
    short degrees;
  };
  const Case cases[] = {
      {"upright", amountsAndText(false), 0},
      {"upside down", turned(amountsAndText(true), 2), 180},
  };
  for (const Case& c : cases) {
    RenderedPage page = c.page;
    ImageDesc d = page.desc();
    short degrees = -1;
    EXPECT_EQ(find_paper_direction(&d, &degrees), 1) << c.name;
    EXPECT_EQ(degrees, c.degrees) << c.name;
    EXPECT_TRUE(layouttest::poolsBalanced({}, {})) << c.name;
    // As the library's callers ask.
    EXPECT_EQ(AutoRotatePaper(page.bits.data(), static_cast<short>(page.width),
                              static_cast<std::uint16_t>(page.height), 300),
              c.degrees)
        << c.name;
  }
}

TEST_F(PaperDirection, TheEngineReadsWholeSquareCellsInFourTurns) {
  RenderedPage page = gammaPage();
  ImageDesc d = page.desc();
  short degrees = -1;
  ASSERT_EQ(find_paper_direction(&d, &degrees), 1);
  ASSERT_FALSE(reader_->cells.empty());
  // A landslide ends the reading early: 20 samples all one way.
  EXPECT_EQ(reader_->cells.size() % 4, 0u);
  EXPECT_EQ(reader_->cells.size() / 4, 20u);
  for (std::size_t i = 0; i < reader_->cells.size(); ++i) {
    const auto& cell = reader_->cells[i];
    EXPECT_EQ(cell.left, 0);
    EXPECT_EQ(cell.top, 0);
    EXPECT_EQ(cell.width(), reader_->imageSizes[i].first) << i;
    EXPECT_EQ(cell.height(), reader_->imageSizes[i].second) << i;
  }
  // Without one, sampling stops after the cell that passes 70 samples.
  reader_->cells.clear();
  reader_->same = true;
  EXPECT_EQ(find_paper_direction(&d, &degrees), 0);
  EXPECT_EQ(degrees, 0);
  EXPECT_EQ(reader_->cells.size() % 4, 0u);
  EXPECT_GT(reader_->cells.size() / 4, 70u);
  EXPECT_LT(reader_->cells.size() / 4, 70u + 40u);
}

// A vote whose leader the samples left could no longer overtake ends
// there, with the answer reading them all would give: four words of four
// "Γ" glyphs, fewer samples than a landslide takes.
TEST_F(PaperDirection, AVoteEndsOnceTheSamplesLeftCannotChangeIt) {
  RenderedPage upright = blankPage(1920, 2400, 300);
  for (int y = 300; y <= 1800; y += 500)
    for (int x = 800; x < 800 + 4 * 48; x += 48) drawGamma(upright, x, y);
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    reader_->same = true;
    reader_->cells.clear();
    short degrees = -1;
    EXPECT_EQ(find_paper_direction(&d, &degrees), 0) << q;
    const std::size_t all = reader_->cells.size();
    EXPECT_GE(all, 12u * 4) << q;
    reader_->same = false;
    reader_->cells.clear();
    EXPECT_EQ(find_paper_direction(&d, &degrees), 1) << q;
    EXPECT_EQ(degrees, q * 90) << q;
    EXPECT_EQ(reader_->cells.size() % 4, 0u) << q;
    EXPECT_LT(reader_->cells.size(), all) << q;
  }
}

// Samples that read their own way up only a little better than the others
// vote for it, but weigh little in the sums: votes split three to two
// between the page's way up and its half turn leave the way up to the sums,
// which name it; split one to two against the sums, the votes do not bear
// the sums out, and the page is left as it stands.
TEST_F(PaperDirection, VotesSplitAmongTheTurnsLeaveTheWayUpToTheSums) {
  reader_->narrowReadsWeakly = true;
  const RenderedPage upright = gammasAndCorners(3, 2);
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
  }
  const RenderedPage against = gammasAndCorners(1, 2);
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(against, q);
    ImageDesc d = page.desc();
    EXPECT_EQ(auto_rotate_paper(&d, 0), 0) << q << " quarter turns, the votes against the sums";
  }
}

// The samples of a page of Latin text read as Latin letters in its way up
// and, on their side, as kana, better: their vote names a turn a quarter
// off, and the English engine decides, whichever turn the vote names, also
// when it reads the page upside down nearly as well.  When it is unsure, a
// page whose samples read as Latin as it stands is not turned.
TEST_F(PaperDirection, APageOfLatinLettersIsTheEnglishEnginesToTurn) {
  reader_->latinOnItsSide = true;
  auto english = std::make_unique<TurnReadingEnglishEngine>();
  TurnReadingEnglishEngine* engine = english.get();
  std::unique_ptr<recognition::EnglishEngine> saved = std::move(layout::layoutState().english);
  layout::layoutState().english = std::move(english);
  const RenderedPage upright = gammaPage();
  for (int q = 0; q < 4; ++q) {
    RenderedPage page = turned(upright, q);
    ImageDesc d = page.desc();
    engine->wayUp = (4 - q) % 4;
    engine->asked = 0;
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns";
    EXPECT_EQ(engine->asked, 4) << q << " quarter turns";
    engine->halfTurned = 97;
    engine->asked = 0;
    EXPECT_EQ(auto_rotate_paper(&d, 0), q * 90) << q << " quarter turns, upside down read nearly as well";
    engine->halfTurned = 93;
  }
  engine->confidence = 95;
  RenderedPage page = gammaPage();
  ImageDesc d = page.desc();
  engine->wayUp = 0;
  EXPECT_EQ(auto_rotate_paper(&d, 0), 0) << "the English engine unsure";
  layout::layoutState().english = std::move(saved);
}

TEST_F(PaperDirection, EqualReadingsKeepThePageAsItIs) {
  reader_->same = true;
  RenderedPage page = turned(gammaPage(), 2);
  ImageDesc d = page.desc();
  EXPECT_EQ(auto_rotate_paper(&d, 0), 0);
}

TEST_F(PaperDirection, APageOfPicturesIsNotRead) {
  const int mm = 12;
  testpages::PageBuilder builder(160 * mm, 200 * mm, 300);
  builder.addFigure(QRect(5 * mm, 5 * mm, 150 * mm, 90 * mm), testpages::FigureKind::Photo);
  builder.addFigure(QRect(5 * mm, 100 * mm, 150 * mm, 95 * mm), testpages::FigureKind::Hatched);
  RenderedPage page = builder.render();
  ImageDesc d = page.desc();
  short degrees = -1;
  EXPECT_EQ(find_paper_direction(&d, &degrees), 0);
  EXPECT_EQ(degrees, 0);
  EXPECT_EQ(auto_rotate_paper(&d, 0), 0);
  EXPECT_TRUE(reader_->cells.empty());
}

TEST_F(PaperDirection, ModesAndFailures) {
  RenderedPage page = gammaPage(3);
  ImageDesc d = page.desc();
  // Any mode but 0 looks at nothing.
  EXPECT_EQ(auto_rotate_paper(&d, 1), 1);
  EXPECT_TRUE(reader_->cells.empty());
  ImageDesc none = d;
  none.bits = nullptr;
  EXPECT_EQ(auto_rotate_paper(&none, 0), 3);
  // An engine that fails ends the vote.
  reader_->answer = 0;
  EXPECT_EQ(auto_rotate_paper(&d, 0), -1);
  EXPECT_TRUE(layouttest::poolsBalanced({}, {}));
  reader_->answer = 1;
  layout::PoolFaults::remaining = 0;
  EXPECT_EQ(auto_rotate_paper(&d, 0), -1);
  layout::PoolFaults::remaining = -1;
}

TEST_F(PaperDirection, TheExportAnswersForTheHeldPage) {
  RenderedPage page = turned(gammaPage(), 3);
  EXPECT_EQ(AutoRotatePaper(page.bits.data(), static_cast<short>(page.width), static_cast<std::uint16_t>(page.height), 300),
            270);
}

// A sample near the page's edge: its square reaches past the last row and
// column, and what lies off the page reads as white.
TEST(CropBits, PartsOffThePageAreWhite) {
  RenderedPage page = blankPage(32, 10, 300);
  for (int y = 0; y < 10; ++y) skewpages::fillBox(page, 0, y, 32, 1);
  ImageDesc d = page.desc();
  const Rect16 square{20, 4, 35, 19};
  ImageDesc cell;
  ASSERT_EQ(crop_bits(&cell, &d, &square), 1);
  ASSERT_EQ(cell.bytesPerRow, 2);
  ASSERT_EQ(cell.height, 16);
  for (int y = 0; y < 16; ++y) {
    const int row = (cell.bits[y * 2] << 8) | cell.bits[y * 2 + 1];
    EXPECT_EQ(row, y < 6 ? 0xFFF0 : 0) << y;  // 12 page columns (20..31) on 6 page rows (4..9)
  }
  std::free(cell.bits);
  // A rectangle that starts left of and above the page.
  const Rect16 corner{-3, -2, 4, 1};
  ASSERT_EQ(crop_bits(&cell, &d, &corner), 1);
  EXPECT_EQ(cell.bits[0], 0);
  EXPECT_EQ(cell.bits[1], 0);
  EXPECT_EQ(cell.bits[2], 0x1F);  // page row 0, columns 0..4 at bits 3..7
  EXPECT_EQ(cell.bits[3], 0x1F);
  std::free(cell.bits);
}
