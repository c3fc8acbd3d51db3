// Ruled-line extraction; see ruled_lines.h.
#include "layout/ruled_lines.h"

#include "layout/keisen_lists.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/parameter_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Tabulates the number of set bits for each byte value, so the row scans count eight pixels with
// one lookup; 0xB0 gives 3.
constexpr std::array<std::uint8_t, 256> makeCounts() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += (b >> i) & 1;
    t[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(n);
  }
  return t;
}

// Offset of the first (leftmost) black pixel of a byte; 8 for a white byte.
constexpr std::array<std::uint8_t, 256> makeFirstBlack() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    // The leftmost pixel is the byte's highest bit, so the mask starts at 0x80 and moves right;
    // 0x10 gives 3. The bound on i stops the loop for a white byte.
    int i = 0;
    while (i < 8 && !(b & (0x80 >> i))) ++i;
    t[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(i);
  }
  return t;
}

constexpr auto kBlackCount = makeCounts();
constexpr auto kFirstBlack = makeFirstBlack();

// The values come from the shared parameter tables, so extract_ruled_lines calls scale_param_set1
// before the run that reads them.
int p(int number) { return layout::parameterTables().set1(number); }

// Thrown by append when no record is to be had; extract_ruled_lines catches it and frees both
// lists.
struct OutOfMemory {};

// Finds rules in a packed one-bit image in two passes, one per direction: runs are collected,
// merged with recorded neighbours, then tested against the pixels. A horizontal line keeps its
// left end in a, right end in b and row in c; a vertical one keeps its column in a, top in b and
// bottom in c.
class Extraction {
 public:
  Extraction(const ImageDesc& image, Keisen*& horizontal, Keisen*& vertical)
      : img_(image), width_(image.bytesPerRow * 8), h_(horizontal), v_(vertical) {}

  // The order matters: the checks index the image with the line coordinates, so scaling must wait
  // until they are done, while dropNearBorder compares with scaled page sizes and must follow it.
  // Sorting comes last because the checks may move a line to another row or column.
  void run(int scale, int dpi) {
    // Both ends are pixels of the line, so a line's length counts both.
    findHorizontal();
    dropShort(h_, [](const Keisen* k) { return k->b - k->a + 1; }, p(6));
    checkHorizontal();
    multiply(h_, scale);
    findVertical();
    dropShort(v_, [](const Keisen* k) { return k->c - k->b + 1; }, p(19));
    checkVertical();
    multiply(v_, scale);
    dropNearBorder(scale, dpi);
    sort_hlines(h_);
    sort_vlines(v_);
  }

 private:
  const std::uint8_t* row(int y) const { return img_.bits + static_cast<std::size_t>(y) * img_.bytesPerRow; }

  // The list is chosen by the address of head, so callers must pass h_ or v_ itself; a local copy
  // of h_ would be taken for the vertical list.
  Keisen* append(Keisen*& head, int a, int b, int c) {
    Keisen* k = (&head == &h_) ? append_hline(&head) : append_vline(&head);
    if (k == nullptr) throw OutOfMemory{};
    k->a = static_cast<std::int16_t>(a);
    k->b = static_cast<std::int16_t>(b);
    k->c = static_cast<std::int16_t>(c);
    k->valid = 1;
    return k;
  }

  // ---- horizontal

