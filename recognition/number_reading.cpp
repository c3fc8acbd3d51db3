#include "recognition/number_reading.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <optional>

#include "recognition/blank_insertion.h"
#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/half_width.h"
#include "recognition/line_cells.h"

namespace recognition {

void putFirst(CellResult& r, std::uint16_t code) {
  if (r.best() == code) return;
  CellResult out = r;
  out.count = 0;
  std::fill(std::begin(out.candidates), std::end(out.candidates), 0);
  out.candidates[out.count++] = code;
  for (int i = 0; i < r.count && out.count < CellResult::kMaxCandidates; ++i)
    if (r.candidates[i] != code) out.candidates[out.count++] = r.candidates[i];
  r = out;
}

int middleOf(std::vector<int>& values) {
  const auto middle = values.begin() + static_cast<long>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

namespace {

constexpr std::uint16_t kFullComma = 0x8143;  // ，
constexpr std::uint16_t kFullYen = 0x818F;    // ￥
constexpr std::uint16_t kFullDash = 0x817C;   // －
constexpr std::uint16_t kFullPeriod = 0x8144; // ．
// The most symbols a number on a form has (an amount in the billions with
// its separators, a sign and a dash).
constexpr int kLongestNumber = 16;

bool isDigit(std::uint16_t code) { return (kindOfCode(code) & kKindDigit) != 0; }

bool isCommaLike(std::uint16_t code) { return code == kFullComma || code == 0x8141 || code == ','; }  // ， 、 ,
bool isPeriodLike(std::uint16_t code) { return code == 0x8144 || code == 0x8142 || code == '.'; }   // ． 。 .
bool isYenLike(std::uint16_t code) { return code == kFullYen || code == 0x815F || code == '\\'; }  // ￥ ＼ \ (0x5C)
bool isFlatStroke(std::uint16_t code) {
  return code == 0x88EA || code == 0x815B || code == 0x815C || code == 0x815D;  // 一 ー ― ‐
}
// The sizes of the digit groups of `symbols`, digits and separators only,
// split at each separator; nothing when another symbol is among them.
std::optional<std::vector<int>> digitGroups(const std::vector<RecognizedChar>& symbols) {
  std::vector<int> groups{0};
  for (const RecognizedChar& c : symbols) {
    const std::uint16_t code = c.result.best();
    if (isDigit(code)) ++groups.back();
    else if (isCommaLike(code) || isPeriodLike(code)) groups.push_back(0);
    else return std::nullopt;
  }
  return groups;
}

bool isSeparatorOrSign(std::uint16_t code) {
  return isCommaLike(code) || isPeriodLike(code) || isYenLike(code) || isFlatStroke(code) || code == kFullDash ||
         code == '-';
}
// The kanji of amounts and dates: 円 年 月 日, and the eras 令和 平成 昭和.
bool isNumberUnit(std::uint16_t code) {
  switch (code) {
    case 0x897E: case 0x944E: case 0x8C8E: case 0x93FA: case 0x97DF: case 0x9861: case 0x95BD: case 0x90AC:
    case 0x8FBA:
      return true;
    default:
      return false;
  }
}

// The kanji of the eras: 令 和 平 成 昭.
bool isEraKanji(std::uint16_t code) {
  return code == 0x97DF || code == 0x9861 || code == 0x95BD || code == 0x90AC || code == 0x8FBA;
}

// Whether `line` is an era's kanji before an amount grouped by thousands, or
// before three digits or more: an era leads a date's year, of two digits at
// most, never an amount (a brush 4 and its comma read as 和 before 111,466;
// a Gothic 4 and its comma as 和 before 400).
bool eraBeforeAmount(const std::vector<RecognizedChar>& line) {
  std::vector<RecognizedChar> symbols;
  std::copy_if(line.begin(), line.end(), std::back_inserter(symbols),
               [](const RecognizedChar& c) { return c.result.best() != kFullWidthBlank; });
  if (symbols.size() < 4 || !isEraKanji(symbols.front().result.best())) return false;
  const std::optional<std::vector<int>> groups =
      digitGroups(std::vector<RecognizedChar>(symbols.begin() + 1, symbols.end()));
  return groups && (groups->front() >= 3 || (groups->size() >= 2 && std::all_of(groups->begin() + 1, groups->end(),
                                                                                   [](int g) { return g == 3; })));
}

// Whether the ink of the separator at `sep` reaches below the foot of the
// digits of its number (a comma's tail; a period sits on the foot).
bool reachesBelowDigits(const std::vector<RecognizedChar>& line, std::size_t from, std::size_t to, std::size_t sep) {
  std::vector<int> feet, heights;
  for (std::size_t k = from; k < to; ++k)
    if (isDigit(line[k].result.best())) {
      feet.push_back(line[k].rect.bottom);
      heights.push_back(line[k].rect.height());
    }
  if (feet.empty()) return false;
  const int foot = middleOf(feet);
  const int height = middleOf(heights);
  return reaches_below_foot(line[sep].rect, height, foot);
}

// The share of the rows of `box` between `top` and `bottom` (shares of its
// height) that have ink between `left` and `right` (shares of its width).
double rowsWithInk(const EngineImage& image, const CharRect& box, double left, double right, double top,
                   double bottom) {
  const int x0 = box.left + static_cast<int>(left * box.width()), x1 = box.left + static_cast<int>(right * box.width());
  const int y0 = box.top + static_cast<int>(top * box.height()), y1 = box.top + static_cast<int>(bottom * box.height());
  int rows = 0, inked = 0;
  for (int y = y0; y < y1; ++y) {
    if (y < 0 || y >= image.height) continue;
    ++rows;
    for (int x = std::max(0, x0); x < x1 && x < image.widthInPixels(); ++x)
      if (inkAt(image, x, y)) {
        ++inked;
        break;
      }
  }
  return rows == 0 ? 0.5 : static_cast<double>(inked) / rows;
}

// How ink reaches across the rows of `box` between `top` and `bottom`
// (shares of its height), as shares of its width: the widest reach of one
// row from its leftmost to its rightmost ink, and the longest unbroken run.
struct RowReach {
  double span = 0, run = 0;
};
RowReach rowReach(const EngineImage& image, const CharRect& box, double top, double bottom) {
  const int y0 = box.top + static_cast<int>(top * box.height()), y1 = box.top + static_cast<int>(bottom * box.height());
  int span = 0, longest = 0;
  for (int y = std::max(0, y0); y < y1 && y < image.height; ++y) {
    int first = -1, last = -1, run = 0;
    for (int x = std::max<int>(0, box.left); x <= box.right && x < image.widthInPixels(); ++x) {
      const bool ink = inkAt(image, x, y);
      if (ink) {
        if (first < 0) first = x;
        last = x;
      }
      run = ink ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (first >= 0) span = std::max(span, last - first + 1);
  }
  if (box.width() <= 0) return {};
  return {static_cast<double>(span) / box.width(), static_cast<double>(longest) / box.width()};
}

constexpr std::uint16_t kZeroCode = 0x824F, kThreeCode = 0x8252, kFourCode = 0x8253, kFiveCode = 0x8254,
                        kSixCode = 0x8255, kEightCode = 0x8257, kNineCode = 0x8258;
// The kana the 5 of some faces is read as where the model's context fails.
constexpr std::uint16_t kFiveLikeKana = 0x82E7;  // ら
// The kanji a 4 is read as there: its slanted stroke meets the bar as the
// strokes of 人 meet.
constexpr std::uint16_t kFourLikeKanji = 0x906C;  // 人

bool isDateUnit(std::uint16_t code) { return code == 0x944E || code == 0x8C8E || code == 0x93FA; }  // 年 月 日

// A digit's box is upright and inked; anything else is no single digit's ink.
bool uprightDigitBox(const EngineImage& image, const CharRect& box) {
  return !box.empty() && box.height() >= 12 && box.width() * 10 >= box.height() * 3 && box.width() <= box.height() &&
         !inkBounds(image, box).empty();
}

// The digit a misread digit's ink shows, or 0 when its reading stands.
std::uint16_t digitByShape(const EngineImage& image, const CharRect& box, std::uint16_t read) {
  if (!uprightDigitBox(image, box)) return 0;
  // Below the top bar and its serifs, above the middle stroke, a 5 has its
  // upright, a flat-topped 3 paper. A light face's 5 loses the hairline
  // that joins its upright to its bowl there, but its upright runs down
  // from the bar and its bowl leaves from the left edge below the gap,
  // where a 3's middle stroke ends short of it (or its bar's curl alone
  // reaches down).
  const auto lightFive = [&] {
    return rowsWithInk(image, box, 0.0, 0.3, 0.1, 0.25) >= 0.9 && rowsWithInk(image, box, 0.0, 0.2, 0.38, 0.55) > 0.0;
  };
  if (read == kFiveCode && rowsWithInk(image, box, 0.0, 0.3, 0.28, 0.38) < 0.2 && !lightFive()) return kThreeCode;
  if (read == kNineCode && rowsWithInk(image, box, 0.0, 0.25, 0.55, 0.75) > 0.8) return kZeroCode;
  return 0;
}

bool isHookKana(std::uint16_t code) { return code == 0x82A4; }  // う

// The paper enclosed by a character's ink: its holes, as the share of the
// box's height where each hole's middle lies.
struct Hole {
  double top, bottom;  // shares of the box's height
  double left = 0, right = 0;  // shares of its width
  double middle() const { return (top + bottom) / 2; }
};

// How the gaps of a character's strokes are closed before its holes are
// found: a thin face's counter (the upper one of an 8, a 0's, a 6's) is at
// times drawn open by a pixel or two, but ball terminals also come that
// near their strokes (a 3 of old type) and then close to a counter too.
enum class Gaps {
  AlongRows,  // gaps of one pixel along a row: no digit opens that narrow
  Closed,     // every gap of up to two pixels (ink grown by one pixel and shrunk again)
  Bridged,    // as closed, and a pixel of paper between two strokes that pass it on either side,
              // and a few pixels worn off the hairline of the top or the foot
};

// The narrowest a counter of a digit is, as a share of its box's width with
// a pixel of paper either side.
constexpr double kNarrowestCounter = 0.25;

// How many strokes pass the pixel at (x, y): the runs of ink round it, its
// eight neighbours taken in turn. Two are strokes that a straightened
// hairline has parted by a step of one pixel, on a slant as well as along a
// row or a column.
template <typename Inked>
int strokesPassedAround(const Inked& inked, int x, int y) {
  static constexpr int kAround[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  int runs = 0;
  bool before = inked(x + kAround[7][0], y + kAround[7][1]);
  for (const auto& d : kAround) {
    const bool now = inked(x + d[0], y + d[1]);
    if (now && !before) ++runs;
    before = now;
  }
  return runs;
}

std::vector<Hole> holesOf(const EngineImage& image, const CharRect& box, Gaps gaps = Gaps::AlongRows) {
  std::vector<Hole> out;
  const int w = box.width() + 2, h = box.height() + 2;  // a paper frame around the box
  if (box.empty() || w * h > 40000) return out;
  auto inked = [&](int x, int y) {
    const int px = box.left + x - 1, py = box.top + y - 1;
    if (x <= 0 || y <= 0 || x >= w - 1 || y >= h - 1) return false;
    if (px < 0 || py < 0 || px >= image.widthInPixels() || py >= image.height) return false;
    return inkAt(image, px, py);
  };
  // 0 unvisited paper, 1 ink, 2 paper reached from outside, 3+ holes.
  std::vector<int> mark(static_cast<std::size_t>(w) * h, 0);
  if (gaps == Gaps::AlongRows) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (inked(x, y) || (inked(x - 1, y) && inked(x + 1, y))) mark[static_cast<std::size_t>(y) * w + x] = 1;
  } else {
    std::vector<char> grown(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int dy = -1; dy <= 1 && grown[static_cast<std::size_t>(y) * w + x] == 0; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (inked(x + dx, y + dy)) {
              grown[static_cast<std::size_t>(y) * w + x] = 1;
              break;
            }
    auto grownAt = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < w && y < h && grown[static_cast<std::size_t>(y) * w + x] != 0;
    };
    // Shrunk again inside the frame, which stays paper.
    for (int y = 1; y + 1 < h; ++y)
      for (int x = 1; x + 1 < w; ++x) {
        bool all = true;
        for (int dy = -1; dy <= 1 && all; ++dy)
          for (int dx = -1; dx <= 1 && all; ++dx) all = grownAt(x + dx, y + dy);
        if (all || (gaps == Gaps::Bridged && strokesPassedAround(inked, x, y) >= 2))
          mark[static_cast<std::size_t>(y) * w + x] = 1;
      }
    if (gaps == Gaps::Bridged) {
      // A thin 8's top and foot are hairlines that straightening can wear
      // away over a few pixels: along its first two rows and its last two a
      // gap of up to a fifth of its width closes. No digit opens there.
      const int widest = std::max(2, (w - 2) / 5);
      for (const int y : {1, 2, h - 3, h - 2}) {
        if (y < 1 || y > h - 2) continue;
        int last = -1;
        for (int x = 1; x + 1 < w; ++x) {
          if (mark[static_cast<std::size_t>(y) * w + x] != 1) continue;
          if (last >= 0 && x - last - 1 <= widest)
            for (int k = last + 1; k < x; ++k) mark[static_cast<std::size_t>(y) * w + k] = 1;
          last = x;
        }
      }
    }
  }
  std::vector<int> stack;
  int left = w, right = 0;
  auto fill = [&](int start, int label, int& top, int& bottom, long& area) {
    stack.assign(1, start);
    mark[static_cast<std::size_t>(start)] = label;
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % w, y = at / w;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
      ++area;
      const int next[4] = {at - 1, at + 1, at - w, at + w};
      const bool inside[4] = {x > 0, x + 1 < w, y > 0, y + 1 < h};
      for (int k = 0; k < 4; ++k)
        if (inside[k] && mark[static_cast<std::size_t>(next[k])] == 0) {
          mark[static_cast<std::size_t>(next[k])] = label;
          stack.push_back(next[k]);
        }
    }
  };
  int top = h, bottom = 0;
  long area = 0;
  fill(0, 2, top, bottom, area);
  // A hole smaller than this is a gap in a thick stroke, not a counter.
  const long least = std::max(4L, static_cast<long>(box.width()) * box.height() / 60);
  for (int at = 0; at < w * h; ++at) {
    if (mark[static_cast<std::size_t>(at)] != 0) continue;
    top = h;
    bottom = 0;
    left = w;
    right = 0;
    area = 0;
    fill(at, 3, top, bottom, area);
    if (area < least) continue;
    out.push_back(Hole{static_cast<double>(top) / h, static_cast<double>(bottom + 1) / h,
                       static_cast<double>(left) / w, static_cast<double>(right + 1) / w});
  }
  // A slit between a stroke and a hairline beside it (the flourish right of
  // the stem of a brush face's 4, the ball of an old-style 3 near its
  // stroke) encloses paper too, but no counter is that narrow; the halves
  // of a slashed 0 are, two of them side by side.
  auto narrow = [](const Hole& hole) { return hole.right - hole.left < kNarrowestCounter; };
  std::vector<Hole> counters;
  for (const Hole& hole : out) {
    const bool halfOfPair = std::any_of(out.begin(), out.end(), [&](const Hole& other) {
      return &other != &hole && narrow(other) && other.top < hole.bottom && hole.top < other.bottom;
    });
    if (!narrow(hole) || halfOfPair) counters.push_back(hole);
  }
  out = std::move(counters);
  std::sort(out.begin(), out.end(), [](const Hole& a, const Hole& b) { return a.top < b.top; });
  return out;
}

// The holes found with every narrow gap closed that can be counters: a hole
// that only the closing finds must be as wide as a counter is, for a ball
// terminal of an old-style face (the ends of its 3, its 6's hook, its 9's
// tail) comes that near its own stroke and closes a narrow pocket beside it.
// Measured on some twenty faces at 9 to 12 points: a counter is at least
// four tenths of the digit's width, such a pocket about a third.
std::vector<Hole> countersOnlyClosingFinds(std::vector<Hole> closed, const std::vector<Hole>& alongRows) {
  std::erase_if(closed, [&](const Hole& h) {
    const bool alsoAlongRows = std::any_of(alongRows.begin(), alongRows.end(), [&](const Hole& a) {
      return a.top < h.bottom && h.top < a.bottom;
    });
    return !alsoAlongRows && h.right - h.left < 0.38;
  });
  return closed;
}

// Whether two holes (sorted by their tops) stand side by side, level over
// a fifth of the height at least: the halves of a slashed 0 (a slanted
// slash leaves them level only in part).
bool sideBySide(const std::vector<Hole>& holes) {
  return holes.size() == 2 && holes[0].bottom > holes[1].top &&
         std::min(holes[0].bottom, holes[1].bottom) - holes[1].top > 0.2;
}

// The digit of 0, 6, 8 and 9 that the holes of the ink show, or 0 when they
// show none of them: two holes one wholly above the other are an 8, two
// side by side the halves of a slashed 0 (a slanted slash leaves them level
// only in part), one tall hole a 0, one hole in the upper half a 9, in the
// lower half a 6, unless closing the gaps finds a counter above it (an 8
// of a thin face, its upper counter drawn open at the top: a 6's hook is
// open on the right all the way down to its bowl).
std::uint16_t digitByHoles(const EngineImage& image, const CharRect& box) {
  if (box.empty() || box.height() < 12 || box.width() > box.height()) return 0;
  const std::vector<Hole> holes = holesOf(image, box);
  if (holes.size() == 2) {
    if (holes[0].bottom <= holes[1].top) return holes[0].middle() < 0.45 && holes[1].middle() > 0.55 ? kEightCode : 0;
    return sideBySide(holes) ? kZeroCode : 0;
  }
  if (holes.size() != 1) return 0;
  if (holes[0].bottom - holes[0].top > 0.55) return kZeroCode;
  if (holes[0].middle() < 0.42) return kNineCode;
  if (holes[0].middle() > 0.58) {
    const std::vector<Hole> closed = countersOnlyClosingFinds(holesOf(image, box, Gaps::Closed), holes);
    const bool upperCounter =
        closed.size() == 2 && closed[0].bottom <= closed[1].top + 0.05 && closed[0].middle() < 0.45;
    return upperCounter ? kEightCode : kSixCode;
  }
  return 0;
}

constexpr std::uint16_t kAnyDigit = 0x3FF;
// How near the ink of an unread symbol must come to a digit the page reads
// surely elsewhere, and how much nearer than to any other digit, to be it.
constexpr double kLikeDigitDistance = 0.12;
constexpr double kLikeDigitMargin = 0.05;
// How many samples of another digit a sure digit's ink must be like for the
// page to doubt the reading.
constexpr int kLeastDoubtingSamples = 3;
constexpr std::uint16_t digitBit(int d) { return static_cast<std::uint16_t>(1u << d); }
int digitOf(std::uint16_t code) { return code >= kZeroCode && code <= kNineCode ? code - kZeroCode : -1; }
bool isSureDigit(const RecognizedChar& c) {
  return isDigit(c.result.best()) && c.result.distance <= kSureDigitDistance;
}

// Where the boxes the engine gave a line's symbols slip off them: no digit
// is wider than tall, so a digit's box that is holds its own ink and the
// next symbol's, and the boxes after it stand one symbol on (the 2 of 21
// boxed on the 1 after it, in 10月21日). The ink under the boxes from there
// on says nothing of their digits. The index of that digit, or the line's
// size.
std::size_t firstSlippedBox(const std::vector<RecognizedChar>& line, const EngineImage& image) {
  const auto slipped = std::find_if(line.begin(), line.end(), [&](const RecognizedChar& c) {
    if (!isDigit(c.result.best()) || c.rect.empty()) return false;
    const CharRect ink = inkBounds(image, c.rect);
    return !ink.empty() && ink.width() > ink.height();
  });
  return static_cast<std::size_t>(slipped - line.begin());
}

// The sure digits of `line` whose boxes stand on their own ink, and whose
// ink can be the digit read: a 1 read surely as 4 would teach the samples
// of 4 a 1's ink, and every 1 of the page would then be taken for a 4.
void copySureDigits(const std::vector<RecognizedChar>& line, const EngineImage& image,
                    std::vector<RecognizedChar>& out) {
  const auto end = line.begin() + static_cast<long>(firstSlippedBox(line, image));
  std::copy_if(line.begin(), end, std::back_inserter(out), [&](const RecognizedChar& c) {
    const std::uint16_t code = c.result.best();
    return isSureDigit(c) && (digitOf(code) < 0 || ink_allows_digit(image, c.rect, code));
  });
}

// How far right (a share of the width) the ink of a digit's box reaches in
// the rows just below its top: a 5 has only its upright there, at the left
// (or a 6 the stem of its bowl); every 2, 3 and 7 reaches its right half.
double upperReach(const EngineImage& image, const CharRect& box) {
  double reach = 0;
  for (int y = box.top + box.height() * 20 / 100; y < box.top + box.height() * 32 / 100; ++y)
    for (int x = box.right; x >= box.left; --x)
      if (inkAt(image, x, y)) {
        reach = std::max(reach, static_cast<double>(x - box.left + 1) / box.width());
        break;
      }
  return reach;
}

// The share of the rows of `box` from `top` to `bottom` (shares of its
// height) with ink in its left quarter.
double leftSide(const EngineImage& image, const CharRect& box, double top, double bottom) {
  return rowsWithInk(image, box, 0.0, 0.25, top, bottom);
}

// What the sides of a digit's ink show, beside its counters.
struct InkSides {
  bool leftHalfOnly;  // in the rows below the top, only the upright of a 5 (or a 6's stem)
  bool leftSideDown;  // a left side that runs on down below the middle
  bool stemBelow;     // low down, paper in the left third, as right of a 4's stem below its bar
  bool rightSideHigh; // ink at the right in the upper half, where a 0's side runs and a 6's hook has ended
  bool barBelow;      // a row across most of the width low down, as a 4's bar runs (a 1 has its stem alone there)
  bool strokeAtTop;   // ink unbroken across most of a row near the top, where a 4 has its apex or two stroke ends
};

// The digits (bit d for d) that the ink of a digit's `box` can be, by its
// counters and the reach of its upper part; all of them when the ink is too
// small or not shaped as one digit. Measured on the digits of some seventy
// faces from 9 to 12 points at 200 to 400 dpi: 1, 2, 3, 5 and 7 enclose no
// paper, 6 one counter from below a third of its height, 9 one that ends
// above two thirds, 0 one of nearly all its height or two side by side, 8
// two one above the other (or one, the other drawn open), 4 one within its
// upper three quarters or none; a 9 without a counter is a face written by
// hand, or a scan of less than 24 pixels a digit.
std::uint16_t digitsTheHolesAllow(const std::vector<Hole>& holes, const CharRect& ink, const InkSides& sides) {
  const bool leftHalfOnly = sides.leftHalfOnly, leftSideDown = sides.leftSideDown;
  std::uint16_t allowed = 0;
  if (holes.empty()) {
    allowed = digitBit(1) | digitBit(2) | digitBit(3) | digitBit(4) | digitBit(5) | digitBit(7);
    if (ink.height() < 24) allowed |= digitBit(9);
    // A left side that runs on down below the middle is the stem of a 6 or
    // the side of a 0 whose thin strokes the scan (or straightening) broke
    // open: a 1, 2, 3, 5 and 7 are open there. A 0's right side runs down
    // the upper half too, where a 6's hook has ended.
    if (leftSideDown) allowed |= (sides.rightSideHigh ? digitBit(0) : 0) | digitBit(6);
    // Only the upright of a 5 there, or the stem of a 6 whose counter the
    // scan broke open (its left side runs on down, a 5's bowl is open there).
    if (leftHalfOnly) allowed = leftSideDown ? digitBit(5) | digitBit(6) : digitBit(5);
    // An open 4 still has its bar, right across it below the middle; a 1
    // with a long flag (M+ faces) has only its stem there.
    if (!sides.barBelow) allowed &= static_cast<std::uint16_t>(~digitBit(4));
  } else if (holes.size() == 1) {
    const Hole& h = holes.front();
    if (h.top <= 0.25 && h.bottom >= 0.75) allowed |= digitBit(0);
    // A counter that ends high up is an 8's only where its lower counter is
    // broken open: its bowl reaches the left third low down, where a 4 has
    // only its stem below its bar.
    const bool high = h.bottom <= 0.68;
    const std::uint16_t eight = !high || !sides.stemBelow ? digitBit(8) : 0;
    if (h.top >= 0.3) allowed |= digitBit(6) | eight;
    if (high) allowed |= digitBit(9) | digitBit(4) | eight;
    if (h.top >= 0.08 && h.bottom <= 0.76) allowed |= digitBit(4);
    if (allowed == 0) allowed = digitBit(0) | digitBit(4) | digitBit(6) | digitBit(8) | digitBit(9);
    if (leftHalfOnly) allowed &= digitBit(6);
  } else if (holes.size() == 2) {
    allowed = holes[0].bottom <= holes[1].top + 0.05 ? digitBit(8) : digitBit(0);
  }
  // The top of a 3, 5 or 7, or of a counter's arc, runs across the digit;
  // a 4's never does, open or closed (the English model reads a spaced-out
  // 3 as 4 at times). In the 147 faces probed, at 200 to 400 dpi, no 4
  // ran unbroken across more than half its width in its top fifth and nine
  // in ten 3s ran across 0.6 or more. Where the counters leave only a 4,
  // they decide.
  if (sides.strokeAtTop && allowed != digitBit(4)) allowed &= static_cast<std::uint16_t>(~digitBit(4));
  return allowed == 0 ? kAnyDigit : allowed;
}

// The bounds of a digit's ink without the dust about it: on a worn or dusty
// page a speck inside the box stretched the bounds that the ink's rules and
// the page's samples measure by (an open 5 ruled out for a speck below it).
CharRect digitInkBounds(const EngineImage& image, const CharRect& box) {
  const CharRect all = inkBounds(image, box);
  if (all.empty()) return all;
  const std::vector<CharRect> specks = dust_specks(image, all, std::max(2, all.height() / 8), 1);
  if (specks.empty()) return all;
  // Dust alone in the box: its bounds are all there is.
  const CharRect digit = inkBounds(image, all, specks);
  return digit.empty() ? all : digit;
}

// The digits the ink of `box` can be: a digit is ruled out only when the
// holes along rows and the holes with every narrow gap closed both rule it
// out.
std::uint16_t digitsTheInkAllows(const EngineImage& image, const CharRect& box) {
  const CharRect ink = digitInkBounds(image, box);
  if (ink.empty() || ink.height() < 16 || ink.width() > ink.height()) return kAnyDigit;
  // The upright of a 5 (or the stem of a 6) runs on through those rows,
  // unbroken down to its waist: a flat-topped 3 of a Mincho face, its bar
  // curled down at the left, has rows of paper there and is no 5, though
  // straightened its curl can reach a row or two further down. A 5 is about
  // half as wide as high; a 1's stem stands left of the middle of its foot's
  // serif as well.
  const InkSides sides{
      20 * ink.width() >= 9 * ink.height() && upperReach(image, ink) < 0.5 &&
          rowsWithInk(image, ink, 0.0, 0.5, 0.2, 0.32) >= 0.75 && rowsWithInk(image, ink, 0.0, 0.5, 0.2, 0.4) >= 0.9,
      leftSide(image, ink, 0.5, 0.7) >= 0.9,
      rowsWithInk(image, ink, 0.0, 0.35, 0.75, 0.87) <= 0.2,
      rowsWithInk(image, ink, 0.75, 1.0, 0.25, 0.45) >= 0.5,
      rowReach(image, ink, 0.45, 0.85).span >= 0.6,
      rowReach(image, ink, 0.0, 0.2).run >= 0.6,
  };
  // The ball at the top of an old-style 3 (Oradano Mincho) meets its arc
  // and closes a pocket there, high up and narrower than any counter, and
  // below it the 3 is open at the left where an 8's lower bowl runs: no
  // counter, so the ink is no 8 or 9 for it.
  const bool openLowLeft = leftSide(image, ink, 0.5, 0.7) < 0.5;
  const auto ballPocket = [&](const std::vector<Hole>& holes) {
    return openLowLeft && holes.size() == 1 && holes[0].bottom <= 0.5 && holes[0].right - holes[0].left < 0.38;
  };
  std::vector<Hole> alongRows = holesOf(image, ink, Gaps::AlongRows);
  std::vector<Hole> closed = countersOnlyClosingFinds(holesOf(image, ink, Gaps::Closed), alongRows);
  if (ballPocket(alongRows)) alongRows.clear();
  if (ballPocket(closed)) closed.clear();
  // Strokes bridged where they pass a pixel of paper between them close a
  // thin 8 straightened in steps, but also a brush face's pocket beside its
  // ball or its stem: only the two counters of an 8, one above the other,
  // count.
  const std::vector<Hole> bridged = countersOnlyClosingFinds(holesOf(image, ink, Gaps::Bridged), alongRows);
  const std::uint16_t eightBridged = bridged.size() == 2 ? digitsTheHolesAllow(bridged, ink, sides) & digitBit(8) : 0;
  return digitsTheHolesAllow(alongRows, ink, sides) | digitsTheHolesAllow(closed, ink, sides) | eightBridged;
}

// The one digit of `allowed`, or 0 when it holds several.
std::uint16_t soleDigit(std::uint16_t allowed) {
  for (int d = 0; d < 10; ++d)
    if (allowed == digitBit(d)) return static_cast<std::uint16_t>(kZeroCode + d);
  return 0;
}

// A digit whose ink cannot be it takes the first of its alternatives the
// ink allows, or the one digit the ink allows; else it stands (the engine
// reads it again alone). True when it changed.
bool takeDigitTheInkAllows(RecognizedChar& c, const EngineImage& image) {
  const int d = digitOf(c.result.best());
  if (d < 0) return false;
  const std::uint16_t allowed = digitsTheInkAllows(image, c.rect);
  if ((allowed & digitBit(d)) != 0) return false;

  for (int a = 1; a < c.result.count; ++a)
    if (const int alt = digitOf(c.result.candidates[a]); alt >= 0 && (allowed & digitBit(alt)) != 0) {
      putFirst(c.result, c.result.candidates[a]);
      return true;
    }
  if (const std::uint16_t sole = soleDigit(allowed); sole != 0) {
    putFirst(c.result, sole);
    return true;
  }
  // The counters' own guess (one high up a 9, one low down a 6).
  if (const int guess = digitOf(digitByHoles(image, c.rect)); guess >= 0 && (allowed & digitBit(guess)) != 0) {
    putFirst(c.result, static_cast<std::uint16_t>(kZeroCode + guess));
    return true;
  }
  // An 8 without a counter is the 3 it is drawn from: the model gives the
  // 3 of an old-style face, its ends curled into balls beside its strokes,
  // as 8 in a line and as 9 alone, and reading it again tells nothing.
  constexpr std::uint16_t kCounterless = digitBit(1) | digitBit(2) | digitBit(3) | digitBit(4) | digitBit(5) | digitBit(7);
  if (d == 8 && (allowed & digitBit(3)) != 0 && (allowed & ~kCounterless) == 0) {
    putFirst(c.result, kZeroCode + 3);
    return true;
  }
  return false;
}

// Latin letters the model gives for a digit of a face it knows less well
// (8 as Ｓ or Ｂ, 0 as Ｏ or Ｄ, 6 as ｂ or Ｇ).
bool isDigitLikeLetter(std::uint16_t code) {
  switch (code) {
    case 0x8272: case 0x8261: case 0x826E: case 0x8263: case 0x8282: case 0x828F: case 0x8293: case 0x8266:
      return true;
    default:
      return false;
  }
}

// A symbol read as a digit or a Latin letter (a worn comma as Ｌ) between
// two digits whose ink is a speck at their foot (less than half their
// height, its top below their middle) is the separator of their number: the
// separator among its alternatives, else a comma when it reaches below their
// foot, else a period. Its ink is measured without the dust about it, where
// the page is given: a speck over a worn comma stretched its box up to the
// digits' top (7883,120 read 788371206).
void separators_read_as_digits(std::vector<RecognizedChar>& line, const EngineImage* image) {
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  for (std::size_t k = 1; k + 1 < line.size(); ++k) {
    const bool letter = (kindOfCode(code(k)) & kKindLatin) != 0;
    if ((!isDigit(code(k)) && !letter) || !isDigit(code(k - 1)) || !isDigit(code(k + 1))) continue;
    const CharRect &before = line[k - 1].rect, &after = line[k + 1].rect;
    const CharRect speck = image != nullptr ? digitInkBounds(*image, line[k].rect) : line[k].rect;
    if (before.empty() || speck.empty() || after.empty()) continue;
    const int height = std::min(before.height(), after.height());
    const int middle = (before.top + before.bottom + after.top + after.bottom) / 4;
    if (2 * speck.height() >= height || speck.top <= middle) continue;
    const CellResult& r = line[k].result;
    std::uint16_t separator = 0;
    for (int a = 1; a < r.count && separator == 0; ++a)
      if (isCommaLike(r.candidates[a]) || isPeriodLike(r.candidates[a])) separator = r.candidates[a];
    if (separator == 0) {
      const int foot = std::max(before.bottom, after.bottom);
      separator = reaches_below_foot(speck, height, foot) ? kFullComma : kFullPeriod;
    }
    putFirst(line[k].result, separator);
  }
}

// Whether the number of `line` from `from` to `to` (exclusive) is one whose
// digits are told by their ink: two symbols or more, a digit alone on its
// line (a quantity in its table cell), or a digit of a date or an amount
// (5月, 3円).
bool numberToTell(const std::vector<RecognizedChar>& line, std::size_t from, std::size_t to) {
  if (to - from >= 2 || line.size() == 1) return true;
  return (from > 0 && isNumberUnit(line[from - 1].result.best())) ||
         (to < line.size() && isNumberUnit(line[to].result.best()));
}

// The digit a letter, sign, kana or kanji read where a date's figure stands
// looks like (Ｓ ＄ ら 5, Ｏ Ｄ 0, ］ ｝ ｌ Ｉ ｜ 1, Ｚ 2, Ｂ 8, Ｇ ｂ 6, 人 4), or 0.
std::uint16_t digitLookingLike(std::uint16_t code) {
  switch (code) {
    case 0x8272: case 0x8190: case 'S': case '$': return 0x8254;
    case 0x826E: case 0x828F: case 0x8263: case 'O': case 'o': case 'D': return kZeroCode;
    case 0x816E: case 0x8170: case 0x828C: case 0x8268: case 0x8162: case ']': case '}': case 'l': case 'I': case '|':
      return 0x8250;
    case 0x8279: case 'Z': return 0x8251;
    case 0x8261: case 'B': return kEightCode;
    case 0x8266: case 0x8282: case 'G': case 'b': return kSixCode;
    case kFiveLikeKana: return kFiveCode;
    case kFourLikeKanji: return kFourCode;
    default: return 0;
  }
}

bool isEraEnd(std::uint16_t code) { return code == 0x9861 || code == 0x90AC; }                      // 和 成

// A figure of a date is a digit: a letter or sign read before 年, 月 or 日,
// or before the digits (or other such letters) that run on to it, after a
// digit, an era or another unit of the date (令和Ｓ年, ２０２７年］月,
// ２０２７年］１月, ２０２７年］］月), is the digit it looks like, or the digit
// its counters show.
void figures_of_dates(std::vector<RecognizedChar>& line, const EngineImage* image) {
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  // Between a date's units no bracket opens either: an opening bracket or
  // brace there is a 1 too (a Mincho 1 as ［, a Gothic one as ｛), though
  // before an amount it may open one.
  const auto figureLook = [](std::uint16_t c) -> std::uint16_t {
    const bool opening = c == 0x816D || c == 0x816F || c == '[' || c == '{';  // ［ ｛
    return opening ? std::uint16_t{0x8250} : digitLookingLike(c);
  };
  for (std::size_t k = 1; k + 1 < line.size(); ++k) {
    const std::uint16_t look = figureLook(code(k));
    std::size_t unit = k + 1;
    while (unit < line.size() && unit - k <= 3 && (isDigit(code(unit)) || figureLook(code(unit)) != 0)) ++unit;
    if (look == 0 || unit >= line.size() || !isDateUnit(code(unit))) continue;
    const std::uint16_t before = code(k - 1);
    if (!isDigit(before) && !isEraEnd(before) && !isDateUnit(before)) continue;
    const std::uint16_t byHoles = image != nullptr ? digitByHoles(*image, line[k].rect) : 0;
    putFirst(line[k].result, byHoles != 0 ? byHoles : look);
  }
}

}  // namespace

void mendNumbers(std::vector<RecognizedChar>& line, LineDirection direction, const EngineImage* image) {
  const std::size_t n = line.size();
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  if (direction == LineDirection::Horizontal) separators_read_as_digits(line, image);
  figures_of_dates(line, direction == LineDirection::Horizontal ? image : nullptr);
  // A flat-topped 3 read as う beside a digit (or beside another such う
  // that is): the digit among its alternatives, else 3.
  for (std::size_t pass = 0; pass < 2; ++pass)
    for (std::size_t k = 0; k < n; ++k) {
      if (!isHookKana(code(k))) continue;
      const bool besideDigit = (k > 0 && isDigit(code(k - 1))) || (k + 1 < n && isDigit(code(k + 1))) ||
                               (k + 2 < n && isCommaLike(code(k + 1)) && isDigit(code(k + 2)));
      // Beside other kana or kanji it is the kana.
      auto wordy = [&](std::size_t j) {
        return !isHookKana(code(j)) &&
               (kindOfCode(code(j)) & (kKindHiragana | kKindKatakana | kKindKanji)) != 0;
      };
      if (!besideDigit || (k > 0 && wordy(k - 1)) || (k + 1 < n && wordy(k + 1))) continue;
      // A hook with a closed counter is no 3 (a 9 of some Mincho faces).
      if (image != nullptr && direction == LineDirection::Horizontal)
        if (const std::uint16_t d = digitByHoles(*image, line[k].rect); d != 0) {
          putFirst(line[k].result, d);
          continue;
        }
      const CellResult& r = line[k].result;
      std::uint16_t digit = 0x8252;  // ３
      for (int a = 1; a < r.count; ++a)
        if (isDigit(r.candidates[a])) {
          digit = r.candidates[a];
          break;
        }
      putFirst(line[k].result, digit);
    }
  // A letter inside a number (between digits, two such letters side by
  // side among them too: 602 read ＧＯ２, or leading a digit group before a
  // separator) is a digit when its ink's holes say which: an Ｓ has none, an
  // 8 two.
  const auto digitPastLetters = [&](std::size_t k, bool after) {
    for (std::size_t j = k, letters = 0;; ++letters) {
      if (after ? j + 1 >= n : j == 0) return false;
      j = after ? j + 1 : j - 1;
      if (isDigit(code(j))) return true;
      if (letters == 1 || !isDigitLikeLetter(code(j))) return false;
    }
  };
  if (image != nullptr && direction == LineDirection::Horizontal)
    for (std::size_t k = 0; k < n; ++k) {
      if (!isDigitLikeLetter(code(k))) continue;
      const bool between = digitPastLetters(k, false) && digitPastLetters(k, true);
      std::size_t j = k + 1;
      while (j < n && j < k + 3 && isDigit(code(j))) ++j;
      const bool leading = (k == 0 || !isDigitLikeLetter(code(k - 1))) && j > k + 1 && j + 1 < n &&
                           (isCommaLike(code(j)) || isPeriodLike(code(j))) && isDigit(code(j + 1));
      if (!between && !leading) continue;
      if (const std::uint16_t d = digitByHoles(*image, line[k].rect); d != 0) putFirst(line[k].result, d);
    }
  std::size_t i = 0;
  while (i < n) {
    if (!isDigit(code(i))) {
      ++i;
      continue;
    }
    // The number: digits, and single separators with a digit on either side.
    std::vector<int> groups{0};
    std::vector<std::size_t> separators;
    std::size_t end = i;
    while (end < n) {
      if (isDigit(code(end))) {
        ++groups.back();
      } else if ((isCommaLike(code(end)) || isPeriodLike(code(end))) && end + 1 < n && isDigit(code(end + 1))) {
        separators.push_back(end);
        groups.push_back(0);
      } else {
        break;
      }
      ++end;
    }
    // Each digit of a number is told by its ink where the ink cannot be
    // the digit read (a counter where a 5 has none, none where an 8 has
    // two); then the 5 without the upright of its upper left is a
    // flat-topped 3.
    if (image != nullptr && direction == LineDirection::Horizontal && numberToTell(line, i, end))
      for (std::size_t k = i; k < end; ++k) {
        if (takeDigitTheInkAllows(line[k], *image)) continue;
        if (const std::uint16_t d = digitByShape(*image, line[k].rect, code(k)); d != 0) putFirst(line[k].result, d);
      }
    const bool yenBefore = i > 0 && isYenLike(code(i - 1));
    if (yenBefore) putFirst(line[i - 1].result, kFullYen);
    const bool thousands = !separators.empty() && groups.front() <= 3 &&
                           std::all_of(groups.begin() + 1, groups.end(), [](int g) { return g == 3; });
    if (thousands) {
      const bool anyComma =
          std::any_of(separators.begin(), separators.end(), [&](std::size_t s) { return isCommaLike(code(s)); });
      const bool commas =
          anyComma || separators.size() >= 2 || yenBefore ||
          (direction == LineDirection::Horizontal && reachesBelowDigits(line, i, end, separators.front()));
      if (commas)
        for (const std::size_t s : separators) putFirst(line[s].result, kFullComma);
    }
    if (end < n && isFlatStroke(code(end)) && end + 1 == n) putFirst(line[end].result, kFullDash);
    i = end;
  }
}

std::vector<std::pair<std::size_t, std::uint16_t>> digits_the_ink_denies(const std::vector<RecognizedChar>& line,
                                                                          const EngineImage& image) {
  std::vector<std::pair<std::size_t, std::uint16_t>> out;
  const std::size_t n = line.size();
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  for (std::size_t i = 0; i < n;) {
    if (!isDigit(code(i))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && (isDigit(code(end)) || ((isCommaLike(code(end)) || isPeriodLike(code(end))) && end + 1 < n &&
                                              isDigit(code(end + 1)))))
      ++end;
    if (numberToTell(line, i, end))
      for (std::size_t k = i; k < end; ++k)
        if (const int d = digitOf(code(k)); d >= 0)
          if (const std::uint16_t allowed = digitsTheInkAllows(image, line[k].rect); (allowed & digitBit(d)) == 0)
            out.emplace_back(k, allowed);
    i = end;
  }
  return out;
}

bool is_digit_like_kana(std::uint16_t code) { return code == kFiveLikeKana; }

std::uint16_t digit_looking_like(std::uint16_t code) { return digitLookingLike(code); }

bool is_date_unit(std::uint16_t code) { return isDateUnit(code); }

std::uint16_t sole_digit_the_ink_allows(const EngineImage& image, const CharRect& box) {
  return soleDigit(digitsTheInkAllows(image, box));
}

std::uint16_t digit_of_unread_piece(const EngineImage& image, const CharRect& piece, bool dated) {
  const std::uint16_t shown = sole_digit_the_ink_allows(image, piece);
  return dated || shown == kZeroCode ? shown : 0;
}

bool is_stem_of_a_one(const EngineImage& image, const CharRect& piece, int digit_height) {
  const CharRect ink = digitInkBounds(image, piece);
  if (ink.empty() || digit_height <= 0 || 10 * ink.height() < 9 * digit_height || 10 * ink.width() > 6 * ink.height())
    return false;
  // The flag falls away from the stem's top, where a 7's bar runs across.
  const auto inkedAcross = [&](int y) {
    int inked = 0;
    for (int x = ink.left; x <= ink.right; ++x) inked += inkAt(image, x, y) ? 1 : 0;
    return inked;
  };
  // Below the flag, every row holds one narrow run of ink on one column:
  // a 4's bar, a 7's slant, a foot's serif or a 2's base all leave it.
  const int most = std::max(2, ink.height() / 8), drift = ink.height() / 16 + 1;
  if (inkedAcross(ink.top) > std::max(most, ink.width() / 2)) return false;
  int firstCentre = -1;
  for (int y = ink.top + ink.height() * 9 / 20; y <= ink.bottom; ++y) {
    int runs = 0, left = -1, right = -1;
    for (int x = ink.left; x <= ink.right; ++x) {
      if (!inkAt(image, x, y)) continue;
      if (x == ink.left || !inkAt(image, x - 1, y)) ++runs;
      if (left < 0) left = x;
      right = x;
    }
    if (runs != 1 || right - left + 1 > most) return false;
    const int centre = left + right;
    if (firstCentre < 0) firstCentre = centre;
    if (std::abs(centre - firstCentre) > 2 * drift) return false;
  }
  return ink_allows_digit(image, ink, static_cast<std::uint16_t>(kZeroCode + 1));
}

namespace {

// A symbol's ink sampled on a grid over its ink's bounds: the share of ink
// in each cell.
constexpr int kGridColumns = 8, kGridRows = 12;
struct InkGrid {
  CharRect ink;
  std::array<float, kGridColumns * kGridRows> cells{};
};

InkGrid gridOf(const EngineImage& image, const CharRect& box) {
  InkGrid grid{digitInkBounds(image, box), {}};
  const CharRect& ink = grid.ink;
  if (ink.empty()) return grid;
  const int w = ink.width(), h = ink.height();
  for (int gy = 0; gy < kGridRows; ++gy)
    for (int gx = 0; gx < kGridColumns; ++gx) {
      const int x0 = ink.left + gx * w / kGridColumns, x1 = std::max(x0 + 1, ink.left + (gx + 1) * w / kGridColumns);
      const int y0 = ink.top + gy * h / kGridRows, y1 = std::max(y0 + 1, ink.top + (gy + 1) * h / kGridRows);
      int inked = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) inked += inkAt(image, x, y) ? 1 : 0;
      grid.cells[static_cast<std::size_t>(gy * kGridColumns + gx)] =
          static_cast<float>(inked) / static_cast<float>((x1 - x0) * (y1 - y0));
    }
  return grid;
}

double gridDistance(const InkGrid& a, const InkGrid& b) {
  double sum = 0;
  for (std::size_t k = 0; k < a.cells.size(); ++k) sum += std::abs(a.cells[k] - b.cells[k]);
  return sum / static_cast<double>(a.cells.size());
}

// Whether two inks are of one size and shape of box, as the same digit of
// one face on one page is.
bool alikeInSize(const CharRect& a, const CharRect& b) {
  return 5 * a.height() >= 4 * b.height() && 5 * b.height() >= 4 * a.height() && 3 * a.width() >= 2 * b.width() &&
         3 * b.width() >= 2 * a.width();
}

// A sure digit of the page and its ink's grid.
struct DigitSample {
  int digit;
  InkGrid grid;
};

std::vector<DigitSample> samplesOf(const EngineImage& image, std::span<const RecognizedChar> sure_digits) {
  std::vector<DigitSample> out;
  for (const RecognizedChar& c : sure_digits)
    if (const int d = digitOf(c.result.best()); d >= 0 && !c.rect.empty())
      if (InkGrid grid = gridOf(image, c.rect); !grid.ink.empty()) out.push_back({d, std::move(grid)});
  return out;
}

// For each digit, how near the nearest of its samples of the same size
// comes to `target` (1: none), and that sample's ink; `besides` is left out.
struct NearestSample {
  double distance = 1.0;
  CharRect ink{};
};
std::array<NearestSample, 10> nearestByDigit(const InkGrid& target, const std::vector<DigitSample>& samples,
                                             const CharRect& besides = {}) {
  std::array<NearestSample, 10> nearest{};
  for (const DigitSample& s : samples) {
    if (s.grid.ink == target.ink || s.grid.ink == besides || !alikeInSize(s.grid.ink, target.ink)) continue;
    auto& n = nearest[static_cast<std::size_t>(s.digit)];
    if (const double d = gridDistance(target, s.grid); d < n.distance) n = {d, s.grid.ink};
  }
  return nearest;
}

// The page's sure digits that serve as samples: a sure digit whose ink
// comes nearly to three or more samples of another digit, and to fewer of
// its own, is left out (with fewer, the page does not tell which reading of
// two alike inks is the wrong one). A face's slashed 0 read surely as 8 in
// one place and as 6 in the next (2,800 as 2,886 on a dusty page) otherwise
// took the 0s beside it to those digits, and held them there.
std::vector<DigitSample> trustedSamples(const EngineImage& image, std::span<const RecognizedChar> sure_digits) {
  const std::vector<DigitSample> samples = samplesOf(image, sure_digits);
  std::vector<DigitSample> trusted;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::array<int, 10> near{};
    for (std::size_t j = 0; j < samples.size(); ++j)
      if (j != i && alikeInSize(samples[i].grid.ink, samples[j].grid.ink) &&
          gridDistance(samples[i].grid, samples[j].grid) <= kLikeDigitDistance)
        ++near[static_cast<std::size_t>(samples[j].digit)];
    const int own = near[static_cast<std::size_t>(samples[i].digit)];
    if (std::none_of(near.begin(), near.end(), [&](int n) { return n >= kLeastDoubtingSamples && n > own; }))
      trusted.push_back(samples[i]);
  }
  return trusted;
}

// The digit other than `own` whose samples come nearly to `target` and
// clearly nearer than those of any other digit, `own` among them, with the
// ink of its sample that came nearest; code 0: none.
struct LikestDigit {
  std::uint16_t code = 0;
  CharRect sample{};
};
LikestDigit likestDigit(const EngineImage& image, const CharRect& box, const InkGrid& target,
                        const std::vector<DigitSample>& samples, int own) {
  if (target.ink.empty() || target.ink.height() < 12) return {};
  const std::array<NearestSample, 10> nearest = nearestByDigit(target, samples);
  std::array<int, 10> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::sort(order.begin(), order.end(), [&](int a, int b) { return nearest[a].distance < nearest[b].distance; });
  const double best = nearest[order[0]].distance, second = nearest[order[1]].distance;
  if (order[0] == own || best > kLikeDigitDistance || second - best < kLikeDigitMargin) return {};
  const auto code = static_cast<std::uint16_t>(kZeroCode + order[0]);
  if (!ink_allows_digit(image, box, code)) return {};
  return {code, nearest[order[0]].ink};
}

}  // namespace

