#pragma once
// The messages the document's file work (conversion, export) shows about one
// file, and how it shows them: a warning naming the file, told through the
// document's job delegate.

#include <string>

class JobDelegate;

namespace filework {

inline constexpr const char* kBrokenFile = "エラーが発生しました。\nファイル「%1」は壊れています。";
inline constexpr const char* kWriteFailed = "ファイル「%1」を書き込めませんでした。";
// The format is written by a program of the netpbm package, which is not
// installed.
inline constexpr const char* kNoWriterProgram =
    "ファイル「%1」を書き込めませんでした。\nこの形式を書き出すプログラム (netpbm) がインストールされていません。";

// `text` with %1 replaced by `path`, told as a warning.
void tell(JobDelegate& delegate, const char* text, const std::string& path);

}  // namespace filework
