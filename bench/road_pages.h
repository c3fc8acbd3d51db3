#pragma once
// Pages read on the program's own road (GetLines, GetLayout and GetRecg at
// the control's defaults, the writing direction left to the analysis), of
// kinds the other pages of the evaluations lack: vertical prose in one and
// two tiers whose columns line up across the tiers, with and without a
// horizontal title, a rule, a figure and its caption, a narrow band between
// the tiers, on B5 in smaller type, set as paragraphs in the further faces
// (tuning set only); landscape pages of
// vertical columns with a short horizontal passage; vertical columns at
// several character spacings; forms and two-column pages turned by a half
// turn whose way up is asked at the control's default resolution (400 dpi
// on a 300 dpi page); forms of fewer and shorter fields in the further
// faces, turned by a half or a quarter turn, their way up asked at 300 and
// 400 dpi (tuning set only); forms skewed a little; vertical prose set
// solid and English prose in faces of Japanese type, turned by each
// quarter turn, their way up asked at 300 and 400 dpi; forms whose values
// stand far right of their labels, unruled or on underlines, skewed a little
// (in the further faces and with further labels too, tuning set only); a
// centred two-line English title over its text; vertical prose dense with
// punctuation in faces of its own, in one and two tiers and beside a
// horizontal passage, its stops also set upright as in a row; vertical
// prose dense with 、 and 。 in further faces of its own, its stops where
// each face sets them and nearer the middle of the column; Japanese
// pages carrying English lines (an address, product names, a paragraph)
// and whole pages of English, read in the default language, in faces of
// Latin type; vertical prose on A4 whose paragraph ends in a short column
// tail, alone, beside a figure and before a tier break.
//
// Each page is drawn from a set: the tuning set, or the check set of faces,
// texts and variants that no change is tuned on (ocr_eval --check).

#include "bench/eval_fonts.h"
#include "tests/support/page_renderer.h"
#include "tests/support/paragraph_columns.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchpages {

// What a page is drawn with: a face, a text, a variant (moves and sizes).
struct RoadStyle {
  QString face;   // CJK face of the Japanese text
  QString mincho; // a Mincho face, for the spacing pages
  QString text;   // Japanese prose, cycled to fill the columns
  QString english;
  int variant = 0;
  int faceIndex = 0;  // the face's place among the faces drawn
};

struct RoadKind {
  std::string name;
  int widthMm = 150, heightMm = 180;
  bool vertical = true;  // read by Tesseract with jpn_vert
  bool english = false;
  std::function<void(testpages::PageBuilder&, int mm, const RoadStyle&)> draw;
  std::vector<double> skews = {0};  // the tuning set's; the check set has its own
  int quarterTurns = 0;             // clockwise, before the way-up call
  int wayUpDpi = 0;                 // the resolution the way-up call is given (0: the page's)
  // The faces the kind is drawn in instead of the set's (the ones of them
  // that are installed); empty: the set's.
  std::vector<QString> faces = {};
  int pageDpi = 300;  // the resolution the page is drawn (scanned) at
  bool countStops = false;  // its wrong 、 and 。 are counted apart
  // Ours reads the page in the control's default language (Japanese) even
  // where `english` has Tesseract read it with eng.
  bool defaultLanguage = false;
  // The error of the Latin characters alone is counted apart.
  bool latinApart = false;
  // Salt on the ink's edges and dust over the page, as a scan or a fax
  // gives it (ocr_eval's degrade()).
  bool degraded = false;
  // Skewed as a 1-bit page turned pixel by pixel, its thin rules in steps.
  bool steppedSkew = false;
};

inline const QString kRoadTexts[] = {
    QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。段落の文字の大きさを測ります。"
                   "会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。"),
    QStringLiteral("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲の細くたなびきたる。"
                   "夏は夜。月のころはさらなり、やみもなほ、蛍の多く飛びちがひたる。"),
};
inline const QString kRoadEnglish[] = {
    QStringLiteral("Layout analysis finds the blocks, lines and characters of a scanned page before recognition. "),
    QStringLiteral("Records are kept for seven years and destroyed after review by the office manager in charge. "),
};
// The check set's texts: never drawn on a tuning page.
inline const QString kCheckTexts[] = {
    QStringLiteral("図書館の本は二週間まで借りることができます。返却の期限を過ぎた場合は、窓口で延長の手続きをしてください。"
                   "駅の北口から歩いて五分ほどの場所に、新しい病院が建ちました。"),
    QStringLiteral("そのファイルシステムでは、名前と日付の指定を組み合わせることもできます。検索の結果は一覧に表示され、"
                   "古い順にも新しい順にも並べられます。"),
};
inline const QString kCheckEnglish[] = {
    QStringLiteral("Every shipment is weighed at the dock and its label is checked against the order before loading. "),
    QStringLiteral("Members may borrow up to ten books at a time and renew them twice unless another member waits. "),
};

// The terms of a licence, for the English pages of the way-up kinds.
inline const QString kLicences[] = {
    QStringLiteral("Permission is granted to copy, modify and share this work for any purpose, provided that this "
                   "notice is kept with every copy. The work is given as it is, without warranty of any kind; the "
                   "authors are not liable for any claim or damage arising from its use. "),
    QStringLiteral("You may run the program, study how it works and change it, and you may hand on copies of it to "
                   "others, with or without changes, on the same terms. Each copy must carry this notice in full. "),
};
inline const QString kCheckLicences[] = {
    QStringLiteral("Anyone may use, print and pass on this document free of charge, so long as the name of its "
                   "publisher stays on each copy. No promise is made that it fits any purpose, and no one who wrote "
                   "it answers for harm that comes of relying on it. "),
    QStringLiteral("The licensee shall not sell the data set or any part of it, but may quote short extracts in "
                   "reports and papers if the source is named. These terms end at once when any of them is broken. "),
};

