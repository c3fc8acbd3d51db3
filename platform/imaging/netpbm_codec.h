#pragma once
// MacPaint and GEM Image through the programs of Debian's netpbm package:
// pbmtomacp and pbmtogem write them, macptopbm and gemtopnm read them back.
// Both formats are bilevel. The files are known by their headers here; the
// pixels cross to and from the programs as portable bitmaps.
//
//   examineMacPaint / examineGem   header checks for examineImage
//   decodeWithNetpbm               file bytes of such a format -> PIX
//   encodeWithNetpbm               PIX -> file bytes of such a format
//   NetpbmRunner                   runs one program (tests replace it)
//
// A program runs by its absolute path with an argument list, never through
// a shell, the input on its standard input and the result taken from its
// standard output; a program that is not installed gives kErrorNoHelper, a
// run that fails (start, exit status, crash, time limit, no output) the
// format's read or write failure.
//
// A MacPaint page is 576 x 720 pixels whatever it shows: a larger page is
// scaled down to fit it whole (pbmtomacp would cut off what lies beyond),
// a smaller one is written at its size in the middle of a white page.

#include "platform/imaging/image.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform::imaging {

namespace format {
inline constexpr int kMacPaint = 51;
inline constexpr int kGemImage = 52;
}  // namespace format

inline constexpr int kMacPaintWidth = 576;
inline constexpr int kMacPaintHeight = 720;

bool isNetpbmFormat(int formatCode);
short examineMacPaint(std::span<const std::uint8_t> bytes, FileInfo& info);
short examineGem(std::span<const std::uint8_t> bytes, FileInfo& info);
PixPtr decodeWithNetpbm(std::span<const std::uint8_t> bytes, int formatCode);
short encodeWithNetpbm(Pix* pix, int formatCode, std::vector<std::uint8_t>& out);

// One run: program name (found in the system's program folders), input
// bytes; kOk and the output, or a failure code (kErrorNoHelper when the
// program is not there).
using NetpbmRunner = std::function<short(const std::string& program, std::span<const std::uint8_t> input,
                                         std::vector<std::uint8_t>& output)>;
short runNetpbm(const std::string& program, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output);
// Installs a runner in place of the real one (an empty one restores it);
// returns the previous runner.
NetpbmRunner setNetpbmRunnerForTests(NetpbmRunner runner);

}  // namespace platform::imaging
