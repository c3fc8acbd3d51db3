// The full-text engine: the block scan with its overlap, the term variants
// and the fuzzy comparison.

#include "catalogue/fulltext_engine.h"

#include "platform/sjis_codec.h"
#include "platform/utf8.h"
#include "tests/support/sjis_bytes.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace fulltext;

using testsupport::sjis;

struct RandomTexts;

class Engine : public ::testing::Test {
 protected:
  // Defined with the walk it compares with, below.
  void expectScanAgreesWithTheWalk(const RandomTexts& texts);
  void SetUp() override {
    engine.SetSearchIgnorance('\r', 0);
    engine.SetSearchIgnorance('\n', 0);
  }
  int Find(const std::string& text, const std::string& expression) {
    const std::string path = dir.file("t.txt");
    testsupport::writeFile(path, text);
    if (engine.RegisterSearchString(expression) == 0) return -1;
    const int r = engine.DirectSearchFirst(path, record);
    engine.PostSearch();
    return r;
  }
  testsupport::TempDir dir;
  FulltextEngine engine;
  MatchRecord record;
};

TEST_F(Engine, TermAcrossTheBlockBorderIsFoundOnceInTheFirstBlock) {
  std::string text(kBlockBytes + 2000, '.');
  text.replace(kBlockBytes - 10, 20, "needle-across-border");
  const std::string path = dir.file("big.txt");
  testsupport::writeFile(path, text);
  ASSERT_EQ(engine.RegisterSearchString("needle-across-border"), 1);
  EXPECT_EQ(engine.DirectSearchFirst(path, record), 1);
  EXPECT_EQ(record.offset, kBlockBytes - 10);
  EXPECT_EQ(record.length, 20);
  EXPECT_EQ(record.score, 100);
  engine.PostSearch();
  // Block 1 on its own does not report what lies in its first 256 bytes.
  EXPECT_EQ(engine.ScanBlock(1, 0, path), 1);
  EXPECT_EQ(engine.Match().offset, kBlockBytes - 10);
  // A further call on the same block resumes after the hit.
  EXPECT_EQ(engine.ScanBlock(0, 0, path), 0);
  EXPECT_EQ(engine.ScanBlock(0, 1, path), 0);
}

TEST_F(Engine, TermAfterTheOverlapOfALaterBlockHasItsFileOffset) {
  std::string text(2 * kBlockBytes + 100, '.');
  text.replace(kBlockBytes + 5000, 6, "needle");
  EXPECT_EQ(Find(text, "needle"), 1);
  EXPECT_EQ(record.offset, kBlockBytes + 5000);
}

TEST_F(Engine, LaterBlockKeepsTheCharacterBoundaries) {
  // ア is 83 41: every other byte is an "A" that is no character. The walk
  // of block 1 must not start on one.
  const std::string text = "x" + [] {
    std::string s;
    for (int i = 0; i < 20000; ++i) s += sjis("ア");
    return s;
  }();
  EXPECT_EQ(Find(text, "A"), 0);
  EXPECT_EQ(Find(text + "A", "A"), 1);
  EXPECT_EQ(record.offset, static_cast<std::int64_t>(text.size()));
}

TEST_F(Engine, EmptyAndMissingFilesAreNoHits) {
  EXPECT_EQ(Find("", "a"), 0);
  ASSERT_EQ(engine.RegisterSearchString("a"), 1);
  EXPECT_EQ(engine.DirectSearchFirst(dir.file("missing.txt"), record), 0);
}

TEST_F(Engine, LineBreaksInsideAWordAreIgnored) {
  EXPECT_EQ(Find(sjis("東京\r\n都庁"), sjis("東京都庁")), 1);
}

struct VariantCase {
  const char* name;
  std::string text;
  std::string term;
  int widths;
  int cases;
  int found;
};
void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

