// Typeset form pages, and pages of vertical columns, as they were scanned, a
// little skewed, read with the real engines on the program's road: GetLines,
// GetLayout, then GetRecg, with the parameters the program gives the
// control.
#include "layout/field_rings.h"
#include "layout/library_state.h"
#include "layout/vulay30.h"
#include "recognition/character_codes.h"
#include "tests/layout/page_file.h"
#include "tests/layout/program_road.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The page's text as GetRecg gives it, markers left out.
std::string readOnProgramRoad(const std::string& file) {
  layouttest::PageFile page = layouttest::loadPageFile(file);
  if (page.width == 0) return "<no page>";
  userfld* list = nullptr;
  if (layouttest::layoutOnProgramRoad(page.bits.data(), page.width, page.height, 300, &list) != 1)
    return "<no layout>";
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
  int window = 0;
  ParamBlock params = layouttest::programRoadParams();
  const short status = GetRecg(&window, &params, page.bits.data(), &list, static_cast<short>(page.width),
                               static_cast<short>(page.height), 300, &result, &display);
  free_userfld_ring(&list);
  if (status != 0) return "<status " + std::to_string(status) + ">";
  std::string out;
  for (int i = 0; i < result.textUsed; ++i) {
    const std::uint8_t* e = text.data() + static_cast<std::size_t>(i) * 6;
    if (e[0] != 0) out += recognition::utf8OfCode(static_cast<std::uint16_t>((e[0] << 8) | e[1]));
  }
  return out;
}

// A page of tests/data/ and a text its reading on the program's road must hold.
struct PageText {
  const char* file;
  const char* text;
};

void expectEachPageHolds(std::initializer_list<PageText> pages) {
  for (const PageText& page : pages) {
    SCOPED_TRACE(page.file);
    const std::string text = readOnProgramRoad(page.file);
    EXPECT_NE(text.find(page.text), std::string::npos) << text;
  }
}

class TypesetForms : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitLayout(dir_.path().c_str(), dir_.path().c_str(), 1), 1); }
  void TearDown() override {
    while (layout::layoutState().initCount > 0) CloseAlloc();
  }
  testsupport::TempDir dir_;
};

using TypesetColumns = TypesetForms;

// How many times `text` holds `part`.
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

