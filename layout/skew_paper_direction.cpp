// Paper direction; see skew_paper_direction.h.
#include "layout/skew_paper_direction.h"

#include "layout/bit_image.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/pixel_groups.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "layout/skew_fit.h"
#include "recognition/character_codes.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using layout::skewMm;
using layout::skewTenthMm;

constexpr int kColumns = 5;
constexpr int kColumnMm = 30;
constexpr int kRows = 10;
constexpr int kRowMm = 15;
constexpr int kInsetMm = 1;
constexpr int kComponentTenths = 5;     // components from 0.5 mm
constexpr int kLargestMm = 5;           // a sample is at most 5 mm either way
constexpr int kSmallestTenths = 11;     // and at least 1.1 mm
constexpr int kMostElongation = 160;    // percent, either way
constexpr int kMergeScanMm = 2;
constexpr int kMergeGapTenths = 2;
constexpr int kLeastPerCell = 8;
constexpr int kLeastPerSparseCell = 3;  // on a page with too few samples from full cells
constexpr int kMostCells = 50;
constexpr int kMostSamples = 70;
constexpr int kSampleMargin = 1;        // distance by which a sample's best turn must lead
// A kana's few strokes are a shape that digits and marks take too, and they
// read nearly as well turned (a full-width ２ reads う upright and と upside
// down, 31 apart): a sample read best as a kana must lead by this much.
// Kanji that tell the way up lead by a hundred and more.
constexpr int kKanaMargin = 50;
// A turn read this poorly counts as not read at all: a turn the engine
// rejects outright (its largest distance) would otherwise outweigh the
// clear readings of several other samples in the sums.
constexpr std::int32_t kPoorestDistance = 1500;
// Samples much smaller or larger than the page's characters (a radical cut
// off its kanji, two characters run together) vote for any turn alike: only
// samples whose larger side is within these percentages of the characters'
// size are read.
constexpr int kLeastSizePercent = 75;
constexpr int kMostSizePercent = 120;
constexpr int kCharacterSizePercent = 75;  // the characters' size: the upper quartile of the components' sides
// The turn read best, by the summed distances, is answered when at least
// this many samples voted for it and more than for any other turn.
constexpr int kLeastWinnerVotes = 3;
// A clear winner, by which a vote may end before its last samples are read:
constexpr int kLeastVotes = 5;          // samples that agree on the leading turn,
constexpr int kVoteMargin = 2;          // twice the runner-up's votes,
constexpr int kSumLeadPercent = 10;     // and summed distances this much below the runner-up's
constexpr int kLandslideVotes = 20;     // votes after which a far lead ends the reading
constexpr int kLandslideMargin = 4;     // times the runner-up's votes
constexpr int kEnglishBlockMm = 60;     // side of the square the English engine reads
// Read the right way up, English text reads at 97-100 % confidence; turned,
// the model still reads letters, at 89-96 % on its side and up to 97 %
// upside down (o, s and x read alike, u and n, d and p as one another).
constexpr int kLeastEnglishConfidence = 97;
constexpr int kEnglishMargin = 2;       // confidence points between the best turn and the next

// One flag a sampling cell, row by row (there are never more cells than
// asked for).
using CellFlags = std::bitset<kColumns * kRows>;

struct FreeBits {
  void operator()(std::uint8_t* bits) const { std::free(bits); }
};
using OwnedBits = std::unique_ptr<std::uint8_t, FreeBits>;

void dropWhere(rect_record* list, auto predicate) {
  if (layout::ringEmpty(list)) return;
  for (rect_record* r = list->next; r != list; r = r->next)
    if (predicate(r->right - r->left + 1, r->bottom - r->top + 1)) r = drop_rect(r);
}

}  // namespace

