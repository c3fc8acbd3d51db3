// The cross-folder search over a desktop of 20 folders with 2,000 items
// each, every item with a 2 KB attached Shift-JIS text:
//   BM_TitleKeywordSearch   a substring of titles and keywords, whole desktop
//   BM_FullTextSearch       one full-text term, whole desktop, on the
//                           machine's cores (and on one, /threads:1)
//   BM_WholeWordSearch      the same term as a whole word (the boundary
//                           tests at each occurrence), on one core
//   BM_GrepSameFiles        LC_ALL=C grep -rlF for the same word over the
//                           same 40,000 texts, in the same run
//   BM_OneLongText          one folder holding one document whose text is
//                           N KiB of 亜 (both of its bytes in the lead-byte
//                           range), searched for 亜亜 on one core as
//                           contains, whole word (exact) and prefix: every
//                           character is a place to try; contains and prefix
//                           stop at the first, whole word finds none and
//                           walks the whole text, and so does prefix on the
//                           512 KiB text, which starts with 唖
// Goals: 50 ms per folder (1 s for the desktop) for the title search; the
// full-text search no slower than grep; on the long texts whole word and
// prefix within 1.5 times contains of the same text. BM_FullTextSearch also
// carries grep's time of the same run as its counter grep_ms, so that both
// stand in one line.

#include "catalogue/search_database.h"
#include "catalogue/sqlite_database.h"

#include "bench/grep_timing.h"

#include "platform/file_ops.h"
#include "platform/sjis_codec.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <random>
#include <thread>


namespace {

constexpr int kFolders = 20;
constexpr int kItems = 2000;
constexpr std::size_t kTextBytes = 2048;

// A desktop root in dir with its empty search catalogue.
std::string makeDesktopRoot(const testsupport::TempDir& dir) {
  const std::string root = dir.path() + "/desk";
  QDir().mkpath(QString::fromStdString(root));
  platform::copyFileReplacing(cataloguetest::templateDbFolder() + "/infos.mdb", root + "/infos.mdb");
  return root;
}

struct BenchDesktop {
  testsupport::TempDir dir;
  std::string root;
  BenchDesktop() {
    root = makeDesktopRoot(dir);
    std::mt19937 random(7);
    // Hiragana and common kanji, with a line break now and then.
    auto text = [&] {
      std::string s;
      while (s.size() < kTextBytes - 2) {
        const int r = static_cast<int>(random() % 100);
        if (r < 2) {
          s += "\r\n";
        } else if (r < 50) {
          s += static_cast<char>(0x82);
          s += static_cast<char>(0x9F + random() % 0x50);
        } else {
          s += static_cast<char>(0x88 + random() % 8);
          s += static_cast<char>(0x9F + random() % 0x5D);
        }
      }
      return s;
    };
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = root + "/folder" + std::to_string(f);
      cataloguetest::makeCatalogueFolder(folder);
      cataloguetest::CatalogueRows rows(folder);
      Transaction t(rows.db());
      for (int i = 1; i <= kItems; ++i) {
        const std::string title = "scan" + std::to_string(f) + "_" + std::to_string(i);
        rows.db().execute(
            "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, "
            "TextExt, OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, "
            "SingleItemPosY) VALUES (?, ?, 'bmp', 1, 0, 1, 'TXT', 20260101, 20260101, 20260101, 0, 0)",
            i, title + ".bmp");
        rows.db().execute("INSERT INTO KeywordMST (ItemNo, Keyword) VALUES (?, ?)", i,
                          "kw" + std::to_string(i % 100) + " / tag");
        std::string body = text();
        if (i % 500 == 0) body += platform::toCp932("見積書").value();
        std::ofstream(folder + "/" + title + ".bmp.TXT", std::ios::binary) << body;
      }
      t.commit();
    }
  }
};

BenchDesktop& desktop() {
  static BenchDesktop d;
  return d;
}

// A search over the desktop, its folders collected by collector.
void openSearch(SearchDatabase& search, SearchFolders& collector) {
  BenchDesktop& d = desktop();
  search.SetFolderCollector(&collector);
  search.Open(d.root, d.dir.path());
}

// Runs the search once per iteration and counts its hits.
void searchEachIteration(benchmark::State& state, SearchDatabase& search) {
  for (auto _ : state) {
    if (!search.Search(desktop().root, true)) state.SkipWithError(search.LastError().c_str());
    benchmark::DoNotOptimize(search.GetHitCount());
  }
  state.counters["hits"] = search.GetHitCount();
}

