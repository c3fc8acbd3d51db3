#pragma once
// The further Japanese font families the evaluations draw pages with,
// beside the Noto fonts the tests use. setup.sh unpacks their Debian
// packages into the build folder's "eval-fonts" (never installed: a second
// CJK font known to fontconfig changes the glyphs Qt picks in the program's
// own tests); BRINDEL_EVAL_FONTS names another folder. The families found
// are registered with the page renderer by file.

#include "tests/support/page_renderer.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef BRINDEL_EVAL_FONT_DIR
#define BRINDEL_EVAL_FONT_DIR ""
#endif

struct EvalFont {
  QString family;  // the name the pages are drawn with
  const char* file;
  bool cjk = true;  // sets every character in a square cell (else Latin advances)
};

inline const std::vector<EvalFont>& evalFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval IPA Mincho"), "ipam.ttf"},
      {QStringLiteral("eval IPAex Gothic"), "ipaexg.ttf"},
      {QStringLiteral("eval Takao Gothic"), "TakaoGothic.ttf"},
      {QStringLiteral("eval VL Gothic"), "VL-Gothic-Regular.ttf"},
      {QStringLiteral("eval Sawarabi Mincho"), "sawarabi-mincho-medium.ttf"},
      {QStringLiteral("eval BIZ UDMincho"), "BIZUDMincho-Regular.ttf"},
      {QStringLiteral("eval BIZ UDGothic"), "BIZUDGothic-Regular.ttf"},
      {QStringLiteral("eval Ume Mincho"), "ume-tmo3.ttf"},
  };
  return fonts;
}

// The faces of the check set (ocr_eval --check): unpacked by setup.sh with
// the families above, but never drawn on the pages that changes are tuned
// on, so a change that only fits the faces above shows there.
inline const std::vector<EvalFont>& checkFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval Ume Gothic"), "ume-tgo4.ttf"},
      {QStringLiteral("eval BIZ UDPMincho"), "BIZUDPMincho-Regular.ttf"},
      {QStringLiteral("eval Ume Mincho S3"), "ume-tms3.ttf"},
  };
  return fonts;
}

// Faces drawn only on the pages of vertical punctuation (road kinds "v
// punctuation", bench/road_pages.h): each face sets 、 。 「」 and small kana
// in its column in a way of its own (the stop at the cell's upper right or
// nearer its middle, larger or smaller), and a rule fitted to the faces
// above loses them there. The tuning group and, apart, the check group,
// never drawn on a page a change is tuned on.
inline const std::vector<EvalFont>& punctuationFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval Sawarabi Gothic"), "sawarabi-gothic-medium.ttf"},
      {QStringLiteral("eval M+ 1"), "Mplus1-Regular.otf"},
      {QStringLiteral("eval Ume P Gothic"), "ume-pgo4.ttf"},
      {QStringLiteral("eval Motoya L Cedar"), "MTLc3m.ttf"},
  };
  return fonts;
}
inline const std::vector<EvalFont>& punctuationCheckFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval M+ 2"), "Mplus2-Regular.otf"},
      {QStringLiteral("eval Ume Gothic S4"), "ume-tgs4.ttf"},
      {QStringLiteral("eval Konatu"), "Konatu.ttf"},
      {QStringLiteral("eval Ume P Mincho S3"), "ume-pms3.ttf"},
  };
  return fonts;
}

// Faces drawn on the pages of vertical stops (road kinds "v stops", bench/
// road_pages.h), which count their wrong 、 and 。: faces that set their
// vertical stops high at the upper right of the cell, or lower, nearer its
// middle, larger or smaller. The tuning group (some of its faces serve other
// tuning kinds too) and, apart, the check group, never drawn on a page a
// change is tuned on.
inline const std::vector<EvalFont>& stopFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval M+ 1"), "Mplus1-Regular.otf"},
      {QStringLiteral("eval Ume Mincho"), "ume-tmo3.ttf"},
      {QStringLiteral("eval Motoya L Maruberi"), "MTLmr3m.ttf"},
      {QStringLiteral("eval Sawarabi Gothic"), "sawarabi-gothic-medium.ttf"},
      {QStringLiteral("eval IPA Mincho"), "ipam.ttf"},
      {QStringLiteral("eval Hanazono Mincho A"), "HanaMinA.ttf"},
      {QStringLiteral("eval Takao Gothic"), "TakaoGothic.ttf"},
      {QStringLiteral("eval VL Gothic"), "VL-Gothic-Regular.ttf"},
      {QStringLiteral("eval Sawarabi Mincho"), "sawarabi-mincho-medium.ttf"},
  };
  return fonts;
}
inline const std::vector<EvalFont>& stopCheckFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval M+ 2"), "Mplus2-Regular.otf"},
      {QStringLiteral("eval Ume Mincho S3"), "ume-tms3.ttf"},
      {QStringLiteral("eval Konatu Tohaba"), "KonatuTohaba.ttf"},
      {QStringLiteral("eval BIZ UDPMincho"), "BIZUDPMincho-Regular.ttf"},
      {QStringLiteral("eval Ume P Mincho S3"), "ume-pms3.ttf"},
      {QStringLiteral("eval Ume Gothic S4"), "ume-tgs4.ttf"},
      {QStringLiteral("eval Dejima Mincho"), "dejima-mincho-r227.ttf"},
  };
  return fonts;
}

