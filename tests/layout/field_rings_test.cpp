// Field, line and recognition rings: every operation leaves the rings
// circular and doubly linked, rectangles normalised and every pool record
// accounted for; pools are tiny here so that every growth path runs.
#include "layout/field_rings.h"
#include "layout/layout_hooks.h"
#include "layout/library_state.h"
#include "layout/ring.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/ring_checker.h"

#include <gtest/gtest.h>

#include <vector>

using layout::pools;
using layouttest::poolsBalanced;

namespace {

// Builds small rings of fields, lines and characters through the library's list calls and, after
// nearly every step, checks that the records reachable from the rings match what the pools have
// handed out. The tests hang their work on the two heads a_ and b_ or on the library state,
// because those are the rings that consistent() looks at. A record held only by a local pointer
// has to be freed or linked before the next check. TearDown frees both heads before the pools get
// their larger sizes back.
class FieldRings : public layouttest::LayoutLibraryTest {
 protected:
  // The pools are shrunk after the base set-up and before the test takes its first record.
  // ASSERT_TRUE ends the set-up if a pool refuses the new sizes, so no test body runs on the wrong
  // ones.
  void SetUp() override {
    LayoutLibraryTest::SetUp();
    ASSERT_TRUE(pools().fields.configure({2, 1, 1}));
    ASSERT_TRUE(pools().lines.configure({1, 1, 1}));
    ASSERT_TRUE(pools().recgs.configure({3, 1, 2}));
  }
  // Both rings are given back before the pools are configured again, because their records come
  // from those pools. A test may have emptied a head already: the head is null by then, and
  // freeing it a second time does nothing.
  void TearDown() override {
    free_fld_list(&a_);
    free_fld_list(&b_);
    LayoutLibraryTest::TearDown();
    pools().fields.configure({30, 3, 2});
    pools().lines.configure({30, 2, 2});
    pools().recgs.configure({30, 2, 2});
  }
  ::testing::AssertionResult consistent() { return poolsBalanced({a_, b_, layout::layoutState().Sfld}); }

  // The ring is circular, so the sentinel's prev is the field just appended. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value; the add must have worked,
  // since the sentinel is read straight after.
  userfld* addField(userfld** head, int l, int t, int r, int b) {
    EXPECT_EQ(add_fld_rect(head, l, t, r, b, 1, nullptr, nullptr), 1);
    return (*head)->prev;
  }