  void findHorizontal() {
    // The gap limit and the shortest run are counted in bytes here, not pixels; blackPixels is the
    // number of black pixels a byte needs to count as part of a rule.
    const int gapLimit = p(1);
    const int blackPixels = p(2);
    const int shortest = p(3);
    // A thin rule that a skewed scan left in steps, or that straightening
    // left wavy, is solid in no single row: each step's last pixels stand
    // on the next row.  A row and the one below it are read together, so
    // the rule is one run instead of pieces too short to keep.
    std::vector<std::uint8_t> pair(img_.bytesPerRow);
    for (int y = 0; y < img_.height; ++y) {
      const std::uint8_t* own = row(y);
      // The last row has none below it and is paired with itself.
      const std::uint8_t* below = row(std::min(y + 1, img_.height - 1));
      for (int i = 0; i < img_.bytesPerRow; ++i) pair[static_cast<std::size_t>(i)] = own[i] | below[i];
      const std::uint8_t* r = pair.data();
      int start = -1;
      int bytes = 0;
      int gap = 0;
      auto finish = [&] {
        // The right end is the run's last pixel.
        if (bytes >= shortest) recordHorizontal(start * 8, start * 8 + bytes * 8 - 1, y);
        start = -1;
      };
      for (int i = 0; i < img_.bytesPerRow; ++i) {
        if (kBlackCount[r[i]] >= blackPixels) {
          if (start < 0) {
            start = i;
            bytes = 1;
          } else {
            // Bridged gap bytes join the run only once another black byte follows, so a trailing
            // gap never lengthens it. With a gap limit of 1, black bytes 2, 3 and 5 give start 2
            // and bytes 4, which is pixels 16 to 47.
            bytes += gap + 1;
          }
          gap = 0;
        } else if (start >= 0) {
          if (++gap > gapLimit) finish();
        }
      }
      // A run that reaches the right edge meets no closing gap, so it is ended here.
      if (start >= 0) finish();
    }
  }

  // Joins the new run with recorded lines that lie close in both directions, then appends the
  // union as one line on row y. Absorbed lines lose their own row, which keeps the list in row
  // order for the backward scan.
  void recordHorizontal(int x1, int x2, int y) {
    // A run ends on a whole byte, up to seven pixels short of its ink at
    // either end: a gap of two pixels across a byte's edge parts the pieces
    // by sixteen.
    const int reachX = p(4) + 14;
    const int yl = std::max(y - p(5), 0);
    const int yr = std::min(y + p(5), img_.height - 1);
    bool absorbed = true;
    while (absorbed && h_ != nullptr) {
      absorbed = false;
      const int xl = std::max(x1 - reachX, 0);
      const int xr = std::min(x2 + reachX, width_ - 1);
      // The list is in row order and new rows come last: look back from the
      // tail over the rows inside the window.
      for (Keisen* k = h_->prev; k != h_ && k->c >= yl; k = k->prev) {
        if (k->c <= yr && k->a <= xr && k->b >= xl) {
          x1 = std::min<int>(x1, k->a);
          x2 = std::max<int>(x2, k->b);
          drop_keisen(k);
          absorbed = true;
          // The record k is gone and the span has changed, so the search starts afresh from the
          // tail.
          break;
        }
      }
    }
    append(h_, x1, x2, y);
  }

