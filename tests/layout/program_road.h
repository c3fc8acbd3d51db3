// A page laid out as the program lays it out: GetLines, then GetLayout with
// the parameters the program gives the control (the writing direction left
// to the page, no margins, line ends kept).
#pragma once

#include "layout/field_rings.h"
#include "layout/library_state.h"
#include "layout/vulay30.h"

#include <cstdint>

namespace layouttest {

// The parameters the program gives the control.
inline ParamBlock programRoadParams() {
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  params.setByte(ParamBlock::kNoVerticalMargin, 1);
  params.setByte(ParamBlock::kNoHorizontalMargin, 1);
  params.setByte(ParamBlock::kLineEnds, 1);
  return params;
}

// The library's fields of an earlier page are let go first: left there,
// they would keep this page level. Returns GetLines' status when it fails,
// else GetLayout's; the caller's list is `list`.
inline short layoutOnProgramRoad(std::uint8_t* bits, int width, int height, int dpi, userfld** list) {
  free_fld_list(&layout::layoutState().Sfld);
  free_fld_list(&layout::layoutState().ruleFields);
  ParamBlock params = programRoadParams();
  int window = 0;
  std::uint16_t horizontal = 0, vertical = 0;
  const auto w = static_cast<short>(width);
  const auto h = static_cast<short>(height);
  const auto d = static_cast<std::uint16_t>(dpi);
  const short lines = GetLines(&window, bits, w, h, d, &horizontal, &vertical);
  if (lines != 1) return lines;
  return GetLayout(&window, &params, bits, list, w, h, d, nullptr, -1);
}

}  // namespace layouttest
