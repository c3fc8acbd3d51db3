// Template matching; see template_matching.h.
//
// Parameters come from the template set, converted for the page's dpi:
// 1/2 line minimums, 5 along-tolerance of horizontal ends, 6 across-
// tolerance of horizontal lines, 7 and 10 length differences (percent), 8
// across-tolerance of vertical lines, 9 along-tolerance of vertical ends,
// 11 the overlap (percent) that snaps a field edge to a line.
#include "layout/template_matching.h"

#include "layout/field_rings.h"
#include "layout/keisen_lists.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/line_field_steps.h"
#include "layout/parameter_tables.h"

#include <algorithm>
#include <cstdlib>

namespace layout {

namespace {

int param(int number) { return parameterTables().set3(number); }

// Calls `visit` for the valid lines of a circular ring in ring order, skipping the head. A null
// head counts as an empty ring. The walk cannot be stopped early, so a visitor that has enough
// must ignore the remaining calls.
template <typename Visit>
void forValid(const Keisen* head, bool horizontal, Visit visit) {
  if (head == nullptr) return;
  for (const Keisen* k = head->next; k != head; k = k->next) {
    if (horizontal ? valid_hline(*k) : valid_vline(*k)) visit(*k);
  }
}

// Percentage of the template's valid line length that page lines cover once the template is
// shifted by (dx, dy). Both directions add to one total, so long lines weigh more than short ones.
// A template line from 100 to 299 has length 200; page pieces 100..199 and 220..299 on it add 100
// + 80, which gives 90.0.
double coveredShare(const KeisenPair& page, const KeisenPair& templ, int dx, int dy, int divisor) {
  long total = 0;
  long matched = 0;
  // Horizontal lines lie along x at a row, vertical ones along y at a column.
  for (const bool horizontal : {true, false}) {
    // The division is integral and the comparisons below are strict: a parameter of 6 with divisor
    // 3 gives 2, which accepts offsets of -1 to 1.
    const int tolerance = (horizontal ? param(6) : param(8)) / divisor;
    const int along = horizontal ? dx : dy;
    const int across = horizontal ? dy : dx;
    forValid(horizontal ? templ.horizontal : templ.vertical, horizontal, [&](const Keisen& t) {
      const int at = (horizontal ? t.c : t.a) + across;
      const int from = (horizontal ? t.a : t.b) + along;
      const int to = (horizontal ? t.b : t.c) + along;
      const long length = to - from + 1;
      total += length;
      const long slack = length * 2 / 100;
      long sum = 0;
      forValid(horizontal ? page.horizontal : page.vertical, horizontal, [&](const Keisen& p) {
        const int pAt = horizontal ? p.c : p.a;
        const int pFrom = horizontal ? p.a : p.b;
        const int pTo = horizontal ? p.b : p.c;
        if (at - tolerance < pAt && pAt < at + tolerance && pFrom > from - slack && pTo < to + slack) {
          sum += pTo - pFrom + 1;
        }
      });
      // Several page lines within the tolerance can add up to more than the template line, as with
      // a doubled rule. The cap keeps such a surplus from making up for another line that is
      // missing.
      matched += std::min(sum, length);
    });
  }
  // A template without valid lines scores 0, which also avoids a division by zero.
  if (total <= 0) return 0.0;
  return static_cast<double>(matched) * 100.0 / static_cast<double>(total);
}

void shiftRect(std::int16_t* left, std::int16_t* top, std::int16_t* right, std::int16_t* bottom, int dx, int dy) {
  *left = static_cast<std::int16_t>(*left + dx);
  *right = static_cast<std::int16_t>(*right + dx);
  *top = static_cast<std::int16_t>(*top + dy);
  *bottom = static_cast<std::int16_t>(*bottom + dy);
}

// Moves the template's lines and fields by (dx, dy).  A field's character
// blocks and children move with it, so they stay inside the field.
void shiftTemplate(userfld* fields, KeisenPair& templ, int dx, int dy) {
  // Whatever the parameter names suggest, both calls pass dx first and dy second. A horizontal
  // line has its x ends in a and b and its y in c; a vertical one has its x in a and its y ends in
  // b and c. Lines that fail the validity test are moved too, so the whole ring keeps its relative
  // layout.
  auto moveLines = [](Keisen* head, int along, int across, bool horizontal) {
    if (head == nullptr) return;
    for (Keisen* k = head->next; k != head; k = k->next) {
      if (horizontal) {
        k->a = static_cast<std::int16_t>(k->a + along);
        k->b = static_cast<std::int16_t>(k->b + along);
        k->c = static_cast<std::int16_t>(k->c + across);
      } else {
        k->a = static_cast<std::int16_t>(k->a + along);
        k->b = static_cast<std::int16_t>(k->b + across);
        k->c = static_cast<std::int16_t>(k->c + across);
      }
    }
  };
  moveLines(templ.horizontal, dx, dy, true);
  moveLines(templ.vertical, dx, dy, false);
  if (fields == nullptr) return;
  for (userfld* f = fields->next; f != fields; f = f->next) {
    shiftRect(&f->left, &f->top, &f->right, &f->bottom, dx, dy);
    if (f->blocks != nullptr) {
      for (recg* r = f->blocks->next; r != f->blocks; r = r->next) shiftRect(&r->left, &r->top, &r->right, &r->bottom, dx, dy);
    }
    if (f->children != nullptr) {
      for (userfld* c = f->children->next; c != f->children; c = c->next) {
        shiftRect(&c->left, &c->top, &c->right, &c->bottom, dx, dy);
      }
    }
  }
}

struct ShiftCandidate {
  double similarity;
  int dx, dy;
};

// One fine move for both directions.  For a horizontal line `pos` is its y
// (c) and the ends are a and b; for a vertical line `pos` is its x (a) and
// the ends are b and c.
short moveLinesLocally(userfld* fields, const KeisenPair& page, KeisenPair& templ, bool horizontal) {
  Keisen* templHead = horizontal ? templ.horizontal : templ.vertical;
  const Keisen* pageHead = horizontal ? page.horizontal : page.vertical;
  // With no lines on one side there is nothing to pair, and the template stays where the coarse
  // shift put it.
  if (templHead == nullptr || pageHead == nullptr || templHead->next == templHead || pageHead->next == pageHead) {
    return kStatusDone;
  }
  const int along = horizontal ? param(5) : param(9);
  const int across = horizontal ? param(6) : param(8);
  const int lengthPercent = horizontal ? param(7) : param(10);
  const int edgeTolerance = across;
  const int overlapPercent = param(11);
  auto pos = [horizontal](const Keisen& k) { return horizontal ? k.c : k.a; };
  auto start = [horizontal](const Keisen& k) { return horizontal ? k.a : k.b; };
  auto end = [horizontal](const Keisen& k) { return horizontal ? k.b : k.c; };

  // The score to hold: a move is kept only if the strict similarity does not fall below it, and it
  // then becomes the new base. Later lines are therefore judged with the earlier moves in place.
  double base = strict_distance_of_lines(page, templ, 0, 0);
  // Counts invalid lines as well, since the loop step also runs on `continue`. It is the line's
  // place in the ring and is used to find the same line in a copy, which relies on the copy
  // keeping the ring's order.
  int index = 0;
  for (Keisen* t = templHead->next; t != templHead; t = t->next, ++index) {
    if (!(horizontal ? valid_hline(*t) : valid_vline(*t))) continue;
    // Taken before the line is moved, because the field edges further down are compared with the
    // old position.
    const int p0 = pos(*t), s0 = start(*t), e0 = end(*t);
    const Keisen* best = nullptr;
    int bestDiff = 10000;
    forValid(pageHead, horizontal, [&](const Keisen& p) {
      if (!(s0 - along < start(p) && start(p) < s0 + along && e0 - along < end(p) && end(p) < e0 + along &&
            p0 - across < pos(p) && pos(p) < p0 + across)) {
        return;
      }
      // Among the page lines within all three tolerances the one closest in length wins, not the
      // nearest one; on a tie the first in the ring stays.
      const int diff = std::abs((e0 - s0) - (end(p) - start(p)));
      if (diff < bestDiff) {
        bestDiff = diff;
        best = &p;
      }
    });
    // The length difference must be below a percentage of the template line's length. For a line
    // of 200 and 5 percent the limit is 10, so 9 passes and 10 does not.
    if (best == nullptr || bestDiff >= (e0 - s0 + 1) * lengthPercent / 100) continue;

    // The move is tried on a copy so that a rejected one leaves the template untouched. The copy
    // is freed on both paths, including when copying fails halfway.
    KeisenPair copy;
    if (copy_keisen_lists(&templ, &copy) != kStatusDone) {
      free_keisen_pair(&copy);
      return kStatusNoMemory;
    }
    Keisen* moved = (horizontal ? copy.horizontal : copy.vertical)->next;
    for (int i = 0; i < index; ++i) moved = moved->next;
    (horizontal ? moved->c : moved->a) = pos(*best);
    const double s = strict_distance_of_lines(page, copy, 0, 0);
    free_keisen_pair(&copy);
    // An equal score is accepted too, so a line settles on the page line's position even where the
    // strict share does not change.
    if (s >= base) {
      (horizontal ? t->c : t->a) = pos(*best);
      base = s;
    }

    // Field edges near the line follow it where the field lies along the
    // line for most of its extent.
    const int target = pos(*t);
    // `target` is the line's position after the decision. If the move was rejected it equals p0,
    // and nearby field edges still snap to the unmoved line.
    if (fields == nullptr) continue;
    for (userfld* f = fields->next; f != fields; f = f->next) {
      const int lo = horizontal ? f->left : f->top;
      const int hi = horizontal ? f->right : f->bottom;
      const int overlap = std::min(hi, e0) - std::max(lo, s0) + 1;
      if ((hi - lo + 1) * overlapPercent > overlap * 100) continue;
      std::int16_t& first = horizontal ? f->top : f->left;
      std::int16_t& second = horizontal ? f->bottom : f->right;
      // The two edges are tested separately, so one can snap while the other stays. Only the
      // field's own rectangle changes; its character blocks and children remain where the coarse
      // shift left them.
      if (p0 - edgeTolerance < first && first < p0 + edgeTolerance) first = static_cast<std::int16_t>(target);
      if (p0 - edgeTolerance < second && second < p0 + edgeTolerance) second = static_cast<std::int16_t>(target);
    }
  }
  return kStatusDone;
}

// Reads template n of the table into fresh rings and aligns it; the rings
// are handed over only on success.
short readAligned(const TemplateContext& ctx, const TemplateTable& table, int number, const KeisenPair& pageLines,
                  int threshold, userfld** fields, KeisenPair* lines, double* similarity) {
  // The template is read into local rings because alignment changes lines and fields in place; the
  // caller's pointers are not involved until the rings are settled.
  userfld* ring = nullptr;
  KeisenPair pair;
  short status = read_template_file(&ring, &pair, number, ctx.folder, nullptr, table);
  double s = 0.0;
  if (status == kStatusDone) status = align_template(&s, ring, pageLines, pair, threshold);
  if (settle_template_rings(status, ring, pair, fields, lines) != kStatusDone) return status;
  if (similarity != nullptr) *similarity = s;
  return kStatusDone;
}

}  // namespace

// Despite the name, a larger value means a better match: 100 when the template's lines are fully
// covered, 0 when none is.
double distance_of_lines(const KeisenPair& pageLines, const KeisenPair& templateLines, int dx, int dy) {
  return coveredShare(pageLines, templateLines, dx, dy, 1);
}

// The same share with a third of the across-tolerance. Fine moves are judged by it because a line
// already within the full tolerance would score the same before and after the move.
double strict_distance_of_lines(const KeisenPair& pageLines, const KeisenPair& templateLines, int dx, int dy) {
  return coveredShare(pageLines, templateLines, dx, dy, 3);
}

short locally_move_hline(userfld* fields, const KeisenPair& pageLines, KeisenPair& templateLines) {
  return moveLinesLocally(fields, pageLines, templateLines, true);
}

short locally_move_vline(userfld* fields, const KeisenPair& pageLines, KeisenPair& templateLines) {
  return moveLinesLocally(fields, pageLines, templateLines, false);
}

// Each pair of template and page lines of nearly equal length proposes the shift that lays one
// start on the other. The best proposal is applied to lines and fields, then single lines are
// moved, and the plain similarity of the result is returned. `fields` and `templateLines` are
// changed in place.
short find_template_shift(double* similarity, userfld* fields, const KeisenPair& pageLines, KeisenPair& templateLines,
                          int* dx, int* dy, int threshold) {
  // A proposal needs half the threshold, 35 for a threshold of 70, since the fine moves may still
  // raise the score. A negative threshold is treated as 0.
  const double least = std::max(0, threshold * 50 / 100);
  std::vector<ShiftCandidate> candidates;
  // `limit` applies to the shared list, not to one direction: horizontal lines can fill 26 places,
  // which leaves at least 24 of the 50 for vertical ones. This bounds the number of proposals, not
  // the number of comparisons.
  auto collect = [&](bool horizontal, std::size_t limit) {
    const Keisen* th = horizontal ? templateLines.horizontal : templateLines.vertical;
    const Keisen* ph = horizontal ? pageLines.horizontal : pageLines.vertical;
    forValid(th, horizontal, [&](const Keisen& t) {
      if (candidates.size() >= limit) return;
      const int tLength = horizontal ? t.b - t.a : t.c - t.b;
      forValid(ph, horizontal, [&](const Keisen& p) {
        if (candidates.size() >= limit) return;
        const int pLength = horizontal ? p.b - p.a : p.c - p.b;
        // Lengths must agree to within 2 percent. A template line from 100 to 299 gives a limit of
        // 4, so differences up to 3 pass; lines shorter than 50 get a limit of 0 and propose
        // nothing.
        if (std::abs(tLength - pLength) >= (tLength + 1) * 2 / 100) return;
        // Start point on start point: a template line starting at (100, 50) and a page line at
        // (112, 45) propose the shift (12, -5).
        const int sx = p.a - t.a;
        const int sy = horizontal ? p.c - t.c : p.b - t.b;
        const double d = distance_of_lines(pageLines, templateLines, sx, sy);
        if (d >= least) candidates.push_back({d, sx, sy});
      });
    });
  };
  collect(true, 26);
  collect(false, 50);
  *dx = *dy = 0;
  // No usable shift is not an error: the template stays unmoved and the status is done, so callers
  // must judge by the similarity.
  if (candidates.empty()) {
    *similarity = 0.0;
    return kStatusDone;
  }
  // The full similarity decides: a later candidate wins only when it is
  // really better.
  const ShiftCandidate* best = &candidates.front();
  for (const ShiftCandidate& c : candidates) {
    if (c.similarity > best->similarity) best = &c;
  }
  *dx = best->dx;
  *dy = best->dy;
  // The shift is written into the template first because the fine moves and the final score
  // compare at a shift of (0, 0). Horizontal lines go before vertical ones, whose strict scores
  // then include the moved horizontals.
  shiftTemplate(fields, templateLines, *dx, *dy);
  if (locally_move_hline(fields, pageLines, templateLines) != kStatusDone) return kStatusNoMemory;
  if (locally_move_vline(fields, pageLines, templateLines) != kStatusDone) return kStatusNoMemory;
  *similarity = distance_of_lines(pageLines, templateLines, 0, 0);
  return kStatusDone;
}

short align_template(double* similarity, userfld* fields, const KeisenPair& pageLines, KeisenPair& templateLines,
                     int threshold) {
  *similarity = 0.0;
  // A template without fields is left unaligned with similarity 0, yet the status is done.
  if (fields == nullptr || fields->next == fields) return kStatusDone;
  int dx = 0, dy = 0;
  return find_template_shift(similarity, fields, pageLines, templateLines, &dx, &dy, threshold);
}

// Adds feature k's weighted score, 0 to 100 before weighting, to each entry. Entry i must still
// stand for stored value i, so this has to run before any sorting. With stored values 10, 30 and
// 50 and a page value of 20, the range is 40 and the scores are 75, 75 and 25.
void score_feature(int k, unsigned pageValue, std::vector<TemplateCandidate>& entries, const std::uint16_t* stored,
                   int count) {
  if (count <= 0) return;
  const int weight = kTemplateFeatureWeights[static_cast<std::size_t>(k)];
  const auto [lo, hi] = std::minmax_element(stored, stored + count);
  const long range = static_cast<long>(*hi) - *lo;
  const long p = static_cast<long>(pageValue);
  for (int i = 0; i < count && i < static_cast<int>(entries.size()); ++i) {
    const long t = stored[i];
    long s;
    // With all stored values equal there is no range to scale by, so the difference is taken
    // relative to the value itself: stored 40 and page 30 give 75. A stored 0 scores 0, which also
    // keeps it out of the division.
    if (range == 0) {
      s = t == 0 ? 0 : t == p ? 100 : 100 - std::labs(t - p) * 100 / t;
    } else {
      s = 100 - std::labs(t - p) * 100 / range;
    }
    // A page value far outside the stored range would go negative and eat into the other features'
    // scores.
    if (s < 0) s = 0;
    entries[static_cast<std::size_t>(i)].score += static_cast<double>(s * weight);
  }
}

// Highest first; the stable sort keeps equal scores in their previous order, so results are
// repeatable.
void sort_by_score(std::vector<TemplateCandidate>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TemplateCandidate& a, const TemplateCandidate& b) { return a.score > b.score; });
}

