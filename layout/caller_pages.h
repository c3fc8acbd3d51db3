// The pages of the library's callers.  A caller is named by its field list
// (the head its GetLayout fills with copies of the result fields): the
// result fields, the ruled lines and the straightened layout of its page
// belong to it, and stay its own while another caller lays out or reads
// another page in the same process.
//
//   select_caller_page     makes a caller's page the library's current one,
//                          the page before it set aside for its own caller
//   release_caller_page    a caller goes: its page is freed, wherever it is
//   free_caller_fields     free_Sfld_all's work: the caller's ring and the
//                          result fields of its page
//   recognition_page_for   whether GetRecg may read for a caller
//   note_lines_image       GetLines took the current page's lines from an image
//   lines_for_layout       GetLayout's lines: those taken from its image
//   RecognitionUnderWay    marks a GetRecg in progress (callers cannot switch)
//   drop_caller_pages / free_caller_pages   the library starts or closes
//
// Only one page is the library's at a time: every step reads the state's
// lists.  Pages that are not current are set aside whole (the records stay
// in the pools) and come back when their caller calls again.  A caller that
// never names a list (a null list head) works on the current page, as a
// single caller always did.  While a recognition runs (it lets the caller's
// window handle its events), no other caller's page can be brought in: the
// call that asks is refused.
#pragma once

#include "layout/records.h"

namespace layout {

// Makes `caller`'s page current.  False while a recognition of another
// caller's page runs; true for a null caller (nothing changes).
bool select_caller_page(userfld** caller);

// Frees the ring `caller` and everything its page holds.  False (nothing
// freed) while the recognition of that page runs.
bool release_caller_page(userfld** caller);

// Frees the ring `caller` and the result fields of its page (its ruled lines
// stay, for a new layout of the same page); a list no page belongs to while
// another caller's is current loses its ring only.  A null list, the
// current caller's list and a list while the current page is no one's free
// the current result fields, as always.
void free_caller_fields(userfld** caller);

// Whether GetRecg for `caller` reads the current page: its own page is made
// current; a list that laid out no page while another caller's is current
// is refused (false), so that no caller reads another's fields.
bool recognition_page_for(userfld** caller);

// GetLines names no caller: its lines go to the current page, noted as
// `image`'s.  A caller that names no list before it may have left them on
// another caller's page; the layout of `image` takes the lines of that
// image from the page that holds them (they change places with its own).
void note_lines_image(const void* image, int width, int height);
void lines_for_layout(const void* image, int width, int height);

class RecognitionUnderWay {
 public:
  RecognitionUnderWay();
  ~RecognitionUnderWay();
  RecognitionUnderWay(const RecognitionUnderWay&) = delete;
  RecognitionUnderWay& operator=(const RecognitionUnderWay&) = delete;
};

// The pools were reset: the pages set aside are forgotten, not freed.
void drop_caller_pages();
// The pages set aside go back to the pools before these close.
void free_caller_pages();

}  // namespace layout
