#pragma once
// UTF-8 text taken apart into its characters.
//
//   utf8Characters   the characters of a text, each as its own UTF-8 string
//
// The length of a character is read from its lead byte alone, without a
// look at the bytes after it: the texts split here are valid UTF-8 by
// construction. A damaged one still comes apart without a read past its end.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One string for each character of `utf8`. A byte below 0xE0 that is not
// ASCII starts two bytes, one below 0xF0 three, any other four; a sequence
// cut off by the end of the text is the rest of the text.
inline std::vector<std::string> utf8Characters(std::string_view utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.emplace_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace platform