// Each date and amount read digit for digit: a wrong one looks right.
// Oradano Mincho: 23 read as one 8, and read again as a pair, its brush 3
// taken surely for an 8 the ink rules out (10月8日). Noto Serif: the
// symbols' boxes slipped one on from 10, and the 2 of 21, its box on the 1
// after it, was taken for a 1 by the page's own 1s (10月11日). IPA Mincho: a
// 9's hairline lost in the straightening, its halves read as 7 and 9, and
// the comma before them as a stop (2.7779,700). IPAex Gothic, a value's
// figures spaced wide: the 4, a little wider than the 5 beside it, read as
// 和 (1和5536). Umeplus Gothic: the 口 of 和 read as a 3, and the 3 after it
// as ？ (令和03年 once the page's 0s had a say). Hanazono Mincho A: 21 on one
// box and a 1 on the left half of 年 (20211年). Ume Mincho: the 1 of 17 read
// as ｛. Noto Serif Light: the hairline from a 5's upright to its bowl lost,
// taken for a flat-topped 3 (令和3年). Noto Serif SemiBold: the 口 of 和 in
// the 5's box, read alone as a 1 (令和15年). M+ 1 Light, a degree and a half
// skewed: its flagged 1 read surely as 4, here and there on one page, and
// then everywhere on it once those 4s stood for the page's (409452 for
// 109152); on another page, read alone, a 1 reads as ］ only (442425 for
// 142125). Hanazono Mincho A, a degree and a half skewed: the 5 of 2025
// read as 3 and the left of 年 as ＄, a 4 alone (20254年). M+ 1 Light: the
// quantity 24 read as ノノ in a column of 2, 61 and 99, none of them as wide
// as its 4. Oradano Mincho: the 41 of 414,605 read as one 外, its brush 4
// a digit the model knows only by the page's other 4s. M+ 1: the two 4s of
// 44,430 one piece of ink, their bars joined, read again piece by piece as
// one 4 (4,430). Noto Serif SemiBold, a year spaced wide: the first strokes
// of 年 apart from the rest, read as 人 and then as the 4 it looks like
// (20204年). M+ 1 Light: the 1 of 1,326,468 and the comma after it read as
// one symbol, taken at last for a 5 (5326,468). M+ 1 Light, straightened
// from eight tenths of a degree: the 1 of 14 taken into the ink of 月
// before it, and read alone as no digit (12月4日). Noto Sans Medium, two
// degrees skewed: 7,594,080 read as 7 and one symbol over the 59, the
// comma's ink left without one; the pair read again made 7594 a group of
// four, and stayed one digit, the comma read alone in its place (73594,080).
// Ume Gothic C4: the reading dropped the first comma of 3,811,995, whose
// tail reaches a third of the row down, and the 8 was put on the comma's
// ink, the 1 after it on the 8 and the 1 both (3,81,995).
TEST_F(TypesetForms, DatesAndAmountsOnSkewedFormsAreReadDigitForDigit) {
  expectEachPageHolds({
      {"brush_dates_form_skewed.png", "３年１０月２３日"},
      {"serif_dates_form_skewed.png", "令和１年１０月２１日"},
      {"mincho_invoice_skewed.png", "３６，１００２，７７９，７００"},
      {"gothic_form_of_spaced_values_skewed.png", "１４５５３６"},
      {"gothic_era_date_form_skewed.png", "令和３年１０月２７日"},
      {"open_mincho_year_form_skewed.png", "２０２１年４月２２日"},
      {"ume_mincho_dates_form_skewed.png", "２０２７年５月１７日"},
      {"light_serif_era_date_form_skewed.png", "令和５年７月２日"},
      {"bold_serif_era_date_form_skewed.png", "令和５年７月２日"},
      {"flag_one_form_of_values_skewed.png", "１０９１５２"},
      {"flag_one_form_of_values_skewed.png", "１９１０１６"},
      {"flag_one_form_of_a_price_skewed.png", "１４２１２５"},
      {"open_mincho_date_of_a_five_over_its_year_skewed.png", "２０２５年６月８日"},
      {"wide_four_invoice_of_quantities.png", "梱包材２４６０，６６４"},
      {"brush_invoice_of_an_amounts_pair_read_as_one.png", "８２，９２１４１４，６０５"},
      {"round_gothic_invoice_of_touching_fours.png", "印刷代３４４，４３０１３３，２９０"},
      {"bold_serif_spaced_year_form_skewed.png", "２０２０年１月３日"},
      {"flag_one_invoice_of_a_one_joined_with_its_comma.png", "４０，１９６１，３２６，４６８"},
      {"light_flag_one_date_of_a_one_after_its_month_skewed.png", "２０２１年１２月１４日"},
      {"gothic_table_of_a_comma_dropped_before_a_pair_skewed.png", "封筒７８９７，３６０７，５９４，０８０"},
      {"gothic_invoice_of_a_comma_the_reading_dropped.png", "６９，３０９３，８１１，９９５"},
  });
}

// M+ 1 Light, whose 7 is a bar over one straight stroke: a 7 and the comma
// after it read as one ／ (57,550 as 5/550); the same at the head of an
// amount whose 4 is as wide as the 7 and its comma together (7,594,080 as
// /594,080); in a worn table, read as ん, its 7 read alone as ／, and the
// 7 after it as ／ too (57,737 as 5ん/37).
TEST_F(TypesetForms, ADigitAndItsCommaReadAsOneSymbolAreReadApart) {
  expectEachPageHolds({
      {"flag_one_invoice_of_a_seven_joined_with_its_comma.png", "クリアファイル２２５７，５５０１，２６６，１００"},
      {"flag_one_table_of_a_seven_joined_with_its_comma_skewed.png", "封筒７８９７，３６０７，５９４，０８０"},
      {"flag_one_table_dusty_of_a_seven_joined_with_its_comma.png", "配送料４４５７，７３７２，５４０，４２８"},
  });
}