  // Null means no list at all. The first append through a head also creates the sentinel, which
  // takes a record from the pool like any field.
  userfld* a_ = nullptr;
  userfld* b_ = nullptr;
};

// Reads the number words in ring order, leaving out the sentinel. A null head gives an empty
// vector, while the walk itself ends on coming back to the head, not on null.
std::vector<int> numbers(const userfld* head) {
  std::vector<int> out;
  if (head == nullptr) return out;
  for (const userfld* f = head->next; f != head; f = f->next) out.push_back(f->number);
  return out;
}

TEST_F(FieldRings, BuildMoveAndFreeKeepRingsAndPoolsConsistent) {
  for (int i = 0; i < 5; ++i) {
    addField(&a_, 10 * i, 0, 10 * i + 5, 20);
    ASSERT_TRUE(consistent()) << "after field " << i;
  }
  // A field with lines, character boxes and a joined character.
  userfld* f = a_->next->next;
  for (int l = 0; l < 3; ++l) {
    line_record* line = append_line(&f->lines);
    ASSERT_NE(line, nullptr);
    line->right = 100;
    line->bottom = 10;
    ASSERT_TRUE(consistent()) << "after line " << l;
    for (int c = 0; c < 4; ++c) {
      recg* box = append_recg(&line->boxes);
      ASSERT_NE(box, nullptr);
      // A new box carries code -1, not 0, until something is recognised or set.
      EXPECT_EQ(box->code, -1);
      box->right = 9;
      box->bottom = 9;
      ASSERT_TRUE(consistent());
    }
  }
  // An undecided character with a chain of pieces, and a joined one.
  recg* undecided = f->lines->next->boxes->next;
  // The pieces come straight from the pool and join no ring. They can be reached only through sub,
  // so the balance below holds only if that chain is followed.
  recg* pieceA = alloc_recg();
  recg* pieceB = alloc_recg();
  undecided->sub = pieceA;
  pieceA->sub = pieceB;
  recg* joined = f->lines->next->boxes->prev;
  joined->code = kRecgJoined;
  recg* partA = alloc_recg();
  recg* partB = alloc_recg();
  joined->sub = partA;
  partA->next = partB;
  // The parts of a joined character are chained by next, and the last one points back at the
  // joined record. A walk over the parts therefore ends where it began and never meets null.
  partB->next = joined;
  ASSERT_TRUE(consistent());

  // Children and character blocks of another field.
  userfld* g = a_->prev;
  addField(&g->children, 1, 1, 2, 2);
  append_recg(&g->blocks);
  ASSERT_TRUE(consistent());

  // Unlink one field, then move the rest onto another list.
  userfld* second = a_->next->next;
  ASSERT_EQ(second, f);
  userfld* first = a_->next;
  // The field is in no ring afterwards, yet the balance must still hold, so unlink_fld also
  // returns the record to the pool and first must not be used again.
  unlink_fld(first);
  ASSERT_TRUE(consistent());
  addField(&b_, 0, 0, 1, 1);
  EXPECT_EQ(move_fld_list(&a_, &b_), 1);
  EXPECT_EQ(a_, nullptr);
  // Five fields less the unlinked one leave four, and these are appended behind the one already in
  // b_: 4 + 1 = 5. The field f, now first of those moved, thus stands second in b_.
  EXPECT_EQ(count_fld(b_), 5);
  ASSERT_TRUE(consistent());

  // Free the field with everything below it.
  ASSERT_EQ(b_->next->next, f);
  // free_fld_tree gets a record that is already out of its ring. Freed while still linked, it
  // would leave its neighbours pointing at a pool record.
  layout::ringUnlink(f);
  free_fld_tree(f);
  ASSERT_TRUE(consistent());
  free_fld_list(&b_);
  EXPECT_EQ(b_, nullptr);
  ASSERT_TRUE(consistent());
  // Sentinels are pool records too, so zero shows that the ring heads went back along with the
  // fields, lines and characters.
  EXPECT_EQ(pools().fields.inUse(), 0);
  EXPECT_EQ(pools().lines.inUse(), 0);
  EXPECT_EQ(pools().recgs.inUse(), 0);
}

TEST_F(FieldRings, MoveFromAnEmptySourceFreesItsSentinelOnly) {
  addField(&a_, 0, 0, 1, 1);
  unlink_fld(a_->next);
  // Unlinking the last field leaves the sentinel, so the head stays set. This is the empty list
  // that the move has to deal with, unlike the null head further down.
  ASSERT_NE(a_, nullptr);
  EXPECT_EQ(move_fld_list(&a_, &b_), 1);
  EXPECT_EQ(a_, nullptr);
  EXPECT_EQ(b_, nullptr);
  EXPECT_EQ(pools().fields.inUse(), 0);
  userfld* none = nullptr;
  EXPECT_EQ(move_fld_list(&none, &b_), 1);
}

TEST_F(FieldRings, MoveFailsWithoutMemoryAndKeepsTheSource) {
  addField(&a_, 0, 0, 1, 1);
  addField(&a_, 2, 2, 3, 3);
  // The pool has one record left in its block; the target needs no more
  // than that, so exhaust it first.
  userfld* spare = alloc_fld();
  // With 0 left the next request for pool memory is refused. The move needs a sentinel for the
  // null target b_, so it fails before any field has changed lists.
  layout::PoolFaults::remaining = 0;
  EXPECT_EQ(move_fld_list(&a_, &b_), -111);
  layout::PoolFaults::remaining = -1;
  EXPECT_EQ(count_fld(a_), 2);
  EXPECT_EQ(b_, nullptr);
  // The spare belongs to no ring and would put the balance out by one record, so it goes back
  // before the check.
  free_fld_node(spare);
  ASSERT_TRUE(consistent());
}

TEST_F(FieldRings, RectanglesAreStoredNormalised) {
  // The corners come in swapped: left 50 and right 10 are stored as 10 and 50, top 40 and bottom 5
  // as 5 and 40.
  addField(&a_, 50, 40, 10, 5);
  EXPECT_EQ(a_->next->left, 10);
  EXPECT_EQ(a_->next->top, 5);
  EXPECT_EQ(a_->next->right, 50);
  EXPECT_EQ(a_->next->bottom, 40);
  EXPECT_EQ(add_plain_fld(&a_, 9, 9, 1, 1), 1);
  EXPECT_EQ(a_->prev->number, -1);
  EXPECT_EQ(a_->prev->left, 1);
}

TEST_F(FieldRings, StableSortsKeepEqualKeysInOrder) {
  for (int key : {5, 3, 5, 1}) {
    userfld* f = addField(&a_, key, key, key + 1, key + 1);
    // The tag holds the key and the position of insertion: keys 5, 3, 5, 1 give 51, 32, 53, 14.
    // The two fields with key 5 can so be told apart after a sort.
    f->number = static_cast<std::int16_t>(10 * key + count_fld(a_));
  }
  sort_fld_by_top(a_);
  EXPECT_EQ(numbers(a_), (std::vector<int>{14, 32, 51, 53}));
  ASSERT_TRUE(consistent());
  sort_fld_by_right_desc(a_);
  // This is not the ascending order reversed, which would put 53 before 51. Equal keys keep their
  // order in the descending sort as well.
  EXPECT_EQ(numbers(a_), (std::vector<int>{51, 53, 32, 14}));
  sort_fld_by_right(a_);
  EXPECT_EQ(numbers(a_), (std::vector<int>{14, 32, 51, 53}));

  for (int i = 0; i < 3; ++i) addField(&b_, 7, 7, 8, 8)->number = static_cast<std::int16_t>(i);
  sort_fld_by_left(b_);
  EXPECT_EQ(numbers(b_), (std::vector<int>{0, 1, 2}));

  recg* ring = nullptr;
  for (int key : {4, 2, 4, 2, 0}) {
    recg* r = append_recg(&ring);
    r->left = r->right = static_cast<std::int16_t>(key);
    r->code = static_cast<std::int16_t>(100 + key * 10 + count_fld(a_));
    // The count is taken after the append, so the tags run from 1 to 5. Keys 4, 2, 4, 2, 0 then
    // sort to the tags 5, 2, 4, 1, 3.
    r->candidateCount = static_cast<std::int16_t>(layout::ringCount(ring));
  }
  sort_recg_by_left(ring);
  std::vector<int> order;
  for (recg* r = ring->next; r != ring; r = r->next) order.push_back(r->candidateCount);
  EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 1, 3}));
  // TearDown knows nothing of this local ring and consistent() is not given it, so it must be
  // freed before the check.
  free_recg_list(&ring);
  ASSERT_TRUE(consistent());
}

