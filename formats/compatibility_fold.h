#pragma once
// Compatibility characters folded to the characters they stand for, before
// UTF-8 text becomes Shift-JIS.
//
//   foldCompatibilityForms   UTF-8 in, UTF-8 out
//   toSearchableShiftJis     the same, then CP932 ('?' for what stays unheld)
//
// Text layers of PDFs and some office files write ideographs with the
// Kangxi radicals (U+2F00...) or the CJK compatibility ideographs
// (U+F900...), and Latin text with ligatures ("ﬁ"): Shift-JIS holds none of
// these, so the words that contain them were lost as "?". Each character
// is replaced by its compatibility decomposition (Unicode NFKC of the one
// character) when
//   - Shift-JIS cannot hold the character and can hold every character of
//     its decomposition, or
//   - it is a CJK compatibility ideograph with a decomposition (Shift-JIS
//     holds a few of them beside their unified forms, which are what a user
//     types).
// Everything Shift-JIS holds stays as it is: full-width letters and digits,
// half-width katakana, circled numbers and the like keep the form that the
// matcher's own width and case rules work on.
//
// Method: one code point at a time; plain ASCII, kana and the unified
// ideographs pass on a range test, anything else is decided once per code
// point and remembered (per thread).

#include <string>
#include <string_view>

namespace mime {

std::string foldCompatibilityForms(std::string_view utf8);
std::string toSearchableShiftJis(std::string_view utf8);

}  // namespace mime