std::uint16_t digit_like_the_pages_digits(const EngineImage& image, const CharRect& box,
                                          std::span<const RecognizedChar> sure_digits) {
  return likestDigit(image, box, gridOf(image, box), trustedSamples(image, sure_digits), -1).code;
}

namespace {

// A digit whose ink is like another digit's sample.
struct DigitLikeAnother {
  std::size_t line;
  RecognizedChar* symbol;
  int own;
  InkGrid grid;
  LikestDigit likest;
};

// Whether `a` and `b` are two inks of one digit read as two, each the
// sample that takes the other to its reading (the same slashed 0 read as 0
// and as 8 in one date): by that alone each would take the other's.
bool eachTheOthersSample(const DigitLikeAnother& a, const DigitLikeAnother& b) {
  return a.likest.sample == b.grid.ink && b.likest.sample == a.grid.ink && digitOf(b.likest.code) == a.own;
}

// Whether `like`, whose likest sample is `other`'s ink read as another
// digit and which is `other`'s likest sample in turn, takes that digit: the
// page's other samples of the two digits decide, those of the one clearly
// nearer than the other's.
bool pairTakesTheOthersDigit(const DigitLikeAnother& like, const DigitLikeAnother& other,
                             const std::vector<DigitSample>& samples) {
  const std::array<NearestSample, 10> nearest = nearestByDigit(like.grid, samples, other.grid.ink);
  return nearest[static_cast<std::size_t>(digitOf(like.likest.code))].distance + kLikeDigitMargin <=
         nearest[static_cast<std::size_t>(like.own)].distance;
}

// The digits of the lines of `lines` that `which` names take the digit of
// `samples` their ink is nearly and clearly nearer to than to their own's.
// The lines changed, in order.
template <class Which>
std::vector<std::size_t> digitsLikeOtherSamples(std::span<std::vector<RecognizedChar>> lines, const EngineImage& image,
                                                const std::vector<DigitSample>& samples, Which which) {
  std::vector<DigitLikeAnother> likes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!which(lines[i])) continue;
    const std::size_t slipped = firstSlippedBox(lines[i], image);
    for (std::size_t k = 0; k < slipped; ++k) {
      RecognizedChar& c = lines[i][k];
      const int own = digitOf(c.result.best());
      if (own < 0 || c.rect.empty()) continue;
      InkGrid grid = gridOf(image, c.rect);
      if (const LikestDigit likest = likestDigit(image, c.rect, grid, samples, own); likest.code != 0)
        likes.push_back({i, &c, own, std::move(grid), likest});
    }
  }
  std::vector<std::size_t> changed;
  for (const DigitLikeAnother& like : likes) {
    const auto other = std::find_if(likes.begin(), likes.end(),
                                    [&](const DigitLikeAnother& o) { return eachTheOthersSample(like, o); });
    if (other != likes.end() && !pairTakesTheOthersDigit(like, *other, samples)) continue;
    putFirst(like.symbol->result, like.likest.code);
    if (changed.empty() || changed.back() != like.line) changed.push_back(like.line);
  }
  return changed;
}

}  // namespace

