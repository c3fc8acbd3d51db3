#include "layout/form_rows.h"

#include "layout/field_rings.h"
#include "layout/later_steps.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/ring.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

using layout::kStatusDone;
using layout::kStatusNoMemory;

namespace {

constexpr double kPi = 3.14159265358979323846;

int heightOf(const line_record& l) { return l.bottom - l.top + 1; }
double centreX(const line_record& l) { return (l.left + l.right) / 2.0; }
double centreY(const line_record& l) { return (l.top + l.bottom) / 2.0; }

bool horizontalText(const userfld& f) {
  return f.origin != 1 && f.params.byte(ParamBlock::kFieldKind) == layout::kFieldText &&
         f.params.byte(ParamBlock::kDirection) == 0 && !layout::ringEmpty(f.lines);
}

std::vector<line_record*> linesOf(userfld* f) {
  std::vector<line_record*> out;
  for (line_record* l = f->lines->next; l != f->lines; l = l->next) out.push_back(l);
  return out;
}

// Two lines in one row whose rows fall `slope` pixels a pixel to the right:
// with that fall taken out, they overlap by half the lower one.
bool sameRow(const line_record& a, const line_record& b, double slope) {
  const auto fall = static_cast<int>(std::lround(slope * (centreX(b) - centreX(a))));
  const int overlap = std::min<int>(a.bottom, b.bottom - fall) - std::max<int>(a.top, b.top - fall) + 1;
  return 2 * overlap >= std::min(heightOf(a), heightOf(b));
}

bool most(int paired, std::size_t n) { return paired >= 1 && 5 * paired >= 4 * static_cast<int>(n); }

bool isItem(const line_record& l) { return l.right - l.left + 1 <= layout::kItemHeights * heightOf(l); }

// How the characters of `lines` climb or fall along them: the slope fitted
// through the centres of each line's characters (pieces lower than half the
// line, marks and points, left out), over all the lines at once.  0 when no
// line holds two characters.
double leanOf(const std::vector<const line_record*>& lines) {
  double across = 0, along = 0;
  std::vector<std::pair<double, double>> centres;
  for (const line_record* l : lines) {
    if (l->boxes == nullptr) continue;
    centres.clear();
    for (const recg* r = l->boxes->next; r != l->boxes; r = r->next)
      if (2 * (r->bottom - r->top + 1) >= heightOf(*l))
        centres.emplace_back((r->left + r->right) / 2.0, (r->top + r->bottom) / 2.0);
    if (centres.size() < 2) continue;
    double mx = 0, my = 0;
    for (const auto& [x, y] : centres) {
      mx += x;
      my += y;
    }
    mx /= static_cast<double>(centres.size());
    my /= static_cast<double>(centres.size());
    for (const auto& [x, y] : centres) {
      across += (x - mx) * (y - my);
      along += (x - mx) * (x - mx);
    }
  }
  return along > 0 ? across / along : 0;
}

// The lines of the page's horizontal text fields, each field's top down.
struct PageLines {
  std::vector<userfld*> fields;
  std::vector<line_record*> lines;
  std::vector<int> fieldOf;                    // by line
  std::vector<std::vector<int>> linesOfField;  // by field

