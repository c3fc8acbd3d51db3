#pragma once
// Annotations turn with their page, wherever the page is turned: in the
// viewer (the boxes on screen) or from the board (the boxes stored with the
// item), so that a redaction still covers what it hid and a pointer still
// points at its line.

#include "catalogue/ann_box.h"

#include <QSize>

class FolderDatabase;

// The box turned clockwise by degrees with its page, which turned about its
// centre from size `before` to the canvas `after`, the turned page centred
// on it. A quarter or half turn turns the rectangle exactly (and an arrow's
// tip corner with it); any other angle moves only the centre, since a
// turned rectangle is no rectangle, and keeps the box on the page.
void TurnAnnotationBox(AnnBox& box, double degrees, const QSize& before, const QSize& after);

// The annotations stored for item itemNo turned so, all or none; the
// catalogue's code (0 also when the item has none).
int TurnStoredAnnotations(FolderDatabase& db, int itemNo, double degrees, const QSize& before, const QSize& after);