std::vector<std::size_t> digits_unlike_the_pages_own(std::span<std::vector<RecognizedChar>> lines,
                                                     const EngineImage& image) {
  std::vector<ReadLine> read;
  for (const auto& line : lines) read.push_back(ReadLine{CharRect{}, &line});
  const std::vector<DigitSample> samples = trustedSamples(image, digits_of_numbers(read, image));
  return digitsLikeOtherSamples(lines, image, samples, reads_as_number);
}

std::vector<std::size_t> digits_in_words_unlike_the_pages_own(std::span<std::vector<RecognizedChar>> lines,
                                                              const EngineImage& image) {
  std::vector<RecognizedChar> sure;
  for (const auto& line : lines)
    copySureDigits(line, image, sure);
  const std::vector<DigitSample> samples = trustedSamples(image, sure);
  return digitsLikeOtherSamples(lines, image, samples,
                                [](const std::vector<RecognizedChar>& line) { return !reads_as_number(line); });
}

std::vector<RecognizedChar> page_digit_samples(std::span<std::vector<RecognizedChar>> lines, const EngineImage& image,
                                               std::vector<std::size_t>& mended) {
  mended = digits_unlike_the_pages_own(lines, image);
  std::vector<ReadLine> read;
  for (const auto& line : lines) read.push_back(ReadLine{CharRect{}, &line});
  return digits_of_numbers(read, image);
}