short crop_bits(ImageDesc* out, const ImageDesc* src, const Rect16* rect) {
  const int width = rect->right - rect->left + 1;
  const int height = rect->bottom - rect->top + 1;
  if (width <= 0 || height <= 0) return layout::kStatusNoMemory;
  const int rowBytes = (width + 7) / 8;
  auto* bits = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(rowBytes) * height, 1));
  if (bits == nullptr) return layout::kStatusNoMemory;
  // Only the part of the rectangle on the page is copied: the rest of the
  // square stays white rather than reading past the page's rows.
  const int left = std::max<int>(rect->left, 0);
  const int right = std::min<int>(rect->right, src->widthPixels() - 1);
  const int top = std::max<int>(rect->top, 0);
  const int bottom = std::min<int>(rect->bottom, src->height - 1);
  if (src->bits != nullptr) {
    for (int y = top; y <= bottom; ++y) {
      const std::uint8_t* row = src->bits + static_cast<std::size_t>(y) * src->bytesPerRow;
      std::uint8_t* dst = bits + static_cast<std::size_t>(y - rect->top) * rowBytes;
      for (int x = left; x <= right; ++x) {
        if (row[x >> 3] & (0x80 >> (x & 7))) {
          const int dx = x - rect->left;
          dst[dx >> 3] |= static_cast<std::uint8_t>(0x80 >> (dx & 7));
        }
      }
    }
  }
  out->bits = bits;
  out->bytesPerRow = static_cast<std::uint16_t>(rowBytes);
  out->height = static_cast<std::uint16_t>(height);
  out->dpi = src->dpi;
  return layout::kStatusDone;
}