  explicit PageLines(userfld* ring) {
    for (userfld* f = ring->next; f != ring; f = f->next) {
      if (!horizontalText(*f)) continue;
      const int field = static_cast<int>(fields.size());
      fields.push_back(f);
      std::vector<line_record*> own = linesOf(f);
      std::stable_sort(own.begin(), own.end(), [](const line_record* a, const line_record* b) { return a->top < b->top; });
      linesOfField.emplace_back();
      for (line_record* l : own) {
        linesOfField.back().push_back(static_cast<int>(lines.size()));
        lines.push_back(l);
        fieldOf.push_back(field);
      }
    }
  }
};

// An item line and a line of a field to its right near enough in height to
// share its row along some slope up to kRowSkewDegrees.
struct Beside {
  int item, other;
};

double slopeOf(const line_record& item, const line_record& other) {
  return (centreY(other) - centreY(item)) / (centreX(other) - centreX(item));
}

std::vector<Beside> besideLines(const PageLines& page, double steepest) {
  std::vector<Beside> pairs;
  for (int a = 0; a < static_cast<int>(page.lines.size()); ++a) {
    const line_record& item = *page.lines[a];
    if (!isItem(item)) continue;
    for (int b = 0; b < static_cast<int>(page.lines.size()); ++b) {
      const line_record& other = *page.lines[b];
      if (other.left <= item.right || page.fieldOf[b] == page.fieldOf[a]) continue;
      const double reach = (centreX(other) - centreX(item)) * steepest + std::max(heightOf(item), heightOf(other));
      if (std::fabs(centreY(other) - centreY(item)) <= reach) pairs.push_back({a, b});
    }
  }
  return pairs;
}

// How the page's fields read along rows of `slope`: which item fields read
// with which value fields (form_rows.h).
struct Rows {
  double slope = 0;
  int paired = 0;                          // lines that share a row, of the linked fields
  std::vector<std::pair<int, int>> links;  // item field, value field
};

Rows rowsAt(const PageLines& page, const std::vector<Beside>& pairs, double slope) {
  const std::size_t n = page.fields.size();
  std::vector<bool> meets(pairs.size());
  std::vector<bool> otherMet(page.lines.size(), false);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    meets[k] = sameRow(*page.lines[pairs[k].item], *page.lines[pairs[k].other], slope);
    if (meets[k]) otherMet[pairs[k].other] = true;
  }
  const auto countOf = [&page](int field, const std::vector<bool>& flags) {
    const auto& own = page.linesOfField[field];
    return static_cast<int>(std::count_if(own.begin(), own.end(), [&](int l) { return flags[l]; }));
  };
  std::vector<bool> valueField(n, false);
  for (std::size_t j = 0; j < n; ++j)
    valueField[j] = most(countOf(static_cast<int>(j), otherMet), page.linesOfField[j].size());
  std::vector<bool> itemMet(page.lines.size(), false);
  for (std::size_t k = 0; k < pairs.size(); ++k)
    if (meets[k] && valueField[page.fieldOf[pairs[k].other]]) itemMet[pairs[k].item] = true;
  std::vector<bool> itemField(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& own = page.linesOfField[i];
    const auto first = std::find_if(own.begin(), own.end(), [&](int l) { return itemMet[l]; });
    if (first == own.end()) continue;
    const auto last = std::find_if(own.rbegin(), own.rend(), [&](int l) { return itemMet[l]; }).base();
    const bool items = std::all_of(first, last, [&page](int l) { return isItem(*page.lines[l]); });
    itemField[i] = items && most(countOf(static_cast<int>(i), itemMet), static_cast<std::size_t>(last - first));
  }
  Rows rows;
  rows.slope = slope;
  std::vector<bool> linked(n, false);
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const int i = page.fieldOf[pairs[k].item], j = page.fieldOf[pairs[k].other];
    if (!meets[k] || !itemField[i] || !valueField[j]) continue;
    rows.links.emplace_back(i, j);
    linked[i] = linked[j] = true;
  }
  for (std::size_t f = 0; f < n; ++f)
    if (linked[f]) rows.paired += countOf(static_cast<int>(f), itemField[f] ? itemMet : otherMet);
  return rows;
}