bool keep_digits_the_ink_allows(std::vector<RecognizedChar>& other, const std::vector<RecognizedChar>& line,
                                const EngineImage& image) {
  bool changed = false;
  for (RecognizedChar& c : other) {
    const int d = digitOf(c.result.best());
    if (d < 0 || c.rect.empty() || (digitsTheInkAllows(image, c.rect) & digitBit(d)) != 0) continue;
    const RecognizedChar* mine = symbol_on_same_ink(line, c.rect);
    if (mine == nullptr) continue;
    const std::uint16_t digit = mine->result.best();
    if (digitOf(digit) >= 0 && ink_allows_digit(image, c.rect, digit)) {
      putFirst(c.result, digit);
      changed = true;
    }
  }
  return changed;
}

const RecognizedChar* symbol_on_same_ink(const std::vector<RecognizedChar>& line, const CharRect& box) {
  for (const RecognizedChar& c : line) {
    const int shared = std::min(c.rect.right, box.right) - std::max(c.rect.left, box.left) + 1;
    if (!c.rect.empty() && 4 * shared >= 3 * std::max(c.rect.width(), box.width())) return &c;
  }
  return nullptr;
}

bool slashed_zeros_read_as_letters(std::vector<RecognizedChar>& other, const EngineImage& image) {
  bool changed = false;
  for (std::size_t k = 1; k < other.size(); ++k) {
    RecognizedChar& c = other[k];
    const std::uint16_t read = toHalfWidth(c.result.best(), {});
    const bool zeroLike = read == 'Q' || read == 'O' || read == 'D';
    if (!zeroLike || !isDigit(other[k - 1].result.best()) || c.rect.empty()) continue;
    const CharRect ink = inkBounds(image, c.rect);
    if (ink.empty() || ink.height() < 12 || ink.width() > ink.height()) continue;
    const std::vector<Hole> holes = holesOf(image, ink);
    // The halves beside a slash, each of most of the height, level in part
    // where the slash slants; a Q's tail closes no more than a pocket low down.
    const auto tall = [](const Hole& h) { return h.bottom - h.top >= 0.4; };
    if (!sideBySide(holes) || !tall(holes[0]) || !tall(holes[1])) continue;
    putFirst(c.result, kZeroCode);
    changed = true;
  }
  return changed;
}