namespace {

// The most votes and the smallest summed distance of the turns but `best`.
struct RunnerUp {
  int votes = 0;
  std::int64_t sum = -1;
};
RunnerUp runnerUp(int best, const int (&votes)[4], const std::int32_t (&sums)[4]) {
  RunnerUp second;
  for (int k = 0; k < 4; ++k) {
    if (k == best) continue;
    second.votes = std::max(second.votes, votes[k]);
    if (second.sum < 0 || sums[k] < second.sum) second.sum = sums[k];
  }
  return second;
}

// Which of the four turns leads clearly: its index, or -1.  The summed
// distances and the samples' votes name the same turn, enough samples voted
// for it, and it leads clearly on both counts: a vote so far ahead may end
// early (readWinner would give the same turn).
int clearWinner(const int (&votes)[4], const std::int32_t (&sums)[4]) {
  int byVotes = 0;
  int bySums = 0;
  for (int k = 1; k < 4; ++k) {
    if (votes[k] > votes[byVotes]) byVotes = k;
    if (sums[k] < sums[bySums]) bySums = k;
  }
  if (byVotes != bySums || votes[byVotes] < kLeastVotes) return -1;
  const int best = bySums;
  const RunnerUp second = runnerUp(best, votes, sums);
  const bool votesLead = votes[best] >= kVoteMargin * second.votes;
  const bool sumsLead = (second.sum - sums[best]) * 100 >= second.sum * kSumLeadPercent;
  return votesLead && sumsLead ? best : -1;
}

// Which of the four turns the page reads best in: the one with the smallest
// summed distance (a tie keeps the earlier turn), or -1 when the samples'
// votes do not bear it out.  Votes split on many pages (vertical text set
// solid, a few short lines), and the sums still name the way up; but an
// answer turns the user's page, so a turn is answered only when at least a
// few samples voted for it and more than for any other turn: a page whose
// votes name another turn, or none, is left as it stands.
int readWinner(const int (&votes)[4], const std::int32_t (&sums)[4]) {
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (sums[k] < sums[best]) best = k;
  if (votes[best] < kLeastWinnerVotes) return -1;
  for (int k = 0; k < 4; ++k)
    if (k != best && votes[k] >= votes[best]) return -1;
  return best;
}

// The samples that weighed in, and of them those that read as Latin letters
// in each turn.  Latin letters read as Latin in their own way up and, many
// of them, upside down too (u and n, d and p, o, s, x), and on their side
// as kana and kanji: on a page of Latin text the readings as Latin letters
// in the page's way up and its half turn together number at least half the
// samples, in the two other turns far fewer.
struct LatinCount {
  int weighed = 0;
  int inTurn[4] = {0, 0, 0, 0};
  // The most samples read as Latin letters in two turns half a turn apart.
  int alongAxis() const { return std::max(inTurn[0] + inTurn[2], inTurn[1] + inTurn[3]); }
  bool latinText() const { return weighed > 0 && 2 * alongAxis() >= weighed; }
  // Whether most of the samples read as Latin letters as the page stands
  // or turned by a half turn.
  bool mostlyUprightOrUpsideDown() const { return 2 * std::max(inTurn[0], inTurn[2]) >= weighed; }
  // Whether `left` more samples could make them latinText(): each adds
  // one sample and at most two readings along an axis.
  bool couldBecomeLatinText(int left) const { return 2 * alongAxis() + 3 * left >= weighed; }
};

// The counts of one vote.
struct PaperVote {
  int votes[4] = {0, 0, 0, 0};
  std::int32_t sums[4] = {0, 0, 0, 0};
  LatinCount latin;
  // The Japanese samples' answer: the turn read best, or -1.  On a page of
  // Latin text the Japanese engine reads the letters on their side as well
  // as upright, or better, and its votes and sums name any turn: only a
  // clear winner is an answer there.
  int winner() const { return latin.latinText() ? clearWinner(votes, sums) : readWinner(votes, sums); }
};

// Whether the vote can end before its last `left` samples are read: no
// reading of theirs could take the lead from `leader` (the clear winner now)
// nor make it less than clear, even if each of them voted for the runner-up
// and read the leader's turn at the poorest distance and every other turn
// at none, nor make the page one of Latin text, which is the English
// engine's to decide.
bool vote_settled(int leader, const int (&votes)[4], const std::int32_t (&sums)[4], int left,
                  const LatinCount& latin) {
  if (leader < 0 || left == 0) return false;
  if (latin.couldBecomeLatinText(left)) return false;
  const RunnerUp second = runnerUp(leader, votes, sums);
  if (votes[leader] < kVoteMargin * (second.votes + left)) return false;
  const std::int64_t leaderWorst = sums[leader] + std::int64_t{kPoorestDistance} * left;
  return second.sum > leaderWorst && (second.sum - leaderWorst) * 100 >= second.sum * kSumLeadPercent;
}

// The readings of a sample's square in the four turns, kept through one
// page's vote: a sparse page's second round reads the cells of the first
// again, and the same square reads the same.
struct SquareReading {
  std::int32_t distance[4] = {0, 0, 0, 0};
  std::uint16_t code[4] = {0, 0, 0, 0};
};
using SquareReadings = std::map<std::array<int, 3>, SquareReading>;  // by left, top, side

constexpr short kTurnDegrees[4] = {0, 270, 180, 90};

int largerSide(const rect_record* r) { return std::max(r->right - r->left + 1, r->bottom - r->top + 1); }

// The larger side below which `percent` of `sides` lie.
int sideAtPercent(std::vector<int> sides, int percent) {
  if (sides.empty()) return 0;
  const auto at = sides.begin() + static_cast<std::ptrdiff_t>(sides.size() * percent / 100);
  std::nth_element(sides.begin(), at, sides.end());
  return *at;
}

void addSides(const rect_record* list, std::vector<int>& sides) {
  if (layout::ringEmpty(list)) return;
  for (const rect_record* s = list->next; s != list; s = s->next) sides.push_back(largerSide(s));
}

// The larger side of the samples' upper quartile: the size of the page's
// characters, which neither pieces of characters nor a few larger headings
// move.
int characterSize(const rect_record* samples) {
  std::vector<int> sides;
  addSides(samples, sides);
  return sideAtPercent(std::move(sides), kCharacterSizePercent);
}

// The kinds whose shapes tell which way is up.
constexpr std::uint16_t kTelling =
    recognition::kKindHiragana | recognition::kKindKatakana | recognition::kKindKanji | recognition::kKindLatin;

// The vote of vote_paper_direction among the samples of the characters'
// size, which is at least `page_size`, into `*vote`: 1, or -111 (memory, or
// the engine failed).
short vote_telling_samples(const rect_record* samples, const ImageDesc* image, int page_size, PaperVote* vote,
                           SquareReadings& squares) {
  auto& state = layout::layoutState();
  *vote = {};
  int (&votes)[4] = vote->votes;
  std::int32_t (&sums)[4] = vote->sums;
  LatinCount* latin = &vote->latin;
  if (!state.japanese) return layout::kStatusNoMemory;
  if (!layout::ringEmpty(samples)) {
    const int size = std::max(characterSize(samples), page_size);
    const auto ofCharacterSize = [size](const rect_record* s) {
      const int larger = largerSide(s);
      return larger * 100 >= size * kLeastSizePercent && larger * 100 <= size * kMostSizePercent;
    };
    int unread = 0;  // samples of the characters' size not yet read
    for (const rect_record* s = samples->next; s != samples; s = s->next) unread += ofCharacterSize(s) ? 1 : 0;
    for (const rect_record* s = samples->next; s != samples; s = s->next) {
      if (!ofCharacterSize(s)) continue;
      --unread;
      const int larger = largerSide(s);
      // A side of whole 16-pixel steps keeps the cell square through the
      // quarter turns, whose rows are padded to 16 bits.
      const int side = (larger + 15) / 16 * 16;
      // The square is centred on the sample, so that every turn of it
      // shows the character in the same place.
      const int left = (s->left + s->right + 1) / 2 - side / 2;
      const int top = (s->top + s->bottom + 1) / 2 - side / 2;
      const auto [known, fresh] = squares.try_emplace({left, top, side});
      SquareReading& reading = known->second;
      if (fresh) {
        const Rect16 square{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                            static_cast<std::int16_t>(left + side - 1), static_cast<std::int16_t>(top + side - 1)};
        ImageDesc cell;
        if (crop_bits(&cell, image, &square) != layout::kStatusDone) {
          squares.erase(known);
          return layout::kStatusNoMemory;
        }
        OwnedBits owner(cell.bits);
        // The engine reads the whole cell, every turn of it.
        const recognition::CharRect whole{0, 0, static_cast<std::int16_t>(side - 1),
                                          static_cast<std::int16_t>(side - 1)};
        for (int k = 0; k < 4; ++k) {
          recognition::CellResult result;
          const recognition::EngineImage engineImage{cell.bits, cell.bytesPerRow, cell.height, image->dpi};
          ImageDesc turned;
          if (state.japanese->readCell(engineImage, whole, result) < recognition::kEngineDone ||
              (k < 3 && rotate_right(&cell, &turned) != layout::kStatusDone)) {
            squares.erase(known);
            return layout::kStatusNoMemory;
          }
          reading.distance[k] = std::min<std::int32_t>(result.distance, kPoorestDistance);
          reading.code[k] = result.best();
          if (k == 3) break;
          owner.reset(turned.bits);
          cell = turned;
        }
      }
      const std::int32_t (&distance)[4] = reading.distance;
      const std::uint16_t (&code)[4] = reading.code;
      // A sample votes only for a turn it reads clearly better than the
      // others: symmetric shapes (一, 口, o, l) read alike every way.
      int best = 0;
      for (int k = 1; k < 4; ++k)
        if (distance[k] < distance[best]) best = k;
      // Digits and signs turned read as one another (6 and 9, 0, 8, 1,
      // brackets): on a form whose fuller cells hold only amounts they
      // outvoted the few kanji. A sample that reads best as a digit or a
      // sign does not weigh in.
      if ((recognition::kindOfCode(code[best]) & kTelling) == 0) continue;
      ++latin->weighed;
      for (int k = 0; k < 4; ++k)
        if ((recognition::kindOfCode(code[k]) & recognition::kKindLatin) != 0) ++latin->inTurn[k];
      for (int k = 0; k < 4; ++k) sums[k] += distance[k];
      const bool kana = (recognition::kindOfCode(code[best]) & (recognition::kKindHiragana | recognition::kKindKatakana)) != 0;
      const int margin = kana ? kKanaMargin : kSampleMargin;
      bool clear = true;
      for (int k = 0; k < 4; ++k)
        if (k != best && distance[k] - distance[best] < margin) clear = false;
      if (clear) ++votes[best];
      // A landslide is not read to its end: most pages are decided by
      // their first few dozen samples.  Those of a page of Latin text are
      // read on, for the count that sends it to the English engine.
      const int leader = clearWinner(votes, sums);
      if (leader >= 0 && votes[leader] >= kLandslideVotes && !latin->latinText()) {
        int second = 0;
        for (int k = 0; k < 4; ++k)
          if (k != leader) second = std::max(second, votes[k]);
        if (votes[leader] >= kLandslideMargin * second) break;
      }
      if (vote_settled(leader, votes, sums, unread, *latin)) break;
    }
  }
  return layout::kStatusDone;
}

// The Japanese samples' answer alone: 1 with `*degrees`, or 0.
short japanese_answer(const PaperVote& vote, short* degrees) {
  const int winner = vote.winner();
  *degrees = winner < 0 ? 0 : kTurnDegrees[winner];
  return winner < 0 ? layout::kStatusNothing : layout::kStatusDone;
}

}  // namespace

