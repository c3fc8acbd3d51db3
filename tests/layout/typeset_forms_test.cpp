// Typeset form pages as they were scanned, a little skewed, read with the
// real engines as a host reads them through the library: GetLines, then
// GetLayout and GetRecg with a form's parameters (rows of text, the page's
// rules kept apart, line ends kept).
#include "bench/page_pix.h"
#include "layout/field_rings.h"
#include "layout/library_state.h"
#include "layout/vulay30.h"
#include "recognition/character_codes.h"
#include "tests/support/test_env.h"

#include <QString>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The page's text as GetRecg gives it, markers left out.
std::string readThroughTheLibrary(const std::string& file) {
  Pix* pix = pixRead((std::string(BRINDEL_TEST_DATA_DIR) + "/" + file).c_str());
  if (pix == nullptr) return "<no page>";
  const int width = static_cast<int>(pixGetWidth(pix)), height = static_cast<int>(pixGetHeight(pix));
  std::vector<std::uint8_t> bits = LibraryBitsOfPix(pix);
  pixDestroy(&pix);
  free_fld_list(&layout::layoutState().Sfld);
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  params.setByte(ParamBlock::kHorizontalRules, 1);
  params.setByte(ParamBlock::kVerticalRules, 1);
  params.setByte(ParamBlock::kLineEnds, 1);
  const auto w = static_cast<short>(width), h = static_cast<short>(height);
  int window = 0;
  userfld* list = nullptr;
  if (GetLines(&window, bits.data(), w, h, 300, nullptr, nullptr) != 1) return "<no lines>";
  if (GetLayout(&window, &params, bits.data(), &list, w, h, 300, nullptr, -1) != 1) return "<no layout>";
  free_userfld_ring(&list);
  std::vector<std::uint8_t> text(6 * 4000);
  std::vector<std::int32_t> rects(4 * 4000);
  VuRecgResult result{};
  result.text = text.data();
  result.textCapacity = 4000;
  result.rects = rects.data();
  result.rectCapacity = 4000;
  VuRecgDisplay display{};
  display.scale = 1;
  display.stopMode = -1;
  const short status = GetRecg(&window, &params, bits.data(), &list, w, h, 300, &result, &display);
  if (status != 0) return "<status " + std::to_string(status) + ">";
  std::string out;
  for (int i = 0; i < result.textUsed; ++i) {
    const std::uint8_t* e = text.data() + static_cast<std::size_t>(i) * 6;
    if (e[0] != 0) out += recognition::utf8OfCode(static_cast<std::uint16_t>((e[0] << 8) | e[1]));
  }
  return out;
}

class TypesetForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitLayout(dir_.path().c_str(), dir_.path().c_str(), 1), 1); }
  void TearDown() override {
    while (layout::layoutState().initCount > 0) CloseAlloc();
  }
  testsupport::TempDir dir_;
};

}  // namespace

// Each date and amount read digit for digit: a wrong one looks right. Oradano
// Mincho: 23 read as one 8, and read again as a pair, its brush 3 taken
// surely for an 8 the ink rules out (10月8日). Noto Serif: the symbols'
// boxes slipped one on from 10, and the 2 of 21, its box on the 1 after
// it, was taken for a 1 by the page's own 1s (10月11日). IPA Mincho: a
// 9's hairline lost in the straightening, its halves read as 7 and 9, and
// the comma before them as a stop (2.7779,700). IPAex Gothic, a value's
// figures spaced wide: the 4, a little wider than the 5 beside it, read as
// 和 (1和5536).
TEST_F(TypesetForms, DatesAndAmountsOnSkewedFormsAreReadDigitForDigit) {
  const struct {
    const char* file;
    const char* number;
  } pages[] = {
      {"brush_dates_form_skewed.png", "３年１０月２３日"},
      {"serif_dates_form_skewed.png", "令和１年１０月２１日"},
      {"mincho_invoice_skewed.png", "３６，１００２，７７９，７００"},
      {"gothic_form_of_spaced_values_skewed.png", "１４５５３６"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.file);
    const std::string text = readThroughTheLibrary(page.file);
    EXPECT_NE(text.find(page.number), std::string::npos) << text;
  }
}