bool ink_allows_digit(const EngineImage& image, const CharRect& box, std::uint16_t digit) {
  const int d = digitOf(digit);
  return d >= 0 && (digitsTheInkAllows(image, box) & digitBit(d)) != 0;
}

bool digit_may_stand_for(std::uint16_t read, std::uint16_t digit, const EngineImage& image, const CharRect& box) {
  const std::uint16_t look = digitLookingLike(read);
  return look == 0 || digit == look || digit == digitByHoles(image, box);
}

bool flat_stroke_on_digit_ink(const EngineImage& image, const RecognizedChar& c,
                              std::span<const RecognizedChar> page_digits) {
  if (!isFlatStroke(c.result.best()) || page_digits.empty()) return false;
  // Ink against ink: the boxes a page's cells keep are as tall as their
  // line, which a comma's tail makes taller than its digits.
  std::vector<int> heights;
  for (const RecognizedChar& d : page_digits)
    if (const CharRect ink = inkBounds(image, d.rect); !ink.empty()) heights.push_back(ink.height());
  if (heights.empty()) return false;
  const int height = middleOf(heights);
  const CharRect ink = inkBounds(image, c.rect);
  return !ink.empty() && 5 * ink.height() >= 4 * height;
}

bool lone_symbol_as_digit(std::vector<RecognizedChar>& line, const EngineImage& image) {
  RecognizedChar* lone = nullptr;
  for (RecognizedChar& c : line) {
    if (c.result.best() == kFullWidthBlank) continue;
    if (lone != nullptr) return false;
    lone = &c;
  }
  if (lone == nullptr || !uprightDigitBox(image, lone->rect)) return false;
  const CharRect& box = lone->rect;
  const std::uint16_t read = lone->result.best();
  constexpr std::uint16_t kSmallTsu = 0x82C1;  // っ
  const bool hook = isHookKana(read) || read == kSmallTsu;
  const std::uint16_t look = digitLookingLike(read);
  if (!hook && look == 0) return false;
  std::uint16_t digit = digitByHoles(image, box);
  if (digit == 0 && hook) digit = digitByShape(image, box, kFiveCode) != 0 ? kThreeCode : kFiveCode;
  if (digit == 0) digit = look;
  if (!ink_allows_digit(image, box, digit)) return false;
  putFirst(lone->result, digit);
  return true;
}

std::vector<std::size_t> leading_digits_read_as_other(const std::vector<RecognizedChar>& line) {
  std::vector<std::size_t> out;
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  // The first three digits of the number that starts at `from` (digits,
  // with a separator only between two digits or before the first).
  auto digitsFrom = [&](std::size_t from) {
    std::vector<std::size_t> digits;
    for (std::size_t j = from; j < line.size() && digits.size() < 3; ++j) {
      if (isDigit(code(j))) digits.push_back(j);
      else if (!(isCommaLike(code(j)) || isPeriodLike(code(j))) || j + 1 >= line.size() || !isDigit(code(j + 1)))
        break;
    }
    return digits;
  };
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const std::uint16_t c = code(k);
    // A separator or stop leads no number; one as high as the digits after
    // it (a 7 read as 。) is a misread digit, and the height below tells.
    if (isDigit(c) || isYenLike(c) || isFlatStroke(c) ||
        ((kindOfCode(c) & (kKindHiragana | kKindKanji)) != 0 && c != kFiveLikeKana && !isCommaLike(c) &&
         !isPeriodLike(c)))
      continue;
    if (k > 0 && isDigit(code(k - 1))) continue;
    const std::vector<std::size_t> digits = digitsFrom(k + 1);
    const bool stop = isCommaLike(c) || isPeriodLike(c);
    if (digits.size() < (stop ? 1u : 3u)) continue;
    const CharRect& box = line[k].rect;
    int height = 0, width = 0;
    for (const std::size_t j : digits) {
      height = std::max(height, line[j].rect.height());
      width = std::max(width, line[j].rect.width());
    }
    if (box.empty() || 5 * box.height() < 4 * height || 4 * box.height() > 5 * height || 10 * box.width() > 11 * width)
      continue;
    out.push_back(k);
  }
  return out;
}

std::vector<std::size_t> digits_read_as_other_inside_numbers(const std::vector<RecognizedChar>& line) {
  std::vector<std::size_t> out;
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  for (std::size_t k = 1; k + 1 < line.size(); ++k) {
    const std::uint16_t c = code(k);
    // A separator stands too where its box is a digit's (a brush 7 read as
    // ，): the height below leaves out the speck of a true one.
    if (c == 0 || isDigit(c) || isDateUnit(c) || !isDigit(code(k - 1))) continue;
    // The last figure of a date's number stands before its unit (２０２０年).
    const bool beforeUnit = isDateUnit(code(k + 1));
    if (!isDigit(code(k + 1)) && !beforeUnit) continue;
    const CharRect &box = line[k].rect, &before = line[k - 1].rect, &after = line[k + 1].rect;
    const int height = beforeUnit ? before.height() : std::max(before.height(), after.height());
    const int width = beforeUnit ? before.width() : std::max(before.width(), after.width());
    // A kanji between digits (年, 月) is wider than they are; a Gothic 4
    // is a little wider than the 5 beside it.
    if (box.empty() || 5 * box.height() < 4 * height || 4 * box.height() > 5 * height || 5 * box.width() > 6 * width)
      continue;
    out.push_back(k);
  }
  return out;
}

std::vector<CharRect> digit_tall_pieces(const CharRect& box, int digit_height, const std::vector<CharRect>& ink) {
  std::vector<CharRect> out;
  std::copy_if(ink.begin(), ink.end(), std::back_inserter(out), [&](const CharRect& piece) {
    const int middle = (piece.left + piece.right) / 2;
    return !piece.empty() && middle >= box.left && middle <= box.right && 5 * piece.height() >= 4 * digit_height &&
           3 * piece.width() >= digit_height;
  });
  return out;
}

bool holds_digit_tall_piece(const CharRect& box, int digit_height, const std::vector<CharRect>& ink) {
  return !digit_tall_pieces(box, digit_height, ink).empty();
}

namespace {

// The digits and separators that run on after the symbol at `k`: how many
// of each, and the width of the widest digit's box.
struct AmountAfter {
  int digits = 0, separators = 0, widest = 0;
};
AmountAfter amountAfter(const std::vector<RecognizedChar>& line, std::size_t k) {
  AmountAfter after;
  for (std::size_t j = k + 1; j < line.size(); ++j) {
    const std::uint16_t c = line[j].result.best();
    if (isDigit(c)) {
      after.widest = std::max(after.widest, line[j].rect.width());
      ++after.digits;
    } else if (isCommaLike(c) || isPeriodLike(c)) {
      ++after.separators;
    } else {
      break;
    }
  }
  return after;
}

}  // namespace

std::vector<std::size_t> leading_digits_too_wide(const std::vector<RecognizedChar>& line) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k + 2 < line.size(); ++k) {
    const CharRect& box = line[k].rect;
    if (!isDigit(line[k].result.best()) || (k > 0 && isDigit(line[k - 1].result.best())) || box.empty()) continue;
    const AmountAfter after = amountAfter(line, k);
    // Ume Hy Gothic's ¥1, read as one 6, is a pixel narrower than high.
    if (after.digits >= 2 && 2 * box.width() > 3 * after.widest && 10 * box.width() >= 9 * box.height())
      out.push_back(k);
  }
  return out;
}

std::vector<std::size_t> kanji_leading_amounts(const std::vector<RecognizedChar>& line) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k + 2 < line.size(); ++k) {
    const std::uint16_t code = line[k].result.best();
    const CharRect& box = line[k].rect;
    if (kindOfCode(code) != kKindKanji || isNumberUnit(code) || box.empty() ||
        (k > 0 && isDigit(line[k - 1].result.best())))
      continue;
    const AmountAfter after = amountAfter(line, k);
    if (after.digits >= 3 && after.separators > 0 && 2 * box.width() > 3 * after.widest) out.push_back(k);
  }
  return out;
}

bool is_yen_like(std::uint16_t code) { return isYenLike(code); }

int digit_height_beside(const std::vector<RecognizedChar>& line, std::size_t k) {
  int height = 0;
  for (std::size_t j = 0; j < line.size(); ++j)
    if (j != k && isDigit(line[j].result.best())) height = std::max(height, line[j].rect.height());
  return height > 0 ? height : line[k].rect.height();
}