void BM_TitleKeywordSearch(benchmark::State& state) {
  SearchDatabase search;
  SearchFolders collector;
  openSearch(search, collector);
  search.SetWordFilter(searchfield::kTitle | searchfield::kKeyword, {"_17"}, searchmode::kContains,
                       false);
  searchEachIteration(state, search);
  state.counters["folders"] = kFolders;
}
BENCHMARK(BM_TitleKeywordSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

const std::string& Word() {
  static const std::string word = "見積書";
  return word;
}

void BM_FullTextSearch(benchmark::State& state) {
  SearchDatabase search;
  SearchFolders collector;
  openSearch(search, collector);
  search.Fulltext().SetThreadLimit(static_cast<unsigned>(state.range(0)));
  search.SetWordFilter(searchfield::kFullText, {Word()}, searchmode::kContains, false);
  searchEachIteration(state, search);
  state.counters["threads"] = state.range(0) != 0 ? static_cast<double>(state.range(0))
                                                  : std::max(1u, std::thread::hardware_concurrency());
  // grep over the same files, best of three, in this same run.
  double best = 1e9;
  int files = 0;
  for (int i = 0; i < 3; ++i) best = std::min(best, benchgrep::GrepMilliseconds(desktop().root, platform::toCp932(Word()).value(), files, "*.TXT"));
  state.counters["grep_ms"] = best;
  state.counters["grep_files"] = files;
}
// 0: the machine's cores.
BENCHMARK(BM_FullTextSearch)->Arg(0)->Arg(1)->Arg(3)->ArgName("threads")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WholeWordSearch(benchmark::State& state) {
  SearchDatabase search;
  SearchFolders collector;
  openSearch(search, collector);
  search.Fulltext().SetThreadLimit(1);
  search.SetWordFilter(searchfield::kFullText, {Word()}, searchmode::kExact, false);
  searchEachIteration(state, search);
}
BENCHMARK(BM_WholeWordSearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// One folder per long text below one desktop root.
struct LongTexts {
  testsupport::TempDir dir;
  std::string root;
  LongTexts() {
    root = makeDesktopRoot(dir);
    const std::string a = platform::toCp932("亜").value();
    const std::string lead = platform::toCp932("唖").value();
    for (const int kib : {32, 128, 512, 1024}) {
      const std::string folder = Folder(kib);
      cataloguetest::makeCatalogueFolder(folder);
      cataloguetest::CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "long", .ext = "txt", .fullTextLevel = 3});
      std::string body = kib == 512 ? lead : a;
      body.reserve(static_cast<std::size_t>(kib) * 1024);
      while (body.size() < static_cast<std::size_t>(kib) * 1024) body += a;
      std::ofstream(folder + "/long.txt", std::ios::binary) << body;
    }
  }
  std::string Folder(int kib) const { return root + "/text" + std::to_string(kib); }
};

LongTexts& longTexts() {
  static LongTexts t;
  return t;
}

// Arguments: the text's size in KiB and the match mode.
void BM_OneLongText(benchmark::State& state) {
  LongTexts& texts = longTexts();
  const int kib = static_cast<int>(state.range(0));
  const int mode = static_cast<int>(state.range(1));
  SearchDatabase search;
  SearchFolders collector;
  search.SetFolderCollector(&collector);
  search.Open(texts.root, texts.dir.path());
  search.Fulltext().SetThreadLimit(1);
  search.SetWordFilter(searchfield::kFullText, {"亜亜"}, mode, false);
  for (auto _ : state) {
    if (!search.Search(texts.Folder(kib), false)) state.SkipWithError(search.LastError().c_str());
    benchmark::DoNotOptimize(search.GetHitCount());
  }
  state.counters["hits"] = search.GetHitCount();
  state.SetLabel(mode == searchmode::kContains ? "contains" : mode == searchmode::kExact ? "whole word" : "prefix");
}
BENCHMARK(BM_OneLongText)
    ->ArgsProduct({{32, 128, 1024}, {searchmode::kContains, searchmode::kExact, searchmode::kPrefix}})
    ->Args({512, searchmode::kContains})
    ->Args({512, searchmode::kPrefix})
    ->ArgNames({"kib", "mode"})
    ->Unit(benchmark::kMillisecond);

void BM_GrepSameFiles(benchmark::State& state) {
  BenchDesktop& d = desktop();
  const std::string word = platform::toCp932(Word()).value();
  int files = 0;
  for (auto _ : state) {
    const double ms = benchgrep::GrepMilliseconds(d.root, word, files, "*.TXT");
    if (ms < 0) state.SkipWithError("grep cannot be started");
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["files"] = files;
}
BENCHMARK(BM_GrepSameFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