class Variants : public Engine, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(Variants, FindOrNot) {
  const VariantCase& c = GetParam();
  engine.SetSearchParameter(0, 0, 128, 3, c.widths, c.cases, 100);
  EXPECT_EQ(Find(c.text, c.term), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Variants,
    ::testing::Values(
        VariantCase{"full_width_text_half_width_term", sjis("ＡＢＣ"), "ABC", 1, 0, 1},
        VariantCase{"full_width_off", sjis("ＡＢＣ"), "ABC", 0, 0, 0},
        VariantCase{"half_width_kana_text", sjis("ｱｲｳｶﾞ"), sjis("アイウガ"), 1, 0, 1},
        VariantCase{"full_width_term_half_width_ascii_text", "xyz", sjis("ｘｙｚ"), 1, 0, 1},
        VariantCase{"upper_text_lower_term", "ABC", "abc", 0, 1, 1},
        VariantCase{"case_off", "ABC", "abc", 0, 0, 0},
        VariantCase{"capitalised", "Tokyo", "TOKYO", 0, 1, 1},
        VariantCase{"full_width_letters_fold", sjis("ａｂｃ"), sjis("ＡＢＣ"), 0, 1, 1},
        VariantCase{"small_kana_in_text", sjis("キャノン"), sjis("キヤノン"), 0, 1, 1},
        VariantCase{"large_kana_in_text", sjis("キヤノン"), sjis("キャノン"), 0, 1, 1},
        VariantCase{"small_kana_off", sjis("キャノン"), sjis("キヤノン"), 0, 0, 0},
        VariantCase{"half_width_small_tsu", sjis("ｶｯﾄ"), sjis("ｶﾂﾄ"), 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every half-width katakana, voiced pair and mark against its full-width
// spelling, each way round: the text in one width, the term in the other.
TEST_F(Engine, EveryKatakanaWidthPairFindsTheOtherWidth) {
  struct Pair {
    std::string half, full;
  };
  std::vector<Pair> pairs;
  const auto add = [&](std::string_view half, std::string_view full, std::size_t halfWidth) {
    const auto h = platform::utf8Characters(half);
    const auto f = platform::utf8Characters(full);
    ASSERT_EQ(h.size(), f.size() * halfWidth);
    for (std::size_t i = 0; i < f.size(); ++i) {
      std::string one;
      for (std::size_t k = 0; k < halfWidth; ++k) one += h[i * halfWidth + k];
      pairs.push_back({one, f[i]});
    }
  };
  add("｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞ",
      "。「」、・ヲァィゥェォャュョッアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛", 1);
  add("ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞ",
      "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ", 2);
  // The long-sound mark inside words, where it follows a katakana.
  pairs.push_back({"ｻｰﾊﾞｰ", "サーバー"});
  pairs.push_back({"ｺﾋﾟｰ", "コピー"});
  // 0xA1 to 0xDE but the long-sound mark, which stands in words above.
  ASSERT_EQ(pairs.size(), 61u + 26u + 2u);
  engine.SetSearchParameter(0, 0, 128, 3, 1, 1, 100);
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.half + " / " + p.full);
    EXPECT_EQ(Find(sjis("更新" + p.half + "更新"), sjis("*" + p.full + "更新*")), 1);
    EXPECT_EQ(Find(sjis("更新" + p.full + "更新"), sjis("*" + p.half + "更新*")), 1);
  }
}

TEST_F(Engine, VariantsAreOrderedLongestFirst) {
  engine.SetSearchParameter(0, 0, 128, 3, 1, 1, 100);
  ASSERT_EQ(engine.RegisterSearchString("ab #or# abcd"), 1);
  const auto& terms = engine.Slot(0).terms;
  for (std::size_t i = 1; i < terms.size(); ++i) EXPECT_GE(terms[i - 1].size(), terms[i].size());
}

TEST_F(Engine, ParseFailureRegistersNothing) {
  EXPECT_EQ(engine.RegisterSearchString("a b"), 0);
  EXPECT_EQ(engine.LastParseResult(), kSyntaxError);
}

TEST_F(Engine, FuzzyComparisonFindsNearSpellingsBySimilarity) {
  engine.SetSearchParameter(0, 0, 128, 3, 0, 0, 70);
  EXPECT_EQ(Find(sjis("これは東京の都庁です"), sjis("東京都庁")), 1);
  EXPECT_EQ(record.score, 100);
  EXPECT_EQ(Find(sjis("これは東京の都です"), sjis("東京都庁")), 1);
  EXPECT_EQ(record.score, 75);
  EXPECT_EQ(Find(sjis("大阪府庁です"), sjis("東京都庁")), 0);
  engine.SetSearchParameter(0, 0, 128, 3, 0, 0, 100);
  EXPECT_EQ(Find(sjis("これは東京の都です"), sjis("東京都庁")), 0);
}

TEST_F(Engine, OtherSlotsMustOccurInTheSameLine) {
  const std::string path = dir.file("lines.txt");
  testsupport::writeFile(path, "alpha beta\ngamma\n");
  ASSERT_EQ(engine.RegisterSearchString("alpha", "beta"), 1);
  EXPECT_EQ(engine.DirectSearchFirst(path, record), 1);
  engine.PostSearch();
  ASSERT_EQ(engine.RegisterSearchString("alpha", "gamma"), 1);
  EXPECT_EQ(engine.DirectSearchFirst(path, record), 0);
  engine.PostSearch();
}

TEST(SetSearchParameter, Clamps) {
  FulltextEngine e;
  e.SetSearchParameter(5, 7, 300, 2, 9, -1, 150);
  EXPECT_EQ(e.Parameter(1), 1);
  EXPECT_EQ(e.Parameter(2), 2);
  EXPECT_EQ(e.Parameter(3), 254);
  EXPECT_EQ(e.Parameter(5), 1);
  EXPECT_EQ(e.Parameter(6), 1);
  EXPECT_EQ(e.Parameter(7), 100);
  e.SetSearchParameter(0, 1, 0, 3, 0, 0, 0);
  EXPECT_EQ(e.Parameter(3), 0);
  EXPECT_EQ(e.Parameter(7), 0);
}

TEST(SetSearchIgnorance, HoldsAtMost128OfEachKind) {
  FulltextEngine e;
  for (int i = 0; i < 128; ++i) ASSERT_EQ(e.SetSearchIgnorance(static_cast<unsigned char>(i), 0), 1);
  EXPECT_EQ(e.SetSearchIgnorance('x', 0), 0);
  EXPECT_EQ(e.SetSearchIgnorance(0x81, 0x40), 1);
}

}  // namespace

namespace {

// Arbitrary bytes, lone lead bytes at block ends included, and arbitrary
// expressions never crash the parser or the scan.
TEST(EngineRobustness, ArbitraryTextsAndExpressions) {
  testsupport::TempDir dir;
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 40; ++round) {
    std::string text(static_cast<std::size_t>(next() % (3 * kBlockBytes)), '\0');
    for (char& c : text) c = static_cast<char>(next() & 0xFF);
    if (!text.empty() && round % 2 == 0) text.back() = static_cast<char>(0x82);
    const std::string path = dir.file("r.bin");
    testsupport::writeFile(path, text);
    std::string expression(static_cast<std::size_t>(next() % 40), '\0');
    for (char& c : expression) c = static_cast<char>(next() & 0xFF);
    FulltextEngine engine;
    engine.SetSearchParameter(0, 1, 128, static_cast<int>(next() % 4), 1, 1,
                              round % 3 == 0 ? 50 : 100);
    TermSlot slot;
    std::string operators;
    ParseSearchExpression(slot, operators, expression);
    for (const std::string& e : {expression, std::string("a #or# \x82"), std::string("*\x82\xA0*")}) {
      if (engine.RegisterSearchString(e) == 0) continue;
      MatchRecord record;
      const int r = engine.DirectSearchFirst(path, record);
      EXPECT_TRUE(r == 0 || r == 1);
      if (r == 1) {
        EXPECT_GE(record.offset, 0);
        EXPECT_LE(record.offset + record.length, static_cast<std::int64_t>(text.size()));
      }
      engine.PostSearch();
    }
  }
}

}  // namespace