inline const QString kTitles[][2] = {
    {QStringLiteral("Adaptive Layout Analysis"), QStringLiteral("for Mixed Japanese and English Documents")},
    {QStringLiteral("Storage Budgets and Retention"), QStringLiteral("in Small Office Archives")},
};
inline const QString kCheckTitles[][2] = {
    {QStringLiteral("Measuring Reading Order"), QStringLiteral("across Multi-Column Technical Reports")},
    {QStringLiteral("Cold Storage of Paper Records"), QStringLiteral("with Sparse Index Tables")},
};

inline const QString kFormLabels[] = {QStringLiteral("請求金額"), QStringLiteral("支払期日"),
                                      QStringLiteral("担当部署"), QStringLiteral("登録番号")};
inline const QString kCheckFormLabels[] = {QStringLiteral("受付番号"), QStringLiteral("発送日"),
                                           QStringLiteral("取引先名"), QStringLiteral("合計点数")};

// The labels and words of a form whose values stand far from their labels;
// `months`: its dates are years and months.
struct FormWords {
  const QString* labels;  // 12
  const QString* values;  // 6
  bool months = false;
};

// Further labels and words of the tuning set for those forms.
inline const QString kFurtherFarLabels[] = {
    QStringLiteral("振込先口座"), QStringLiteral("最寄り駅"), QStringLiteral("連絡方法"), QStringLiteral("取引区分"),
    QStringLiteral("生年"),       QStringLiteral("血液型"),   QStringLiteral("趣味"),     QStringLiteral("職業"),
    QStringLiteral("旧姓"),       QStringLiteral("出身地"),   QStringLiteral("勤務先名称"), QStringLiteral("携帯")};
inline const QString kFurtherFarValues[] = {QStringLiteral("普通預金"), QStringLiteral("新宿"),   QStringLiteral("電話"),
                                            QStringLiteral("現金"),     QStringLiteral("会社員"), QStringLiteral("東北")};

// The check set's labels and words for the forms whose values stand far
// from their labels.
inline const QString kCheckFarLabels[] = {
    QStringLiteral("会社名"), QStringLiteral("部署名"), QStringLiteral("担当者"),   QStringLiteral("役職"),
    QStringLiteral("住所"),   QStringLiteral("連絡先"), QStringLiteral("生年月日"), QStringLiteral("性別"),
    QStringLiteral("国籍"),   QStringLiteral("資格"),   QStringLiteral("入社日"),   QStringLiteral("緊急連絡先")};
inline const QString kCheckFarValues[] = {QStringLiteral("田中工業"), QStringLiteral("総務課"), QStringLiteral("佐藤一郎"),
                                          QStringLiteral("課長"),     QStringLiteral("大阪府"), QStringLiteral("未定")};

// Forms of fewer and shorter fields, drawn in the further tuning faces.
inline const QString kShortFormLabels[] = {QStringLiteral("氏名"),     QStringLiteral("納品日"),   QStringLiteral("数量"),
                                           QStringLiteral("顧客番号"), QStringLiteral("単価"),     QStringLiteral("所属"),
                                           QStringLiteral("郵便番号"), QStringLiteral("申請者"),   QStringLiteral("備考"),
                                           QStringLiteral("電話番号"), QStringLiteral("提出先"),   QStringLiteral("件名")};
inline const QString kShortFormValues[] = {QStringLiteral("山田花子"), QStringLiteral("営業部"), QStringLiteral("なし"),
                                           QStringLiteral("東京本社"), QStringLiteral("済"),     QStringLiteral("見積書")};
inline const QString kShortFormTitles[] = {QStringLiteral("物品購入申請書"), QStringLiteral("納品書"),
                                           QStringLiteral("届出事項の変更について"), QStringLiteral("見積依頼")};

// Eight columns, each its own sentence of eighteen characters.
inline QString numberedColumns(bool check) {
  static const QString numbers[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                    QStringLiteral("七"), QStringLiteral("八")};
  QString text;
  for (const QString& n : numbers)
    text += check ? QStringLiteral("第") + n + QStringLiteral("行は右から左へ読む縦の文字列です")
                  : QStringLiteral("第") + n + QStringLiteral("列は縦書きの文章で書かれています");
  return text;
}

// Two tiers (one when `tiers` is 1) of vertical columns in line across the
// tiers, from `top`; the text of the lower tier goes on from the upper's.
inline void addTieredBody(testpages::PageBuilder& b, int mm, const RoadStyle& s, int right, int top, int tiers,
                          int columns, int chars) {
  b.addVerticalTiers({right, top}, s.text, 10.5, chars, columns, tiers, (7 + s.variant % 3) * mm, 1.6, s.face);
}

// A centred line of Latin type: its left edge so that it stands centred on `centre`.
inline void addCentredLatin(testpages::PageBuilder& b, int centreX, int baselineY, const QString& text, double points,
                            int mm) {
  // DejaVu Sans is about 0.55 em a character on average.
  const int width = static_cast<int>(text.size() * points * 0.55 * 300 / 72);
  (void)mm;
  b.addShapedLine({centreX - width / 2, baselineY}, text, points, false, QStringLiteral("DejaVu Sans"));
}

