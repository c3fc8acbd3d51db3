// A field of a ring and the record a per-template file stores it as.
//
//   template_record_of     the record registration stores for a field
//   fld_to_template_field  that record's bytes
//   template_field_to_fld  appends the field of a stored record to a ring
//
// What is kept of a field: its rectangle, number and sub-number, the
// character blocks of its recognition ring (only while the field's
// character-block flag, parameter byte 17, is 1), its children's
// rectangles, at most fifty of each, and the settings the record names.
// Parameter bytes 0 and 2 are stored as 1 and byte 4 as 0, whatever the
// field holds.  The byte layout itself is template_record_codec's.
#pragma once

#include "layout/records.h"
#include "layout/template_record_codec.h"

namespace layout {

TemplateFieldRecord template_record_of(const userfld& field);
// Always 1.
short fld_to_template_field(const userfld* field, TemplateFieldEntry* entry);
// Appends the field of a stored record to the ring, with its character
// blocks (when its flag is 1) and children, as many as the record's counts
// allow (TemplateFieldRecord::usedBlocks, usedChildren); 1 or -111.
short template_field_to_fld(const TemplateFieldEntry& entry, userfld** ring);

}  // namespace layout