  // Samples a stretch about the middle of each line and looks for the nearby row with the most
  // ink. The line moves to that row if enough of the stretch is black, gets a second try with
  // three-row bands, and is dropped if that fails too.
  void checkHorizontal() {
    if (h_ == nullptr) return;
    for (Keisen* k = h_->next; k != h_; k = k->next) {
      const int length = k->b - k->a + 1;
      const int w = std::clamp(length * p(7) / 100, p(9), p(8));
      const int h = std::clamp(length * p(10) / 1000, p(12), p(11));
      int c1 = std::max(((k->a + k->b) / 2 - w) / 8, k->a / 8);
      int c2 = std::min(c1 + w / 4, k->b / 8);
      c1 = std::clamp(c1, 0, img_.bytesPerRow - 1);
      c2 = std::clamp(c2, 0, img_.bytesPerRow - 1);
      // A merged line carries the row of its newest run, so its ink may lie up to h rows higher.
      // One row lower is enough, because findHorizontal reads each row together with the next.
      const int y1 = std::max(k->c - h, 0);
      const int y2 = std::min(k->c + 1, img_.height - 1);
      int best = -1;
      int bestRow = k->c;
      for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* r = row(y);
        int sum = 0;
        for (int c = c1; c <= c2; ++c) sum += kBlackCount[r[c]];
        // The strict comparison keeps the topmost of equally black rows.
        if (sum > best) {
          best = sum;
          bestRow = y;
        }
      }
      const int span = (c2 - c1) * 8 + 8;
      // The threshold is a percentage of the sampled pixels. With 21 bytes the span is 168; at a
      // p(13) of 70, 118 black pixels pass and 117 do not.
      if (best * 100 > span * p(13)) {
        k->c = static_cast<std::int16_t>(bestRow);
        continue;
      }
      // A thin rule that a skewed scan left stepped, or that straightening
      // left wavy, fills no single row: it fills the band of three rows
      // about its middle.
      best = -1;
      for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* above = row(std::max(y - 1, 0));
        const std::uint8_t* r = row(y);
        const std::uint8_t* below = row(std::min(y + 1, img_.height - 1));
        int sum = 0;
        // The three rows are combined before counting, so a pixel column counts once however thick
        // the ink is, and the sum stays comparable with the same span.
        for (int c = c1; c <= c2; ++c) sum += kBlackCount[above[c] | r[c] | below[c]];
        if (sum > best) {
          best = sum;
          bestRow = y;
        }
      }
      if (best * 100 <= span * p(13)) {
        // The loop steps on from the record that drop_keisen returns, since k itself has left the
        // ring.
        k = drop_keisen(k);
      } else {
        k->c = static_cast<std::int16_t>(bestRow);
      }
    }
  }

  // ---- vertical

  struct Candidate {
    // The byte column, by which candidates are sorted; x is the pixel column inside that byte.
    int column;
    int x;
    int y1;
    int y2;
  };

  // The state of the run in one byte column while the rows go by; a start of -1 means that no run
  // is open. The count of rows includes bridged white ones, blackBytes does not.
  struct ColumnRun {
    int start = -1;
    int rows = 0;
    int gap = 0;
    int offsets = 0;
    int blackBytes = 0;
  };

  void findVertical() {
    const int gapLimit = p(15);
    const int shortest = p(16);
    std::vector<ColumnRun> runs(static_cast<std::size_t>(img_.bytesPerRow));
    std::vector<Candidate> found;
    auto finish = [&](int c, ColumnRun& run) {
      if (run.rows >= shortest) {
        // x is the mean offset of the first black pixel over the non-white rows. In column 10,
        // offsets 3, 3, 4 and 4 give 14 / 4 = 3, so x is 83. An open run has at least one black
        // byte, so the divisor is not zero.
        found.push_back({c, c * 8 + run.offsets / run.blackBytes, run.start, run.start + run.rows - 1});
      }
      run.start = -1;
    };
    // Row by row over all byte columns: the same runs as a scan down each
    // column, read in memory order.
    for (int y = 0; y < img_.height; ++y) {
      const std::uint8_t* r = row(y);
      for (int c = 0; c < img_.bytesPerRow; ++c) {
        ColumnRun& run = runs[static_cast<std::size_t>(c)];
        const std::uint8_t b = r[c];
        if (b != 0) {
          if (run.start < 0) {
            run.start = y;
            run.rows = 1;
            run.offsets = 0;
            run.blackBytes = 0;
          } else {
            run.rows += run.gap + 1;
          }
          run.gap = 0;
          run.offsets += kFirstBlack[b];
          ++run.blackBytes;
        } else if (run.start >= 0 && ++run.gap >= gapLimit) {
          // The run ends when the gap reaches the limit, so at most p(15) - 1 white rows are
          // bridged: with 3, two are bridged and the third closes the run.
          finish(c, run);
        }
      }
    }
    for (int c = 0; c < img_.bytesPerRow; ++c) {
      ColumnRun& run = runs[static_cast<std::size_t>(c)];
      // Runs still open at the bottom of the image are ended here.
      if (run.start >= 0) finish(c, run);
    }
    // Recorded column by column, each column's runs top to bottom.
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.column < b.column; });
    for (const Candidate& cand : found) recordVertical(cand.x, cand.y1, cand.y2);
  }

  // Merges as recordHorizontal does, with the directions exchanged, but searches the whole list.
  // The joined line takes the x of the newest piece; as pieces arrive by byte column, that is the
  // rightmost column's.
  void recordVertical(int x, int y1, int y2) {
    const int xl = std::max(x - p(17), 0);
    const int xr = std::min(x + p(17), width_ - 1);
    bool absorbed = true;
    while (absorbed && v_ != nullptr) {
      absorbed = false;
      // Only the row window grows with a merge; x stays fixed, so xl and xr hold for the whole
      // search.
      const int yl = std::max(y1 - p(18), 0);
      const int yr = std::min(y2 + p(18), img_.height - 1);
      for (Keisen* k = v_->next; k != v_; k = k->next) {
        if (k->a >= xl && k->a <= xr && k->b <= yr && k->c >= yl) {
          y1 = std::min<int>(y1, k->b);
          y2 = std::max<int>(y2, k->c);
          drop_keisen(k);
          absorbed = true;
          break;
        }
      }
    }
    append(v_, x, y1, y2);
  }

  // Tests about 2h rows round the middle of each line, pixel column by pixel column, and moves the
  // line to the blackest one. The same two tries as in checkHorizontal decide whether it stays.
  void checkVertical() {
    if (v_ == nullptr) return;
    for (Keisen* k = v_->next; k != v_; k = k->next) {
      const int length = k->c - k->b + 1;
      const int h = std::clamp(length * p(20) / 100, p(22), p(21));
      const int w = std::clamp(length * p(23) / 1000, p(25), p(24));
      // The search runs from w pixels left of the line, rounded down to a byte edge, to the end of
      // the next byte column on its right.
      const int c1 = std::max((k->a - w) / 8, 0);
      const int c2 = std::min(k->a / 8 + 1, img_.bytesPerRow - 1);
      int y1 = std::max((k->b + k->c) / 2 - h, static_cast<int>(k->b));
      int y2 = std::min(y1 + 2 * h, static_cast<int>(k->c));
      y1 = std::clamp(y1, 0, img_.height - 1);
      y2 = std::clamp(y2, 0, img_.height - 1);
      int best = -1;
      int bestColumn = k->a;
      for (int x = c1 * 8; x < (c2 + 1) * 8; ++x) {
        const int byte = x / 8;
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x % 8));
        int count = 0;
        for (int y = y1; y <= y2; ++y) count += (row(y)[byte] & mask) != 0;
        if (count > best) {
          best = count;
          bestColumn = x;
        }
      }
      if (best * 100 > (y2 - y1 + 1) * p(26)) {
        k->a = static_cast<std::int16_t>(bestColumn);
        continue;
      }
      // The twin of the horizontal band: a column stepped or wavy fills the
      // band of three columns about its middle.
      best = -1;
      const int widthPixels = img_.bytesPerRow * 8;
      // The neighbours of the outermost columns lie outside the row, so the range test must come
      // before the byte is read and the mask is shifted.
      auto ink = [&](const std::uint8_t* r, int x) {
        return x >= 0 && x < widthPixels && (r[x / 8] & (0x80 >> (x % 8))) != 0;
      };
      for (int x = c1 * 8; x < (c2 + 1) * 8; ++x) {
        int count = 0;
        for (int y = y1; y <= y2; ++y) {
          const std::uint8_t* r = row(y);
          count += ink(r, x - 1) || ink(r, x) || ink(r, x + 1);
        }
        if (count > best) {
          best = count;
          bestColumn = x;
        }
      }
      if (best * 100 <= (y2 - y1 + 1) * p(26)) {
        k = drop_keisen(k);
      } else {
        k->a = static_cast<std::int16_t>(bestColumn);
      }
    }
  }

  // ---- common

  template <typename Length>
  static void dropShort(Keisen* head, Length length, int shortest) {
    if (head == nullptr) return;
    for (Keisen* k = head->next; k != head; k = k->next) {
      // A line exactly as long as the limit stays.
      if (length(k) < shortest) k = drop_keisen(k);
    }
  }

  // Scales each coordinate as a point: at scale 2, a line from 100 to 199 becomes 200 to 398.
  static void multiply(Keisen* head, int scale) {
    if (head == nullptr || scale == 1) return;
    for (Keisen* k = head->next; k != head; k = k->next) {
      k->a = static_cast<std::int16_t>(k->a * scale);
      k->b = static_cast<std::int16_t>(k->b * scale);
      k->c = static_cast<std::int16_t>(k->c * scale);
    }
  }

  void dropNearBorder(int scale, int dpi) {
    // Comes to dpi / 5: at 300 dpi the edge is 60, and on a page 3300 rows high the horizontal
    // lines on rows 61 to 3238 stay.
    const int edge = static_cast<int>(std::trunc(50.0 * dpi * 4 / 100 / 10));  // 5 mm
    const int height = img_.height * scale;
    const int width = img_.bytesPerRow * scale * 8;
    if (h_ != nullptr) {
      for (Keisen* k = h_->next; k != h_; k = k->next)
        if (k->c <= edge || k->c >= height - 1 - edge) k = drop_keisen(k);
    }
    if (v_ != nullptr) {
      for (Keisen* k = v_->next; k != v_; k = k->next)
        if (k->a <= edge || k->a >= width - 1 - edge) k = drop_keisen(k);
    }
  }

  const ImageDesc& img_;
  int width_;
  // The heads are the caller's own, so lines appended before an exception can still be freed by
  // extract_ruled_lines.
  Keisen*& h_;
  Keisen*& v_;
};

}  // namespace