// M+ 1 Light, a form of dates and counts straightened from 0.8 degrees: its
// 4 alone in the quantity's cell, read as ｜ on a box wider than four fifths
// of its height, is a count in the column of figures (数量 ｜).
TEST_F(TypesetForms, ACountAloneAsWideAsTheFacesDigitsIsReadAsANumber) {
  expectEachPageHolds({
      {"flag_one_form_of_a_four_alone_skewed.png", "数量４点数７２"},
  });
}

// A worn table in M+ 1 Code, dust about its figures: a speck just after the
// 1 of 51,300 took the 1 as its ink and the 5 both digits (5.7300); a speck
// over the comma of 10,060, read alone among the amount's pieces, came out
// a 7 (107.060). MigMix 1P: the specks between a cell's rule and its
// quantity 11, read with it as its context, came out marks, and the 11 ー4
// (ー163,110). IPA Gothic: the 6 and 3 of 634,200 touch, and a speck under
// them made the line's box so high that the piece seemed too narrow for two
// digits (34,200). Ume Gothic, straightened from a degree and a half: a
// speck over the comma of 1,537,000 made it as tall as a digit, and the
// comma, read alone as one, came out 5 (15537,000). Worn tables, the
// first digit and comma of an amount read as one symbol: Ume Gothic C4,
// straightened from a degree and a half, the comma of 5,563,800 worn into
// two slivers (っ563,800); Takao P Gothic, a speck filling the white
// between the 2 of 2,230,025 and its comma, so that they are one piece of
// ink, and the 2, read alone, is read as no digit (み230,025). M+ 1 Light,
// straightened from a degree and a half: a speck over the comma of 83,120
// stretched its box to the digits' top, and the comma read as 7 kept its
// place as a digit (8371206,483,360).
TEST_F(TypesetForms, AmountsOfADustyTableKeepTheirDigitsAndSeparators) {
  expectEachPageHolds({
      {"code_face_table_dusty.png", "名刺印刷２９５１，３００"},
      {"code_face_table_dusty.png", "ボールペン６９１０，０６０"},
      {"gothic_table_dusty_of_specks_before_a_quantity.png", "保守点検１１６３，１１０"},
      {"gothic_table_dusty_of_two_touching_digits.png", "印刷代７９０，６００６３４，２００"},
      {"gothic_table_dusty_of_a_speck_over_a_comma_skewed.png", "封筒５８２６，５００１，５３７，０００"},
      {"worn_table_of_a_comma_in_slivers_skewed.png", "名刺印刷６６８４，３００５，５６３，８００"},
      {"worn_table_of_dust_between_a_digit_and_its_comma.png", "印刷代３５６３，７１５２，２３０，０２５"},
      {"flag_one_table_dusty_of_a_speck_over_a_comma_read_as_a_seven_skewed.png", "配送料７８８３，１２０６，４８３，３６０"},
  });
}

// M+ 1 Medium, a worn table straightened from a degree and a half: one
// piece of its broken rules, the ladder of the middle columns' rules over
// the lower rows, lies inside the box of the whole table's ink and, judged
// alone, is mostly rules; taken for a figure, it lost the quantities and
// amounts of the rows it spans (名刺印刷 ３，８８０, the 13 gone).
TEST_F(TypesetForms, APieceOfAWornTablesRulesIsNoFigure) {
  expectEachPageHolds({
      {"worn_table_skewed_with_a_piece_of_its_rules_alone.png", "名刺印刷１３３，８８０５０，４４０"},
      {"worn_table_skewed_with_a_piece_of_its_rules_alone.png", "クリアファイル６５６８，９００４，４７８，５００"},
      {"worn_table_skewed_with_a_piece_of_its_rules_alone.png", "トナー１５３，６９０５３，６９０"},
  });
}