namespace {

// The scan of a text in memory answers as the scan of the same bytes in a
// file, over texts of one to four blocks with the word at every kind of
// place (block borders, overlaps, split by line breaks, shifted by a byte),
// for each kind of term, both variant settings and a fuzzy similarity.
TEST_F(Engine, TextInMemoryIsScannedAsTheFileIs) {
  std::mt19937 random(11);
  const std::vector<std::string> pieces = {sjis("研修"), sjis("研"), sjis("修"), sjis("あ"), sjis("ｹﾝｼｭｳ"), "\r\n",
                                           "x",       "X",     sjis("会議室"), sjis("ソフト"), "\x89"};
  const std::vector<std::string> expressions = {sjis("*研修*"), sjis("\"研修\""), sjis("研修*"), sjis("*研修"),
                                                sjis("*会議室* #or# *ソフト*"), "*x*", sjis("*ケンシュウ*")};
  int found = 0;
  int scans = 0;
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const std::size_t size = static_cast<std::size_t>(random() % (4 * kBlockBytes));
    while (text.size() < size) {
      // Mostly hiragana; the pieces now and then, often near a border.
      const std::size_t border = (text.size() / kBlockBytes + 1) * kBlockBytes;
      if ((border - text.size() < 300 && random() % 16 == 0) || random() % 2000 == 0)
        text += pieces[random() % pieces.size()];
      else
        text += sjis("か");
    }
    const std::string path = dir.file("t.txt");
    testsupport::writeFile(path, text);
    for (const std::string& expression : expressions)
      for (const int variants : {0, 1})
        for (const int similarity : {100, 80}) {
          engine.SetSearchParameter(1, 0, 128, 3, variants, variants, similarity);
          ASSERT_EQ(engine.RegisterSearchString(expression), 1);
          const int fromFile = engine.DirectSearchFirst(path, record);
          engine.PostSearch();
          found += fromFile;
          ++scans;
          EXPECT_EQ(engine.SearchText(text), fromFile)
              << "round " << round << " size " << text.size() << " expression " << platform::fromCp932(expression)
              << " variants " << variants << " similarity " << similarity;
        }
  }
  // Both answers occur often.
  EXPECT_GT(found, scans / 10);
  EXPECT_LT(found, scans * 9 / 10);
}

}  // namespace