short compute_provability(std::vector<TemplateCandidate>* entries, const TemplateTable& table,
                          const KeisenPair& pageLines, const ImageDesc& page) {
  // Until the final sort, index and slot number are the same; both the scoring and the slot check
  // below depend on that.
  std::vector<TemplateCandidate> out(table.count);
  for (int s = 0; s < table.count; ++s) out[static_cast<std::size_t>(s)] = {static_cast<std::int16_t>(s), 0.0};
  // The page has no fields of its own: feature 10 is not scored.
  const TemplateFeatures pageFeatures = compute_template_features(pageLines, page, nullptr);
  int weights = 0;
  for (int w : kTemplateFeatureWeights) weights += w;
  for (int k = 0; k < 10; ++k) {
    score_feature(k, pageFeatures[static_cast<std::size_t>(k)], out, table.features[static_cast<std::size_t>(k)].data(),
                  table.count);
  }
  for (int s = 0; s < table.count; ++s) {
    auto& e = out[static_cast<std::size_t>(s)];
    // Slots that are not active drop to 0. They took part in the scoring, so their stored values
    // still influenced each feature's range.
    e.score = table.slotBytes[static_cast<std::size_t>(s)] == kSlotActive ? e.score / weights : 0.0;
  }
  sort_by_score(out);
  *entries = std::move(out);
  return kStatusDone;
}

