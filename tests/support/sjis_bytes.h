#pragma once
// The Shift-JIS (CP932) bytes of UTF-8 text: what Japanese files and the
// catalogue hold, written in the tests as readable literals.

#include "platform/sjis_codec.h"

#include <string>
#include <string_view>

namespace testsupport {

inline std::string sjis(std::string_view utf8) { return platform::toCp932(utf8).value(); }

}  // namespace testsupport