// Faces whose Latin letters set the English pages of the way-up kinds: the
// tuning set's, and apart the check set's (never drawn on a tuning page).
// Registered as Latin faces, so a line takes the font's own advances.
// A file may serve here and, in the other set, among the punctuation faces:
// these pages draw only its Latin letters, those only its kana and stops, so
// what one set is tuned on is never what the other checks.
inline const std::vector<EvalFont>& latinFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval latin M+ 2"), "Mplus2-Regular.otf", false},
      {QStringLiteral("eval latin Sawarabi Gothic"), "sawarabi-gothic-medium.ttf", false},
      {QStringLiteral("eval latin IPA Gothic"), "ipag.ttf", false},
      {QStringLiteral("eval latin VL Gothic"), "VL-Gothic-Regular.ttf", false},
  };
  return fonts;
}
inline const std::vector<EvalFont>& checkLatinFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval latin M+ 1"), "Mplus1-Regular.otf", false},
      {QStringLiteral("eval latin Motoya L Cedar"), "MTLc3m.ttf", false},
      {QStringLiteral("eval latin BIZ UDPGothic"), "BIZUDPGothic-Regular.ttf", false},
  };
  return fonts;
}

// Latin faces of type made for Latin text alone, for the pages of English
// read in the default language (road kinds "en lines" and "en page"): the
// tuning group and, apart, the check group.
inline const std::vector<EvalFont>& latinTextFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval latin Liberation Serif"), "LiberationSerif-Regular.ttf", false},
      {QStringLiteral("eval latin FreeSans"), "FreeSans.ttf", false},
  };
  return fonts;
}
inline const std::vector<EvalFont>& latinTextCheckFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval latin Liberation Sans"), "LiberationSans-Regular.ttf", false},
      {QStringLiteral("eval latin FreeSerif"), "FreeSerif.ttf", false},
  };
  return fonts;
}
// Faces whose digits are drawn unlike the other faces' (an open 5, an 8
// whose upper counter is open, digits of old type), for the road kinds of
// forms of numbers (bench/digit_forms.h): the tuning set's, and apart the
// check set's, never drawn on a tuning page.
inline const std::vector<EvalFont>& digitFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval Hanazono Mincho A"), "HanaMinA.ttf"},
      {QStringLiteral("eval Oradano Mincho"), "OradanoGSRR.ttf"},
      {QStringLiteral("eval Umeplus Gothic"), "umeplus-gothic.ttf"},
  };
  return fonts;
}
inline const std::vector<EvalFont>& digitCheckFonts() {
  static const std::vector<EvalFont> fonts = {
      {QStringLiteral("eval IPAex Mincho"), "ipaexm.ttf"},
      {QStringLiteral("eval MMCedar"), "MMCedar.ttf"},
      {QStringLiteral("eval Monapo"), "monapo.ttf"},
  };
  return fonts;
}

// Registers the families of `fonts` whose files are there; the ones found,
// in the order of `fonts`.
inline std::vector<QString> registerEvalFonts(const std::vector<EvalFont>& fonts = evalFonts()) {
  namespace fs = std::filesystem;
  const char* env = std::getenv("BRINDEL_EVAL_FONTS");
  const fs::path root = env != nullptr && *env != 0 ? fs::path(env) : fs::path(BRINDEL_EVAL_FONT_DIR);
  std::vector<QString> found;
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return found;
  for (const EvalFont& font : fonts) {
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().filename() == font.file && it->is_regular_file(ec)) {
        testpages::registerFontFile(font.family, it->path().string(), font.cjk);
        found.push_back(font.family);
        break;
      }
    }
  }
  return found;
}

// The faces a road kind may name: `families` (the further families found),
// the Latin, the punctuation, the stop and the Latin text faces of both sets
// (registered here, drawn only by the kinds of their own set) and the Noto
// and DejaVu Serif faces the system has.
inline std::vector<QString> roadKindFaces(std::vector<QString> families) {
  for (const auto* own : {&latinFonts(), &checkLatinFonts(), &punctuationFonts(), &punctuationCheckFonts(),
                          &stopFonts(), &stopCheckFonts(), &latinTextFonts(), &latinTextCheckFonts(),
                          &digitFonts(), &digitCheckFonts(), &checkFonts()})
    for (const QString& f : registerEvalFonts(*own)) families.push_back(f);
  families.push_back(testpages::kCjkFamily);
  families.push_back(QStringLiteral("Noto Serif CJK JP"));
  families.push_back(QStringLiteral("DejaVu Serif"));
  return families;
}
