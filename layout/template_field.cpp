// A field and its stored record; see template_field.h.
//
//   template_record_of, fld_to_template_field   field -> record
//   template_field_to_fld                       record -> field
//
// Both directions name the parameter-block positions the record keeps, so
// that a field read back writes the same record again.
#include "layout/template_field.h"

#include "layout/field_rings.h"
#include "layout/layout_status.h"

namespace layout {

namespace {

template <typename R>
TemplateRect rectOf(const R& r) {
  return {r.left, r.top, r.right, r.bottom};
}

template <typename R>
void setRect(R& r, const TemplateRect& from) {
  r.left = from.left;
  r.top = from.top;
  r.right = from.right;
  r.bottom = from.bottom;
}

}  // namespace

TemplateFieldRecord template_record_of(const userfld& field) {
  TemplateFieldRecord r;
  const ParamBlock& p = field.params;
  r.rect = rectOf(field);
  // The ring is circular and its head carries no block, so the walk starts at head->next and ends
  // on returning to the head. The count is tested before each store; blocks beyond the last slot
  // are dropped without an error.
  if (p.byte(ParamBlock::kCharBlocks) == 1 && field.blocks != nullptr) {
    for (const recg* b = field.blocks->next; b != field.blocks && r.blockCount < template_record::kRectSlots;
         b = b->next) {
      r.blocks[static_cast<std::size_t>(r.blockCount++)] = rectOf(*b);
    }
  }
  if (field.children != nullptr) {
    for (const userfld* c = field.children->next; c != field.children && r.childCount < template_record::kRectSlots;
         c = c->next) {
      r.children[static_cast<std::size_t>(r.childCount++)] = rectOf(*c);
    }
  }
  r.number = field.number;
  r.subNumber = field.subNumber;
  r.language = p.word(ParamBlock::kLanguageWord);
  r.tiers = p.word(ParamBlock::kTierCount);
  // The index in this list is the parameter byte that template_field_to_fld writes back, so the
  // order must stay in step with its loop over `leading`.
  r.leading = {1, p.byte(1), 1, p.byte(ParamBlock::kForm), 0};
  r.direction = p.byte(ParamBlock::kDirection);
  r.fieldKind = p.byte(ParamBlock::kFieldKind);
  // Option i is parameter byte 10 + i here and in the reader; the two offsets have to change
  // together.
  for (std::size_t i = 0; i < r.options.size(); ++i) r.options[i] = p.byte(10 + static_cast<int>(i));
  r.lineEnds = p.byte(ParamBlock::kLineEnds);
  r.charKindMask = p.word(ParamBlock::kCharKindMask);
  r.byte9 = p.byte(9);
  r.byte20 = p.byte(20);
  r.byte21 = p.byte(21);
  return r;
}

short fld_to_template_field(const userfld* field, TemplateFieldEntry* entry) {
  *entry = encode_template_record(template_record_of(*field));
  return kStatusDone;
}

// The field joins the ring before its blocks and children are built. If one of those allocations
// fails, the partly filled field stays in the ring, and the caller still has the ring to free.
short template_field_to_fld(const TemplateFieldEntry& entry, userfld** ring) {
  TemplateFieldRecord r;
  // An entry is one record's bytes, which always decode.
  decode_template_record(entry, &r);
  userfld* f = append_fld(ring);
  if (f == nullptr) return kStatusNoMemory;
  setRect(*f, r.rect);
  f->number = r.number;
  f->subNumber = r.subNumber;
  ParamBlock& p = f->params;
  p.setWord(ParamBlock::kLanguageWord, r.language);
  p.setWord(ParamBlock::kTierCount, r.tiers);
  for (std::size_t i = 0; i < r.leading.size(); ++i) p.setByte(static_cast<int>(i), r.leading[i]);
  p.setByte(ParamBlock::kDirection, r.direction);
  p.setByte(ParamBlock::kFieldKind, r.fieldKind);
  for (std::size_t i = 0; i < r.options.size(); ++i) p.setByte(10 + static_cast<int>(i), r.options[i]);
  p.setByte(ParamBlock::kLineEnds, r.lineEnds);
  p.setWord(ParamBlock::kCharKindMask, r.charKindMask);
  p.setByte(9, r.byte9);
  p.setByte(20, r.byte20);
  p.setByte(21, r.byte21);
  // The flag is read from the new field's own parameter block, so this test must come after the
  // settings have been copied. With any other value the record's blocks are ignored.
  if (p.byte(ParamBlock::kCharBlocks) == 1) {
    for (int i = 0; i < r.usedBlocks(); ++i) {
      recg* b = append_recg(&f->blocks);
      if (b == nullptr) return kStatusNoMemory;
      setRect(*b, r.blocks[static_cast<std::size_t>(i)]);
    }
  }
  // A child gets only its rectangle from the record; its number and settings stay as append_fld
  // leaves them.
  for (int i = 0; i < r.usedChildren(); ++i) {
    userfld* c = append_fld(&f->children);
    if (c == nullptr) return kStatusNoMemory;
    setRect(*c, r.children[static_cast<std::size_t>(i)]);
  }
  return kStatusDone;
}

}  // namespace layout
