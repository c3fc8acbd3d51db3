#pragma once
// Voiced and semi-voiced kana told apart by their mark's ink.
//
//   mendSoundMarks   a kana read with the one mark takes the other when the
//                    ink at its upper right shows the other; one of は ひ ふ
//                    へ ほ read with no mark takes the semi-voiced one when
//                    that ink shows a ring (or, for a katakana, the scatter
//                    of specks a thin ring leaves on a skewed page); and
//                    the kana that look alike in both kinds take the kind
//                    their neighbours say (べ before katakana is ベ, ヘ
//                    ending a katakana word is the particle へ)
//
// Models trained on a few faces swap バ and パ, ビ and ピ, ボ and ポ in
// faces they have not seen: the mark is small, and at 200 dpi the ring of
// the semi-voiced mark is a few pixels across. The mark's region (the upper
// right of the character) tells them apart: the semi-voiced mark is a ring
// around a hole, the voiced mark two short strokes standing apart.

#include <vector>

#include "recognition/cut_lattice.h"
#include "recognition/recognition_engine.h"

namespace recognition {

// `line`: symbols in reading order, their boxes on the ink of `image`.
void mendSoundMarks(std::vector<RecognizedChar>& line, const EngineImage& image);

}  // namespace recognition