// The slopes that rows through an item line and a line beside it could
// have, level first.
std::vector<double> rowSlopes(const PageLines& page, const std::vector<Beside>& pairs, double steepest) {
  std::vector<double> slopes;
  for (const Beside& p : pairs) {
    const double slope = slopeOf(*page.lines[p.item], *page.lines[p.other]);
    if (std::fabs(slope) <= steepest) slopes.push_back(slope);
  }
  // Slopes a pixel apart over a page's width read alike.
  std::sort(slopes.begin(), slopes.end());
  slopes.erase(std::unique(slopes.begin(), slopes.end(), [](double a, double b) { return b - a < 1e-3; }),
               slopes.end());
  std::stable_sort(slopes.begin(), slopes.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  slopes.insert(slopes.begin(), 0.0);
  return slopes;
}

// Rows of `slope` are the page's when the lines of its forms lean with them:
// nearer that slope than level.  Columns of prose whose lines stand half a
// line apart pair up along a slope too, but their lines are level.
bool leansWith(const PageLines& page, const Rows& rows) {
  std::vector<bool> taken(page.fields.size(), false);
  for (const auto& [i, j] : rows.links) taken[i] = taken[j] = true;
  std::vector<const line_record*> lines;
  for (std::size_t l = 0; l < page.lines.size(); ++l)
    if (taken[page.fieldOf[l]]) lines.push_back(page.lines[l]);
  return 2 * std::fabs(leanOf(lines) - rows.slope) < std::fabs(rows.slope);
}

// The rows of the page's forms, along the slope that pairs the most lines
// (the least steep of equals) and that their lines lean with.
Rows pageRows(const PageLines& page) {
  const double steepest = std::tan(layout::kRowSkewDegrees * kPi / 180.0);
  const std::vector<Beside> pairs = besideLines(page, steepest);
  Rows best;
  for (const double slope : rowSlopes(page, pairs, steepest)) {
    Rows rows = rowsAt(page, pairs, slope);
    if (rows.paired > best.paired && (slope == 0 || leansWith(page, rows))) best = std::move(rows);
  }
  return best;
}

int findRoot(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

struct RowLine {
  line_record* line;
  userfld* field;
};

// One field per line of `group`, row by row along rows of `slope` and left
// to right, linked after `where`; the group's fields go.
short splitIntoRows(const std::vector<userfld*>& group, double slope, userfld* where) {
  std::vector<RowLine> lines;
  for (userfld* f : group)
    for (line_record* l : linesOf(f)) lines.push_back({l, f});
  // Tops as the rows stood level.
  const auto levelTop = [slope](const line_record& l) { return l.top - slope * centreX(l); };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const RowLine& a, const RowLine& b) { return levelTop(*a.line) < levelTop(*b.line); });
  // Rows, top down: a line joins the current row when it meets the row's
  // first line.
  std::vector<int> row(lines.size());
  std::size_t rowStart = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && !sameRow(*lines[rowStart].line, *lines[i].line, slope)) rowStart = i;
    row[i] = static_cast<int>(rowStart);
  }
  std::vector<std::size_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return row[a] != row[b] ? row[a] < row[b] : lines[a].line->left < lines[b].line->left;
  });
  // Each new field needs a line sentinel as well as its record.
  userfld* made = nullptr;
  for (std::size_t k : order) {
    const userfld& from = *lines[k].field;
    userfld* f = append_fld(&made);
    line_record* head = f != nullptr ? layout::ringMake(layout::pools().lines) : nullptr;
    if (head == nullptr) {
      free_fld_list(&made);
      return kStatusNoMemory;
    }
    line_record* line = lines[k].line;
    f->left = line->left;
    f->top = line->top;
    f->right = line->right;
    f->bottom = line->bottom;
    f->number = from.number;
    f->subNumber = from.subNumber;
    std::copy(std::begin(from.measures), std::end(from.measures), std::begin(f->measures));
    f->origin = from.origin;
    f->params = from.params;
    f->extra = from.extra;
    f->lines = head;
    f->blocks = nullptr;
    f->children = nullptr;
  }
  // Nothing can fail from here: move the lines over, then the fields.
  userfld* f = made->next;
  for (std::size_t k : order) {
    layout::ringUnlink(lines[k].line);
    layout::ringLinkTail(f->lines, lines[k].line);
    f = f->next;
  }
  while (!layout::ringEmpty(made)) {
    userfld* next = made->next;
    layout::ringUnlink(next);
    layout::ringLinkAfter(where, next);
    where = next;
  }
  free_fld_list(&made);
  for (userfld* old : group) {
    layout::ringUnlink(old);
    free_fld_tree(old);
  }
  return kStatusDone;
}

}  // namespace

short read_form_rows(userfld* fields) {
  if (fields == nullptr || layout::ringEmpty(fields)) return kStatusDone;
  const PageLines page(fields);
  const Rows rows = pageRows(page);
  if (rows.links.empty()) return kStatusDone;
  const int n = static_cast<int>(page.fields.size());
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  for (const auto& [i, j] : rows.links) parent[findRoot(parent, j)] = findRoot(parent, i);
  std::vector<std::vector<userfld*>> groups(n);
  for (int i = 0; i < n; ++i) groups[findRoot(parent, i)].push_back(page.fields[i]);
  for (const auto& group : groups) {
    if (group.size() < 2) continue;
    // The new fields take the place of the group's first field in the
    // reading order (the fields are in ring order).
    if (const short s = splitIntoRows(group, rows.slope, group.front()->prev); s != kStatusDone) return s;
  }
  number_fields_of_kind(fields, layout::kFieldText);
  return kStatusDone;
}