TEST_F(FieldRings, LineAndCharacterSortsRunOnEachKey) {
  // Keys 5, 3, 5, 1 on one coordinate, tagged with their first position;
  // the other coordinates run the other way so a sort on the wrong key shows.
  const int keys[] = {5, 3, 5, 1};
  userfld* f = addField(&a_, 0, 0, 100, 100);
  // A reference to the field's own pointer: the first append puts the sentinel into the field,
  // where consistent() finds the ring.
  recg*& chars = f->blocks;
  for (int i = 0; i < 4; ++i) {
    line_record* line = append_line(&f->lines);
    ASSERT_NE(line, nullptr);
    recg* r = append_recg(&chars);
    ASSERT_NE(r, nullptr);
    r->code2 = static_cast<std::int16_t>(i);
    ASSERT_TRUE(consistent());
  }
  const auto lineOrder = [&] {
    std::vector<int> out;
    for (line_record* l = f->lines->next; l != f->lines; l = l->next) out.push_back(l->bottom);
    return out;
  };
  const auto recgOrder = [&] {
    std::vector<int> out;
    for (recg* r = chars->next; r != chars; r = r->next) out.push_back(r->code2);
    return out;
  };
  // Tags live in the bottom word of a line, which no sort reads.
  const auto setLines = [&](auto keyOf) {
    int i = 0;
    for (line_record* l = f->lines->next; l != f->lines; l = l->next, ++i) {
      // Keys and tags go by the present place in the ring, not by record. Every round therefore
      // starts from 5, 3, 5, 1 again, whatever order the last sort left. The ring must not hold
      // more records than there are keys.
      keyOf(*l, keys[i]);
      l->bottom = static_cast<std::int16_t>(50 + i);
    }
  };
  const auto setRecgs = [&](auto keyOf) {
    int i = 0;
    for (recg* r = chars->next; r != chars; r = r->next, ++i) {
      keyOf(*r, keys[i]);
      r->code2 = static_cast<std::int16_t>(i);
      r->bottom = 60;
    }
  };
  // Sorting 5, 3, 5, 1 upwards takes the positions 3, 1, 0, 2; the lines add 50 to each.
  const std::vector<int> ascendingLines{53, 51, 50, 52};
  const std::vector<int> ascendingRecgs{3, 1, 0, 2};

  // The right edge falls as the key grows, 15 for key 5 and 19 for key 1. A sort that read it by
  // mistake would give 50, 52, 51, 53.
  setLines([](line_record& l, int k) { l.left = k; l.right = 20 - k; });
  sort_line_by_left(f->lines);
  EXPECT_EQ(lineOrder(), ascendingLines);
  ASSERT_TRUE(consistent());
  setLines([](line_record& l, int k) { l.right = 10 + k; l.left = 10 - k; });
  sort_line_by_right(f->lines);
  EXPECT_EQ(lineOrder(), ascendingLines);
  setLines([](line_record& l, int k) { l.right = 10 + k; l.left = 10 - k; });
  sort_line_by_right_desc(f->lines);
  EXPECT_EQ(lineOrder(), (std::vector<int>{50, 52, 51, 53}));
  ASSERT_TRUE(consistent());

  setRecgs([](recg& r, int k) { r.right = 10 + k; r.left = 10 - k; r.top = k; });
  sort_recg_by_right(chars);
  EXPECT_EQ(recgOrder(), ascendingRecgs);
  ASSERT_TRUE(consistent());

  // Rings of none or one record are left alone.
  line_record* none = nullptr;
  sort_line_by_left(none);
  sort_line_by_right(none);
  recg* noRecg = nullptr;
  sort_recg_by_right(noRecg);
  free_recg_list(&chars);
  ASSERT_TRUE(consistent());
}

