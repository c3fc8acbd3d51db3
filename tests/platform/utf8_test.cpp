/*
 * Checks how UTF-8 text is cut into one string per character, running a single comparison over a
 * table of whole, truncated and malformed inputs.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
  // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
  // Joined in order, the pieces give back the text byte for byte, even for damaged input.
  Pieces characters;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would dump the struct's
// raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Utf8CharacterSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Utf8CharacterSplit, GivesEachCharacterItsOwnString) {
  EXPECT_EQ(platform::utf8Characters(GetParam().text), GetParam().characters);
}

// The length comes from the lead byte alone, so a damaged text comes apart
// by that rule and never reads past its end.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8CharacterSplit,
    ::testing::Values(
        SplitCase{"empty", "", {}},
        SplitCase{"ascii", "a1 ", {"a", "1", " "}},
        SplitCase{"two_bytes", "é¥x", {"é", "¥", "x"}},
        SplitCase{"three_bytes", "請求ｱ", {"請", "求", "ｱ"}},
        SplitCase{"four_bytes", "𠮷a😀", {"𠮷", "a", "😀"}},
        SplitCase{"mixed_widths", "aé請𠮷", {"a", "é", "請", "𠮷"}},
        SplitCase{"cut_off_at_the_end", "a\xE8\xAB", {"a", "\xE8\xAB"}},
        SplitCase{"cut_off_four_bytes", "\xF0\x9F\x98", {"\xF0\x9F\x98"}},
        SplitCase{"stray_continuation_byte_takes_two", "\x80zy", {"\x80z", "y"}},
        SplitCase{"lead_byte_before_ascii", "\xE8zyx", {"\xE8zy", "x"}},
        SplitCase{"byte_above_f7_takes_four", "\xFF" "abcd", {"\xFF" "abc", "d"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