short vote_paper_direction(const rect_record* samples, const ImageDesc* image, short* degrees) {
  PaperVote vote;
  SquareReadings squares;
  *degrees = 0;
  const short status = vote_telling_samples(samples, image, 0, &vote, squares);
  return status == layout::kStatusDone ? japanese_answer(vote, degrees) : status;
}

short english_paper_direction(const rect_record* samples, const ImageDesc* image, short* degrees) {
  auto& state = layout::layoutState();
  *degrees = 0;
  if (!state.english || layout::ringEmpty(samples)) return layout::kStatusNothing;
  // The block read is a square about the samples' centre: a few lines of
  // text wherever the page has them.
  long sx = 0, sy = 0;
  int n = 0;
  for (const rect_record* s = samples->next; s != samples; s = s->next, ++n) {
    sx += (s->left + s->right) / 2;
    sy += (s->top + s->bottom) / 2;
  }
  const int dpi = image->dpi > 0 ? image->dpi : 300;
  int side = std::min({skewMm(kEnglishBlockMm, dpi), image->widthPixels(), static_cast<int>(image->height)});
  side = side / 16 * 16;
  if (side < 64) return layout::kStatusNothing;
  const int left = std::clamp(static_cast<int>(sx / n) - side / 2, 0, image->widthPixels() - side);
  const int top = std::clamp(static_cast<int>(sy / n) - side / 2, 0, static_cast<int>(image->height) - side);
  const Rect16 square{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                      static_cast<std::int16_t>(left + side - 1), static_cast<std::int16_t>(top + side - 1)};
  ImageDesc cell;
  if (crop_bits(&cell, image, &square) != layout::kStatusDone) return layout::kStatusNoMemory;
  OwnedBits owner(cell.bits);
  const recognition::CharRect whole{0, 0, static_cast<std::int16_t>(side - 1), static_cast<std::int16_t>(side - 1)};
  int confidence[4] = {-1, -1, -1, -1};
  for (int k = 0; k < 4; ++k) {
    confidence[k] = state.english->readingConfidence(
        recognition::EngineImage{cell.bits, cell.bytesPerRow, cell.height, static_cast<std::uint16_t>(dpi)}, whole);
    if (k == 3) break;
    ImageDesc turned;
    if (rotate_right(&cell, &turned) != layout::kStatusDone) return layout::kStatusNoMemory;
    owner.reset(turned.bits);
    cell = turned;
  }
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (confidence[k] > confidence[best]) best = k;
  int second = -1;
  for (int k = 0; k < 4; ++k)
    if (k != best) second = std::max(second, confidence[k]);
  if (confidence[best] < kLeastEnglishConfidence || confidence[best] - second < kEnglishMargin)
    return layout::kStatusNothing;
  *degrees = kTurnDegrees[best];
  return layout::kStatusDone;
}

