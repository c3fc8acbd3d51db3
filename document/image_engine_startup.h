#pragma once
// Start-up of an image engine: what the document's own engine is made by
// (tests replace the maker).
//
//   MakeImageEngine, SetImageEngineMaker   a new engine
//
// An engine that cannot be made ends the program: its messages are these.

#include <functional>
#include <memory>

class ImageEngine;

inline constexpr const char* kImagingInitFailedMessage = "初期化に失敗しました。\nプログラムを終了します。";
// When making the engine throws.
inline constexpr const char* kImagingInitExceptionMessage = "初期化時に異常が発生しました。\nプログラムを終了します。";

// A new engine; null when the maker made none.
std::unique_ptr<ImageEngine> MakeImageEngine();
// Replaces what MakeImageEngine makes; an empty maker restores a plain engine.
void SetImageEngineMaker(std::function<std::unique_ptr<ImageEngine>()> maker);