std::vector<std::size_t> digits_broken_in_two(const std::vector<RecognizedChar>& line) {
  std::vector<std::size_t> out;
  const auto isBoxedDigit = [&](std::size_t k) { return isDigit(line[k].result.best()) && !line[k].rect.empty(); };
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    if (!isBoxedDigit(k) || !isBoxedDigit(k + 1)) continue;
    // How wide the line's other digits are: the middle of those past half
    // the widest (a 1 is narrow in most faces), a box nearly as wide as high
    // (two digits' ink in one) left out; and how far apart the other
    // digits beside each other stand.
    std::vector<int> widths, gaps;
    for (std::size_t j = 0; j < line.size(); ++j) {
      if (j == k || j == k + 1 || !isBoxedDigit(j)) continue;
      const CharRect& box = line[j].rect;
      if (10 * box.width() < 9 * box.height()) widths.push_back(box.width());
      if (j + 1 < line.size() && j + 1 != k && isBoxedDigit(j + 1)) gaps.push_back(line[j + 1].rect.left - box.right - 1);
    }
    if (widths.size() < 2) continue;
    const int widest = *std::max_element(widths.begin(), widths.end());
    std::erase_if(widths, [&](int w) { return 2 * w < widest; });
    const int width = middleOf(widths);
    const CharRect& a = line[k].rect;
    const CharRect& b = line[k + 1].rect;
    const int gap = b.left - a.right - 1;
    const int both = b.right - a.left + 1;
    // The halves stand closer than whole digits do.
    const bool closer = gap <= std::max(1, width / 8) && (gaps.empty() || 2 * gap <= middleOf(gaps));
    if (10 * a.width() < 7 * width && 10 * b.width() < 7 * width && closer && 10 * both >= 8 * width &&
        10 * both <= 12 * width) {
      out.push_back(k);
      ++k;
    }
  }
  return out;
}

std::vector<std::pair<std::size_t, std::size_t>> kanji_parts_read_as_digits(const std::vector<RecognizedChar>& line,
                                                                            const EngineImage& image) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  const auto isBoxedKanji = [&](std::size_t k) {
    const std::uint16_t c = line[k].result.best();
    return kindOfCode(c) == kKindKanji && !isFlatStroke(c) && !line[k].rect.empty();
  };
  std::vector<int> kanjiHeights;
  for (std::size_t k = 0; k < line.size(); ++k)
    if (isBoxedKanji(k)) kanjiHeights.push_back(line[k].rect.height());
  if (kanjiHeights.empty()) return out;
  const int height = middleOf(kanjiHeights);
  // Any ink in column `x` across `box` (none past the page's edge).
  const auto inkDown = [&](int x, const CharRect& box) {
    const auto column = static_cast<std::int16_t>(x);
    return inkPixels(image, CharRect{column, box.top, column, box.bottom}) > 0;
  };
  // How high the line's digits' ink stands, the digit at `but` left out: a
  // kanji's ink stands higher, and two digits read as a kanji and a digit
  // (70 as 上 and 0) are one kanji wide too.
  const auto digitHeight = [&](std::size_t but) {
    std::vector<int> digitHeights;
    for (std::size_t j = 0; j < line.size(); ++j) {
      if (j == but || !isDigit(line[j].result.best()) || line[j].rect.empty()) continue;
      const CharRect ink = inkBounds(image, line[j].rect);
      // A box wider than tall holds more than its digit (firstSlippedBox).
      if (!ink.empty() && ink.width() <= ink.height()) digitHeights.push_back(ink.height());
    }
    return digitHeights.empty() ? 0 : middleOf(digitHeights);
  };
  for (std::size_t k = 0; k < line.size(); ++k) {
    const CharRect& kanji = line[k].rect;
    if (!isBoxedKanji(k) || 3 * kanji.width() >= 2 * height) continue;
    for (const std::size_t d : {k + 1, k - 1}) {
      if (d >= line.size() || line[d].rect.empty()) continue;
      if (!isDigit(line[d].result.best()) && line[d].result.best() != kFourLikeKanji) continue;
      const CharRect& digit = line[d].rect;
      const bool after = d > k;
      const int gap = after ? digit.left - kanji.right - 1 : kanji.left - digit.right - 1;
      const int both = std::max(kanji.right, digit.right) - std::min(kanji.left, digit.left) + 1;
      if (8 * gap > height || 10 * both < 8 * height || 20 * both > 23 * height) continue;
      if (inkDown(after ? kanji.left - 1 : kanji.right + 1, kanji)) continue;
      const int digits = digitHeight(d);
      if (digits == 0 || 10 * inkBounds(image, unite(kanji, digit)).height() < 11 * digits) continue;
      out.emplace_back(d, k);
      break;
    }
  }
  return out;
}

std::vector<std::size_t> digit_pairs_read_as_one(const std::vector<RecognizedChar>& line) {
  std::vector<std::size_t> out;
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  for (std::size_t k = 0; k < line.size(); ++k) {
    const std::uint16_t c = code(k);
    const CharRect& box = line[k].rect;
    if (c == 0 || c == kFullWidthBlank || box.empty()) continue;
    // Measured against the digits beside it: a worn page's specks stretch
    // the symbol's own box.
    const int height = digit_height_beside(line, k);
    if (10 * box.width() < 9 * height || box.width() > 2 * height) continue;
    // No one digit is nearly as wide as high: a digit's box that is covers
    // two (a narrow Gothic 30 read as 3).
    if (isDigit(c)) {
      out.push_back(k);
      continue;
    }
    // A kanji is about as wide as high, two digits wider.
    if (10 * box.width() < 11 * height) continue;
    if (is_part_of_number(c)) continue;
    const bool alone = std::all_of(line.begin(), line.end(), [&](const RecognizedChar& other) {
      return &other == &line[k] || other.result.best() == kFullWidthBlank;
    });
    const bool afterDigit = k > 0 && isDigit(code(k - 1));
    const bool beforeNumber = k + 1 < line.size() && (isDigit(code(k + 1)) || isCommaLike(code(k + 1)) ||
                                                      isPeriodLike(code(k + 1)));
    if (alone || afterDigit || beforeNumber) out.push_back(k);
  }
  return out;
}

std::vector<std::size_t> ink_dropped_beside_digits(const std::vector<RecognizedChar>& line,
                                                   const std::vector<CharRect>& ink) {
  std::vector<std::size_t> out;
  for (std::size_t p = 0; p < ink.size(); ++p) {
    const CharRect& piece = ink[p];
    if (piece.empty()) continue;
    const RecognizedChar *before = nullptr, *after = nullptr;
    bool covered = false;
    for (const RecognizedChar& c : line) {
      if (c.rect.empty()) continue;
      if (c.rect.right >= piece.left && c.rect.left <= piece.right) {
        covered = true;
        break;
      }
      if (c.rect.right < piece.left && (before == nullptr || c.rect.right > before->rect.right)) before = &c;
      if (c.rect.left > piece.right && (after == nullptr || c.rect.left < after->rect.left)) after = &c;
    }
    if (covered) continue;
    const int gapBefore = before != nullptr ? piece.left - before->rect.right : INT_MAX;
    const int gapAfter = after != nullptr ? after->rect.left - piece.right : INT_MAX;
    const RecognizedChar* nearest = gapBefore <= gapAfter ? before : after;
    int gap = std::min(gapBefore, gapAfter);
    // The last figure of a date's number, lost between the figure before it
    // and the unit (the second 1 of 11月, the first read as ］), is nearer
    // the unit than the figure.
    if (nearest != nullptr && !isDigit(nearest->result.best()) && before != nullptr && after != nullptr &&
        isDateUnit(after->result.best()) &&
        (isDigit(before->result.best()) || digit_looking_like(before->result.best()) != 0)) {
      nearest = before;
      gap = gapBefore;
    } else if (nearest == nullptr || !isDigit(nearest->result.best())) {
      continue;
    }
    const CharRect& digit = nearest->rect;
    // Within a character's pitch of the digit, of its height, no wider than
    // a square: a separator's speck or a word's piece of ink is none.
    if (gap > 3 * digit.height() / 2 || 5 * piece.height() < 4 * digit.height() ||
        4 * piece.height() > 5 * digit.height() || piece.width() > digit.height())
      continue;
    out.push_back(p);
  }
  return out;
}

namespace {

// Whether the symbol at `k` is followed by an amount's digit, over any
// separators and symbols as tall as digits.
bool amountFollows(const std::vector<RecognizedChar>& line, std::size_t k) {
  for (std::size_t j = k + 1; j < line.size() && j <= k + 3; ++j) {
    const std::uint16_t c = line[j].result.best();
    if (isDigit(c)) return true;
    if (!isCommaLike(c) && !isPeriodLike(c)) return false;
  }
  return false;
}

// The tallest digit of `line` but the symbol at `k`, or an empty box.
CharRect tallestDigitBeside(const std::vector<RecognizedChar>& line, std::size_t k) {
  CharRect tallest{};
  for (std::size_t j = 0; j < line.size(); ++j)
    if (j != k && isDigit(line[j].result.best()) && line[j].rect.height() > tallest.height()) tallest = line[j].rect;
  return tallest;
}

// The pieces of `ink` whose middles lie in the box of the yen sign at `k`
// of `line` before an amount, as tall as the amount's digits nearly, left
// to right; nothing where `k` is no such sign. With `or_mark`, a mark or a
// Latin letter leading the amount may be the sign, read as something else
// (Ume Hy Gothic's ¥8 as ＊ or Ｓ).
bool signLeadsAmount(const std::vector<RecognizedChar>& line, std::size_t k, bool or_mark) {
  const std::uint16_t code = line[k].result.best();
  const bool mark = or_mark && code != 0 && code != kFullWidthBlank && !isSeparatorOrSign(code) &&
                    (kindOfCode(code) & (kKindDigit | kKindHiragana | kKindKatakana | kKindKanji)) == 0 &&
                    (k == 0 || !isDigit(line[k - 1].result.best()));
  return (isYenLike(code) || mark) && !line[k].rect.empty() && amountFollows(line, k);
}

std::vector<CharRect> tallPiecesInYenSign(const std::vector<RecognizedChar>& line, std::size_t k,
                                          const std::vector<CharRect>& ink, bool or_mark = false) {
  std::vector<CharRect> pieces;
  const CharRect& box = line[k].rect;
  if (!signLeadsAmount(line, k, or_mark)) return pieces;
  const CharRect digit = tallestDigitBeside(line, k);
  if (digit.empty()) return pieces;
  for (const CharRect& piece : ink) {
    const int middle = (piece.left + piece.right) / 2;
    if (!piece.empty() && middle >= box.left && middle <= box.right && 5 * piece.height() >= 4 * digit.height())
      pieces.push_back(piece);
  }
  return pieces;
}

}  // namespace

bool holds_sign_before_amount(const std::vector<RecognizedChar>& line) {
  for (std::size_t k = 0; k + 1 < line.size(); ++k)
    if (signLeadsAmount(line, k, true)) return true;
  return false;
}

std::vector<DigitInSign> digits_inside_yen_signs(const std::vector<RecognizedChar>& line,
                                                 const std::vector<CharRect>& ink) {
  std::vector<DigitInSign> out;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const std::vector<CharRect> pieces = tallPiecesInYenSign(line, k, ink);
    // The sign's own ink, then the digit's, no wider than a digit.
    if (pieces.size() != 2) continue;
    const CharRect digit = tallestDigitBeside(line, k);
    if (pieces[1].width() > digit.width() + digit.width() / 4) continue;
    out.push_back({k, pieces[0], pieces[1]});
  }
  return out;
}

namespace {

bool dashClosesAmount(const std::vector<RecognizedChar>& line, std::size_t k) {
  const std::uint16_t c = line[k].result.best();
  return k > 0 && (c == kFullDash || c == '-' || isFlatStroke(c)) && isDigit(line[k - 1].result.best()) &&
         !line[k].rect.empty();
}

}  // namespace

bool holds_dash_after_digit(const std::vector<RecognizedChar>& line) {
  for (std::size_t k = 1; k < line.size(); ++k)
    if (dashClosesAmount(line, k)) return true;
  return false;
}

std::vector<DigitInSign> digits_inside_closing_dashes(const std::vector<RecognizedChar>& line,
                                                    const std::vector<CharRect>& ink) {
  std::vector<DigitInSign> out;
  for (std::size_t k = 1; k < line.size(); ++k) {
    const CharRect& box = line[k].rect;
    if (!dashClosesAmount(line, k)) continue;
    const int height = digit_height_beside(line, k);
    if (height == 0) continue;
    std::vector<CharRect> tall, flat;
    for (const CharRect& piece : ink) {
      const int middle = (piece.left + piece.right) / 2;
      if (piece.empty() || middle < box.left || middle > box.right || piece.left <= line[k - 1].rect.right) continue;
      if (5 * piece.height() >= 4 * height) tall.push_back(piece);
      else if (3 * piece.height() < height) flat.push_back(piece);
    }
    if (tall.size() == 1 && flat.size() == 1 && tall[0].right < flat[0].left) out.push_back({k, flat[0], tall[0]});
  }
  return out;
}

std::vector<DigitInSign> digits_joined_to_yen_signs(const std::vector<RecognizedChar>& line,
                                                    const std::vector<CharRect>& ink) {
  std::vector<DigitInSign> out;
  std::vector<int> widths;
  for (const RecognizedChar& c : line)
    if (isDigit(c.result.best()) && !c.rect.empty()) widths.push_back(c.rect.width());
  if (widths.size() < 3) return out;
  const int width = middleOf(widths);
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const std::vector<CharRect> pieces = tallPiecesInYenSign(line, k, ink, true);
    if (pieces.size() != 1 || 4 * pieces[0].width() < 7 * width) continue;
    const CharRect& piece = pieces[0];
    const auto cut = static_cast<std::int16_t>(piece.right - width + 1);
    out.push_back({k, CharRect{piece.left, piece.top, static_cast<std::int16_t>(cut - 1), piece.bottom},
                   CharRect{cut, piece.top, piece.right, piece.bottom}});
  }
  return out;
}