namespace {

// The answer of one vote: the Japanese samples' on a page not of Latin
// text; the English engine's on pages they leave undecided and on pages of
// Latin text, whose letters on their side read to the Japanese engine as
// kana and kanji, often better than upright (and upside-down letters read
// as kana as the page stands), so that their vote may name any turn.  Where
// the English engine is unsure, a clear answer of the Japanese samples
// stands, but for a turn of a page whose samples mostly read as Latin as
// it stands or by a half turn (no turn): 1 with `*degrees`, 0, or -111.
short decide_paper_direction(const PaperVote& vote, const rect_record* samples, const ImageDesc* image,
                             short* degrees) {
  const short japanese = japanese_answer(vote, degrees);
  if (japanese == layout::kStatusDone && !vote.latin.latinText()) return japanese;
  const short voted = *degrees;
  const short english = english_paper_direction(samples, image, degrees);
  if (english != layout::kStatusNothing || japanese == layout::kStatusNothing) return english;
  if (voted != 0 && vote.latin.mostlyUprightOrUpsideDown()) return layout::kStatusNothing;
  *degrees = voted;
  return japanese;
}

// The components of every sampling cell that have a character's size and
// shape, row by row; a cell of a figure keeps none.  Taken once for both
// passes of the sampling and for the size of the page's characters.
class CellComponents {
 public:
  CellComponents() = default;
  CellComponents(const CellComponents&) = delete;
  CellComponents& operator=(const CellComponents&) = delete;
  ~CellComponents() {
    for (rect_record*& list : lists) free_rect_list(&list);
  }
  // False when memory runs out.
  bool collect(const ImageDesc* image, const layout::SkewCells& cells) {
    const int dpi = image->dpi;
    const int largest = skewMm(kLargestMm, dpi);
    const int smallest = skewTenthMm(kSmallestTenths, dpi);
    const auto too_large = [largest](int w, int h) { return w > largest || h > largest; };
    for (int row = 0; row < cells.rows; ++row) {
      for (int column = 0; column < cells.columns; ++column) {
        rect_record*& list = lists.emplace_back(nullptr);
        const Rect16 cell = cells.cell(column, row);
        short kind = 0;
        classify_region(&kind, image, &cell);
        if (kind == layout::kKindFigure) continue;
        if (group_pixels(&list, image, &cell, 1, skewTenthMm(kComponentTenths, dpi)) == layout::kStatusNoMemory)
          return false;
        dropWhere(list, too_large);
        merge_near_components(list, skewMm(kMergeScanMm, dpi), skewTenthMm(kMergeGapTenths, dpi));
        dropWhere(list, too_large);
        dropWhere(list, [smallest](int w, int h) { return w < smallest || h < smallest; });
        dropWhere(list, [](int w, int h) { return h * 100 > w * kMostElongation || w * 100 > h * kMostElongation; });
      }
    }
    return true;
  }
  // The size of the characters of the whole page (the upper quartile of its
  // components), below which the samples' own size must not fall: the
  // fullest cells of a form can hold only amounts, whose digits are smaller
  // than its kanji and, read one by one, pass for kana in some turn.
  int characterSize() const {
    std::vector<int> sides;
    for (const rect_record* list : lists) addSides(list, sides);
    return sideAtPercent(std::move(sides), kCharacterSizePercent);
  }
  std::vector<rect_record*> lists;
};

// How many components of `list` are large enough to vote beside characters
// of `size`.
int count_voting(const rect_record* list, int size) {
  int n = 0;
  if (!layout::ringEmpty(list))
    for (const rect_record* r = list->next; r != list; r = r->next) n += largerSide(r) * 100 >= size * kLeastSizePercent;
  return n;
}

// The components of the cells that hold at least `least_per_cell` of them,
// into `samples`, until enough that can vote beside characters of `size`
// are taken (`*full`): digits too small to vote must not fill the list
// before the cells of the page's words are reached.  False when memory runs
// out.  Cells marked in `taken` are passed over, and the cells sampled are
// marked there.
bool gather_paper_samples(const CellComponents& components, int least_per_cell, int size, CellFlags& taken,
                          rect_record** samples, bool* full) {
  int cells_taken = 0;
  int voting = 0;
  bool enough = false;
  for (std::size_t index = 0; index < components.lists.size() && !enough; ++index) {
    if (taken[index]) continue;
    const rect_record* list = components.lists[index];
    if (count_rects(list) < least_per_cell) continue;
    if (copy_rect_list(list, samples) != layout::kStatusDone) return false;
    ++cells_taken;
    voting += count_voting(list, size);
    taken[index] = true;
    enough = cells_taken > kMostCells || voting > kMostSamples;
  }
  *full = enough;
  return true;
}

}  // namespace

