/*
 * Runs ToFullWidth over a table of Shift-JIS strings and compares the results byte for byte. Each
 * row becomes a test of its own, so one failing conversion does not hide the others.
 */
#include "catalogue/full_width.h"

#include "platform/sjis_codec.h"
#include "tests/support/sjis_bytes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using testsupport::sjis;

struct Case {
  const char* name;
  std::string source;  // Shift-JIS
  std::string expected;
};

// GoogleTest calls this to show a failing parameter; without it the raw bytes of the struct would
// be printed.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ToFullWidthTable : public ::testing::TestWithParam<Case> {};

TEST_P(ToFullWidthTable, Converts) {
  const std::string out = ToFullWidth(GetParam().source);
  EXPECT_EQ(out, GetParam().expected) << platform::fromCp932(out);
}

// ｶﾞ merges into one ガ, but ｱﾞ stays two characters since ア has no voiced form. The row names end
// up in the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToFullWidthTable,
    ::testing::Values(
        Case{"ascii_keeps_case", "aZ09", sjis("ａＺ０９")},
        Case{"ascii_specials", "\"'\\`~-", sjis("”’￥｀￣－")},
        Case{"tab_and_space", "\t ", sjis("　　")},
        Case{"voiced_pairs", sjis("ｶﾞｺﾞﾄﾞﾊﾟﾎﾟｳﾞ"), sjis("ガゴドパポヴ")},
        Case{"voicing_mark_alone", sjis("ｱﾞ"), sjis("ア゛")},
        Case{"long_sound_after_katakana", sjis("ｱｰｶ-"), sjis("アーカー")},
        Case{"long_sound_after_double_byte_katakana", sjis("ア") + sjis("ｰ"), sjis("アー")},
        // ｰ is the half-width form of ー wherever it stands; a hyphen is one
        // only after a katakana.
        Case{"long_sound_without_katakana", sjis("ｰa-"), sjis("ーａ－")},
        Case{"long_sound_after_long_sound", sjis("ｱｰｰ"), sjis("アーー")},
        Case{"long_sound_after_hiragana", sjis("すごｰい"), sjis("すごーい")},
        Case{"hyphen_after_long_sound", sjis("ｱｰ-"), sjis("アー－")},
        Case{"punctuation_kana", sjis("｡｢｣､･ｦﾝ"), sjis("。「」、・ヲン")},
        Case{"double_byte_copied", sjis("漢字ｶﾅ"), sjis("漢字カナ")},
        Case{"bytes_without_form_copied", std::string("\x80\x01", 2), std::string("\x80\x01", 2)},
        Case{"cut_lead_byte_copied", std::string("a\x88", 2), sjis("ａ") + "\x88"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
