#pragma once
// The messages the document's file work (conversion, export) shows about one
// file, and how it shows them: a warning box naming the file.

#include <string>

namespace filework {

inline constexpr const char* kBrokenFile = "エラーが発生しました。\nファイル「%1」は壊れています。";
inline constexpr const char* kWriteFailed = "ファイル「%1」を書き込めませんでした。";
// The format is written by a program of the netpbm package, which is not
// installed.
inline constexpr const char* kNoWriterProgram =
    "ファイル「%1」を書き込めませんでした。\nこの形式を書き出すプログラム (netpbm) がインストールされていません。";

// `text` with %1 replaced by `path`, in a warning box with an OK button.
void tell(const char* text, const std::string& path);

}  // namespace filework