std::vector<DigitInUnit> digits_inside_date_units(const std::vector<RecognizedChar>& line,
                                                  const std::vector<CharRect>& ink) {
  std::vector<DigitInUnit> out;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const CharRect& box = line[k].rect;
    if (!isDateUnit(line[k].result.best()) || !isDigit(line[k + 1].result.best()) || box.empty()) continue;
    const int height = digit_height_beside(line, k);
    std::vector<CharRect> pieces;
    for (const CharRect& piece : ink) {
      const int middle = (piece.left + piece.right) / 2;
      if (!piece.empty() && middle >= box.left && middle <= box.right) pieces.push_back(piece);
    }
    if (pieces.size() < 2) continue;
    const CharRect digit = pieces.back();
    CharRect unit = pieces.front();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) unit = unite(unit, pieces[i]);
    // The digit ends the box, clear of the unit's ink.
    if (digit.left <= unit.right || 5 * digit.height() < 4 * height || 3 * digit.width() > 2 * height ||
        5 * unit.width() < 4 * height)
      continue;
    out.push_back({k, unit, digit});
  }
  return out;
}

bool one_stands_after_unit(const EngineImage& image, const std::vector<RecognizedChar>& line, const DigitInUnit& found) {
  constexpr std::uint16_t kOne = 0x8250;  // １
  const int height = digit_height_beside(line, found.unit);
  const int white = found.digitInk.left - found.unitInk.right - 1;
  return height > 0 && 6 * white >= height && found.unitInk.width() >= height &&
         holds_upright_stroke(image, found.digitInk, 4 * height / 5) && ink_allows_digit(image, found.digitInk, kOne);
}

std::vector<std::size_t> separators_as_tall_as_digits(const std::vector<RecognizedChar>& line) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const std::uint16_t c = line[k].result.best();
    const CharRect& box = line[k].rect;
    if ((!isCommaLike(c) && !isPeriodLike(c)) || box.empty()) continue;
    const bool afterAmountsSign = k > 0 && (isDigit(line[k - 1].result.best()) || isYenLike(line[k - 1].result.best()) ||
                                            isCommaLike(line[k - 1].result.best()));
    if (!afterAmountsSign || !amountFollows(line, k)) continue;
    const CharRect digit = tallestDigitBeside(line, k);
    if (digit.empty()) continue;
    if (5 * box.height() >= 4 * digit.height() && 4 * (box.top - digit.top) <= digit.height()) out.push_back(k);
  }
  return out;
}

bool holds_upright_stroke(const EngineImage& image, const CharRect& box, int length) {
  if (image.bits == nullptr || box.empty()) return false;
  const int left = std::max<int>(0, box.left), right = std::min(image.widthInPixels() - 1, static_cast<int>(box.right));
  const int top = std::max<int>(0, box.top), bottom = std::min(image.height - 1, static_cast<int>(box.bottom));
  for (int x = left; x <= right; ++x) {
    int run = 0;
    for (int y = top; y <= bottom; ++y) {
      run = inkAt(image, x, y) ? run + 1 : 0;
      if (run >= length) return true;
    }
  }
  return false;
}

