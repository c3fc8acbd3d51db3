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

int pairedLines(const std::vector<line_record*>& mine, const std::vector<line_record*>& other, double slope) {
  return static_cast<int>(std::count_if(mine.begin(), mine.end(), [&](const line_record* l) {
    return std::any_of(other.begin(), other.end(), [&](const line_record* o) { return sameRow(*l, *o, slope); });
  }));
}

bool most(int paired, std::size_t n) { return paired >= 1 && 5 * paired >= 4 * static_cast<int>(n); }

bool holdsItems(const std::vector<line_record*>& lines) {
  return std::all_of(lines.begin(), lines.end(), [](const line_record* l) {
    return l->right - l->left + 1 <= layout::kItemHeights * heightOf(*l);
  });
}

// The candidate fields with their lines.
struct Candidates {
  std::vector<userfld*> fields;
  std::vector<std::vector<line_record*>> lines;

  bool rightOf(int j, int i) const { return fields[j]->left > fields[i]->right; }
};

// An item field and the fields beside it that read with it row by row.
struct Form {
  std::vector<int> partners;
  int paired = 0;  // lines of the item field and of its partners that pair
  double slope = 0;
};

// The form of item field `i` along rows of `slope`: every field to its right
// most of whose lines meet one of i's is a partner, and most of i's lines
// must meet one of the partners'.  No partner when they don't.
Form formAt(const Candidates& c, int i, double slope) {
  Form form;
  form.slope = slope;
  std::vector<line_record*> beside;
  for (int j = 0; j < static_cast<int>(c.fields.size()); ++j) {
    if (!c.rightOf(j, i)) continue;
    const int p = pairedLines(c.lines[j], c.lines[i], slope);
    if (!most(p, c.lines[j].size())) continue;
    form.partners.push_back(j);
    form.paired += p;
    beside.insert(beside.end(), c.lines[j].begin(), c.lines[j].end());
  }
  const int own = pairedLines(c.lines[i], beside, slope);
  if (!most(own, c.lines[i].size())) return Form{};
  form.paired += own;
  return form;
}

// The slopes that rows through a line of item field `i` and a line to its
// right could have, level first.
std::vector<double> rowSlopes(const Candidates& c, int i) {
  const double steepest = std::tan(layout::kRowSkewDegrees * kPi / 180.0);
  std::vector<double> slopes;
  for (int j = 0; j < static_cast<int>(c.fields.size()); ++j) {
    if (!c.rightOf(j, i)) continue;
    for (const line_record* a : c.lines[i])
      for (const line_record* b : c.lines[j]) {
        const double slope = (centreY(*b) - centreY(*a)) / (centreX(*b) - centreX(*a));
        if (std::fabs(slope) <= steepest) slopes.push_back(slope);
      }
  }
  // Slopes a pixel apart over a page's width read alike.
  std::sort(slopes.begin(), slopes.end());
  slopes.erase(std::unique(slopes.begin(), slopes.end(), [](double a, double b) { return b - a < 1e-3; }),
               slopes.end());
  std::stable_sort(slopes.begin(), slopes.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  slopes.insert(slopes.begin(), 0.0);
  return slopes;
}

// How the characters of `lines` climb or fall along them: the slope fitted
// through the centres of each line's characters (pieces lower than half the
// line, marks and points, left out), over all the lines at once.  0 when no
// line holds two characters.
double leanOf(const std::vector<line_record*>& lines) {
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

// Rows of `slope` are the page's when the lines of the form lean with them:
// nearer that slope than level.  Columns of prose whose lines stand half a
// line apart pair up along a slope too, but their lines are level.
bool leansWith(const Candidates& c, int i, const Form& form) {
  std::vector<line_record*> lines = c.lines[i];
  for (const int j : form.partners) lines.insert(lines.end(), c.lines[j].begin(), c.lines[j].end());
  return 2 * std::fabs(leanOf(lines) - form.slope) < std::fabs(form.slope);
}

// The form that item field `i` heads, along the slope that pairs the most
// lines (the least steep of equals) and that its lines lean with.
Form bestForm(const Candidates& c, int i) {
  if (!holdsItems(c.lines[i])) return Form{};
  Form best;
  for (const double slope : rowSlopes(c, i)) {
    Form form = formAt(c, i, slope);
    if (form.paired > best.paired && (slope == 0 || leansWith(c, i, form))) best = std::move(form);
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
  Candidates c;
  for (userfld* f = fields->next; f != fields; f = f->next)
    if (horizontalText(*f)) {
      c.fields.push_back(f);
      c.lines.push_back(linesOf(f));
    }
  const int n = static_cast<int>(c.fields.size());
  std::vector<Form> forms(n);
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  bool any = false;
  for (int i = 0; i < n; ++i) {
    forms[i] = bestForm(c, i);
    for (const int j : forms[i].partners) {
      parent[findRoot(parent, j)] = findRoot(parent, i);
      any = true;
    }
  }
  if (!any) return kStatusDone;
  std::vector<std::vector<userfld*>> groups(n);
  // A group's rows run along the slope of its form that pairs the most.
  std::vector<int> head(n, -1);
  for (int i = 0; i < n; ++i) {
    const int root = findRoot(parent, i);
    groups[root].push_back(c.fields[i]);
    if (head[root] < 0 || forms[i].paired > forms[head[root]].paired) head[root] = i;
  }
  for (int g = 0; g < n; ++g) {
    if (groups[g].size() < 2) continue;
    // The new fields take the place of the group's first field in the
    // reading order (the candidates are in ring order).
    if (const short s = splitIntoRows(groups[g], forms[head[g]].slope, groups[g].front()->prev); s != kStatusDone)
      return s;
  }
  number_fields_of_kind(fields, layout::kFieldText);
  return kStatusDone;
}