TEST_F(FieldRings, SingleLinesAndCharactersUnlinkAndFree) {
  userfld* f = addField(&a_, 0, 0, 100, 100);
  for (int i = 0; i < 3; ++i) {
    line_record* line = append_line(&f->lines);
    ASSERT_NE(line, nullptr);
    line->left = static_cast<std::int16_t>(i);
    line->right = static_cast<std::int16_t>(10 + i);
    for (int c = 0; c < 3; ++c) {
      recg* r = append_recg(&line->boxes);
      ASSERT_NE(r, nullptr);
      r->left = static_cast<std::int16_t>(c);
      r->right = static_cast<std::int16_t>(c + 1);
    }
  }
  ASSERT_TRUE(consistent());
  // Each ring's sentinel is counted as well, so the tests compare with these starting values and
  // not with the number of lines or characters made.
  const long linesBefore = pools().lines.inUse();
  const long recgsBefore = pools().recgs.inUse();

  // Dropping the middle character gives its predecessor, so a walk goes on.
  line_record* first = f->lines->next;
  recg* middle = first->boxes->next->next;
  // The record goes back to the pool and middle must not be read again. The return value is what
  // lets a loop delete while it walks.
  EXPECT_EQ(unlink_recg(middle), first->boxes->next);
  EXPECT_EQ(layout::ringCount(first->boxes), 2);
  EXPECT_EQ(pools().recgs.inUse(), recgsBefore - 1);
  ASSERT_TRUE(consistent());
  // The first record's predecessor is the sentinel.
  EXPECT_EQ(unlink_recg(first->boxes->next), first->boxes);
  ASSERT_TRUE(consistent());

  // A line is dropped alone: its character rings go first, as a caller
  // that unlinks it must do.
  line_record* second = first->next;
  free_recg_list(&second->boxes);
  EXPECT_EQ(unlink_line(second), first);
  EXPECT_EQ(layout::ringCount(f->lines), 2);
  EXPECT_EQ(pools().lines.inUse(), linesBefore - 1);
  ASSERT_TRUE(consistent());

  // A record taken out of its ring by hand goes back with free_recg_node.
  recg* spare = alloc_recg();
  ASSERT_NE(spare, nullptr);
  const long withSpare = pools().recgs.inUse();
  free_recg_node(spare);
  EXPECT_EQ(pools().recgs.inUse(), withSpare - 1);
  ASSERT_TRUE(consistent());

  free_fld_list(&a_);
  EXPECT_EQ(pools().lines.inUse(), 0);
  EXPECT_EQ(pools().recgs.inUse(), 0);
}