// Replaces the ruled lines in the layout state with those found in the image for this scale. A
// wrong scale or an empty image returns before the old lists are touched; running out of memory
// leaves neither the old lines nor a partial result.
short extract_ruled_lines(int scale) {
  auto& state = layout::layoutState();
  if (scale != 1 && scale != 2) return layout::kStatusNothing;
  const ImageDesc& image = state.images[scale == 1 ? 0 : 1];
  if (image.bits == nullptr || image.bytesPerRow == 0 || image.height == 0) return layout::kStatusNothing;
  scale_param_set1(scale, state.dpi);
  // Old lines must go first, or the new runs would be merged with them.
  free_hline_list(&state.hLines);
  free_vline_list(&state.vLines);
  try {
    Extraction(image, state.hLines, state.vLines).run(scale, state.dpi);
  } catch (const OutOfMemory&) {
    free_hline_list(&state.hLines);
    free_vline_list(&state.vLines);
    return layout::kStatusNoMemory;
  } catch (const std::bad_alloc&) {
    free_hline_list(&state.hLines);
    free_vline_list(&state.vLines);
    return layout::kStatusNoMemory;
  }
  // The checks can empty a ring without removing its head. Both are freed only if neither holds a
  // line, so an empty ring may stand beside a filled one, and readers should go by the count
  // rather than a null test.
  if (count_hlines(state.hLines) == 0 && count_vlines(state.vLines) == 0) {
    free_hline_list(&state.hLines);
    free_vline_list(&state.vLines);
  }
  return layout::kStatusDone;
}