// Takao Gothic, a form's value printed without separators: the lower bowl
// of its 3 reaches right of the upper, and the 3, read as a digit, is no
// digit and comma run together (113711 once read as 113,711).
TEST_F(TypesetForms, APlainNumberGainsNoSeparatorItsInkLacks) {
  expectEachPageHolds({
      {"gothic_form_of_a_plain_number_with_a_wide_three.png", "請求金額１１３７１１支払期日"},
  });
}

// M+ 1 Light, whose 1 is a bare stem under a slanting flag: read with the
// digit before it as one symbol, the pair is parted, and the stem, which
// the model reads alone as a bar, is a 1 (67,211 read 67,21 on a worn
// table; 21,051 read 21.05 on a table straightened from 3 degrees).
TEST_F(TypesetForms, AOneDrawnAsABareStemIsPartedFromTheDigitBeforeIt) {
  expectEachPageHolds({
      {"worn_table_of_a_stem_one_read_into_the_digit_before_it.png", "名刺印刷８６７，２１１５３７，６８８"},
      {"skewed_table_of_a_stem_one_read_into_the_digit_before_it.png", "配送料９２１，０５１１８９，４５９"},
  });
}

// M+ 1 Light, an invoice's total: the 1 before the closing dash was read
// into the dash's symbol, and the amount lost its last digit
// (￥３，７２４．６５－).
TEST_F(TypesetForms, AOneReadIntoTheDashAfterATotalIsItsLastDigit) {
  expectEachPageHolds({
      {"invoice_total_of_a_stem_one_read_into_its_dash.png", "￥３，７２４，６５１－"},
  });
}

// Ume Hy Gothic, an invoice's total: its 6 the model reads alone as a
// letter is read before the amount's next digits (￥１，７１４，１９２ once);
// straightened from a degree, the ¥ and the 1 read as one 6, a pixel
// narrower than high, are the sign and a digit (６６，７１４，１９２ once).
// Ume P Mincho, straightened: a 1 broken into two slivers gains no digit
// for either (６月１１８日 while this was built).
TEST_F(TypesetForms, AnAmountsDigitsAreReadPieceByPieceWhereAloneOneIsALetter) {
  expectEachPageHolds({
      {"invoice_total_of_a_six_read_as_a_letter_alone.png", "合計￥１６，７１４，１９２－"},
      {"invoice_total_of_a_yen_sign_and_one_read_as_a_six.png", "￥１６，７１４，１９２－"},
      {"mincho_date_of_a_one_broken_in_slivers.png", "納品日令和５年６月１８日"},
  });
}

// Oradano Mincho, an invoice's amount due: its ¥, as wide as high, read
// with the amount's 1s after it, came out one more 1 (１１１，６９１，０９７).
TEST_F(TypesetForms, AYenSignAsWideAsHighGainsTheAmountNoDigit) {
  const std::string text = readOnProgramRoad("mincho_invoice_of_a_wide_yen_sign_before_ones.png");
  EXPECT_NE(text.find("１１，６９１，０９７－"), std::string::npos) << text;
  EXPECT_EQ(text.find("１１１，６９１"), std::string::npos) << text;
}

// M+ 2 Light, an invoice's unit price: the line lost the 1 and the comma
// of 1,479, and read again for the ink it left, the 1 came out a bracket
// and the comma a quote (］『４７９).
TEST_F(TypesetForms, ACommaReadAsAQuoteInAColumnOfNumbersIsASeparator) {
  expectEachPageHolds({
      {"invoice_of_a_comma_read_as_a_quote.png", "梱包材１０１，４７９１４，７９０"},
  });
}

// Ume Hy Gothic, an invoice's total: the bars of its ¥ run into the 3 of
// ¥36,789,904, one piece of ink read as one ￥, and the 3 was lost
// (￥６，７８９，９０４). The same with its 8, read as one ＊ (＊，６３４，０９０)
// and, straightened from a degree, as ＼, its two parts read side by side
// as one 5 again.
TEST_F(TypesetForms, ADigitJoinedToTheYenSignBeforeItIsRead) {
  expectEachPageHolds({
      {"invoice_total_of_a_yen_sign_joined_to_its_digit.png", "合計￥３６，７８９，９０４－"},
      {"invoice_total_of_a_yen_sign_joined_to_its_digit_read_as_a_mark.png", "合計￥８，６３４，０９０－"},
      {"invoice_total_of_a_yen_sign_joined_to_its_digit_skewed.png", "合計￥８，６３４，０９０－"},
  });
}