// Vertical prose dense with 、 。 「」 ー and small kana, for the pages of
// vertical punctuation; the check set's texts are never drawn on a tuning page.
inline const QString kPunctuationTexts[] = {
    QStringLiteral("「おはよう。」と彼女は言った。今日は、ちょっと寒いですね。コーヒーを一杯、いかがですか。"
                   "ええ、ぜひ。いただきます。"),
    QStringLiteral("メールの件、了解しました。データは、来週までにサーバーへ送ります。「ファイル名」は、"
                   "そのままで結構です。よろしく、お願いします。"),
};
inline const QString kCheckPunctuationTexts[] = {
    QStringLiteral("「ただいま。」と弟が帰ってきた。雨は、まだ止まないらしい。ノートとペンを、机の上に置いた。"
                   "夕食は、カレーだった。"),
    QStringLiteral("ショッピングセンターは、駅のすぐ近くです。駐車場は、地下にあります。「本日休業」の札が、"
                   "かかっていた。チケットは、窓口で買えます。"),
};

inline const QString& punctuationText(const RoadStyle& s) {
  const bool check = s.variant >= 2;  // roadStyles numbers the check set's variants from 2
  return (check ? kCheckPunctuationTexts : kPunctuationTexts)[(s.faceIndex + s.variant) % 2];
}

// Vertical punctuation in the faces of punctuationFonts() (the check set:
// punctuationCheckFonts()): a page of columns in one tier, a page of two
// tiers in smaller type, and a landscape page of columns beside a short
// horizontal passage; the first and the last again with their stops set
// upright.
inline void addPunctuationKinds(std::vector<RoadKind>& kinds, bool check) {
  std::vector<QString> faces;
  for (const EvalFont& f : check ? punctuationCheckFonts() : punctuationFonts()) faces.push_back(f.family);
  const std::vector<double> skews = check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5};
  RoadKind oneTier{"road v punctuation", 150, 180, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     b.addVerticalTiers({140 * mm, 12 * mm}, punctuationText(s), 10.5, 24 + s.variant % 3,
                                        11 + s.variant % 2, 1, 0, 1.6, s.face);
                   },
                   skews, 0, 0, faces};
  kinds.push_back(oneTier);
  RoadKind twoTiers{"road v punctuation, two tiers 9pt", 150, 180, true, false,
                    [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                      b.addVerticalTiers({140 * mm, 12 * mm}, punctuationText(s).mid(3 * s.faceIndex), 9,
                                         18 + s.variant % 2, 15, 2, (6 + s.variant % 3) * mm, 1.6, s.face);
                    },
                    skews, 0, 0, faces};
  kinds.push_back(twoTiers);
  RoadKind mixed{"road mixed punctuation", 210, 150, true, false,
                 [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                   const QString& text = punctuationText(s);
                   b.addVerticalTiers({200 * mm, 12 * mm}, text, 10.5, 26, 14 + s.variant % 3, 1, 0, 1.6, s.face);
                   b.addText({10 * mm, 40 * mm}, text.mid(5, 30), 10.5, 15, 2, false, 1.6, s.face);
                 },
                 skews, 0, 0, faces};
  kinds.push_back(mixed);
  // The same pages with their stops set upright as in a row, as software
  // that applies no vertical forms sets them (at the cell's lower left).
  for (RoadKind upright : {oneTier, mixed}) {
    upright.name += ", upright stops";
    upright.draw = [draw = upright.draw](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
      b.setUprightStops(true);
      draw(b, mm, s);
    };
    kinds.push_back(upright);
  }
}

// Vertical prose dense with 、 and 。 in the faces of stopFonts() (the check
// set: stopCheckFonts()), in one tier, set solid and with a tenth of a cell
// between the characters: with each face's own vertical stops where
// HarfBuzz sets them, and again with the stops nearer the middle of the
// column, where pages of some typesetting programs show the same glyphs
// (the check set's moved further than the tuning set's).
inline void addStopKinds(std::vector<RoadKind>& kinds, bool check) {
  std::vector<QString> faces;
  for (const EvalFont& f : check ? stopCheckFonts() : stopFonts()) faces.push_back(f.family);
  const auto column = [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
    b.addVerticalTiers({140 * mm, 12 * mm}, punctuationText(s).mid(s.faceIndex % 5), 10.5, 30 + s.variant % 3,
                       12 + s.variant % 2, 1, 0, 1.6, s.face, s.variant % 2 == 0 ? 0 : -1);
  };
  RoadKind asSet{"road v stops as set", 150, 180, true, false, column,
                 check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5}, 0, 0, faces};
  asSet.countStops = true;
  kinds.push_back(asSet);
  RoadKind inward = asSet;
  inward.name = "road v stops toward the middle";
  inward.draw = [column](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
    b.setStopsInward(0.16 + 0.04 * s.variant);  // tuning 0.16 and 0.2 of a cell, check 0.24 and 0.28
    column(b, mm, s);
  };
  kinds.push_back(inward);
}