namespace {

// Writes the low byte first whatever the machine's byte order, as get32 expects: 300 becomes 2C 01
// 00 00. Shifting the unsigned value keeps negative numbers well defined.
void put32(std::uint8_t* at, int v) {
  const auto u = static_cast<std::uint32_t>(v);
  at[0] = static_cast<std::uint8_t>(u);
  at[1] = static_cast<std::uint8_t>(u >> 8);
  at[2] = static_cast<std::uint8_t>(u >> 16);
  at[3] = static_cast<std::uint8_t>(u >> 24);
}

int get32(const std::uint8_t* at) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                   (static_cast<std::uint32_t>(at[2]) << 16) |
                                   (static_cast<std::uint32_t>(at[3]) << 24));
}

constexpr int kRecordBytes = 16;

// A line's coordinates are 16-bit: a record beyond that range is no line of
// this page (it would wrap round to some other place).
bool fitsLine(int v) { return v >= INT16_MIN && v <= INT16_MAX; }

}  // namespace

// Packs the lines as left, top, right and bottom, horizontal ones first, and hands back the
// unlocked block. With no lines or no memory to lock it returns 0 and leaves *count as it was.
platform::GlobalHandle keisen_to_block(std::uint16_t* count) {
  auto& state = layout::layoutState();
  const int n = count_hlines(state.hLines) + count_vlines(state.vLines);
  if (n == 0) return 0;
  const platform::GlobalHandle block = platform::globalAlloc(static_cast<std::size_t>(n) * kRecordBytes);
  std::uint8_t* at = platform::globalLock(block);
  if (at == nullptr) return 0;
  auto write = [&](int l, int t, int r, int b) {
    put32(at, l);
    put32(at + 4, t);
    put32(at + 8, r);
    put32(at + 12, b);
    at += kRecordBytes;
  };
  if (state.hLines != nullptr)
    for (Keisen* k = state.hLines->next; k != state.hLines; k = k->next) write(k->a, k->c, k->b, k->c);
  if (state.vLines != nullptr)
    for (Keisen* k = state.vLines->next; k != state.vLines; k = k->next) write(k->a, k->b, k->a, k->c);
  platform::globalUnlock(block);
  if (count != nullptr) *count = static_cast<std::uint16_t>(n);
  return block;
}