// Works in two stages: the cheap feature ranking picks which templates to try, then each of these
// is read and aligned to get its real similarity. The sorted results stay in `ctx` for
// next_template_match, even when none reaches the threshold.
short match_templates(userfld** fields, KeisenPair* lines, TemplateContext& ctx, const KeisenPair& pageLines,
                      const ImageDesc& page, int threshold, double* similarity) {
  ctx.candidates.clear();
  // Must precede any line comparison, since the tolerances are read from the shared parameter
  // tables.
  scale_param_set3(page.dpi);
  *similarity = 0.0;
  TemplateTable table;
  short status = open_template_table(ctx.tablePath, &table);
  if (status != kStatusDone) return status;
  if (table.count == 0) return kStatusTemplateMatch;
  std::vector<TemplateCandidate> ranking;
  compute_provability(&ranking, table, pageLines, page);

  const int m = std::min<int>(table.count, kTemplateMaxCandidates);
  std::vector<TemplateCandidate> candidates(static_cast<std::size_t>(m));
  // From here on a failed match leaves no current template; the returns above keep the previous
  // one.
  ctx.current = -1;
  for (int i = 0; i < m; ++i) {
    const int number = ranking[static_cast<std::size_t>(i)].number;
    const std::int8_t slot = table.slotBytes[static_cast<std::size_t>(number)];
    // A skipped rank leaves a default entry in `candidates`, so the list always has m entries.
    if (slot == kSlotInactive || slot == kSlotDeleted) continue;
    userfld* ring = nullptr;
    KeisenPair pair;
    double s = 0.0;
    status = read_template_file(&ring, &pair, number, ctx.folder, nullptr, table);
    if (status == kStatusDone) status = align_template(&s, ring, pageLines, pair, threshold);
    // Only number and score are kept from a trial, so its rings are freed whatever the status. The
    // winner is read and aligned again below.
    free_fld_list(&ring);
    free_keisen_pair(&pair);
    if (status != kStatusDone) return status;
    candidates[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(number), s};
  }
  sort_by_score(candidates);
  ctx.candidates = candidates;
  *similarity = candidates.front().score;
  if (candidates.front().score < threshold) return kStatusTemplateMatch;
  double s = 0.0;
  status = readAligned(ctx, table, candidates.front().number, pageLines, threshold, fields, lines, &s);
  if (status != kStatusDone) return status;
  // Set only once the rings have been handed over, so `current` names a template the caller really
  // holds.
  ctx.current = candidates.front().number;
  ctx.candidateIndex = 0;
  return kStatusDone;
}