// M+ 1 Light, an invoice straightened from a degree: the 71 of 7,710 read as
// one 4 and the comma dropped (７，４０ once the column read it as a
// number). The pair was not parted because the 0 after it, read alone, came
// out a kana, with Ｄ among the choices. M+ 2 Light, the same: the 71 of
// 97,871 read as one 7 (９７．８７), the 8 before it read alone as nothing.
TEST_F(TypesetForms, APairReadAsOneIsPartedBesideADigitKnownAloneByItsChoicesOrInk) {
  expectEachPageHolds({
      {"invoice_of_a_pair_read_as_one_beside_a_thin_zero.png", "トナー９９７，７１０７６３，２９０"},
      {"invoice_of_a_pair_read_as_one_beside_an_unread_eight.png", "トナー５９７，８７１４８９，３５５"},
  });
}

// M+ 2 Light, a form of dates and counts straightened from 0.8 degrees: the
// quantity 4 alone in its cell read surely as ｜, on ink three quarters as
// wide as high.
TEST_F(TypesetForms, ALoneDigitReadAsABarOnInkTooWideForOneIsRead) {
  expectEachPageHolds({
      {"form_of_a_lone_four_read_as_a_bar.png", "数量４点数"},
  });
}

// Ume P Mincho, whose thin digits stand wide apart, on forms straightened
// from 1.5 degrees. The flag and the left of the foot of a 1 broke off its
// stem, two specks in one column of the line's height: a digit was put on
// them and another on the stem, every digit after moved one on, and
// 1239930 read 12539930. The 11 of a month read ］｝: a brace there is a
// Mincho 1 as much as a bracket is.
TEST_F(TypesetForms, ThinDigitsBrokenByTheStraighteningKeepTheirOwnInk) {
  expectEachPageHolds({
      {"proportional_mincho_form_of_a_one_in_pieces_skewed.png", "入社日１２３９９３０"},
      {"proportional_mincho_form_of_a_month_of_ones_skewed.png", "１９９３年１１月"},
  });
}

// A form of dates straightened from 0.8 degrees: Ume P Mincho's 1 of 11日
// read as ［, Ume UI Gothic's 1 of 1日 as ｛ (9月［1日, 9月｛日).
TEST_F(TypesetForms, AnOpeningBracketBetweenADatesUnitsIsAOne) {
  expectEachPageHolds({
      {"proportional_mincho_date_of_a_one_read_as_a_bracket_skewed.png", "令和８年９月１１日"},
      {"ui_gothic_date_of_a_one_read_as_a_brace_skewed.png", "２０２５年９月１日"},
  });
}

// M+ 2 Light, a form of dates straightened from 0.8 degrees: the line read
// with a wider border dropped the 1 of 6月21日 and stretched 月 over the 2
// (6月1日); reduced, the stretch reads 月, 2 and 1 each on its own ink.
TEST_F(TypesetForms, AFigureADatesUnitWasStretchedOverIsReadAgain) {
  expectEachPageHolds({
      {"flag_one_date_of_a_figure_dropped_after_its_month_skewed.png", "令和１年６月２１日"},
  });
}