// Rebuilds both lists from such a block. The old lines are freed only after the lock succeeds, so
// a block that cannot be locked changes nothing.
short keisen_from_block(platform::GlobalHandle block, int count) {
  const std::uint8_t* at = platform::globalLock(block);
  if (at == nullptr) return layout::kStatusNoImage;
  auto& state = layout::layoutState();
  free_hline_list(&state.hLines);
  free_vline_list(&state.vLines);
  // The block's own size bounds the loop as well as count: 40 bytes hold two whole records, even
  // if count says five.
  const int held = static_cast<int>(std::min<std::size_t>(platform::globalSize(block) / kRecordBytes, 0x7FFF));
  short status = 0;
  for (int i = 0; i < std::min(count, held); ++i, at += kRecordBytes) {
    const int left = get32(at), top = get32(at + 4), right = get32(at + 8), bottom = get32(at + 12);
    if (left < 0 || !fitsLine(top) || !fitsLine(right) || !fitsLine(bottom) || !fitsLine(left)) continue;
    // The direction is told from the coordinates alone: equal rows make a horizontal line, equal
    // columns a vertical one, and a slanting record is passed over. A single point counts as
    // horizontal.
    if (top == bottom) {
      Keisen* k = append_hline(&state.hLines);
      if (k == nullptr) {
        status = layout::kStatusNoMemory;
        // Leaves the loop rather than the function, so that the block is still unlocked; lines
        // read so far stay in the lists.
        break;
      }
      k->a = static_cast<std::int16_t>(left), k->b = static_cast<std::int16_t>(right), k->c = static_cast<std::int16_t>(top);
    } else if (left == right) {
      Keisen* k = append_vline(&state.vLines);
      if (k == nullptr) {
        status = layout::kStatusNoMemory;
        break;
      }
      k->a = static_cast<std::int16_t>(left), k->b = static_cast<std::int16_t>(top), k->c = static_cast<std::int16_t>(bottom);
    }
  }
  platform::globalUnlock(block);
  return status;
}