namespace {

// How many symbols of a number stand on `piece` of its ink: one, or the
// digits of line[from, to) whose boxes tile it, two or more side by side,
// each at least 7/10 as wide as the number's middle digit (`width`):
// digits of a tight face may run into one another (M+ 1's 44, the bars of
// its 4s joined), where a symbol the reading made up takes part of one
// digit's ink.
long digits_tiling_piece(const std::vector<RecognizedChar>& line, std::size_t from, std::size_t to,
                         const CharRect& piece, int width) {
  long digits = 0;
  int covered = 0;
  for (std::size_t k = from; k < to; ++k) {
    const CharRect& box = line[k].rect;
    const int middle = (box.left + box.right) / 2;
    if (box.empty() || middle < piece.left || middle > piece.right) continue;
    if (!isDigit(line[k].result.best()) || 10 * box.width() < 7 * width) return 1;
    ++digits;
    covered += std::min<int>(box.right, piece.right) - std::max<int>(box.left, piece.left) + 1;
  }
  return digits >= 2 && 10 * covered >= 9 * piece.width() ? digits : 1;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> numbers_off_their_ink(const std::vector<RecognizedChar>& line,
                                                                        const std::vector<CharRect>& ink) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  std::size_t i = 0;
  while (i < line.size()) {
    if (!isDigit(code(i))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool separated = false;
    while (end < line.size()) {
      const bool separator = (isCommaLike(code(end)) || isPeriodLike(code(end))) && end + 1 < line.size() &&
                             isDigit(code(end + 1));
      if (!isDigit(code(end)) && !separator) break;
      separated = separated || separator;
      ++end;
    }
    const bool dated = end < line.size() && isDateUnit(code(end));
    if (separated || dated) {
      const int left = line[i].rect.left, right = line[end - 1].rect.right;
      std::vector<int> widths;
      int height = 0;
      for (std::size_t k = i; k < end; ++k)
        if (isDigit(code(k))) {
          widths.push_back(line[k].rect.width());
          height = std::max(height, line[k].rect.height());
        }
      const int width = widths.empty() ? 0 : middleOf(widths);
      long pieces = 0;
      for (const CharRect& r : ink) {
        const int middle = (r.left + r.right) / 2;
        if (r.empty() || middle < left || middle > right || is_dust_beside_digits(r, height)) continue;
        pieces += digits_tiling_piece(line, i, end, r, width);
      }
      if (pieces != static_cast<long>(end - i)) out.emplace_back(i, end);
    }
    i = end;
  }
  return out;
}

bool reaches_below_foot(const CharRect& piece, int digit_height, int foot) {
  return piece.bottom > foot + std::max(1, digit_height / 12);
}

std::vector<std::size_t> rules_read_as_symbols(const std::vector<RecognizedChar>& line, const EngineImage& image,
                                               const CharRect& rect) {
  std::vector<std::size_t> out;
  const int reach = rect.height() / 2;
  const int top = rect.top - reach, bottom = rect.bottom + reach;
  if (image.bits == nullptr || rect.empty() || top < 0 || bottom >= image.height) return out;
  // A straightened rule steps a pixel aside now and then: a row counts
  // where the rule's ink lies within a pixel of the column.
  auto inkedNear = [&](int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
      if (x + dx >= 0 && x + dx < image.widthInPixels() && inkAt(image, x + dx, y)) return true;
    return false;
  };
  // A rule across the column at row y: ink along the row for half the
  // line's height to one side, within a pixel of the row.
  const int arm = rect.height() / 2;
  auto crossed_by_rule = [&](int x, int y) {
    for (const int side : {-1, 1}) {
      int along = 0;
      for (int d = 1; d <= arm; ++d) {
        const int xx = x + side * d;
        if (xx < 0 || xx >= image.widthInPixels()) break;
        if (!inkAt(image, xx, y) && !inkAt(image, xx, y - 1) && !inkAt(image, xx, y + 1)) break;
        ++along;
      }
      if (along == arm) return true;
    }
    return false;
  };
  // Whether column x holds a rule: ink over the line's rows and on past
  // it on one side at least; on the other on past it too, or as far as a
  // rule that crosses it (the rule beside a table's last row ends at the
  // border under it, and past that its column is paper). One row in twenty
  // may miss.
  auto rule_column = [&](int x) {
    int rows = 0, missed = 0;
    for (int y = rect.top; y <= rect.bottom; ++y, ++rows)
      if (!inkedNear(x, y)) ++missed;
    bool through = false;
    for (const int step : {-1, 1}) {
      const int from = step < 0 ? rect.top - 1 : rect.bottom + 1, to = step < 0 ? top : bottom;
      int side_rows = 0, side_missed = 0, rows_to_cross = -1, missed_to_cross = 0;
      for (int y = from; step < 0 ? y >= to : y <= to; y += step) {
        ++side_rows;
        if (!inkedNear(x, y)) ++side_missed;
        else if (rows_to_cross < 0 && crossed_by_rule(x, y)) {
          rows_to_cross = side_rows;
          missed_to_cross = side_missed;
        }
      }
      if (20 * side_missed > side_rows && rows_to_cross >= 0) {
        side_rows = rows_to_cross;
        side_missed = missed_to_cross;
      } else {
        through = true;
      }
      rows += side_rows;
      missed += side_missed;
    }
    return through && 20 * missed <= rows;
  };
  for (std::size_t k = 0; k < line.size(); ++k) {
    const CharRect& box = line[k].rect;
    if (box.empty() || line[k].result.best() == kFullWidthBlank) continue;
    // The rule's ink alone: a box that holds a digit's too keeps its symbol.
    const CharRect ink = inkBounds(image, box);
    if (ink.empty() || 6 * ink.width() > rect.height()) continue;
    for (int x = ink.left; x <= ink.right; ++x)
      if (rule_column(x)) {
        out.push_back(k);
        break;
      }
  }
  return out;
}

CharRect box_off_neighbours(const std::vector<RecognizedChar>& line, std::size_t k) {
  CharRect box = line[k].rect;
  if (k > 0 && !line[k - 1].rect.empty())
    box.left = std::max<std::int16_t>(box.left, static_cast<std::int16_t>(line[k - 1].rect.right + 1));
  if (k + 1 < line.size() && !line[k + 1].rect.empty())
    box.right = std::min<std::int16_t>(box.right, static_cast<std::int16_t>(line[k + 1].rect.left - 1));
  return box;
}

bool is_point_box(const CharRect& box, int digit_height) {
  return 4 * box.width() < digit_height && 4 * box.height() < digit_height;
}

bool is_dust_beside_digits(const CharRect& piece, int digit_height) {
  return 8 * std::max(piece.width(), piece.height()) < digit_height;
}

std::optional<std::pair<CharRect, CharRect>> digit_and_low_tail(const EngineImage& image, const CharRect& piece,
                                                                 int digit_height, int foot,
                                                                 const std::vector<CharRect>& leave_out) {
  if (image.bits == nullptr || piece.empty() || digit_height <= 0) return std::nullopt;
  const int low = foot - digit_height / 3;
  const int top = std::max<int>(piece.top, 0), bottom = std::min<int>(piece.bottom, image.height - 1);
  auto left_out = [&](int x, int y) {
    return std::any_of(leave_out.begin(), leave_out.end(), [&](const CharRect& r) {
      return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    });
  };
  auto reachesUp = [&](int x) {
    for (int y = top; y < std::min(low, bottom + 1); ++y)
      if (inkAt(image, x, y) && !left_out(x, y)) return true;
    return false;
  };
  int last = piece.right;
  while (last >= piece.left && !reachesUp(last)) --last;
  if (last < piece.left || last >= piece.right) return std::nullopt;
  const CharRect digit =
      inkBounds(image, CharRect{piece.left, piece.top, static_cast<std::int16_t>(last), piece.bottom}, leave_out);
  const CharRect tail =
      inkBounds(image, CharRect{static_cast<std::int16_t>(last + 1), piece.top, piece.right, piece.bottom}, leave_out);
  if (digit.empty() || tail.empty()) return std::nullopt;
  return std::pair{digit, tail};
}

bool is_separator_speck(const CharRect& piece, int digit_height, int foot) {
  return !piece.empty() && 2 * piece.height() < digit_height && piece.top > foot - digit_height / 2;
}

std::vector<DroppedSeparator> separators_no_symbol_took(const std::vector<RecognizedChar>& line,
                                                        const std::vector<CharRect>& ink) {
  std::vector<DroppedSeparator> out;
  auto code = [&](std::size_t k) { return line[k].result.best(); };
  for (const CharRect& piece : ink) {
    if (piece.empty()) continue;
    std::size_t after = 0;
    while (after < line.size() && line[after].rect.right < piece.left) ++after;
    if (after == 0 || after == line.size() || line[after].rect.left <= piece.right) continue;
    if (!isDigit(code(after - 1)) || !isDigit(code(after))) continue;
    const CharRect &left = line[after - 1].rect, &right = line[after].rect;
    const int height = std::min(left.height(), right.height());
    const int foot = std::max(left.bottom, right.bottom);
    // A speck far smaller than a separator is dust or salt of the scan; one
    // as flat as no stop is, a shard of a Mincho 1's foot that the
    // straightening broke off.
    if (!is_separator_speck(piece, height, foot) || is_dust_beside_digits(piece, height) ||
        10 * std::min(piece.width(), piece.height()) < height)
      continue;
    std::size_t end = after;
    while (end < line.size() && isDigit(code(end))) ++end;
    if (end - after != 3) continue;
    out.push_back({after, piece, reaches_below_foot(piece, height, foot) ? kFullComma : kFullPeriod});
  }
  return out;
}

bool take_digits_read_as_number(std::vector<RecognizedChar>& line, const std::vector<RecognizedChar>& number,
                                std::int16_t sure) {
  bool changed = false;
  for (RecognizedChar& mine : line) {
    if (is_part_of_number(mine.result.best()) || mine.rect.empty()) continue;
    for (const RecognizedChar& other : number) {
      if (other.result.count == 0 || !isDigit(other.result.best()) || other.result.distance > sure) continue;
      const int shared = std::min(mine.rect.right, other.rect.right) - std::max(mine.rect.left, other.rect.left) + 1;
      if (shared * 4 < 3 * std::max(mine.rect.width(), other.rect.width())) continue;
      CellResult taken = other.result;
      taken.count = 1;
      for (int k = 0; k < mine.result.count && taken.count < CellResult::kMaxCandidates; ++k)
        if (mine.result.candidates[k] != taken.candidates[0]) taken.candidates[taken.count++] = mine.result.candidates[k];
      mine.result = taken;
      changed = true;
      break;
    }
  }
  return changed;
}

bool is_number_unit(std::uint16_t code) { return isNumberUnit(code); }

bool is_part_of_number(std::uint16_t code) {
  return code == kFullWidthBlank || isDigit(code) || isSeparatorOrSign(code) || isNumberUnit(code);
}

bool is_separator(std::uint16_t code) { return isCommaLike(code) || isPeriodLike(code); }

bool holds_no_unit(const std::vector<RecognizedChar>& line) {
  int height = 0;
  for (const RecognizedChar& c : line) height = std::max(height, c.rect.height());
  return std::none_of(line.begin(), line.end(), [&](const RecognizedChar& c) {
    // A unit read on ink of a digit's width is the digit's misreading.
    return (isNumberUnit(c.result.best()) && 3 * c.rect.width() > 2 * height) || 4 * c.rect.width() > 3 * height;
  });
}

bool reads_as_number(const std::vector<RecognizedChar>& line) {
  int digits = 0;
  for (const RecognizedChar& c : line) {
    const std::uint16_t code = c.result.best();
    if (isDigit(code)) ++digits;
    else if (code != kFullWidthBlank && !isSeparatorOrSign(code) && !isNumberUnit(code)) return false;
  }
  return digits > 0 && !eraBeforeAmount(line);
}

namespace {

// A line that is no number as read, though each of its symbols is as
// narrow as a digit's ink and none is a kanji but a unit; or a lone symbol
// as narrow as a digit, whatever it was read as (the model gives the digit
// of a row's number alone in its cell as a kanji: 5 as 見, 6 as 人).
// A digit is about half as wide as high, a kana of a word nearly square:
// up to this share of its height a symbol may be a digit.
constexpr int kDigitWidthPercent = 75;
// A symbol alone in its cell may be a little wider: the box of the kanji it
// is read as; more where the face's own digits are wider (M+ 1 Light's 4,
// read alone as ｜ on a box 0.84 of its height).
constexpr int kAloneWidthPercent = 80;

bool could_be_number(const std::vector<RecognizedChar>& line, int digitWidthPercent = kDigitWidthPercent) {
  const bool pairLeads = leads_as_digit_and_separator(line) || leads_as_digit_pair(line);
  int height = 0, symbols = 0;
  for (const RecognizedChar& c : line)
    if (c.result.best() != kFullWidthBlank && !c.rect.empty()) {
      height = std::max(height, c.rect.height());
      ++symbols;
    }
  const bool alone = symbols == 1;
  symbols = 0;
  for (const RecognizedChar& c : line) {
    const std::uint16_t code = c.result.best();
    if (code == kFullWidthBlank) continue;
    if (c.rect.empty()) return false;
    // A digit is about half as wide as high; a kana of a word is nearly
    // square.  A Gothic 4 alone, read as 人, has the box of the kanji it is
    // read as, wider than its ink. A symbol read as a digit is as wide as
    // its face draws it (a Gothic 4, wider than the column's other digits).
    const bool pair = pairLeads && symbols == 0;
    // Alone, two digits read as one symbol are wider than high.
    const bool twoDigits = alone && 10 * c.rect.width() >= 11 * height && c.rect.width() <= 2 * height;
    if (!isSeparatorOrSign(code) && !isDigit(code) && !pair && !twoDigits &&
        (alone ? 100 * c.rect.width() > std::max(kAloneWidthPercent, digitWidthPercent) * height
               : 100 * c.rect.width() > digitWidthPercent * height))
      return false;
    ++symbols;
  }
  return symbols > 0 && symbols <= kLongestNumber && !reads_as_number(line);
}

}  // namespace

namespace {

// The first symbol of a line (blanks left out) that some digits of an
// amount were read as one symbol over, and what follows it.
struct LeadingSymbol {
  CharRect box;
  std::uint16_t code = 0;
  std::vector<int> groups;  // the digit groups after it
  int digitHeight = 0, digitWidth = 0;  // the tallest and widest digit after it
  int middleWidth = 0;                   // the median width of those digits
};

std::optional<LeadingSymbol> leadingSymbol(const std::vector<RecognizedChar>& line, std::size_t least_symbols) {
  std::vector<const RecognizedChar*> symbols;
  for (const RecognizedChar& c : line)
    if (c.result.best() != kFullWidthBlank) symbols.push_back(&c);
  if (symbols.size() < least_symbols || symbols.front()->rect.empty()) return std::nullopt;
  std::vector<RecognizedChar> rest;
  for (std::size_t k = 1; k < symbols.size(); ++k) rest.push_back(*symbols[k]);
  std::optional<std::vector<int>> groups = digitGroups(rest);
  if (!groups) return std::nullopt;
  LeadingSymbol lead{symbols.front()->rect, symbols.front()->result.best(), std::move(*groups)};
  std::vector<int> widths;
  for (const RecognizedChar& c : rest)
    if (isDigit(c.result.best())) {
      lead.digitHeight = std::max(lead.digitHeight, c.rect.height());
      lead.digitWidth = std::max(lead.digitWidth, c.rect.width());
      widths.push_back(c.rect.width());
    }
  if (!widths.empty()) lead.middleWidth = middleOf(widths);
  return lead;
}

bool asHighAsTheDigits(const LeadingSymbol& lead) {
  return 5 * lead.box.height() >= 4 * lead.digitHeight && 4 * lead.box.height() <= 5 * lead.digitHeight;
}

bool allOfThree(std::vector<int>::const_iterator from, std::vector<int>::const_iterator to) {
  return std::all_of(from, to, [](int g) { return g == 3; });
}

}  // namespace

bool leads_as_digit_and_separator(const std::vector<RecognizedChar>& line) {
  const std::optional<LeadingSymbol> lead = leadingSymbol(line, 4);
  if (!lead || (is_part_of_number(lead->code) && !isEraKanji(lead->code))) return false;
  // The groups after it: three digits, and more of three after separators.
  if (!allOfThree(lead->groups.begin(), lead->groups.end())) return false;
  // As wide as a digit and a separator beside it, no wider: a face's 4 or
  // 0 may be as wide as its 7 and a comma.
  return asHighAsTheDigits(*lead) && 4 * lead->box.width() > 5 * lead->middleWidth &&
         lead->box.width() <= 2 * lead->digitWidth;
}

bool leads_as_digit_pair(const std::vector<RecognizedChar>& line) {
  const std::optional<LeadingSymbol> lead = leadingSymbol(line, 5);
  if (!lead || is_part_of_number(lead->code)) return false;
  // With the pair's two digits before it, the first group is of three.
  const std::vector<int>& groups = lead->groups;
  if (groups.size() < 2 || groups.front() != 1 || !allOfThree(groups.begin() + 1, groups.end())) return false;
  return asHighAsTheDigits(*lead) && 2 * lead->box.width() > 3 * lead->digitWidth &&
         lead->box.width() <= 2 * lead->digitWidth + lead->digitWidth / 2;
}

std::vector<RecognizedChar> digits_of_numbers(std::span<const ReadLine> lines, const EngineImage& image) {
  std::vector<RecognizedChar> out;
  for (const ReadLine& line : lines)
    if (line.characters != nullptr && reads_as_number(*line.characters)) copySureDigits(*line.characters, image, out);
  return out;
}

namespace {

// How wide the digits of a number line are, at most, in hundredths of the
// line's tallest symbol; 0 for a line without digits.
int widestDigitPercent(const std::vector<RecognizedChar>& line) {
  int height = 0;
  for (const RecognizedChar& c : line)
    if (!c.rect.empty()) height = std::max(height, c.rect.height());
  int widest = 0;
  if (height > 0)
    for (const RecognizedChar& c : line)
      if (isDigit(c.result.best()) && !c.rect.empty()) widest = std::max(widest, 100 * c.rect.width() / height);
  return widest;
}

}  // namespace

int widest_digit_of_face(std::span<const RecognizedChar> page_digits, const EngineImage& image) {
  std::array<std::vector<int>, 10> widths;
  for (const RecognizedChar& c : page_digits) {
    const int d = digitOf(c.result.best());
    const CharRect ink = d < 0 || c.rect.empty() ? CharRect{} : digitInkBounds(image, c.rect);
    if (!ink.empty()) widths[static_cast<std::size_t>(d)].push_back(100 * ink.width() / ink.height());
  }
  int widest = 0;
  for (std::vector<int>& w : widths)
    if (!w.empty()) widest = std::max(widest, middleOf(w));
  return widest;
}

std::vector<std::size_t> lines_in_number_columns(std::span<const ReadLine> lines, int face_widest_digit) {
  // How much wider than the widest digit measured a symbol's box may be.
  constexpr int kDigitWidthMargin = 5;
  // A round face's digits (M+ 1's 8) are wider than most, and its numbers
  // in the column say how wide; a square kana's box stays out, unless the
  // face's own digits are nearly as wide (M+ 1 Light's 4, its box a pixel
  // or two wider than its ink).
  constexpr int kWidestFace = 85;
  const int widestAllowed = std::max(kWidestFace, face_widest_digit + kDigitWidthMargin);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ReadLine& line = lines[i];
    if (line.characters == nullptr || !could_be_number(*line.characters, widestAllowed)) continue;
    int widestDigit = 0;
    int words = 0, numbers = 0;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const CharRect &a = line.rect, &b = lines[j].rect;
      if (j == i || lines[j].characters == nullptr || b.empty()) continue;
      // Above or below it, not beside it.
      if (b.top <= a.bottom && a.top <= b.bottom) continue;
      const int shared = std::min(a.right, b.right) - std::max(a.left, b.left) + 1;
      if (5 * shared < 3 * std::min(a.width(), b.width())) continue;
      if (reads_as_number(*lines[j].characters)) {
        ++numbers;
        widestDigit = std::max(widestDigit, widestDigitPercent(*lines[j].characters));
      } else if (!could_be_number(*lines[j].characters)) {
        ++words;
      }
    }
    const int digitWidth =
        std::clamp(std::max(widestDigit, face_widest_digit) + kDigitWidthMargin, kDigitWidthPercent, widestAllowed);
    if (numbers >= 2 && numbers >= words && could_be_number(*line.characters, digitWidth)) out.push_back(i);
  }
  return out;
}

bool one_leading_keeps_thousands(const std::vector<RecognizedChar>& line, std::size_t k) {
  std::vector<RecognizedChar> amount{line[k]};
  putFirst(amount.front().result, 0x8250);  // １
  for (std::size_t j = k + 1; j < line.size(); ++j) {
    const std::uint16_t code = line[j].result.best();
    if (!isDigit(code) && !isCommaLike(code) && !isPeriodLike(code)) break;
    amount.push_back(line[j]);
  }
  return reads_as_thousands(amount);
}

bool reads_as_thousands(const std::vector<RecognizedChar>& amount) {
  const std::optional<std::vector<int>> found = digitGroups(amount);
  if (!found) return false;
  const std::vector<int>& groups = *found;
  return groups.size() >= 2 && groups.front() >= 1 && groups.front() <= 3 &&
         std::all_of(groups.begin() + 1, groups.end(), [](int g) { return g == 3; });
}

namespace {

// The run of digits, commas and periods of `line` that the symbol at `k`
// stands in (empty when it stands in none).
std::vector<RecognizedChar> numberAround(const std::vector<RecognizedChar>& line, std::size_t k) {
  auto inNumber = [&](std::size_t j) {
    const std::uint16_t c = line[j].result.best();
    return isDigit(c) || isCommaLike(c) || isPeriodLike(c);
  };
  if (k >= line.size() || !inNumber(k)) return {};
  std::size_t from = k, to = k + 1;
  while (from > 0 && inNumber(from - 1)) --from;
  while (to < line.size() && inNumber(to)) ++to;
  return {line.begin() + static_cast<long>(from), line.begin() + static_cast<long>(to)};
}

bool holdsComma(const std::vector<RecognizedChar>& number) {
  return std::any_of(number.begin(), number.end(), [](const RecognizedChar& c) { return isCommaLike(c.result.best()); });
}

}  // namespace

bool number_keeps_its_groups(const std::vector<RecognizedChar>& line, std::size_t k) {
  const std::vector<RecognizedChar> number = numberAround(line, k);
  return !holdsComma(number) || reads_as_thousands(number);
}

bool number_grouped_by_thousands(const std::vector<RecognizedChar>& line, std::size_t k) {
  const std::vector<RecognizedChar> number = numberAround(line, k);
  return holdsComma(number) && reads_as_thousands(number);
}

bool reads_as_date_number(const std::vector<RecognizedChar>& figures) {
  return !figures.empty() && figures.size() <= 4 &&
         std::all_of(figures.begin(), figures.end(), [](const RecognizedChar& c) { return isDigit(c.result.best()); });
}

}  // namespace recognition