// English in Japanese papers: an address, product names and a paragraph
// of English between Japanese paragraphs, and a Japanese line naming a
// product in Latin letters; the check set's never drawn on a tuning page.
struct LatinLines {
  QString address, product, paragraph, mixed;
};
inline const LatinLines kLatinLines[] = {
    {QStringLiteral("Address: 2-14-7 Kanda Sudacho, Chiyoda-ku, Tokyo 101-0041, Japan"),
     QStringLiteral("Model: Orbis LX-420 Compact Printer, Serial No. K7731"),
     QStringLiteral("Please find attached the revised quotation for the storage shelves. The price includes "
                    "delivery and installation at your office; taxes are shown separately. "),
     QStringLiteral("製品名はOrbis LX-420で、色はSilverです。")},
    {QStringLiteral("Office: 3-1-12 Tenjin, Chuo-ku, Fukuoka 810-0001"),
     QStringLiteral("Item: Flexline Storage Box (large, grey) x 12 \"all-steel\""),
     QStringLiteral("If you have any questions about this invoice, please write to the billing office; we reply "
                    "within two working days. Thank you for your business. "),
     QStringLiteral("納品はFlexlineの倉庫から、Tuesdayに届きます。")},
};
inline const LatinLines kCheckLatinLines[] = {
    {QStringLiteral("Ship to: 5-3-1 Nishi-Shinjuku, Shinjuku-ku, Tokyo 163-8001"),
     QStringLiteral("Product: Helix Air Filter HX-75, pack of 6 (white)"),
     QStringLiteral("Thank you for your order of the twelfth. The goods will leave our warehouse on Friday and "
                    "should reach you within three working days; a tracking number follows by mail. "),
     QStringLiteral("担当はKestrel Supplyの佐藤で、納期はFridayです。")},
    {QStringLiteral("Email: orders@kestrel-supply.example, Web: www.kestrel-supply.example"),
     QStringLiteral("Part No. QT-3091-B, Valve Assembly 'rev. 2', fitted"),
     QStringLiteral("The meeting of the steering group moves to the small hall on the third floor. Bring the "
                    "draft budget and your comments on the staffing plan. "),
     QStringLiteral("会場はGrand Hallの三階で、受付はNorth Gateです。")},
};

// The Latin faces of a set's pages of English read in the default
// language; the Japanese faces beside them.
inline std::vector<QString> latinPageFaces(bool check) {
  std::vector<QString> faces;
  if (!check) faces.push_back(QStringLiteral("DejaVu Serif"));
  for (const EvalFont& f : check ? checkLatinFonts() : latinFonts()) faces.push_back(f.family);
  for (const EvalFont& f : check ? latinTextCheckFonts() : latinTextFonts()) faces.push_back(f.family);
  return faces;
}
inline QString japaneseFaceBeside(const RoadStyle& s, bool check) {
  static const QString tuning[] = {testpages::kCjkFamily, QStringLiteral("eval IPA Mincho"),
                                   QStringLiteral("eval BIZ UDGothic"), QStringLiteral("Noto Serif CJK JP")};
  const int k = s.faceIndex + s.variant;
  return check ? checkFonts()[static_cast<std::size_t>(k) % checkFonts().size()].family : tuning[k % 4];
}

// Japanese pages that carry English lines, and whole pages of English,
// read in the control's default language (Japanese) as a user who leaves
// it so reads them; Tesseract reads the first with jpn, the second with
// eng. The Latin characters' error is counted apart.
inline void addLatinKinds(std::vector<RoadKind>& kinds, bool check) {
  const std::vector<QString> faces = latinPageFaces(check);
  RoadKind lines{"road jp with en lines", 180, 130, false, false,
                 [check](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                   const LatinLines& l = (check ? kCheckLatinLines : kLatinLines)[(s.faceIndex + s.variant) % 2];
                   const QString japanese = japaneseFaceBeside(s, check);
                   const double points = 10 + 0.5 * (s.variant % 2);
                   b.addText({15 * mm, 12 * mm}, s.text, 10.5, 30, 3, false, 1.6, japanese);
                   b.addText({15 * mm, 36 * mm}, l.address, points, static_cast<int>(l.address.size()), 1, false, 1.4,
                             s.face);
                   b.addText({15 * mm, 44 * mm}, l.product, points, static_cast<int>(l.product.size()), 1, false, 1.4,
                             s.face);
                   b.addText({15 * mm, 56 * mm}, l.paragraph, points, 58 - 2 * (s.variant % 2), 4, false, 1.4, s.face);
                   b.addText({15 * mm, 84 * mm}, s.text.mid(30), 10.5, 30, 2, false, 1.6, japanese);
                   b.addText({15 * mm, 100 * mm}, l.mixed, 10.5, static_cast<int>(l.mixed.size()), 1, false, 1.6,
                             japanese);
                 },
                 check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5}};
  lines.faces = faces;
  lines.latinApart = true;
  kinds.push_back(lines);
  RoadKind page{"road en page in the default language", 180, 150, false, true,
                [check](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                  const QString& text = (check ? kCheckLicences : kLicences)[(s.variant + s.faceIndex) % 2];
                  b.addText({15 * mm, 15 * mm}, text, 10 + 0.5 * (s.variant % 3), 60 - 4 * (s.variant % 3), 12,
                            false, 1.4, s.face);
                },
                check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5}};
  page.faces = faces;
  page.defaultLanguage = true;
  page.latinApart = true;
  kinds.push_back(page);
}

// `text` cycled to fill `columns` - 1 columns of `chars` and `tail` cells
// of the last, the paragraph ending in `closing` (a sentence found nowhere
// else on the page, so a tail read out of its place shows), the rest of
// that column blank: a paragraph whose end leaves a short column tail.
inline QString withColumnTail(const QString& text, int chars, int columns, int tail, const QString& closing) {
  QString out;
  const int length = chars * (columns - 1) + tail - static_cast<int>(closing.size());
  while (out.size() < length) out += text;
  out.truncate(length);
  out += closing;
  while (out.size() < chars * columns) out += QChar(0x3000);
  return out;
}
inline const QString kClosings[] = {QStringLiteral("以上で本章を終わります。"), QStringLiteral("詳しくは次節で述べる。")};
inline const QString kCheckClosings[] = {QStringLiteral("残りは別紙に記載した。"),
                                         QStringLiteral("質問は係までどうぞ。")};