namespace {

// Where a walk from character to character first meets one of the words.
std::int64_t firstWordAtACharacter(const std::string& text, const std::vector<std::string>& words) {
  for (std::size_t p = 0; p < text.size(); p += platform::isSjisLeadByte(static_cast<unsigned char>(text[p])) ? 2 : 1)
    for (const std::string& w : words)
      if (text.compare(p, w.size(), w) == 0) return static_cast<std::int64_t>(p);
  return -1;
}

// The scan finds a word only where a character starts, and the first such
// place, over texts dense in lead-range bytes (where the bytes of a word
// often stand shifted by one, as trail and lead), of one byte to three
// blocks, for expressions of one, two and many first bytes.
TEST_F(Engine, WordsAreFoundWhereACharacterStartsAndNowhereElse) {
  engine.SetSearchParameter(1, 0, 128, 3, 0, 0, 100);
  const std::vector<std::vector<std::string>> wordSets = {
      {sjis("見積書")},
      {sjis("見積書"), "ab"},
      {sjis("見積書"), sjis("会議"), sjis("予定"), "ab", "xy", sjis("ア")}};
  const std::string bytes = sjis("見積書会議予定ア") + "abxyA \x82\xE0\x9F\xFC\x81";
  std::mt19937 random(5);
  int hits = 0;
  int rounds = 0;
  for (const auto& words : wordSets) {
    std::string expression;
    for (const std::string& w : words) expression += (expression.empty() ? "*" : " #or# *") + w + "*";
    for (int round = 0; round < 300; ++round) {
      const std::size_t size = round % 25 == 0 ? random() % (3 * kBlockBytes) : random() % 200;
      std::string text;
      while (text.size() < size) {
        if (random() % (size > 1000 ? 4000 : 40) == 0) text += words[random() % words.size()];
        else text += bytes[random() % bytes.size()];
      }
      const std::int64_t expected = firstWordAtACharacter(text, words);
      ASSERT_EQ(Find(text, expression), expected >= 0 ? 1 : 0) << "round " << round;
      if (expected >= 0) {
        EXPECT_EQ(record.offset, expected) << "round " << round;
      }
      EXPECT_EQ(engine.SearchText(text), expected >= 0 ? 1 : 0) << "round " << round;
      hits += expected >= 0 ? 1 : 0;
      ++rounds;
    }
  }
  EXPECT_GT(hits, rounds / 10);
  EXPECT_LT(hits, rounds * 9 / 10);
}

}  // namespace

namespace {

// Where a walk from character to character first accepts one of the words
// by its kind: the characters around it are read at the boundaries that
// walk finds, never guessed from the bytes.
std::int64_t firstAcceptedWord(const std::string& text, const std::vector<std::string>& words, TermKind kind) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const auto classAt = [&](std::size_t p) { return p < text.size() ? CharClass(data + p, text.size() - p) : 15; };
  const auto step = [&](std::size_t p) { return platform::isSjisLeadByte(data[p]) && p + 1 < text.size() ? 2 : 1; };
  int previous = 15;
  for (std::size_t p = 0; p < text.size(); p += step(p)) {
    for (const std::string& w : words) {
      if (text.compare(p, w.size(), w) != 0) continue;
      std::size_t last = p;
      while (last + step(last) < p + w.size()) last += step(last);
      const int first = classAt(p);
      const int lastClass = classAt(last);
      const bool startInside = previous == first && IsWordForming(first);
      const bool endInside = lastClass == classAt(p + w.size()) && IsWordForming(lastClass);
      if ((kind == kWholeWord || kind == kWordStart) && startInside) continue;
      if ((kind == kWholeWord || kind == kWordEnd) && endInside) continue;
      return static_cast<std::int64_t>(p);
    }
    previous = classAt(p);
  }
  return -1;
}