// Steps through the candidates stored by match_templates without ranking them again. It does not
// scale the line parameters itself and uses them as they were last set.
short next_template_match(userfld** fields, KeisenPair* lines, TemplateContext& ctx, const KeisenPair& pageLines,
                          int threshold, double* similarity) {
  // The same rule as the match itself: a candidate qualifies when it
  // reaches the threshold.
  if (ctx.candidates.empty() || ctx.candidates.front().score < threshold) return kStatusTemplate170;
  TemplateTable table;
  short status = open_template_table(ctx.tablePath, &table);
  if (status != kStatusDone) return status;
  if (table.count == 0) return kStatusTemplateMatch;
  const int n = static_cast<int>(ctx.candidates.size());
  // Starts after the current candidate and wraps round. With three candidates and index 2 it tries
  // 0, 1 and then 2, so if no other qualifies the current one is loaded again.
  for (int step = 1; step <= n; ++step) {
    const int i = (ctx.candidateIndex + step) % n;
    const TemplateCandidate& c = ctx.candidates[static_cast<std::size_t>(i)];
    // The table is opened anew and may differ from the one the candidates came from, so number and
    // slot are checked again before reading.
    if (c.score < threshold || c.number < 0 || c.number >= table.count) continue;
    if (table.slotBytes[static_cast<std::size_t>(c.number)] != kSlotActive) continue;
    double s = 0.0;
    status = readAligned(ctx, table, c.number, pageLines, threshold, fields, lines, &s);
    if (status != kStatusDone) return status;
    ctx.current = c.number;
    ctx.candidateIndex = i;
    if (similarity != nullptr) *similarity = s;
    return kStatusDone;
  }
  return kStatusTemplate170;
}