// Vertical prose on A4 whose paragraph ends in a short column tail (11 to
// 14 characters): alone at the end of the page, beside a figure, and at the
// end of the upper of two tiers; in the set's faces and the punctuation
// faces of the set.
inline void addColumnTailKinds(std::vector<RoadKind>& kinds, bool check) {
  std::vector<QString> faces;
  for (const EvalFont& f : check ? checkFonts() : evalFonts()) faces.push_back(f.family);
  for (const EvalFont& f : check ? punctuationCheckFonts() : punctuationFonts()) faces.push_back(f.family);
  if (!check) faces.insert(faces.begin(), testpages::kCjkFamily);
  const auto tailOf = [](const RoadStyle& s) { return 11 + (s.faceIndex + s.variant) % 4; };
  const QString* closings = check ? kCheckClosings : kClosings;
  RoadKind alone{"road v column tail", 210, 297, true, false,
                 [tailOf, closings](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                   const int chars = 58 + s.variant % 3, columns = 9 + (s.faceIndex + s.variant) % 4;
                   b.addVerticalTiers({195 * mm, 25 * mm},
                                      withColumnTail(s.text, chars, columns, tailOf(s), closings[s.variant % 2]), 10.5,
                                      chars, columns, 1, 0, 1.6, s.face);
                 },
                 check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5}};
  alone.faces = faces;
  kinds.push_back(alone);
  RoadKind figure{"road v column tail beside a figure", 210, 297, true, false,
                  [tailOf, closings](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                    const int chars = 40 + s.variant % 3, columns = 7 + (s.faceIndex + s.variant) % 3;
                    b.addVerticalTiers({195 * mm, 25 * mm},
                                       withColumnTail(s.text, chars, columns, tailOf(s), closings[s.variant % 2]),
                                       10.5, chars, columns, 1, 0, 1.6, s.face);
                    const int pitch = static_cast<int>(std::lround(10.5 * 300 / 72.0 * 1.6));
                    const int figureRight = 195 * mm - columns * pitch - 6 * mm;
                    b.addFigure(QRect(20 * mm, 25 * mm, figureRight - 20 * mm, 70 * mm), testpages::FigureKind::Photo);
                  },
                  check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5}};
  figure.faces = faces;
  kinds.push_back(figure);
  RoadKind tiers{"road v column tail, two tiers", 210, 297, true, false,
                 [tailOf, closings](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                   const int chars = 26 + s.variant % 2, columns = 14 + (s.faceIndex + s.variant) % 3;
                   // The upper tier's paragraph ends in a tail in its last
                   // column; the lower tier begins a new one.
                   const QString upper = withColumnTail(s.text, chars, columns, tailOf(s), closings[s.variant % 2]);
                   const QString lower =
                       withColumnTail(s.text.mid(7), chars, columns, chars - 3, closings[(s.variant + 1) % 2]);
                   b.addVerticalTiers({195 * mm, 25 * mm}, upper + lower, 10.5, chars, columns, 2,
                                      (8 + s.variant % 3) * mm, 1.6, s.face);
                 },
                 check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5}};
  tiers.faces = faces;
  kinds.push_back(tiers);
}
// Forms of numbers (bench/digit_forms.h) in `faces`.
inline void addDigitFormKinds(std::vector<RoadKind>& kinds, bool check, const std::vector<QString>& faces);
// Ruled tables of amounts, skewed and degraded (bench/ruled_forms.h).
inline void addRuledTableKinds(std::vector<RoadKind>& kinds, bool check);