// Texts of random pieces, each scanned for the words by each kind: the
// scan accepts where the walk from the start accepts, in memory and, every
// tenth text, in a file (where the offset is told). Texts of a few bytes,
// and every fiftieth of one to two blocks.
struct RandomTexts {
  std::vector<std::string> words;
  std::vector<std::string> pieces;
  std::vector<std::pair<TermKind, std::string>> kinds;  // with the words' expression
  unsigned seed = 0;
};

void Engine::expectScanAgreesWithTheWalk(const RandomTexts& texts) {
  engine.SetSearchParameter(1, 0, 128, 3, 0, 0, 100);
  std::mt19937 random(texts.seed);
  int hits = 0;
  int rounds = 0;
  for (const auto& [kind, expression] : texts.kinds) {
    for (int round = 0; round < 200; ++round) {
      const std::size_t size = round % 50 == 0 ? kBlockBytes + random() % kBlockBytes : random() % 120;
      std::string text;
      while (text.size() < size) text += texts.pieces[random() % texts.pieces.size()];
      const std::int64_t expected = firstAcceptedWord(text, texts.words, kind);
      ASSERT_EQ(engine.RegisterSearchString(expression), 1);
      EXPECT_EQ(engine.SearchText(text), expected >= 0 ? 1 : 0) << "kind " << kind << " round " << round;
      hits += expected >= 0 ? 1 : 0;
      ++rounds;
      if (round % 10 != 0) continue;
      ASSERT_EQ(Find(text, expression), expected >= 0 ? 1 : 0) << "kind " << kind << " round " << round;
      if (expected >= 0) {
        EXPECT_EQ(record.offset, expected) << "kind " << kind << " round " << round;
      }
    }
  }
  EXPECT_GT(hits, rounds / 10);
  EXPECT_LT(hits, rounds * 9 / 10);
}

// Whole words, word starts and word ends over texts thick with を and ん
// (whose trail bytes lie in the lead-byte range) before single bytes.
TEST_F(Engine, WordBoundariesAreReadFromTheCharactersBeforeAndAfter) {
  expectScanAgreesWithTheWalk({{sjis("設定"), "ab"},
                               {sjis("を"), sjis("ん"), sjis("設定"), sjis("再"), sjis("ア"), "a", "b", "ab", " ", "\t",
                                "1", "\x82", "\xE0", sjis("ｱ")},
                               {{kWholeWord, sjis("\"設定\" #or# \"ab\"")},
                                {kWordStart, sjis("設定* #or# ab*")},
                                {kWordEnd, sjis("*設定 #or# *ab")}},
                               3});
}

// The same over long runs of 亜 (both bytes in the lead-byte range) with
// ヨ and ヰ, whose trail bytes are the first bytes of 亜 and 設: candidates
// stand inside runs and on trails, far from where the walk began.
TEST_F(Engine, WordBoundariesInsideLongRunsOfLeadRangeBytes) {
  expectScanAgreesWithTheWalk({{sjis("亜亜"), sjis("設定")},
                               {sjis("亜"), sjis("亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜亜"), sjis("ヨ"), sjis("ヰ"), sjis("を"),
                                sjis("設定"), " ", "a", "\x82"},
                               {{kWholeWord, sjis("\"亜亜\" #or# \"設定\"")},
                                {kWordStart, sjis("亜亜* #or# 設定*")},
                                {kWordEnd, sjis("*亜亜 #or# *設定")}},
                               5});
}

// A walk steps over the inside of a word only when every term must begin
// one: beside a word-end term, 設定 at the end of a run of 亜 longer than a
// block is found there; with word starts alone it is not.
TEST_F(Engine, TheInsideOfAWordIsTriedWhileSomeTermMayEndThere) {
  engine.SetSearchParameter(1, 0, 128, 3, 0, 0, 100);
  std::string run;
  while (run.size() < kBlockBytes + 5000) run += sjis("亜");
  const std::string text = run + sjis("設定。");
  for (const auto& [expression, found] : {std::pair{sjis("定* #or# *設定"), 1}, std::pair{sjis("\"定\" #or# 設定*"), 0}}) {
    SCOPED_TRACE(expression);
    ASSERT_EQ(Find(text, expression), found);
    if (found) {
      EXPECT_EQ(record.offset, static_cast<std::int64_t>(run.size()));
    }
    EXPECT_EQ(engine.SearchText(text), found);
  }
}

}  // namespace