short find_paper_direction(const ImageDesc* image, short* degrees) {
  *degrees = 0;
  const int dpi = image->dpi;
  const layout::SkewCells cells =
      layout::skew_cells(image, kColumns, skewMm(kColumnMm, dpi), kRows, skewMm(kRowMm, dpi), skewMm(kInsetMm, dpi));
  // A sparse page (labels beside their values, a few short lines) may have
  // no cell that full, or too few samples for the vote to decide: its
  // fuller cells are sampled then, and the vote again has to be clear. A
  // page that gave all the samples a vote takes is not read again, unless
  // most of them read as digits or signs, or were not of the characters'
  // size, and so did not vote (a form whose first full cells hold only
  // amounts): then the cells not yet read are sampled as a sparse page's are.
  CellComponents components;
  if (!components.collect(image, cells)) return layout::kStatusNoMemory;
  const int size = components.characterSize();
  CellFlags taken;
  SquareReadings squares;
  short status = layout::kStatusNothing;
  for (const int least_per_cell : {kLeastPerCell, kLeastPerSparseCell}) {
    rect_record* samples = nullptr;
    bool full = false;
    CellFlags passed = taken;
    if (!gather_paper_samples(components, least_per_cell, size, passed, &samples, &full)) {
      free_rect_list(&samples);
      return layout::kStatusNoMemory;
    }
    int read = 0;
    PaperVote vote;
    if (!layout::ringEmpty(samples)) {
      read = count_rects(samples);
      status = vote_telling_samples(samples, image, size, &vote, squares);
      if (status == layout::kStatusDone) status = decide_paper_direction(vote, samples, image, degrees);
    }
    free_rect_list(&samples);
    if (status != layout::kStatusNothing) break;
    if (full) {
      if (2 * vote.latin.weighed >= read) break;
      taken = passed;
    }
  }
  return status;
}

short auto_rotate_paper(const ImageDesc* page, short mode) {
  if (page->bits == nullptr) return 3;
  if (mode != 0) return layout::kStatusDone;
  short degrees = 0;
  const short status = find_paper_direction(page, &degrees);
  if (status == layout::kStatusNoMemory) return layout::kStatusNoImage;
  if (status == layout::kStatusNothing) return 0;
  return degrees;
}