inline std::vector<RoadKind> roadKinds(bool check) {
  std::vector<RoadKind> kinds;
  const std::vector<double> tierSkews = check ? std::vector<double>{0, -1.0, -6} : std::vector<double>{0, 1.5, -3};
  kinds.push_back({"road v one tier", 150, 180, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     addTieredBody(b, mm, s, 140 * mm, 12 * mm, 1, 11 + s.variant % 3, 30);
                   },
                   tierSkews});
  kinds.push_back({"road v two tiers", 150, 180, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     addTieredBody(b, mm, s, 140 * mm, 12 * mm, 2, 12 + s.variant % 3, 14 + s.variant % 2);
                   },
                   tierSkews});
  kinds.push_back({"road v two tiers, paragraphs", 150, 180, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     const int columns = 12 + s.variant % 3, chars = 15 + s.variant % 2;
                     b.addVerticalTiers({140 * mm, 12 * mm}, testpages::paragraphColumns(s.text, chars, 2 * columns),
                                        10.5, chars, columns, 2, (7 + s.variant % 3) * mm, 1.6, s.face);
                   },
                   tierSkews});
  if (!check) {
    // Tiers a narrow band apart (half a pitch, less than a blank cell), and
    // B5 pages of smaller type and more columns, with skews to -6 degrees.
    kinds.push_back({"road v two tiers, narrow band", 150, 180, true, false,
                     [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                       b.addVerticalTiers({140 * mm, 12 * mm}, testpages::paragraphColumns(s.text, 16, 26), 10.5, 16,
                                          13, 2, 5 * mm / 2, 1.6, s.face);
                     },
                     {0, -6}});
    kinds.push_back({"road v two tiers, B5 9pt", 182, 257, true, false,
                     [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                       b.addVerticalTiers({170 * mm, 15 * mm}, testpages::paragraphColumns(s.text, 24, 60), 9, 24,
                                          30, 2, 6 * mm, 1.6, s.face);
                     },
                     {0, -6}});
    // Paragraph tiers in the further faces, their columns, column lengths,
    // bands and paragraph breaks varied with the face and the variant.
    RoadKind further{"road v two tiers, paragraphs, further faces", 150, 180, true, false,
                     [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                       const int k = s.faceIndex + s.variant;
                       const int columns = 11 + (s.faceIndex + 2 * s.variant) % 4, chars = 14 + k % 3;
                       QStringList sentences = s.text.split(QChar(0x3002), Qt::SkipEmptyParts);
                       std::rotate(sentences.begin(), sentences.begin() + s.faceIndex % sentences.size(),
                                   sentences.end());
                       const QString text = sentences.join(QChar(0x3002)) + QChar(0x3002);
                       b.addVerticalTiers({140 * mm, 12 * mm}, testpages::paragraphColumns(text, chars, 2 * columns),
                                          10.5, chars, columns, 2, (6 + k % 4) * mm, 1.6, s.face);
                     },
                     {0, -1.5, -6}};
    for (std::size_t f = 1; f < evalFonts().size(); ++f) further.faces.push_back(evalFonts()[f].family);
    kinds.push_back(further);
  }
  kinds.push_back({"road v tiers, title, rule, figure, caption", 150, 200, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     const QString title = s.variant % 2 == 0 ? QStringLiteral("縦書き二段組の頁と図版")
                                                              : QStringLiteral("段組みの本文と横書きの表題");
                     b.addHeading({12 * mm, 8 * mm}, title, 14, false, s.face);
                     b.addRule(QRect(10 * mm, 18 * mm, 130 * mm, 3), true);
                     const int columns = 12 + s.variant % 2, chars = 14;
                     b.addVerticalTiers({140 * mm, 24 * mm}, s.text, 10.5, chars, columns, 1, 0, 1.6, s.face);
                     // The lower tier: columns on the right, the figure and its
                     // caption at its left.
                     const int cell = static_cast<int>(std::lround(10.5 * 300 / 72.0));
                     const int tierTop = 24 * mm + chars * (cell + cell / 10) + 8 * mm;
                     b.addVerticalTiers({140 * mm, tierTop}, s.text.mid((chars * columns) % s.text.size()) + s.text,
                                        10.5, chars, columns - 6, 1, 0, 1.6, s.face);
                     const int figRight = 140 * mm - (columns - 6) * static_cast<int>(std::lround(cell * 1.6)) - 4 * mm;
                     b.addFigure(QRect(12 * mm, tierTop, figRight - 12 * mm, 45 * mm), testpages::FigureKind::Photo);
                     b.addText({12 * mm, tierTop + 48 * mm}, QStringLiteral("図１　段組みの中の図"), 9, 10, 1, false,
                               1.6, s.face);
                   },
                   tierSkews});
  kinds.push_back({"road landscape mixed", 210, 150, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     b.addVerticalTiers({200 * mm, 12 * mm}, s.text, 10.5, 26, 14 + s.variant % 3, 1, 0, 1.6, s.face);
                     // A short horizontal passage of two lines at the page's left.
                     b.addText({10 * mm, 40 * mm}, s.text.mid(7, 30), 10.5, 15, 2, false, 1.6, s.face);
                   },
                   check ? std::vector<double>{0, 1.0} : std::vector<double>{0, -1.5}});
  if (!check) {
    // Columns set close (the white between them little wider than the
    // white down them) beside a short horizontal passage.
    kinds.push_back({"road landscape close columns", 210, 150, true, false,
                     [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                       b.addVerticalTiers({200 * mm, 15 * mm}, numberedColumns(false), 9.6, 18, 8, 1, 0, 1.3,
                                          s.mincho, 8);
                       b.addText({10 * mm, 40 * mm}, s.text.mid(7, 40), 10.5, 15, 2, false, 1.6, s.face);
                     },
                     {0, -1.5}});
  }
  kinds.push_back({"road v spacing 4px", 150, 170, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     b.addVerticalTiers({130 * mm, 12 * mm}, numberedColumns(s.variant >= 2), 9.6, 18, 8, 1, 0, 1.8,
                                        s.mincho, 4);
                   }});
  kinds.push_back({"road v spacing 8px", 150, 170, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     b.addVerticalTiers({130 * mm, 12 * mm}, numberedColumns(s.variant >= 2), 9.6, 18, 8, 1, 0, 1.8,
                                        s.mincho, 8);
                   }});
  kinds.push_back({"road v spacing 20px", 150, 200, true, false,
                   [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     b.addVerticalTiers({130 * mm, 12 * mm}, numberedColumns(s.variant >= 2), 9.6, 18, 8, 1, 0, 1.8,
                                        s.mincho, 20);
                   }});
  const auto form = [check](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
    const int left = 15 * mm, top = 30 * mm, w = 150 * mm, rowH = 12 * mm, rows = 8, split = 60 * mm;
    b.addText({15 * mm, 15 * mm}, s.text.left(20), 12, 20, 1, false, 1.6, s.face);
    for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, w + 2, 2), true);
    for (const int x : {left, left + split, left + w}) b.addRule(QRect(x, top, 2, rows * rowH + 2), false);
    const QString* labels = check ? kCheckFormLabels : kFormLabels;
    for (int r = 0; r < rows; ++r) {
      b.addText({left + 3 * mm, top + r * rowH + 3 * mm}, labels[(r + s.variant) % 4], 10.5, 4, 1, false, 1.6, s.face);
      b.addText({left + split + 3 * mm, top + r * rowH + 3 * mm},
                QString::number(1000 + (check ? 211 : 137) * (r + 1) * (s.variant + 1)), 10.5, 6, 1, false, 1.6, s.face);
    }
  };
  kinds.push_back({"road form skewed", 180, 150, false, false, form,
                   check ? std::vector<double>{1.5, -1.0} : std::vector<double>{-1.5, 1.0}});
  const auto twoColumns = [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
    b.addText({12 * mm, 15 * mm}, s.text, 10.5, 18, 12, false, 1.6, s.face);
    b.addText({100 * mm, 15 * mm}, s.text.mid(40) + s.text, 10.5, 18, 12, false, 1.6, s.face);
  };
  for (const int dpi : {300, 400}) {
    const std::string at = " 180 way up at " + std::to_string(dpi) + "dpi";
    RoadKind f{"road turned form" + at, 180, 150, false, false, form};
    f.quarterTurns = 2;
    f.wayUpDpi = dpi;
    kinds.push_back(f);
    RoadKind c{"road turned two columns" + at, 180, 150, false, false, twoColumns};
    c.quarterTurns = 2;
    c.wayUpDpi = dpi;
    kinds.push_back(c);
  }
  if (!check) {
    // Forms of five to eight rows, their labels of two to four characters
    // and their values amounts, dates or a few words, under a short title.
    const auto shortForm = [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
      const int rows = 5 + s.variant % 2 * 2 + (s.faceIndex % 2), rowH = (10 + s.variant % 2 * 3) * mm;
      const int left = 15 * mm, top = 28 * mm, w = 150 * mm, split = (45 + 5 * (s.variant % 2)) * mm;
      const QString& title = kShortFormTitles[(s.variant + s.faceIndex) % 4];
      b.addText({15 * mm, 12 * mm}, title, 12 + 2 * (s.variant % 2), title.size(), 1, false, 1.6, s.face);
      for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, w + 2, 2), true);
      for (const int x : {left, left + split, left + w}) b.addRule(QRect(x, top, 2, rows * rowH + 2), false);
      const int first = (3 * s.faceIndex + 5 * s.variant) % 12;
      for (int r = 0; r < rows; ++r) {
        const int y = top + r * rowH + rowH / 2 - 2 * mm;
        const QString& label = kShortFormLabels[(first + r) % 12];
        b.addText({left + 3 * mm, y}, label, 10.5, label.size(), 1, false, 1.6, s.face);
        const int n = (r * 7 + s.variant * 3 + first) % 4;
        const QString value = n == 0   ? kShortFormValues[(first + r) % 6]
                              : n == 1 ? QStringLiteral("%1年%2月%3日").arg(2020 + r).arg(1 + r).arg(3 + 2 * r)
                                       : QString::number(250 + 173 * (r + 1) * (s.variant + 2));
        b.addText({left + split + 3 * mm, y}, value, 10.5, value.size(), 1, false, 1.6, s.face);
      }
    };
    std::vector<QString> further;
    for (std::size_t f = 1; f < evalFonts().size(); ++f) further.push_back(evalFonts()[f].family);
    for (const int dpi : {300, 400}) {
      RoadKind f{"road turned form, further faces 180 way up at " + std::to_string(dpi) + "dpi", 180, 150, false, false,
                 form};
      f.quarterTurns = 2;
      f.wayUpDpi = dpi;
      f.faces = further;
      kinds.push_back(f);
    }
    // The same form in its further variants (other labels first, larger amounts).
    RoadKind later{"road turned form, further faces and variants 180 way up at 300dpi", 180, 150, false, false,
                   [form](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     RoadStyle t = s;
                     t.variant += 2;
                     form(b, mm, t);
                   }};
    later.quarterTurns = 2;
    later.wayUpDpi = 300;
    later.faces = further;
    kinds.push_back(later);
    for (const auto& [turns, dpi] : {std::pair{2, 300}, std::pair{2, 400}, std::pair{1, 300}, std::pair{3, 400}}) {
      RoadKind f{"road turned short form " + std::to_string(turns * 90) + " way up at " + std::to_string(dpi) + "dpi",
                 180, 150, false, false, shortForm};
      f.quarterTurns = turns;
      f.wayUpDpi = dpi;
      f.faces = further;
      kinds.push_back(f);
    }
  }
  // Pages scanned at 300 and 400 dpi and turned by every turn, their way up
  // asked at the page's resolution, as the program's dialogs ask it:
  // vertical prose set solid (no space between the characters of a column)
  // and English prose (a licence's terms) in faces whose Latin letters the
  // Japanese engine reads differently on their side.
  const auto solid = [](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
    b.addVerticalTiers({140 * mm, 12 * mm}, s.text, 10.5, 36 + s.variant % 3, 18 + s.variant % 3, 1, 0,
                       1.5 + 0.1 * (s.variant % 2), s.face, 0);
  };
  const auto licence = [check](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
    const QString& text = (check ? kCheckLicences : kLicences)[(s.variant + s.faceIndex) % 2];
    b.addText({15 * mm, 15 * mm}, text, 10 + 0.5 * (s.variant % 3), 60 - 4 * (s.variant % 3), 14, false, 1.4, s.face);
  };
  for (const int turns : {1, 2, 3}) {
    for (const int dpi : {300, 400}) {
      const std::string at = " " + std::to_string(turns * 90) + " way up at " + std::to_string(dpi) + "dpi";
      RoadKind v{"road turned v solid" + at, 150, 180, true, false, solid};
      v.quarterTurns = turns;
      v.wayUpDpi = dpi;
      v.pageDpi = dpi;
      if (!check)
        v.faces = {testpages::kCjkFamily, QStringLiteral("Noto Serif CJK JP"), evalFonts().front().family};
      kinds.push_back(v);
      RoadKind e{"road turned en licence" + at, 180, 150, false, true, licence};
      e.quarterTurns = turns;
      e.wayUpDpi = dpi;
      e.pageDpi = dpi;
      for (const EvalFont& f : check ? checkLatinFonts() : latinFonts()) e.faces.push_back(f.family);
      kinds.push_back(e);
    }
  }
  // Forms whose values stand far right of their labels, unruled or each
  // value on an underline, skewed a little: 90 mm from its label a value
  // leaves the label's row at 1.5 degrees.
  const auto farForm = [check](bool underlined, const FormWords& words) {
    return [check, underlined, words](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
      const int k = s.variant + s.faceIndex;
      const int rows = 5 + k % 4, pitch = (10 + s.variant % 2 * 2) * mm;
      const int left = 20 * mm, top = 32 * mm, valueX = (90 + 10 * (k % 3)) * mm;
      b.addText({20 * mm, 14 * mm}, s.text.left(14), 14, 14, 1, false, 1.6, s.face);
      for (int r = 0; r < rows; ++r) {
        const int y = top + r * pitch;
        const QString& label = words.labels[(r + 3 * s.faceIndex + 5 * s.variant) % 12];
        b.addText({left, y}, label, 10.5, label.size(), 1, false, 1.6, s.face);
        const int n = (r * 5 + s.variant) % 3;
        const QString value =
            n == 0   ? words.values[(r + s.variant) % 6]
            : n == 1 ? (words.months ? QStringLiteral("%1年%2月")
                                               .arg(check ? 1990 + 3 * r : 2001 + 2 * r)
                                               .arg(check ? 12 - r : 1 + 5 * r % 12)
                                     : QStringLiteral("%1年%2月%3日").arg(2020 + r).arg(1 + r % 12).arg(3 + r))
                     : QString::number((check ? 5000 + 391 : 1000 + 137) * (r + 1) * (s.variant + 1));
        if (underlined) b.addRule(QRect(valueX - mm, y + 5 * mm, 60 * mm, 2), true);
        b.addText({valueX, y}, value, 10.5, value.size(), 1, false, 1.6, s.face);
      }
    };
  };
  const FormWords farWords = check ? FormWords{kCheckFarLabels, kCheckFarValues, true}
                                   : FormWords{kShortFormLabels, kShortFormValues, false};
  const std::vector<double> farSkews = check ? std::vector<double>{1.5, -2.0} : std::vector<double>{1.5, -1.5};
  kinds.push_back({"road form far values skewed", 180, 150, false, false, farForm(false, farWords), farSkews});
  kinds.push_back({"road form underlined values skewed", 180, 150, false, false, farForm(true, farWords), farSkews});
  if (!check) {
    RoadKind further{"road form far values skewed, further faces", 180, 150, false, false, farForm(false, farWords),
                     farSkews};
    for (std::size_t f = 1; f < evalFonts().size(); ++f) further.faces.push_back(evalFonts()[f].family);
    kinds.push_back(further);
    // Labels of up to five characters, values of months, in every face, a
    // little more skewed: the analysis leaves these forms in more shapes
    // (a title in the labels' block, each label a field of its own, two
    // values to a field).
    const FormWords more{kFurtherFarLabels, kFurtherFarValues, true};
    for (const bool underlined : {false, true}) {
      RoadKind k{underlined ? "road form underlined values skewed, further labels"
                            : "road form far values skewed, further labels",
                 180, 150, false, false, farForm(underlined, more), {1.5, -1.5, 2.0, -2.0}};
      for (const EvalFont& f : evalFonts()) k.faces.push_back(f.family);
      kinds.push_back(k);
    }
  }
  kinds.push_back({"road en centred title", 180, 120, false, true,
                   [check](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     const auto& title = (check ? kCheckTitles : kTitles)[s.variant % 2];
                     addCentredLatin(b, 90 * mm, 16 * mm, title[0], 16, mm);
                     addCentredLatin(b, 90 * mm, 25 * mm, title[1], 16, mm);
                     b.addText({15 * mm, 35 * mm}, s.english, 10, 62, 5, false, 1.4, QStringLiteral("DejaVu Serif"));
                   }});
  addPunctuationKinds(kinds, check);
  for (RoadKind& kind : kinds)
    if (kind.name.find("punctuation") != std::string::npos) kind.countStops = true;
  addStopKinds(kinds, check);
  addLatinKinds(kinds, check);
  addColumnTailKinds(kinds, check);
  // Forms of numbers in the set's faces of digits and its faces of text.
  std::vector<QString> digitFaces;
  for (const auto* own : check ? std::vector{&digitCheckFonts(), &checkFonts()} : std::vector{&digitFonts(), &evalFonts()})
    for (const EvalFont& f : *own) digitFaces.push_back(f.family);
  if (!check) digitFaces.insert(digitFaces.end(), {testpages::kCjkFamily, QStringLiteral("Noto Serif CJK JP")});
  addDigitFormKinds(kinds, check, digitFaces);
  addRuledTableKinds(kinds, check);
  return kinds;
}

// The styles a kind is drawn in: `variants` variants in each face of the set.
inline std::vector<RoadStyle> roadStyles(bool check, const std::vector<QString>& faces, const std::vector<QString>& minchos,
                                         int variants) {
  std::vector<RoadStyle> styles;
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (int v = 0; v < variants; ++v) {
      RoadStyle s;
      s.face = faces[f];
      s.mincho = minchos[f % minchos.size()];
      s.variant = (check ? 2 : 0) + v;
      s.faceIndex = static_cast<int>(f);
      const int t = static_cast<int>((f + v) % 2);
      s.text = check ? kCheckTexts[t] : kRoadTexts[t];
      s.english = check ? kCheckEnglish[t] : kRoadEnglish[t];
      styles.push_back(s);
    }
  return styles;
}

}  // namespace benchpages

#include "bench/digit_forms.h"
#include "bench/ruled_forms.h"