TEST_F(FieldRings, PageFieldMarginsFollowThePageSize) {
  struct Case {
    const char* name;
    int dpi, bytesPerRow, height;
    Rect16 expected;
  };
  // At 400 dpi 1.5 mm is 23.6 px, rounded to 24, and at 200 dpi 11.8 gives 12. The width is eight
  // times the row bytes: 78 x 8 = 624 px falls just short of 40 mm (630 px), as a height of 300
  // does of 20 mm (315 px).
  const Case cases[] = {
      {"A4 at 400 dpi: 1.5 mm is 24 px", 400, 414, 4677, {24, 24, 414 * 8 - 24, 4677 - 24}},
      {"narrower than 40 mm: no side margin", 400, 78, 4677, {0, 24, 78 * 8, 4677 - 24}},
      {"lower than 20 mm: no top margin", 400, 414, 300, {24, 0, 414 * 8 - 24, 300}},
      {"200 dpi: 12 px", 200, 208, 2338, {12, 12, 208 * 8 - 12, 2338 - 12}},
  };
  for (const Case& c : cases) {
    ImageDesc page{nullptr, static_cast<std::uint16_t>(c.bytesPerRow), static_cast<std::uint16_t>(c.height),
                   static_cast<std::uint16_t>(c.dpi)};
    ParamBlock params;
    params.setByte(ParamBlock::kForm, 3);
    userfld* head = nullptr;
    ASSERT_EQ(add_page_fld(&head, &params, &page), 1) << c.name;
    const userfld* f = head->next;
    EXPECT_EQ(f->left, c.expected.left) << c.name;
    EXPECT_EQ(f->top, c.expected.top) << c.name;
    EXPECT_EQ(f->right, c.expected.right) << c.name;
    EXPECT_EQ(f->bottom, c.expected.bottom) << c.name;
    EXPECT_EQ(f->number, 1) << c.name;
    EXPECT_EQ(f->params.byte(ParamBlock::kForm), 3) << c.name;
    free_fld_list(&head);
  }
}

// Writes a direction that differs from the caller's 3 and appends one record, so the test can see
// both that it ran and whether its change to the block lasted.
short analysisThatRewritesTheBlock(userfld* field, const ImageDesc*) {
  field->params.setByte(ParamBlock::kDirection, 2);
  recg* r = append_recg(&field->blocks);
  return r == nullptr ? -111 : 1;
}