// English lines among Japanese ones, read again by the English engine: its
// digits stand on ink of their own and as high as capitals. IPA mj Mincho:
// a second 7 on the white before the 7 of an address (2-14-77). Noto Sans:
// a line ending in a lone s, read as 5 (storage5). M+ 1 Code, spaced wide:
// the s read twice, as 5 and s (storage5s). Ume Gothic: an 8 cut off at the
// line's end, read as 8s, keeps its 8. MigMix 1P, its letters in full-width
// cells: the 3 of an address read as 4. IPAex Gothic, the same, straightened
// from a degree and a half: If read as 1f. M+ 1 Code and IPA Gothic, spaced
// wide, the English lines running past the edge of the Japanese paragraphs:
// each line read whole, not parted at that edge into two fields read one
// after the other, and the 0 of LX-420, which the English engine reads
// twice on the whole line, read once. Letter-spaced so wide that each word
// stands apart: Noto Serif Light, a word of the row below ending on the
// column where a word above ends, read row by row; M+ 1 Code, the 12 of an
// address read as 1, 7 (on the 1's foot) and 2; Umeplus Gothic, its footed
// 1 read as 1 over white and as 7 on the whole glyph, kept as the Japanese
// engine reads it; IPA Gothic, the words' starts in one column row after
// row and their gaps in one column down a paragraph, read as lines and not
// as columns.
TEST_F(TypesetForms, EnglishLinesAmongJapaneseKeepTheirDigitsAndLetters) {
  expectEachPageHolds({
      {"spaced_gothic_address_line_in_english.png", "Ｏｆｆｉｃｅ：３－１－１２"},
      {"spaced_gothic_english_if_after_a_stop.png", "ｂｕｓｉｎｅｓｓ．Ｉｆ"},
      {"mincho_address_line_in_english.png", "２－１４－７Ｋａｎｄａ"},
      {"gothic_english_line_ending_in_s.png", "ｓｔｏｒａｇｅｓ"},
      {"mono_english_line_ending_in_spaced_s.png", "ｓｔｏｒａｇｅｓ"},
      {"gothic_english_line_ending_in_cut_8.png", "Ｆｕｋｕｏｋａ８"},
      {"spaced_mono_address_past_the_paragraphs_edge.png", "Ｔｅｎｊｉｎ，Ｃｈｕｏ－ｋｕ，Ｆｕｋｕｏｋａ８"},
      {"spaced_gothic_model_number_past_the_paragraphs_edge.png", "ＬＸ－４２０ＣｏｍｐａｃｔＰｒｉｎｔｅｒ"},
      {"light_serif_spaced_address_rows_touching_at_an_edge.png", "Ｏｆｆｉｃｅ：３－１－１２Ｔｅｎｊｉｎ，Ｃｈｕｏ－ｋｕ"},
      {"spaced_code_face_address_read_whole.png", "Ｏｆｆｉｃｅ：３－１－１２Ｔｅｎｊｉｎ"},
      {"spaced_footed_one_read_as_seven_on_its_ink.png", "Ｏｆｆｉｃｅ：３－１－１２Ｔｅｎｊｉｎ"},
      {"spaced_mono_paragraph_of_aligned_word_gaps.png", "Ｍｏｄｅｌ：ＯｒｂｉｓＬＸ－４２０Ｃｏｍｐａｃｔ"},
      {"spaced_mono_paragraph_of_aligned_word_gaps.png", "Ｐｌｅａｓｅｆｉｎｄａｔｔａｃｈｅｄｔｈｅｒｅｖｉｓｅｄ"},
  });
}

// Each page sets 紫だちたる雲の細く in several columns, and each is read
// whole. Ume UI Gothic sets 雲 as 雨 over 云 with three pixels of white
// between: the model read a ０ after の, and 雲 and の took the two parts
// while the ０ stood on の (雲の０細く). IPAex Gothic, straightened from a
// degree and a half: the model read a は past the column's foot, and 雲 was
// the symbol left out, every one after it on its neighbour's ink (の細は).
TEST_F(TypesetColumns, AColumnKeepsEachCharacterOnItsOwnInk) {
  const struct {
    const char* file;
    int columns;
  } pages[] = {{"columns_of_a_kanji_in_two_parts.png", 4}, {"columns_of_a_symbol_made_up_at_a_foot.png", 4}};
  for (const auto& page : pages) {
    SCOPED_TRACE(page.file);
    const std::string text = readOnProgramRoad(page.file);
    EXPECT_EQ(occurrences(text, "紫だちたる雲の細く"), page.columns) << text;
  }
}
