#pragma once
// Pages whose content lies elsewhere on the sheet: the same pixels moved
// right and down by a few to some tens of pixels (a wider white margin at
// the left and top, the right and bottom cropped by as much), as a scanner
// gives the same sheet laid a little further in. The skew found, whether a
// level page is turned, and the way up must not change with the move.

#include <leptonica/allheaders.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace benchpages {

// (right, down) in pixels: both axes, one at a time and together.
inline constexpr std::pair<int, int> kMovedOffsets[] = {{16, 12}, {3, 0}, {0, 5}, {1, 1}, {24, 30}, {40, 10}};

// A copy of `pix` of the same size with its content `dx` right and `dy`
// down; the resolution is kept.
inline Pix* movedPix(Pix* pix, int dx, int dy) {
  Pix* moved = pixCreateTemplate(pix);
  pixRasterop(moved, dx, dy, pixGetWidth(pix), pixGetHeight(pix), PIX_SRC, pix, 0, 0);
  return moved;
}

// The skew found on the moved copies of pages beside the one found on the
// same page where it was drawn (upright, or turned by a half turn): copies
// whose estimate changed (status, or the angle by more than a hundredth of
// a degree), and level pages (drawn with no skew) that the estimate would
// turn (0.4 degrees or more), drawn where they were and moved.
struct MovedSkewTally {
  int pages = 0, changed = 0;
  int levelPages = 0, levelTurned = 0;
  void add(bool level, short status, double angle, short firstStatus, double firstAngle) {
    ++pages;
    if (status != firstStatus || (status == 1 && std::fabs(angle - firstAngle) > 0.01)) ++changed;
    if (level) {
      ++levelPages;
      if (status == 1 && std::fabs(angle) >= 0.4) ++levelTurned;
    }
  }
  void add(const MovedSkewTally& o) {
    pages += o.pages;
    changed += o.changed;
    levelPages += o.levelPages;
    levelTurned += o.levelTurned;
  }
  std::string text() const {
    char line[96];
    std::snprintf(line, sizeof line, "skew changed %d of %d, level turned %d of %d", changed, pages, levelTurned,
                  levelPages);
    return line;
  }
};

}  // namespace benchpages