TEST_F(FieldRings, UserRegionAnalysisRunsOnRequestAndTheCallersBlockIsKept) {
  layout::hooks().analyseUserRegion = analysisThatRewritesTheBlock;
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  EXPECT_EQ(add_fld_rect(&a_, 0, 0, 10, 10, 1, &params, nullptr), 1);
  EXPECT_EQ(a_->next->blocks, nullptr);  // byte 17 clear: no analysis
  params.setByte(ParamBlock::kCharBlocks, 1);
  EXPECT_EQ(add_fld_rect(&a_, 0, 0, 10, 10, 1, &params, nullptr), 1);
  EXPECT_EQ(layout::ringCount(a_->prev->blocks), 1);
  // The analysis wrote 2 into the field's block, so a 3 here means that the caller's values were
  // put back afterwards.
  EXPECT_EQ(a_->prev->params.byte(ParamBlock::kDirection), 3);
  // The hook table is shared by the whole library, so the entry is cleared before another test
  // adds a field.
  layout::hooks().analyseUserRegion = nullptr;
  ASSERT_TRUE(consistent());
}

TEST_F(FieldRings, PointSearchIgnoresBordersAndKindNumbering) {
  addField(&a_, 10, 10, 20, 20);
  addField(&a_, 0, 0, 100, 100);
  // The point lies inside both fields, and the first in ring order wins.
  EXPECT_EQ(find_fld_at_point(15, 15, a_), a_->next);
  EXPECT_EQ(find_fld_at_point(10, 15, a_), a_->prev);  // on the first one's border
  EXPECT_EQ(find_fld_at_point(100, 50, a_), nullptr);
  EXPECT_EQ(find_fld_at_point(1, 1, nullptr), nullptr);

  for (userfld* f = a_->next; f != a_; f = f->next) f->params.setByte(ParamBlock::kFieldKind, 13);
  addField(&a_, 1, 1, 2, 2)->params.setByte(ParamBlock::kFieldKind, 10);
  a_->prev->number = 77;
  number_fld_kind(a_, 13);
  // Only the two fields of kind 13 are counted, as 1 and 2; the one of kind 10 keeps its 77.
  EXPECT_EQ(numbers(a_), (std::vector<int>{1, 2, 77}));
  EXPECT_EQ(a_->next->subNumber, -1);
  EXPECT_EQ(count_fld(nullptr), 0);
}

TEST_F(FieldRings, HostListExportsReturnEveryRecordToThePool) {
  userfld* host = nullptr;
  for (int i = 0; i < 3; ++i) {
    userfld* f = create_userfld(&host);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->origin, 0);
  }
  const long before = pools().fields.inUse();
  free_userfld_all(&host);
  EXPECT_EQ(host, nullptr);
  // Three fields and the sentinel that the first create_userfld made.
  EXPECT_EQ(pools().fields.inUse(), before - 4);

  auto& state = layout::layoutState();
  addField(&state.Sfld, 0, 0, 5, 5);
  append_line(&state.Sfld->next->lines);
  addField(&state.ruleFields, 0, 0, 5, 0);
  userfld* seen = nullptr;
  EXPECT_EQ(getRcgS_fld(&seen), 1);
  // The host gets the library's own ring, not a copy, so the pointer is dead once free_Sfld_all
  // has run and has to be asked for again.
  EXPECT_EQ(seen, state.Sfld);
  free_Sfld_all(nullptr);
  EXPECT_EQ(state.Sfld, nullptr);
  EXPECT_EQ(state.ruleFields, nullptr);
  EXPECT_EQ(getRcgS_fld(&seen), 1);
  EXPECT_EQ(seen, nullptr);
  ASSERT_TRUE(consistent());
}

TEST_F(FieldRings, FreeSfldAllTakesTheHostRingWithoutItsSubLists) {
  userfld* host = nullptr;
  create_userfld(&host);
  create_userfld(&host);
  addField(&layout::layoutState().Sfld, 0, 0, 5, 5);
  free_Sfld_all(&host);
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(layout::layoutState().Sfld, nullptr);
  // The host ring is not handed to the checker, so a record of it still in use would show up here.
  EXPECT_TRUE(consistent());
}

}  // namespace