// Loads a template chosen by number. The threshold only steers the search for a shift; a poor
// similarity does not reject the template, and the score is not reported. The stored candidates
// and their index stay as they were.
short read_template_core(TemplateContext& ctx, int number, userfld** fields, KeisenPair* lines,
                         const KeisenPair& pageLines, int threshold) {
  scale_param_set3(layoutState().dpi);
  TemplateTable table;
  const short status = open_template_table(ctx.tablePath, &table);
  if (status != kStatusDone) return status;
  if (!table.registered(number)) return kStatusFileRead;
  const short read = readAligned(ctx, table, number, pageLines, threshold, fields, lines, nullptr);
  if (read != kStatusDone) return read;
  ctx.current = number;
  return kStatusDone;
}

short read_template(TemplateContext& ctx, int number, userfld** fields, KeisenPair* lines, KeisenPair* pageLines,
                    int threshold) {
  if (read_template_core(ctx, number, fields, lines, *pageLines, threshold) != kStatusDone) return kStatusNothing;
  // A folder whose templates were never named has no names file; the
  // template is loaded all the same, and reporting it as not read would
  // leave the caller believing its old fields are in place.
  if (read_template_name(ctx.folder, number, nullptr) == 1) {
    // The template's aligned lines replace the page's. The old page rings are freed before the
    // pair is overwritten, and `lines` is then emptied so that the rings have a single owner.
    free_keisen_pair(pageLines);
    *pageLines = *lines;
    *lines = KeisenPair{};
  }
  return kStatusDone;
}

}  // namespace layout
